/*
 * Shows input and output levels, or gain reduction, as film-strip frames and four printed
 * readouts. Each poll reads the getters, clamps the values, updates the holds, and then builds a
 * Picture of frame indices, texts and colours; a repaint is requested when that differs from the
 * last one. Painting draws the stored Picture and changes no state, so the movement depends on the
 * poll rate and not on how often the window is drawn. The hold timers merely mark a hold as
 * released, and the next poll acts on it. The mode picks what fills the middle of the meter, while
 * the peaks and side bars are shown in each mode.
 */
#include "gui/IOMeter.h"

#include "BinaryData.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/Fonts.h"

#include <cmath>
#include <utility>

namespace
{
// Polled levels stay within -60 to 12 dB, so a silent input prints -60.0 and not minus infinity.
constexpr float levelFloor = -60.0f;
constexpr float levelCeiling = 12.0f;
// Stands for zero gain in the detector's decibel conversions, well below the lowest level a poll
// can deliver.
constexpr float readingFloor = -100.0f;
constexpr float redFrom = -3.0f;

constexpr int newMaximumSkip = 300;    // more than the ramp: lands on the value at once
// At a sample rate of 44100 the 0.005 s ramp has 220 steps, so a released hold with a steady
// target lands on the eleventh poll. A target that changes starts the ramp again from where the
// hold stands.
constexpr int releasedSkip = 20;

// How long each hold lasts.
constexpr int inputHoldMs = 1000, outputHoldMs = 800, gainReductionHoldMs = 1000;

// The meter is laid out on a 482 x 256 design.
constexpr int designWidth = 482, designHeight = 256;

// A getter's non-finite value would pass every clamp below.
float finiteOr (float value, float floor) noexcept
{
    // Infinity also gives the floor: a broken reading shows as silence, not as a full-scale peak.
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
    // The slider refers to a look owned by this meter, so the destructor has to detach it before
    // the members are destroyed.
    modeSlider.setLookAndFeel (&modeSliderLook);

    for (auto* hold : { &inputPeakHold, &outputPeakHold, &inputAverageHold, &outputAverageHold })
    {
        hold->reset ((double) sampleRate, 0.005f);
        hold->setCurrentAndTargetValue (levelFloor);
    }

    startTimer (pollTimer, pollIntervalMs);
    loadFilmStrips();

    // The detectors must be set up before the nextPicture call at the end, which already runs
    // levels through them in mode 0.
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

    // Silence into detectors at rest leaves them at rest.
    picture = nextPicture();
}

IOMeter::~IOMeter()
{
    // Covers the ids from pollTimer to gainReductionTimerB. A timer whose id lies outside that
    // range needs a stop of its own.
    for (int id = pollTimer; id <= gainReductionTimerB; ++id)
        stopTimer (id);

    modeSlider.setLookAndFeel (nullptr);
}

//==============================================================================
void IOMeter::sliceFilmStrip (const juce::Image& strip, juce::Array<juce::Image>& frames, int frameCount)
{
    juce::Array<juce::Image> cut;

    // A count of 0 leaves the list empty, and drawFrame then draws nothing.
    if (frameCount > 0)
    {
        // Whole-number division: a strip 1005 rows high cut into 10 frames gives 100 rows each,
        // and the last 5 rows go unused. The clipped images share the strip's pixels instead of
        // copying them.
        const auto frameHeight = (float) (strip.getHeight() / frameCount);
        for (int i = 0; i < frameCount; ++i)
            cut.add (strip.getClippedImage ({ 0, (int) ((float) i * frameHeight), strip.getWidth(), (int) frameHeight }));
    }

    frames.swapWith (cut);
}

void IOMeter::loadFilmStrips()
{
    // For another theme the frames already cut stay in use.
    if (theme != 1)
        return;

    using juce::ImageCache;
    const auto bars = ImageCache::getFromMemory (BinaryData::Orvl_LED_IO_png, BinaryData::Orvl_LED_IO_pngSize);

    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_VU_blk_png, BinaryData::Orvl_VU_blk_pngSize), blackNeedleFrames, needleFrameCount);
    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_VU_red_png, BinaryData::Orvl_VU_red_pngSize), redNeedleFrames, needleFrameCount);
    sliceFilmStrip (ImageCache::getFromMemory (BinaryData::Orvl_LED_CRV_png, BinaryData::Orvl_LED_CRV_pngSize), arcStripFrames, arcFrameCount);
    sliceFilmStrip (bars, leftBarFrames, barFrameCount);
    sliceFilmStrip (bars, rightBarFrames, barFrameCount);
    // A Picture holds frame indices, not images, so comparing pictures would not notice that the
    // strips were exchanged.
    repaintAllAtNextPoll = true;
}

