#include "dsp/CrestFactorEstimator.h"

#include <cmath>
#include <limits>

void CrestFactorEstimator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    smoothing = std::exp (-1.0 / (newSampleRate * 0.2));
    oneMinusSmoothing = 1.0 - smoothing;
}

// One block's running values in locals, written back at the end.
struct CrestFactorEstimator::Run
{
    explicit Run (CrestFactorEstimator& e, const double* samples) noexcept
        : estimator (e), smoothing (e.smoothing), oneMinusSmoothing (e.oneMinusSmoothing),
          twiceAttackReference (2.0 * e.attackReference), twiceReleaseReference (2.0 * e.releaseReference)
    {
        // A fresh estimate starts from the first sample's square (never a negative value).
        const double firstSquare = samples[0] * samples[0];

        if (e.peakSquared == 0.0)
            e.peakSquared = firstSquare;

        if (e.meanSquare == 0.0)
            e.meanSquare = firstSquare;

        peakSquared = e.peakSquared;
        meanSquare = e.meanSquare;
        crestSquared = e.crestSquared;
        attackTerm = e.attackTerm;
        releaseTerm = e.releaseTerm;
    }

    void step (double x) noexcept
    {
        const double sq = x * x;
        // fmax without the library call; NaN operands keep their fmax meaning.
        const double decayed = peakSquared * smoothing + oneMinusSmoothing * sq;
        peakSquared = std::isnan (decayed) ? sq : (std::isnan (sq) || decayed > sq ? decayed : sq);
        meanSquare = meanSquare * smoothing + oneMinusSmoothing * sq;

        // A negative or undefined quotient counts as 0 (no crest factor for this sample).
        const double quotient = peakSquared / meanSquare;
        crestSquared = quotient > 0.0 && quotient < HUGE_VAL ? quotient : 0.0;

        if (crestSquared > 0.0)
        {
            attackTerm = twiceAttackReference / crestSquared;
            releaseTerm = twiceReleaseReference / crestSquared - attackTerm;
            attackSum += attackTerm;
            releaseSum += releaseTerm;
        }
    }

    bool finish (int numSamples) noexcept
    {
        auto& e = estimator;
        e.peakSquared = peakSquared;
        e.meanSquare = meanSquare;
        e.crestSquared = crestSquared;
        e.attackTerm = attackTerm;
        e.releaseTerm = releaseTerm;

        // A long silence decays both squares into the subnormal range, where a thread without
        // flush-to-zero would crawl: end them at 0, as flush-to-zero itself does.
        constexpr double smallestNormal = std::numeric_limits<double>::min();
        if (std::abs (e.peakSquared) < smallestNormal)
            e.peakSquared = 0.0;
        if (std::abs (e.meanSquare) < smallestNormal)
            e.meanSquare = 0.0;

        if (! (std::isfinite (e.peakSquared) && std::isfinite (e.meanSquare)))
        {
            e.reset();
            e.crestSquared = e.attackTerm = e.releaseTerm = 0.0;
            e.meanAttackTerm = e.meanReleaseTerm = 0.0;
            return false;
        }

        e.meanAttackTerm = attackSum / numSamples;
        e.meanReleaseTerm = releaseSum / numSamples;
        return true;
    }

    CrestFactorEstimator& estimator;
    const double smoothing, oneMinusSmoothing, twiceAttackReference, twiceReleaseReference;
    double peakSquared, meanSquare, crestSquared, attackTerm, releaseTerm;
    double attackSum = 0.0, releaseSum = 0.0;
};

bool CrestFactorEstimator::process (const double* samples, int numSamples) noexcept
{
    if (samples == nullptr || numSamples <= 0)
        return false;

    Run run (*this, samples);
    for (int i = 0; i < numSamples; ++i)
        run.step (samples[i]);

    return run.finish (numSamples);
}

std::pair<bool, bool> CrestFactorEstimator::processPair (CrestFactorEstimator& first, CrestFactorEstimator& second,
                                                         const double* firstSamples, const double* secondSamples,
                                                         int numSamples) noexcept
{
    if (firstSamples == nullptr || secondSamples == nullptr || numSamples <= 0)
        return { first.process (firstSamples, numSamples), second.process (secondSamples, numSamples) };

    // Two independent recurrences in one loop: each waits less on its own.
    Run a (first, firstSamples), b (second, secondSamples);
    for (int i = 0; i < numSamples; ++i)
    {
        a.step (firstSamples[i]);
        b.step (secondSamples[i]);
    }

    const bool firstValid = a.finish (numSamples);
    return { firstValid, b.finish (numSamples) };
}
