/*
 * Opens a PluginEditor through the fixture and checks its size, layout, painting, value labels,
 * About window and teardown. What the editor reads while opening, such as the stored width and the
 * labels option, is set before openEditor. Later changes show up on timer ticks, which the tests
 * trigger by calling timerCallback with settingsTimer or aboutTimer, so no test waits for real
 * time. Checks on painted content take a snapshot first.
 */
#include "EditorFixture.h"

#include "gui/Fonts.h"

namespace
{
    // One opening of the editor: the width found in the processor's state, the display area it
    // opens on, and the size expected from the two. A void storedWidth means that nothing is
    // stored.
    struct SizeCase
    {
        const char* what;
        juce::var storedWidth;
        juce::Rectangle<int> displays;
        int width, height;
    };

    // Has to stay above sizeCases, which copies it during static initialisation. The expected
    // height limit is 90 % of the display, 1040 * 0.9 = 936, and the width follows from the design
    // aspect: 936 * 285 / 552 = 483.
    const juce::Rectangle<int> fullHd { 0, 0, 1920, 1040 };

    // An unusable width falls back to the design size, 285 x 552, while one that is merely too
    // large is cut to the limit. So "nan" opens at 285 but "inf" at 483. Within the limits the
    // height follows the width: 427 * 552 / 285 = 827.
    const std::vector<SizeCase> sizeCases {
        { "absent",            {},                  fullHd, 285, 552 },
        { "not a number",      "abc",               fullHd, 285, 552 },
        { "zero",              0,                   fullHd, 285, 552 },
        { "negative",          -5,                  fullHd, 285, 552 },
        { "nan",               "nan",               fullHd, 285, 552 },
        { "in the limits",     427,                 fullHd, 427, 827 },
        { "above the limits",  570,                 fullHd, 483, 936 },
        { "on a large screen", 570,                 { 0, 0, 2560, 1600 }, 570, 1104 },
        { "without displays",  570,                 {}, 570, 1104 },
        { "infinite",          "inf",               fullHd, 483, 936 },
        { "huge",              1.0e9,               fullHd, 483, 936 },
    };

    // The mix look comes first, and TheMixLookDecidesForAllFive relies on that position in its
    // expected list.
    std::array<LAFs::SliderLAF*, 5> knobLooks (PluginEditor& editor)
    {
        return { &editor.panel.mixLook, &editor.panel.attackLook, &editor.panel.releaseLook,
                 &editor.panel.inputLook, &editor.panel.outputLook };
    }

    std::vector<bool> labelsOn (PluginEditor& editor)
    {
        std::vector<bool> on;
        for (auto* look : knobLooks (editor))
            on.push_back (look->valueLabelOn);
        return on;
    }

    const std::vector<bool> allOn (5, true), allOff (5, false);

    // Sets JUCE's global modifier state for the length of a scope. The destructor clears all
    // modifiers instead of restoring earlier ones, so nested use would end the outer one early.
    struct ShiftHeld
    {
        ShiftHeld() { juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier); }
        ~ShiftHeld() { juce::ModifierKeys::currentModifiers = {}; }
    };
}

TEST_F (EditorFixture, OpensAtTheStoredWidthWithinTheLimits)
{
    for (const auto& c : sizeCases)
    {
        SCOPED_TRACE (c.what);
        ScopedDisplayArea area (c.displays);

        // The absent case must leave the property unset. Writing a void value would test something
        // else.
        if (! c.storedWidth.isVoid())
            processor->setExtraProperty (c.storedWidth, widthSettingId, extraNodeType);

        auto& e = openEditor();
        EXPECT_EQ (e.getWidth(), c.width);
        EXPECT_EQ (e.getHeight(), c.height);
        EXPECT_DOUBLE_EQ (processor->getDesignHeight(), 552.0);

        // The editor goes before its processor is replaced, since it must not outlive the
        // processor it was opened on. The new processor keeps one case's stored width out of the
        // next.
        closeEditor();
        processor = std::make_unique<PluginProcessor>();
    }
}

