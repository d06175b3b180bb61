/*
 * Drives a level meter by hand and checks what it stores, draws and times. A fixture feeds six
 * readings to the meter through functions, runs its poll callback a chosen number of times and
 * records a paint for inspection. Polls carry the readings into the meter's members, detectors and
 * holds, while a paint only shows the result, so the order is set, tick, then paint. Holds are
 * ended by calling their timer callbacks directly, which lets the tests count polls instead of
 * waiting. Expected averages lie 3 dB above the readings fed in; peaks are expected as given.
 */
#include <gtest/gtest.h>

#include "GuiTestSupport.h"
#include "RecordingGraphics.h"
#include "ScopedDocumentsRoot.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "gui/IOMeter.h"

#include <limits>
#include <memory>

namespace
{
// A meter on a processor of its own, fed by test values, at its 482 x 256 design size.
struct MeterFixture
{
    // The six functions given to the meter capture this fixture's address and read its array at
    // the time of the call, so a fixture has to stay where it was built for as long as its meter
    // lives.
    explicit MeterFixture (juce::AudioChannelSet main = juce::AudioChannelSet::stereo())
    {
        useEmbeddedTypeface();

        // Main input and main output share the layout under test. The second input bus stays
        // stereo even when the main buses are mono.
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (main);
        processor->setBusesLayout (layout);

        meter = std::make_unique<IOMeter> (*processor,
                                           [this] { return values[0]; }, [this] { return values[1]; },
                                           [this] { return values[2]; }, [this] { return values[3]; },
                                           [this] { return values[4]; }, [this] { return values[5]; });
        meter->setBounds (0, 0, 482, 256);
    }

    // Changes only what the meter's functions will return; nothing reaches the meter before the
    // next tick. The argument order is the array order and so the order of the functions in the
    // constructor. A call with four levels also puts both reductions back to 0.
    void setAll (float inputAverage, float inputPeak, float outputAverage, float outputPeak,
                 float reductionA = 0.0f, float reductionB = 0.0f)
    {
        values = { inputAverage, inputPeak, outputAverage, outputPeak, reductionA, reductionB };
    }

    // Runs polls without any time passing. Hold timers are not advanced by this, so a held maximum
    // stays held over any number of ticks until a test calls that timer's callback itself.
    void tick (int count = 1)
    {
        for (int i = 0; i < count; ++i)
            meter->timerCallback (IOMeter::pollTimer);
    }

    // Paints once and keeps the record (a paint steps nothing: each poll steps the detectors).
    RecordingContext& paint()
    {
        // Replacing the record destroys the one before it, so a reference returned by an earlier
        // paint must not be used after the next one.
        last = recordPaint (*meter);
        return *last;
    }

    // The index within frames of the image the last paint drew from them, or -1.
    int drawnFrom (const juce::Array<juce::Image>& frames) const
    {
        // Images compare equal when they share the same pixel data, not when their pixels look
        // alike, so a match identifies the very frame taken from the strip. A paint must have come
        // first, since the record is null until then.
        for (const auto& drawn : last->images)
            for (int i = 0; i < frames.size(); ++i)
                if (drawn.image == frames[i])
                    return i;
        return -1;
    }

    // The readouts on the 482 x 256 design.
    static juce::Rectangle<float> inputAverageReadout()  { return { 67.0f, 191.0f, 55.0f, 20.0f }; }
    static juce::Rectangle<float> outputAverageReadout() { return { 361.0f, 191.0f, 55.0f, 20.0f }; }
    static juce::Rectangle<float> inputPeakReadout()     { return { 30.0f, 25.0f, 44.0f, 22.0f }; }
    static juce::Rectangle<float> outputPeakReadout()    { return { 411.0f, 25.0f, 44.0f, 22.0f }; }

