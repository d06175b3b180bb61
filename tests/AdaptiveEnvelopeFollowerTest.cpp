/*
 * Pins down AdaptiveEnvelopeFollower as a one-pole level follower whose attack and release times
 * can be derived from the signal's crest factor. Tests call prepare with rate, block size and
 * channel count, then feed samples. With adaptation on, adaptTimes reads a block through
 * crestEstimator and rewrites times and coefficients, and processSample then moves one channel's
 * level with them. Each coefficient is exp (omega / time). Other tests cover the edges: seeding,
 * silence, empty blocks, non-finite samples, snapping and reset.
 */
#include "dsp/AdaptiveEnvelopeFollower.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    constexpr double twoPi = juce::MathConstants<double>::twoPi;

    // The start index offsets the phase, so consecutive calls with start advanced by n join into
    // one unbroken sine.
    std::vector<double> sine (double amplitude, double frequency, double rate, int n, int start = 0)
    {
        std::vector<double> v ((size_t) n);
        for (int i = 0; i < n; ++i)
            v[(size_t) i] = amplitude * std::sin (twoPi * frequency * (start + i) / rate);
        return v;
    }

    // Feeds a sine block by block, adapting before each block as the compressor does.
    void runSine (AdaptiveEnvelopeFollower& follower, double amplitude, double frequency, double rate, double seconds, int blockSize = 512)
    {
        const int total = (int) (seconds * rate);
        // Blocks are full length, so a total that is no multiple of blockSize is rounded up: 2 s
        // at 44100 Hz is 88200 samples, fed as 173 blocks or 88576 samples.
        for (int start = 0; start < total; start += blockSize)
        {
            const auto block = sine (amplitude, frequency, rate, blockSize, start);
            follower.adaptTimes (block.data(), blockSize);
            for (double x : block)
                follower.processSample (0, x);
        }
    }
}

TEST (AdaptiveEnvelopeFollower, ZeroTimesFollowTheInputAtOnce)
{
    for (int mode : { AdaptiveEnvelopeFollower::peakMode, AdaptiveEnvelopeFollower::meanSquareMode })
    {
        AdaptiveEnvelopeFollower follower;
        follower.mode = mode;
        // A time this short must count as zero. The plain formula at 100 Hz would give exp
        // (-28.5), tiny but not 0, and the coefficient is compared with exactly 0.0 below.
        follower.attackTime = 0.0005;
        follower.releaseTime = 0.0;
        follower.prepare ({ 44100.0, 512, 2 });
        ASSERT_EQ (follower.attackCoefficient.load(), 0.0);
        ASSERT_EQ (follower.releaseCoefficient.load(), 0.0);

        for (double x : { 0.3, -0.7, 0.1, 0.0, -0.05, 1.5 })
            EXPECT_DOUBLE_EQ (follower.processSample (1, x), std::abs (x)) << mode << ", " << x;
    }
}

TEST (AdaptiveEnvelopeFollower, OnePoleStepsWithSeparateAttackAndRelease)
{
    AdaptiveEnvelopeFollower follower;
    follower.mode = AdaptiveEnvelopeFollower::meanSquareMode;
    follower.prepare ({ 48000.0, 512, 2 });
    const double w = -twoPi * 100.0 / 48000.0;
    EXPECT_DOUBLE_EQ (follower.omega.load(), w);
    EXPECT_DOUBLE_EQ (follower.attackCoefficient.load(), std::exp (w / 1.0));
    EXPECT_DOUBLE_EQ (follower.releaseCoefficient.load(), std::exp (w / 100.0));

    double level = 0.0;
    // The inputs reach both branches: the first three squares lie above the level and take the
    // attack coefficient, then 0.01 falls below a level of about 0.017 and takes the release one.
    for (double x : { 0.5, 0.5, 0.9, 0.1, 0.0, 0.0, 0.7 })
    {
        const double v = x * x;
        // The old level keeps the coefficient's share. From 0 with input 0.5 the attack
        // coefficient is about 0.987, so the level becomes 0.25 * 0.013, about 0.00325.
        level = v + (level - v) * (v > level ? follower.attackCoefficient : follower.releaseCoefficient);
        EXPECT_DOUBLE_EQ (follower.processSample (0, x), std::sqrt (level)) << x;
    }

    // getLevel gives the stored mean square, without the root that processSample applies to its
    // return value.
    EXPECT_DOUBLE_EQ (follower.getLevel (0), level);
    EXPECT_EQ (follower.getLevel (1), 0.0);
    EXPECT_EQ (follower.processSample (2, 1.0), 0.0); // no level for a third channel
}

