/*
 * Drives the preset bar through its own entry points (selections, button clicks, timer callbacks)
 * and checks the processor's state, the preset files and what the bar shows. The bar and the
 * processor share the stored preset index, the red-dot setting and the preset change timer, so
 * many checks read one side after acting on the other. Box ids are one above the stored index,
 * since id 0 means nothing selected. A selection loads a preset only once the popup has been
 * drawn, so the tests that expect a load call openGate() first, or use the step buttons. Timer
 * callbacks are called directly, which keeps the order of events fixed.
 */
#include <gtest/gtest.h>

#include "PresetBarFixture.h"
#include "core/StateBlock.h"

#include <unistd.h>

using namespace presettest;

TEST_F (PresetBarTest, LayoutFollowsTheBarsWidth)
{
    // The second size doubles this one, so the expected bounds double too: 23 becomes 46 and 11
    // becomes 22.
    makeBar (255, 19);
    EXPECT_EQ (bar->saveButton.getBounds(), juce::Rectangle<int> (0, 0, 23, 19));
    EXPECT_EQ (bar->previousButton.getBounds(), juce::Rectangle<int> (23, 0, 11, 19));

    // The dot has to be marked before the snapshot, because the image is taken only once.
    mark();
    const auto image = bar->createComponentSnapshot (bar->getLocalBounds());
    const juce::Colour red (0xffff0000);
    EXPECT_EQ (image.getPixelAt (2, 2), red);     // a dot 5.1 pixels across
    // A round dot 5.1 pixels wide ends near 5 on both axes, so this pixel on its diagonal lies
    // outside it.
    EXPECT_NE (image.getPixelAt (5, 5), red);

    bar->setSize (510, 38);
    EXPECT_EQ (bar->saveButton.getBounds(), juce::Rectangle<int> (0, 0, 46, 38));
    EXPECT_EQ (bar->previousButton.getBounds(), juce::Rectangle<int> (46, 0, 22, 38));
    EXPECT_EQ (bar->comboBox.getBounds(), juce::Rectangle<int> (75, 0, 360, 38));
    // The box of this button ends at 444 + 22 = 466, two pixels into the save-as button that
    // starts at 464. The overlap is part of the expected layout.
    EXPECT_EQ (bar->nextButton.getBounds(), juce::Rectangle<int> (444, 0, 22, 38));
    EXPECT_EQ (bar->saveAsButton.getBounds(), juce::Rectangle<int> (464, 0, 46, 38));
    // The label exists as a member but is never added to the bar, so it takes no space in the
    // layout.
    EXPECT_EQ (bar->presetLabel.getParentComponent(), nullptr);

    gui_test::writePng (gui_test::snapshot (*bar), "preset-bar.png");
}

TEST_F (PresetBarTest, ConstructionWiresTheBoxButtonsAndTimers)
{
    makeBar();
    EXPECT_EQ (&bar->comboBox.getLookAndFeel(), &bar->comboBoxLook);
    EXPECT_EQ (bar->comboBoxLook.findColour (juce::ComboBox::backgroundColourId), juce::Colour (0xff008000));
    EXPECT_EQ (bar->comboBox.getTextWhenNothingSelected(), "\t  Default");
    EXPECT_EQ (bar->comboBox.getJustificationType().getFlags(), juce::Justification::left);

    for (auto [button, look] : { std::pair { &bar->saveButton, &bar->saveButtonLook }, { &bar->saveAsButton, &bar->saveAsButtonLook },
                                 { &bar->previousButton, &bar->previousButtonLook }, { &bar->nextButton, &bar->nextButtonLook } })
    {
        EXPECT_EQ (&button->getLookAndFeel(), look);
        EXPECT_EQ (look->momentaryIntervalMs, 100);
        EXPECT_TRUE (button->isVisible());
        EXPECT_EQ (button->getParentComponent(), bar.get());
    }

    EXPECT_EQ (bar->getTimerInterval (PresetManagerGui::redDotTimer), 500);
    EXPECT_FALSE (processor().isTimerRunning (PluginProcessor::presetChangeTimerId));
    // The processor's timer starts only from this callback, not from the constructor. The callback
    // also stops its own timer, so it acts once per bar.
    bar->timerCallback (PresetManagerGui::watchStartTimer);
    EXPECT_EQ (processor().getTimerInterval (PluginProcessor::presetChangeTimerId), 1000);
    EXPECT_FALSE (bar->isTimerRunning (PresetManagerGui::watchStartTimer));

    // Destroying the bar must stop the timer it started in the processor, which outlives it.
    bar.reset();
    EXPECT_FALSE (processor().isTimerRunning (PluginProcessor::presetChangeTimerId));
}