    // Declaration order matters here: the documents root is in place before the processor is
    // built, and the meter, which refers to both the processor and the values, is destroyed before
    // them.
    ScopedDocumentsRoot documents;
    std::unique_ptr<PluginProcessor> processor = std::make_unique<PluginProcessor>();
    std::array<float, 6> values { -60.0f, -60.0f, -60.0f, -60.0f, 0.0f, 0.0f };
    std::unique_ptr<IOMeter> meter;
    std::unique_ptr<RecordingContext> last;
};

// A level in dB with the frame it selects from a 140-frame strip (needle) and from a 35-frame
// strip (bar). In these rows the bar index is the needle index divided by four and rounded down,
// for example 79 gives 19.
struct MappingCase
{
    float value;
    int needle;
    int bar;
};

// The scale is not linear: -20 dB lies two thirds of the way from -60 to 0, yet it selects frame
// 40, not 93. Values outside the range stop at the first or last frame, as -70 and 12 show.
const MappingCase mappingCases[] = {
    { -70.0f, 0, 0 }, { -60.0f, 0, 0 }, { -20.0f, 40, 10 }, { -10.0f, 79, 19 }, { -3.0f, 119, 29 },
    { 0.0f, 139, 34 }, { 12.0f, 139, 34 },
};

constexpr float notANumber = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();
} // namespace

TEST (IOMeter, LevelsMapOntoNeedleAndBarFrames)
{
    for (const auto& c : mappingCases)
    {
        EXPECT_EQ (IOMeter::frameIndexFor (c.value, -60.0f, 0.0f, 140), c.needle) << c.value;
        EXPECT_EQ (IOMeter::frameIndexFor (c.value, -60.0f, 0.0f, 35), c.bar) << c.value;
    }
}

TEST (IOMeter, AveragesAreClampedAndTheNeedlesSettleOnThem)
{
    // The getter value gains 3 dB and is then limited to -60 to 12: -70 becomes -67 and reads
    // -60.0, 10 becomes 13 and reads 12.0, and -23 becomes -20.0. The needle scale ends at 0 dB,
    // so 12 still selects the last frame, 139.
    struct Case { float getter; const char* text; juce::Colour colour; int frame; };
    const Case cases[] = {
        { -70.0f, "-60.0", juce::Colour (0xff000000), 0 },
        { 10.0f, "12.0", juce::Colour (0xffff0000), 139 },
        { -23.0f, "-20.0", juce::Colour (0xff000000), 40 },
    };

    for (const auto& c : cases)
    {
        // A new fixture for each case keeps the held maximum of one case out of the next; a
        // readout still holding 12.0 would hide the -20.0 that follows.
        MeterFixture f;
        f.setAll (c.getter, -60.0f, c.getter, -60.0f);
        f.tick (60);
        auto& drawn = f.paint();

        EXPECT_EQ (drawn.textIn (f.inputAverageReadout()), c.text) << c.getter;
        EXPECT_EQ (drawn.textIn (f.outputAverageReadout()), c.text) << c.getter;
        // Readouts are drawn partly transparent, so the alpha is forced to 1 before the colours
        // are compared.
        EXPECT_EQ (drawn.textColourIn (f.inputAverageReadout()).withAlpha (1.0f), c.colour) << c.getter;
        EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), c.frame) << c.getter;
        EXPECT_EQ (f.drawnFrom (f.meter->redNeedleFrames), c.frame) << c.getter;
        EXPECT_EQ (f.drawnFrom (f.meter->arcStripFrames), c.frame) << c.getter;
    }
}

