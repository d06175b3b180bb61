/*
 * Fills the lookup tables and register constants that the inline conversions in the class read,
 * and holds the library route to decibels. The tables are built once during static initialisation
 * and are constant afterwards, so the conversions share them without any locking.
 */
#include "dsp/DecibelMath.h"

DecibelMath::Tables::Tables() noexcept
{
    for (size_t i = 0; i < logTableSize; ++i)
    {
        // The centre lies in the middle of one of 64 equal slices of [1, 2): slice 0 has 1.0078125
        // and slice 63 has 1.9921875.
        const double centre = 1.0 + ((double) i + 0.5) / (double) logTableSize;
        reciprocal[i] = 1.0 / centre;
        // The logarithm of what the rounded reciprocal inverts, not of the centre itself.
        logOfCentre[i] = -std::log (reciprocal[i]);
    }
}

const DecibelMath::Tables DecibelMath::tables;

DecibelMath::ExpTables::ExpTables() noexcept
{
    // Covers one octave in 32 steps, so entry 0 is 1 and entry 16 is the square root of 2.
    for (size_t i = 0; i < expTableSize; ++i)
        power[i] = std::exp2 ((double) i / (double) expTableSize);
}

const DecibelMath::ExpTables DecibelMath::expTables;

#if defined (__SSE2__)
DecibelMath::PairConstants::PairConstants() noexcept
    : twoTo52 (SP::broadcast (4503599627370496.0)),
      exponentBias (SP::broadcast (1023.0)),
      one (SP::broadcast (1.0)),
      third (SP::broadcast (1.0 / 3.0)),
      half (SP::broadcast (0.5)),
      sixth (SP::broadcast (1.0 / 6.0)),
      ln2 (SP::broadcast (DecibelMath::ln2)),
      dbPerNeper (SP::broadcast (20.0 / ln10)),
      floorDb (SP::broadcast (-100.0)),
      tableStepsPerDecade (SP::broadcast (log2Of10 * (double) expTableSize)),
      roundingShift (SP::broadcast (DecibelMath::roundingShift)),
      nepersPerTableStep (SP::broadcast (DecibelMath::ln2 / (double) expTableSize)),
      logIndexMask (SP::broadcastBits ((long long) (logTableSize - 1))),
      mantissaMask (SP::broadcastBits (0x000fffffffffffffll)),
      oneBits (SP::broadcastBits (0x3ff0000000000000ll)),
      wholeStepsMask (SP::broadcastBits (~(long long) (expTableSize - 1))),
      exponentBiasBits (SP::broadcastBits (1023ll << 52))
{
}

const DecibelMath::PairConstants DecibelMath::pairConstants;
#endif

float DecibelMath::exactLevelToDbFloat (double level) noexcept
{
    // A level of 0, a negative one or NaN fails the comparison and gives -100 without reaching the
    // logarithm; 1e-6 would be -120 dB and is raised to -100.
    return (float) (level > 0.0 ? std::fmax (20.0 * std::log10 (level), -100.0) : -100.0);
}
