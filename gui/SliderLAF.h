#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace LAFs
{

// Look of a knob, stepped scale or click-to-step switch: draws the film-strip
// frame of the slider's value, stretched over the top of the slider, and manages
// the value label under it (fading in on hover, out a second after the mouse
// leaves). The look is a component only to hear its slider's mouse events; it is
// never shown. It outlives its slider and refers to slider and label through
// SafePointers, since the slider deletes its label whenever the text box goes.
class SliderLAF : public juce::Component,
                  public juce::LookAndFeel_V4,
                  public juce::MultiTimer,
                  public juce::Label::Listener,
                  public juce::KeyListener,
                  public juce::Slider::Listener
{
public:
    // The film strip a look draws; the numbers are the types' own. The spare look and
    // the meter's mode switch have no strip.
    enum ImageType : int
    {
        noImage = 0,
        oversamplingTypeImage = 1,
        attackImage = 2,
        releaseImage = 3,
        ratioImage = 4,
        inputImage = 5,
        outputImage = 6,
        mixImage = 7,
        sidechainHpfImage = 8,
        hammerImage = 9,
        meterModeImage = 10
    };

    // A knob or scale is dragged; a stepped switch steps at each click.
    enum class Control { dragged, steppedSwitch };

    explicit SliderLAF (ImageType type, Control control = Control::dragged);
    ~SliderLAF() override;

    void loadImages (ImageType type);
    void setTheme (int value);
    // Sizes in the slider's pixels, centres as fractions of the slider's size;
    // values of 0 keep the defaults (the slider's width, its centre).
    void setLayout (float width, float height, float imageWidth = 0.0f, float imageHeight = 0.0f,
                    float centreFractionX = 0.0f, float centreFractionY = 0.0f);
    void setValueLabelOn (bool on);

    void setSlider (juce::Slider* newSlider);
    bool hasValueLabel() const;
    bool hasSlider() const;
    void disableSlider();

    //==============================================================================
    void mouseMove (const juce::MouseEvent&) override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override {}
    void mouseUp (const juce::MouseEvent&) override {}
    void mouseDoubleClick (const juce::MouseEvent&) override;

    void fillTextEditorBackground (juce::Graphics&, int width, int height, juce::TextEditor&) override;
    void drawTextEditorOutline (juce::Graphics&, int, int, juce::TextEditor&) override {}
    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height, float sliderPosProportional,
                           float rotaryStartAngle, float rotaryEndAngle, juce::Slider&) override;
    juce::Label* createSliderTextBox (juce::Slider&) override;
    juce::Slider::SliderLayout getSliderLayout (juce::Slider&) override;

    // Fades the label in, waits for the mouse to be gone, fades it out.
    void timerCallback (int timerID) override;

    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override {}
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    using juce::Component::keyPressed;
    bool keyPressed (const juce::KeyPress&, juce::Component*) override { return false; }

    void sliderValueChanged (juce::Slider*) override;

    // The frame a non-stepped look shows at a slider position of 0 to 1.
    int frameIndexFor (double position) const;

    //==============================================================================
    static constexpr int fadeInTimer = 0;
    static constexpr int fadeOutTimer = 1;
    static constexpr int fadeWaitTimer = 2;
    static constexpr int fadeInIntervalMs = 25;
    static constexpr int fadeWaitMs = 1000;
    static constexpr int fadeOutIntervalMs = 50;
    // A time knob's strip is reloaded again this long after its value changed.
    static constexpr int reloadDelayMs = 150;

    ImageType type;
    bool customLayout = false;
    bool reverseFrames = false;
    float alternateOpacity = 1.0f;
    bool valueLabelOn = true;
    bool valueLabelEditable = true;
    int stepCount = 3;
    bool steppedSwitch;
    int shiftClickValue = -1;
    float frameCount = 100.0f;
    juce::Array<juce::Image> frames;
    juce::Rectangle<float> drawArea;
    float sliderWidth = 90.0f, sliderHeight = 90.0f;
    float imageWidth = 0.0f, imageHeight = 0.0f;
    float centreX = 0.0f, centreY = 0.0f;
    bool setupPending = true;
    juce::Component::SafePointer<juce::Label> valueLabel;
    juce::Component::SafePointer<juce::Slider> slider;
    juce::Font font;
    int labelOnDemand = 0;
    int theme = 1;
    bool fixedFrame = false;
    int fixedFrameIndex = 0;
    juce::Rectangle<int> textBoxArea;
    int reloadOnValueChange = 0;
    int reloadPending = 0;

private:
    void attachTo (juce::Slider&);
    void applyTextBoxStyle();
    juce::Image frame (int index) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderLAF)
};

} // namespace LAFs
