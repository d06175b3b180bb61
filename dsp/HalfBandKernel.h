#pragma once

#include <cstddef>

#if defined (__SSE2__)
 #include <emmintrin.h>
#endif

// Where the compiler can build AVX code alongside the baseline, the kernel has an AVX
// form that the processor's own support selects at run time.
#if (defined (__x86_64__) || defined (__i386__)) && (defined (__GNUC__) || defined (__clang__))
 #include <immintrin.h>
 #define ORVELLE_HALF_BAND_AVX 1
#else
 #define ORVELLE_HALF_BAND_AVX 0
#endif

// The symmetric half of a half-band FIR: for k in [0, n), the sum over t of
// (x[k + t] + x[half + k - t]) * tap t, t from 0 up. Each tap is given twice in a row
// (tapsTwice, 16-byte aligned as any allocation), the two lanes of one register.
// These are the framework's products in the framework's order, so the results are its
// bits; eight outputs are worked out side by side. store (k, sum) takes each result.
// GCC's predictive commoning would keep the loads one tap pair shares with the next in
// registers, and pays more in register copies than it saves in loads.
#if defined (__GNUC__) && ! defined (__clang__)
 #define ORVELLE_HALF_BAND_OPTIMISE __attribute__ ((optimize ("no-predictive-commoning")))
#else
 #define ORVELLE_HALF_BAND_OPTIMISE
#endif

template <typename Store>
ORVELLE_HALF_BAND_OPTIMISE inline void symmetricHalfBandSums (const double* x, size_t half, const double* tapsTwice, size_t numTaps,
                                   size_t n, Store&& store) noexcept
{
    constexpr size_t lanes = 8;
    size_t k = 0;

   #if defined (__SSE2__)
    // The same products and sums per output, two outputs to a register: the compiler
    // left to itself pairs the taps instead and adds each output's halves one by one.
    for (; k + lanes <= n; k += lanes)
    {
        __m128d sum[lanes / 2];
        for (auto& pair : sum)
            pair = _mm_setzero_pd();
        for (size_t t = 0; t < numTaps; ++t)
        {
            const __m128d c = _mm_load_pd (tapsTwice + 2 * t);
            const double* early = x + k + t;
            const double* late = x + half + k - t;
            for (size_t j = 0; j < lanes / 2; ++j)
                sum[j] = _mm_add_pd (sum[j], _mm_mul_pd (_mm_add_pd (_mm_loadu_pd (early + 2 * j), _mm_loadu_pd (late + 2 * j)), c));
        }

        double sums[lanes];
        for (size_t j = 0; j < lanes / 2; ++j)
            _mm_storeu_pd (sums + 2 * j, sum[j]);
        for (size_t j = 0; j < lanes; ++j)
            store (k + j, sums[j]);
    }
   #endif

    for (; k + lanes <= n; k += lanes)
    {
        double sum[lanes] {};
        for (size_t t = 0; t < numTaps; ++t)
        {
            const double c = tapsTwice[2 * t];
            const double* early = x + k + t;
            const double* late = x + half + k - t;
            for (size_t j = 0; j < lanes; ++j)
                sum[j] += (early[j] + late[j]) * c;
        }

        for (size_t j = 0; j < lanes; ++j)
            store (k + j, sum[j]);
    }

    for (; k < n; ++k)
    {
        double sum = 0.0;
        for (size_t t = 0; t < numTaps; ++t)
            sum += (x[k + t] + x[half + k - t]) * tapsTwice[2 * t];
        store (k, sum);
    }
}

#if ORVELLE_HALF_BAND_AVX
// symmetricHalfBandSums with four outputs to a register: the same products and sums per
// output in the same order (no fused multiply-add), so the same bits. Only for a
// processor with AVX (halfBandAvxAvailable).
template <typename Store>
__attribute__ ((target ("avx"))) ORVELLE_HALF_BAND_OPTIMISE
inline void symmetricHalfBandSumsAvx (const double* x, size_t half, const double* tapsTwice, size_t numTaps,
                                      size_t n, Store&& store) noexcept
{
    constexpr size_t lanes = 8;
    size_t k = 0;

    for (; k + lanes <= n; k += lanes)
    {
        __m256d low = _mm256_setzero_pd(), high = _mm256_setzero_pd();
        for (size_t t = 0; t < numTaps; ++t)
        {
            const __m256d c = _mm256_broadcast_sd (tapsTwice + 2 * t);
            const double* early = x + k + t;
            const double* late = x + half + k - t;
            low = _mm256_add_pd (low, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (early), _mm256_loadu_pd (late)), c));
            high = _mm256_add_pd (high, _mm256_mul_pd (_mm256_add_pd (_mm256_loadu_pd (early + 4), _mm256_loadu_pd (late + 4)), c));
        }

        double sums[lanes];
        _mm256_storeu_pd (sums, low);
        _mm256_storeu_pd (sums + 4, high);
        for (size_t j = 0; j < lanes; ++j)
            store (k + j, sums[j]);
    }

    for (; k < n; ++k)
    {
        double sum = 0.0;
        for (size_t t = 0; t < numTaps; ++t)
            sum += (x[k + t] + x[half + k - t]) * tapsTwice[2 * t];
        store (k, sum);
    }
}

// Whether this processor (and its operating system) runs AVX code; asked once, when the
// program loads, so the audio thread only reads the answer.
inline bool detectHalfBandAvx() noexcept
{
    __builtin_cpu_init();
    return __builtin_cpu_supports ("avx");
}

inline const bool halfBandAvxPresent = detectHalfBandAvx();

inline bool halfBandAvxAvailable() noexcept { return halfBandAvxPresent; }
#else
inline bool halfBandAvxAvailable() noexcept { return false; }
#endif

// The kernel in the widest form the processor runs; every form gives the same bits.
template <typename Store>
inline void symmetricHalfBandSumsFastest (const double* x, size_t half, const double* tapsTwice, size_t numTaps,
                                          size_t n, Store&& store) noexcept
{
   #if ORVELLE_HALF_BAND_AVX
    if (halfBandAvxAvailable())
    {
        symmetricHalfBandSumsAvx (x, half, tapsTwice, numTaps, n, store);
        return;
    }
   #endif
    symmetricHalfBandSums (x, half, tapsTwice, numTaps, n, store);
}
