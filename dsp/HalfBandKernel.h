#pragma once

#include <cstddef>

// The symmetric half of a half-band FIR: for k in [0, n), the sum over t of
// (x[k + t] + x[half + k - t]) * taps[t], t from 0 up. These are the framework's products
// in the framework's order, so the results are its bits; eight outputs are worked out
// side by side. store (k, sum) takes each result.
template <typename Store>
inline void symmetricHalfBandSums (const double* x, size_t half, const double* taps, size_t numTaps,
                                   size_t n, Store&& store) noexcept
{
    constexpr size_t lanes = 8;
    size_t k = 0;

    for (; k + lanes <= n; k += lanes)
    {
        double sum[lanes] {};
        for (size_t t = 0; t < numTaps; ++t)
        {
            const double c = taps[t];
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
            sum += (x[k + t] + x[half + k - t]) * taps[t];
        store (k, sum);
    }
}
