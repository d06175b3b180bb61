/*
 * Runs two CrestFactorEstimator objects through processPair and two more through process, over
 * three consecutive blocks, and compares return values and running state exactly after each block.
 * State carries over from block to block, so the last one also shows what the bad block left
 * behind.
 */
#include <gtest/gtest.h>

#include "dsp/CrestFactorEstimator.h"

#include <cmath>
#include <limits>
#include <vector>

// Two estimators run as a pair end exactly where each run alone does, a block with a
// non-finite sample included.
TEST (CrestFactorEstimatorPair, EqualsEachAlone)
{
    CrestFactorEstimator alone[2], paired[2];
    for (auto* e : { &alone[0], &alone[1], &paired[0], &paired[1] })
        e->prepare (48000.0);

    std::vector<double> left (400), right (400);
    for (int block = 0; block < 3; ++block)
    {
        for (size_t i = 0; i < left.size(); ++i)
        {
            // The sine's phase runs on across blocks, and every 50th sample is four times as large
            // to give the left channel peaks.
            left[i] = 0.6 * std::sin (0.013 * (double) (i + 400 * (size_t) block)) * (i % 50 == 0 ? 4.0 : 1.0);
            right[i] = 0.2 * std::cos (0.07 * (double) i);
        }
        if (block == 1)
            right[10] = std::numeric_limits<double>::infinity();

        const bool a = alone[0].process (left.data(), (int) left.size());
        const bool b = alone[1].process (right.data(), (int) right.size());
        const auto [pa, pb] = CrestFactorEstimator::processPair (paired[0], paired[1], left.data(), right.data(), (int) left.size());

        EXPECT_EQ (pa, a);
        EXPECT_EQ (pb, b);
        // process reports false for the block holding the infinity and true again for the next.
        EXPECT_EQ (b, block != 1);
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (paired[ch].meanAttackTerm, alone[ch].meanAttackTerm) << block;
            EXPECT_EQ (paired[ch].meanReleaseTerm, alone[ch].meanReleaseTerm) << block;
            EXPECT_EQ (paired[ch].peakSquared, alone[ch].peakSquared) << block;
            EXPECT_EQ (paired[ch].meanSquare, alone[ch].meanSquare) << block;
        }
    }
    // Guards against estimators that agree only because they stayed at zero.
    EXPECT_GT (alone[0].meanAttackTerm, 0.0);
}
