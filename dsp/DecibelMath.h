#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>

// Level-to-decibel and decibel-to-gain conversions for the per-sample gain path that
// give exactly the single-precision results of the library calls, at a fraction of
// their cost. Each evaluates a double-precision approximation (table plus a short
// polynomial) far more accurate than a float; when the true value could lie on either
// side of a float rounding boundary, it falls back to the library call.
class DecibelMath
{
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

    // std::pow (10.0f, exponent).
    static float tenToThe (float exponent) noexcept
    {
        if (! (std::abs (exponent) < 30.0f))
            return std::pow (10.0f, exponent);

        const double g = twoToThe ((double) exponent * log2of10);
        const auto low = (float) (g - g * relativeTolerance);
        const auto high = (float) (g + g * relativeTolerance);
        return low == high ? low : std::pow (10.0f, exponent);
    }

    // The library route, which the fast one matches.
    static float exactLevelToDbFloat (double level) noexcept;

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

    // 2^t for |t| < 1000, within about 1e-15 relative.
    static double twoToThe (double t) noexcept
    {
        // Adding 1.5 * 2^52 rounds to a whole number of table steps, held in the low bits.
        constexpr double roundingShift = 6755399441055744.0;
        const double shifted = t * (double) expTableSize + roundingShift;
        std::int64_t whole;
        std::memcpy (&whole, &shifted, sizeof whole);
        whole -= 0x4338000000000000ll;
        const double u = (t - (shifted - roundingShift) / (double) expTableSize) * ln2; // |u| <= ln 2 / 128
        const auto index = (size_t) (whole & (expTableSize - 1));
        const auto k = (whole - (std::int64_t) index) / expTableSize;

        double p = 1.0 / 24.0;
        p = p * u + 1.0 / 6.0;
        p = p * u + 0.5;
        p = p * u + 1.0;
        p = p * u + 1.0;

        const auto scaleBits = (std::uint64_t) (k + 1023) << 52;
        double scale;
        std::memcpy (&scale, &scaleBits, sizeof scale);
        return p * tables.powerOfTwo[index] * scale;
    }

    // A float result is only taken when both ends of this interval round to it. The
    // approximations are good to about 1e-14; the intervals are wider than the library's
    // own error before its final rounding (its powf is off by up to about 1e-10), so
    // whatever the library rounds differently from the exact value goes to the library.
    static constexpr double dbTolerance = 1.0e-10;
    static constexpr double relativeTolerance = 1.0e-9;

private:
    static constexpr double ln2 = 0.69314718055994530942;
    static constexpr double ln10 = 2.30258509299404568402;
    static constexpr double log2of10 = 3.32192809488736234787;

    static constexpr int logTableBits = 6;
    static constexpr std::uint64_t logTableSize = 1u << logTableBits;
    static constexpr std::int64_t expTableSize = 64;

    struct Tables
    {
        Tables() noexcept;
        std::array<double, logTableSize> reciprocal, logOfCentre;
        std::array<double, (size_t) expTableSize> powerOfTwo;
    };

    static const Tables tables;
};