TEST (IOMeter, NeedlesRiseThroughTheDetectorNotAtOnce)
{
    MeterFixture f;
    f.setAll (-3.0f, -60.0f, -3.0f, -60.0f);
    f.tick();

    // Level 0 dB from silence: the input detector steps twice per poll, the output once.
    f.paint();
    const int black = f.drawnFrom (f.meter->blackNeedleFrames);
    const int red = f.drawnFrom (f.meter->redNeedleFrames);

    // Paints between polls show the same frames: the needles move at the poll rate.
    for (int i = 0; i < 5; ++i)
    {
        f.paint();
        EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), black);
        EXPECT_EQ (f.drawnFrom (f.meter->redNeedleFrames), red);
    }
    // One step from silence brings the mean square to 1 - a, and two steps to 1 - a * a. With a
    // about 0.4905 that is 0.5095 against 0.7594, or about -2.9 dB against -1.2 dB, so the black
    // needle leads while neither has arrived.
    EXPECT_GT (black, red);
    EXPECT_GT (red, 0);
    EXPECT_LT (black, 139);

    // The one-pole coefficient for 1000 Hz at 44100 Hz with an attack time of 0.2. The red needle
    // has made exactly one step, so its level is the square root of 1 - a, in dB.
    const double a = std::exp (-juce::MathConstants<double>::twoPi * 1000.0 / 44100.0 / (double) 0.2f);
    EXPECT_EQ (red, IOMeter::frameIndexFor ((float) (20.0 * std::log10 (std::sqrt (1.0 - a))), -60.0f, 0.0f, 140));

    f.tick (40);
    f.paint();
    EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), 139);
    EXPECT_EQ (f.drawnFrom (f.meter->redNeedleFrames), 139);
}

// Positive infinity matters most here: limiting it to the range would give the top of the scale,
// but it has to read as the floor like NaN and negative infinity. The averages are exactly -60,
// not -57, so the 3 dB is not added to a rejected reading.
TEST (IOMeter, NonFiniteGettersReadAsTheFloor)
{
    for (const float bad : { notANumber, inf, -inf })
    {
        MeterFixture f;
        f.setAll (bad, bad, bad, bad, bad, bad);
        f.tick();

        EXPECT_EQ (f.meter->inputAverage, -60.0f);
        EXPECT_EQ (f.meter->outputAverage, -60.0f);
        EXPECT_EQ (f.meter->inputPeak, -60.0f);
        EXPECT_EQ (f.meter->outputPeak, -60.0f);
        EXPECT_EQ (f.meter->gainReductionA, 0.0f);
        EXPECT_EQ (f.meter->gainReductionB, 0.0f);

        auto& drawn = f.paint();
        EXPECT_EQ (f.drawnFrom (f.meter->leftBarFrames), 0);
        EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), 0);
        EXPECT_EQ (drawn.textIn (f.inputPeakReadout()), "-60.0");
        EXPECT_EQ (drawn.textIn (f.inputAverageReadout()), "-60.0");
    }
}

// The readings are set well above the floor, and the reductions away from 0, so a meter that still
// used its getters would fail each check. As with rejected readings, the frozen averages are -60
// without the added 3 dB.
TEST (IOMeter, FrozenMeterReadsFixedValuesInsteadOfTheGetters)
{
    MeterFixture f;
    f.meter->frozen = 1;
    f.setAll (-1.0f, -1.0f, -1.0f, -1.0f, 9.0f, 9.0f);
    f.tick();

    for (const float level : { f.meter->inputAverage, f.meter->outputAverage, f.meter->inputPeak, f.meter->outputPeak })
        EXPECT_EQ (level, -60.0f);
    EXPECT_EQ (f.meter->gainReductionA, 0.0f);
    EXPECT_EQ (f.meter->gainReductionB, 0.0f);
}

