#include "gui/IOMeter.h"

#include "BinaryData.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/Fonts.h"

#include <cmath>

namespace
{
constexpr float levelFloor = -60.0f;
constexpr float levelCeiling = 12.0f;
constexpr float readingFloor = -100.0f;
constexpr float redFrom = -3.0f;

constexpr int newMaximumSkip = 300;    // more than the ramp: lands on the value at once
constexpr int releasedSkip = 20;

// How long each hold lasts.
constexpr int inputHoldMs = 1000, outputHoldMs = 800, gainReductionHoldMs = 1000;

// The meter is laid out on a 482 x 256 design.
constexpr int designWidth = 482, designHeight = 256;

// A getter's non-finite value would pass every clamp below.
float finiteOr (float value, float floor) noexcept
{
    return std::isfinite (value) ? value : floor;
}
} // namespace

IOMeter::IOMeter (PluginProcessor& processorToUse, Getter inputAverageGetter, Getter inputPeakGetter,
                  Getter outputAverageGetter, Getter outputPeakGetter, Getter gainReductionGetterA,
                  Getter gainReductionGetterB)
    : processor (processorToUse),
      getInputAverage (std::move (inputAverageGetter)),
      getInputPeak (std::move (inputPeakGetter)),
      getOutputAverage (std::move (outputAverageGetter)),
      getOutputPeak (std::move (outputPeakGetter)),
      getGainReductionA (std::move (gainReductionGetterA)),
      getGainReductionB (std::move (gainReductionGetterB))
{
    modeSlider.setLookAndFeel (&modeSliderLook);

    for (auto* hold : { &inputPeakHold, &outputPeakHold, &inputAverageHold, &outputAverageHold })
    {
        hold->reset ((double) sampleRate, 0.005f);
        hold->setCurrentAndTargetValue (levelFloor);
    }

    startTimer (pollTimer, pollIntervalMs);
    loadFilmStrips();

    for (auto* detector : { &inputDetector, &outputDetector })
    {
        detector->mode = LevelDetector::rmsMode;
        detector->prepare ({ (double) sampleRate, 512, 1 });
        detector->attackTime = 0.2f;
        detector->releaseTime = 0.7f;
        detector->updateCoefficients();
    }

    faceOn = juce::ImageCache::getFromMemory (BinaryData::Orvl_VU_MTR_on_png, BinaryData::Orvl_VU_MTR_on_pngSize);
    faceOff = juce::ImageCache::getFromMemory (BinaryData::Orvl_VU_MTR_off_png, BinaryData::Orvl_VU_MTR_off_pngSize);
}

IOMeter::~IOMeter()
{
    for (int id = pollTimer; id <= gainReductionTimerB; ++id)
        stopTimer (id);

    modeSlider.setLookAndFeel (nullptr);
}

//==============================================================================
void IOMeter::sliceFilmStrip (const juce::Image& strip, juce::Array<juce::Image>& frames, int frameCount)
{
    juce::Array<juce::Image> cut;

    if (frameCount > 0)
    {
        const auto frameHeight = (float) (strip.getHeight() / frameCount);
        for (int i = 0; i < frameCount; ++i)
            cut.add (strip.getClippedImage ({ 0, (int) ((float) i * frameHeight), strip.getWidth(), (int) frameHeight }));
    }

    frames.swapWith (cut);
}

void IOMeter::loadFilmStrips()
{
    if (theme != 1)
        return;

    using juce::ImageCache;
    const auto bars = ImageCache::getFromMemory (BinaryData::Orvl_LED_IO_png, BinaryData::Orvl_LED_IO_pngSize);

    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_VU_blk_png, BinaryData::Orvl_VU_blk_pngSize), blackNeedleFrames, needleFrameCount);
    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_VU_red_png, BinaryData::Orvl_VU_red_pngSize), redNeedleFrames, needleFrameCount);
    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_LED_CRV_png, BinaryData::Orvl_LED_CRV_pngSize), arcStripFrames, arcFrameCount);
    sliceFilmStrip (bars, leftBarFrames, barFrameCount);
    sliceFilmStrip (bars, rightBarFrames, barFrameCount);
}

void IOMeter::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    needleArea = { w * 73.0f / 482.0f, h * 57.0f / 256.0f, w * 329.0f / 482.0f, h * 168.0f / 256.0f };
    arcArea = { w * 89.0f / 482.0f, h * 80.0f / 256.0f, w * 298.0f / 482.0f, h * 80.0f / 256.0f };
}