TEST_F (PresetBarTest, RefreshListsSortedRenumbersAndSelectsTheStoredIndex)
{
    const auto hidden = folder().getChildFile (".left" + presetExtension);
    hidden.replaceWithText ("x");

    // A host's state holds the index and the name of its preset.
    struct Case { juce::var storedIndex; juce::String storedName; int selectedId; juce::String text; };
    // A void index leaves the property unset, so that case has to come first: later ones leave an
    // index behind in the same processor. Index 1 selects id 2, while index 7 is past the three
    // entries and selects nothing.
    for (const auto& c : { Case { {}, "Default", 1, "Default" }, Case { 1, "A", 2, "A" }, Case { 7, "Gone", 0, "" } })
    {
        if (! c.storedIndex.isVoid())
            processor().setExtraProperty (c.storedIndex, presetIndexSettingId, extraNodeType);
        processor().writePresetName (c.storedName);

        // Taken before the bar exists, so a load during construction or the first refresh would
        // show as a changed ratio.
        const float ratioBefore = ratio();
        makeBar();
        pump();

        ASSERT_EQ (bar->comboBox.getNumItems(), 3);
        EXPECT_EQ (bar->comboBox.getItemText (0), "Default");
        EXPECT_EQ (bar->comboBox.getItemText (1), "A");
        EXPECT_EQ (bar->comboBox.getItemText (2), "b");
        EXPECT_EQ (bar->comboBox.getItemId (2), 3);
        EXPECT_EQ (bar->comboBox.getSelectedId(), c.selectedId) << c.storedIndex.toString();
        EXPECT_EQ (bar->comboBox.getText(), c.text);
        EXPECT_EQ (ratio(), ratioBefore);   // the host's state is not reloaded
        bar.reset();
    }

    // Building the list removes preset files whose names start with a dot, so the file is gone
    // from the disk and not just from the box.
    EXPECT_FALSE (hidden.exists());
    // The refresh writes each preset's position into its file as decimal text: "A" sits at
    // position 1 and gets "1.0".
    EXPECT_EQ (settingIn (presetFile (folder(), "A"), presetIndexSettingId), juce::String ("1.0"));
    EXPECT_EQ (settingIn (presetFile (folder(), "b"), presetIndexSettingId), juce::String ("2.0"));
    EXPECT_EQ (settingIn (presetFile (folder(), "b"), presetNameSettingId), juce::String ("b"));
}

