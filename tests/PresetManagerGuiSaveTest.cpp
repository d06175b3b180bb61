#include <gtest/gtest.h>

#include "PresetBarFixture.h"
#include "core/PresetStore.h"

#include <atomic>
#include <thread>

using namespace presettest;

namespace
{
// The size test comes first so that the comparison has its bytes: 9 is the 8-byte header plus the
// closing zero. The text is read up to its zero and not by the stated count, so the data must be
// zero-terminated.
bool isSingleLineStateBlock (const juce::MemoryBlock& data)
{
    if (data.getSize() < 9 || std::memcmp (data.getData(), "VC2!", 4) != 0)
        return false;

    const juce::String xml (juce::CharPointer_UTF8 (static_cast<const char*> (data.getData()) + 8));
    return xml.startsWith ("<?xml") && ! xml.containsAnyOf ("\r\n");
}

// What the main panel's timer does with the bar's notification: one "InfoDump" toggle.
void panelTick (ProcessorHarness& harness)
{
    if (harness->takePanelRefreshRequest())
    {
        auto* infoDump = harness->getValueTreeState().getParameter (infoDumpId);
        infoDump->setValueNotifyingHost (infoDump->getValue() > 0.5f ? 0.0f : 1.0f);
    }
}
} // namespace

TEST_F (PresetBarTest, SaveAsAsksForAPresetFileInThePresetsFolder)
{
    makeBar();
    bar->buttonClicked (&bar->saveAsButton);

    ASSERT_TRUE (dialogs.request.has_value());
    EXPECT_EQ (dialogs.request->title, "Save Current Preset");
    EXPECT_EQ (dialogs.request->startLocation, folder());
    EXPECT_EQ (dialogs.request->pattern, "*.OrvellePreset");
    EXPECT_EQ (dialogs.request->flags, juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                           | juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_NE (bar->fileChooser, nullptr);

    // With a settings store attached, the chooser starts where the last save went.
    juce::PropertySet remembered;
    // The bar only borrows this set, which lives on the test's stack. The reset below must come
    // before the set goes out of scope, because the bar lives on until TearDown.
    bar->settings.setNonOwned (&remembered);
    dialogs.choose (presetFile (folder(), "Kept"));
    EXPECT_EQ (remembered.getValue ("lastStateFile"), presetFile (folder(), "Kept").getFullPathName());
    bar->buttonClicked (&bar->saveAsButton);
    EXPECT_EQ (dialogs.request->startLocation, presetFile (folder(), "Kept"));
    bar->settings.reset();

    struct Case { const char* extension; const char* pattern; };
    for (const auto& c : { Case { ".OrvellePreset", "*.OrvellePreset" }, Case { "txt", "*.txt" }, Case { "", "" } })
        EXPECT_EQ (PresetManagerGui::getFilePatterns (c.extension), c.pattern);
}

TEST_F (PresetBarTest, SaveAsOutcomes)
{
    const juce::File elsewhere = harness.documents.folder().getChildFile ("elsewhere");
    elsewhere.createDirectory();
    const auto blocker = presetFile (folder(), "D");
    blocker.getChildFile ("inside").create();

    struct Case
    {
        const char* what;
        juce::File chosen;
        juce::File written;     // the file that must hold the state afterwards, if any
        int selectedId;         // after the notifications
        bool warned;
        int overwriteAnswer = -1; // the answer to the overwrite question, -1: no question
    };
    const Case cases[] = {
        { "new name",         folder().getChildFile ("C"),            presetFile (folder(), "C"),       4, false },
        { "existing preset",  presetFile (folder(), "Default"),       presetFile (folder(), "Default"), 1, false },
        { "hidden name",      folder().getChildFile (".x"),           {},                               2, true },
        { "blocked",          folder().getChildFile ("D"),            {},                               2, true },
        { "other folder",     elsewhere.getChildFile ("E"),           presetFile (elsewhere, "E"),      0, false },
        { "cancelled",        {},                                     {},                               2, false },
        // Typed without the extension over an existing preset: asked first.
        { "typed over, kept", folder().getChildFile ("A"),            {},                               2, false, 0 },
        { "typed over, overwritten", folder().getChildFile ("A"),     presetFile (folder(), "A"),       2, false, 1 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presetFile (folder(), "C").deleteFile();
        harness.set (ratioId, 1.0f);
        processor().setExtraProperty (1, presetIndexSettingId, extraNodeType);
        processor().writePresetName ("A");
        makeBar();
        pump();
        openGate();
        bar->timerCallback (PresetManagerGui::watchStartTimer);
        ASSERT_EQ (bar->comboBox.getSelectedId(), 2);

        harness.set (ratioId, 6.0f);
        processor().timerCallback (PluginProcessor::presetChangeTimerId);
        ASSERT_TRUE (marked());
        const auto before = contentOf (presetFile (folder(), "Default"));
        const auto presetABefore = contentOf (presetFile (folder(), "A"));
        StateWatch watch (processor());

        bar->buttonClicked (&bar->saveAsButton);
        dialogs.choose (c.chosen);

        if (c.overwriteAnswer >= 0)
        {
            // Nothing is written before the answer.
            ASSERT_EQ (dialogs.boxes.size(), 1u);
            EXPECT_EQ (dialogs.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (dialogs.boxes[0].title, "File already exists");
            EXPECT_TRUE (dialogs.boxes[0].message.contains (presetFile (folder(), "A").getFullPathName()));
            EXPECT_EQ (dialogs.buttonTexts, juce::StringArray ({ "Overwrite", "Cancel" }));
            EXPECT_EQ (contentOf (presetFile (folder(), "A")), presetABefore);
            EXPECT_TRUE (marked());

            dialogs.answerBox (c.overwriteAnswer);
            dialogs.boxes.clear();
        }

        const int selectedAtOnce = bar->comboBox.getSelectedId();
        pump();

        ASSERT_EQ (dialogs.boxes.size(), c.warned ? 1u : 0u);
        if (c.warned)
        {
            EXPECT_EQ (dialogs.boxes[0].icon, juce::MessageBoxIconType::WarningIcon);
            EXPECT_EQ (dialogs.boxes[0].title, "Error whilst saving");
            EXPECT_EQ (dialogs.boxes[0].message, "Couldn't write to the specified file!");
            EXPECT_EQ (dialogs.boxes[0].buttons, 1);
            EXPECT_TRUE (marked());
            EXPECT_EQ (processor().readPresetName(), "A");
            EXPECT_EQ (bar->comboBox.getNumItems(), 3);
        }

        if (c.written == juce::File())
        {
            // Nothing written: the name and the mark stay.
            EXPECT_TRUE (marked());
            EXPECT_EQ (processor().readPresetName(), "A");
        }

        if (c.written != presetFile (folder(), "A"))
        {
            EXPECT_EQ (contentOf (presetFile (folder(), "A")), presetABefore);
        }

        if (c.written != juce::File())
        {
            const auto data = contentOf (c.written);
            EXPECT_TRUE (isSingleLineStateBlock (data));
            const auto xml = parse (data);
            ASSERT_NE (xml, nullptr);
            EXPECT_EQ (xml->getChildByAttribute ("id", ratioId)->getDoubleAttribute ("value"), 6.0);
            EXPECT_EQ (settingIn (c.written, presetNameSettingId), getPresetName (c.written));
            EXPECT_EQ (settingIn (c.written, redDotSettingId), juce::String ("0"));
            EXPECT_FALSE (marked());
        }

        EXPECT_EQ (bar->comboBox.getSelectedId(), c.selectedId);
        if (c.written.getParentDirectory() == folder())
        {
            // Selected at once and the state read back from the file just written.
            EXPECT_EQ (selectedAtOnce, c.selectedId);
            EXPECT_EQ ((int) setting (presetIndexSettingId), c.selectedId - 1);
            EXPECT_GE (watch.replaced, 1);
            EXPECT_EQ (bar->comboBox.getText(), getPresetName (c.written));
            EXPECT_EQ (settingIn (c.written, presetIndexSettingId), juce::String (c.selectedId - 1) + ".0");
        }
        else
        {
            if (c.written != juce::File())
            {
                EXPECT_EQ (bar->comboBox.getText(), "E");   // the state's new name, listed nowhere
            }
            EXPECT_EQ (watch.replaced, 0);
            EXPECT_EQ (contentOf (presetFile (folder(), "Default")), before);
            EXPECT_EQ ((int) setting (presetIndexSettingId), 1);
        }

        EXPECT_FALSE (folder().getChildFile (".x").exists());
        EXPECT_FALSE (presetFile (folder(), ".x").exists());

        // The host hears of the new settings, and the mark stays clear.
        if (c.written != juce::File())
        {
            panelTick (harness);
            pump();
            processor().timerCallback (PluginProcessor::presetChangeTimerId);
            EXPECT_FALSE (marked());
        }

        dialogs.boxes.clear();
        bar.reset();
        pump();
    }
}

TEST_F (PresetBarTest, OverwriteWritesTheChosenEntry)
{
    makeBar();
    pump();
    // Selecting without a notification leaves the state alone; loading A here would defeat the
    // purpose of overwriting it.
    bar->comboBox.setSelectedId (2, juce::dontSendNotification);

    // Another instance adds a preset that sorts before "A" and so moves it in the folder's order.
    const auto first = writePreset ("0first", 1.0);
    // The new file takes the place A had, so a save that went by position would change this one.
    // Its bytes are kept to show that the save goes by name.
    const auto firstBefore = contentOf (first);

    harness.set (ratioId, 6.0f);
    mark();
    bar->buttonClicked (&bar->saveButton);

    const auto written = presetFile (folder(), "A");
    EXPECT_TRUE (isSingleLineStateBlock (contentOf (written)));
    EXPECT_EQ (parse (contentOf (written))->getChildByAttribute ("id", ratioId)->getDoubleAttribute ("value"), 6.0);
    EXPECT_EQ (settingIn (written, presetNameSettingId), juce::String ("A"));
    EXPECT_EQ (contentOf (first), firstBefore);
    EXPECT_FALSE (marked());
    EXPECT_EQ (bar->editorRefreshPending, 1);
    EXPECT_TRUE (dialogs.boxes.empty());
}

TEST_F (PresetBarTest, FailedOverwriteKeepsNameAndMarkAndWarns)
{
    makeBar();
    pump();

    struct Case { const char* what; std::function<void()> arrange; };
    const Case cases[] = {
        { "nothing selected", [this] { bar->comboBox.setText ("Gone", juce::dontSendNotification); } },
        { "target blocked",   [this]
          {
              bar->comboBox.setSelectedId (3, juce::dontSendNotification);
              const auto target = presetFile (folder(), "b");
              target.deleteFile();
              target.getChildFile ("inside").create();
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        c.arrange();
        processor().writePresetName ("Mine");
        mark();
        const auto defaultBefore = contentOf (presetFile (folder(), "Default"));
        const auto aBefore = contentOf (presetFile (folder(), "A"));

        bar->buttonClicked (&bar->saveButton);

        ASSERT_EQ (dialogs.boxes.size(), 1u);
        EXPECT_EQ (dialogs.boxes[0].title, "Error whilst saving");
        EXPECT_TRUE (marked());
        EXPECT_TRUE (processor().isPresetChangePending());
        EXPECT_EQ (processor().readPresetName(), "Mine");
        EXPECT_EQ (contentOf (presetFile (folder(), "Default")), defaultBefore);
        EXPECT_EQ (contentOf (presetFile (folder(), "A")), aBefore);
        EXPECT_EQ (bar->editorRefreshPending, 0);
        dialogs.boxes.clear();
    }
}

TEST_F (PresetBarTest, CallbacksAfterTheBarIsGoneDoNothing)
{
    // The chooser answers after its bar was closed.
    makeBar();
    bar->buttonClicked (&bar->saveAsButton);
    bar.reset();
    // The dialogs object holds the callback, so it can still be answered although the bar that
    // asked is destroyed.
    dialogs.choose (folder().getChildFile ("Late"));
    EXPECT_FALSE (presetFile (folder(), "Late").exists());
    EXPECT_TRUE (dialogs.boxes.empty());

    // An item action posted by the popup runs after the bar was closed.
    makeBar();
    pump();
    openGate();
    std::function<void()> action;
    // The loop keeps a copy of the last action it finds, and that copy outlives the menu and the
    // bar.
    for (juce::PopupMenu::MenuItemIterator it (*bar->comboBox.getRootMenu()); it.next();)
        if (it.getItem().action != nullptr)
            action = it.getItem().action;
    ASSERT_TRUE (action != nullptr);
    // Posted while the bar exists but run by the pump after its destruction. The direct call
    // further down repeats the action once more with no bar.
    juce::MessageManager::callAsync (action);

    StateWatch watch (processor());
    bar.reset();
    pump();
    action();
    EXPECT_EQ (watch.replaced, 0);
}

// Loads and saves from the message thread while another thread streams blocks as a
// host's audio thread does. Run under ThreadSanitizer in CI.
TEST_F (PresetBarTest, LoadAndSaveWhileBlocksStream)
{
    makeBar();
    pump();
    openGate();
    bar->timerCallback (PresetManagerGui::watchStartTimer);

    std::atomic<bool> running { true };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&]
    {
        auto buffer = harness.makeBuffer (512);
        while (running.load())
        {
            harness.fillMain (buffer, 440.0, 0.25);
            harness.process (buffer);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 4; ++round)
    {
        bar->buttonClicked (&bar->nextButton);
        pump();
        bar->buttonClicked (&bar->saveButton);
        bar->buttonClicked (&bar->saveAsButton);
        dialogs.choose (folder().getChildFile ("Streamed"));
        // From the second round on the typed name is an existing preset: overwrite it.
        if (round > 0)
            dialogs.answerBox (1);
        pump();
        bar->buttonClicked (&bar->previousButton);
        pump();
    }

    while (blocks.load() < 8)
        std::this_thread::yield();
    running = false;
    audio.join();

    EXPECT_TRUE (presetFile (folder(), "Streamed").existsAsFile());
    // The overwrite questions alone: no save failed.
    ASSERT_EQ (dialogs.boxes.size(), 3u);
    for (const auto& box : dialogs.boxes)
        EXPECT_EQ (box.title, "File already exists");
}
