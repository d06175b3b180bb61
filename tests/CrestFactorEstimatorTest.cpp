/*
 * Checks the smoothing coefficient of CrestFactorEstimator, then the two extremes of its result: a
 * constant signal and sparse clicks.
 */
#include "dsp/CrestFactorEstimator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

TEST (CrestFactorEstimator, PreparesAPointTwoSecondOnePole)
{
    CrestFactorEstimator estimator;
    estimator.prepare (44100.0);
    // 0.2 s x 44100 = 8820 samples.
    EXPECT_DOUBLE_EQ (estimator.smoothing, std::exp (-1.0 / 8820.0));
    EXPECT_DOUBLE_EQ (estimator.oneMinusSmoothing, 1.0 - std::exp (-1.0 / 8820.0));
}

TEST (CrestFactorEstimator, ConstantSignalHasCrestFactorOne)
{
    CrestFactorEstimator estimator;
    estimator.prepare (44100.0);
    // The ratio has to be 1 well before the 8820-sample time constant has passed, and squaring
    // drops the sign.
    const std::vector<double> dc (1000, -0.4);
    ASSERT_TRUE (estimator.process (dc.data(), (int) dc.size()));

    EXPECT_NEAR (estimator.crestSquared, 1.0, 1.0e-12);
    EXPECT_NEAR (estimator.meanAttackTerm, 0.002, 1.0e-12);
    EXPECT_NEAR (estimator.meanReleaseTerm, 1.998, 1.0e-12);
}

TEST (CrestFactorEstimator, SparseClicksGiveAHighCrestFactorAndShortTerms)
{
    // One unit click every 100 samples: a peak-hold near 1 over a mean square near 0.01.
    CrestFactorEstimator estimator;
    estimator.prepare (44100.0);
    std::vector<double> clicks (44100, 0.0);
    for (size_t i = 0; i < clicks.size(); i += 100)
        clicks[i] = 1.0;

    // Three seconds are 15 time constants, enough for the mean square to settle.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE (estimator.process (clicks.data(), (int) clicks.size()));

    EXPECT_GT (estimator.crestSquared, 80.0);
    EXPECT_LT (estimator.crestSquared, 100.0);
    // At crest 1 the term is 0.002, so a squared crest above 80 has to bring it below 0.000025.
    EXPECT_LT (estimator.meanAttackTerm, 0.002 / 80.0);
}
