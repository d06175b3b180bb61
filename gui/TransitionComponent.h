#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

// Black cover that fades in by tenths on timer 0 (at the interval its owner
// starts it with), calls onCovered once at full cover, then fades out in ten
// 5 ms steps. Clicks pass through it.
class TransitionComponent : public juce::Component,
                            public juce::MultiTimer
{
public:
    TransitionComponent();
    ~TransitionComponent() override;

    // Starts a transition: fade in every intervalMs, then call covered.
    void start (std::function<void()> covered, int intervalMs = 20);

    void paintOverChildren (juce::Graphics&) override;
    void timerCallback (int timerID) override;

    static constexpr int fadeInTimer = 0;
    static constexpr int coveredTimer = 1;
    static constexpr int fadeOutTimer = 2;
    static constexpr int coveredDelayMs = 5;
    static constexpr int fadeOutIntervalMs = 5;

    std::function<void()> onCovered;
    float alpha = 0.0f;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TransitionComponent)
};
