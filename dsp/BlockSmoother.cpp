/*
 * Loads pass-through coefficients and the rate, leaving the smoother's history untouched.
 */
#include "dsp/BlockSmoother.h"

void BlockSmoother::initialise (double newSampleRate) noexcept
{
    b0 = 1.0;
    a1 = 0.0;
    sampleRate = newSampleRate;
}
