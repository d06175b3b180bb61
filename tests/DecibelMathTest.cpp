/*
 * Compares the DecibelMath conversions between levels and decibels with the standard library. The
 * float functions must match a reference bit for bit, also at levels chosen to lie where rounding
 * is hardest, while the pair functions, tested only with SSE2, are held to error bounds. The
 * random inputs come from generators with fixed seeds, so a failure can be repeated with the same
 * values.
 */
#include <gtest/gtest.h>

#include "dsp/DecibelMath.h"

#include <algorithm>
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

    // worst is an error of the natural logarithm; times 20 / ln 10, about 8.686, it becomes an
    // error in dB.
    EXPECT_LT (20.0 / std::log (10.0) * worst, DecibelMath::dbTolerance / 100.0);
}

TEST (DecibelMath, LevelToDbMatchesTheLibraryBitForBit)
{
    std::mt19937_64 random (6);
    // Powers from 10^-7 to 10^3 are -140 to 60 dB, so about a fifth of the draws fall below the
    // -100 dB floor.
    std::uniform_real_distribution<double> logLevel (-7.0, 3.0);

    for (int i = 0; i < 2000000; ++i)
    {
        const double level = std::pow (10.0, logLevel (random));
        ASSERT_EQ (DecibelMath::levelToDbFloat (level), (float) std::fmax (20.0 * std::log10 (level), -100.0)) << level;
    }

    // EXPECT_EQ fails when either side is NaN, so the rows for NaN and -1 also demand that both
    // functions return a number.
    for (const double level : { 0.0, -1.0, 1.0e-300, 1.0e-5, 1.0, 1.0e40, (double) INFINITY, (double) NAN })
        EXPECT_EQ (DecibelMath::levelToDbFloat (level), DecibelMath::exactLevelToDbFloat (level)) << level;
}

TEST (DecibelMath, LevelsAtFloatRoundingMidpointsMatchTheLibrary)
{
    // Levels whose dB value lies halfway between two floats: there the approximation,
    // rounded on its own, picks the other neighbour about half the time, so these
    // levels prove the fallback to the library call.
    std::mt19937_64 random (7);
    std::uniform_real_distribution<float> dbRange (-99.0f, 60.0f);

    const int draws = 200000;
    int approximationAloneDiffers = 0;
    for (int i = 0; i < draws; ++i)
    {
        const float below = dbRange (random);
        // The sum of two neighbouring floats fits a double exactly, so this is the true midpoint;
        // the 100 only gives nextafter its upward direction.
        const double midpoint = 0.5 * ((double) below + (double) std::nextafter (below, 100.0f));
        const double level = std::pow (10.0, midpoint / 20.0);
        const float exact = DecibelMath::exactLevelToDbFloat (level);

        if ((float) ((20.0 / std::log (10.0)) * DecibelMath::naturalLog (level)) != exact)
            ++approximationAloneDiffers;

        ASSERT_EQ (DecibelMath::levelToDbFloat (level), exact) << level;
    }

    // Guards the test itself: if the approximation alone were wrong in fewer than a quarter of the
    // draws, the assertion above would prove little about the fallback.
    EXPECT_GT (approximationAloneDiffers, draws / 4) << "the drawn levels sit on rounding midpoints";
}