//==============================================================================
void IOMeter::holdLevel (juce::SmoothedValue<float>& hold, float value, int timerID, int holdMs, int& released)
{
    if (value >= hold.getCurrentValue())
    {
        hold.setTargetValue (value);
        hold.skip (newMaximumSkip);
        released = 0;
        startTimer (timerID, holdMs);
    }
    else if (released != 0)
    {
        // The target only changes when the value does, so a steady value is reached
        // along one straight ramp.
        hold.setTargetValue (value);
        hold.skip (releasedSkip);
    }
}

void IOMeter::poll()
{
    // The average shows 3 dB above the processor's figure.
    const bool fixed = frozen != 0;

    inputAverage = juce::jlimit (levelFloor, levelCeiling, fixed ? -100.0f : finiteOr (getInputAverage() + 3.0f, levelFloor));
    inputPeak = juce::jlimit (levelFloor, levelCeiling, fixed ? levelFloor : finiteOr (getInputPeak(), levelFloor));
    holdLevel (inputAverageHold, inputAverage, inputAverageTimer, inputHoldMs, inputAverageReleased);
    holdLevel (inputPeakHold, inputPeak, inputPeakTimer, inputHoldMs, inputPeakReleased);

    outputAverage = juce::jlimit (levelFloor, levelCeiling, fixed ? -100.0f : finiteOr (getOutputAverage() + 3.0f, levelFloor));
    outputPeak = juce::jlimit (levelFloor, levelCeiling, fixed ? levelFloor : finiteOr (getOutputPeak(), levelFloor));
    holdLevel (outputAverageHold, outputAverage, outputAverageTimer, outputHoldMs, outputAverageReleased);
    holdLevel (outputPeakHold, outputPeak, outputPeakTimer, outputHoldMs, outputPeakReleased);

    gainReductionA = juce::jlimit (gainReductionLow, gainReductionHigh, fixed ? 0.0f : finiteOr (getGainReductionA(), 0.0f));
    gainReductionB = juce::jlimit (gainReductionLow, gainReductionHigh, fixed ? 0.0f : finiteOr (getGainReductionB(), 0.0f));
    holdLevel (gainReductionHoldA, gainReductionA, gainReductionTimerA, gainReductionHoldMs, gainReductionReleasedA);
    holdLevel (gainReductionHoldB, gainReductionB, gainReductionTimerB, gainReductionHoldMs, gainReductionReleasedB);

    repaint();
}

void IOMeter::timerCallback (int timerID)
{
    switch (timerID)
    {
        case pollTimer:           poll(); break;

        case inputAverageTimer:   stopTimer (timerID); inputAverageReleased = 1; break;
        case outputAverageTimer:  stopTimer (timerID); outputAverageReleased = 1; break;
        case inputPeakTimer:      stopTimer (timerID); inputPeakReleased = 1; break;
        case outputPeakTimer:     stopTimer (timerID); outputPeakReleased = 1; break;
        case gainReductionTimerA: stopTimer (timerID); gainReductionReleasedA = 1; break;
        case gainReductionTimerB: stopTimer (timerID); gainReductionReleasedB = 1; break;
        default: break;
    }

    if ((mode == 0 || mode == 2) && ! modeToggle.isVisible())
    {
        modeToggle.setVisible (true);
        repaint();
    }
    else if (mode == 1 && modeToggle.isVisible())
    {
        modeToggle.setVisible (false);
        repaint();
    }
}

//==============================================================================
int IOMeter::frameIndexFor (float value, float low, float high, int frameCount, float skew)
{
    const float proportion = juce::jlimit (0.0f, 1.0f, (juce::jmax (low, juce::jmin (high, value)) - low) / (high - low));
    const float skewed = juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, skew).convertTo0to1 (proportion);
    return juce::roundToInt ((float) (frameCount - 1) * skewed);
}

float IOMeter::detectorReading (LevelDetector& detector, float valueDb)
{
    const double gain = valueDb > readingFloor ? std::pow (10.0, (double) valueDb * 0.05) : 0.0;
    const double smoothed = detector.process (gain);
    return smoothed > 0.0 ? (float) juce::jmax ((double) readingFloor, 20.0 * std::log10 (smoothed)) : readingFloor;
}

