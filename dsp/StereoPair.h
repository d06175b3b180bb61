#pragma once

// A stereo pair in one SSE2 register, lane 0 the first channel and lane 1 the second: the
// operations the pair kernels use, each one instruction (or the one fixed sequence) so a
// kernel reads like its scalar step. Each pair kernel keeps its scalar step beside it and
// does, lane by lane, exactly that step's arithmetic in the same order (no fused or
// regrouped operations), so a pair gives the bits of two mono runs.
#if defined (__SSE2__)
 #include <emmintrin.h>
 #include <cstdint>

struct StereoPair
{
    using Pair = __m128d;
    using Bits = __m128i; // the same lanes seen as 64-bit integers

    //==============================================================================
    static Pair make (double first, double second) noexcept { return _mm_set_pd (second, first); }
    static Pair broadcast (double value) noexcept { return _mm_set1_pd (value); }
    static Pair zero() noexcept { return _mm_setzero_pd(); }

    static double first (Pair pair) noexcept { return _mm_cvtsd_f64 (pair); }
    static double second (Pair pair) noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (pair, pair)); }

    // Index: the caller's own loop counter type, so no conversion is added to its loop.
    template <typename Index>
    static Pair load (const double* first, const double* second, Index index) noexcept
    {
        return _mm_set_pd (second[index], first[index]);
    }

    template <typename Index>
    static void store (Pair pair, double* first, double* second, Index index) noexcept
    {
        _mm_storel_pd (first + index, pair);
        _mm_storeh_pd (second + index, pair);
    }

    static void storeFirst (double* destination, Pair pair) noexcept { _mm_storel_pd (destination, pair); }
    static void storeSecond (double* destination, Pair pair) noexcept { _mm_storeh_pd (destination, pair); }

    // Two neighbouring samples of one channel, and the swap between that layout and pairs:
    // firstsOf (a, b) = { a[0], b[0] }, secondsOf (a, b) = { a[1], b[1] }.
    static Pair loadTwo (const double* source) noexcept { return _mm_loadu_pd (source); }
    static void storeTwo (double* destination, Pair two) noexcept { _mm_storeu_pd (destination, two); }
    static Pair firstsOf (Pair a, Pair b) noexcept { return _mm_unpacklo_pd (a, b); }
    static Pair secondsOf (Pair a, Pair b) noexcept { return _mm_unpackhi_pd (a, b); }

    //==============================================================================
    static Pair add (Pair a, Pair b) noexcept { return _mm_add_pd (a, b); }
    static Pair sub (Pair a, Pair b) noexcept { return _mm_sub_pd (a, b); }
    static Pair mul (Pair a, Pair b) noexcept { return _mm_mul_pd (a, b); }
    static Pair div (Pair a, Pair b) noexcept { return _mm_div_pd (a, b); }
    static Pair min (Pair a, Pair b) noexcept { return _mm_min_pd (a, b); }
    static Pair max (Pair a, Pair b) noexcept { return _mm_max_pd (a, b); }
    static Pair sqrt (Pair x) noexcept { return _mm_sqrt_pd (x); }

    // Through float and back, as a float-typed scalar step rounds.
    static Pair roundToFloat (Pair x) noexcept { return _mm_cvtps_pd (_mm_cvtpd_ps (x)); }

    //==============================================================================
    // Comparisons give a mask: a lane of all ones where true, zero where false.
    static Pair greater (Pair a, Pair b) noexcept { return _mm_cmpgt_pd (a, b); }
    static Pair greaterOrEqual (Pair a, Pair b) noexcept { return _mm_cmpge_pd (a, b); }
    static Pair less (Pair a, Pair b) noexcept { return _mm_cmplt_pd (a, b); }
    static Pair lessOrEqual (Pair a, Pair b) noexcept { return _mm_cmple_pd (a, b); }
    static Pair equal (Pair a, Pair b) noexcept { return _mm_cmpeq_pd (a, b); }

    static Pair bitAnd (Pair a, Pair b) noexcept { return _mm_and_pd (a, b); }
    static Pair bitOr (Pair a, Pair b) noexcept { return _mm_or_pd (a, b); }
    static Pair bitAndNot (Pair notThis, Pair b) noexcept { return _mm_andnot_pd (notThis, b); }

    // Bit 0 the first lane's sign (a mask's lane), bit 1 the second's.
    static int signBits (Pair x) noexcept { return _mm_movemask_pd (x); }

    // Lane by lane: ifSet where the mask's lane is all ones, ifClear where it is zero.
    static Pair select (Pair mask, Pair ifSet, Pair ifClear) noexcept
    {
        return _mm_or_pd (_mm_and_pd (mask, ifSet), _mm_andnot_pd (mask, ifClear));
    }

    static Pair magnitude (Pair x) noexcept { return _mm_andnot_pd (_mm_set1_pd (-0.0), x); }

    // A non-finite lane (x - x is NaN) reads 0.
    static Pair finiteOrZero (Pair x) noexcept
    {
        return _mm_and_pd (x, _mm_cmpeq_pd (_mm_sub_pd (x, x), _mm_setzero_pd()));
    }

    //==============================================================================
    // The lanes' bit patterns, for the kernels that work on a double's exponent and mantissa.
    static Bits bitsOf (Pair x) noexcept { return _mm_castpd_si128 (x); }
    static Pair fromBits (Bits bits) noexcept { return _mm_castsi128_pd (bits); }
    static Bits broadcastBits (std::int64_t value) noexcept { return _mm_set1_epi64x (value); }
    static Bits addBits (Bits a, Bits b) noexcept { return _mm_add_epi64 (a, b); }
    static Bits subBits (Bits a, Bits b) noexcept { return _mm_sub_epi64 (a, b); }
    static Bits andBits (Bits a, Bits b) noexcept { return _mm_and_si128 (a, b); }
    static Bits orBits (Bits a, Bits b) noexcept { return _mm_or_si128 (a, b); }
    template <int count> static Bits shiftLeftBits (Bits a) noexcept { return _mm_slli_epi64 (a, count); }
    template <int count> static Bits shiftRightBits (Bits a) noexcept { return _mm_srli_epi64 (a, count); }
    static std::int64_t firstBits (Bits bits) noexcept { return _mm_cvtsi128_si64 (bits); }
    static std::int64_t secondBits (Bits bits) noexcept { return _mm_cvtsi128_si64 (_mm_unpackhi_epi64 (bits, bits)); }
};
#endif
