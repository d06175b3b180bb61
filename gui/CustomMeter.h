#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace meters
{
// The gain-reduction bar: one value in dB shown as a frame of an 11-frame LED strip,
// with the held value printed in the right 16 % of the width. Timer 0 polls the value
// every 40 ms; a new maximum is held for 700 ms (timer 1) and then glides toward the
// current value. While the bypass getter is true the bar rests on frame 0 and the
// text is dimmed. A poll repaints only when the frame, the text or its dimming
// changed: an idle bar costs no drawing. Message thread only.
class CustomMeter : public juce::Component,
                    public juce::MultiTimer
{
public:
    CustomMeter (std::function<float()> valueGetter, float skew, std::function<bool()> bypassGetter);
    ~CustomMeter() override;

    void paint (juce::Graphics& g) override;
    void resized() override;
    void timerCallback (int timerID) override;

    // Loads the strip of the style (style 1 only while the theme value is 1), cuts it
    // into frameCount frames and repaints.
    void loadFilmStrip();

    // The frame that shows a value: (value / rangeHigh) ^ skew over the frames.
    int frameIndexFor (float value) const;

    static constexpr int pollTimer = 0;
    static constexpr int holdTimer = 1;
    static constexpr int pollIntervalMs = 40;
    static constexpr int holdTimeMs = 700;

    std::function<float()> getValue;
    std::function<bool()> isBypassed;
    int frameCount = 11;
    int sampleRate = 44100;
    int hostIsPlaying = 0;             // kept up to date by the panel; the drawing does not read it
    juce::Array<juce::Image> frames;
    juce::SmoothedValue<float> hold;   // the printed value
    float polledValue = 0.0f;          // never below 0.001
    int theme = 1;
    juce::Font font;
    juce::Rectangle<float> textArea;
    juce::Rectangle<float> imageArea;
    juce::Image strip;
    bool hideText = false;
    float rangeHigh = 20.0f;
    float skew = 0.9f;
    int style = 1;                     // 1 the gain-reduction LEDs, 0 the LED arc
    int released = 1;

private:
    // What a paint draws, as of the last poll.
    struct Picture
    {
        int frame = -1;
        bool bypassed = false;
        juce::String text;
    };

    Picture currentPicture();

    Picture picture;
    bool repaintAllAtNextPoll = true;  // until the first poll, and after a new size

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CustomMeter)
};
} // namespace meters