TEST_F (EditorFixture, SizeLimitsFollowTheDisplaysAndKeepTheDesignAspect)
{
    auto& e = openEditor();
    const auto* constrainer = e.getConstrainer();

    EXPECT_EQ (constrainer->getMinimumWidth(), 285);
    EXPECT_EQ (constrainer->getMinimumHeight(), 552);
    // Each maximum is 90 % of its own display side, 1920 and 1040, so the pair does not have the
    // design aspect. The fixed ratio makes the height the tighter limit, which is why the
    // oversized request below ends at 483 wide and not 1728.
    EXPECT_EQ (constrainer->getMaximumWidth(), 1728);
    EXPECT_EQ (constrainer->getMaximumHeight(), 936);
    EXPECT_NEAR (constrainer->getFixedAspectRatio(), 285.0 / 552.0, 1e-12);
    EXPECT_TRUE (e.isResizable());

    // The host resizing beyond the limits is held to them, at the design aspect.
    e.setBoundsConstrained ({ 0, 0, 4000, 8000 });
    EXPECT_EQ (e.getBounds(), juce::Rectangle<int> (0, 0, 483, 936));
}

TEST_F (EditorFixture, ChildrenSitOnTheScaledDesign)
{
    struct Layout { int width; juce::Rectangle<int> panel, about, menu; };

    // The second row doubles every number of the first. It needs the larger display: 90 % of 1600
    // is 1440, enough for a height of 1104, which the 936 limit of a 1040 display would cut.
    for (const auto& layout : { Layout { 285, { 0, 0, 285, 552 },  { 5, 126, 275, 300 },  { 260, 3, 23, 19 } },
                                Layout { 570, { 0, 0, 570, 1104 }, { 10, 252, 550, 600 }, { 520, 6, 46, 38 } } })
    {
        SCOPED_TRACE (layout.width);
        ScopedDisplayArea area ({ 0, 0, 2560, 1600 });
        processor->setExtraProperty (layout.width, widthSettingId, extraNodeType);

        auto& e = openEditor();
        EXPECT_EQ (e.panel.getBounds(), layout.panel);
        EXPECT_EQ (e.aboutWindow.getBounds(), layout.about);
        EXPECT_EQ (e.menuButton.getBounds(), layout.menu);

        // The menu icon fills its button.
        gui_test::snapshot (e);
        // The draw area is in the button's own coordinates, hence the zero origin. The snapshot
        // has to come first because it makes the icon paint.
        EXPECT_EQ (e.menuButtonLook.drawArea, layout.menu.withZeroOrigin().toFloat());
    }
}

