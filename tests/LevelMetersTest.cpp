/*
 * Measures one block of seeded noise as both input and output and compares the stored averages and
 * peaks with levels computed from the same buffer by the audio library. The meters, histories and
 * measurements are reset first, then both directions are measured, and a peak tick follows before
 * the levels are read.
 */
#include <gtest/gtest.h>

#include "core/LevelMeters.h"

#include <cmath>

namespace
{
// What a meter reads for a linear level: the library's RMS and magnitude, in dB.
float referenceDb (double x)
{
    // Written as a negated comparison so that NaN takes this branch as well as zero and negative
    // levels.
    if (! (x > 0.0) || ! std::isfinite (x))
        return -100.0f;
    return (float) juce::jmax (-100.0, 20.0 * std::log10 (x));
}

struct MeterCase
{
    const char* name;
    int channels;
    int numSamples;
    double scale;     // of the seeded noise; 0 leaves the buffer cleared
    bool monoLayout;
};

class LevelMetersBlockTest : public ::testing::TestWithParam<MeterCase> {};

// The one stereo pass must give the very values the library's per-channel RMS and
// magnitude give, for the averages and for the peaks.
TEST_P (LevelMetersBlockTest, LevelsEqualTheLibrarysPerChannelLevels)
{
    const auto& c = GetParam();
    juce::AudioBuffer<double> block (c.channels, c.numSamples);
    block.clear();

    juce::Random random (1234);
    if (c.scale > 0.0)
        for (int ch = 0; ch < c.channels; ++ch)
            for (int i = 0; i < c.numSamples; ++i)
                block.setSample (ch, i, c.scale * (ch + 1) * (2.0 * random.nextDouble() - 1.0));

    LevelMeters meters;
    meters.resetMeters (48000.0);
    meters.resetLevelHistories ({ 48000.0, 512, 2 });
    meters.resetMeasurements();

    const int mainChannels = juce::jmin (2, c.channels);
    for (int direction = 0; direction < 2; ++direction)
        meters.measureBlock (block, direction, mainChannels, c.monoLayout);
    meters.tickPeakMeters (0);

    const auto rmsDb = [&] (int ch) { return ch < c.channels ? referenceDb (block.getRMSLevel (ch, 0, c.numSamples)) : -100.0f; };
    const auto peakDb = [&] (int ch) { return referenceDb (block.getMagnitude (ch, 0, c.numSamples)); };
    const auto shown = [] (float db) { return juce::jmax (db, LevelMeters::meterFloor); };
    const int length = meters.getHistoryLength();

    for (int direction = 0; direction < 2; ++direction)
    {
        const float left = rmsDb (0);
        // A mono layout repeats the left level on the right, while a missing second channel on a
        // stereo layout reads -100 dB.
        const float right = c.monoLayout ? left : rmsDb (1);
        // One block fills one entry, and its level is divided by the full history length, so the
        // unused entries count as 0 dB: with a length of 10, a block at -20 dB would read -2.
        const auto average = [&] (float level) { return level / length > -60.0 ? (float) ((double) level / length) : -60.0f; };
        EXPECT_EQ (meters.takeAverageLevel (direction * 2), average (left)) << c.name;
        EXPECT_EQ (meters.takeAverageLevel (direction * 2 + 1), average (right)) << c.name;

        const double leftPeak = shown (peakDb (0));
        EXPECT_EQ (meters.getPeakLevel (direction, false), (float) leftPeak) << c.name;
        if (mainChannels > 1)
        {
            // The right-hand peak is the mean of both channels' dB values, each raised to the
            // floor first.
            EXPECT_EQ (meters.getPeakLevel (direction, true), (float) ((leftPeak + shown (peakDb (1))) * 0.5)) << c.name;
        }
    }
}

// Tests are named by index because the case names contain spaces and commas, which test names may
// not.
INSTANTIATE_TEST_SUITE_P (Blocks, LevelMetersBlockTest,
                          ::testing::Values (MeterCase { "stereo noise", 2, 512, 0.3, false },
                                             MeterCase { "stereo, odd length", 2, 37, 0.05, false },
                                             MeterCase { "mono bus", 1, 512, 0.2, true },
                                             MeterCase { "one channel on a stereo layout", 1, 64, 0.2, false },
                                             MeterCase { "three channels, two measured", 3, 100, 0.1, false },
                                             MeterCase { "cleared", 2, 512, 0.0, false },
                                             MeterCase { "one sample", 2, 1, 0.4, false }),
                          [] (const ::testing::TestParamInfo<MeterCase>& param) { return std::to_string (param.index); });
} // namespace