TEST_F (PresetBarTest, SelectionOnlyRecordsUntilThePopupWasDrawnThenLoads)
{
    makeBar();
    pump();
    StateWatch watch (processor());

    // The gate is still closed here, so entry 3 is recorded as index 2 and nothing else happens:
    // the ratio stays at the 2.0 it started with.
    select (3);
    EXPECT_EQ ((int) setting (presetIndexSettingId), 2);
    EXPECT_EQ (watch.replaced, 0);
    EXPECT_FLOAT_EQ (ratio(), 2.0f);

    // The box goes back to the preset the state holds, which is not loaded either.
    pump();
    EXPECT_EQ (bar->comboBox.getText(), "Default");
    EXPECT_EQ ((int) setting (presetIndexSettingId), 0);
    EXPECT_EQ (watch.replaced, 0);

    // Prepared again: the meters start from the floor.
    auto loud = harness.makeBuffer (512);
    harness.fillMain (loud, 1000.0, 0.5);
    harness.process (loud);
    processor().timerCallback (PluginProcessor::peakMeterTimerId);
    // Guards the later check: without a level above the floor, finding -60 after the load would
    // prove nothing.
    ASSERT_GT (processor().getPeakLevel (0), -60.0f);

    // Each of these values is made stale on purpose. The mirrored ratio becomes 0, the version 3
    // and the dot is set, so the load has to change all of them for the checks below to pass.
    mark();
    processor().parameterChanged (ratioId, 0.0f);
    processor().setExtraProperty (3, versionSettingId, extraNodeType);
    openGate();
    choose (2);

    EXPECT_EQ (watch.replaced, 1);
    EXPECT_FLOAT_EQ (watch.bypassAtReplace, 1.0f);          // bypassed while the state changes
    EXPECT_FLOAT_EQ (processor().getMirroredValue (bypassId), 0.0f);  // and back to the stored value
    EXPECT_FLOAT_EQ (ratio(), 3.0f);
    EXPECT_FLOAT_EQ (processor().getMirroredValue (ratioId), 3.0f);  // every parameter replayed
    EXPECT_EQ ((int) setting (presetIndexSettingId), 1);
    EXPECT_EQ ((int) setting (versionSettingId), 0);
    EXPECT_FLOAT_EQ (processor().getPeakLevel (0), -60.0f);
    EXPECT_FALSE (marked());
    EXPECT_FALSE (processor().isPresetChangePending());
    // The load runs the change timer at 500 ms, not at the 1000 ms that the bar's start callback
    // uses.
    EXPECT_EQ (processor().getTimerInterval (PluginProcessor::presetChangeTimerId), 500);
    EXPECT_EQ (bar->editorRefreshPending, 1);
    EXPECT_EQ (bar->comboBox.getText(), "A");

    // Choosing the selected entry again changes no selection; its item action reloads it.
    harness.set (ratioId, 6.0f);
    // A JUCE combo box reports no change when its current entry is picked again, so the reload
    // hangs on that item's own action. The pointer leads into the box's menu and holds only while
    // that menu is not rebuilt.
    juce::PopupMenu::Item* selectedItem = nullptr;
    for (juce::PopupMenu::MenuItemIterator it (*bar->comboBox.getRootMenu()); it.next();)
    {
        auto& item = it.getItem();
        // Exactly the selected entry may carry an action; on another entry it would come on top of
        // the normal selection change.
        EXPECT_EQ (item.action != nullptr, item.itemID == 2) << item.itemID;
        if (item.itemID == 2)
            selectedItem = &item;
    }
    ASSERT_NE (selectedItem, nullptr);
    selectedItem->action();
    EXPECT_EQ (watch.replaced, 2);
    EXPECT_FLOAT_EQ (ratio(), 3.0f);
}

// A step that moves replaces the state twice and opens the popup once; a step that cannot move
// does neither.
TEST_F (PresetBarTest, StepsMoveThroughTheListAndLoadTwice)
{
    struct Case { int selectedBefore; bool next; int selectedAfter; int loads; };
    const Case cases[] = {
        { 3, true,  3, 0 },   // next at the end
        { 1, false, 1, 0 },   // previous at the start
        { 0, false, 0, 0 },   // previous with nothing selected
        { 0, true,  1, 2 },   // next with nothing selected picks the first
        { 1, true,  2, 2 },
        { 3, false, 2, 2 },
    };

    for (const auto& c : cases)
    {
        makeBar();
        pump();
        // Sets the starting entry silently, so it is neither recorded nor loaded. The watch is
        // created afterwards and counts only what the step itself causes.
        bar->comboBox.setSelectedId (c.selectedBefore, juce::dontSendNotification);
        StateWatch watch (processor());

        bar->buttonClicked (c.next ? &bar->nextButton : &bar->previousButton);
        pump();

        EXPECT_EQ (bar->comboBox.getSelectedId(), c.selectedAfter) << c.selectedBefore << c.next;
        EXPECT_EQ (watch.replaced, c.loads) << c.selectedBefore << c.next;
        EXPECT_EQ (bar->comboBoxLook.popupOpened, c.loads > 0 ? 1 : 0);
        bar.reset();
    }
}