TEST_F (EditorFixture, AtASizeOfAnotherAspectEverythingSitsInTheCentredContent)
{
    // Set as a host's wrapper sets it: the bounds, no constrainer.
    struct Layout { int width, height; juce::Rectangle<int> content, about, menu; };

    // The content keeps the design size and is centred: (700 - 552) / 2 = 74 from the top, and
    // (392 - 285) / 2 = 53.5, cut to 53, from the left. The children move with it, so the menu
    // button's x becomes 53 + 260 = 313.
    for (const auto& layout : { Layout { 392, 552, { 53, 0, 285, 552 }, { 58, 126, 275, 300 }, { 313, 3, 23, 19 } },
                                Layout { 285, 700, { 0, 74, 285, 552 }, { 5, 200, 275, 300 }, { 260, 77, 23, 19 } } })
    {
        SCOPED_TRACE (juce::String (layout.width) + " x " + juce::String (layout.height));
        auto& e = openEditor();
        e.setBounds (0, 0, layout.width, layout.height);

        EXPECT_EQ (e.contentArea(), layout.content);
        EXPECT_EQ (e.panel.getBounds(), layout.content);
        EXPECT_EQ (e.aboutWindow.getBounds(), layout.about);
        EXPECT_EQ (e.menuButton.getBounds(), layout.menu);

        // The background fills the content; around it only the margin colour.
        e.setPanelVisible (false);
        const auto painted = gui_test::snapshot (e);
        const juce::Colour margin (PluginEditor::marginColour);
        // Counted rather than expected per pixel, so a wrong margin gives one failure and not
        // thousands.
        int drawnOutside = 0;
        for (int y = 0; y < painted.getHeight(); ++y)
            for (int x = 0; x < painted.getWidth(); ++x)
                if (! layout.content.contains (x, y) && painted.getPixelAt (x, y) != margin)
                    ++drawnOutside;
        EXPECT_EQ (drawnOutside, 0);

        juce::Image expected (juce::Image::ARGB, layout.content.getWidth(), layout.content.getHeight(), true);
        {
            // The inner scope ends the Graphics before its image is read.
            juce::Graphics g (expected);
            g.drawImage (e.panel.backgroundImage, expected.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
        }
        // Clear of the resize corner, which sits at the content's corner.
        const auto withoutCorner = expected.getBounds().withTrimmedBottom (20);
        juce::Image shown (juce::Image::ARGB, layout.content.getWidth(), layout.content.getHeight(), true);
        {
            juce::Graphics g (shown);
            // The negative offset moves the content's top left corner to 0, 0, so both images can
            // be compared with the same rectangle.
            g.drawImageAt (painted, -layout.content.getX(), -layout.content.getY());
        }
        EXPECT_TRUE (gui_test::sameImage (shown.getClippedImage (withoutCorner), expected.getClippedImage (withoutCorner)));
    }
}

TEST_F (EditorFixture, ConstructionStoresTheVersionAndInstallsTheTypeface)
{
    auto& e = openEditor();

    EXPECT_EQ (processor->getExtraProperty (versionSettingId, extraNodeType).toString(), "1.0.3");
    // Intervals are in milliseconds.
    EXPECT_EQ (e.getTimerInterval (PluginEditor::settingsTimer), 100);
    EXPECT_EQ (e.getTimerInterval (PluginEditor::aboutTimer), 30);

    const auto font = makeFont (14.0f);
    // Both are checked because a component without a look of its own falls back to the default
    // one, and would otherwise show another typeface.
    for (auto* lookAndFeel : { &juce::LookAndFeel::getDefaultLookAndFeel(), &e.getLookAndFeel() })
        EXPECT_TRUE (lookAndFeel->getTypefaceForFont (font)->getName().startsWith ("Roboto"));

    // The menu button is a momentary image switch.
    EXPECT_EQ (&e.menuButton.getLookAndFeel(), &e.menuButtonLook);
    EXPECT_TRUE (e.menuButton.getClickingTogglesState());
    EXPECT_TRUE (e.menuButtonLook.momentary);
    EXPECT_FALSE (e.menuButtonLook.blinkAfterClick);
}

TEST_F (EditorFixture, LabelsOptionOfTheDefaultPresetShowsOrHidesAllFiveLabels)
{
    struct Case { const char* option; bool shown; };

    // Only "1" hides the labels. An empty option and "0" show them just as "2" does.
    for (const auto& c : { Case { "1", false }, Case { "2", true }, Case { "", true }, Case { "0", true } })
    {
        SCOPED_TRACE (c.option);
        writeLabelsOption (c.option);
        auto& e = openEditor();
        EXPECT_EQ (labelsOn (e), c.shown ? allOn : allOff);

        // The timer reads the file again: the option reaches open editors.
        writeLabelsOption (c.shown ? "1" : "2");
        e.timerCallback (PluginEditor::settingsTimer);
        EXPECT_EQ (labelsOn (e), c.shown ? allOff : allOn);
    }
}

TEST_F (EditorFixture, ShiftShowsTheLabelsWhileHeld)
{
    writeLabelsOption ("1");
    auto& e = openEditor();
    ASSERT_EQ (labelsOn (e), allOff);

    {
        ShiftHeld shift;
        // Holding Shift changes nothing by itself. The labels follow at the next settings tick,
        // and after the release they also stay until a tick.
        EXPECT_EQ (labelsOn (e), allOff);
        e.timerCallback (PluginEditor::settingsTimer);
        EXPECT_EQ (labelsOn (e), allOn);
    }

    e.timerCallback (PluginEditor::settingsTimer);
    EXPECT_EQ (labelsOn (e), allOff);
}

TEST_F (EditorFixture, TheMixLookDecidesForAllFive)
{
    writeLabelsOption ("1");
    auto& e = openEditor();

    // The tick compares the wanted state with the mix look alone. Here the mix look is on while
    // the option says off, so all five are switched off.
    e.panel.mixLook.setValueLabelOn (true);
    e.timerCallback (PluginEditor::settingsTimer);
    EXPECT_EQ (labelsOn (e), allOff);

    // With the mix look already off, nothing is switched.
    for (auto* look : knobLooks (e))
        look->setValueLabelOn (look != &e.panel.mixLook);
    e.timerCallback (PluginEditor::settingsTimer);
    // The other four stay on although the option is off, because the mix look already agrees with
    // it. Code that switches a single label therefore cannot count on the timer to bring it back
    // in line.
    EXPECT_EQ (labelsOn (e), (std::vector<bool> { false, true, true, true, true }));
}

TEST_F (EditorFixture, WithoutADefaultEntryTheStateSettingDecides)
{
    writeLabelsOption ("");
    // Used only because the option is empty. The value 1 hides the labels here, while an empty
    // option without this setting shows them.
    processor->setExtraProperty (1, valueLabelsSettingId, extraNodeType);
    auto& e = openEditor();
    EXPECT_EQ (labelsOn (e), allOff);
}

TEST_F (EditorFixture, AttachedKnobsGetOrLoseTheirTextBox)
{
    writeLabelsOption ("2");
    auto& e = openEditor();
    gui_test::snapshot (e);

    auto& knob = e.panel.attackSlider;
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::TextBoxBelow);
    EXPECT_EQ (knob.getTextBoxWidth(), knob.getWidth());
    EXPECT_TRUE (knob.isTextBoxEditable());

    writeLabelsOption ("1");
    e.timerCallback (PluginEditor::settingsTimer);
    EXPECT_EQ (knob.getTextBoxPosition(), juce::Slider::NoTextBox);
    // The remembered label has to go together with the text box, or the look would keep a pointer
    // to a label the slider no longer has.
    EXPECT_EQ (e.panel.attackLook.valueLabel, nullptr);
}

