/*
 * Drives the editor's options menu without showing it: a test calls rebuildOptionsMenu to inspect
 * the items, or handleMenuResult with an id as though that item had been clicked. The effects are
 * then read back from the preset files, the processor's extra properties, the panel, and the two
 * recorders that list opened documents and dialogs. Preset files, processor and recorders carry
 * over from one loop round to the next, so rounds that count or compare first clear the recorder
 * or take the pending panel refresh request. Where the documents root matters, it is set before
 * the editor opens.
 */
#include "EditorFixture.h"
#include "EditorSeams.h"

#include <set>

namespace
{
    // One menu item cut down to what the tests compare. Equality needs all three fields, so a
    // wrong tick fails even when text and id match.
    struct MenuEntry
    {
        juce::String text;
        int id;
        bool ticked;

        bool operator== (const MenuEntry& other) const
        {
            return text == other.text && id == other.id && ticked == other.ticked;
        }
    };

    // Every item in order, sub-menu headers (id 0) before their items.
    std::vector<MenuEntry> entriesOf (const juce::PopupMenu& menu)
    {
        std::vector<MenuEntry> entries;
        // With true the iterator goes down into sub-menus, which flattens the nested menu into one
        // list. Without it the guide items inside the sub-menus would be left out.
        for (juce::PopupMenu::MenuItemIterator it (menu, true); it.next();)
        {
            const auto& item = it.getItem();
            // A non-fatal check inside the helper: a disabled item fails whichever test lists the
            // menu, yet still enters the list.
            EXPECT_TRUE (item.isEnabled) << item.text;
            entries.push_back ({ item.text, item.itemID, item.isTicked });
        }
        return entries;
    }

    // Leaves out id 0, which sub-menu headers carry and which therefore cannot name a command. A
    // set also loses order and duplicates, so those have to be checked through entriesOf.
    std::set<int> idsOf (const juce::PopupMenu& menu)
    {
        std::set<int> ids;
        for (const auto& entry : entriesOf (menu))
            if (entry.id != 0)
                ids.insert (entry.id);
        return ids;
    }

    // Reads the five looks in a fixed order. A panel where just some of them switched equals
    // neither allShown nor noneShown.
    std::vector<bool> labelsShown (PluginEditor& e)
    {
        std::vector<bool> on;
        for (auto* look : { &e.panel.mixLook, &e.panel.attackLook, &e.panel.releaseLook, &e.panel.inputLook, &e.panel.outputLook })
            on.push_back (look->valueLabelOn);
        return on;
    }

    // The length 5 has to match the number of looks read in labelsShown, because vectors of
    // different length compare unequal.
    const std::vector<bool> allShown (5, true), noneShown (5, false);

    juce::String guideFolder (const juce::File& root)
    {
        return root.getChildFile ("Varnholt/Orvelle/User Guides").getFullPathName();
    }

    // The EXTRA entries with this id in a preset file.
    int entriesWithId (const juce::File& file, const juce::String& id)
    {
        // Stays 0 when the text does not parse, so a caller that expects 1 also notices an
        // unreadable file. Only direct children of the root are counted, not nested elements.
        int count = 0;
        if (auto xml = presettest::parse (presettest::contentOf (file)))
            for (const auto* child : xml->getChildIterator())
                count += child->hasTagName (extraNodeType) && child->getStringAttribute ("id") == id ? 1 : 0;
        return count;
    }
}

class OptionsMenuTest : public EditorFixture
{
protected:
    juce::File defaultPreset() const { return presettest::presetFile (documents.presets(), "Default"); }

    // A second preset beside Default tells an action that writes to every preset from one that
    // writes to Default alone.
    juce::File writeOtherPreset()
    {
        return presettest::writePreset (documents.presets(), "A",
                                        presettest::stateBlock ({ { presetNameSettingId, "A" } }, 3.0));
    }

    // Turns the whole state into text, so that a before and after comparison notices a change in a
    // parameter or property the test does not name.
    juce::String stateXml() { return processor->getValueTreeState().copyState().toXmlString(); }

    RecordingOpener opener;
    RecordingDialogWindows dialogs;
};