void IOMeter::drawFrame (juce::Graphics& g, const juce::Array<juce::Image>& frames, int index, juce::Rectangle<float> area)
{
    if (juce::isPositiveAndBelow (index, frames.size()))
        g.drawImage (frames.getReference (index), area, juce::RectanglePlacement::stretchToFit);
}

void IOMeter::drawReadout (juce::Graphics& g, const juce::String& text, juce::Colour colour, float alpha,
                           int x, int y, int width, int height)
{
    const int w = getWidth(), h = getHeight();
    g.setColour (colour);
    g.setOpacity (alpha);
    g.drawText (text, juce::Rectangle<int> (w * x / designWidth, h * y / designHeight,
                                            w * width / designWidth, h * height / designHeight),
                juce::Justification::centred, true);
}

void IOMeter::paint (juce::Graphics& g)
{
    const bool bypassed = processor.getMirroredValue (bypassId) != 0.0f;
    const float alpha = bypassed ? bypassedTextAlpha : textAlpha;
    const juce::Colour red (0xffff0000), black (0xff000000), white (0xffffffff);
    const int w = getWidth(), h = getHeight();

    g.drawImage (bypassed ? faceOff : faceOn, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    g.setFont (makeFont (juce::jlimit (0.1f, 10000.0f, (float) h * 0.08f), juce::Font::bold).withHorizontalScale (0.8f));
    g.setColour (white);

    if (mode == 0)
    {
        // The arc shows the level after the input gain; the input detector so steps
        // twice per paint, the output detector once.
        const float arcLevel = detectorReading (inputDetector, inputAverage) + processor.getMirroredValue (inId);
        drawFrame (g, arcStripFrames, frameIndexFor (arcLevel, inputRangeLow, inputRangeHigh, needleFrameCount), arcArea);

        const float outputLevel = detectorReading (outputDetector, outputAverage);
        drawFrame (g, redNeedleFrames, frameIndexFor (outputLevel, outputRangeLow, outputRangeHigh, needleFrameCount), needleArea);

        const float inputLevel = detectorReading (inputDetector, inputAverage);
        drawFrame (g, blackNeedleFrames, frameIndexFor (inputLevel, inputRangeLow, inputRangeHigh, needleFrameCount), needleArea);

        // The colour goes by the value as printed, so "-3.0" is never black.
        const auto shownInput = juce::String (inputAverageHold.getCurrentValue(), 1);
        const auto shownOutput = juce::String (outputAverageHold.getCurrentValue(), 1);
        drawReadout (g, shownInput, shownInput.getFloatValue() >= redFrom ? red : black, alpha, 67, 191, 55, 20);
        drawReadout (g, shownOutput, shownOutput.getFloatValue() >= redFrom ? red : black, alpha, 361, 191, 55, 20);
    }
    else if (mode == 1)
    {
        drawFrame (g, arcStripFrames,
                   frameIndexFor (gainReductionA, gainReductionDisplayLow, gainReductionDisplayHigh, arcFrameCount, 0.5f),
                   needleArea);

        drawReadout (g, juce::String (gainReductionHoldA.getCurrentValue(), 2), white, alpha, 67, 191, 55, 20);
        if (processor.getMainBusNumInputChannels() > 1)
            drawReadout (g, juce::String (gainReductionHoldB.getCurrentValue(), 2), white, alpha, 361, 191, 55, 20);
    }

    // The peak readouts turn red by the last polled peak, not by the held value.
    drawReadout (g, juce::String (inputPeakHold.getCurrentValue(), 1), inputPeak >= redFrom ? red : white, alpha, 30, 25, 44, 22);
    drawReadout (g, juce::String (outputPeakHold.getCurrentValue(), 1), outputPeak >= redFrom ? red : white, alpha, 411, 25, 44, 22);

    const auto bar = [w, h] (float x) {
        return juce::Rectangle<float> ((float) w * x / (float) designWidth, (float) h * 45.0f / (float) designHeight,
                                       (float) w * 26.0f / (float) designWidth, (float) h * 180.0f / (float) designHeight);
    };
    drawFrame (g, leftBarFrames, frameIndexFor (inputPeak, inputRangeLow, inputRangeHigh, barFrameCount), bar (27.0f));
    drawFrame (g, rightBarFrames, frameIndexFor (outputPeak, outputRangeLow, outputRangeHigh, barFrameCount), bar (429.0f));
}