void IOMeter::resized()
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    // Both areas are fractions of the 482 x 256 design. At 964 x 512 the needle area is therefore
    // 146, 114, 658, 336, twice its design figures.
    needleArea = { w * 73.0f / 482.0f, h * 57.0f / 256.0f, w * 329.0f / 482.0f, h * 168.0f / 256.0f };
    arcArea = { w * 89.0f / 482.0f, h * 80.0f / 256.0f, w * 298.0f / 482.0f, h * 80.0f / 256.0f };
    repaintAllAtNextPoll = true;
}

//==============================================================================
void IOMeter::holdLevel (juce::SmoothedValue<float>& hold, float value, int timerID, int holdMs, int& released)
{
    // Equal counts as a new maximum, so a steady level restarts its timer at each poll and the
    // hold time runs from the last poll that reached the held value. Until the timer fires, a
    // lower value changes nothing.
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

    // Frozen does not keep the last picture. The getters are no longer called and the readings
    // drop to rest, -100 being clamped to -60; the held values follow once their hold time is
    // over. The 3 dB are added before the clamp, so -62 shows as -59 and -70 as -60.
    inputAverage = juce::jlimit (levelFloor, levelCeiling, fixed ? -100.0f : finiteOr (getInputAverage() + 3.0f, levelFloor));
    inputPeak = juce::jlimit (levelFloor, levelCeiling, fixed ? levelFloor : finiteOr (getInputPeak(), levelFloor));
    holdLevel (inputAverageHold, inputAverage, inputAverageTimer, inputHoldMs, inputAverageReleased);
    holdLevel (inputPeakHold, inputPeak, inputPeakTimer, inputHoldMs, inputPeakReleased);

    outputAverage = juce::jlimit (levelFloor, levelCeiling, fixed ? -100.0f : finiteOr (getOutputAverage() + 3.0f, levelFloor));
    outputPeak = juce::jlimit (levelFloor, levelCeiling, fixed ? levelFloor : finiteOr (getOutputPeak(), levelFloor));
    holdLevel (outputAverageHold, outputAverage, outputAverageTimer, outputHoldMs, outputAverageReleased);
    holdLevel (outputPeakHold, outputPeak, outputPeakTimer, outputHoldMs, outputPeakReleased);

    // A broken gain-reduction reading counts as 0, no reduction, before it is clamped.
    gainReductionA = juce::jlimit (gainReductionLow, gainReductionHigh, fixed ? 0.0f : finiteOr (getGainReductionA(), 0.0f));
    gainReductionB = juce::jlimit (gainReductionLow, gainReductionHigh, fixed ? 0.0f : finiteOr (getGainReductionB(), 0.0f));
    holdLevel (gainReductionHoldA, gainReductionA, gainReductionTimerA, gainReductionHoldMs, gainReductionReleasedA);
    holdLevel (gainReductionHoldB, gainReductionB, gainReductionTimerB, gainReductionHoldMs, gainReductionReleasedB);

    // To be called once per poll: in mode 0 each call steps the detectors, and a second call would
    // make the needles move faster.
    const auto next = nextPicture();
    repaintChanges (picture, next);
    picture = next;
}

