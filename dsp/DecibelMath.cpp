/*
 * Fills the constant tables and registers behind the inline conversions and supplies the library
 * route they fall back on. They are built during static initialisation, so a static initialiser
 * elsewhere that converts a level may run before they are filled.
 */
#include "dsp/DecibelMath.h"

DecibelMath::Tables::Tables() noexcept
{
    for (size_t i = 0; i < logTableSize; ++i)
    {
        // The first of the 64 intervals has its centre at 1 + 0.5 / 64 = 1.0078125.
        const double centre = 1.0 + ((double) i + 0.5) / (double) logTableSize;
        reciprocal[i] = 1.0 / centre;
        // The logarithm of what the rounded reciprocal inverts, not of the centre itself.
        logOfCentre[i] = -std::log (reciprocal[i]);
    }
}

const DecibelMath::Tables DecibelMath::tables;

DecibelMath::ExpTables::ExpTables() noexcept
{
    for (size_t i = 0; i < expTableSize; ++i)
        power[i] = std::exp2 ((double) i / (double) expTableSize);
}

const DecibelMath::ExpTables DecibelMath::expTables;

#if defined (__SSE2__)
DecibelMath::PairConstants::PairConstants() noexcept
    : twoTo52 (_mm_set1_pd (4503599627370496.0)),
      exponentBias (_mm_set1_pd (1023.0)),
      one (_mm_set1_pd (1.0)),
      third (_mm_set1_pd (1.0 / 3.0)),
      half (_mm_set1_pd (0.5)),
      sixth (_mm_set1_pd (1.0 / 6.0)),
      ln2 (_mm_set1_pd (DecibelMath::ln2)),
      dbPerNeper (_mm_set1_pd (20.0 / ln10)),
      floorDb (_mm_set1_pd (-100.0)),
      tableStepsPerDecade (_mm_set1_pd (log2Of10 * (double) expTableSize)),
      roundingShift (_mm_set1_pd (DecibelMath::roundingShift)),
      nepersPerTableStep (_mm_set1_pd (DecibelMath::ln2 / (double) expTableSize)),
      logIndexMask (_mm_set1_epi64x ((long long) (logTableSize - 1))),
      mantissaMask (_mm_set1_epi64x (0x000fffffffffffffll)),
      oneBits (_mm_set1_epi64x (0x3ff0000000000000ll)),
      wholeStepsMask (_mm_set1_epi64x (~(long long) (expTableSize - 1))),
      exponentBiasBits (_mm_set1_epi64x (1023ll << 52))
{
}

const DecibelMath::PairConstants DecibelMath::pairConstants;
#endif

float DecibelMath::exactLevelToDbFloat (double level) noexcept
{
    // Zero, negative and NaN levels fail the comparison and give -100; a level of 1e-6 is -120 dB
    // and is raised to -100.
    return (float) (level > 0.0 ? std::fmax (20.0 * std::log10 (level), -100.0) : -100.0);
}
