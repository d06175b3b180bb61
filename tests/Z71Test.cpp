#include <gtest/gtest.h>

#include "Levels.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/Z71.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
constexpr double rate = 44100.0;
constexpr int blockSize = 512;
const double pi = juce::MathConstants<double>::pi;

// A negative channel fills them all. With a channel given, the others keep their old samples, so
// the caller has to clear or fill them. Passing the running startSample keeps the phase continuous
// from block to block.
void fillSine (juce::AudioBuffer<double>& b, double amplitude, double hz, int startSample, int channel = -1)
{
    for (int ch = 0; ch < b.getNumChannels(); ++ch)
        if (channel < 0 || ch == channel)
            for (int i = 0; i < b.getNumSamples(); ++i)
                b.setSample (ch, i, amplitude * std::sin (2.0 * pi * hz * (startSample + i) / rate));
}

// A band with a wide detector and slow RMS times, so a steady sine reads as its RMS level.
void configure (Z71& band, float ratio, float directionValue, float staticGainDb = 0.0f)
{
    band.setParameter (Z71::mainFrequency, 1000.0f);
    band.setParameter (Z71::mainQuality, 1.0f);
    band.setParameter (Z71::staticGain, staticGainDb);
    band.setParameter (Z71::direction, directionValue);
    // The expected gains are counted from this level. A detector at -4 dB is 10 dB over, which at
    // ratio 4 gives 10 * (1 - 1/4) = 7.5 dB of reduction; one at -30 dB lies under it and gives
    // none.
    band.setParameter (Z71::threshold, -14.0f);
    band.setParameter (Z71::attack, 2000.0f);
    band.setParameter (Z71::release, 2000.0f);
    band.setParameter (Z71::ratio, ratio);
    // With no knee the plain ratio formula holds right from the threshold.
    band.setParameter (Z71::knee, 0.0f);
    band.setParameter (Z71::detectorLowPassFrequency, 20000.0f);
    band.setParameter (Z71::detectorHighPassFrequency, 20.0f);
}

// Runs seconds of a 1 kHz main sine keyed by a 1 kHz detector at detectorDb RMS;
// returns the peak of the last block.
double run (Z71& band, int channels, double detectorDb, double seconds = 2.0)
{
    juce::AudioBuffer<double> main (channels, blockSize), detector (channels, blockSize);
    double peak = 0.0;

    // Two seconds are 88200 samples and take 173 blocks, the last of which runs past the end.
    for (int start = 0; start < (int) (seconds * rate); start += blockSize)
    {
        fillSine (main, 0.1, 1000.0, start);
        // A sine's RMS is its peak divided by the square root of 2, so the factor puts the RMS at
        // detectorDb: for -4 dB the peak is about 0.892.
        fillSine (detector, std::sqrt (2.0) * fromDb (detectorDb), 1000.0, start);
        band.process (main, detector);
        // Measures channel 0 alone, so a fault on the right channel does not show in the returned
        // peak.
        peak = main.getMagnitude (0, 0, blockSize);
    }

    return peak;
}

// The tests compare bell gains with EXPECT_EQ, so this must round exactly as the band does.
// Working in double or dividing by 20 could change the last bits.
float bell (float db) { return std::pow (10.0f, db * 0.05f); }
} // namespace

TEST (Z71, RatioOneKeepsTheBellAtItsStaticGain)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    configure (band, 1.0f, 0.0f, 2.0f);

    // The detector is 20 dB over the threshold, so a stage gain of zero has to come from the
    // ratio: 20 * (1 - 1/1) = 0.
    run (band, 2, 6.0, 0.5);
    EXPECT_EQ (band.getStageGainDb (0), 0.0f);
    EXPECT_EQ (band.getStageGainDb (1), 0.0f);
    EXPECT_EQ (band.getBellGain (0), bell (2.0f));
    EXPECT_EQ (band.getBellGain (1), bell (2.0f));
}

struct DirectionCase
{
    // In the cases listed below, 0 and 2 raise the bell and 1 lowers it.
    float direction;
    float expectedDb;
};