TEST (AdaptiveEnvelopeFollower, SteadySineSettlesToTheCrestFactorTimes)
{
    struct Case { double rate, amplitude, frequency; };
    for (auto c : { Case { 44100.0, 0.5, 1000.0 }, Case { 48000.0, 0.1, 440.0 }, Case { 96000.0, 0.9, 2500.0 } })
    {
        AdaptiveEnvelopeFollower follower;
        follower.prepare ({ c.rate, 512, 1 });
        follower.adaptAttack = true;
        follower.adaptRelease = true;
        runSine (follower, c.amplitude, c.frequency, c.rate, 2.0);

        // A sine's squared peak is twice its mean square, so the squared crest is 2 whatever the
        // amplitude, and the terms are 0.002 / 2 and 1.998 / 2. The times follow as 0.9 * 0.001 *
        // 1000 * 100 = 90 and 0.9 * 0.999 * 1000 = 899.1, each within 1 %.
        EXPECT_NEAR (follower.crestEstimator.meanAttackTerm, 0.001, 0.01 * 0.001);
        EXPECT_NEAR (follower.crestEstimator.meanReleaseTerm, 0.999, 0.01 * 0.999);
        EXPECT_NEAR (follower.attackTime.load(), 90.0, 0.9) << c.rate;
        EXPECT_NEAR (follower.releaseTime.load(), 899.1, 8.991) << c.rate;
        EXPECT_DOUBLE_EQ (follower.attackCoefficient.load(), std::exp (follower.omega / follower.attackTime));
        EXPECT_DOUBLE_EQ (follower.releaseCoefficient.load(), std::exp (follower.omega / follower.releaseTime));
    }
}

TEST (AdaptiveEnvelopeFollower, EachSwitchAdaptsOnlyItsOwnTimeScaledByItsFactor)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    follower.adaptRelease = true;
    follower.releaseFactor = 0.5f;
    runSine (follower, 0.5, 1000.0, 44100.0, 1.0);

    EXPECT_EQ (follower.attackTime.load(), 1.0);
    EXPECT_NEAR (follower.releaseTime.load(), 0.5 * 999.0, 0.01 * 499.5);
}

TEST (AdaptiveEnvelopeFollower, AdaptationOffChangesNothingNotEvenTheEstimator)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    const auto block = sine (0.5, 1000.0, 44100.0, 512);
    follower.adaptTimes (block.data(), 512);

    EXPECT_EQ (follower.attackTime.load(), 1.0);
    EXPECT_EQ (follower.releaseTime.load(), 100.0);
    EXPECT_EQ (follower.crestEstimator.peakSquared, 0.0);
    EXPECT_EQ (follower.crestEstimator.meanSquare, 0.0);
    EXPECT_EQ (follower.crestEstimator.meanReleaseTerm, 0.14);
}

TEST (AdaptiveEnvelopeFollower, FirstBlockSeedsTheEstimateWithTheFirstSquare)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    follower.adaptAttack = true;
    follower.adaptRelease = true;

    // A negative first sample seeds with its square, so the crest factor is 1 at once.
    const double negative[] { -0.5 };
    follower.adaptTimes (negative, 1);
    EXPECT_EQ (follower.crestEstimator.meanSquare, 0.25);
    EXPECT_EQ (follower.crestEstimator.peakSquared, 0.25);
    EXPECT_DOUBLE_EQ (follower.crestEstimator.crestSquared, 1.0);
    // The factor is 0.9f widened to double, because it differs from 0.9 by about 2.4e-8, far more
    // than DOUBLE_EQ accepts. A squared crest of 1 gives about 180 for attack and 1798.2 for
    // release.
    EXPECT_DOUBLE_EQ (follower.attackTime.load(), (double) 0.9f * 0.002 * 1000.0 * 100.0);
    EXPECT_DOUBLE_EQ (follower.releaseTime.load(), (double) 0.9f * 1.998 * 1000.0);

    // After a reset, a block starting with 0 leaves the seeds at 0 and that sample's
    // quotient counts as 0 in the mean.
    follower.reset();
    const double startsSilent[] { 0.0, 0.5 };
    follower.adaptTimes (startsSilent, 2);
    const double d = follower.crestEstimator.smoothing;
    // From a seed of 0 the peak jumps to 0.25 while the mean square only reaches 0.25 * (1 - d),
    // so the squared crest is 1 / (1 - d).
    const double crest = 0.25 / (0.25 * (1.0 - d));
    EXPECT_DOUBLE_EQ (follower.crestEstimator.crestSquared, crest);
    // The mean divides by both samples: (0 + 0.002 / crest) / 2.
    EXPECT_DOUBLE_EQ (follower.crestEstimator.meanAttackTerm, 0.002 / crest / 2.0);
}

