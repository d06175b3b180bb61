/*
 * Checks a smoother that moves its value by a fixed fraction of the remaining distance on each
 * step. setTime turns the time into that fraction, limited to 1e-6 to 0.9 in single precision, and
 * getNextValue takes the target, steps once and snaps onto it when the distance is small. The
 * sample rate given to prepare plays no part.
 */
#include "dsp/MSmoother.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
    struct TimeCase { double time; double coefficient; };

    class MSmootherTime : public ::testing::TestWithParam<TimeCase> {};
}

TEST_P (MSmootherTime, CoefficientIsTheTimeClampedAtSinglePrecision)
{
    MSmoother smoother;
    EXPECT_EQ (smoother.setTime (GetParam().time), GetParam().coefficient);
    EXPECT_EQ (smoother.getCoefficient(), GetParam().coefficient);
}

INSTANTIATE_TEST_SUITE_P (Clamp, MSmootherTime, ::testing::Values (
    TimeCase { 2.0,    (double) 0.9f },
    TimeCase { 0.9,    (double) 0.9f },
    TimeCase { 0.3,    (double) 0.3f },
    TimeCase { 0.001,  (double) 0.001f },
    TimeCase { 1.0e-6, (double) 1.0e-6f },
    TimeCase { 1.0e-9, (double) 1.0e-6f },
    TimeCase { std::numeric_limits<double>::infinity(), (double) 0.9f }));

TEST (MSmoother, NonPositiveOrNaNTimeKeepsThePreviousTime)
{
    MSmoother smoother;
    const double expected = smoother.setTime (0.25);
    ASSERT_EQ (expected, (double) 0.25f);

    // Zero is not raised to the lower limit: it is rejected like a negative time or NaN, and both
    // the time and the coefficient stay as they were.
    for (double t : { 0.0, -1.0, std::nan ("") })
    {
        EXPECT_EQ (smoother.setTime (t), expected) << t;
        EXPECT_EQ (smoother.getTime(), 0.25) << t;
    }
}

TEST (MSmoother, DefaultCoefficientHasATimeConstantOfAThousandSteps)
{
    MSmoother smoother;
    smoother.prepare ({ 48000.0, 512, 2 });
    EXPECT_EQ (smoother.getCoefficient(), (double) 0.001f);

    double v = 0.0;
    for (int i = 0; i < 1000; ++i)
        v = smoother.getNextValue (1.0);

    // The stepped value is 1 - 0.999^1000, about 0.6323, against 0.6321 for the exponential; the
    // tolerance covers that gap.
    EXPECT_NEAR (v, 1.0 - std::exp (-1.0), 2.0e-4);
}

TEST (MSmoother, GlidesNinetyPercentPerStepAndSnapsOntoTheTarget)
{
    MSmoother smoother;
    smoother.setTime (2.0);
    const double k = smoother.getCoefficient();
    const double snap = (double) 1.0e-6f;

    double reference = 0.0;
    int snappedAt = -1;

    for (int step = 1; step <= 10; ++step)
    {
        const double v = smoother.getNextValue (1.0);
        reference += (1.0 - reference) * k;

        // The distance shrinks to about a tenth per step. As 0.9f is slightly below 0.9, it is
        // still a hair above 1e-6 after step 6, which is why step 7 is allowed as well.
        if (snappedAt < 0 && std::abs (1.0 - reference) < snap)
            snappedAt = step;

        if (snappedAt < 0)
            EXPECT_EQ (v, reference) << step;
        else
            EXPECT_EQ (v, 1.0) << step;
    }

    EXPECT_NEAR (smoother.getCurrentValue(), 1.0, 0.0);
    EXPECT_GE (snappedAt, 6); // 0.1 ^ 6 is the first distance near the snap
    EXPECT_LE (snappedAt, 7);
}

TEST (MSmoother, TargetEqualToTheValueLeavesItUnchanged)
{
    MSmoother smoother;
    smoother.prepare ({ 44100.0, 256, 1 });
    smoother.setCurrentValue (0.37);

    for (int i = 0; i < 100; ++i)
        ASSERT_EQ (smoother.getNextValue (0.37), 0.37);
}

TEST (MSmoother, SampleRateHasNoEffect)
{
    MSmoother slow, fast;
    slow.prepare ({ 22050.0, 64, 1 });
    fast.prepare ({ 192000.0, 4096, 2 });

    for (int i = 0; i < 5000; ++i)
    {
        const double target = std::sin (0.01 * i);
        ASSERT_EQ (slow.getNextValue (target), fast.getNextValue (target)) << i;
    }
}
