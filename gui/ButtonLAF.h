#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{

// Look of an image switch: draws frame 0 (off) or frame 1 (on) of a film strip
// chosen by the look's type, stretched into a draw area inside the button.
// Optionally the button falls back to off after each click (momentary), or the
// on picture alternates between frames 1 and 0 every 500 ms once clicked (blink).
// The look is a component only to hear its button's mouse events; it is never
// shown. It outlives its button and refers to it through a SafePointer.
class ButtonLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Button::Listener
{
public:
    // The film strip a look draws; the numbers are the types' own. A type with no
    // strip (none, the meter's mode switch) draws nothing.
    enum ImageType : int
    {
        noImage = 0,
        bypassImage = 2,
        phaseFlipImage = 3,
        oversamplingImage = 4,
        sidechainImage = 6,
        abSwitchImage = 7,
        abCopyImage = 8,
        menuImage = 9,
        saveImage = 12,
        saveAsImage = 13,
        previousImage = 14,
        nextImage = 15,
        sizeImage = 16,
        meterModeImage = 24,
        subImage = 25,        // theme 1 only
        themeImage = 27,
        hammerImage = 28
    };

    enum class Blink { never, afterClick };
    enum class Release { latching, momentary };

    explicit ButtonLAF (ImageType type, Blink blink = Blink::never, Release release = Release::latching);
    ~ButtonLAF() override;

    // Loads the type's strip and cuts it into frameCount frames.
    void loadImages (ImageType type);
    void updateStateImages();
    // The A/B copy type only: false shows frames 0/1, true frames 2/3.
    void setImageVariant (bool variant);
    void setTheme (int value);
    // All values in the button's pixels; an image width of 0 fills the button and a
    // centre of 0 is the button's centre.
    void setDrawArea (float width, float height, float imageWidth = 0.0f, float imageHeight = 0.0f,
                      float centreX = 0.0f, float centreY = 0.0f);

    void setButton (juce::Button* newButton);
    bool hasButton() const;

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override {}
    void mouseEnter (const juce::MouseEvent&) override {}
    void mouseExit (const juce::MouseEvent&) override {}
    void mouseDown (const juce::MouseEvent&) override {}
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override {}

    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool highlighted, bool down) override;

    // The momentary timer releases a momentary button, the blink timer blinks.
    void timerCallback (int timerID) override;

    void buttonClicked (juce::Button*) override {}

    //==============================================================================
    static constexpr int momentaryTimer = 3;
    static constexpr int blinkTimer = 4;
    static constexpr int blinkIntervalMs = 500;

    ImageType type;
    int singleImage = 0;
    bool blinkPhase = true;
    bool blinkAfterClick;
    juce::Component::SafePointer<juce::Button> button;
    bool momentary;
    int frameCount = 2;
    juce::Array<juce::Image> frames;
    juce::Image strip;
    juce::Image onImage;
    juce::Image offImage;
    juce::Rectangle<float> drawArea;
    float drawWidth = 0.0f, drawHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    bool attachPending = true;
    int momentaryIntervalMs = 300;
    int theme = 1;

private:
    void cutFrames();
    juce::Image frame (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ButtonLAF)
};

} // namespace LAFs