class Z71Direction : public ::testing::TestWithParam<DirectionCase> {};

TEST_P (Z71Direction, TenDecibelsOverMovesTheBellByAtMostThree)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    configure (band, 4.0f, GetParam().direction);

    const double peak = run (band, 2, -4.0);

    // 10 dB over at ratio 4 asks for -7.5 dB; the bell moves 3 dB.
    EXPECT_NEAR (band.getStageGainDb (0), -7.5, 0.05);
    EXPECT_EQ (band.getBellGain (0), bell (GetParam().expectedDb));
    EXPECT_EQ (band.getBellGain (1), bell (GetParam().expectedDb));

    // At the bell's centre the main sine moves by the same 3 dB.
    EXPECT_NEAR (20.0 * std::log10 (peak / 0.1), GetParam().expectedDb, 0.05);
}

INSTANTIATE_TEST_SUITE_P (BoostAndCut, Z71Direction,
                          ::testing::Values (DirectionCase { 0.0f, 3.0f },
                                             DirectionCase { 1.0f, -3.0f },
                                             DirectionCase { 2.0f, 3.0f }));

TEST (Z71, MonoFiltersOnlyTheLeftChannel)
{
    Z71 band;
    // Prepared for two channels but fed one, so process has to go by the channel count of the
    // buffer.
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    configure (band, 4.0f, 0.0f);

    const double peak = run (band, 1, -4.0);
    EXPECT_NEAR (20.0 * std::log10 (peak / 0.1), 3.0, 0.05);
    EXPECT_EQ (band.getBellGain (0), bell (3.0f));
    // Stage 1 never ran, so the right bell keeps the static gain.
    EXPECT_EQ (band.getStageGainDb (1), 0.0f);
    EXPECT_EQ (band.getBellGain (1), bell (0.0f));
}

TEST (Z71, ListenOutputsTheBandLimitedDetector)
{
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
    Z71 band;
    band.prepare (spec);
    configure (band, 4.0f, 0.0f);
    band.setParameter (Z71::detectorLowPassFrequency, 320.31f);
    band.setParameter (Z71::detectorHighPassFrequency, 60.0f);
    band.setParameter (Z71::listen, 1.0f);

    // These repeat the band's detector filtering. Their state carries over from block to block and
    // the samples are compared exactly, so quality, frequencies and order, low-pass before
    // high-pass, must match the band's.
    MultiModeFilter lowPass (MultiModeFilter::lowPass), highPass (MultiModeFilter::highPass);
    for (auto* f : { &lowPass, &highPass })
    {
        f->prepare (spec);
        f->setQuality (0.707, 0.707);
    }
    lowPass.setFrequency (320.31f, 320.31f);
    highPass.setFrequency (60.0f, 60.0f);

    juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize);
    for (int start = 0; start < 8 * blockSize; start += blockSize)
    {
        fillSine (main, 0.3, 1000.0, start);
        // The left tone lies between the two cutoffs and the right one far above them, so swapped
        // channels would show.
        fillSine (detector, 0.5, 150.0, start, 0);
        fillSine (detector, 0.5, 4000.0, start, 1);
        // Copied because the comparison filters work in place and the caller's detector must stay
        // as it was.
        auto expected = detector;
        band.process (main, detector);
        lowPass.process (expected);
        highPass.process (expected);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (main.getSample (ch, i), expected.getSample (ch, i)) << ch << " " << start + i;
    }

    // The detector the caller passed is untouched.
    EXPECT_EQ (detector.getSample (1, 7), 0.5 * std::sin (2.0 * pi * 4000.0 * (7 * blockSize + 7) / rate));
}

TEST (Z71, VeryLowStaticGainKeepsTheBellFinite)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    // A static gain of -120 dB with a 3 dB cut on top asks for -123 dB, a linear gain of about
    // 7e-7, which still has to stay above zero.
    configure (band, 4.0f, 1.0f, -120.0f);

    const double peak = run (band, 2, -4.0, 0.5);
    EXPECT_TRUE (std::isfinite (peak));
    EXPECT_GT (band.getBellGain (0), 0.0);
    EXPECT_LT (peak, 0.1);
}

