/*
 * Checks the modes four shapers are prepared with and how one spread value sets their amounts and
 * the common gain.
 */
#include <gtest/gtest.h>

#include "dsp/DspContext.h"
#include "dsp/ShaperQuad.h"

#include <cmath>

TEST (ShaperQuad, PreparesTwoClipsAndTwoFolds)
{
    DspContext context;
    ShaperQuad quad (context);
    quad.prepare ({ 48000.0, 512, 2 });

    const int modes[4] { 0, 0, 1, 1 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (quad.shaper[(size_t) i]->getShaperMode(), modes[i]) << i;
        EXPECT_EQ (quad.shaper[(size_t) i]->getAmount(), 0.0f) << i;
    }
    EXPECT_EQ (shaperDcCutoff.load(), 20.0f);
}

TEST (ShaperQuad, ParametersSpreadTheAmountsAndLowerTheGain)
{
    DspContext context;
    ShaperQuad quad (context);
    quad.prepare ({ 44100.0, 512, 2 });

    struct Case { float x; float gain; };
    // At 2 the gain is about 0.562; at 40 it has to be exactly zero, not merely small.
    for (auto test : { Case { 0.0f, 1.0f }, Case { 2.0f, std::pow (10.0f, -0.25f) }, Case { 40.0f, 0.0f } })
    {
        quad.setParameters (test.x, 0.1f, 0.2f);
        EXPECT_FLOAT_EQ (quad.outputGain, test.gain) << test.x;

        // Shapers 1 and 3 get the base amount plus 0.22 per unit, capped at 1: at 2 they reach
        // 0.54 and 0.64, at 40 both stop at 1.
        const float expected[4] { 0.1f, std::min (1.0f, 0.1f + 0.22f * test.x), 0.2f, std::min (1.0f, 0.2f + 0.22f * test.x) };
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ (quad.shaper[(size_t) i]->getAmount(), expected[i]) << test.x << " shaper " << i;
    }
}