TEST_F (EditorFixture, ControlsNamedByParameterTellTheHostTheirIndex)
{
    auto& e = openEditor();

    int attackIndex = -1;
    for (auto* parameter : processor->getParameters())
        if (auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (parameter); withId && withId->paramID == attackId)
            attackIndex = parameter->getParameterIndex();

    // Without this stop, a failed search would leave -1, the same value the editor returns for a
    // control without a parameter, and the next check could pass by accident.
    ASSERT_GE (attackIndex, 0);
    EXPECT_EQ (e.getControlParameterIndex (e.panel.attackSlider), attackIndex);

    juce::ToggleButton unnamed;
    EXPECT_EQ (e.getControlParameterIndex (unnamed), -1);
    EXPECT_EQ (e.getControlParameterIndex (e.menuButton), -1);
}

TEST_F (EditorFixture, AboutWindowOpensAndClosesOnTheTimerTick)
{
    auto& e = openEditor();

    // In order: About window, panel, menu button. The panel and the button are hidden exactly
    // while the window is shown.
    const auto state = [&e] { return std::vector<bool> { e.aboutWindow.isVisible(), e.panel.isVisible(), e.menuButton.isVisible() }; };
    const std::vector<bool> closed { false, true, true }, open { true, false, false };

    // The first tick always applies the state, and leaves the window closed.
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_EQ (e.aboutWindow.openShown, 0);
    EXPECT_EQ (state(), closed);

    // A request only sets a flag. Visibility changes at the next tick, so the state is checked
    // both before and after it, here and when closing.
    e.aboutWindow.openRequested = 1;
    EXPECT_EQ (state(), closed);
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_EQ (state(), open);

    // A click anywhere but on the link button closes it at the next tick.
    e.mouseDown (gui_test::leftClick (e, { 100.0f, 400.0f }));
    EXPECT_EQ (e.aboutWindow.openRequested, 0);
    EXPECT_EQ (state(), open);
    e.timerCallback (PluginEditor::aboutTimer);
    EXPECT_EQ (state(), closed);
}

