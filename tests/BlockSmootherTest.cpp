/*
 * Checks that BlockSmoother takes its first input as its state, when new and after reset, and here
 * returns inputs unchanged.
 */
#include "dsp/BlockSmoother.h"

#include <gtest/gtest.h>

TEST (BlockSmoother, FirstStepStartsFromItsInputAndPassThroughFollowsTheNewest)
{
    BlockSmoother smoother;
    smoother.initialise (48000.0);
    EXPECT_EQ (smoother.getSampleRate(), 48000.0);

    for (double v : { 0.25, 0.7, -0.1 })
        EXPECT_EQ (smoother.process (v), v);

    smoother.reset();
    EXPECT_EQ (smoother.process (3.0), 3.0);
    EXPECT_EQ (smoother.getState(), 3.0);
}
