/*
 * Checks the band filter through its public calls: its frequency response, its gain ramp and
 * random gain redraws, its handling of silence and surplus channels, and the paired processing of
 * two bands. Most tests set a band up with configure(), run buffers through processBlock() in
 * place and compare the result with a known value or an untouched copy. Fixed seeds and
 * hand-driven timer callbacks make each run repeatable.
 */
#include <gtest/gtest.h>

#include "dsp/API5500.h"
#include "TextureBandSetup.h"

#include <cmath>
#include <limits>
#include <set>

namespace
{
constexpr double rate = 44100.0;

// The band owns no timer: the redraws are driven by hand here, as the owner's
// message-thread timer drives them.
class API5500Test : public ::testing::Test {};

// Fixes the sample rate and prepares two channels whatever the buffer holds, which the mono and
// three-channel tests rely on.
void configure (API5500<double>& band, int type, double frequency, double quality, double gain)
{
    configureTextureBand (band, rate, 2, type, frequency, quality, gain);
}

// Settled peak output over input for a sine, measured over the last second of three.
double gainAt (API5500<double>& band, double frequency)
{
    // The first two seconds let the filter settle, as the lowest cases ring slowly. The last
    // second still holds about 2.3 cycles of the lowest probe, 2.299 Hz, so a full peak is caught.
    const int length = (int) rate * 3;
    juce::AudioBuffer<double> buffer (1, length);
    for (int i = 0; i < length; ++i)
        buffer.setSample (0, i, 0.25 * std::sin (2.0 * juce::MathConstants<double>::pi * frequency * i / rate));

    band.processBlock (juce::dsp::AudioBlock<double> (buffer));

    double peak = 0.0;
    for (int i = length - (int) rate; i < length; ++i)
        peak = std::max (peak, std::abs (buffer.getSample (0, i)));
    return peak / 0.25;
}
} // namespace

TEST_F (API5500Test, BellAndHighPassResponses)
{
    struct Case { int type; double frequency; double quality; double gain; double probe; double expected; double tolerance; };

    // A bell's positive gain adds to unity at its centre: 1 + 1.377 = 2.377, falling back to 1 far
    // away at 1000 Hz. A gain of -1 gives two thirds there, not zero, so cuts follow another rule.
    // For type 1 the gain scales the whole response: 1.01 at 1000 Hz, and a decade below the
    // corner a hundredth of that, the slope of a second-order high-pass.
    for (auto test : { Case { 5, 18.0, 1.41, 1.377, 18.0, 2.377, 0.01 },
                       Case { 5, 18.0, 1.41, 1.377, 1000.0, 1.0, 0.005 },
                       Case { 5, 18.0, 1.41, -1.0, 18.0, 2.0 / 3.0, 0.005 },
                       Case { 1, 22.99, 0.575, 1.01, 1000.0, 1.01, 0.005 },
                       Case { 1, 22.99, 0.575, 1.01, 2.299, 0.01 * 1.01, 0.002 } })
    {
        API5500<double> band ("TXTR");
        configure (band, test.type, test.frequency, test.quality, test.gain);
        EXPECT_NEAR (gainAt (band, test.probe), test.expected, test.tolerance)
            << "type " << test.type << " gain " << test.gain << " at " << test.probe << " Hz";
    }
}

TEST_F (API5500Test, DisabledBandIsIdentityWhileItsRampAdvances)
{
    API5500<double> band ("TXHP");
    configure (band, 1, 22.99, 0.575, 2.0);
    band.enabled = false;

    juce::AudioBuffer<double> buffer (2, 1000);
    // The phase offset makes the two channels differ, so mixed-up channels would show as well.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            buffer.setSample (c, i, std::sin (0.01 * i + c));
    const auto input = buffer;

    band.processBlock (juce::dsp::AudioBlock<double> (buffer));

    // Exact equality is meant: a disabled band must not even round the samples.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ (buffer.getSample (c, i), input.getSample (c, i));

    // Once per channel and sample, towards 2.0 over 11025 steps.
    EXPECT_NEAR (band.getRampGain(), 2.0 * 2000.0 / 11025.0, 1.0e-9);
}

TEST_F (API5500Test, RedrawsStayWithinTheDriftAndFollowTheSeed)
{
    API5500<double> first ("TXTR"), second ("TXTR");
    std::set<double> seen;

    // Both bands get the same seed and settings, so every redraw must agree exactly. No
    // configure() is needed, since no audio is processed.
    for (auto* band : { &first, &second })
    {
        band->baseGain = 1.377;
        band->driftAmount = 1.6;
        band->setRandomSeed (42);
    }

    for (int redraw = 0; redraw < 200; ++redraw)
    {
        first.timerCallback (first.timerId);
        second.timerCallback (second.timerId);

        const double gain = first.getStaticGain();
        // Drift only adds to the base gain: 1.6 is a percentage, so values lie from 1.377 up to,
        // but not including, 1.377 * 1.016, about 1.399.
        ASSERT_GE (gain, 1.377);
        ASSERT_LT (gain, 1.377 * 1.016);
        ASSERT_EQ (gain, second.getStaticGain());
        seen.insert (gain);
    }

    // Leaves room for repeated values among the 200 draws while still failing if the gain hardly
    // moves.
    EXPECT_GT (seen.size(), 150u);

    // A callback with another timer's id must leave the gain alone.
    const double before = first.getStaticGain();
    first.timerCallback (first.timerId + 1);
    EXPECT_EQ (first.getStaticGain(), before);
}

