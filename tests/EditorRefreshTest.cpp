#include "EditorFixture.h"

// After a preset load the preset bar asks the editor for a refresh; it runs at the
// editor's next timer tick, so painting and snapshots change nothing.
TEST_F (EditorFixture, PresetBarRefreshRunsAtTheNextTickNotInPaint)
{
    struct Case { const char* what; juce::var themeSetting; bool themeButtonOn; };

    for (const auto& c : { Case { "no theme setting", {}, true },
                           Case { "theme button off", 1, false },
                           Case { "theme button on", 2, true } })
    {
        SCOPED_TRACE (c.what);
        auto& e = openEditor();
        e.setSize (400, 774);
        auto& bar = e.panel.presetBar;

        if (! c.themeSetting.isVoid())
            processor->setExtraProperty (c.themeSetting, themeSettingId, extraNodeType);
        e.panel.themeButton.setToggleState (! c.themeButtonOn, juce::dontSendNotification);
        processor->setExtraProperty (1, redDotSettingId, extraNodeType);
        processor->setPresetChangePending (true);
        processor->setThemeIndex (-1);
        bar.editorRefreshPending = 1;

        gui_test::snapshot (e);
        EXPECT_EQ (bar.editorRefreshPending, 1);
        EXPECT_EQ (processor->getThemeIndex(), -1);
        EXPECT_NE ((int) processor->getExtraProperty (widthSettingId, extraNodeType), 400);

        e.timerCallback (PluginEditor::aboutTimer);

        EXPECT_EQ (bar.editorRefreshPending, 0);
        EXPECT_EQ ((int) processor->getExtraProperty (widthSettingId, extraNodeType), 400);
        EXPECT_EQ ((int) processor->getExtraProperty (heightSettingId, extraNodeType), 774);
        EXPECT_FALSE ((bool) processor->getExtraProperty (redDotSettingId, extraNodeType));
        EXPECT_FALSE (processor->isPresetChangePending());
        EXPECT_EQ (e.panel.themeButton.getToggleState(), c.themeButtonOn);
        // Without a global theme option the theme follows the button.
        EXPECT_EQ (processor->getThemeIndex(), c.themeButtonOn ? 1 : 0);

        // Once: a later tick leaves a new size unstored.
        e.setSize (285, 552);
        e.timerCallback (PluginEditor::aboutTimer);
        EXPECT_EQ ((int) processor->getExtraProperty (widthSettingId, extraNodeType), 400);

        closeEditor();
        processor = std::make_unique<PluginProcessor>();
    }
}
