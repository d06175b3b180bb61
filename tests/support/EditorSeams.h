/*
 * Keeps tests from opening viewers, browsers or dialog windows and records the requests instead.
 * Each recorder installs itself when built, keeps the one that was active and puts it back when
 * destroyed. Nested recorders must therefore end in the reverse of the order they were built in,
 * as scopes do.
 */
#pragma once

#include "gui/DocumentOpener.h"
#include "gui/UserDialogs.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

// An opener that starts nothing: it records every document and address it is given.
struct RecordingOpener : DocumentOpener
{
    // previous is the last member, so the vectors already exist when install makes this opener
    // reachable.
    RecordingOpener() : previous (DocumentOpener::install (this)) {}
    ~RecordingOpener() override { DocumentOpener::install (previous); }

    bool openDocument (const juce::File& document) override
    {
        documents.push_back (document);
        return true;
    }

    bool openAddress (const juce::URL& address) override
    {
        addresses.push_back (address);
        return true;
    }

    std::vector<juce::File> documents;
    std::vector<juce::URL> addresses;
    DocumentOpener* previous;
};

// Dialogs that show nothing: they record every dialog window asked for, with what
// its options and its label content say.
struct RecordingDialogWindows : UserDialogs
{
    struct Dialog
    {
        juce::String title, text;
        juce::Colour background, textColour;
        juce::Justification justification { 0 };
        juce::Rectangle<int> contentBounds;
        bool escapeCloses, nativeTitleBar, resizable, ownsContent;
    };

    RecordingDialogWindows() : previous (UserDialogs::install (this)) {}
    ~RecordingDialogWindows() override { UserDialogs::install (previous); }

    void showMessageBox (const juce::MessageBoxOptions& options, std::function<void (int)>) override
    {
        // The callback is dropped uncalled, so code that waits for an answer gets none.
        boxes.push_back (options.getTitle());
    }

    juce::DialogWindow* launchDialog (juce::DialogWindow::LaunchOptions& options) override
    {
        Dialog dialog { options.dialogTitle, {}, options.dialogBackgroundColour, {}, juce::Justification (0), {},
                        options.escapeKeyTriggersCloseButton, options.useNativeTitleBar, options.resizable,
                        options.content.willDeleteObject() };

        // Copied now, since the record keeps no pointer to the label. Content of another type
        // leaves the text and the bounds empty.
        if (auto* label = dynamic_cast<juce::Label*> (options.content.get()))
        {
            dialog.text = label->getText();
            dialog.textColour = label->findColour (juce::Label::textColourId);
            dialog.justification = label->getJustificationType();
            dialog.contentBounds = label->getBounds();
        }

        dialogs.push_back (dialog);
        // The caller gets null because no window was made.
        return nullptr;
    }

    std::vector<Dialog> dialogs;
    std::vector<juce::String> boxes;
    UserDialogs* previous;
};
