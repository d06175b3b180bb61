#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "dsp/LevelDetector.h"
#include "gui/ButtonLAF.h"
#include "gui/MSlider.h"
#include "gui/MToggleButton.h"
#include "gui/SliderLAF.h"

#include <array>
#include <functional>

class PluginProcessor;

// The VU-style input/output meter of the main panel: a face (dim while bypassed),
// black and red needles for the input and output levels, an LED arc for the input
// level plus the input gain, two LED bars for the peaks, and four readouts of held
// values. Timer 0 polls the six getters every 30 ms; timers 1 to 6 end the holds of
// new maxima. The needles and the arc are smoothed by two RMS detectors stepped at
// each poll. A poll repaints the meter only when its picture changed: an idle meter
// costs no drawing. Message thread only.
class IOMeter : public juce::Component,
                public juce::MultiTimer,
                public juce::Slider::Listener,
                public juce::Button::Listener
{
public:
    using Getter = std::function<float()>;

    IOMeter (PluginProcessor& processor, Getter inputAverage, Getter inputPeak, Getter outputAverage,
             Getter outputPeak, Getter gainReductionA, Getter gainReductionB);
    ~IOMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback (int timerID) override;

    void sliderValueChanged (juce::Slider*) override {}
    void sliderDragStarted (juce::Slider*) override {}
    void sliderDragEnded (juce::Slider*) override {}
    void buttonClicked (juce::Button*) override {}
    void buttonStateChanged (juce::Button*) override {}

    // Cuts the needle, arc and bar strips into their frames; does nothing unless the
    // theme value is 1.
    void loadFilmStrips();

    // Replaces frames with the frameCount equal frames of a strip, frame 0 at the top.
    static void sliceFilmStrip (const juce::Image& strip, juce::Array<juce::Image>& frames, int frameCount);

    // The frame of a level in [low, high]: its position there, raised to the skew.
    static int frameIndexFor (float value, float low, float high, int frameCount, float skew = levelSkew);

    // One detector step for a level in dB; the smoothed level in dB, never below -100.
    static float detectorReading (LevelDetector& detector, float valueDb);

    //==============================================================================
    static constexpr int pollTimer = 0;
    // Each ends the hold of one readout's new maximum.
    static constexpr int inputAverageTimer = 1, outputAverageTimer = 2, inputPeakTimer = 3, outputPeakTimer = 4,
                         gainReductionTimerA = 5, gainReductionTimerB = 6;
    static constexpr int pollIntervalMs = 30;
    static constexpr float levelSkew = 3.1f;

    LAFs::SliderLAF modeSliderLook { LAFs::SliderLAF::meterModeImage, LAFs::SliderLAF::Control::steppedSwitch };
    MSlider modeSlider { "" };
    LAFs::ButtonLAF modeToggleLook { LAFs::ButtonLAF::meterModeImage };
    MToggleButton modeToggle;          // never added: only its visible flag follows the mode

    PluginProcessor& processor;        // source of the "Bypass" and "IN" mirrors

    Getter getInputAverage, getInputPeak, getOutputAverage, getOutputPeak, getGainReductionA, getGainReductionB;

    int frozen = 0;                    // non-zero: the poll reads fixed values
    float inputAverage = -100.0f;      // last polled averages plus 3 dB, clamped
    float outputAverage = -100.0f;
    juce::Array<juce::Image> blackNeedleFrames, redNeedleFrames, arcStripFrames, leftBarFrames, rightBarFrames;
    juce::SmoothedValue<float> inputPeakHold, outputPeakHold, inputAverageHold, outputAverageHold;
    int sampleRate = 44100;
    int inputAverageReleased = 1, outputAverageReleased = 1, inputPeakReleased = 1, outputPeakReleased = 1;
    float inputPeak = -60.0f;
    float outputPeak = -60.0f;
    int mode = 0;                      // 0 levels, 1 gain reduction, 2 bars only
    float inputRangeLow = -60.0f, inputRangeHigh = 0.0f;
    float outputRangeLow = -60.0f, outputRangeHigh = 0.0f;
    juce::SmoothedValue<float> gainReductionHoldA, gainReductionHoldB;   // no ramp
    float gainReductionA = 0.0f, gainReductionB = 0.0f;
    float gainReductionLow = 0.0f, gainReductionHigh = 50.0f;
    float gainReductionDisplayLow = 0.0f, gainReductionDisplayHigh = 25.0f;
    int gainReductionReleasedA = 1, gainReductionReleasedB = 1;
    juce::Rectangle<float> needleArea, arcArea;
    int needleFrameCount = 140, arcFrameCount = 140, barFrameCount = 35;
    LevelDetector inputDetector, outputDetector;
    int theme = 1;
    juce::Image faceOn, faceOff;
    float textAlpha = 0.9f, bypassedTextAlpha = 0.4f;

private:
    // What a paint draws besides the face, as of the last poll. Readouts in the order
    // lower left, lower right, input peak, output peak; an empty text draws nothing.
    struct Picture
    {
        int mode = -1;
        bool bypassed = false;
        int arcFrame = -1, redNeedleFrame = -1, blackNeedleFrame = -1, leftBarFrame = -1, rightBarFrame = -1;
        std::array<juce::String, 4> readoutTexts;
        std::array<juce::Colour, 4> readoutColours;

        bool operator== (const Picture& other) const
        {
            return mode == other.mode && bypassed == other.bypassed && arcFrame == other.arcFrame
                && redNeedleFrame == other.redNeedleFrame && blackNeedleFrame == other.blackNeedleFrame
                && leftBarFrame == other.leftBarFrame && rightBarFrame == other.rightBarFrame
                && readoutTexts == other.readoutTexts && readoutColours == other.readoutColours;
        }
        bool operator!= (const Picture& other) const { return ! operator== (other); }
    };

    // Steps the detectors: called once per poll (and once at construction, at rest).
    Picture nextPicture();
    void repaintChanges (const Picture& before, const Picture& after);
    juce::Rectangle<int> readoutArea (int readout) const;
    juce::Rectangle<float> barArea (int bar) const;

    Picture picture;
    bool repaintAllAtNextPoll = true;  // until the first poll, and after new strips or a new size

    void poll();
    void holdLevel (juce::SmoothedValue<float>& hold, float value, int timerID, int holdMs, int& released);
    void drawFrame (juce::Graphics& g, const juce::Array<juce::Image>& frames, int index, juce::Rectangle<float> area);
    void drawReadout (juce::Graphics& g, int readout, float alpha);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (IOMeter)
};
