#include "dsp/CrestFactorEstimator.h"
#include "dsp/StereoPair.h"

#include <cmath>
#include <limits>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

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
        const auto pair = [] (double lane0, double lane1) { return _mm_set_pd (lane1, lane0); };
        const __m128d smoothing = pair (a.smoothing, b.smoothing);
        const __m128d oneMinusSmoothing = pair (a.oneMinusSmoothing, b.oneMinusSmoothing);
        const __m128d twiceAttack = pair (a.twiceAttackReference, b.twiceAttackReference);
        const __m128d twiceRelease = pair (a.twiceReleaseReference, b.twiceReleaseReference);
        const __m128d zero = _mm_setzero_pd();
        const __m128d infinity = _mm_set1_pd (HUGE_VAL);
        __m128d peakSquared = pair (a.peakSquared, b.peakSquared);
        __m128d meanSquare = pair (a.meanSquare, b.meanSquare);
        __m128d attackTerm = pair (a.attackTerm, b.attackTerm);
        __m128d releaseTerm = pair (a.releaseTerm, b.releaseTerm);
        __m128d attackSum = pair (a.attackSum, b.attackSum);
        __m128d releaseSum = pair (a.releaseSum, b.releaseSum);

        for (; i < numSamples; ++i)
        {
            const __m128d x = pair (firstSamples[i], secondSamples[i]);
            const __m128d sq = _mm_mul_pd (x, x);
            const __m128d decayed = _mm_add_pd (_mm_mul_pd (peakSquared, smoothing), _mm_mul_pd (oneMinusSmoothing, sq));
            peakSquared = _mm_max_pd (decayed, sq); // decayed where greater, else the square, as above
            meanSquare = _mm_add_pd (_mm_mul_pd (meanSquare, smoothing), _mm_mul_pd (oneMinusSmoothing, sq));

            const __m128d inverse = _mm_div_pd (meanSquare, peakSquared);
            const __m128d valid = _mm_and_pd (_mm_cmpgt_pd (inverse, zero), _mm_cmplt_pd (inverse, infinity));

            // Invalid lanes keep their terms and add nothing (adding 0 leaves a sum as it is).
            const __m128d attack = _mm_mul_pd (twiceAttack, inverse);
            const __m128d release = _mm_sub_pd (_mm_mul_pd (twiceRelease, inverse), attack);
            attackTerm = StereoPair::select (valid, attack, attackTerm);
            releaseTerm = StereoPair::select (valid, release, releaseTerm);
            attackSum = _mm_add_pd (attackSum, _mm_and_pd (valid, attack));
            releaseSum = _mm_add_pd (releaseSum, _mm_and_pd (valid, release));
        }

        const auto unpack = [] (__m128d value, double& lane0, double& lane1)
        {
            _mm_storel_pd (&lane0, value);
            _mm_storeh_pd (&lane1, value);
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
