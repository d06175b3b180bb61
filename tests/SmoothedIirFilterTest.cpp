/*
 * Checks a recursive filter whose coefficients creep toward their targets, partly against an
 * independently written fixed biquad. Tests that need steady coefficients prepare, set the
 * coefficients and then run settle, since the new ones would otherwise still be gliding while the
 * output is compared. Other tests cover the untouched filter, the glide itself, bypassing and the
 * state left after a block.
 */
#include "dsp/SmoothedIirFilter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
    const juce::dsp::ProcessSpec spec44k { 44100.0, 512, 2 };

    std::vector<double> noise (size_t n, int seed)
    {
        juce::Random random (seed);
        std::vector<double> v (n);
        for (auto& x : v)
            x = random.nextDouble() * 2.0 - 1.0;
        return v;
    }

    // Plain direct-form-I biquad with fixed coefficients, as an independent reference.
    std::vector<double> referenceBiquad (const std::array<double, 6>& c, const std::vector<double>& x)
    {
        // The six coefficients come in the order b0, b1, b2, a0, a1, a2, so index 3 divides the
        // rest.
        const double b0 = c[0] / c[3], b1 = c[1] / c[3], b2 = c[2] / c[3], a1 = c[4] / c[3], a2 = c[5] / c[3];
        std::vector<double> y (x.size());
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;

        for (size_t i = 0; i < x.size(); ++i)
        {
            y[i] = b0 * x[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
            // The older value must take over before the newer one is overwritten, or x2 and y2
            // would repeat x1 and y1.
            x2 = x1; x1 = x[i]; y2 = y1; y1 = y[i];
        }

        return y;
    }

    // Runs silence until every coefficient has snapped onto its target.
    void settle (SmoothedIirFilter& filter)
    {
        // Eight blocks of 4096 make 32768 steps. At 0.001 of the remaining gap a step, 0.999^32768
        // leaves about 6e-15 of it, small enough to snap. Silent input also keeps a fresh filter's
        // state at zero.
        std::vector<double> silence (4096, 0.0);
        for (int i = 0; i < 8; ++i)
            filter.process (silence.data(), silence.data(), silence.size());
    }
}

TEST (SmoothedIirFilter, NewFilterIsFirstOrderPassThrough)
{
    SmoothedIirFilter filter;
    EXPECT_EQ (filter.getOrder(), 1u);

    const auto x = noise (300, 1);
    std::vector<double> y (x.size());
    filter.process (x.data(), y.data(), x.size());
    EXPECT_EQ (y, x);
}

TEST (SmoothedIirFilter, NormalisesByA0AndZeroA0GivesZeroTargets)
{
    SmoothedIirFilter filter;
    // Dividing by a0 = 2 gives 1, 2, 3, -0.5 and 0.25. a0 itself has no target, which leaves five.
    filter.setCoefficients (2.0, 4.0, 6.0, 2.0, -1.0, 0.5);
    const double expected[] { 1.0, 2.0, 3.0, -0.5, 0.25 };
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (filter.getTargetCoefficient (k), expected[k]) << k;

    filter.setCoefficients (2.0, 4.0, 6.0, 0.0, -1.0, 0.5);
    for (size_t k = 0; k < 5; ++k)
        EXPECT_EQ (filter.getTargetCoefficient (k), 0.0) << k;
}

TEST (SmoothedIirFilter, SettledFilterMatchesAPlainBiquad)
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (44100.0, 800.0, 0.9);
    SmoothedIirFilter filter;
    filter.prepare (spec44k);
    filter.setCoefficients (c);
    settle (filter);

    EXPECT_EQ (filter.getOrder(), 2u);
    // Smoothers keep the six-coefficient numbering while targets drop a0: smoother 4 pairs with
    // target 3, smoother 5 with target 4, and index 3 is skipped.
    for (size_t k : { 0u, 1u, 2u, 4u, 5u })
        EXPECT_EQ (filter.getSmoother (k).getCurrentValue(), filter.getTargetCoefficient (k < 4 ? k : k - 1)) << k;

    const auto x = noise (2000, 2);
    std::vector<double> y (x.size());
    filter.process (x.data(), y.data(), x.size());
    const auto reference = referenceBiquad (c, x);

    for (size_t i = 0; i < x.size(); ++i)
        ASSERT_NEAR (y[i], reference[i], 1.0e-12) << i;
}

