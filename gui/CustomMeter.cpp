/*
 * Polls one reading, keeps a held copy of it and paints both: the strip frame follows the raw
 * reading, the printed number follows the hold. Each poll updates the two, compares the resulting
 * picture with the last one and asks for a repaint if they differ. Painting moves neither value,
 * so extra paints do not speed up the glide.
 */
#include "gui/CustomMeter.h"

#include "BinaryData.h"
#include "gui/Fonts.h"

#include <cmath>
#include <utility>

namespace meters
{
namespace
{
constexpr float valueFloor = 0.001f;
constexpr int newMaximumSkip = 300;    // more than the ramp: lands on the value at once
// Together with the getNextValue that follows, a released poll takes 41 of the ramp's 220 steps,
// so a steady lower reading is reached on the sixth poll.
constexpr int releasedSkip = 40;
} // namespace

CustomMeter::CustomMeter (std::function<float()> valueGetter, float skewToUse, std::function<bool()> bypassGetter)
    : getValue (std::move (valueGetter)),
      isBypassed (std::move (bypassGetter)),
      font (makeFont (17.0f, juce::Font::plain)),
      skew (skewToUse)
{
    // At 44100 this makes a ramp of 220 steps. Polls advance it, so it does not last five
    // milliseconds of real time.
    hold.reset ((double) sampleRate, 0.005f);
    hold.setCurrentAndTargetValue (0.0f);

    loadFilmStrip();
    startTimer (pollTimer, pollIntervalMs);
}

CustomMeter::~CustomMeter()
{
    stopTimer (pollTimer);
    stopTimer (holdTimer);
}

void CustomMeter::loadFilmStrip()
{
    if (style == 0)
        strip = juce::ImageCache::getFromMemory (BinaryData::Orvl_LED_CRV_png, BinaryData::Orvl_LED_CRV_pngSize);
    else if (style == 1 && theme == 1)
        strip = juce::ImageCache::getFromMemory (BinaryData::Orvl_LED_GR_png, BinaryData::Orvl_LED_GR_pngSize);

    // Whole-number division: rows left over at the bottom of the strip belong to no frame.
    // frameCount must not be 0 here.
    const auto frameHeight = (float) (strip.getHeight() / frameCount);
    juce::Array<juce::Image> cut;

    for (int i = 0; i < frameCount; ++i)
        cut.add (strip.getClippedImage ({ 0, (int) ((float) i * frameHeight), strip.getWidth(), (int) frameHeight }));

    frames.swapWith (cut);
    repaint();
}

void CustomMeter::resized()
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();
    imageArea = { 0.0f, 0.0f, width, height };
    textArea = { 0.84f * width, 0.0f, 0.16f * width, height };
    repaintAllAtNextPoll = true;
}

void CustomMeter::timerCallback (int timerID)
{
    if (timerID == holdTimer)
    {
        // A started timer repeats, so it is stopped here to fire once per hold.
        stopTimer (holdTimer);
        released = 1;
        return;
    }

    if (timerID != pollTimer)
        return;

    // A non-finite reading rests on the floor (NaN would pass every comparison below).
    const float value = getValue();
    polledValue = (std::isfinite (value) && (double) value >= 0.001) ? value : valueFloor;

    // Equal counts as a new maximum: a steady reading restarts the hold time at each poll, and the
    // 700 ms run from the last poll that reached the held value.
    if (polledValue >= hold.getCurrentValue())
    {
        hold.setTargetValue (polledValue);
        hold.skip (newMaximumSkip);
        released = 0;
        startTimer (holdTimer, holdTimeMs);
    }
    else if (released != 0)
    {
        hold.setTargetValue (polledValue);
        hold.skip (releasedSkip);
    }

    // The paint comes after this step, so the picture is the one after it.
    hold.getNextValue();

    const auto next = currentPicture();
    // The whole bar, as the input/output meter does: a part drawn alone can differ from a
    // whole paint by a shade.
    if (std::exchange (repaintAllAtNextPoll, false) || next.frame != picture.frame || next.bypassed != picture.bypassed
        || next.text != picture.text)
        repaint();
    picture = next;
}

CustomMeter::Picture CustomMeter::currentPicture()
{
    const bool bypassed = isBypassed();
    return { bypassed ? 0 : frameIndexFor (polledValue), bypassed, hideText ? juce::String() : juce::String (hold.getCurrentValue(), 1) };
}

int CustomMeter::frameIndexFor (float value) const
{
    // With rangeHigh 20, skew 0.9 and 11 frames, a value of 5 gives 0.25 ^ 0.9 = 0.287 and so
    // frame 3; 20 and above give frame 10.
    const float proportion = juce::jlimit (0.0f, 1.0f, juce::jmin (rangeHigh, value) / rangeHigh);
    const float skewed = juce::NormalisableRange<float> (0.0f, 1.0f, 0.0f, skew).convertTo0to1 (proportion);
    return juce::roundToInt ((float) (frameCount - 1) * skewed);
}

void CustomMeter::paint (juce::Graphics& g)
{
    const bool bypassed = isBypassed();
    const int index = bypassed ? 0 : frameIndexFor (polledValue);

    if (juce::isPositiveAndBelow (index, frames.size()))
        g.drawImage (frames.getReference (index), imageArea, juce::RectanglePlacement::stretchToFit);

    if (hideText)
        return;

    const float height = juce::jlimit (0.1f, 10000.0f, imageArea.getHeight() * 0.6f);
    if (font.getHeight() != height)
        font.setHeightWithoutChangingWidth (height);
    // The call above alters the horizontal scale to keep the glyph width, so the scale has to be
    // set after it.
    font.setHorizontalScale (0.8f);

    g.setFont (font);
    g.setColour (juce::Colour (0xffffffff));
    // This must follow setColour, which brings its own full opacity.
    if (bypassed)
        g.setOpacity (0.4f);

    g.drawText (juce::String (hold.getCurrentValue(), 1), textArea, juce::Justification::centred, true);
}
} // namespace meters