TEST (Z71, ReductionMeterTakesTheMeanOnlyWhenTheRightChannelIsSilent)
{
    // The two runs differ in the right main channel alone, as the right detector is silent in
    // both. The choice between mean and deepest value therefore depends on main.
    for (const bool rightHasSignal : { false, true })
    {
        Z71 band;
        band.prepare ({ rate, (juce::uint32) blockSize, 2 });
        configure (band, 4.0f, 0.0f);
        band.setParameter (Z71::attack, 5.0f); // settles within a block: the pushes see a steady value

        juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize);
        for (int start = 0; start < 40 * blockSize; start += blockSize)
        {
            main.clear();
            fillSine (main, 0.1, 1000.0, start, 0);
            if (rightHasSignal)
                fillSine (main, 0.1, 1000.0, start, 1);
            detector.clear();
            fillSine (detector, 1.0, 1000.0, start, 0);
            band.process (main, detector);
        }

        // The holder keeps the deepest value; stage 1 saw silence and stays at 0 dB.
        const float left = band.getStageGainDb (0);
        // This depth keeps left and left / 2 more than 2.5 dB apart, far beyond the tolerance
        // below, so the two outcomes cannot be confused.
        ASSERT_LT (left, -5.0f);
        EXPECT_EQ (band.getStageGainDb (1), 0.0f);
        const double expected = rightHasSignal ? left : left / 2.0f;
        EXPECT_NEAR (band.getGainReductionHold().getHeldValue(), expected, 0.05) << rightHasSignal;
    }
}

TEST (Z71, HoldElapsesAfterOneHundredMillisecondsOfAudio)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize);
    main.clear();
    detector.clear();

    // The hold is 4410 samples long at this rate: 8 blocks make 4096 and 9 make 4608. It advances
    // with processed audio, even silent audio, so the test needs no real waiting.
    for (int i = 0; i < 8; ++i) // 92.9 ms
        band.process (main, detector);
    EXPECT_FALSE (band.isHoldElapsed());

    band.process (main, detector); // 104.5 ms
    EXPECT_TRUE (band.isHoldElapsed());

    band.process (main, detector); // restarts
    EXPECT_FALSE (band.isHoldElapsed());
}

TEST (Z71, LongBlocksRunAsPreparedSlices)
{
    Z71 whole, sliced;
    for (auto* band : { &whole, &sliced })
    {
        band->prepare ({ rate, (juce::uint32) blockSize, 2 });
        configure (*band, 4.0f, 0.0f);
        band->setParameter (Z71::attack, 5.0f);
        band->setParameter (Z71::release, 50.0f);
    }

    // Four times the prepared block size, so the first band has to divide the work itself.
    juce::AudioBuffer<double> main (2, 4 * blockSize), detector (2, 4 * blockSize);
    fillSine (main, 0.2, 1000.0, 0);
    fillSine (detector, 0.8, 1000.0, 0);
    // process overwrites main, so the second band needs this copy. The detector comes back
    // unchanged and can serve both.
    auto reference = main;

    whole.process (main, detector);

    for (int s = 0; s < 4; ++s)
    {
        juce::AudioBuffer<double> m (2, blockSize), d (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            m.copyFrom (ch, 0, reference, ch, s * blockSize, blockSize);
            d.copyFrom (ch, 0, detector, ch, s * blockSize, blockSize);
        }
        sliced.process (m, d);
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                ASSERT_EQ (main.getSample (ch, s * blockSize + i), m.getSample (ch, i));
    }

    // Shows that the stage really moved; two idle bands would also have equal bell gains.
    EXPECT_LT (whole.getStageGainDb (0), -3.0f);
    EXPECT_EQ (whole.getBellGain (0), sliced.getBellGain (0));
}

