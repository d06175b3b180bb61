/*
 * Checks two overlays that run through timed phases: one covers its parent in black, calls a
 * function and clears again, the other shows a short message. Both go from a fade-in through a
 * waiting phase to a fade-out, with a separate timer for each phase. The tests call timerCallback
 * by hand with the timer's id, so one call is one tick and no message loop or real waiting is
 * needed. The calls have to follow the order of the phases, unless a test sets alpha itself to
 * jump ahead.
 */
#include "GuiTestSupport.h"

#include "gui/ToastMessage.h"
#include "gui/TransitionComponent.h"

#include <gtest/gtest.h>

TEST (TransitionComponent, FadesInCallsOnCoveredOnceAndFadesOut)
{
    juce::Component parent;
    parent.setSize (40, 40);
    TransitionComponent transition;
    parent.addAndMakeVisible (transition);
    transition.setSize (40, 40);
    // The overlay lies on top of other components, so it must let mouse clicks through to them.
    EXPECT_FALSE (transition.hitTest (20, 20));

    int covered = 0;
    bool fadeOutRunningWhenCovered = false;
    // The function notes whether the fade-out timer is already running at the moment it is called,
    // which cannot be seen from outside afterwards.
    transition.start ([&] { ++covered; fadeOutRunningWhenCovered = transition.isTimerRunning (TransitionComponent::fadeOutTimer); }, 20);
    EXPECT_EQ (transition.getTimerInterval (TransitionComponent::fadeInTimer), 20);

    // Each tick adds 0.1, so the cover is still below full before the tenth tick and full after
    // it.
    for (int tick = 1; tick <= 10; ++tick)
    {
        EXPECT_LT (transition.alpha, 1.0f) << tick;
        transition.timerCallback (TransitionComponent::fadeInTimer);
    }
    // An exact comparison: the rounding error of ten float steps must not remain in the end value.
    EXPECT_EQ (transition.alpha, 1.0f);
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::fadeInTimer));
    EXPECT_EQ (transition.getTimerInterval (TransitionComponent::coveredTimer), 5);
    EXPECT_EQ (gui_test::snapshot (transition).getPixelAt (20, 20), juce::Colours::black);
    // Full black is reached first and the function waits for a tick of its own, so what it changes
    // is hidden behind the cover.
    EXPECT_EQ (covered, 0);

    transition.timerCallback (TransitionComponent::coveredTimer);
    EXPECT_EQ (covered, 1);
    // The fade-out starts before the function is called, so nothing is left to do on the component
    // afterwards. The next test relies on that.
    EXPECT_TRUE (fadeOutRunningWhenCovered);
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::coveredTimer));

    for (int tick = 1; tick <= 10; ++tick)
    {
        EXPECT_GT (transition.alpha, 0.0f) << tick;
        transition.timerCallback (TransitionComponent::fadeOutTimer);
    }
    EXPECT_EQ (transition.alpha, 0.0f);
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::fadeOutTimer));
    EXPECT_EQ (covered, 1);
    EXPECT_TRUE (gui_test::isBlank (gui_test::snapshot (transition)));
}

TEST (TransitionComponent, OnCoveredMayDeleteTheTransition)
{
    auto transition = std::make_unique<TransitionComponent>();
    // The lambda destroys the very component whose timerCallback is calling it, so that callback
    // can touch no member once the lambda returns.
    transition->start ([&transition] { transition = nullptr; });
    // Setting alpha by hand skips the ten fade-in ticks.
    transition->alpha = 1.0f;
    transition->timerCallback (TransitionComponent::coveredTimer);
    EXPECT_EQ (transition, nullptr);

    // Without a function the fade-out still runs.
    TransitionComponent plain;
    plain.alpha = 1.0f;
    plain.timerCallback (TransitionComponent::coveredTimer);
    EXPECT_TRUE (plain.isTimerRunning (TransitionComponent::fadeOutTimer));
}

TEST (ToastMessage, ShowsACentredBoxFromTheFirstTickThenClears)
{
    juce::Component parent;
    parent.setSize (300, 100);
    ToastMessage toast;
    parent.addAndMakeVisible (toast);
    toast.setSize (300, 100);
    EXPECT_FALSE (toast.hitTest (150, 50));

    toast.show ("Preset saved", 25);
    EXPECT_TRUE (toast.active);

    toast.timerCallback (ToastMessage::fadeInTimer);
    // 500 x 25 and centred even where the component is narrower; the paint clips it.
    EXPECT_EQ (toast.box, juce::Rectangle<int> (-100, 37, 500, 25));

    // Five ticks of 0.2 bring the message to full. The first was made above, so the count starts
    // at 2.
    for (int tick = 2; tick <= 5; ++tick)
        toast.timerCallback (ToastMessage::fadeInTimer);
    EXPECT_EQ (toast.alpha, 1.0f);
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimer), 3500);

    // The box covers rows 37 to 61. Row 10 lies above it and stays clear, while (5, 40) is
    // background left of the text, with alpha 204, which is 0.8 of 255.
    const auto shown = gui_test::snapshot (toast);
    EXPECT_EQ (shown.getPixelAt (150, 10).getAlpha(), 0);
    EXPECT_EQ (shown.getPixelAt (5, 40).getAlpha(), 204);
    // Looks for one bright pixel along a row through the middle of the box, so the test does not
    // depend on the exact shape of the letters.
    bool hasText = false;
    for (int x = 0; x < 300; ++x)
        hasText = hasText || shown.getPixelAt (x, 49).getBrightness() > 0.8f;
    EXPECT_TRUE (hasText);

    toast.timerCallback (ToastMessage::holdTimer);
    // The fade-out runs at the interval that was given to show.
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::fadeOutTimer), 25);
    for (int tick = 1; tick <= 5; ++tick)
    {
        EXPECT_TRUE (toast.active) << tick;
        toast.timerCallback (ToastMessage::fadeOutTimer);
    }
    EXPECT_FALSE (toast.active);
    EXPECT_TRUE (toast.text.isEmpty());
    EXPECT_EQ (toast.alpha, 0.0f);
    EXPECT_TRUE (gui_test::isBlank (gui_test::snapshot (toast)));
}

