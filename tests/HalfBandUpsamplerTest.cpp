/*
 * Compares the half-band upsampler with the JUCE oversampler, block by block and bit for bit, for
 * zero to three stages, then checks a block with fewer channels than prepared. The comparison
 * feeds one continuing noise stream to both, so a mismatch may come from the current block or from
 * history left by an earlier one.
 */
#include <gtest/gtest.h>

#include "dsp/HalfBandUpsampler.h"

TEST (HalfBandUpsampler, GivesTheFrameworksUpSampledBlocksBitForBit)
{
    constexpr size_t channels = 2, maximumBlock = 300;

    for (size_t stages = 0; stages <= 3; ++stages)
    {
        juce::dsp::Oversampling<double> reference (channels, stages, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
        reference.initProcessing (maximumBlock);
        HalfBandUpsampler upsampler (channels, stages);
        upsampler.prepare (maximumBlock);
        // Zero to three stages give factors 1, 2, 4 and 8. A different factor would make the
        // sample comparison below meaningless, so the test stops here.
        ASSERT_EQ (upsampler.getFactor(), reference.getOversamplingFactor());

        juce::Random random (40 + (juce::int64) stages);
        juce::AudioBuffer<double> input ((int) channels, (int) maximumBlock);

        // Lengths around the eight outputs worked out side by side, and a reset midway.
        int block = 0;
        for (const int length : { 300, 1, 7, 8, 9, 17, 255, 300, 64, 3 })
        {
            // Six blocks run on carried history, then the 255-sample block starts afresh on both
            // sides.
            if (++block == 7)
            {
                reference.reset();
                upsampler.reset();
            }

            for (int ch = 0; ch < (int) channels; ++ch)
                for (int i = 0; i < length; ++i)
                    input.setSample (ch, i, 2.0 * random.nextDouble() - 1.0);

            // Both sides read the same const view, limited to the samples just written; the rest
            // of the buffer is left from longer blocks.
            const auto in = juce::dsp::AudioBlock<const double> (input).getSubBlock (0, (size_t) length);
            const auto expected = reference.processSamplesUp (in);
            const auto actual = upsampler.process (in);

            ASSERT_EQ (actual.getNumChannels(), channels);
            // Equal lengths must be certain before the loop, which indexes both blocks by the
            // actual length.
            ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());
            for (size_t ch = 0; ch < channels; ++ch)
                for (size_t i = 0; i < actual.getNumSamples(); ++i)
                    ASSERT_EQ (actual.getSample ((int) ch, (int) i), expected.getSample ((int) ch, (int) i))
                        << "stages " << stages << ", block " << block << ", channel " << ch << ", sample " << i;
        }
    }
}

// Prepared for two channels but given one: the result must have one channel too, and two stages
// turn 64 samples into 256.
TEST (HalfBandUpsampler, RaisesAMonoBlockWithOneChannel)
{
    HalfBandUpsampler upsampler (2, 2);
    upsampler.prepare (64);
    juce::AudioBuffer<double> input (1, 64);
    for (int i = 0; i < 64; ++i)
        input.setSample (0, i, std::sin (0.1 * i));

    const auto raised = upsampler.process (juce::dsp::AudioBlock<const double> (input));
    EXPECT_EQ (raised.getNumChannels(), 1u);
    EXPECT_EQ (raised.getNumSamples(), 256u);
    // Output 200 lies near input 50, before the filter delay is counted. The loose bound only asks
    // that the sine came through.
    EXPECT_GT (std::abs (raised.getSample (0, 200)), 0.01);
}