TEST (Z71, ParametersAreStoredAndNonFiniteValuesIgnored)
{
    Z71 band;
    EXPECT_EQ (band.getParameter (Z71::mainFrequency), 20.0f);
    EXPECT_EQ (band.getParameter (Z71::detectorLowPassFrequency), 20000.0f);

    band.setParameter (Z71::staticGain, 4.0f);
    // The rejected value must leave the 4 stored above in place. An unknown index such as 99 is
    // ignored on writing and reads back as 0.
    band.setParameter (Z71::staticGain, std::numeric_limits<float>::quiet_NaN());
    band.setParameter (99, 1.0f);
    EXPECT_EQ (band.getParameter (Z71::staticGain), 4.0f);
    EXPECT_EQ (band.getParameter (99), 0.0f);
}

TEST (Z71, ProcessDetectorsAppliesEachStageGain)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    configure (band, 4.0f, 0.0f);
    band.setParameter (Z71::attack, 0.0f); // the RMS level is then |x|
    band.setParameter (Z71::release, 0.0f);

    juce::AudioBuffer<double> output (2, 16), detector (2, 16);
    for (int i = 0; i < 16; ++i)
    {
        output.setSample (0, i, 0.5);
        output.setSample (1, i, -0.25);
        // The left level earns -7.5 dB, turning 0.5 into about 0.211. The right level is under the
        // threshold, so its sample must come back exactly as it went in.
        detector.setSample (0, i, fromDb (-4.0));
        detector.setSample (1, i, fromDb (-30.0));
    }
    band.processDetectors (output, detector);

    EXPECT_NEAR (output.getSample (0, 15), 0.5 * fromDb (-7.5), 1e-6);
    EXPECT_EQ (output.getSample (1, 15), -0.25);
    EXPECT_NEAR (band.getStageGainDb (0), -7.5f, 1e-5);
    // Only the loop ran: the bell is not touched.
    EXPECT_EQ (band.getBellGain (0), 1.0);
}

// At ratio 1 the change is 0 dB for any key, so the key's filters and followers rest.
// The resting band is held to one whose key path keeps running through the flat stretch
// (listening makes it run; as it then outputs the key, there the gains are compared,
// which are all of the key that reaches the bell): while the curve is flat the two agree
// exactly. When the curve bends again the rested path starts empty, as prepare leaves it
// (a band that only starts keying then gives the same reduction), so it lags the running
// band at first and catches up as its followers fill.
//
// Bound for the catching up: from 0.7 s after the bend the two differ by less than 1e-13
// of full scale (from about 0.9 s not at all); 1e-9 is far below the 5e-3 of the lag itself.
TEST (Z71, FlatCurveRestsTheKeyPathAsARunningPathWouldLeaveTheBand)
{
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
    Z71 resting, running, fresh;
    for (auto* b : { &resting, &running, &fresh })
    {
        b->prepare (spec);
        configure (*b, 4.0f, 0.0f, -2.0f);
        b->setParameter (Z71::attack, 5.0f);
        b->setParameter (Z71::release, 50.0f);
    }

    // About 3 dB over at ratio 4: a cut of some 2 dB, inside the bell's 3 dB reach.
    juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize), runningMain (2, blockSize), freshMain (2, blockSize);
    int start = 0;
    const auto next = [&] (bool withFresh)
    {
        fillSine (main, 0.1, 1000.0, start);
        fillSine (detector, 0.3, 1000.0, start);
        runningMain.makeCopyOf (main);
        freshMain.makeCopyOf (main);
        resting.process (main, detector);
        running.process (runningMain, detector);
        if (withFresh)
            fresh.process (freshMain, detector);
        start += blockSize;
    };
    const auto largestDifference = [&]
    {
        double largest = 0.0;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < blockSize; ++i)
                largest = std::max (largest, std::abs (main.getSample (ch, i) - runningMain.getSample (ch, i)));
        return largest;
    };

    // Both follow the key; the resting one's path will have something to forget.
    for (int b = 0; b < 20; ++b)
        next (false);
    ASSERT_LT (resting.getStageGainDb (0), -1.0f);
    ASSERT_GT (resting.getStageGainDb (0), -3.0f);

    for (auto* b : { &resting, &running })
        b->setParameter (Z71::ratio, 1.0f);
    running.setParameter (Z71::listen, 1.0f);
    for (int b = 0; b < 20; ++b)
    {
        next (false);
        for (int ch = 0; ch < 2; ++ch)
        {
            ASSERT_EQ (resting.getStageGainDb (ch), running.getStageGainDb (ch)) << start;
            ASSERT_EQ (resting.getBellGain (ch), running.getBellGain (ch)) << start;
            ASSERT_EQ (running.getStageGainDb (ch), 0.0f) << start;
        }
    }

    for (auto* b : { &resting, &running })
        b->setParameter (Z71::ratio, 4.0f);
    running.setParameter (Z71::listen, 0.0f);

    // The first block after the bend still has the flat stretch's bell: the same samples,
    // so the bells' own states came through the stretch alike.
    next (true);
    EXPECT_EQ (largestDifference(), 0.0);

    double lag = 0.0;
    for (int b = 1; b < 100; ++b)
    {
        next (true);
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (resting.getStageGainDb (ch), fresh.getStageGainDb (ch)) << start;

        lag = std::max (lag, largestDifference());
        if (b >= 60)
        {
            ASSERT_LT (largestDifference(), 1.0e-9) << start;
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_NEAR (resting.getStageGainDb (ch), running.getStageGainDb (ch), 1.0e-5) << start;
        }
    }

    EXPECT_GT (lag, 1.0e-3);
    EXPECT_LT (resting.getStageGainDb (0), -1.0f);
}

