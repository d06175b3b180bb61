#pragma once

// A stereo pair in one SSE2 register, lane 0 the first channel and lane 1 the second: the
// few operations the pair kernels share. Each pair kernel keeps its scalar step beside it
// and does, lane by lane, exactly that step's arithmetic, so a pair gives the bits of two
// mono runs.
#if defined (__SSE2__)
 #include <emmintrin.h>

struct StereoPair
{
    using Pair = __m128d;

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
};
#endif
