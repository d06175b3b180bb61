/*
 * Turns the rate, frequency and time settings into the coefficients used by the follower step.
 */
#include "dsp/LevelDetector.h"

void LevelDetector::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate of zero or less keeps the previous one, because updateCoefficients divides by it.
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;

    updateCoefficients();
    reset();
}

void LevelDetector::updateCoefficients() noexcept
{
    const double w = (double) frequency.load() * -juce::MathConstants<double>::twoPi / sampleRate.load();
    omega = w;
    attackCoefficient = coefficientFor (w, attackTime);
    releaseCoefficient = coefficientFor (w, releaseTime);
}