TEST (SmoothedIirFilter, GlidesFromPassThroughAfterPreparation)
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (44100.0, 100.0, 0.707);
    SmoothedIirFilter filter;
    filter.prepare (spec44k);
    filter.setCoefficients (c);

    std::vector<double> step (1000, 1.0);
    filter.process (step.data(), step.data(), step.size());

    // The first samples pass almost unfiltered although the target is a 100 Hz low-pass,
    EXPECT_NEAR (step[0], 1.0, 1.0e-3);
    // Eleven samples cover 1 - 0.999^11, about 1.1 percent of the way.
    EXPECT_GT (step[10], 0.98);

    // after a thousand samples each coefficient has covered 1 - 0.999^1000 of its way,
    const double covered = 1.0 - std::pow (1.0 - (double) 0.001f, 1000);
    // b0 starts at 1 and a1 at 0, the pass-through values. The step is the float 0.001f widened to
    // double; a plain 0.001 would shift the result by about 1.7e-8, beyond the tolerance.
    EXPECT_NEAR (filter.getSmoother (0).getCurrentValue(), 1.0 + (c[0] / c[3] - 1.0) * covered, 1.0e-9);
    EXPECT_NEAR (filter.getSmoother (4).getCurrentValue(), (c[4] / c[3]) * covered, 1.0e-9);

    // and the low-pass ends at unity DC gain with its targets reached.
    std::vector<double> rest (40000, 1.0);
    filter.process (rest.data(), rest.data(), rest.size());
    EXPECT_EQ (filter.getSmoother (0).getCurrentValue(), filter.getTargetCoefficient (0));
    EXPECT_NEAR (rest.back(), 1.0, 1.0e-6);
}

TEST (SmoothedIirFilter, BypassedFlagPassesInputWhileTheStateRuns)
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeHighPass (44100.0, 500.0, 0.707);
    SmoothedIirFilter filter;
    filter.prepare (spec44k);
    filter.setCoefficients (c);
    settle (filter);
    filter.bypassed = true;

    const auto x = noise (256, 3);
    std::vector<double> y (x.size());
    filter.process (x.data(), y.data(), x.size());
    EXPECT_EQ (y, x);
    // If bypassing skipped the recursion, the state would still be the zero that settle left.
    EXPECT_NE (filter.getState (0), 0.0);
}

TEST (SmoothedIirFilter, TinyAndNonFiniteStatesAreZeroAfterTheBlock)
{
    const auto c = juce::dsp::IIR::ArrayCoefficients<double>::makeLowPass (44100.0, 1000.0, 0.707);

    for (double bad : { std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
    {
        SmoothedIirFilter filter;
        filter.prepare (spec44k);
        filter.setCoefficients (c);
        settle (filter);

        auto x = noise (64, 4);
        // The recursion would carry this one bad sample into the states that follow. Zeroing them
        // at the end of the block confines the damage to it, so the next block is finite.
        x[10] = bad;
        filter.process (x.data(), x.data(), x.size());
        EXPECT_EQ (filter.getState (0), 0.0);
        EXPECT_EQ (filter.getState (1), 0.0);

        auto next = noise (64, 5);
        filter.process (next.data(), next.data(), next.size());
        for (double v : next)
            ASSERT_TRUE (std::isfinite (v));
    }

    // A decaying tail ends in exact zeros rather than subnormals.
    SmoothedIirFilter filter;
    filter.prepare (spec44k);
    filter.setCoefficients (c);
    settle (filter);
    std::vector<double> tail (4096, 0.0);
    // The poles shrink the tail by about 0.904 a sample, which leaves something near 1e-185 after
    // 4096, so an exact zero shows that tiny states are cleared.
    tail[0] = 1.0e-6;
    filter.process (tail.data(), tail.data(), tail.size());
    EXPECT_EQ (filter.getState (0), 0.0);
    EXPECT_EQ (filter.getState (1), 0.0);
}