TEST_F (EditorFixture, PaintsTheBackgroundOrTheTintedBackdrop)
{
    auto& e = openEditor();
    // The panel is hidden so that the snapshot shows what the editor itself paints.
    e.setPanelVisible (false);

    juce::Image expected (juce::Image::ARGB, e.getWidth(), e.getHeight(), true);
    {
        juce::Graphics g (expected);
        g.drawImage (e.panel.backgroundImage, expected.getBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    }

    // With an invalid image nothing would be drawn on either side, and the comparison could pass
    // without having checked anything.
    ASSERT_TRUE (e.panel.backgroundImage.isValid());
    // The framework's resize corner is drawn over the bottom right.
    const auto withoutCorner = juce::Rectangle<int> (0, 0, e.getWidth(), e.getHeight() - 20);
    const auto painted = gui_test::snapshot (e);
    EXPECT_TRUE (gui_test::sameImage (painted.getClippedImage (withoutCorner), expected.getClippedImage (withoutCorner)));

    // While the About window is open only the 20 % tint is drawn (no backdrop yet).
    e.aboutWindow.openRequested = 1;
    e.timerCallback (PluginEditor::aboutTimer);
    const auto open = gui_test::snapshot (e);
    // The bottom left is clear of both the resize corner and the About window, which covers x from
    // 5 and y from 126 to 426 at this size. An alpha of 20 % is 0.2 * 255 = 51. Red gets a
    // tolerance of 1, as colours stored premultiplied by alpha lose some precision when read back.
    const auto pixel = open.getPixelAt (3, e.getHeight() - 3);
    EXPECT_EQ (pixel.getAlpha(), 51);
    EXPECT_NEAR (pixel.getRed(), 0x23, 1);
}

TEST_F (EditorFixture, DestroyedWithEveryLookAttachedAndTimersRunning)
{
    auto& e = openEditor();
    gui_test::snapshot (e);

    // The mouse events and ticks bring the looks into use before the editor is destroyed. The
    // assertions below confirm that each one really holds its widget, as the teardown would prove
    // little otherwise.
    e.menuButtonLook.mouseUp (gui_test::leftClick (e.menuButton));
    e.panel.attackLook.mouseEnter (gui_test::leftClick (e.panel.attackSlider));
    e.timerCallback (PluginEditor::settingsTimer);
    e.timerCallback (PluginEditor::aboutTimer);

    ASSERT_TRUE (e.menuButtonLook.button == &e.menuButton);
    for (auto* look : knobLooks (e))
        ASSERT_TRUE (look->slider != nullptr);

    // Watched from outside, so the deletion itself is seen, not the pointer cleared.
    const juce::Component::SafePointer<juce::Component> watched[] = { &e, &e.panel, &e.menuButton, &e.aboutWindow,
                                                                      &e.panel.attackSlider, &e.panel.presetBar };

    // The AddressSanitizer build sees any look, listener or timer outliving its widget.
    closeEditor();
    // Messages still queued at the deletion are delivered here, so a late callback into a
    // destroyed widget happens within this test.
    gui_test::pumpMessages();
    for (const auto& component : watched)
        EXPECT_EQ (component.getComponent(), nullptr);
}