TEST (IOMeter, NewMaximaHoldThenFallAlongOneRamp)
{
    MeterFixture f;
    // The average of -10 is held as -7 after the 3 dB, and the peak of -5 is held as it is. The
    // first poll already counts as a new maximum and starts the six hold timers checked below.
    f.setAll (-10.0f, -5.0f, -10.0f, -5.0f, 10.0f, 8.0f);
    f.tick();
    EXPECT_EQ (f.meter->inputAverageHold.getCurrentValue(), -7.0f);
    EXPECT_EQ (f.meter->inputPeakHold.getCurrentValue(), -5.0f);

    const std::pair<int, int> holds[] = { { 1, 1000 }, { 2, 800 }, { 3, 1000 }, { 4, 800 }, { 5, 1000 }, { 6, 1000 } };
    for (const auto& [timer, ms] : holds)
        EXPECT_EQ (f.meter->getTimerInterval (timer), ms) << "timer " << timer;

    // Lower values while held change nothing shown.
    f.setAll (-30.0f, -25.0f, -30.0f, -25.0f, 4.0f, 2.0f);
    f.tick (20);
    EXPECT_EQ (f.meter->inputAverageHold.getCurrentValue(), -7.0f);
    EXPECT_EQ (f.meter->outputPeakHold.getCurrentValue(), -5.0f);
    EXPECT_EQ (f.meter->gainReductionHoldA.getCurrentValue(), 10.0f);

    // The input average's hold ends first: it falls 20/220 of the way per tick and
    // arrives after 11 ticks; the others still hold.
    f.meter->timerCallback (IOMeter::inputAverageTimer);
    EXPECT_FALSE (f.meter->isTimerRunning (IOMeter::inputAverageTimer));
    f.tick();
    EXPECT_NEAR (f.meter->inputAverageHold.getCurrentValue(), -7.0f - 20.0f * 20.0f / 220.0f, 1e-4f);
    EXPECT_EQ (f.meter->outputAverageHold.getCurrentValue(), -7.0f);
    for (int i = 2; i <= 10; ++i)
    {
        f.tick();
        // The fall runs from -7 to -27, the new reading of -30 plus 3 dB. After five ticks, for
        // example, the value is -7 - 20 * 100 / 220, about -16.1.
        EXPECT_NEAR (f.meter->inputAverageHold.getCurrentValue(), -7.0f - 20.0f * (float) (20 * i) / 220.0f, 1e-4f) << i;
    }
    // The eleventh tick must land on the target exactly, so this check has no tolerance, unlike
    // the steps before it.
    f.tick();
    EXPECT_EQ (f.meter->inputAverageHold.getCurrentValue(), -27.0f);
    f.paint();
    EXPECT_EQ (f.last->textIn (f.inputAverageReadout()), "-27.0");

    // Releases the remaining holds together. The output peak then starts its own ramp from -5
    // towards -25, and its first tick takes it to about -6.8.
    for (int timer = 2; timer <= 6; ++timer)
        f.meter->timerCallback (timer);
    f.tick();
    EXPECT_NEAR (f.meter->outputPeakHold.getCurrentValue(), -5.0f - 20.0f * 20.0f / 220.0f, 1e-4f);

    // Gain-reduction holds have no ramp: released, they take the value at once.
    EXPECT_EQ (f.meter->gainReductionHoldA.getCurrentValue(), 4.0f);
    EXPECT_EQ (f.meter->gainReductionHoldB.getCurrentValue(), 2.0f);

    // A value at or above the shown one is a new maximum again, held anew.
    f.setAll (-30.0f, -1.0f, -30.0f, -25.0f);
    f.tick();
    EXPECT_EQ (f.meter->inputPeakHold.getCurrentValue(), -1.0f);
    EXPECT_EQ (f.meter->inputPeakReleased, 0);
    EXPECT_TRUE (f.meter->isTimerRunning (IOMeter::inputPeakTimer));
}

TEST (IOMeter, ReadoutsTurnRedFromMinusThreeDecibels)
{
    MeterFixture f;
    const juce::Colour red (0xffff0000), black (0xff000000), white (0xffffffff);

    // Averages turn red at -3.0 after the 3 dB is added, so -6.0 is red and -6.1, shown as -3.1,
    // is black. Peaks compare as given, and their normal colour is white rather than black.
    f.setAll (-6.0f, -2.0f, -6.1f, -10.0f);
    f.tick();
    auto& first = f.paint();
    EXPECT_EQ (first.textIn (f.inputAverageReadout()), "-3.0");
    EXPECT_EQ (first.textColourIn (f.inputAverageReadout()).withAlpha (1.0f), red);
    EXPECT_EQ (first.textIn (f.outputAverageReadout()), "-3.1");
    EXPECT_EQ (first.textColourIn (f.outputAverageReadout()).withAlpha (1.0f), black);
    EXPECT_EQ (first.textColourIn (f.inputPeakReadout()).withAlpha (1.0f), red);
    EXPECT_EQ (first.textColourIn (f.outputPeakReadout()).withAlpha (1.0f), white);

    // The input peak's readout still holds -2.0, but the last polled peak decides.
    f.setAll (-6.0f, -10.0f, -6.1f, -10.0f);
    f.tick();
    auto& held = f.paint();
    EXPECT_EQ (held.textIn (f.inputPeakReadout()), "-2.0");
    EXPECT_EQ (held.textColourIn (f.inputPeakReadout()).withAlpha (1.0f), white);

    // A polled peak of exactly -3.0 is enough for red, although the text still shows the higher
    // held -2.0.
    f.setAll (-6.0f, -3.0f, -6.1f, -10.0f);
    f.tick();
    auto& again = f.paint();
    EXPECT_EQ (again.textIn (f.inputPeakReadout()), "-2.0");
    EXPECT_EQ (again.textColourIn (f.inputPeakReadout()).withAlpha (1.0f), red);
}

