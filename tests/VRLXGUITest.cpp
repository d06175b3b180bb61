/*
 * Tests the plugin's editor panel, VRLXGUI, against a real processor held in a ProcessorHarness.
 * They cover layout and hit areas, the two-way link between controls and parameters, the A/B
 * slots, themes, stored settings, timers and meters. PanelFixture puts a panel in a parent
 * component and stops its two timers, so a test changes something, pumps the message queue and
 * calls timerCallback by hand where a tick is needed. Tests that must prepare settings before the
 * panel exists, or look at running timers, build their own harness and panel instead. The last
 * test changes slots while a second thread streams audio.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "ProcessorHarness.h"
#include "core/Identifiers.h"
#include "gui/VRLXGUI.h"

#include <BinaryData.h>

#include <atomic>
#include <thread>

namespace
{
// Button clicks and changes on their way from parameters to controls arrive as messages, so a
// check made before pumping would see the old state.
void pump() { gui_test::pumpMessages(); }

// A panel inside a parent, as the editor holds it, over a prepared processor.
struct PanelFixture : public ::testing::Test
{
    // Fixed at 44.1 kHz and blocks of 512. The channel set is left open so that a derived fixture
    // can run the same set-up on another bus.
    explicit PanelFixture (juce::AudioChannelSet main = juce::AudioChannelSet::stereo())
        : harness (44100.0, 512, main)
    {
    }

    void SetUp() override { build (570, 1104); }

    // Can be called again within a test to act as a reopened or differently sized editor. The old
    // panel is destroyed first; assigning straight from make_unique would have two panels on one
    // processor for a moment. Bounds come last, when the panel already has its parent.
    void build (int width, int height)
    {
        panel.reset();
        panel = std::make_unique<VRLXGUI> (*harness);
        // The tests tick the timers themselves, so a pump never runs one in between.
        panel->stopTimer (VRLXGUI::settingsTimer);
        panel->stopTimer (VRLXGUI::displayTimer);
        parent.setSize (width, height);
        parent.addAndMakeVisible (*panel);
        panel->setBounds (0, 0, width, height);
    }

    // Reads the parameter's own value rather than the control's, so a test can compare the two
    // sides. The id must be one the processor registered, since the lookup gives a null pointer
    // for an unknown one.
    float value (const juce::String& id) { return harness->getValueTreeState().getRawParameterValue (id)->load(); }

    void click (juce::Button& button)
    {
        // triggerClick posts the click instead of running it, so without the pump the handler
        // would not have run on return.
        button.triggerClick();
        pump();
    }

    ProcessorHarness harness;
    juce::Component parent;
    // Declared last so that it is destroyed first, while the processor and the parent it refers to
    // still exist.
    std::unique_ptr<VRLXGUI> panel;
};

// Frame `index` of an embedded strip, drawn stretched over w x h as the looks draw it.
juce::Image stripFrame (const void* data, int size, int frames, int index, int w, int h)
{
    // The frames lie one below another with equal heights: in a strip 160 pixels high with 4
    // frames, index 2 covers rows 80 to 119. The index must be below the frame count.
    const auto strip = juce::ImageCache::getFromMemory (data, size);
    const int frameHeight = strip.getHeight() / frames;
    juce::Image frame (juce::Image::ARGB, w, h, true);
    juce::Graphics g (frame);
    g.drawImage (strip.getClippedImage ({ 0, index * frameHeight, strip.getWidth(), frameHeight }),
                 juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h), juce::RectanglePlacement::stretchToFit);
    return frame;
}

juce::Image snapshot (juce::Component& component)
{
    return component.createComponentSnapshot (component.getLocalBounds(), false);
}

bool drawsSomething (juce::Component& component)
{
    // One pixel that is not fully transparent is enough. A control whose look paints nothing
    // leaves the snapshot clear.
    const auto image = snapshot (component);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (data.getPixelColour (x, y).getAlpha() != 0)
                return true;
    return false;
}

// A press at `from`, one drag to `to` and the release, as the slider receives them.
void drag (juce::Slider& slider, juce::Point<float> from, juce::Point<float> to)
{
    // The handlers are called directly, so neither hit testing nor the message queue takes part.
    // Positions are in the slider's own coordinates, and the events share one press point, from
    // which the drag distance is measured.
    const auto source = juce::Desktop::getInstance().getMainMouseSource();
    const auto now = juce::Time::getCurrentTime();
    const auto event = [&] (juce::Point<float> at, bool dragged)
    {
        return juce::MouseEvent (source, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &slider, &slider, now, from, now, 1, dragged);
    };

    slider.mouseDown (event (from, false));
    slider.mouseDrag (event (to, true));
    slider.mouseUp (event (to, true));
}

} // namespace

//==============================================================================
TEST_F (PanelFixture, EveryControlHasItsDesignRectangleOnTheFullGrid)
{
    // At 570 x 1104 the rectangles appear unscaled, so these are the design numbers. The clip
    // LED's rectangle starts at x 974, to the right of the panel; that button is given bounds but
    // has no parent component.
    const struct { juce::Component* control; juce::Rectangle<int> bounds; } table[] = {
        { &panel->bypassButton, { 2, 1058, 49, 42 } },
        { &panel->phaseFlipButton, { 51, 1060, 45, 38 } },
        { &panel->sidechainButton, { 99, 1060, 48, 38 } },
        { &panel->subButton, { 150, 1060, 65, 38 } },
        { &panel->oversamplingButton, { 218, 1060, 45, 38 } },
        { &panel->oversamplingTypeSlider, { 266, 1060, 56, 38 } },
        { &panel->hammerButton, { 325, 1060, 45, 38 } },
        { &panel->abSwitch, { 373, 1060, 77, 38 } },
        { &panel->abCopyButton, { 452, 1060, 53, 38 } },
        { &panel->presetBar, { 4, 6, 510, 38 } },
        { &panel->attackSlider, { 47, 594, 124, 150 } },
        { &panel->releaseSlider, { 399, 594, 124, 150 } },
        { &panel->outputSlider, { 399, 787, 124, 150 } },
        { &panel->inputSlider, { 47, 787, 124, 150 } },
        { &panel->ratioSlider, { 106, 453, 423, 87 } },
        { &panel->sidechainHpfSlider, { 106, 959, 423, 87 } },
        { &panel->mixSlider, { 223, 697, 124, 150 } },
        { &panel->sizeButton, { 502, 1060, 73, 38 } },
        { &panel->ioMeter, { 45, 145, 482, 256 } },
        { &panel->gainReductionBar, { 26, 76, 500, 57 } },
        { &panel->clipLedButton, { 974, 545, 87, 87 } },
        { &panel->themeButton, { 0, 0, 0, 0 } },   // the layout gives it no rectangle
        { panel->ratioValueButtons[0], { 139, 505, 40, 30 } },
        { panel->hpfValueButtons[0], { 135, 1006, 40, 35 } },
    };

    for (const auto& row : table)
        EXPECT_EQ (row.control->getBounds(), row.bounds) << row.control->getName();

    // The drag distance for the full range follows the knob's size: 434 is 3.5 x the width of 124.
    for (auto* knob : { &panel->attackSlider, &panel->releaseSlider, &panel->inputSlider, &panel->outputSlider, &panel->mixSlider })
        EXPECT_EQ (knob->getMouseDragSensitivity(), 434) << knob->getName();

    // For the scales it is 0.9 x the width, cut to a whole number: 0.9 x 423 = 380.7 gives 380.
    for (auto* scale : { &panel->ratioSlider, &panel->sidechainHpfSlider })
        EXPECT_EQ (scale->getMouseDragSensitivity(), 380) << scale->getName();

    // 250 is the distance a JUCE slider has by default.
    EXPECT_EQ (panel->oversamplingTypeSlider.getMouseDragSensitivity(), 250);

    // The value buttons of each scale sit in one row, left to right, inside the scale.
    for (auto* buttons : { &panel->ratioValueButtons, &panel->hpfValueButtons })
        for (int k = 1; k < buttons->size(); ++k)
        {
            EXPECT_EQ ((*buttons)[k]->getY(), (*buttons)[0]->getY());
            EXPECT_GT ((*buttons)[k]->getX(), (*buttons)[k - 1]->getX());
        }
}

TEST_F (PanelFixture, TheLayoutScalesWithThePanel)
{
    // Exactly half the design size in both directions, so any odd design number shows how
    // fractions are treated.
    build (285, 552);

    // Halves are cut off, not rounded up: a width of 49 gives 24.5 and so 24.
    EXPECT_EQ (panel->bypassButton.getBounds(), juce::Rectangle<int> (1, 529, 24, 21));
    EXPECT_EQ (panel->attackSlider.getBounds(), juce::Rectangle<int> (23, 297, 62, 75));
    EXPECT_EQ (panel->attackSlider.getMouseDragSensitivity(), 217);
    EXPECT_EQ (panel->ratioSlider.getBounds(), juce::Rectangle<int> (53, 226, 211, 43));
    EXPECT_EQ (panel->ratioSlider.getMouseDragSensitivity(), 189);
    // The row's y matches the scaled scale rather than half of 505: the scale's top of 226 plus
    // 0.6 x 43 = 25.8, cut to 25, gives 251.
    EXPECT_EQ (panel->ratioValueButtons[0]->getBounds(), juce::Rectangle<int> (69, 251, 20, 15));

    for (auto* button : panel->ratioValueButtons)
    {
        EXPECT_EQ (button->getWidth(), 20);
        EXPECT_EQ (button->getHeight(), 15);
    }

    // A later size recomputes everything.
    panel->setBounds (0, 0, 570, 1104);
    // The full-size numbers must come back exactly. A layout that doubled the already cut x of 23
    // would give 46 instead of 47.
    EXPECT_EQ (panel->attackSlider.getBounds(), juce::Rectangle<int> (47, 594, 124, 150));
    EXPECT_EQ (panel->attackSlider.getMouseDragSensitivity(), 434);
}

//==============================================================================
TEST_F (PanelFixture, ValueButtonsAreNamedHalfTransparentAndInvisible)
{
    // The names count from 0, so the first row runs from ratio0btn to ratio6btn. The number is
    // also the value the button sets on its scale.
    const struct { juce::OwnedArray<juce::ToggleButton>* buttons; const char* prefix; int count; } rows[] = {
        { &panel->ratioValueButtons, "ratio", 7 },
        { &panel->hpfValueButtons, "schp", 10 },
    };

    for (const auto& row : rows)
    {
        ASSERT_EQ (row.buttons->size(), row.count);
        for (int k = 0; k < row.count; ++k)
        {
            auto& button = *(*row.buttons)[k];
            EXPECT_EQ (button.getName(), row.prefix + juce::String (k) + "btn");
            // JUCE keeps a component's opacity in 8 bits, so 0.5 can come back up to 1/255 off.
            EXPECT_NEAR (button.getAlpha(), 0.5f, 1.0f / 255.0f);
            EXPECT_EQ (&button.getLookAndFeel(), &panel->valueButtonLook);
            // The buttons are click areas laid over the scale: their look paints nothing, but they
            // remain visible components and so still receive the mouse.
            EXPECT_FALSE (drawsSomething (button)) << button.getName();
        }
    }
}

TEST_F (PanelFixture, BelowItsReactingPartAScaleLeavesClicksToTheValueButtons)
{
    // The last row that still reacts is the product cut to a whole number: row 52 lies below 52.2
    // and belongs to the scale, row 53 no longer does.
    const struct { MSlider* scale; juce::OwnedArray<juce::ToggleButton>* buttons; int lastReactingRow; } rows[] = {
        { &panel->ratioSlider, &panel->ratioValueButtons, 52 },       // 87 x 0.6 = 52.2
        { &panel->sidechainHpfSlider, &panel->hpfValueButtons, 47 },  // 87 x 0.55 = 47.85
    };

    for (const auto& row : rows)
    {
        const auto top = row.scale->getY();
        // Between the first two buttons, where no button lies.
        const int gapX = ((*row.buttons)[0]->getRight() + (*row.buttons)[1]->getX()) / 2;
        // Guards the choice of gapX: if the two buttons touched or overlapped, the point would
        // land on a button and the checks below would prove nothing.
        ASSERT_LT ((*row.buttons)[0]->getRight(), (*row.buttons)[1]->getX());

        EXPECT_EQ (panel->getComponentAt (gapX, top + row.lastReactingRow), row.scale);
        // What is found there instead does not matter, as long as it is not the scale.
        EXPECT_NE (panel->getComponentAt (gapX, top + row.lastReactingRow + 1), row.scale);
        EXPECT_NE (panel->getComponentAt (gapX, row.scale->getBottom() - 2), row.scale);

        // The centres lie inside the scale's rectangle, so the scale must not claim them. For the
        // first ratio button that is y 520, within the scale's 453 to 540.
        for (auto* button : *row.buttons)
            EXPECT_EQ (panel->getComponentAt (button->getBounds().getCentre()), button) << button->getName();
    }
}

TEST_F (PanelFixture, AValueButtonSetsItsValueThroughTheScale)
{
    // The value must differ beforehand, or the check after the click would pass even if the click
    // did nothing.
    ASSERT_NE (value (ratioId), 4.0f);
    click (*panel->ratioValueButtons[4]);
    EXPECT_EQ (panel->ratioSlider.getValue(), 4.0);
    EXPECT_EQ (value (ratioId), 4.0f);

    ASSERT_NE (value (sidechainHpfId), 9.0f);
    // The last of ten buttons carries index 9, the top step of this scale.
    click (*panel->hpfValueButtons.getLast());
    EXPECT_EQ (panel->sidechainHpfSlider.getValue(), 9.0);
    EXPECT_EQ (value (sidechainHpfId), 9.0f);

    // A button of one scale leaves the other scale alone.
    click (*panel->hpfValueButtons[0]);
    EXPECT_EQ (value (ratioId), 4.0f);
    EXPECT_EQ (value (sidechainHpfId), 0.0f);
}

TEST_F (PanelFixture, ScalesFollowOnlyHorizontalDragsWhileKnobsTurnEitherWay)
{
    auto& ratio = panel->ratioSlider;
    // Set to 1, away from the lower end, so that a vertical drag in either direction would have
    // room to show a change.
    ratio.setValue (1.0, juce::sendNotificationSync);
    drag (ratio, { 200.0f, 20.0f }, { 200.0f, 80.0f });
    drag (ratio, { 200.0f, 80.0f }, { 200.0f, 0.0f });
    EXPECT_EQ (ratio.getValue(), 1.0);
    EXPECT_EQ (value (ratioId), 1.0f);

    // 200 of the 380 pixels for the full range of 0 to 6 make about 3.2 steps, which takes the
    // scale from 1 to beyond 3.
    drag (ratio, { 100.0f, 20.0f }, { 300.0f, 20.0f });
    EXPECT_GT (ratio.getValue(), 3.0);
    EXPECT_EQ (value (ratioId), (float) ratio.getValue());

    auto& attack = panel->attackSlider;
    const auto before = attack.getValue();
    // An upward drag has a falling y and must raise the value. The x stays the same, so the
    // movement is vertical alone.
    drag (attack, { 60.0f, 60.0f }, { 60.0f, 10.0f });
    EXPECT_GT (attack.getValue(), before);
    EXPECT_FLOAT_EQ (value (attackId), (float) attack.getValue());
}

//==============================================================================
TEST (PanelStartUp, TheThemeButtonStartsFromItsSetting)
{
    // Only a stored 1 switches the button off; an absent setting and the other values leave it on.
    // Here -1 means that nothing is written.
    const struct { int setting; bool on; } rows[] = {
        { -1, true },  // absent
        { 0, true },
        { 1, false },
        { 2, true },
    };

    for (const auto& row : rows)
    {
        ProcessorHarness h;
        // Written before the panel is constructed, because the panel reads its starting state
        // then. The fixture would already have built one.
        if (row.setting >= 0)
            h->setExtraProperty (row.setting, themeSettingId, extraNodeType);

        VRLXGUI panel (*h);
        EXPECT_EQ (panel.themeButton.getToggleState(), row.on) << "setting " << row.setting;
    }
}

TEST (PanelStartUp, TimersAndMeterPollsRunAtTheirIntervals)
{
    ProcessorHarness h;
    // Built without the fixture, which stops the panel's two timers.
    VRLXGUI panel (*h);

    const struct { juce::MultiTimer* timers; int id; int ms; const char* what; } rows[] = {
        { &panel, 0, 100, "settings and host notification" },
        { &panel, 7, 30, "oversampling switch and playing flag" },
        { &panel.ioMeter, IOMeter::pollTimer, 30, "input/output meter poll" },
        { &panel.gainReductionBar, meters::CustomMeter::pollTimer, 40, "gain-reduction bar poll" },
    };

    for (const auto& row : rows)
    {
        EXPECT_TRUE (row.timers->isTimerRunning (row.id)) << row.what;
        EXPECT_EQ (row.timers->getTimerInterval (row.id), row.ms) << row.what;
    }
}

TEST_F (PanelFixture, ShiftDraggingTheInputKnobMovesTheOutputKnobTheOtherWay)
{
    auto& link = panel->crossMovement;
    auto& input = panel->inputSlider;
    auto& output = panel->outputSlider;
    // These calls notify asynchronously, so the pump lets the parameters settle before the drag
    // begins.
    input.setValue (0.0);
    output.setValue (-2.0);
    pump();

    // The link hears the press on the input knob, as its mouse listener.
    juce::ModifierKeys::currentModifiers = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    link.mouseDown (gui_test::leftClick (input, {}, juce::ModifierKeys::shiftModifier));
    ASSERT_TRUE (link.linkActive);
    input.setValue (3.0);
    // The link does its work on this tick. The input rose by 3 since the press, so the output
    // drops by 3 from where it stood, -2 to -5, rather than being set to -3.
    link.timerCallback (CrossMovement::linkTimer);
    pump();
    EXPECT_DOUBLE_EQ (output.getValue(), -5.0);
    EXPECT_FLOAT_EQ (value (outId), -5.0f);
    link.mouseUp (gui_test::leftClick (input));

    // The output knob does not drive the input.
    link.mouseDown (gui_test::leftClick (output, {}, juce::ModifierKeys::shiftModifier));
    // The same steps with the output pressed: the tick must leave the input at 3, which shows that
    // the link works in one direction.
    output.setValue (1.0);
    link.timerCallback (CrossMovement::linkTimer);
    pump();
    EXPECT_DOUBLE_EQ (input.getValue(), 3.0);
    link.mouseUp (gui_test::leftClick (output));
    juce::ModifierKeys::currentModifiers = {};
}

TEST_F (PanelFixture, ANewPanelShowsTheActiveSlot)
{
    EXPECT_FALSE (panel->abSwitch.getToggleState());

    // The slot is changed on the processor itself, not with the switch, so the new panel can learn
    // of it only from the processor.
    harness->switchStateSlot (1);
    build (570, 1104);
    EXPECT_TRUE (panel->abSwitch.getToggleState());

    // The copy button shows its copy-to-A frames (2 off, 3 on) while B is active.
    auto& copy = panel->abCopyButton;
    const auto frame = [&] (int index)
    {
        return stripFrame (BinaryData::ICON_12_state_copy_png, BinaryData::ICON_12_state_copy_pngSize, 4, index,
                           copy.getWidth(), copy.getHeight());
    };

    // A small distance to the expected frame and a larger one to frame 0 are both needed, since
    // the first alone would also pass if the frames looked alike.
    EXPECT_LT (gui_test::imageDistance (snapshot (copy), frame (2)), 1.0);
    EXPECT_GT (gui_test::imageDistance (snapshot (copy), frame (0)), 1.0);

    // Sent without notification, so the pressed look is shown but no copy is made.
    copy.setToggleState (true, juce::dontSendNotification);
    EXPECT_LT (gui_test::imageDistance (snapshot (copy), frame (3)), 1.0);
}

TEST_F (PanelFixture, EachSlotKeepsItsOwnSetting)
{
    // Values are set on the live state. Leaving a slot must store them and entering one must bring
    // its own back, which is why ratio 2 returns on the way to A and ratio 5 on the way to B.
    harness.set (ratioId, 2.0f);
    click (panel->abSwitch);                       // to B
    ASSERT_EQ (harness->getActiveStateSlot(), 1);
    harness.set (ratioId, 5.0f);
    harness.set (attackId, 30.0f);

    click (panel->abSwitch);                       // back to A
    EXPECT_EQ (harness->getActiveStateSlot(), 0);
    EXPECT_EQ (value (ratioId), 2.0f);
    // The control is checked besides the parameter, because replacing the whole state must reach
    // the slider as well.
    EXPECT_EQ (panel->ratioSlider.getValue(), 2.0);

    click (panel->abSwitch);                       // B again
    EXPECT_EQ (value (ratioId), 5.0f);
    EXPECT_FLOAT_EQ (value (attackId), 30.0f);

    // While B is active the copy button offers copy to A (frame 2), while A copy to B (frame 0).
    auto& copy = panel->abCopyButton;
    const auto frame = [&] (int index)
    {
        return stripFrame (BinaryData::ICON_12_state_copy_png, BinaryData::ICON_12_state_copy_pngSize, 4, index,
                           copy.getWidth(), copy.getHeight());
    };
    EXPECT_LT (gui_test::imageDistance (snapshot (copy), frame (2)), 1.0);
    // Back on A the same button must turn to its other pair of frames, without the panel being
    // rebuilt.
    click (panel->abSwitch);
    EXPECT_LT (gui_test::imageDistance (snapshot (copy), frame (0)), 1.0);
}

TEST_F (PanelFixture, CopyingGivesTheInactiveSlotTheLiveSetting)
{
    harness.set (ratioId, 6.0f);
    harness.set (mixId, 40.0f);
    // Copied while A is active, so the values are expected in B after the switch, although nothing
    // was set there.
    click (panel->abCopyButton);
    click (panel->abSwitch);

    EXPECT_EQ (value (ratioId), 6.0f);
    EXPECT_FLOAT_EQ (value (mixId), 40.0f);
    // Leaving A stores its live state, so by now both stored slots hold the same setting.
    EXPECT_EQ (harness->getStateSlot (0), harness->getStateSlot (1));

    // Copying in B goes the other way.
    harness.set (ratioId, 1.0f);
    // With B active the target is A. If the copy had gone the usual way, the switch would bring
    // back the 6 from before.
    click (panel->abCopyButton);
    click (panel->abSwitch);
    EXPECT_EQ (value (ratioId), 1.0f);
}

TEST_F (PanelFixture, TheOversamplingTypeSwitchFadesWithOversampling)
{
    harness.set (oversamplingId, 0.0f);
    pump();
    // The fixture has stopped this timer, so the tick that carries the oversampling state over to
    // the slider is made by hand.
    panel->timerCallback (VRLXGUI::displayTimer);
    EXPECT_EQ (panel->oversamplingTypeSlider.getAlpha(), 0.0f);
    // The slider is faded by its alpha while its visible flag stays set, so code that asks
    // isVisible will not notice the difference.
    EXPECT_TRUE (panel->oversamplingTypeSlider.isVisible());

    harness.set (oversamplingId, 1.0f);
    pump();
    panel->timerCallback (VRLXGUI::displayTimer);
    EXPECT_EQ (panel->oversamplingTypeSlider.getAlpha(), 1.0f);
}

TEST_F (PanelFixture, HostPlayingReachesTheGainReductionBar)
{
    harness->setHostIsPlaying (true);
    // The flag travels through the processor: setting it does nothing to the bar until this tick
    // passes it on.
    panel->timerCallback (VRLXGUI::displayTimer);
    EXPECT_EQ (panel->gainReductionBar.hostIsPlaying, 1);

    harness->setHostIsPlaying (false);
    panel->timerCallback (VRLXGUI::displayTimer);
    EXPECT_EQ (panel->gainReductionBar.hostIsPlaying, 0);
}

TEST_F (PanelFixture, TheSizeButtonStoresTheSizeAndTheHostHearsOfItOnce)
{
    // A size other than the design's, so the stored numbers can come only from the panel itself.
    build (400, 775);
    // Cleared first, so that the flag found after the click must come from the click.
    harness->setPresetChangePending (false);

    click (panel->sizeButton);
    EXPECT_EQ ((int) harness->getExtraProperty (widthSettingId, extraNodeType), 400);
    EXPECT_EQ ((int) harness->getExtraProperty (heightSettingId, extraNodeType), 775);
    EXPECT_TRUE (harness->isPanelRefreshRequested());
    EXPECT_TRUE (harness->isPresetChangePending());

    // More setting writes before the tick still make one toggle.
    click (panel->themeButton);
    panel->storeWindowSize();

    // The host is told by flipping this parameter: from 0 it goes to 1. A second flip would bring
    // it back to its old value, so the check after two ticks also catches a double notification.
    const auto before = value (infoDumpId);
    panel->timerCallback (VRLXGUI::settingsTimer);
    panel->timerCallback (VRLXGUI::settingsTimer);
    pump();
    EXPECT_FALSE (harness->isPanelRefreshRequested());
    EXPECT_EQ (value (infoDumpId), 1.0f - before);

    // With no new request outstanding, a further tick must leave the parameter as it is.
    panel->timerCallback (VRLXGUI::settingsTimer);
    pump();
    EXPECT_EQ (value (infoDumpId), 1.0f - before);
}

TEST_F (PanelFixture, TheThemeButtonStoresItsStateForTheNextThemeApplication)
{
    ASSERT_TRUE (panel->themeButton.getToggleState());
    ASSERT_EQ (harness->getThemeIndex(), 1);

    // Switching off stores 1, and the theme in use stays 1 until applyTheme runs and turns it to
    // 0. The stored number is the button's state, not the theme index: off is 1 and on is 2.
    click (panel->themeButton);
    EXPECT_EQ ((int) harness->getExtraProperty (themeSettingId, extraNodeType), 1);
    EXPECT_TRUE (harness->isPanelRefreshRequested());
    EXPECT_EQ (harness->getThemeIndex(), 1);

    panel->applyTheme();
    EXPECT_EQ (harness->getThemeIndex(), 0);

    click (panel->themeButton);
    EXPECT_EQ ((int) harness->getExtraProperty (themeSettingId, extraNodeType), 2);
}

TEST (PanelTheme, TheGlobalOptionDecidesTheThemeAndTheButton)
{
    // Without the option, or with 0 or 3, the button decides the theme and is shown. Options 1 and
    // -1 force theme 0, options 2 and 4 force theme 1, and the button is hidden. Absent is written
    // as -100 because -1 is a case of its own.
    const struct { int option; bool buttonOn; int theme; bool shown; } rows[] = {
        { -100, true, 1, true },   // absent
        { -100, false, 0, true },
        { 0, true, 1, true },
        { 3, false, 0, true },
        { 1, true, 0, false },
        { 2, false, 1, false },
        { 4, true, 1, false },
        { -1, false, 0, false },
    };

    for (const auto& row : rows)
    {
        ProcessorHarness h;
        // Both properties are stored before the panel is built, in the form the theme button
        // itself writes: 2 for on and 1 for off.
        h->setExtraProperty (row.buttonOn ? 2 : 1, themeSettingId, extraNodeType);
        if (row.option != -100)
            h->setExtraProperty (row.option, globalThemeSettingId, extraNodeType);

        // Declared before the panel, so the panel is destroyed first and can still leave its
        // parent.
        juce::Component parent;
        VRLXGUI panel (*h);
        parent.addAndMakeVisible (panel);
        panel.setBounds (0, 0, 570, 1104);

        const auto label = "option " + std::to_string (row.option) + (row.buttonOn ? ", button on" : ", button off");
        EXPECT_EQ (h->getThemeIndex(), row.theme) << label;
        EXPECT_EQ (panel.themeButton.isVisible(), row.shown) << label;
        EXPECT_EQ (panel.backgroundImage.isValid(), row.theme == 1) << label;
        EXPECT_EQ (panel.presetBar.comboBoxLook.boxColour, juce::Colour (row.theme == 1 ? 0xffc9c9c9 : 0xff797979)) << label;

        // Theme 0 takes the knob and scale strips away; the switches keep theirs.
        for (auto* slider : { &panel.attackSlider, &panel.releaseSlider, &panel.inputSlider, &panel.outputSlider,
                              &panel.mixSlider, &panel.ratioSlider, &panel.sidechainHpfSlider })
            EXPECT_EQ (drawsSomething (*slider), row.theme == 1) << label << ", " << slider->getName();

        // The casts give the list one element type, which a range-for over mixed control classes
        // needs.
        for (juce::Component* control : { (juce::Component*) &panel.oversamplingTypeSlider, (juce::Component*) &panel.bypassButton,
                                          (juce::Component*) &panel.abSwitch, (juce::Component*) &panel.hammerButton })
            EXPECT_TRUE (drawsSomething (*control)) << label;
    }
}

//==============================================================================
namespace
{
void streamLoud (ProcessorHarness& h, int blocks)
{
    // One buffer serves the whole run. It is filled again for every block because processing
    // overwrites it.
    auto buffer = h.makeBuffer (512);
    for (int i = 0; i < blocks; ++i)
    {
        h.fillMain (buffer, 220.0, 0.9);
        h.process (buffer);
    }
}
} // namespace

TEST_F (PanelFixture, WhileBypassedTheMeterReadsRestValuesAndTheBarStillTheReduction)
{
    harness.set (ratioId, 6.0f);
    // Forty blocks are 20480 samples, about 0.46 s at 44.1 kHz, enough for the reduction to rise.
    streamLoud (harness, 40);
    harness->timerCallback (PluginProcessor::peakMeterTimerId);   // the message-thread side of the meters

    const auto reduction = (float) harness->getSubProcessor().getReductionDb (0);
    // There has to be a real reduction first, or the zeros expected under bypass would prove
    // nothing.
    ASSERT_GT (reduction, 1.0f);
    EXPECT_EQ (panel->ioMeter.getGainReductionA(), reduction);
    EXPECT_GT (panel->ioMeter.getInputPeak(), -60.0f);

    harness.set (bypassId, 1.0f);
    pump();
    ASSERT_TRUE (panel->bypassButton.getToggleState());
    // The blocks keep coming under bypass, so the rest values below are not merely a stopped
    // stream.
    streamLoud (harness, 2);

    auto& meter = panel->ioMeter;
    // At rest the meter reads 0 dB of reduction, -63 for the averages and -60 for the peaks,
    // whatever the processor still measures.
    EXPECT_EQ (meter.getGainReductionA(), 0.0f);
    EXPECT_EQ (meter.getGainReductionB(), 0.0f);
    EXPECT_EQ (meter.getInputAverage(), -63.0f);
    EXPECT_EQ (meter.getOutputAverage(), -63.0f);
    EXPECT_EQ (meter.getInputPeak(), -60.0f);
    EXPECT_EQ (meter.getOutputPeak(), -60.0f);

    // The bar goes on reading the live reduction and carries the bypass as a separate flag, so
    // drawing code has to look at both.
    EXPECT_EQ (panel->gainReductionBar.getValue(), (float) harness->getSubProcessor().getReductionDb (0));
    EXPECT_GT (panel->gainReductionBar.getValue(), 1.0f);
    EXPECT_TRUE (panel->gainReductionBar.isBypassed());
}

TEST_F (PanelFixture, AnAverageIsReadOncePerBlock)
{
    streamLoud (harness, 4);

    // No block is processed between the two reads, so the second must repeat the first. Reading
    // may not use the value up, or a repaint between blocks would make the meter drop.
    const auto first = panel->ioMeter.getInputAverage();
    EXPECT_GT (first, -40.0f);
    EXPECT_EQ (panel->ioMeter.getInputAverage(), first);
    EXPECT_EQ (panel->ioMeter.getOutputAverage(), panel->ioMeter.getOutputAverage());
}

// Runs the inherited set-up with a single-channel main bus.
struct MonoPanelFixture : public PanelFixture
{
    MonoPanelFixture() : PanelFixture (juce::AudioChannelSet::mono()) {}
};

TEST_F (MonoPanelFixture, AMonoBusReadsChannelZeroAndTheBarSumsBothMeters)
{
    ASSERT_EQ (harness->getProcessSpec().numChannels, 1u);
    harness.set (ratioId, 6.0f);
    streamLoud (harness, 8);

    // Channel 1 never had a block: its stored value (-90 dB) must not pull the mean down.
    const auto shown = panel->ioMeter.getInputAverage();
    // Equal to channel 0 alone. Averaged with the untouched channel, a level of -10 would read
    // (-10 - 90) / 2 = -50 and fail the limit below.
    EXPECT_EQ (harness->takeAverageLevel (0, 0), shown);
    EXPECT_GT (shown, -40.0f);

    const auto& sub = harness->getSubProcessor();
    // On this bus the bar adds the two channel meters, whereas the stereo test above expects the
    // first one alone.
    EXPECT_EQ (panel->gainReductionBar.getValue(), (float) sub.getReductionDb (0) + (float) sub.getReductionDb (1));
}

TEST_F (PanelFixture, ControlsAndParametersFollowEachOther)
{
    // Each slider gets one value from the host's side and a different one from the control's side,
    // so neither direction can pass on what the other left behind.
    const struct { const juce::String* id; juce::Slider* slider; float fromHost, fromControl; } sliders[] = {
        { &oversamplingTypeId, &panel->oversamplingTypeSlider, 2.0f, 1.0f },
        { &attackId, &panel->attackSlider, 25.0f, -40.0f },
        { &ratioId, &panel->ratioSlider, 5.0f, 1.0f },
        { &releaseId, &panel->releaseSlider, -30.0f, 60.0f },
        { &inId, &panel->inputSlider, 6.0f, -12.0f },
        { &outId, &panel->outputSlider, -3.0f, 9.0f },
        { &mixId, &panel->mixSlider, 35.0f, 80.0f },
        { &sidechainHpfId, &panel->sidechainHpfSlider, 7.0f, 2.0f },
    };

    for (const auto& row : sliders)
    {
        auto* parameter = harness->getValueTreeState().getParameter (*row.id);
        // A parameter may round to its own steps. Sending the expected value to 0..1 and back
        // applies the same rounding, so the table need not hold exact steps.
        const auto snapped = [&] (float v) { return parameter->convertFrom0to1 (parameter->convertTo0to1 (v)); };

        harness.set (*row.id, row.fromHost);
        pump();
        EXPECT_NEAR (row.slider->getValue(), snapped (row.fromHost), 1.0e-4) << *row.id;

        // This direction is synchronous and needs no pump, unlike the one from the parameter to
        // the slider above.
        row.slider->setValue (row.fromControl, juce::sendNotificationSync);
        EXPECT_NEAR (value (*row.id), snapped (row.fromControl), 1.0e-4) << *row.id;
        // Checks the table itself: if both numbers snapped to the same step, the checks above
        // would show no movement.
        EXPECT_NE (snapped (row.fromHost), snapped (row.fromControl)) << *row.id;
    }

    const struct { const juce::String* id; juce::Button* button; } buttons[] = {
        { &infoDumpId, &panel->infoDumpButton },
        { &bypassId, &panel->bypassButton },
        { &phaseFlipId, &panel->phaseFlipButton },
        { &oversamplingId, &panel->oversamplingButton },
        { &sidechainId, &panel->sidechainButton },
        { &subId, &panel->subButton },
        { &hammerId, &panel->hammerButton },
    };

    for (const auto& row : buttons)
    {
        // On comes first and off last, so the button-driven half below starts from off and its
        // first toggle is a real change.
        for (const bool on : { true, false })
        {
            harness.set (*row.id, on ? 1.0f : 0.0f);
            pump();
            EXPECT_EQ (row.button->getToggleState(), on) << *row.id;
        }

        row.button->setToggleState (true, juce::sendNotificationSync);
        EXPECT_EQ (value (*row.id), 1.0f) << *row.id;
        row.button->setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (value (*row.id), 0.0f) << *row.id;
    }
}

TEST_F (PanelFixture, AutomationFromTheHostsThreadReachesTheControlsAfterThePump)
{
    std::thread host ([this]
    {
        // Both values are set away from the message thread. The controls may change only on the
        // message thread, so the checks wait for the pump.
        harness.set (ratioId, 6.0f);
        harness.set (hammerId, 1.0f);
    });
    host.join();

    pump();
    EXPECT_EQ (panel->ratioSlider.getValue(), 6.0);
    EXPECT_TRUE (panel->hammerButton.getToggleState());
}

TEST_F (PanelFixture, ControlsCarryTheirParameterIdsForTheHost)
{
    const struct { juce::Component* control; const juce::String* id; } rows[] = {
        { &panel->bypassButton, &bypassId }, { &panel->phaseFlipButton, &phaseFlipId },
        { &panel->oversamplingButton, &oversamplingId }, { &panel->sidechainButton, &sidechainId },
        { &panel->oversamplingTypeSlider, &oversamplingTypeId }, { &panel->attackSlider, &attackId },
        { &panel->releaseSlider, &releaseId }, { &panel->ratioSlider, &ratioId }, { &panel->inputSlider, &inId },
        { &panel->outputSlider, &outId }, { &panel->mixSlider, &mixId }, { &panel->sidechainHpfSlider, &sidechainHpfId },
    };

    for (const auto& row : rows)
        EXPECT_EQ (row.control->getName(), *row.id);

    // Sub and hammer follow parameters like the controls above but carry no name, so code that
    // finds a control by its parameter id will not find these two.
    for (juce::Component* unnamed : { (juce::Component*) &panel->subButton, (juce::Component*) &panel->hammerButton,
                                      (juce::Component*) &panel->abSwitch, (juce::Component*) &panel->abCopyButton,
                                      (juce::Component*) &panel->sizeButton, (juce::Component*) &panel->themeButton })
        EXPECT_TRUE (unnamed->getName().isEmpty());

    // Built but never shown.
    for (juce::Component* hidden : { (juce::Component*) &panel->infoDumpButton, (juce::Component*) &panel->clipLedButton,
                                     (juce::Component*) &panel->toast, (juce::Component*) &panel->transition,
                                     (juce::Component*) &panel->crossMovement })
        EXPECT_EQ (hidden->getParentComponent(), nullptr);
}

TEST_F (PanelFixture, ClosingThePanelRestoresIgnoredControls)
{
    harness->setControlFlag (mixId, 0);
    harness->setControlFlag (sidechainHpfId, 0);
    // Destroying the panel is the step under test. The flags are read from the processor
    // afterwards, which outlives it.
    panel.reset();

    EXPECT_TRUE (harness->getControlFlag (mixId));
    EXPECT_TRUE (harness->getControlFlag (sidechainHpfId));
}

// Slot switches replace the whole state while a host streams on its audio thread.
// Run under ThreadSanitizer in CI.
TEST_F (PanelFixture, SlotSwitchesWhileBlocksStream)
{
    // The audio thread reports through these atomics and makes no gtest checks itself. The finite
    // flag can only go from true to false, so one bad sample in any block is remembered.
    std::atomic<bool> stop { false }, finite { true };
    std::atomic<int> blocks { 0 };

    std::thread audio ([&]
    {
        // Blocks of 256 are smaller than the 512 the processor was prepared for. The buffer
        // belongs to this thread alone, so filling and checking it need no lock.
        auto buffer = harness.makeBuffer (256);
        juce::MidiBuffer midi;
        juce::Random random (3);
        while (! stop.load())
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.8 * (random.nextDouble() * 2.0 - 1.0));
            {
                // Held just around processBlock, as a host's wrapper does, so code that takes the
                // callback lock on the message thread can get in between two blocks.
                const juce::ScopedLock sl (harness->getCallbackLock());
                harness->processBlock (buffer, midi);
            }
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite.store (false);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 30; ++round)
    {
        // The ratio runs through steps 0 to 6 and oversampling flips each round, so the two slots
        // differ and a switch often changes the rate while audio runs.
        harness.set (ratioId, (float) (round % 7));
        harness.set (oversamplingId, (float) (round % 2));
        // A copy every third round mixes writes to the stored slots with the switches.
        if (round % 3 == 0)
            click (panel->abCopyButton);
        click (panel->abSwitch);
        panel->timerCallback (VRLXGUI::settingsTimer);
        panel->timerCallback (VRLXGUI::displayTimer);
    }

    // The thirty rounds may finish before the thread has done much, so the test waits for at least
    // 20 blocks; otherwise the finite check could pass on next to nothing.
    while (blocks.load() < 20)
        std::this_thread::yield();
    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite.load());
    // Read after the join. The switch and the processor must name the same slot, so no click was
    // lost on one side.
    EXPECT_EQ (harness->getActiveStateSlot(), panel->abSwitch.getToggleState() ? 1 : 0);
}
