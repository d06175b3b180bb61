#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <utility>
#include <memory>

// Every message box, file chooser and custom dialog window of the editor goes
// through the dialogs in use, so tests can put a recorder in their place and check
// texts and answers without a window. Message thread only.
class UserDialogs
{
public:
    virtual ~UserDialogs() = default;

    // Shows the box without blocking; onResult (may be empty) later gets the index of
    // the button that closed it.
    virtual void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onResult);

    struct ChooserRequest
    {
        juce::String title;
        juce::File startLocation;
        juce::String pattern;
        int flags = 0;
    };

    // Opens a chooser without blocking and returns it: the caller owns it, and
    // destroying it closes the dialog without calling onChosen. onChosen gets the
    // first chosen file, or an empty juce::File when the user cancelled.
    virtual std::unique_ptr<juce::FileChooser> launchFileChooser (const ChooserRequest& request,
                                                                  std::function<void (const juce::File&)> onChosen);

    // Shows a custom dialog window beside the editor, not modal: the editor goes on
    // taking clicks and drags while it is open. Escape and its close button hide it;
    // the caller owns it and deletes it.
    virtual juce::DialogWindow* launchDialog (juce::DialogWindow::LaunchOptions& options);

    // The dialogs in use: the real ones unless a replacement is installed.
    static UserDialogs& current();

    // Installs a replacement (null puts the real dialogs back) and returns the one it
    // replaced. The caller keeps ownership and must uninstall it before destroying it.
    static UserDialogs* install (UserDialogs* replacement);
};
