/*
 * Feeds CustomMeter a value and a bypass flag through callbacks, runs its timers by hand and
 * inspects what it paints. A poll takes in the value and updates the held maximum, while painting
 * picks a film-strip frame for the bar and prints the held number. Most checks read a recorded
 * paint, so a tick has to be followed by a new paint before the text is read. The last test
 * compares rendered images instead.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "RecordingGraphics.h"
#include "gui/CustomMeter.h"

#include <limits>

namespace
{
// The panel's gain-reduction meter (skew 0.9) on a 500 x 57 bar, fed by test values.
struct MeterFixture
{
    MeterFixture()
    {
        useEmbeddedTypeface();
        meter.setBounds (0, 0, 500, 57);
    }

    void tick() { meter.timerCallback (meters::CustomMeter::pollTimer); }

    // The frame index the last paint drew, or -1.
    int drawnFrame()
    {
        // The recording is kept in lastPaint, which drawnText reads. Some tests therefore call
        // this and ignore its result, just to refresh the recording.
        auto recorder = recordPaint (meter);
        lastPaint = std::move (recorder);
        for (const auto& drawn : lastPaint->images)
            for (int i = 0; i < meter.frames.size(); ++i)
                if (drawn.image == meter.frames[i])
                    return i;
        return -1;
    }

    // Needs an earlier drawnFrame call, as lastPaint is null until then.
    juce::String drawnText() const { return lastPaint->textIn (meter.textArea); }

    float value = 0.0f;
    bool bypassed = false;
    // Both lambdas hold a pointer to this fixture, so it must not be copied or moved. Value and
    // flag are declared first and are therefore set before the meter is built.
    meters::CustomMeter meter { [this] { return value; }, 0.9f, [this] { return bypassed; } };
    std::unique_ptr<RecordingContext> lastPaint;
};

struct FrameCase
{
    float value;
    int frame;
    const char* text;
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

const FrameCase frameCases[] = {
    { -5.0f, 0, "0.0" },  { 0.0f, 0, "0.0" },   { notANumber, 0, "0.0" },   { inf, 0, "0.0" },  { -inf, 0, "0.0" },
    { 2.0f, 1, "2.0" },   { 5.0f, 3, "5.0" },   { 10.0f, 5, "10.0" }, { 15.0f, 8, "15.0" },
    { 20.0f, 10, "20.0" }, { 25.0f, 10, "25.0" },
};
} // namespace

TEST (CustomMeter, PolledValueSelectsItsFrameAndPrintsIt)
{
    for (const auto& c : frameCases)
    {
        MeterFixture f;
        f.value = c.value;
        f.tick();
        EXPECT_EQ (f.drawnFrame(), c.frame) << "value " << c.value;
        EXPECT_EQ (f.drawnText(), c.text) << "value " << c.value;
        // The polled value has a floor of 0.001, even for NaN.
        EXPECT_GE (f.meter.polledValue, 0.001f) << "value " << c.value;
    }
}

TEST (CustomMeter, NewMaximumHoldsThenGlidesToTheCurrentValue)
{
    MeterFixture f;
    f.value = 6.0f;
    f.tick();
    EXPECT_EQ (f.meter.getTimerInterval (meters::CustomMeter::holdTimer), 700);

    // 700 ms of lower readings: the printed value holds while the bar follows.
    f.value = 0.0f;
    for (int i = 0; i < 17; ++i)
        f.tick();
    // Bar and text part here: the frame follows the polled 0, the text the held 6.
    EXPECT_EQ (f.drawnFrame(), 0);
    EXPECT_EQ (f.drawnText(), "6.0");
    EXPECT_EQ (f.meter.hold.getCurrentValue(), 6.0f);

    // The hold ends; the ramp of 220 steps is set once and advanced 41 steps a tick.
    f.meter.timerCallback (meters::CustomMeter::holdTimer);
    EXPECT_FALSE (f.meter.isTimerRunning (meters::CustomMeter::holdTimer));

    f.tick();
    // The ramp runs from 6 to 0.001, so after 41 of 220 steps it is at 6 - 5.999 x 41 / 220 =
    // 4.882.
    EXPECT_NEAR (f.meter.hold.getCurrentValue(), 4.882f, 0.0005f);
    f.drawnFrame();
    EXPECT_EQ (f.drawnText(), "4.9");

    // The fifth tick reaches step 205, where about 0.41 is left.
    for (int i = 2; i <= 5; ++i)
    {
        f.tick();
        EXPECT_GT (f.meter.hold.getCurrentValue(), 0.3f) << "tick " << i;
    }

    // The sixth tick would be step 246, past the ramp's 220, so the hold lands exactly on its
    // target.
    f.tick();
    EXPECT_EQ (f.meter.hold.getCurrentValue(), 0.001f);
    f.drawnFrame();
    EXPECT_EQ (f.drawnText(), "0.0");

    // A rise while released is a new maximum again.
    f.value = 3.0f;
    // 3 is below the old maximum of 6 but above the 0.001 the hold has come down to, so it jumps
    // up at once.
    f.tick();
    EXPECT_EQ (f.meter.hold.getCurrentValue(), 3.0f);
    EXPECT_EQ (f.meter.released, 0);
}

TEST (CustomMeter, BypassRestsTheBarAndDimsTheHeldText)
{
    MeterFixture f;
    f.bypassed = true;
    f.value = 15.0f;
    f.tick();

    EXPECT_EQ (f.drawnFrame(), 0);
    EXPECT_EQ (f.drawnText(), "15.0");
    // Bypass changes only the painting: the value is still polled and held.
    EXPECT_EQ (f.meter.hold.getCurrentValue(), 15.0f);
    EXPECT_FLOAT_EQ (f.lastPaint->textColourIn (f.meter.textArea).getFloatAlpha(), 0.4f);

    // No tick follows, so the flag is read while painting, and the bar returns to frame 8 from the
    // value already polled.
    f.bypassed = false;
    EXPECT_EQ (f.drawnFrame(), 8);
    EXPECT_EQ (f.lastPaint->textColourIn (f.meter.textArea), juce::Colour (0xffffffff));
}

TEST (CustomMeter, TextSitsInTheRightSixteenPercent)
{
    MeterFixture f;
    f.value = 12.0f;
    f.tick();

    EXPECT_EQ (f.meter.imageArea, juce::Rectangle<float> (0.0f, 0.0f, 500.0f, 57.0f));
    // 16 percent of 500 is 80, which puts the left edge at 420.
    EXPECT_EQ (f.meter.textArea, juce::Rectangle<float> (420.0f, 0.0f, 80.0f, 57.0f));

    f.drawnFrame();
    EXPECT_EQ (f.lastPaint->images.front().area, f.meter.imageArea);
    ASSERT_FALSE (f.lastPaint->glyphs.empty());
    for (const auto& glyph : f.lastPaint->glyphs)
    {
        EXPECT_GE (glyph.position.x, 420.0f);
        EXPECT_FLOAT_EQ (glyph.font.getHeight(), 57.0f * 0.6f);
        EXPECT_FLOAT_EQ (glyph.font.getHorizontalScale(), 0.8f);
    }

    f.meter.hideText = true;
    f.drawnFrame();
    EXPECT_TRUE (f.lastPaint->glyphs.empty());
}

TEST (CustomMeter, StripsLoadByStyleAndTheme)
{
    MeterFixture f;
    ASSERT_EQ (f.meter.frames.size(), 11);
    for (const auto& frame : f.meter.frames)
        EXPECT_EQ (frame.getBounds(), juce::Rectangle<int> (0, 0, 500, 57));

    // The gain-reduction strip loads only under theme 1; a reload keeps what is there.
    const auto loaded = f.meter.strip;
    // The theme stays 0 from here on, so the later reload with an emptied strip cannot bring this
    // one back.
    f.meter.theme = 0;
    f.meter.loadFilmStrip();
    EXPECT_EQ (f.meter.strip, loaded);
    EXPECT_EQ (f.meter.frames.size(), 11);

    // Without a strip nothing but the text is drawn.
    f.meter.strip = {};
    f.meter.loadFilmStrip();
    // The count stays at 11 with invalid images, so code that indexes the frames still stays in
    // range.
    EXPECT_EQ (f.meter.frames.size(), 11);
    EXPECT_FALSE (f.meter.frames[0].isValid());
    f.tick();
    f.drawnFrame();
    for (const auto& drawn : f.lastPaint->images)
        EXPECT_FALSE (drawn.image.isValid());
    EXPECT_EQ (f.drawnText(), "0.0");

    // Style 0 takes the LED arc whatever the theme.
    f.meter.style = 0;
    f.meter.loadFilmStrip();
    EXPECT_EQ (f.meter.strip.getWidth(), 298);
    // The strip's height is divided as an integer, giving 1043 rows per frame.
    EXPECT_EQ (f.meter.frames[1].getHeight(), 11480 / 11);
}

TEST (CustomMeter, SnapshotLightsTheBarUnlessBypassed)
{
    MeterFixture f;
    f.value = 15.0f;
    f.tick();
    const auto lit = gui_test::snapshot (f.meter);
    // No tick runs between the two snapshots, so the flag alone accounts for the difference.
    f.bypassed = true;
    const auto resting = gui_test::snapshot (f.meter);
    EXPECT_TRUE (gui_test::writePng (lit, "CustomMeter.png"));
    EXPECT_TRUE (gui_test::writePng (resting, "CustomMeterBypassed.png"));

    EXPECT_FALSE (gui_test::sameImage (lit, resting));
    // The text area differs too: the same digits, dimmed.
    EXPECT_FALSE (gui_test::sameImage (lit.getClippedImage ({ 420, 0, 80, 57 }), resting.getClippedImage ({ 420, 0, 80, 57 })));
}