TEST (IOMeter, ReadoutColoursFollowTheValueAsPrinted)
{
    const juce::Colour red (0xffff0000), black (0xff000000);

    // Readings just either side of the rounding to -3.0 (the meter adds 3 dB).
    const struct { float reading; const char* shown; bool red; } rows[] = {
        { -6.04f, "-3.0", true },
        { -6.06f, "-3.1", false },
        { -6.0f, "-3.0", true },
        { -5.96f, "-3.0", true },
        { -6.1f, "-3.1", false },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.reading);
        MeterFixture f;
        f.setAll (row.reading, -60.0f, row.reading, -60.0f);
        f.tick();
        auto& painted = f.paint();

        for (const auto& readout : { f.inputAverageReadout(), f.outputAverageReadout() })
        {
            EXPECT_EQ (painted.textIn (readout), row.shown);
            EXPECT_EQ (painted.textColourIn (readout).withAlpha (1.0f), row.red ? red : black);
        }
    }
}

TEST (IOMeter, BypassDimsFaceAndReadoutsButKeepsTheNeedles)
{
    for (const bool bypassed : { false, true })
    {
        MeterFixture f;
        f.processor->parameterChanged (bypassId, bypassed ? 1.0f : 0.0f);
        f.setAll (-20.0f, -10.0f, -20.0f, -10.0f);
        f.tick (30);
        auto& drawn = f.paint();

        ASSERT_FALSE (drawn.images.empty());
        // The face is the first image drawn and fills the whole meter, so everything else lies on
        // top of it. Bypass swaps it for another image instead of drawing the same one fainter.
        EXPECT_EQ (drawn.images.front().image, bypassed ? f.meter->faceOff : f.meter->faceOn);
        EXPECT_EQ (drawn.images.front().area, juce::Rectangle<float> (0.0f, 0.0f, 482.0f, 256.0f));
        EXPECT_GT (f.drawnFrom (f.meter->blackNeedleFrames), 0);
        EXPECT_GT (f.drawnFrom (f.meter->redNeedleFrames), 0);

        const float alpha = bypassed ? 0.4f : 0.9f;
        ASSERT_FALSE (drawn.glyphs.empty());
        // A colour keeps its alpha in eight bits, so 0.9 can only be met to within about 0.002;
        // the tolerance leaves room for that step.
        for (const auto& glyph : drawn.glyphs)
            EXPECT_NEAR (glyph.colour.getFloatAlpha(), alpha, 0.003f);

        // The bars come after the readouts and keep their opacity.
        EXPECT_NEAR (drawn.images.back().opacity, alpha, 0.003f);
    }
}

// A reading of -23 becomes -20 with the 3 dB, which is frame 40 for both needles. The arc adds the
// input gain of 6 dB on top and so shows a higher frame than they do.
TEST (IOMeter, InputGainAddsToTheArcOnly)
{
    MeterFixture f;
    f.processor->parameterChanged (inId, 6.0f);
    f.setAll (-23.0f, -60.0f, -23.0f, -60.0f);
    f.tick (60);
    f.paint();

    EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), 40);
    EXPECT_EQ (f.drawnFrom (f.meter->redNeedleFrames), 40);
    EXPECT_EQ (f.drawnFrom (f.meter->arcStripFrames), 61);    // -14 dB
}