// Turns the last polled values and the holds into what a paint draws. Fields a mode does not set
// keep their defaults, so a mode other than 0 and 1 leaves the two lower readouts empty.
IOMeter::Picture IOMeter::nextPicture()
{
    const juce::Colour red (0xffff0000), black (0xff000000), white (0xffffffff);
    Picture next;
    next.mode = mode;
    next.bypassed = processor.getMirroredValue (bypassId) != 0.0f;

    if (mode == 0)
    {
        // The arc shows the level after the input gain; the input detector so steps
        // twice per poll, the output detector once.
        const float arcLevel = detectorReading (inputDetector, inputAverage) + processor.getMirroredValue (inId);
        next.arcFrame = frameIndexFor (arcLevel, inputRangeLow, inputRangeHigh, needleFrameCount);
        // The red needle stands for the output and the black one for the input.
        next.redNeedleFrame = frameIndexFor (detectorReading (outputDetector, outputAverage),
                                             outputRangeLow, outputRangeHigh, needleFrameCount);
        // This is the input detector's second step in this poll, taken after the one for the arc.
        // Changing the order would change both readings.
        next.blackNeedleFrame = frameIndexFor (detectorReading (inputDetector, inputAverage),
                                               inputRangeLow, inputRangeHigh, needleFrameCount);

        // The colour goes by the value as printed, so "-3.0" is never black.
        next.readoutTexts[0] = juce::String (inputAverageHold.getCurrentValue(), 1);
        next.readoutTexts[1] = juce::String (outputAverageHold.getCurrentValue(), 1);
        // A held -3.04 prints as "-3.0" and turns red, though the number itself lies below the
        // limit.
        for (int i : { 0, 1 })
            next.readoutColours[(size_t) i] = next.readoutTexts[(size_t) i].getFloatValue() >= redFrom ? red : black;
    }
    else if (mode == 1)
    {
        // The skew of 0.5 is a square root that spreads out small reductions: a quarter of the
        // display range already reaches half of the strip.
        next.arcFrame = frameIndexFor (gainReductionA, gainReductionDisplayLow, gainReductionDisplayHigh, arcFrameCount, 0.5f);
        next.readoutTexts[0] = juce::String (gainReductionHoldA.getCurrentValue(), 2);
        // With a single input channel the second text stays empty, and drawReadout skips it.
        if (processor.getMainBusNumInputChannels() > 1)
            next.readoutTexts[1] = juce::String (gainReductionHoldB.getCurrentValue(), 2);
        next.readoutColours[0] = next.readoutColours[1] = white;
    }

    // The peak readouts turn red by the last polled peak, not by the held value.
    next.readoutTexts[2] = juce::String (inputPeakHold.getCurrentValue(), 1);
    next.readoutTexts[3] = juce::String (outputPeakHold.getCurrentValue(), 1);
    // After a short peak the text can still read -1.0 while the present peak is -20; it is then
    // drawn in white.
    next.readoutColours[2] = inputPeak >= redFrom ? red : white;
    next.readoutColours[3] = outputPeak >= redFrom ? red : white;

    // The bars follow the peaks as polled, without the hold, so they fall while the printed peaks
    // still stand.
    next.leftBarFrame = frameIndexFor (inputPeak, inputRangeLow, inputRangeHigh, barFrameCount);
    next.rightBarFrame = frameIndexFor (outputPeak, outputRangeLow, outputRangeHigh, barFrameCount);
    return next;
}

// The flag is tested first so that it is cleared on each call; placed after the comparison, it
// could stay set and cause one more repaint later.
void IOMeter::repaintChanges (const Picture& before, const Picture& after)
{
    // The whole meter, never a part: the framework places a scaled image's samples from
    // the origin of what it repaints, so a part drawn alone differs from a whole paint
    // by a shade here and there.
    if (std::exchange (repaintAllAtNextPoll, false) || before != after)
        repaint();
}

void IOMeter::timerCallback (int timerID)
{
    switch (timerID)
    {
        case pollTimer:           poll(); break;

        // A started timer repeats, so each hold timer stops itself. It only sets the flag, and the
        // value starts to move at the next poll.
        case inputAverageTimer:   stopTimer (timerID); inputAverageReleased = 1; break;
        case outputAverageTimer:  stopTimer (timerID); outputAverageReleased = 1; break;
        case inputPeakTimer:      stopTimer (timerID); inputPeakReleased = 1; break;
        case outputPeakTimer:     stopTimer (timerID); outputPeakReleased = 1; break;
        case gainReductionTimerA: stopTimer (timerID); gainReductionReleasedA = 1; break;
        case gainReductionTimerB: stopTimer (timerID); gainReductionReleasedB = 1; break;
        default: break;
    }

    // Runs after a callback of any timer, so a mode set from outside reaches the toggle at the
    // next tick. The visibility test keeps this from repainting on each one.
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
    // With low -20, high 0 and 11 frames, a value of -4 gives 0.8 and frame 8; a skew of 0.5 lifts
    // that to 0.894 and frame 9. Values outside the range give the first or last frame. high must
    // lie above low, as their difference is the divisor.
    const float proportion = juce::jlimit (0.0f, 1.0f, (juce::jmax (low, juce::jmin (high, value)) - low) / (high - low));
    const float skewed = juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, skew).convertTo0to1 (proportion);
    return juce::roundToInt ((float) (frameCount - 1) * skewed);
}

