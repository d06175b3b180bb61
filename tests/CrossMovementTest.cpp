/*
 * Drives CrossMovement, which moves one slider against another while a modifier drag lasts,
 * without waiting for real mouse or timer events. LinkedKnobs owns two sliders and their link; its
 * helpers play the press, the moves with their polls and the release by calling the link's
 * handlers directly, in that order. The table checks which modifiers start the link in each
 * modifierMode, and the single tests cover range limits, start and end, both directions, decibel
 * steps and object lifetimes. The held modifiers are global JUCE state, so they have to be cleared
 * after use.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "core/Identifiers.h"
#include "gui/CrossMovement.h"

#include <memory>

namespace
{
// The panel's input and output gain knobs: -24 to 24 dB.
struct LinkedKnobs
{
    LinkedKnobs()
    {
        for (auto* knob : { &input, &output })
        {
            knob->setRange (-24.0, 24.0, 0.01);
            knob->setValue (0.0, juce::dontSendNotification);
        }

        // The follower starts away from the driver's 0, so a link that set it to the driver's
        // negated value would fail: a step of +1 must give -4, not -1.
        output.setValue (-3.0, juce::dontSendNotification);
        link = std::make_unique<CrossMovement> (input, output);
    }

    ~LinkedKnobs()
    {
        // The link goes before the sliders it listens to. The modifiers are cleared here too,
        // because a failing ASSERT leaves the test before release runs.
        link.reset();
        juce::ModifierKeys::currentModifiers = {};
    }

    // A press as the link hears it: the modifiers are read from the global state.
    void press (juce::Component& component, juce::ModifierKeys modifiers)
    {
        juce::ModifierKeys::currentModifiers = modifiers.withFlags (juce::ModifierKeys::leftButtonModifier);
        link->mouseDown (gui_test::mouseEvent (component, { 5.0f, 5.0f }, juce::ModifierKeys::currentModifiers));
    }

    void release (juce::Component& component)
    {
        juce::ModifierKeys::currentModifiers = {};
        link->mouseUp (gui_test::mouseEvent (component, { 5.0f, 5.0f }, {}));
    }

    // The driver moves, then the link's 50 ms poll runs.
    void moveAndPoll (juce::Slider& driver, double value)
    {
        // The poll is called by hand, so a test needs no waiting and gets exactly one poll per
        // move.
        driver.setValue (value, juce::sendNotificationSync);
        link->timerCallback (CrossMovement::linkTimer);
    }

    juce::Slider input { "vh_orvela_in_sldr" };
    juce::Slider output { "vh_orvela_out_sldr" };
    std::unique_ptr<CrossMovement> link;
};

const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
const auto ctrlShift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier | juce::ModifierKeys::ctrlModifier);
const auto none = juce::ModifierKeys();

struct LinkCase
{
    const char* name;
    int modifierMode;
    juce::ModifierKeys modifiers;
    // True drags the output, the link's second slider, which does not drive unless bidirectional
    // is set.
    bool pressOutput;
    bool follows;
};

const LinkCase linkCases[] = {
    { "ShiftDragOfInput",         CrossMovement::shiftOnly,    shift,     false, true  },
    { "CtrlShiftDragOfInput",     CrossMovement::shiftOnly,    ctrlShift, false, false },
    { "PlainDragOfInput",         CrossMovement::shiftOnly,    none,      false, false },
    { "CtrlDragInShiftMode",      CrossMovement::shiftOnly,    ctrl,      false, false },
    { "ShiftDragOfOutput",        CrossMovement::shiftOnly,    shift,     true,  false },
    { "CtrlDragInCtrlMode",       CrossMovement::ctrlOnly,     ctrl,      false, true  },
    { "CtrlShiftDragInCtrlMode",  CrossMovement::ctrlOnly,     ctrlShift, false, false },
    { "CtrlShiftDragInBothMode",  CrossMovement::shiftAndCtrl, ctrlShift, false, true  },
    { "ShiftDragInBothMode",      CrossMovement::shiftAndCtrl, shift,     false, false },
    { "ShiftDragInUnknownMode",   3,                           shift,     false, false },
};

class CrossMovementModifiers : public ::testing::TestWithParam<LinkCase> {};
} // namespace

TEST_P (CrossMovementModifiers, FollowerMovesOppositeOnlyForTheModesModifiers)
{
    const auto& c = GetParam();
    LinkedKnobs knobs;
    knobs.link->modifierMode = c.modifierMode;

    auto& pressed = c.pressOutput ? knobs.output : knobs.input;
    auto& other = c.pressOutput ? knobs.input : knobs.output;
    const double otherStart = other.getValue();

    knobs.press (pressed, c.modifiers);

    // The drag goes from 0 to +6 in steps of 1 dB, one poll after each.
    for (int step = 1; step <= 6; ++step)
    {
        // With the input as driver, the output goes from -3 to -4 after the first step and to -9
        // after the sixth.
        knobs.moveAndPoll (pressed, c.pressOutput ? -3.0 + step : (double) step);
        const double expected = c.follows ? otherStart - step : otherStart;
        ASSERT_DOUBLE_EQ (other.getValue(), expected) << "step " << step;
    }

    knobs.release (pressed);
}

INSTANTIATE_TEST_SUITE_P (Table, CrossMovementModifiers, ::testing::ValuesIn (linkCases),
                          [] (const ::testing::TestParamInfo<LinkCase>& testCase) { return std::string (testCase.param.name); });

TEST (CrossMovement, FollowerHeldAtItsLimitRisesAsSoonAsTheDriverFalls)
{
    LinkedKnobs knobs;
    knobs.output.setValue (-24.0, juce::dontSendNotification);
    knobs.press (knobs.input, shift);

    knobs.moveAndPoll (knobs.input, 3.0);
    EXPECT_EQ (knobs.output.getValue(), -24.0);
    knobs.moveAndPoll (knobs.input, 5.0);
    EXPECT_EQ (knobs.output.getValue(), -24.0);

    // The step counts from the last poll, 5 to 4, not from the press: the 5 dB that the output
    // could not follow are not owed, so it rises to -23 at once.
    knobs.moveAndPoll (knobs.input, 4.0);
    EXPECT_DOUBLE_EQ (knobs.output.getValue(), -23.0);
    knobs.moveAndPoll (knobs.input, 1.5);
    EXPECT_DOUBLE_EQ (knobs.output.getValue(), -20.5);
}

TEST (CrossMovement, PressAndReleaseStartAndEndTheLink)
{
    LinkedKnobs knobs;

    // Without the modifiers the link stays idle.
    knobs.press (knobs.input, none);
    EXPECT_FALSE (knobs.link->linkActive);
    EXPECT_EQ (knobs.link->draggedName, "empty");
    EXPECT_FALSE (knobs.link->isTimerRunning (CrossMovement::linkTimer));
    knobs.release (knobs.input);
    EXPECT_FALSE (knobs.link->linkActive);
    EXPECT_EQ (knobs.link->draggedName, "empty");

    knobs.press (knobs.input, shift);
    EXPECT_TRUE (knobs.link->linkActive);
    EXPECT_EQ (knobs.link->draggedName, inId);
    EXPECT_EQ (knobs.link->getTimerInterval (CrossMovement::linkTimer), 50);

    // A release anywhere ends it: later moves of the input are not followed.
    knobs.release (knobs.output);
    EXPECT_FALSE (knobs.link->linkActive);
    EXPECT_EQ (knobs.link->draggedName, "empty");
    EXPECT_FALSE (knobs.link->isTimerRunning (CrossMovement::linkTimer));
    // The poll is called although the timer has stopped, so what holds the output at -3 is the
    // ended link and not a missing callback.
    knobs.moveAndPoll (knobs.input, 4.0);
    EXPECT_EQ (knobs.output.getValue(), -3.0);
}

TEST (CrossMovement, BidirectionalLinkLetsTheSecondSliderDrive)
{
    LinkedKnobs knobs;
    knobs.link->bidirectional = true;
    knobs.press (knobs.output, shift);

    // The output rises by 4 dB, from -3 to 1, so the input goes from 0 to -4.
    knobs.moveAndPoll (knobs.output, 1.0);
    EXPECT_DOUBLE_EQ (knobs.input.getValue(), -4.0);
}

TEST (CrossMovement, DecibelModeLinksLinearGainsByTheirLevels)
{
    juce::Slider driver ("driver"), follower ("follower");
    for (auto* slider : { &driver, &follower })
    {
        slider->setRange (0.0, 4.0);
        slider->setValue (1.0, juce::dontSendNotification);
    }

    CrossMovement link (driver, follower);
    link.decibelMode = true;

    juce::ModifierKeys::currentModifiers = shift;
    link.mouseDown (gui_test::leftClick (driver, {}, shift));
    // There is no LinkedKnobs here to clear the global modifiers, so the test does it once the
    // press is heard.
    juce::ModifierKeys::currentModifiers = {};
    EXPECT_DOUBLE_EQ (link.lastDriverValue, 0.0);

    // Gain 1 to 2 is +6.02 dB, so the follower drops by 6.02 dB, from gain 1 to 0.5; a step in
    // plain gains would have given 0.
    driver.setValue (2.0, juce::dontSendNotification);
    EXPECT_TRUE (link.followSlider (driver, follower));
    EXPECT_NEAR (follower.getValue(), 0.5, 1e-12);
    EXPECT_NEAR (link.lastFollowerValue, -20.0 * std::log10 (2.0), 1e-12);

    // Down to -100 dB or below the follower is silent.
    link.lastFollowerValue = -94.0;
    // Gain 2 to 4 is another 6.02 dB: -94 - 6.02 = -100.02 lies below the floor, so the gain
    // becomes 0 and the stored level stops at -100.
    driver.setValue (4.0, juce::dontSendNotification);
    EXPECT_TRUE (link.followSlider (driver, follower));
    EXPECT_EQ (follower.getValue(), 0.0);
    EXPECT_EQ (link.lastFollowerValue, -100.0);

    // No change of the driver, no step.
    EXPECT_FALSE (link.followSlider (driver, follower));
}

TEST (CrossMovement, OutlivesNeitherSliderNorLeavesItselfInThem)
{
    // The link is gone first: the sliders' later changes and clicks reach nobody stale
    // (the sanitizer build catches a dangling listener).
    {
        juce::Slider input ("in"), output ("out");
        {
            CrossMovement link (input, output);
        }
        input.setValue (2.0, juce::sendNotificationSync);
        output.setValue (2.0, juce::sendNotificationSync);
    }

    // The sliders are gone first: the link neither follows nor touches them.
    auto input = std::make_unique<juce::Slider> ("in");
    auto output = std::make_unique<juce::Slider> ("out");
    CrossMovement link (*input, *output);
    // The drag is set up by hand, so that the timer callback meets an active link whose sliders
    // are both gone.
    link.linkActive = true;
    link.draggedName = "in";
    input.reset();
    output.reset();
    link.timerCallback (CrossMovement::linkTimer);
    // The link's pointer turns null when the slider is deleted. The link's own destructor runs
    // after this line and has to cope with that as well.
    EXPECT_EQ (link.firstSlider.getComponent(), nullptr);
}
