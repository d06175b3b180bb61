#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "dsp/StereoPair.h"

// Level-to-decibel conversion for the per-sample gain path that gives exactly the
// single-precision result of the library route at about half its cost. It evaluates a
// double-precision approximation (table plus a short polynomial) far more accurate than
// a float; when the true value could lie on either side of a float rounding boundary,
// it falls back to the library call.
class DecibelMath
{
#if defined (__SSE2__)
    using SP = StereoPair;
#endif

public:
    // (float) max (20 log10 (level), -100) for level > 0; -100 otherwise.
    static float levelToDbFloat (double level) noexcept
    {
        if (! (level > 1.0e-5) || ! (level < 1.0e30))
            return exactLevelToDbFloat (level);

        const double db = (20.0 / ln10) * naturalLog (level);
        const auto low = (float) (db - dbTolerance);
        const auto high = (float) (db + dbTolerance);
        return low == high ? low : exactLevelToDbFloat (level);
    }

    // The library route, which the fast one matches.
    static float exactLevelToDbFloat (double level) noexcept;

    // 10^x in single precision, the linear gain of 20 x dB: a double-precision 2^t from a
    // table and a short polynomial (relative error below 1e-13), rounded once to float.
    // So it is 10^x correctly rounded except within 1e-13 of a tie; the library's powf is
    // one float step off at about 0.05 % of arguments, so the two differ by at most one
    // step (6e-8 of the value) there. Beyond |x| = 30 it is the library call.
    static float exp10Float (float x) noexcept
    {
        if (! (x > -30.0f && x < 30.0f))
            return std::pow (10.0f, x);

        // Adding and taking away 1.5 x 2^52 rounds t to the nearest whole number.
        const double t = (double) x * (log2Of10 * (double) expTableSize);
        const double nearest = (t + roundingShift) - roundingShift;
        const auto k = (std::int64_t) nearest;
        const double r = (t - nearest) * (ln2 / (double) expTableSize);

        // 2^(k / size) = 2^(k div size) x table[k mod size]; e^r by its Taylor series (|r| < 0.011).
        const auto bits = (std::uint64_t) ((k >> expTableBits) + 1023) << 52;
        double scale;
        std::memcpy (&scale, &bits, sizeof scale);
        const double p = r * (1.0 + r * (0.5 + r * (1.0 / 6.0 + r * (1.0 / 24.0 + r * (1.0 / 120.0)))));
        return (float) (scale * expTables.power[(size_t) (k & (std::int64_t) (expTableSize - 1))] * (1.0 + p));
    }

    // Natural logarithm of a positive normal number, within about 1e-14.
    static double naturalLog (double x) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &x, sizeof bits);
        const auto exponent = (double) ((int) ((bits >> 52) & 0x7ff) - 1023);
        const auto index = (size_t) ((bits >> (52 - logTableBits)) & (logTableSize - 1));
        bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
        double m;
        std::memcpy (&m, &bits, sizeof m);

        // m in [1, 2) times the reciprocal of its interval's centre is within 1/128 of 1.
        const double r = m * tables.reciprocal[index] - 1.0;
        double p = 1.0 / 5.0;
        p = p * r - 1.0 / 4.0;
        p = p * r + 1.0 / 3.0;
        p = p * r - 1.0 / 2.0;
        return exponent * ln2 + tables.logOfCentre[index] + (r + r * r * p);
    }

    // levelToDbPair's and exp10Pair's arithmetic for one value, the step each lane takes.
    static double levelToDbStep (double level) noexcept
    {
        std::uint64_t bits;
        std::memcpy (&bits, &level, sizeof bits);
        const double twoTo52 = 4503599627370496.0;
        std::uint64_t fieldBits = (bits >> 52) | 0x4330000000000000ull;
        double exponentField;
        std::memcpy (&exponentField, &fieldBits, sizeof exponentField);
        const double exponent = (exponentField - twoTo52) - 1023.0;
        const auto index = (size_t) ((bits >> (52 - logTableBits)) & (logTableSize - 1));
        bits = (bits & 0x000fffffffffffffull) | 0x3ff0000000000000ull;
        double m;
        std::memcpy (&m, &bits, sizeof m);

        const double r = m * tables.reciprocal[index] - 1.0;
        const double p = (1.0 / 3.0) * r - 0.5;
        const double ln = (exponent * ln2 + tables.logOfCentre[index]) + (r + (r * r) * p);
        const double db = ln * (20.0 / ln10);
        return db > -100.0 ? db : -100.0;
    }

    static double exp10Step (double x) noexcept
    {
        const double t = x * (log2Of10 * (double) expTableSize);
        const double shifted = t + roundingShift;
        const double nearest = shifted - roundingShift;
        std::uint64_t shiftedBits, shiftBits;
        const double shift = roundingShift;
        std::memcpy (&shiftedBits, &shifted, sizeof shiftedBits);
        std::memcpy (&shiftBits, &shift, sizeof shiftBits);
        const std::uint64_t k = shiftedBits - shiftBits;
        const double r = (t - nearest) * (ln2 / (double) expTableSize);

        const std::uint64_t scaleBits = ((k & ~(expTableSize - 1)) << (52 - expTableBits)) + 0x3ff0000000000000ull;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        const double power = expTables.power[(size_t) (k & (expTableSize - 1))];

        double p = 1.0 / 6.0;
        p = r * p + 0.5;
        p = r * p + 1.0;
        p = r * p;
        return (scale * power) * (1.0 + p);
    }

