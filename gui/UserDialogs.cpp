/*
 * Passes dialog requests on to JUCE's asynchronous message box, file chooser and dialog window. A
 * single global pointer decides whether current returns an installed replacement or the default
 * object.
 */
#include "gui/UserDialogs.h"

namespace
{
// Not owned and not synchronised, so the installed object must stay alive while it is in use.
UserDialogs* installedDialogs = nullptr;
}

void UserDialogs::showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)> onResult)
{
    juce::AlertWindow::showAsync (options, std::move (onResult));
}

std::unique_ptr<juce::FileChooser> UserDialogs::launchFileChooser (const ChooserRequest& request,
                                                                   std::function<void (const juce::File&)> onChosen)
{
    auto chooser = std::make_unique<juce::FileChooser> (request.title, request.startLocation, request.pattern);
    chooser->launchAsync (request.flags, [onChosen = std::move (onChosen)] (const juce::FileChooser& finished)
    {
        if (onChosen)
            onChosen (finished.getResult());
    });
    return chooser;
}

juce::DialogWindow* UserDialogs::launchDialog (juce::DialogWindow::LaunchOptions& options)
{
    // launchAsync would enter the modal state, in which every click on the editor is refused.
    auto* window = options.create();
    window->setVisible (true);
    window->toFront (true);
    return window;
}

UserDialogs& UserDialogs::current()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static UserDialogs realDialogs;
    return installedDialogs != nullptr ? *installedDialogs : realDialogs;
}

UserDialogs* UserDialogs::install (UserDialogs* replacement)
{
    // Handing the returned pointer back to install restores the earlier state, which lets
    // replacements nest.
    return std::exchange (installedDialogs, replacement);
}
