/*
 * Checks both directions of the two-times FIR oversampler on small buffers: raising repeats
 * samples in single precision, and lowering brings a constant level back on each channel.
 */
#include <gtest/gtest.h>

#include "dsp/FirOversampler.h"

TEST (FirOversampler, HoldsEachSampleForTwoOutputsInSinglePrecision)
{
    FirOversampler fir;
    fir.prepare ({ 44100.0, 8, 2 });

    juce::AudioBuffer<double> input (2, 4), raised (2, 8);
    const double values[2][4] { { 0.1, -0.2, 1.0 / 3.0, 0.9 }, { 1.0e-3, 0.5, -0.7, 0.123456789 } };
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 4; ++i)
            input.setSample (c, i, values[c][i]);

    fir.upsample (juce::dsp::AudioBlock<const double> (input), juce::dsp::AudioBlock<double> (raised));

    // Outputs 0 and 1 hold input 0, outputs 6 and 7 hold input 3. The cast to float is part of the
    // expectation: 0.1 has no exact float, so a path kept in double would fail the exact
    // comparison.
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ (raised.getSample (c, i), (double) (float) values[c][i / 2]) << c << " " << i;
}

TEST (FirOversampler, DecimatesEveryChannelItWasPreparedFor)
{
    for (juce::uint32 channels : { 1u, 2u, 3u })
    {
        FirOversampler fir;
        fir.prepare ({ 48000.0, 64, channels });

        juce::AudioBuffer<double> raised ((int) channels, 128), output ((int) channels, 64);
        // Each channel gets its own level (0.25, 0.5, 0.75), so swapped or skipped channels show.
        for (int c = 0; c < (int) channels; ++c)
            juce::FloatVectorOperations::fill (raised.getWritePointer (c), 0.25 * (c + 1), 128);
        output.clear();

        fir.downsample (juce::dsp::AudioBlock<double> (output), juce::dsp::AudioBlock<const double> (raised));

        // Only the last sample is compared, once the filter has settled on the constant.
        for (int c = 0; c < (int) channels; ++c)
            EXPECT_NEAR (output.getSample (c, 63), 0.25 * (c + 1), 1.0e-7) << channels << " channels, channel " << c;
    }
}