//==============================================================================
TEST_F (OptionsMenuTest, HoldsItsItemsInOrderAndIsRebuiltFromScratch)
{
    auto& e = openEditor();

    // The three headers have id 0. Each guide in the second sub-menu has the id of its language in
    // the first plus 7: English 4 and 11, German 6 and 13, Japanese 8 and 15.
    const std::vector<MenuEntry> expected {
        { "About", 1, false },
        { "User Guide", 0, false },
        { "Print Mode", 0, false },
        { "English", 4, false }, { "German", 6, false }, { "Japanese", 8, false },
        { "Dark Mode", 0, false },
        { "English", 11, false }, { "German", 13, false }, { "Japanese", 15, false },
        { "Show Labels: ON", 24, true },
        { "Set Default Size", 19, false },
    };

    // The second round shows that a rebuild clears the old items: if it appended instead, the list
    // would hold 24 entries rather than 12.
    for (int click = 0; click < 2; ++click)
    {
        e.rebuildOptionsMenu();
        EXPECT_EQ (entriesOf (e.optionsMenu), expected);
        // Nine ids remain of the twelve entries once the three headers are dropped.
        EXPECT_EQ (idsOf (e.optionsMenu), (std::set<int> { 1, 4, 6, 8, 11, 13, 15, 24, 19 }));
    }
}

TEST_F (OptionsMenuTest, LabelsItemReadsTheOptionAndIsTickedEitherWay)
{
    struct Case { const char* option; const char* text; };
    auto& e = openEditor();

    // Option 1 reads as OFF and option 2 as ON.
    for (const auto& c : { Case { "", "Show Labels: ON" }, Case { "2", "Show Labels: ON" }, Case { "1", "Show Labels: OFF" } })
    {
        SCOPED_TRACE (c.option);
        writeLabelsOption (c.option);
        e.rebuildOptionsMenu();

        const auto entries = entriesOf (e.optionsMenu);
        const auto item = std::find_if (entries.begin(), entries.end(), [] (const MenuEntry& m) { return m.id == 24; });
        // Fatal, because the lines below dereference the iterator and end() must not be
        // dereferenced.
        ASSERT_NE (item, entries.end());
        EXPECT_EQ (item->text, c.text);
        // The tick stays even when the text says OFF, so the text alone tells the state.
        EXPECT_TRUE (item->ticked);
    }
}