// Listening needs the band-limited key even while the curve is flat.
// A band keyed by the very block it filters takes the key as the block arrives, as a
// band keyed by a copy does.
TEST (Z71, KeyedByItsOwnBlockItFollowsTheBlockAsItArrives)
{
    const juce::dsp::ProcessSpec spec { rate, (juce::uint32) blockSize, 2 };
    Z71 band, twin;
    for (auto* b : { &band, &twin })
    {
        b->prepare (spec);
        configure (*b, 4.0f, 0.0f, 3.0f);
        b->setParameter (Z71::attack, 5.0f);
        b->setParameter (Z71::release, 50.0f);
    }

    juce::AudioBuffer<double> main (2, blockSize), twinMain (2, blockSize), key (2, blockSize);
    for (int start = 0; start < 30 * blockSize; start += blockSize)
    {
        fillSine (main, 0.8, 1000.0, start);
        main.applyGain (1, 0, blockSize, 0.5);
        twinMain.makeCopyOf (main);
        key.makeCopyOf (main);
        band.process (main, main);
        twin.process (twinMain, key);
        ASSERT_EQ (band.getStageGainDb (0), twin.getStageGainDb (0)) << start;
        ASSERT_EQ (band.getStageGainDb (1), twin.getStageGainDb (1)) << start;
        for (int ch = 0; ch < 2; ++ch)
            ASSERT_EQ (std::memcmp (main.getReadPointer (ch), twinMain.getReadPointer (ch), sizeof (double) * blockSize), 0) << start;
    }

    // The key pushes the curve: the band moves away from its static gain.
    EXPECT_LT (band.getStageGainDb (0), -3.0f);
}

TEST (Z71, ListenRunsTheKeyPathAtRatioOne)
{
    Z71 band;
    band.prepare ({ rate, (juce::uint32) blockSize, 2 });
    configure (band, 1.0f, 0.0f);
    band.setParameter (Z71::listen, 1.0f);

    juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize);
    for (int start = 0; start < 4 * blockSize; start += blockSize)
    {
        fillSine (main, 0.3, 1000.0, start);
        fillSine (detector, 0.5, 3000.0, start);
        band.process (main, detector);
    }

    EXPECT_GT (main.getMagnitude (0, 0, blockSize), 0.4);
    EXPECT_EQ (band.getStageGainDb (0), 0.0f);
}