TEST (DecibelMath, GainFromDbIsTheCorrectlyRoundedPower)
{
    // Against 10^x in long double rounded once to float; the library's powf may be one
    // float step away from that, never more.
    std::mt19937_64 random (8);
    std::uniform_real_distribution<float> exponent (-5.0f, 5.0f);

    for (int i = 0; i < 300000; ++i)
    {
        const float x = exponent (random);
        const float gain = DecibelMath::exp10Float (x);
        ASSERT_EQ (gain, (float) std::pow (10.0L, (long double) x)) << x;

        const float library = std::pow (10.0f, x);
        // nextafter moves one float from gain towards library, so it equals library only if the
        // two are neighbours or the same.
        ASSERT_TRUE (gain == library || std::nextafter (gain, library) == library) << x;
    }

    // Values outside or at the edge of the random range, down to a subnormal result: 10^-45 is
    // about 0.7 of the smallest float, 1.4e-45, and rounds up to it.
    for (const float x : { -30.0f, -45.0f, 30.0f, 0.0f, -5.0f, (float) INFINITY, -(float) INFINITY })
        EXPECT_EQ (DecibelMath::exp10Float (x), (float) std::pow (10.0L, (long double) x)) << x;
    EXPECT_TRUE (std::isnan (DecibelMath::exp10Float ((float) NAN)));
}

#if defined (__SSE2__)
TEST (DecibelMath, PairFormsStayWithinTheirBoundsOverTheirWholeRange)
{
    // Each row: a range of levels (log-spaced), and the largest error allowed in dB.
    struct Row { double lowest, highest, boundDb; };
    const Row levelRows[] {
        { 1.0e-300, 0.99e-5, 0.0 }, // below the floor: exactly -100
        { 1.0e-5, 1.0e-2, 3.0e-8 },
        { 1.0e-2, 1.0, 3.0e-8 },
        { 1.0, 1.0e3, 3.0e-8 },
        { 1.0e3, 1.0e29, 3.0e-8 },
    };

    for (const auto& row : levelRows)
    {
        double worst = 0.0;
        const int steps = 40000;
        for (int i = 0; i <= steps; ++i)
        {
            const double level = row.lowest * std::pow (row.highest / row.lowest, (double) i / steps);
            double db[2];
            // The second level is about 8.7e-7 dB higher, far more than the 3e-8 bound, so swapped
            // halves of the pair would show.
            StereoPair::storeTwo (db, DecibelMath::levelToDbPair (StereoPair::make (level, level * 1.0000001)));
            const long double exact = std::max (20.0L * std::log10 ((long double) level), -100.0L);
            const long double exactHigh = std::max (20.0L * std::log10 ((long double) (level * 1.0000001)), -100.0L);
            worst = std::max (worst, (double) std::max (std::abs (db[0] - exact), std::abs (db[1] - exactHigh)));
        }
        EXPECT_LE (worst, row.boundDb) << row.lowest << " to " << row.highest;
    }

    double zeroAndSubnormal[2];
    StereoPair::storeTwo (zeroAndSubnormal, DecibelMath::levelToDbPair (StereoPair::make (0.0, 1.0e-310)));
    EXPECT_EQ (zeroAndSubnormal[0], -100.0);
    EXPECT_EQ (zeroAndSubnormal[1], -100.0);

    // 10^x, relative error, over the exponents of gains from -600 to +600 dB.
    const double exponentRows[][2] { { -30.0, -5.0 }, { -5.0, 0.0 }, { 0.0, 5.0 }, { 5.0, 30.0 } };
    for (const auto& row : exponentRows)
    {
        double worst = 0.0;
        const int steps = 40000;
        for (int i = 0; i <= steps; ++i)
        {
            const double x = row[0] + (row[1] - row[0]) * i / steps;
            double gain[2];
            // x and -x go in together, so the row from 5 to 30 also covers -30 to -5.
            StereoPair::storeTwo (gain, DecibelMath::exp10Pair (StereoPair::make (x, -x)));
            worst = std::max ({ worst, (double) std::abs (gain[0] / std::pow (10.0L, (long double) x) - 1.0L),
                                (double) std::abs (gain[1] / std::pow (10.0L, (long double) -x) - 1.0L) });
        }
        EXPECT_LE (worst, 1.0e-9) << row[0] << " to " << row[1];
    }
    double unity[2];
    StereoPair::storeTwo (unity, DecibelMath::exp10Pair (StereoPair::zero()));
    EXPECT_EQ (unity[0], 1.0);
}
#endif