//==============================================================================
TEST_F (OptionsMenuTest, GuideIdsNameTheirFilesUnderTheDocumentsRoot)
{
    struct Case { int id; const char* ending; };
    auto& e = openEditor();
    const auto prefix = guideFolder (documents.folder()) + "/Orvelle User Guide";

    // Ids 3 to 9 and 10 to 16 run through the same seven languages in the same order, the second
    // group with _D added: 4 gives -EN.pdf and 4 + 7 = 11 gives -EN_D.pdf. The menu offers three
    // languages of each group, but the handler answers to all fourteen ids.
    const Case cases[] = {
        { 3, "-ZH.pdf" }, { 4, "-EN.pdf" }, { 5, "-FR.pdf" }, { 6, "-DE.pdf" }, { 7, "-IT.pdf" }, { 8, "-JA.pdf" }, { 9, "-ES.pdf" },
        { 10, "-ZH_D.pdf" }, { 11, "-EN_D.pdf" }, { 12, "-FR_D.pdf" }, { 13, "-DE_D.pdf" }, { 14, "-IT_D.pdf" },
        { 15, "-JA_D.pdf" }, { 16, "-ES_D.pdf" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        EXPECT_EQ (e.userGuideFile (c.id).getFullPathName(), prefix + c.ending);

        // The menu's result for the id opens that very file.
        const juce::File guide (prefix + c.ending);
        // The file has to exist before the click, or the handler shows its warning instead of
        // opening anything.
        ASSERT_TRUE (guide.create());
        opener.documents.clear();
        e.handleMenuResult (c.id);
        EXPECT_EQ (opener.documents, (std::vector<juce::File> { guide }));
        // Removed again, so that the guide of the current id is the one created for its round.
        guide.deleteFile();
    }

    // Fourteen distinct files, one per id.
    std::set<juce::String> paths (e.userGuidePaths.begin(), e.userGuidePaths.end());
    // A set drops duplicates, so two ids sharing a path would leave fewer than 14.
    EXPECT_EQ (paths.size(), 14u);
}

TEST_F (OptionsMenuTest, MissingGuideShowsOneWarningAndOpensNothing)
{
    auto& e = openEditor();
    const auto guide = e.userGuideFile (13);

    // Missing, then a folder of the guide's name: neither is a guide.
    for (const bool folderInItsPlace : { false, true })
    {
        SCOPED_TRACE (folderInItsPlace);
        // A folder satisfies a plain existence test, so this round passes only when the editor
        // asks for a file in particular.
        if (folderInItsPlace)
            ASSERT_TRUE (guide.createDirectory());

        dialogs.dialogs.clear();
        e.handleMenuResult (13);

        // Fatal, since front() on an empty list is undefined. The list was cleared before the
        // click, so the count belongs to this click alone.
        ASSERT_EQ (dialogs.dialogs.size(), 1u);
        const auto& d = dialogs.dialogs.front();
        EXPECT_EQ (d.title, "WARNING");
        EXPECT_EQ (d.text, "File does not exist!");
        EXPECT_EQ (d.background, juce::Colour (0xff555555));
        EXPECT_EQ (d.textColour, juce::Colour (0xfff5f5f5));
        EXPECT_EQ (d.justification, juce::Justification (juce::Justification::centred));
        EXPECT_EQ (d.contentBounds.getWidth(), 300);
        EXPECT_EQ (d.contentBounds.getHeight(), 200);
        EXPECT_TRUE (d.escapeCloses);
        EXPECT_TRUE (d.nativeTitleBar);
        EXPECT_TRUE (d.resizable);
        EXPECT_TRUE (d.ownsContent);
        EXPECT_TRUE (opener.documents.empty());
        EXPECT_TRUE (dialogs.boxes.empty());
    }
}

TEST_F (OptionsMenuTest, ExistingGuideReachesTheOpener)
{
    auto& e = openEditor();

    // One guide from each group: 4 has no _D ending, 15 has it.
    for (const int id : { 4, 15 })
    {
        SCOPED_TRACE (id);
        const auto guide = e.userGuideFile (id);
        ASSERT_TRUE (guide.create());

        opener.documents.clear();
        e.handleMenuResult (id);
        EXPECT_EQ (opener.documents, (std::vector<juce::File> { guide }));
        EXPECT_TRUE (dialogs.dialogs.empty());
    }
}

TEST_F (OptionsMenuTest, WithoutADocumentsRootEveryGuideIsMissing)
{
    // Roots that resolve to nothing or to the file-system root: no guide is ever looked for there.
    for (const char* root : { "/", "/.", "/tmp/..", "relative/documents" })
    {
        // "/." and "/tmp/.." both resolve to "/", so comparing the raw text with "/" would miss
        // them, and the last root is not an absolute path.
        SCOPED_TRACE (root);
        documents.setVariable (root);
        auto& e = openEditor();

        for (const auto& path : e.userGuidePaths)
            EXPECT_TRUE (path.isEmpty()) << path;

        dialogs.dialogs.clear();
        for (int id = 3; id <= 16; ++id)
            e.handleMenuResult (id);

        // Ids 3 to 16 make 14 clicks, and each one has to end in its own warning.
        EXPECT_EQ (dialogs.dialogs.size(), 14u);
        EXPECT_TRUE (opener.documents.empty());
    }
}

TEST_F (OptionsMenuTest, OtherIdsChangeNothing)
{
    auto& e = openEditor();
    const auto other = writeOtherPreset();
    // With this guide in place, an id wrongly treated as 4 would reach the opener, and one treated
    // as another guide would raise a warning. Both lists are checked below.
    e.userGuideFile (4).create();

    const auto stateBefore = stateXml();
    const auto defaultBefore = presettest::contentOf (defaultPreset());
    const auto otherBefore = presettest::contentOf (other);
    // Takes a request left over from opening, so that a request seen later must come from a click.
    processor->takePanelRefreshRequest();

    // 2, 17, 18 and 20 fall in the gaps between the ids in use, 25 and 99 lie above them and -1
    // below. The framework returns 0 when a menu is dismissed without a choice.
    for (const int id : { 0, 2, 17, 18, 20, 25, 99, -1 })
    {
        SCOPED_TRACE (id);
        e.handleMenuResult (id);

        EXPECT_EQ (stateXml(), stateBefore);
        EXPECT_EQ (presettest::contentOf (defaultPreset()), defaultBefore);
        EXPECT_EQ (presettest::contentOf (other), otherBefore);
        EXPECT_FALSE (processor->isPanelRefreshRequested());
        EXPECT_EQ (e.aboutWindow.openRequested, 0);
        EXPECT_TRUE (dialogs.dialogs.empty());
        EXPECT_TRUE (opener.documents.empty());
    }
}

//==============================================================================
TEST_F (OptionsMenuTest, LabelsToggleWritesEveryPresetAndTheStateAndAppliesAtOnce)
{
    writeLabelsOption ("");
    const auto other = writeOtherPreset();
    auto& e = openEditor();
    // The steps depend on this start: the first click has to switch from shown to hidden.
    ASSERT_EQ (labelsShown (e), allShown);

    struct Step { const char* stored; std::vector<bool> shown; };
    // Each step starts where the last one ended: the first click stores 1 and hides the labels,
    // the second stores 2 and shows them again.
    for (const auto& step : { Step { "1", noneShown }, Step { "2", allShown } })
    {
        SCOPED_TRACE (step.stored);
        processor->takePanelRefreshRequest();
        e.handleMenuResult (24);

        EXPECT_EQ (presettest::settingIn (defaultPreset(), valueLabelsSettingId), juce::String (step.stored));
        EXPECT_EQ (presettest::settingIn (other, valueLabelsSettingId), juce::String (step.stored));
        EXPECT_EQ (processor->getExtraProperty (valueLabelsSettingId, extraNodeType).toString(), step.stored);
        // No timer callback has been made since the click, so the handler itself must have changed
        // the looks.
        EXPECT_EQ (labelsShown (e), step.shown);
        EXPECT_TRUE (processor->isPanelRefreshRequested());
    }
}

TEST_F (OptionsMenuTest, LabelsToggleSwitchesWithoutAPresetFolder)
{
    documents.setVariable ("/");
    // The editor refers to its processor, so it has to go before the processor is replaced.
    closeEditor();
    // Built after the root has changed, so that the new processor starts without a preset folder.
    processor = std::make_unique<PluginProcessor>();
    auto& e = openEditor();
    ASSERT_EQ (labelsShown (e), allShown);

    e.handleMenuResult (24);
    EXPECT_EQ (labelsShown (e), noneShown);
    e.rebuildOptionsMenu();
    EXPECT_TRUE (idsOf (e.optionsMenu).count (24));

    // The timer's reading agrees, and a second toggle switches back.
    e.timerCallback (PluginEditor::settingsTimer);
    // A toggle that changed the looks but not the option behind them would be undone by this
    // reading.
    EXPECT_EQ (labelsShown (e), noneShown);
    e.handleMenuResult (24);
    EXPECT_EQ (labelsShown (e), allShown);
}

//==============================================================================
TEST_F (OptionsMenuTest, SetDefaultSizeStoresTheCurrentSize)
{
    struct Case { const char* what; presettest::Settings settings; };
    // The three starting files cover replacing size entries, adding them beside another setting,
    // and adding them where there are no settings.
    const std::vector<Case> cases {
        { "earlier size entries", { { widthSettingId, "285.0" }, { heightSettingId, "552.0" } } },
        { "no size entries",      { { presetNameSettingId, "Default" } } },
        { "no settings at all",   {} },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        presettest::writePreset (documents.presets(), "Default", presettest::stateBlock (c.settings));
        auto& e = openEditor();
        e.setSize (400, 774);

        processor->takePanelRefreshRequest();
        e.handleMenuResult (19);

        // The file holds the size as text with a decimal, while the property is compared as a
        // whole number further down.
        EXPECT_EQ (presettest::settingIn (defaultPreset(), widthSettingId), juce::String ("400.0"));
        EXPECT_EQ (presettest::settingIn (defaultPreset(), heightSettingId), juce::String ("774.0"));
        // Exactly one entry: the earlier 285.0 must be replaced, not joined by a second entry with
        // the same id.
        EXPECT_EQ (entriesWithId (defaultPreset(), widthSettingId), 1);
        EXPECT_EQ (entriesWithId (defaultPreset(), heightSettingId), 1);
        EXPECT_EQ ((int) processor->getExtraProperty (widthSettingId, extraNodeType), 400);
        EXPECT_EQ ((int) processor->getExtraProperty (heightSettingId, extraNodeType), 774);
        EXPECT_TRUE (processor->isPanelRefreshRequested());
    }
}

TEST_F (OptionsMenuTest, SetDefaultSizeLeavesACaseVariantOfDefaultAlone)
{
    const auto variant = presettest::writePreset (documents.presets(), "default",
                                                  presettest::stateBlock ({ { presetNameSettingId, "default" } }, 7.0));
    auto& e = openEditor();
    // Read after the editor has opened, so the comparison covers the click and not the opening.
    const auto variantBefore = presettest::contentOf (variant);

    e.handleMenuResult (19);

    EXPECT_EQ (presettest::contentOf (variant), variantBefore);
    // Nothing resizes the editor here, so 285 x 552 is the size it opened with.
    EXPECT_EQ (presettest::settingIn (defaultPreset(), widthSettingId), juce::String ("285.0"));
    EXPECT_EQ (presettest::settingIn (defaultPreset(), heightSettingId), juce::String ("552.0"));
}

TEST_F (OptionsMenuTest, SetDefaultSizeWithAMissingOrUnreadableDefaultWritesNoFile)
{
    for (const bool damaged : { false, true })
    {
        SCOPED_TRACE (damaged ? "unreadable" : "missing");
        const auto other = writeOtherPreset();
        auto& e = openEditor();
        e.setSize (400, 774);

        // Deleted once the editor is open, so that whatever opening does to the preset files is
        // over before the click.
        defaultPreset().deleteFile();
        if (damaged)
            presettest::writePreset (documents.presets(), "Default", presettest::damagedFiles()[1].data);

        const auto defaultBefore = presettest::contentOf (defaultPreset());
        const auto otherBefore = presettest::contentOf (other);

        e.handleMenuResult (19);

        // A missing preset must not be created by the click, and a damaged one must stay in place.
        EXPECT_EQ (defaultPreset().existsAsFile(), damaged);
        EXPECT_EQ (presettest::contentOf (defaultPreset()), defaultBefore);
        EXPECT_EQ (presettest::contentOf (other), otherBefore);
        // The running state takes the new size even though no file could be written.
        EXPECT_EQ ((int) processor->getExtraProperty (widthSettingId, extraNodeType), 400);
        EXPECT_EQ ((int) processor->getExtraProperty (heightSettingId, extraNodeType), 774);
    }
}

//==============================================================================
TEST_F (OptionsMenuTest, HiddenThemeIdsSetTheGlobalThemeEverywhere)
{
    // These ids are handled although the menu does not list them. The option is what gets stored,
    // the theme is what results from it.
    struct Case { int id; int option; int theme; bool themeButtonShown; };
    const auto other = writeOtherPreset();
    auto& e = openEditor();

    for (const auto& c : { Case { 21, 2, 1, false }, Case { 22, 1, 0, false }, Case { 23, 3, 1, true } })
    {
        SCOPED_TRACE (c.id);
        // The button is on in every round, yet option 1 still gives theme 0, so there the option
        // wins over the button.
        e.panel.themeButton.setToggleState (true, juce::dontSendNotification);
        processor->takePanelRefreshRequest();
        // -1 matches none of the expected themes, so a value left from the round before cannot
        // pass for a new one.
        processor->setThemeIndex (-1);

        e.handleMenuResult (c.id);

        const auto option = juce::String (c.option);
        EXPECT_EQ (processor->getExtraProperty (globalThemeSettingId, extraNodeType).toString(), option);
        EXPECT_EQ (presettest::settingIn (defaultPreset(), globalThemeSettingId), option);
        EXPECT_EQ (presettest::settingIn (other, globalThemeSettingId), option);
        EXPECT_EQ (processor->getThemeIndex(), c.theme);
        EXPECT_EQ (e.panel.themeButton.isVisible(), c.themeButtonShown);
        EXPECT_TRUE (processor->isPanelRefreshRequested());
    }
}
