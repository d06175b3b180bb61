/*
 * Turns a passband edge and an order into normalised taps, then filters and decimates with them in
 * one pass. design sizes the taps and the history together, and process relies on that shared
 * length being a multiple of the factor. reset clears the history and keeps the design.
 */
#include "dsp/WindowedSincFir.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr double pi = 3.14159265358979323846;
}

void WindowedSincFir::design (double newBaseRate, double passbandEdge, int newFactor, int order)
{
    if (! (newBaseRate > 0.0) || ! std::isfinite (newBaseRate))
        return;

    baseRate = newBaseRate;
    factor = std::max (1, newFactor);

    const int n = std::max (0, order + (order & 1));
    tapCount = (size_t) n + 1;
    // pad runs from 1 to factor and is never 0: 7 taps at factor 4 get 1 zero and length 8, while
    // 9 taps at factor 3 get 3 zeros and length 12.
    const size_t pad = (size_t) factor - tapCount % (size_t) factor;
    length = tapCount + pad;
    raisedRate = factor * baseRate;

    // Halfway between the passband edge and half the base rate.
    const double cutoff = ((baseRate / 2.0 + passbandEdge) / 2.0) / raisedRate;
    const double omega = 2.0 * pi * cutoff;
    const int middle = n / 2;

    taps.assign (length, 0.0);
    double sum = 0.0;

    for (int j = 0; j <= n; ++j)
    {
        // The centre tap is the limit of sin(k * omega) / k at k = 0, where the window equals 1;
        // the general formula would divide by zero there.
        double h = omega;

        if (j != middle)
        {
            // Exact Blackman window: its end values are not zero.
            const double phase = n > 0 ? 2.0 * pi * j / n : 0.0;
            const double window = 0.4265907136715391
                                - 0.4965606190885641 * std::cos (phase)
                                + 0.07684866723989682 * std::cos (2.0 * phase);
            h = window * std::sin ((j - middle) * omega) / (j - middle);
        }

        taps[pad + (size_t) j] = h;
        sum += h;
    }

    // Dividing by the sum gives a constant input a gain of 1, to single precision.
    const double scale = (double) (float) (1.0 / sum);
    for (auto& tap : taps)
        tap *= scale;

    history.assign (length, 0.0);
    position = 0;
}

void WindowedSincFir::reset() noexcept
{
    std::fill (history.begin(), history.end(), 0.0);
    position = 0;
}

void WindowedSincFir::process (const double* input, double* output, size_t outputCount) noexcept
{
    if (length == 0)
    {
        std::fill (output, output + outputCount, 0.0);
        return;
    }

    const size_t step = (size_t) factor;
    const double* tap = taps.data();
    double* ring = history.data();

    for (size_t k = 0; k < outputCount; ++k)
    {
        // A non-finite input would stay in the history for a whole filter length.
        for (size_t i = 0; i < step; ++i)
        {
            const double x = *input++;
            ring[position + i] = std::isfinite (x) ? x : 0.0;
        }

        // position stays a multiple of factor, so the writes above cannot cross the end of the
        // ring and a test for equality is enough to wrap.
        position += step;
        if (position == length)
            position = 0;

        // taps[0] faces the oldest sample, which sits at the current position.
        const size_t head = length - position;
        double y = 0.0;

        for (size_t t = 0; t < head; ++t)
            y += tap[t] * ring[position + t];

        for (size_t t = head; t < length; ++t)
            y += tap[t] * ring[t - head];

        output[k] = y;
    }
}