TEST (AdaptiveEnvelopeFollower, SilenceFromResetGivesZeroTimesAndCoefficients)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    follower.adaptAttack = true;
    follower.adaptRelease = true;
    const std::vector<double> silence (512, 0.0);
    // Silence leaves the mean square at 0, and the quotient over it must end as 0 and not NaN;
    // zero times then give zero coefficients.
    follower.adaptTimes (silence.data(), 512);

    EXPECT_EQ (follower.attackTime.load(), 0.0);
    EXPECT_EQ (follower.releaseTime.load(), 0.0);
    EXPECT_EQ (follower.attackCoefficient.load(), 0.0);
    EXPECT_EQ (follower.releaseCoefficient.load(), 0.0);
}

TEST (AdaptiveEnvelopeFollower, FrequencyChangeKeepsTheTimes)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    follower.attackTime = 3.0;
    follower.releaseTime = 250.0;
    follower.frequency = 400.0f;
    follower.updateCoefficients();

    const double w = -twoPi * 400.0 / 44100.0;
    EXPECT_EQ (follower.attackTime.load(), 3.0);
    EXPECT_EQ (follower.releaseTime.load(), 250.0);
    EXPECT_DOUBLE_EQ (follower.attackCoefficient.load(), std::exp (w / 3.0));
    EXPECT_DOUBLE_EQ (follower.releaseCoefficient.load(), std::exp (w / 250.0));
}

TEST (AdaptiveEnvelopeFollower, EmptyBlockLeavesTheTimes)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 1 });
    follower.adaptAttack = true;
    follower.adaptRelease = true;
    runSine (follower, 0.5, 1000.0, 44100.0, 0.5);
    const double attack = follower.attackTime, release = follower.releaseTime;

    const double none[] { 0.0 };
    // Two forms of empty input: a valid pointer with length 0, and a null pointer whose length
    // must be ignored.
    follower.adaptTimes (none, 0);
    follower.adaptTimes (nullptr, 64);
    EXPECT_EQ (follower.attackTime.load(), attack);
    EXPECT_EQ (follower.releaseTime.load(), release);
}

TEST (AdaptiveEnvelopeFollower, NonFiniteInputDoesNotLatchLevelsOrTimes)
{
    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        AdaptiveEnvelopeFollower follower;
        follower.mode = AdaptiveEnvelopeFollower::meanSquareMode;
        follower.prepare ({ 44100.0, 512, 2 });
        follower.adaptAttack = true;
        follower.adaptRelease = true;
        runSine (follower, 0.5, 1000.0, 44100.0, 0.5);
        const double attack = follower.attackTime, release = follower.releaseTime;

        auto block = sine (0.5, 1000.0, 44100.0, 512);
        // One bad sample among good ones must void the whole block's adaptation, so the times from
        // before it are expected unchanged.
        block[100] = bad;
        follower.adaptTimes (block.data(), 512);
        EXPECT_EQ (follower.attackTime.load(), attack);
        EXPECT_EQ (follower.releaseTime.load(), release);
        // The bad sample also goes through the level. A NaN left in a one-pole state would carry
        // into the values after it, which the next block's finite checks would catch.
        for (double x : block)
            follower.processSample (0, x);

        // The next finite block is finite and adapts again from a fresh estimate.
        const auto next = sine (0.5, 1000.0, 44100.0, 512, 512);
        follower.adaptTimes (next.data(), 512);
        for (double x : next)
            ASSERT_TRUE (std::isfinite (follower.processSample (0, x)));

        EXPECT_TRUE (std::isfinite (follower.attackTime.load()));
        EXPECT_GT (follower.releaseTime.load(), 0.0);
    }
}

TEST (AdaptiveEnvelopeFollower, SnapAndResetClearTheLevels)
{
    AdaptiveEnvelopeFollower follower;
    follower.prepare ({ 44100.0, 512, 2 });
    // The two levels lie either side of the snap threshold: 1.0e-9 is cleared and 2.0e-8 stays.
    follower.levels[0] = 1.0e-9;
    follower.levels[1] = 2.0e-8;
    follower.snapToZero();
    EXPECT_EQ (follower.getLevel (0), 0.0);
    EXPECT_EQ (follower.getLevel (1), 2.0e-8);

    // Level and estimator are both given clearly non-zero values first, so that reset has
    // something to clear.
    follower.processSample (1, 0.8);
    follower.crestEstimator.meanSquare = 0.3;
    follower.reset();
    EXPECT_EQ (follower.getLevel (1), 0.0);
    EXPECT_EQ (follower.crestEstimator.meanSquare, 0.0);
    EXPECT_EQ (follower.attackTime.load(), 1.0);
}