TEST (IOMeter, LayoutFollowsTheDesignAndTheDetectorsTheirTimes)
{
    MeterFixture f;
    EXPECT_EQ (f.meter->needleArea, juce::Rectangle<float> (73.0f, 57.0f, 329.0f, 168.0f));
    EXPECT_EQ (f.meter->arcArea, juce::Rectangle<float> (89.0f, 80.0f, 298.0f, 80.0f));

    f.meter->setSize (241, 128);
    EXPECT_EQ (f.meter->needleArea, juce::Rectangle<float> (36.5f, 28.5f, 164.5f, 84.0f));

    f.paint();
    // The image index is the drawing order in this mode: face, arc, needles, then bars. A change
    // to that order in the meter has to be followed here.
    EXPECT_EQ (f.last->images[1].area, f.meter->arcArea);
    EXPECT_EQ (f.last->images[2].area, f.meter->needleArea);
    // Half of an area at 27, 45 sized 26 x 180 on the full design, since the meter was resized to
    // half in both directions. The font height follows the meter's height in the same way.
    EXPECT_EQ (f.last->images[4].area, juce::Rectangle<float> (13.5f, 22.5f, 13.0f, 90.0f));
    ASSERT_FALSE (f.last->glyphs.empty());
    EXPECT_FLOAT_EQ (f.last->glyphs.front().font.getHeight(), 128.0f * 0.08f);
    EXPECT_TRUE (f.last->glyphs.front().font.isBold());

    for (auto* detector : { &f.meter->inputDetector, &f.meter->outputDetector })
    {
        EXPECT_NEAR (detector->attackCoefficient.load(), 0.4905, 5e-5);
        EXPECT_NEAR (detector->releaseCoefficient.load(), 0.8158, 5e-5);
        EXPECT_EQ (detector->mode.load(), LevelDetector::rmsMode);
    }
}

TEST (IOMeter, StripsLoadOnlyUnderThemeOne)
{
    MeterFixture f;
    const std::pair<juce::Array<juce::Image>*, int> strips[] = {
        { &f.meter->blackNeedleFrames, 168 }, { &f.meter->redNeedleFrames, 168 }, { &f.meter->arcStripFrames, 82 },
        { &f.meter->leftBarFrames, 180 }, { &f.meter->rightBarFrames, 180 },
    };
    for (const auto& [frames, height] : strips)
    {
        // Frame height tells the strips apart: the two bar strips are 180 high and have 35 frames,
        // the needle and arc strips have 140.
        EXPECT_EQ (frames->size(), height == 180 ? 35 : 140);
        EXPECT_EQ (frames->getLast().getHeight(), height);
    }

    // Theme 0 loads nothing: with no frames the face and the readouts still draw.
    for (const auto& [frames, height] : strips)
        frames->clear();
    f.meter->theme = 0;
    f.meter->loadFilmStrips();
    for (const auto& [frames, height] : strips)
        EXPECT_TRUE (frames->isEmpty());

    f.setAll (-10.0f, -10.0f, -10.0f, -10.0f);
    f.tick();
    auto& drawn = f.paint();
    ASSERT_EQ (drawn.images.size(), 1u);
    EXPECT_EQ (drawn.images.front().image, f.meter->faceOn);
    EXPECT_EQ (drawn.textIn (f.inputAverageReadout()), "-7.0");
    EXPECT_EQ (drawn.textIn (f.outputPeakReadout()), "-10.0");

    f.meter->theme = 1;
    f.meter->loadFilmStrips();
    EXPECT_EQ (f.meter->arcStripFrames.size(), 140);
}

