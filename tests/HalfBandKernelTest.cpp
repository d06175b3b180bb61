#include <gtest/gtest.h>

#include "dsp/HalfBandKernel.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace
{
struct KernelCase { size_t numTaps, n; };

// The kernel's sums for a case, through the given form, with outputs out of order
// counted: each index must be stored once.
template <typename Kernel>
std::vector<double> sums (Kernel&& kernel, const std::vector<double>& x, size_t half, const std::vector<double>& taps, const KernelCase& c)
{
    std::vector<double> out (c.n, -1.0);
    std::vector<int> stores (c.n, 0);
    kernel (x.data(), half, taps.data(), c.numTaps, c.n, [&] (size_t i, double sum)
    {
        out[i] = sum;
        ++stores[i];
    });
    for (size_t i = 0; i < c.n; ++i)
        EXPECT_EQ (stores[i], 1) << "output " << i;
    return out;
}

// The plain definition: for k in [0, n), the sum over t of (x[k + t] + x[half + k - t]) * tap t.
std::vector<double> definition (const std::vector<double>& x, size_t half, const std::vector<double>& taps, const KernelCase& c)
{
    std::vector<double> out (c.n);
    for (size_t k = 0; k < c.n; ++k)
    {
        double sum = 0.0;
        for (size_t t = 0; t < c.numTaps; ++t)
            sum += (x[k + t] + x[half + k - t]) * taps[2 * t];
        out[k] = sum;
    }
    return out;
}
} // namespace

class HalfBandKernel : public ::testing::TestWithParam<KernelCase> {};

// Every form gives the definition's bits: the same products summed in the same order,
// for block lengths that are and are not multiples of the eight outputs worked at once.
TEST_P (HalfBandKernel, EveryFormGivesTheDefinitionsBits)
{
    const auto& c = GetParam();
    const size_t half = 2 * c.numTaps - 1;
    juce::Random random ((juce::int64) (c.numTaps * 1000 + c.n));
    std::vector<double> x (half + c.n + 1), taps (2 * c.numTaps);
    for (auto& v : x)
        v = 2.0 * random.nextDouble() - 1.0;
    for (size_t t = 0; t < c.numTaps; ++t)
        taps[2 * t] = taps[2 * t + 1] = 0.5 * random.nextDouble() - 0.1;

    const auto expected = definition (x, half, taps, c);
    const auto baseline = [] (auto&&... a) { symmetricHalfBandSums (a...); };
    EXPECT_EQ (sums (baseline, x, half, taps, c), expected);

    const auto fastest = [] (auto&&... a) { symmetricHalfBandSumsFastest (a...); };
    EXPECT_EQ (sums (fastest, x, half, taps, c), expected);

   #if ORVELLE_HALF_BAND_AVX
    if (! halfBandAvxAvailable())
        GTEST_SKIP() << "this processor has no AVX: only the baseline form was run";
    const auto avx = [] (auto&&... a) { symmetricHalfBandSumsAvx (a...); };
    EXPECT_EQ (sums (avx, x, half, taps, c), expected);
   #endif
}

INSTANTIATE_TEST_SUITE_P (Lengths, HalfBandKernel, ::testing::Values (
    KernelCase { 1, 0 }, KernelCase { 3, 7 }, KernelCase { 3, 8 }, KernelCase { 10, 9 },
    KernelCase { 17, 64 }, KernelCase { 29, 515 }));
