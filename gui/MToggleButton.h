#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// A toggle button that reacts only inside hitArea (fractions of its size).
class MToggleButton : public juce::ToggleButton
{
public:
    MToggleButton();
    ~MToggleButton() override;

    bool hitTest (int x, int y) override;
    void paint (juce::Graphics&) override;

    juce::Rectangle<float> hitArea { 0.0f, 0.0f, 1.0f, 1.0f };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MToggleButton)
};
