#include <gtest/gtest.h>

#include "dsp/WindowedSincFir.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <limits>
#include <algorithm>
#include <numeric>
#include <vector>

namespace
{
// Peak output of the decimator for a sine at the given fraction of the base rate, once settled.
double decimatedAmplitude (double frequencyOverBaseRate)
{
    WindowedSincFir fir;
    fir.design (44100.0, 0.43 * 44100.0, 2, 80);

    const int outputs = 4000;
    std::vector<double> input ((size_t) outputs * 2), output ((size_t) outputs);
    // The input runs at twice the base rate, hence the division of i by 2.
    for (size_t i = 0; i < input.size(); ++i)
        input[i] = std::sin (2.0 * juce::MathConstants<double>::pi * frequencyOverBaseRate * (double) i / 2.0);

    fir.process (input.data(), output.data(), (size_t) outputs);

    double peak = 0.0;
    // The filter fills within 41 outputs, so skipping 200 keeps the start-up out of the peak.
    for (int i = 200; i < outputs; ++i)
        peak = std::max (peak, std::abs (output[(size_t) i]));
    return peak;
}
} // namespace

TEST (WindowedSincFir, DesignLengthsArePaddedToAMultipleOfTheFactor)
{
    struct Case { int order; int factor; size_t taps; size_t pad; };

    // Padding adds a whole factor when the taps already divide evenly: 81 taps at factor 3 get 3
    // more, giving 84. An odd order is first raised by one, so order 81 gives 83 taps.
    for (auto test : { Case { 80, 2, 81, 1 }, Case { 81, 2, 83, 1 }, Case { 80, 3, 81, 3 }, Case { 8, 4, 9, 3 } })
    {
        WindowedSincFir fir;
        fir.design (48000.0, 0.43 * 48000.0, test.factor, test.order);

        EXPECT_EQ (fir.getTapCount(), test.taps) << test.order << "/" << test.factor;
        EXPECT_EQ (fir.getPadding(), test.pad) << test.order << "/" << test.factor;
        EXPECT_EQ (fir.getLength(), test.taps + test.pad);
        EXPECT_EQ (fir.getLength() % (size_t) test.factor, 0u);

        const auto& taps = fir.getTaps();
        for (size_t t = 0; t < test.pad; ++t)
            EXPECT_EQ (taps[t], 0.0);
        EXPECT_NEAR (std::accumulate (taps.begin(), taps.end(), 0.0), 1.0, 1.0e-7);
    }
}

TEST (WindowedSincFir, ConstantInputComesOutAtUnityOnceFilled)
{
    WindowedSincFir fir;
    fir.design (44100.0, 0.43 * 44100.0, 2, 80);

    std::vector<double> input (200, 0.75), output (100);
    fir.process (input.data(), output.data(), output.size());

    EXPECT_LT (std::abs (output[0]), 0.05); // the history starts silent
    // Output k has taken in 2k + 2 samples, so all 82 positions are filled from k = 40 on.
    for (size_t k = 41; k < output.size(); ++k)
        EXPECT_NEAR (output[k], 0.75, 1.0e-7) << k;
}

TEST (WindowedSincFir, ImpulseComesOutFortyRaisedSamplesLater)
{
    WindowedSincFir fir;
    fir.design (44100.0, 0.43 * 44100.0, 2, 80);

    // Output k is the one computed when raised sample 2k + 1 arrives.
    std::vector<double> input (200, 0.0), output (100);
    // Outputs fall on odd raised samples, so the impulse sits on one too. Output 20 falls on
    // sample 41, exactly 40 later, where the impulse meets the centre tap behind one padding zero.
    input[1] = 1.0;
    fir.process (input.data(), output.data(), output.size());

    const auto peak = std::max_element (output.begin(), output.end()) - output.begin();
    EXPECT_EQ (peak, 20);
    EXPECT_DOUBLE_EQ (output[20], fir.getTaps()[1 + 40]);
}

TEST (WindowedSincFir, PassesTheBaseBandAndRejectsWhatWouldAlias)
{
    EXPECT_NEAR (decimatedAmplitude (0.1), 1.0, 1.0e-3);
    EXPECT_NEAR (decimatedAmplitude (0.3), 1.0, 1.0e-3);
    // After decimation, 0.7 and 0.9 of the base rate would fold back to 0.3 and 0.1.
    EXPECT_LT (decimatedAmplitude (0.7), 1.0e-3);
    EXPECT_LT (decimatedAmplitude (0.9), 1.0e-3);
}

TEST (WindowedSincFir, UndesignedFilterWritesSilence)
{
    WindowedSincFir fir;
    fir.design (0.0, 0.0, 2, 80);
    // The output starts at 9 so that leaving it unwritten would fail the test.
    std::vector<double> input (8, 1.0), output (4, 9.0);
    fir.process (input.data(), output.data(), output.size());
    EXPECT_EQ (output, std::vector<double> (4, 0.0));
}