#if defined (__SSE2__)
    // Two levels at once (a stereo pair): max (20 log10 (level), -100) per lane for
    // 0 <= level < 1e30, through naturalLog's table and a shorter polynomial, within
    // 3e-8 dB. A gain that follows it moves by less than 4e-9 of its value, far inside
    // the float rounding of the gain itself.
    static SP::Pair levelToDbPair (SP::Pair level) noexcept
    {
        const SP::Bits bits = SP::bitsOf (level);
        // The 11 exponent bits (the sign is 0) become a double by sitting in the mantissa of 2^52.
        const SP::Pair twoTo52 = pairConstants.twoTo52;
        const SP::Pair exponentField = SP::sub (SP::fromBits (SP::orBits (SP::shiftRightBits<52> (bits), SP::bitsOf (twoTo52))), twoTo52);
        const SP::Pair exponent = SP::sub (exponentField, pairConstants.exponentBias);
        const SP::Bits indices = SP::andBits (SP::shiftRightBits<52 - logTableBits> (bits), pairConstants.logIndexMask);
        const auto low = (size_t) SP::firstBits (indices);
        const auto high = (size_t) SP::secondBits (indices);
        const SP::Pair m = SP::fromBits (SP::orBits (SP::andBits (bits, pairConstants.mantissaMask),
                                                     pairConstants.oneBits));

        const SP::Pair r = SP::sub (SP::mul (m, SP::make (tables.reciprocal[low], tables.reciprocal[high])), pairConstants.one);
        // Three terms of the series, |r| < 1/128: the rest is below 3e-9, 3e-8 dB.
        const SP::Pair p = SP::sub (SP::mul (pairConstants.third, r), pairConstants.half);
        const SP::Pair logOfCentre = SP::make (tables.logOfCentre[low], tables.logOfCentre[high]);
        const SP::Pair ln = SP::add (SP::add (SP::mul (exponent, pairConstants.ln2), logOfCentre),
                                     SP::add (r, SP::mul (SP::mul (r, r), p)));
        return SP::max (SP::mul (ln, pairConstants.dbPerNeper), pairConstants.floorDb);
    }

    // 10^x per lane for |x| <= 30, relative error below 1e-9: exp10Float's table, a
    // shorter polynomial, and no rounding to float (the caller rounds the gain).
    static SP::Pair exp10Pair (SP::Pair x) noexcept
    {
        const SP::Pair t = SP::mul (x, pairConstants.tableStepsPerDecade);
        const SP::Pair shift = pairConstants.roundingShift;
        const SP::Pair shifted = SP::add (t, shift);
        const SP::Pair nearest = SP::sub (shifted, shift);
        // shifted lies in [2^52, 2^53), where one mantissa step is 1: its bits less the
        // shift's are the whole number k, in two's complement.
        const SP::Bits k = SP::subBits (SP::bitsOf (shifted), SP::bitsOf (shift));
        const SP::Pair r = SP::mul (SP::sub (t, nearest), pairConstants.nepersPerTableStep);

        // 2^(k div size) as the exponent field: (k div size) << 52 is (k with its low bits cleared) << (52 - bits).
        const SP::Bits wholePart = SP::shiftLeftBits<52 - expTableBits> (SP::andBits (k, pairConstants.wholeStepsMask));
        const SP::Pair scale = SP::fromBits (SP::addBits (wholePart, pairConstants.exponentBiasBits));
        const auto low = (size_t) SP::firstBits (k) & (expTableSize - 1);
        const auto high = (size_t) SP::secondBits (k) & (expTableSize - 1);
        const SP::Pair power = SP::make (expTables.power[low], expTables.power[high]);

        // Three terms of the series, |r| < 0.011: the rest is below 7e-10 of the value.
        SP::Pair p = pairConstants.sixth;
        p = SP::add (SP::mul (r, p), pairConstants.half);
        p = SP::add (SP::mul (r, p), pairConstants.one);
        p = SP::mul (r, p);
        return SP::mul (SP::mul (scale, power), SP::add (pairConstants.one, p));
    }
#endif

    // A float result is only taken when both ends of this interval round to it: the
    // approximation is good to about 1e-13 dB, the library to a few double rounding steps.
    static constexpr double dbTolerance = 1.0e-10;

private:
    static constexpr double ln2 = 0.69314718055994530942;
    static constexpr double log2Of10 = 3.32192809488736234787;
    static constexpr double roundingShift = 6755399441055744.0; // 1.5 x 2^52
    static constexpr double ln10 = 2.30258509299404568402;

    static constexpr int logTableBits = 6;
    static constexpr std::uint64_t logTableSize = 1u << logTableBits;

    struct Tables
    {
        Tables() noexcept;
        std::array<double, logTableSize> reciprocal, logOfCentre;
    };

    static const Tables tables;

    static constexpr int expTableBits = 5;
    static constexpr std::uint64_t expTableSize = 1u << expTableBits;

    struct ExpTables
    {
        ExpTables() noexcept;
        std::array<double, expTableSize> power; // 2^(i / size)
    };

    static const ExpTables expTables;

#if defined (__SSE2__)
    // The pair forms' constants as whole registers in memory, built at start-up: a
    // compiler short of registers reads them as operands rather than broadcasting a
    // scalar constant again in every step.
    struct PairConstants
    {
        PairConstants() noexcept;
        SP::Pair twoTo52, exponentBias, one, third, half, sixth, ln2, dbPerNeper, floorDb,
                 tableStepsPerDecade, roundingShift, nepersPerTableStep;
        SP::Bits logIndexMask, mantissaMask, oneBits, wholeStepsMask, exponentBiasBits;
    };

    static const PairConstants pairConstants;
#endif
};
