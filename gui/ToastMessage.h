#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A short text in a dark rounded 500 x 25 box centred in the component: fades in
// by fifths on timer 0, holds 3.5 s, fades out in five 25 ms steps, then clears.
class ToastMessage : public juce::Component,
                     public juce::MultiTimer
{
public:
    ToastMessage();
    ~ToastMessage() override;

    // Shows a message, fading in every intervalMs from the current opacity; a message
    // still on screen is replaced and the new one held for the full time.
    void show (const juce::String& message, int intervalMs = 25);

    void paintOverChildren (juce::Graphics&) override;
    void timerCallback (int timerID) override;

    static constexpr int fadeInTimer = 0;
    static constexpr int holdTimer = 1;
    static constexpr int fadeOutTimer = 2;
    static constexpr int holdMs = 3500;
    static constexpr int fadeOutIntervalMs = 25;

    bool active = false;
    float alpha = 0.0f;
    juce::String text;
    juce::Rectangle<int> box;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToastMessage)
};