TEST_F (PresetBarTest, DamagedMissingAndNamelessFiles)
{
    makeBar();
    pump();
    openGate();

    // A damaged file: recorded and replayed, the state itself unchanged; the box then
    // shows the preset the state still holds, without loading it over the edits.
    for (const auto& damaged : damagedFiles())
    {
        // Entry 3 is "b". Its file is damaged after the bar has listed it, so the failure appears
        // at load time and not in the listing.
        presettest::writePreset (folder(), "b", damaged.data);
        harness.set (ratioId, 4.0f);
        // The mirror is set to 0 while the parameter stays at 4, so reading 4 from the mirror
        // later proves that the parameters were replayed even though the load failed.
        processor().parameterChanged (ratioId, 0.0f);
        processor().setExtraProperty (5, versionSettingId, extraNodeType);
        select (3);
        EXPECT_EQ ((int) setting (presetIndexSettingId), 2) << damaged.what;
        EXPECT_EQ ((int) setting (versionSettingId), 0) << damaged.what;
        EXPECT_FLOAT_EQ (ratio(), 4.0f) << damaged.what;
        EXPECT_FLOAT_EQ (processor().getMirroredValue (ratioId), 4.0f) << damaged.what;

        pump();
        EXPECT_EQ (bar->comboBox.getText(), "Default") << damaged.what;
        EXPECT_FLOAT_EQ (ratio(), 4.0f) << damaged.what;
    }

    // A file gone since the listing: nothing recorded.
    presetFile (folder(), "A").deleteFile();
    select (2);
    // The index is still the 0 of "Default" and not the 1 of "A", so the file is checked before
    // the selection is recorded.
    EXPECT_EQ ((int) setting (presetIndexSettingId), 0);

    // A loaded state whose settings hold no name keeps the box's text. (One without any
    // settings cannot arise here: the index is recorded into the state before the load.)
    writePreset ("A", 3.0, { { redDotSettingId, "0" } });
    // Going through entry 1 makes entry 2 a real change again, after the select (2) above.
    choose (1);
    choose (2);
    EXPECT_FLOAT_EQ (ratio(), 3.0f);
    EXPECT_EQ (bar->comboBox.getText(), "A");
}

TEST_F (PresetBarTest, RedDotFollowsChangesFromTheSecondTimerUntilALoadOrSave)
{
    makeBar();
    pump();
    harness.set (ratioId, 4.0f);
    processor().timerCallback (PluginProcessor::presetChangeTimerId);
    // A change made before the bar has started the processor's timer does not count, even if the
    // callback is run by hand.
    EXPECT_FALSE (dotShown());   // the processor's timer does not run yet

    bar->timerCallback (PresetManagerGui::watchStartTimer);
    harness.set (ratioId, 5.0f);
    EXPECT_FALSE (dotShown());
    // The change reaches the dot in steps: the parameter change alone shows nothing, then the
    // processor's callback notes it and the bar's callback picks it up.
    processor().timerCallback (PluginProcessor::presetChangeTimerId);
    bar->timerCallback (PresetManagerGui::redDotTimer);
    EXPECT_TRUE (dotShown());

    openGate();
    choose (2);
    EXPECT_FALSE (dotShown());

    harness.set (ratioId, 6.0f);
    processor().timerCallback (PluginProcessor::presetChangeTimerId);
    EXPECT_TRUE (dotShown());
    bar->buttonClicked (&bar->saveButton);
    EXPECT_FALSE (dotShown());
}

TEST_F (PresetBarTest, AFileLargerThanAStateBlockIsNotReadNorLoaded)
{
    makeBar();
    pump();
    openGate();

    // "b" (entry 2) holds a sound block, grown past 1 MiB by zeros after it.
    const auto file = presetFile (folder(), "b");
    // Growing a file with truncate keeps the valid block at its start, so only the size can be the
    // reason for the refusal.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) maximumStateBlockSize + 1), 0);
    harness.set (ratioId, 4.0f);
    // Index 1 differs from both the start and the 2 that entry 3 would record, so a wrongly
    // recorded selection would be visible.
    processor().setExtraProperty (1, presetIndexSettingId, extraNodeType);

    choose (3);
    EXPECT_EQ ((int) setting (presetIndexSettingId), 1);
    EXPECT_FLOAT_EQ (ratio(), 4.0f);
    EXPECT_EQ (file.getSize(), (juce::int64) maximumStateBlockSize + 1);

    // The same file back within the limit loads.
    ASSERT_EQ (::truncate (file.getFullPathName().toRawUTF8(), (off_t) maximumStateBlockSize), 0);
    // Selects another entry first, so that choosing entry 3 counts as a change.
    choose (1);
    choose (3);
    EXPECT_EQ ((int) setting (presetIndexSettingId), 2);
    EXPECT_FLOAT_EQ (ratio(), 5.0f);
}
