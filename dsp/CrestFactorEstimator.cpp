#include "dsp/CrestFactorEstimator.h"

#include <cmath>
#include <limits>

void CrestFactorEstimator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    smoothing = std::exp (-1.0 / (newSampleRate * 0.2));
    oneMinusSmoothing = 1.0 - smoothing;
}

bool CrestFactorEstimator::process (const double* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return false;

    // A fresh estimate starts from the first sample's square (never a negative value).
    const double firstSquare = samples[0] * samples[0];

    if (peakSquared == 0.0)
        peakSquared = firstSquare;

    if (meanSquare == 0.0)
        meanSquare = firstSquare;

    double attackSum = 0.0;
    double releaseSum = 0.0;

    for (int i = 0; i < numSamples; ++i)
    {
        const double sq = samples[i] * samples[i];
        peakSquared = std::fmax (peakSquared * smoothing + oneMinusSmoothing * sq, sq);
        meanSquare = meanSquare * smoothing + oneMinusSmoothing * sq;

        // A negative or undefined quotient counts as 0 (no crest factor for this sample).
        const double quotient = peakSquared / meanSquare;
        crestSquared = quotient > 0.0 && quotient < HUGE_VAL ? quotient : 0.0;

        if (crestSquared > 0.0)
        {
            attackTerm = 2.0 * attackReference / crestSquared;
            releaseTerm = 2.0 * releaseReference / crestSquared - attackTerm;
            attackSum += attackTerm;
            releaseSum += releaseTerm;
        }
    }

    // A long silence decays both squares into the subnormal range, where a thread without
    // flush-to-zero would crawl: end them at 0, as flush-to-zero itself does.
    constexpr double smallestNormal = std::numeric_limits<double>::min();
    if (std::abs (peakSquared) < smallestNormal)
        peakSquared = 0.0;
    if (std::abs (meanSquare) < smallestNormal)
        meanSquare = 0.0;

    if (! (std::isfinite (peakSquared) && std::isfinite (meanSquare)))
    {
        reset();
        crestSquared = attackTerm = releaseTerm = 0.0;
        meanAttackTerm = meanReleaseTerm = 0.0;
        return false;
    }

    meanAttackTerm = attackSum / numSamples;
    meanReleaseTerm = releaseSum / numSamples;
    return true;
}