TEST_F (API5500Test, TinyStatesAreSnappedAtTheEndOfABlock)
{
    API5500<double> band ("TXTR");
    configure (band, 5, 18.0, 1.41, 1.377);

    juce::AudioBuffer<double> buffer (1, 64);
    // Tiny but non-zero input leaves tiny filter states behind. Without snapping, the recursion
    // would go on ringing into the silent block below, whose output has to be exactly zero from
    // its first sample.
    juce::FloatVectorOperations::fill (buffer.getWritePointer (0), 1.0e-9, 64);
    band.processBlock (juce::dsp::AudioBlock<double> (buffer));

    buffer.clear();
    band.processBlock (juce::dsp::AudioBlock<double> (buffer));
    for (int i = 0; i < 64; ++i)
        ASSERT_EQ (buffer.getSample (0, i), 0.0);
}

TEST_F (API5500Test, ChannelsBeyondThePreparedOnesPassUnchanged)
{
    API5500<double> band ("TXTR");
    configure (band, 5, 18.0, 1.41, 1.377);

    juce::AudioBuffer<double> buffer (3, 256);
    for (int c = 0; c < 3; ++c)
        juce::FloatVectorOperations::fill (buffer.getWritePointer (c), 0.5, 256);
    band.processBlock (juce::dsp::AudioBlock<double> (buffer));

    // Shows that the band really alters a prepared channel; otherwise the check on the third
    // channel would prove nothing.
    EXPECT_NE (buffer.getSample (1, 255), 0.5);
    for (int i = 0; i < 256; ++i)
        ASSERT_EQ (buffer.getSample (2, i), 0.5);
}

TEST (RandomVariation, LiesInStepsOfAMillionthOfTheAmount)
{
    juce::Random generator (7);

    for (int draw = 0; draw < 1000; ++draw)
    {
        // The amount is a percentage, so 0.35 gives values below 0.0035. With steps of 0.35 /
        // 1000000 that makes 10000 possible values, and the tolerance below only absorbs rounding
        // in the division.
        const double v = randomVariation (generator, 0.35);
        ASSERT_GE (v, 0.0);
        ASSERT_LT (v, 0.0035);
        const double steps = v / (0.35 / 1.0e6);
        ASSERT_NEAR (steps, std::round (steps), 1.0e-6);
    }
}

// processPair gives what the two bands' processBlock in turn give, bit for bit, states
// and ramps included, whether it runs both in one pass or falls back to them.
TEST (API5500Pair, MatchesEachBandInTurn)
{
    struct PairCase { const char* name; int firstType, secondType; int channels; bool firstRamp, secondDisabled; };
    const PairCase cases[] {
        { "bell then high-pass", API5500<double>::bell, API5500<double>::highPass, 2, false, false },
        { "high-pass then bell", API5500<double>::highPass, API5500<double>::bell, 2, false, false },
        { "mono", API5500<double>::bell, API5500<double>::highPass, 1, false, false },
        { "ramped first", API5500<double>::bell, API5500<double>::highPass, 2, true, false },
        { "disabled second", API5500<double>::bell, API5500<double>::highPass, 2, false, true },
        { "low-pass first", API5500<double>::lowPass, API5500<double>::bell, 2, false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        API5500<double> pairA ("A"), pairB ("B"), singleA ("A"), singleB ("B");
        // Each paired band and its single twin share seed and settings, so their redraws stay
        // identical and any difference comes from the processing path.
        for (auto* band : { &pairA, &singleA })
        {
            band->setRandomSeed (3);
            configure (*band, c.firstType, 23.0, 1.41, 1.377);
            band->driftAmount = 1.6;
            band->useRamp = c.firstRamp;
        }
        for (auto* band : { &pairB, &singleB })
        {
            band->setRandomSeed (4);
            configure (*band, c.secondType, 18.0, 0.575, 1.0);
            band->driftAmount = 0.1;
            band->enabled = ! c.secondDisabled;
        }

        juce::Random random (9);
        // Several blocks are needed because filter states carry over: a state left wrong by one
        // block shows up in the samples of the next.
        for (int b = 0; b < 4; ++b)
        {
            // A redraw between blocks starts each ramp towards a new target.
            for (auto* band : { &pairA, &pairB, &singleA, &singleB })
                band->timerCallback (band->timerId);

            juce::AudioBuffer<double> x (c.channels, 301), y;
            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < x.getNumSamples(); ++i)
                    x.setSample (ch, i, 2.0 * random.nextDouble() - 1.0);
            // Copied before processing, since both paths overwrite their buffer.
            y.makeCopyOf (x);

            API5500<double>::processPair (pairA, pairB, juce::dsp::AudioBlock<double> (x));
            singleA.processBlock (juce::dsp::AudioBlock<double> (y));
            singleB.processBlock (juce::dsp::AudioBlock<double> (y));

            for (int ch = 0; ch < c.channels; ++ch)
                for (int i = 0; i < x.getNumSamples(); ++i)
                    ASSERT_EQ (x.getSample (ch, i), y.getSample (ch, i)) << "block " << b << " channel " << ch << " sample " << i;
            // Ramp positions are compared directly, because a disabled band's ramp would not show
            // in the samples.
            EXPECT_EQ (pairA.getRampGain(), singleA.getRampGain());
            EXPECT_EQ (pairB.getRampGain(), singleB.getRampGain());
        }
    }
}
