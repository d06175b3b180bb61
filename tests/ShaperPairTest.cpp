/*
 * Checks how a pair of shapers is prepared and how its two parameters are handed out.
 */
#include <gtest/gtest.h>

#include "dsp/DspContext.h"
#include "dsp/ShaperPair.h"

#include <cmath>

TEST (ShaperPair, PreparesAFoldAndAClipAtItsCutoff)
{
    DspContext context;
    ShaperPair pair (context);
    // Set to a different value first, so that the 20 read back below can only come from prepare.
    shaperDcCutoff = 3.0f;
    pair.prepare ({ 44100.0, 512, 2 }, 0.0f);

    EXPECT_EQ (pair.getValue(), 0.0f);
    EXPECT_EQ (pair.shaper[0]->getShaperMode(), 1);
    EXPECT_EQ (pair.shaper[1]->getShaperMode(), 0);
    EXPECT_EQ (shaperDcCutoff.load(), 20.0f);

    // One-pole coefficient for 20 Hz at 44100 Hz, about 0.99715.
    const float expected = std::exp (-2.0f * 3.14159265f * 20.0f / 44100.0f);
    for (auto& shaper : pair.shaper)
    {
        EXPECT_EQ (shaper->getAmount(), 0.0f);
        EXPECT_EQ (shaper->getSampleFunction(), &Z_283::processSample);
        EXPECT_FLOAT_EQ (shaper->getDcFilter (0).getCoefficient(), expected);
        EXPECT_FLOAT_EQ (shaper->getDcFilter (1).getCoefficient(), expected);
    }

    // The arguments cross over: the first goes to shaper 1, the second to shaper 0.
    pair.setParameters (0.023f, 0.5f);
    EXPECT_EQ (pair.shaper[0]->getAmount(), 0.5f);
    EXPECT_EQ (pair.shaper[1]->getAmount(), 0.023f);
}
