#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

// Links two sliders: while the first is dragged with the link's modifiers held, the
// second moves by the opposite amount, so their sum stays the same. The main panel
// builds one on its input and output gain knobs. It is never shown; it hears both
// sliders as a mouse listener and polls the driver on its link timer during a drag.
class CrossMovement : public juce::Component,
                      public juce::MultiTimer,
                      public juce::Slider::Listener
{
public:
    CrossMovement (juce::Slider& first, juce::Slider& second);
    ~CrossMovement() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void timerCallback (int timerID) override;
    void sliderValueChanged (juce::Slider*) override {}

    // One step of the link: moves the follower by the driver's change since it was
    // last seen. True when it moved the follower.
    bool followSlider (juce::Slider& driver, juce::Slider& follower);

    // Ends a linked drag, as a mouse-up does.
    void stopLink();

    static constexpr int linkTimer = 4;
    static constexpr int linkIntervalMs = 50;

    bool linkActive = false;
    double lastDriverValue = 0.0;      // dB in decibel mode
    double lastFollowerValue = 0.0;    // dB in decibel mode
    juce::String draggedName { "empty" };
    juce::Component::SafePointer<juce::Slider> firstSlider;
    juce::Component::SafePointer<juce::Slider> secondSlider;
    bool bidirectional = false;        // also let the second slider drive the first
    bool decibelMode = false;          // sliders hold linear gains, linked in dB
    // The modifiers that link the sliders; other values never link.
    enum ModifierMode { shiftOnly = 1, ctrlOnly = 2, shiftAndCtrl = 6 };
    int modifierMode = shiftOnly;

private:
    bool modifiersStartLink() const;
    double sliderLevel (const juce::Slider& slider) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CrossMovement)
};
