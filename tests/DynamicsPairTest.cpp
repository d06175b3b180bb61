/*
 * Tests a pair of dynamics stages followed by a smoothed output gain. The settings are written to
 * public fields and take effect through prepare or updateParameters, after which the tests read
 * the stages' parameters and the gain's current and target values. The table covers the gain as a
 * function of the threshold, the last test its glide to a new target.
 */
#include <gtest/gtest.h>

#include "dsp/DynamicsPair.h"

#include <cmath>

struct OutputGainCase
{
    double thresholdSetting;
    double expectedTarget;
};

class DynamicsPairOutputGain : public ::testing::TestWithParam<OutputGainCase> {};

TEST_P (DynamicsPairOutputGain, MakesUpForTheSecondStageThreshold)
{
    std::unique_ptr<DynamicsPair> pair;
    DynamicsPair::createDualDspState (pair);
    ASSERT_NE (pair, nullptr);

    pair->thresholdSetting = GetParam().thresholdSetting;
    pair->prepare ({ 48000.0, 512, 2 });

    EXPECT_NEAR (pair->outputGain.getTargetValue(), GetParam().expectedTarget, 1e-12);
    // After prepare the gain already sits on its target, so playback does not begin with a glide.
    EXPECT_EQ (pair->outputGain.getCurrentValue(), pair->outputGain.getTargetValue());
    EXPECT_EQ (pair->stage2.thresholdDb, GetParam().thresholdSetting);

    DynamicsPair::deleteDynamicsPair (pair);
    EXPECT_EQ (pair, nullptr);
}

// The target is 10^(0.1875 - threshold / 20): -6 adds 0.3 to the exponent and 20 subtracts 1. The
// formula still holds at 99, but from 100 upwards the gain is exactly 0.
INSTANTIATE_TEST_SUITE_P (Table, DynamicsPairOutputGain,
                          ::testing::Values (OutputGainCase { -6.0, std::pow (10.0, 0.1875) * std::pow (10.0, 0.3) },
                                             OutputGainCase { 0.0, std::pow (10.0, 0.1875) },
                                             OutputGainCase { 20.0, std::pow (10.0, 0.1875 - 1.0) },
                                             OutputGainCase { 99.0, std::pow (10.0, 0.1875 - 99.0 / 20.0) },
                                             OutputGainCase { 100.0, 0.0 },
                                             OutputGainCase { 150.0, 0.0 }));

TEST (DynamicsPair, StagesGetTheLimiterSettings)
{
    DynamicsPair pair;
    pair.thresholdSetting = -6.0;
    pair.releaseSetting = 3.5;
    pair.prepare ({ 44100.0, 256, 2 });

    EXPECT_EQ (pair.stage1.thresholdDb, -1.0);
    EXPECT_EQ (pair.stage1.ratio, 4.0);
    EXPECT_EQ (pair.stage1.attack, 2.0);
    EXPECT_EQ (pair.stage1.release, 200.0);
    EXPECT_EQ (pair.stage2.ratio, 1000.0);
    EXPECT_EQ (pair.stage2.attack, 0.001);
    EXPECT_EQ (pair.stage2.release, 3.5);
    EXPECT_EQ (pair.stage1.getName(), "noID");
    EXPECT_EQ (pair.stage2.getName(), "noID");

    // The settings reach the followers: stage 2's 0.001 attack is not below
    // the instant threshold, so a 0 dB step through a -6 dB threshold is still
    // caught within a few samples, and the gain then sits at the ratio-1000 line.
    juce::AudioBuffer<double> main (2, 64), detector (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
        {
            main.setSample (ch, i, 1.0);
            detector.setSample (ch, i, 1.0);
        }
    pair.stage2.process (main, detector);
    // The input is 1.0, so the output level is the gain itself: 6 dB over the threshold at ratio
    // 1000 gives 6 * (0.001 - 1) = -5.994 dB.
    EXPECT_NEAR (20.0 * std::log10 (main.getSample (0, 63)), 6.0 * (0.001 - 1.0), 1e-3);
}

TEST (DynamicsPair, OutputGainGlidesOverOneMillisecond)
{
    DynamicsPair pair;
    pair.thresholdSetting = -6.0;
    pair.prepare ({ 48000.0, 512, 2 });
    const double start = pair.outputGain.getCurrentValue();

    pair.thresholdSetting = 0.0;
    pair.updateParameters();
    const double end = pair.outputGain.getTargetValue();
    ASSERT_LT (end, start);

    // One millisecond at 48 kHz is 48 steps along a straight line from about 3.073 to 1.540, so
    // step 24 gives about 2.306. The 48th value must equal the target exactly, without rounding
    // left over from the steps.
    for (int i = 1; i < 48; ++i)
        ASSERT_NEAR (pair.outputGain.getNextValue(), start + (end - start) * i / 48.0, 1e-12) << i;
    EXPECT_EQ (pair.outputGain.getNextValue(), end);
}
