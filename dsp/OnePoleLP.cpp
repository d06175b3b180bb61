/*
 * Blends each input with the previous output, weighted by the coefficient that setCutoff computes;
 * until setCutoff is called the coefficient is 1, so process repeats the stored state for finite
 * input.
 */
#include "dsp/OnePoleLP.h"

#include "dsp/DspContext.h"

#include <cmath>

OnePoleLP::OnePoleLP (const DspContext* contextToUse)
    : context (contextToUse)
{
}

OnePoleLP::~OnePoleLP() = default;

void OnePoleLP::setCutoff (float hz) noexcept
{
    const float rate = (float) (context != nullptr ? context->getEffectiveRate() : 44100.0);
    coefficient = std::exp (-2.0f * 3.14159265f * hz / rate);
}

float OnePoleLP::process (float x) noexcept
{
    const double next = (double) ((1.0f - coefficient) * x) + (double) (coefficient * state);
    // A non-finite input would stay in the state for good.
    state = std::isfinite (next) ? (float) next : 0.0f;
    return state;
}
