#include <gtest/gtest.h>

#include "dsp/DecibelMath.h"

#include <cmath>
#include <random>

TEST (DecibelMath, ApproximationsStayFarInsideTheirTolerances)
{
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> logLevel (-12.0, 6.0), exponent (-40.0, 40.0);

    double worstLog = 0.0, worstExp = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double x = std::pow (10.0, logLevel (random));
        worstLog = std::max (worstLog, std::abs (DecibelMath::naturalLog (x) - std::log (x)));
        const double t = exponent (random);
        worstExp = std::max (worstExp, std::abs (DecibelMath::twoToThe (t) / std::exp2 (t) - 1.0));
    }

    EXPECT_LT (20.0 / std::log (10.0) * worstLog, DecibelMath::dbTolerance / 100.0);
    EXPECT_LT (worstExp, DecibelMath::relativeTolerance / 100.0);
}

TEST (DecibelMath, LevelToDbMatchesTheLibraryBitForBit)
{
    std::mt19937_64 random (6);
    std::uniform_real_distribution<double> logLevel (-7.0, 3.0);

    for (int i = 0; i < 2000000; ++i)
    {
        const double level = std::pow (10.0, logLevel (random));
        ASSERT_EQ (DecibelMath::levelToDbFloat (level), (float) std::fmax (20.0 * std::log10 (level), -100.0)) << level;
    }

    for (const double level : { 0.0, -1.0, 1.0e-300, 1.0e-5, 1.0, 1.0e40, (double) INFINITY, (double) NAN })
        EXPECT_EQ (DecibelMath::levelToDbFloat (level), DecibelMath::exactLevelToDbFloat (level)) << level;
}

TEST (DecibelMath, TenToTheMatchesTheLibraryBitForBit)
{
    // Every float in a stretch, then random values over the range the gains use.
    for (float y = -0.52f; y < -0.5f; y = std::nextafter (y, 1.0f))
        ASSERT_EQ (DecibelMath::tenToThe (y), std::pow (10.0f, y)) << y;

    std::mt19937 random (7);
    std::uniform_real_distribution<float> exponent (-5.0f, 5.0f);
    for (int i = 0; i < 2000000; ++i)
    {
        const float y = exponent (random);
        ASSERT_EQ (DecibelMath::tenToThe (y), std::pow (10.0f, y)) << y;
    }

    for (const float y : { -45.0f, 40.0f, INFINITY, -INFINITY })
        EXPECT_EQ (DecibelMath::tenToThe (y), std::pow (10.0f, y)) << y;
}