TEST (TransitionComponent, StartingDuringAFadeOutRestartsTheTransition)
{
    TransitionComponent transition;
    transition.setSize (40, 40);

    int first = 0, second = 0;
    transition.start ([&] { ++first; }, 20);
    for (int tick = 0; tick < 10; ++tick)
        transition.timerCallback (TransitionComponent::fadeInTimer);
    transition.timerCallback (TransitionComponent::coveredTimer);
    // Three ticks of 0.1 take the cover from 1.0 down to 0.7.
    for (int tick = 0; tick < 3; ++tick)
        transition.timerCallback (TransitionComponent::fadeOutTimer);
    ASSERT_EQ (first, 1);
    ASSERT_TRUE (transition.isTimerRunning (TransitionComponent::fadeOutTimer));

    // A fade-out timer left running would work against the new fade-in.
    transition.start ([&] { ++second; }, 15);
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::fadeOutTimer));
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::coveredTimer));
    EXPECT_EQ (transition.getTimerInterval (TransitionComponent::fadeInTimer), 15);

    // From the cover it had (0.7) back to full, then the new function once.
    for (int tick = 0; tick < 3; ++tick)
        transition.timerCallback (TransitionComponent::fadeInTimer);
    EXPECT_EQ (transition.alpha, 1.0f);
    transition.timerCallback (TransitionComponent::coveredTimer);
    // The function of the first run is dropped and must not be called again.
    EXPECT_EQ (first, 1);
    EXPECT_EQ (second, 1);

    // Started again while covered: no fade-out from the old run is left behind.
    transition.start ([&] { ++second; }, 15);
    EXPECT_FALSE (transition.isTimerRunning (TransitionComponent::fadeOutTimer));
    // The cover is already full, so a single tick moves on to the covered phase.
    transition.timerCallback (TransitionComponent::fadeInTimer);
    EXPECT_EQ (transition.getTimerInterval (TransitionComponent::coveredTimer), 5);
}

TEST (ToastMessage, ANewMessageDuringAFadeOutStaysForItsFullTime)
{
    juce::Component parent;
    parent.setSize (600, 100);
    ToastMessage toast;
    parent.addAndMakeVisible (toast);
    toast.setSize (600, 100);

    toast.show ("Preset saved", 25);
    for (int tick = 0; tick < 5; ++tick)
        toast.timerCallback (ToastMessage::fadeInTimer);
    toast.timerCallback (ToastMessage::holdTimer);
    toast.timerCallback (ToastMessage::fadeOutTimer);
    // Two of the five fade-out ticks have passed, so the first message is still partly visible
    // when the next one arrives.
    toast.timerCallback (ToastMessage::fadeOutTimer);
    ASSERT_TRUE (toast.isTimerRunning (ToastMessage::fadeOutTimer));

    toast.show ("Preset loaded", 25);
    EXPECT_FALSE (toast.isTimerRunning (ToastMessage::fadeOutTimer));
    EXPECT_FALSE (toast.isTimerRunning (ToastMessage::holdTimer));
    EXPECT_EQ (toast.text, "Preset loaded");

    // Ticks until the timer stops, as the number of ticks depends on how much of the old message
    // was left.
    while (toast.isTimerRunning (ToastMessage::fadeInTimer))
        toast.timerCallback (ToastMessage::fadeInTimer);
    EXPECT_EQ (toast.alpha, 1.0f);
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimer), 3500);
    EXPECT_TRUE (toast.active);
    EXPECT_EQ (toast.text, "Preset loaded");

    // A new message while one is held is held anew.
    toast.show ("Copied", 25);
    // A hold timer left from the previous message would end this one early.
    EXPECT_FALSE (toast.isTimerRunning (ToastMessage::holdTimer));
    toast.timerCallback (ToastMessage::fadeInTimer);
    EXPECT_EQ (toast.getTimerInterval (ToastMessage::holdTimer), 3500);
    EXPECT_EQ (toast.text, "Copied");
}
