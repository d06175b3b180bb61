/*
 * Checks the gain curve and the level detector of CompressorStage against values worked out by
 * hand. The parameterised test sets the public fields, calls prepare, then feeds one detector
 * sample and one audio sample through process, so that both the stored gainDb and the scaled
 * output can be compared. The second test calls measure alone, without audio, and reads gainDb
 * after a single detector step.
 */
#include <gtest/gtest.h>

#include "Levels.h"
#include "dsp/CompressorStage.h"

#include <cmath>
#include <limits>

struct StageCase
{
    int mode;
    // expectedDb is what gainDb must hold, not always the change in loudness: modes 1 and 2 divide
    // the audio by it, so +5 there means 5 dB quieter.
    double thresholdDb, ratio, kneeDb, levelDb, expectedDb;
};

class CompressorStageCurves : public ::testing::TestWithParam<StageCase> {};

TEST_P (CompressorStageCurves, GainChangeFollowsTheCurve)
{
    const auto c = GetParam();
    CompressorStage stage;
    stage.mode = c.mode;
    stage.thresholdDb = c.thresholdDb;
    stage.ratio = c.ratio;
    stage.kneeDb = c.kneeDb;
    // Times 0: the RMS detector follows each sample at once, so the level is |x|.
    stage.attack = 0.0;
    stage.release = 0.0;
    stage.prepare ({ 44100.0, 512, 1 });

    const double out = stage.process (c.levelDb <= -200.0 ? 0.0 : fromDb (c.levelDb), 0.5);
    EXPECT_NEAR (stage.gainDb, c.expectedDb, 1e-5);

    const double applied = c.mode == 0 ? fromDb (c.expectedDb) : 1.0 / fromDb (c.expectedDb);
    EXPECT_NEAR (out, 0.5 * applied, 1e-6);
}

// At the threshold a 6 dB knee is half crossed, 3 dB in: 3 * 3 * (1/2 - 1) / 2 / 6 = -0.375 dB at
// 2:1.
INSTANTIATE_TEST_SUITE_P (Modes, CompressorStageCurves,
                          ::testing::Values (
                              StageCase { 0, -14.0, 4.0, 0.0, -4.0, 10.0 * (0.25 - 1.0) },
                              StageCase { 0, -14.0, 4.0, 0.0, -14.0, 0.0 },
                              StageCase { 0, -14.0, 2.0, 6.0, -14.0, 9.0 * -0.25 / 6.0 },
                              StageCase { 0, -14.0, 4.0, 6.0, -300.0, 0.0 }, // silence reads -100 dB
                              StageCase { 0, -14.0, 1.0, 6.0, 0.0, 0.0 },
                              StageCase { 1, -14.0, 2.0, 0.0, -24.0, -10.0 * -0.5 },
                              StageCase { 1, -14.0, 2.0, 6.0, -14.0, 9.0 * 0.25 / 6.0 },
                              StageCase { 1, -14.0, 2.0, 0.0, -4.0, 0.0 },
                              StageCase { 2, -14.0, 2.0, 0.0, -24.0, 5.0 * -0.5 * -10.0 },
                              StageCase { 2, -14.0, 2.0, 6.0, -14.0, 9.0 * 1.25 / 6.0 }));

TEST (CompressorStage, DetectorFollowsWithItsTimes)
{
    CompressorStage stage;
    stage.thresholdDb = -100.0;
    stage.ratio = 2.0;
    stage.attack = 1.0;
    stage.release = 100.0;
    stage.prepare ({ 44100.0, 512, 1 });

    // RMS with a 1.0 attack: the squared level rises by 1 - e^(-2 pi 1000 / 44100) per step.
    const double k = std::exp (-2.0 * juce::MathConstants<double>::pi * 1000.0 / 44100.0);
    stage.measure (1.0);
    const double level = std::sqrt (1.0 - k);
    EXPECT_NEAR (stage.gainDb, (20.0 * std::log10 (level) + 100.0) * -0.5, 1e-4);
}

