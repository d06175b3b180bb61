/*
 * Checks a one-pole low-pass against the closed form exp(-2 pi fc divisor / rate) and against its
 * step response, including the return to finite output after a NaN.
 */
#include <gtest/gtest.h>

#include "dsp/DSPClient.h"
#include "dsp/DspContext.h"
#include "dsp/OnePoleLP.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>

TEST (OnePoleLP, CoefficientFollowsTheContextRateAndDivisor)
{
    DspContext context;
    OnePoleLP filter (&context);
    EXPECT_EQ (filter.getCoefficient(), 1.0f);

    struct Case { double rate; int divisor; };
    for (auto test : { Case { 44100.0, 1 }, Case { 96000.0, 1 }, Case { 96000.0, 2 } })
    {
        // Rate and divisor go into the context before setCutoff so that the coefficient reflects
        // both; 96000 with divisor 2 must act like 48000.
        stk::DSPClient::setSampleRate (context, test.rate);
        context.rateDivisor = test.divisor;
        filter.setCutoff (20.0f);
        EXPECT_NEAR (filter.getCoefficient(), std::exp (-2.0 * juce::MathConstants<double>::pi * 20.0 * test.divisor / test.rate), 1.0e-6)
            << test.rate << "/" << test.divisor;
    }
}

TEST (OnePoleLP, SettlesOnAStepAndRecoversFromNonFiniteInput)
{
    DspContext context;
    OnePoleLP filter (&context);
    filter.setCutoff (100.0f);

    // One time constant of 1/(2 pi 100) s brings it to 1 - 1/e of the step.
    const int tau = (int) std::round (44100.0 / (2.0 * juce::MathConstants<double>::pi * 100.0));
    float y = 0.0f;
    for (int i = 0; i < tau; ++i)
        y = filter.process (1.0f);
    // At 44100 Hz tau rounds to 70 samples, after which y should be near 0.632.
    EXPECT_NEAR (y, 1.0 - std::exp (-1.0), 0.01);

    filter.process (std::numeric_limits<float>::quiet_NaN());
    EXPECT_TRUE (std::isfinite (filter.process (0.5f)));
}
