#include "dsp/MSmoother.h"

double MSmoother::setTime (double t)
{
    if (t > 0.0)
        time = t;

    return deriveCoefficient();
}

void MSmoother::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    deriveCoefficient();
}

double MSmoother::deriveCoefficient() noexcept
{
    // Stored at single precision; the bounds keep the step stable and never frozen.
    coefficient = (double) (float) juce::jmin (upperBound, juce::jmax (lowerBound, time));
    return coefficient;
}