// Smooths a level as linear gain and returns it in dB, so -20 enters the detector as 0.1. Each
// call advances the detector by one step, which makes the number of calls per poll part of the
// needle's speed.
float IOMeter::detectorReading (LevelDetector& detector, float valueDb)
{
    const double gain = valueDb > readingFloor ? std::pow (10.0, (double) valueDb * 0.05) : 0.0;
    const double smoothed = detector.process (gain);
    // The test keeps 0 away from the logarithm, and the result never falls below -100.
    return smoothed > 0.0 ? (float) juce::jmax ((double) readingFloor, 20.0 * std::log10 (smoothed)) : readingFloor;
}

void IOMeter::drawFrame (juce::Graphics& g, const juce::Array<juce::Image>& frames, int index, juce::Rectangle<float> area)
{
    // An index outside the list, or an empty list, draws nothing; getReference needs a valid
    // index.
    if (juce::isPositiveAndBelow (index, frames.size()))
        g.drawImage (frames.getReference (index), area, juce::RectanglePlacement::stretchToFit);
}

juce::Rectangle<int> IOMeter::readoutArea (int readout) const
{
    // Lower left, lower right, input peak, output peak, on the design.
    static constexpr int boxes[4][4] = { { 67, 191, 55, 20 }, { 361, 191, 55, 20 }, { 30, 25, 44, 22 }, { 411, 25, 44, 22 } };
    const auto& box = boxes[juce::jlimit (0, 3, readout)];
    const int w = getWidth(), h = getHeight();
    // Multiplying before dividing keeps the precision of whole numbers: at a width of 700 the
    // first box starts at 700 * 67 / 482 = 97, while 700 / 482 taken first would give 1 and so 67.
    return { w * box[0] / designWidth, h * box[1] / designHeight, w * box[2] / designWidth, h * box[3] / designHeight };
}

juce::Rectangle<float> IOMeter::barArea (int bar) const
{
    const auto w = (float) getWidth(), h = (float) getHeight();
    // Bar 0 is the left one, any other number the right. The boxes mirror each other: 27 units are
    // free on the left, and 482 - 429 - 26 = 27 on the right.
    return { w * (bar == 0 ? 27.0f : 429.0f) / (float) designWidth, h * 45.0f / (float) designHeight,
             w * 26.0f / (float) designWidth, h * 180.0f / (float) designHeight };
}

void IOMeter::drawReadout (juce::Graphics& g, int readout, float alpha)
{
    const auto& text = picture.readoutTexts[(size_t) readout];
    if (text.isEmpty())
        return;

    // The colour goes first because it brings its own alpha, which setOpacity then replaces.
    g.setColour (picture.readoutColours[(size_t) readout]);
    g.setOpacity (alpha);
    g.drawText (text, readoutArea (readout), juce::Justification::centred, true);
}

void IOMeter::paint (juce::Graphics& g)
{
    // Bypass is read afresh for the face and the text alpha, while frames and texts are those of
    // the last poll.
    const bool bypassed = processor.getMirroredValue (bypassId) != 0.0f;
    const float alpha = bypassed ? bypassedTextAlpha : textAlpha;
    const int h = getHeight();

    g.drawImage (bypassed ? faceOff : faceOn, getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);

    // The text is 8 % of the meter's height, about 20 at the design size. The lower limit keeps
    // the font height above 0 when the meter has no size yet.
    g.setFont (makeFont (juce::jlimit (0.1f, 10000.0f, (float) h * 0.08f), juce::Font::bold).withHorizontalScale (0.8f));
    g.setColour (juce::Colour (0xffffffff));

    // Frames and texts as the last poll found them: a paint steps nothing.
    if (picture.mode == 0)
    {
        // Drawn from back to front, so the black needle covers the red one where they cross.
        drawFrame (g, arcStripFrames, picture.arcFrame, arcArea);
        drawFrame (g, redNeedleFrames, picture.redNeedleFrame, needleArea);
        drawFrame (g, blackNeedleFrames, picture.blackNeedleFrame, needleArea);
    }
    else if (picture.mode == 1)
    {
        // Mode 1 uses the same strip as the arc in mode 0, stretched over the larger needle area.
        drawFrame (g, arcStripFrames, picture.arcFrame, needleArea);
    }

    for (int readout = 0; readout < 4; ++readout)
        drawReadout (g, readout, alpha);

    // Images are drawn with the current opacity, so the bars take the alpha that the last readout
    // set. Moving them above the loop would change how strongly they show.
    drawFrame (g, leftBarFrames, picture.leftBarFrame, barArea (0));
    drawFrame (g, rightBarFrames, picture.rightBarFrame, barArea (1));
}
