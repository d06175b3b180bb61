#include <gtest/gtest.h>

#include "dsp/DecibelMath.h"

#include <cmath>
#include <random>

TEST (DecibelMath, ApproximationStaysFarInsideItsTolerance)
{
    std::mt19937_64 random (5);
    std::uniform_real_distribution<double> logLevel (-12.0, 6.0);

    double worst = 0.0;
    for (int i = 0; i < 200000; ++i)
    {
        const double x = std::pow (10.0, logLevel (random));
        worst = std::max (worst, std::abs (DecibelMath::naturalLog (x) - std::log (x)));
    }

    EXPECT_LT (20.0 / std::log (10.0) * worst, DecibelMath::dbTolerance / 100.0);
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
