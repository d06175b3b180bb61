/*
 * Checks a one-pole level detector against its recurrence, y = (state - input) * coefficient +
 * input, in peak and RMS mode. Preparing the detector turns sample rate, frequency and times into
 * the coefficients, and each processed sample then updates a single-precision state. Mode,
 * frequency and times are set before preparing, so that the coefficients reflect them.
 */
#include "dsp/LevelDetector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;
}

TEST (LevelDetector, StartsWithTheFixedConstantsUntilTheFirstUpdate)
{
    // Both coefficients are exp (omega / time), here with times of 1 and 100. The fixed omega of
    // -0.142 is a rounded value: preparing at 44100 Hz and 1000 Hz gives about -0.14248.
    LevelDetector detector;
    EXPECT_EQ (detector.mode.load(), LevelDetector::rmsMode);
    EXPECT_EQ (detector.omega.load(), -0.142);
    EXPECT_EQ (detector.attackCoefficient.load(), std::exp (-0.142));
    EXPECT_EQ (detector.releaseCoefficient.load(), std::exp (-0.00142));
}

TEST (LevelDetector, CoefficientsFollowRateFrequencyAndTime)
{
    struct Case { double rate; float frequency; double attack, release, expectedAttack, expectedRelease; };
    // A time of 0 must give a coefficient of exactly 0. So must the tiny time of 0.0005, where the
    // formula alone would leave a minute value above zero.
    for (auto c : { Case { 44100.0, 1000.0f, 1.0, 100.0, 0.8672, std::exp (-twoPi * 1000.0 / (44100.0 * 100.0)) },
                    Case { 48000.0, 1000.0f, 10.0, 0.0005, std::exp (-twoPi * 1000.0 / (48000.0 * 10.0)), 0.0 },
                    Case { 96000.0, 500.0f, 0.0, 50.0, 0.0, std::exp (-twoPi * 500.0 / (96000.0 * 50.0)) } })
    {
        LevelDetector detector;
        detector.frequency = c.frequency;
        detector.attackTime = c.attack;
        detector.releaseTime = c.release;
        detector.prepare ({ c.rate, 512, 1 });

        EXPECT_DOUBLE_EQ (detector.omega.load(), -twoPi * c.frequency / c.rate);
        EXPECT_NEAR (detector.attackCoefficient.load(), c.expectedAttack, 5.0e-5) << c.rate;
        EXPECT_DOUBLE_EQ (detector.releaseCoefficient.load(), c.expectedRelease) << c.rate;
    }
}

TEST (LevelDetector, PeakModeWithZeroAttackFollowsRisingMagnitudes)
{
    LevelDetector detector;
    detector.mode = LevelDetector::peakMode;
    detector.attackTime = 0.0;
    detector.prepare ({ 44100.0, 512, 1 });
    const double release = detector.releaseCoefficient;

    double previous = 0.0;
    for (double x : { 0.1, -0.3, 0.2, -0.9, 0.95, 0.0, -1.2 })
    {
        const double y = detector.process (x);
        if (std::abs (x) > previous)
            EXPECT_EQ (y, std::abs (x)) << x;
        else
            EXPECT_NEAR (y, (previous - std::abs (x)) * release + std::abs (x), 1.0e-7) << x;
        previous = y;
    }
}

TEST (LevelDetector, RmsModeRisesTowardAConstantAndDecaysByTheRelease)
{
    LevelDetector detector;
    detector.prepare ({ 44100.0, 512, 1 });
    const double attack = detector.attackCoefficient, release = detector.releaseCoefficient;

    // Reference with the single-precision state: the returned value comes from the
    // double-precision step, not from the stored state.
    float state = 0.0f;
    bool returnedDiffersFromState = false;

    for (int i = 0; i < 50; ++i)
    {
        const double y = ((double) state - 1.0) * attack + 1.0;
        state = (float) y;
        const double out = detector.process (1.0);
        ASSERT_EQ (out, std::sqrt (y)) << i;
        ASSERT_EQ (detector.state, state) << i;
        returnedDiffersFromState = returnedDiffersFromState || out * out != (double) detector.state;
    }

    EXPECT_NEAR (detector.state, 1.0 - std::pow (attack, 50), 1.0e-6);
    // Makes sure the exact comparisons above could tell the two apart; if the values had always
    // agreed, they would not show which one is returned.
    EXPECT_TRUE (returnedDiffersFromState);

    for (int i = 0; i < 20; ++i)
    {
        const float before = detector.state;
        detector.process (0.0);
        EXPECT_EQ (detector.state, (float) ((double) before * release)) << i;
    }
}

TEST (LevelDetector, DecayEndsInZeroNotSubnormals)
{
    LevelDetector detector;
    detector.prepare ({ 44100.0, 512, 1 });
    detector.process (1.0);

    // The state falls below the smallest normal float after about 60000 steps, so the loop goes
    // well past that point. Rounding alone would leave it stuck at a subnormal value, never at
    // zero.
    for (int i = 0; i < 200000; ++i)
    {
        detector.process (0.0);
        ASSERT_TRUE (detector.state == 0.0f || detector.state >= std::numeric_limits<float>::min()) << i;
    }

    EXPECT_EQ (detector.state, 0.0f);
}