TEST (IOMeter, ModesShowTheirToggleAndReadouts)
{
    MeterFixture f;
    // Visibility here is the toggle's own flag, which can be on although the component has no
    // parent. The mode is applied in the timer callback, so the flag is still off before the first
    // poll.
    EXPECT_FALSE (f.meter->modeToggle.isVisible());
    EXPECT_EQ (f.meter->modeToggle.getParentComponent(), nullptr);
    EXPECT_EQ (f.meter->modeSlider.getParentComponent(), nullptr);

    // Without a parent the inner slider's look measures the slider itself.
    f.meter->modeSlider.setBounds (0, 0, 100, 40);
    EXPECT_EQ (f.meter->modeSliderLook.getSliderLayout (f.meter->modeSlider).textBoxBounds.getWidth(), 20);

    f.tick();
    EXPECT_TRUE (f.meter->modeToggle.isVisible());

    f.meter->mode = 1;
    f.setAll (-10.0f, -10.0f, -10.0f, -10.0f, 10.0f, 4.0f);
    f.meter->timerCallback (IOMeter::inputPeakTimer);    // any timer applies the mode
    EXPECT_FALSE (f.meter->modeToggle.isVisible());
    f.tick();

    auto& stereo = f.paint();
    // In mode 1 the two average readouts show the gain reductions instead, with two decimals and
    // in white: A on the input side and B on the output side.
    EXPECT_EQ (stereo.textIn (f.inputAverageReadout()), "10.00");
    EXPECT_EQ (stereo.textIn (f.outputAverageReadout()), "4.00");
    EXPECT_EQ (stereo.textColourIn (f.inputAverageReadout()).withAlpha (1.0f), juce::Colour (0xffffffff));
    // The arc strip now shows reduction A on a scale from 0 to 25 and is drawn in the needles'
    // area, in place of the needles.
    EXPECT_EQ (f.drawnFrom (f.meter->arcStripFrames), IOMeter::frameIndexFor (10.0f, 0.0f, 25.0f, 140, 0.5f));
    EXPECT_EQ (f.last->images[1].area, f.meter->needleArea);
    EXPECT_EQ (f.drawnFrom (f.meter->blackNeedleFrames), -1);

    MeterFixture mono (juce::AudioChannelSet::mono());
    mono.meter->mode = 1;
    mono.setAll (-10.0f, -10.0f, -10.0f, -10.0f, 10.0f, 4.0f);
    mono.tick();
    auto& single = mono.paint();
    // With a mono main bus only reduction A has a readout; the place of B stays empty although a
    // value of 4 was fed in.
    EXPECT_EQ (single.textIn (f.inputAverageReadout()), "10.00");
    EXPECT_EQ (single.textIn (f.outputAverageReadout()), "");

    // Mode 2: the bars and their readouts only.
    f.meter->mode = 2;
    f.tick();
    EXPECT_TRUE (f.meter->modeToggle.isVisible());
    auto& bars = f.paint();
    // The three images are the face and the two bars.
    EXPECT_EQ (bars.images.size(), 3u);
    EXPECT_EQ (bars.textIn (f.inputAverageReadout()), "");
    EXPECT_EQ (bars.textIn (f.inputPeakReadout()), "-10.0");
}

TEST (IOMeter, SnapshotShowsTheFaceDimmedWhileBypassed)
{
    MeterFixture f;
    f.setAll (-12.0f, -4.0f, -16.0f, -8.0f);
    f.tick (31);

    // The test makes no poll between the two snapshots, so the bypassed face has to appear on the
    // next paint alone.
    const auto active = gui_test::snapshot (*f.meter);
    f.processor->parameterChanged (bypassId, 1.0f);
    const auto bypassed = gui_test::snapshot (*f.meter);
    EXPECT_TRUE (gui_test::writePng (active, "IOMeter.png"));
    EXPECT_TRUE (gui_test::writePng (bypassed, "IOMeterBypassed.png"));

    // The face covers the meter; the dim face is darker at its centre.
    const auto centre = [] (const juce::Image& image) { return image.getPixelAt (300, 215); };
    EXPECT_EQ (centre (active).getAlpha(), 255);
    EXPECT_LT (centre (bypassed).getBrightness(), centre (active).getBrightness());
}
