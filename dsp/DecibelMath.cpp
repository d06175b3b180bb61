#include "dsp/DecibelMath.h"

DecibelMath::Tables::Tables() noexcept
{
    for (size_t i = 0; i < logTableSize; ++i)
    {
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

float DecibelMath::exactLevelToDbFloat (double level) noexcept
{
    return (float) (level > 0.0 ? std::fmax (20.0 * std::log10 (level), -100.0) : -100.0);
}
