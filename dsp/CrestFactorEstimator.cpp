#include "dsp/CrestFactorEstimator.h"
#include "dsp/StereoPair.h"

#include <cmath>
#include <limits>

// Has to run before the first block: with both smoothing factors still 0 the mean square stays 0,
// no quotient is valid and the mean terms come out as 0. The running peak and mean are not cleared
// here.
void CrestFactorEstimator::prepare (double newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    // At 48000 Hz the 0.2 s span 9600 samples, so the factor is exp (-1 / 9600), about 0.999896.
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
        attackTerm = e.attackTerm;
        releaseTerm = e.releaseTerm;
    }

    void step (double x) noexcept
    {
        const double sq = x * x;
        // fmax without the library call: a NaN square makes the decayed value NaN as well.
        const double decayed = peakSquared * smoothing + oneMinusSmoothing * sq;
        peakSquared = decayed > sq ? decayed : sq;
        meanSquare = meanSquare * smoothing + oneMinusSmoothing * sq;

        // The inverse of the crest factor, one division for both terms. A negative or
        // undefined one counts as no crest factor for this sample.
        const double inverse = meanSquare / peakSquared;

        if (inverse > 0.0 && inverse < HUGE_VAL)
        {
            attackTerm = twiceAttackReference * inverse;
            releaseTerm = twiceReleaseReference * inverse - attackTerm;
            attackSum += attackTerm;
            releaseSum += releaseTerm;
        }
    }

    bool finish (int numSamples) noexcept
    {
        auto& e = estimator;
        e.peakSquared = peakSquared;
        e.meanSquare = meanSquare;

        // Only the latest sample's crest factor is kept, so it is divided out once.
        const double quotient = peakSquared / meanSquare;
        e.crestSquared = quotient > 0.0 && quotient < HUGE_VAL ? quotient : 0.0;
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
    double peakSquared, meanSquare, attackTerm, releaseTerm;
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
    int i = 0;

   #if defined (__SSE2__)
    // Both in one register: Run::step lane by lane, the same arithmetic, so the same bits.
    {
        using SP = StereoPair;
        const SP::Pair smoothing = SP::make (a.smoothing, b.smoothing);
        const SP::Pair oneMinusSmoothing = SP::make (a.oneMinusSmoothing, b.oneMinusSmoothing);
        const SP::Pair twiceAttack = SP::make (a.twiceAttackReference, b.twiceAttackReference);
        const SP::Pair twiceRelease = SP::make (a.twiceReleaseReference, b.twiceReleaseReference);
        const SP::Pair zero = SP::zero();
        const SP::Pair infinity = SP::broadcast (HUGE_VAL);
        SP::Pair peakSquared = SP::make (a.peakSquared, b.peakSquared);
        SP::Pair meanSquare = SP::make (a.meanSquare, b.meanSquare);
        SP::Pair attackTerm = SP::make (a.attackTerm, b.attackTerm);
        SP::Pair releaseTerm = SP::make (a.releaseTerm, b.releaseTerm);
        SP::Pair attackSum = SP::make (a.attackSum, b.attackSum);
        SP::Pair releaseSum = SP::make (a.releaseSum, b.releaseSum);

        for (; i < numSamples; ++i)
        {
            const SP::Pair x = SP::load (firstSamples, secondSamples, i);
            const SP::Pair sq = SP::mul (x, x);
            const SP::Pair decayed = SP::add (SP::mul (peakSquared, smoothing), SP::mul (oneMinusSmoothing, sq));
            peakSquared = SP::max (decayed, sq); // decayed where greater, else the square, as above
            meanSquare = SP::add (SP::mul (meanSquare, smoothing), SP::mul (oneMinusSmoothing, sq));

            const SP::Pair inverse = SP::div (meanSquare, peakSquared);
            const SP::Pair valid = SP::bitAnd (SP::greater (inverse, zero), SP::less (inverse, infinity));

            // Invalid lanes keep their terms and add nothing (adding 0 leaves a sum as it is).
            const SP::Pair attack = SP::mul (twiceAttack, inverse);
            const SP::Pair release = SP::sub (SP::mul (twiceRelease, inverse), attack);
            attackTerm = SP::select (valid, attack, attackTerm);
            releaseTerm = SP::select (valid, release, releaseTerm);
            attackSum = SP::add (attackSum, SP::bitAnd (valid, attack));
            releaseSum = SP::add (releaseSum, SP::bitAnd (valid, release));
        }

        const auto unpack = [] (SP::Pair value, double& lane0, double& lane1)
        {
            SP::storeFirst (&lane0, value);
            SP::storeSecond (&lane1, value);
        };
        unpack (peakSquared, a.peakSquared, b.peakSquared);
        unpack (meanSquare, a.meanSquare, b.meanSquare);
        unpack (attackTerm, a.attackTerm, b.attackTerm);
        unpack (releaseTerm, a.releaseTerm, b.releaseTerm);
        unpack (attackSum, a.attackSum, b.attackSum);
        unpack (releaseSum, a.releaseSum, b.releaseSum);
    }
   #endif

    for (; i < numSamples; ++i)
    {
        a.step (firstSamples[i]);
        b.step (secondSamples[i]);
    }

    const bool firstValid = a.finish (numSamples);
    return { firstValid, b.finish (numSamples) };
}
