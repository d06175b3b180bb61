/*
 * Runs the half-band up and down samplers as a pair beside the JUCE oversampler and demands
 * identical samples and latency for zero to three stages. Both sides keep filter history from
 * block to block, so they must see the same blocks and the same reset in the same order.
 */
#include <gtest/gtest.h>

#include "dsp/HalfBandDownsampler.h"
#include "dsp/HalfBandUpsampler.h"

TEST (HalfBandDownsampler, GivesTheFrameworksRoundTripAndLatencyBitForBit)
{
    constexpr size_t channels = 2, maximumBlock = 300;

    for (size_t stages = 0; stages <= 3; ++stages)
    {
        juce::dsp::Oversampling<double> reference (channels, stages, juce::dsp::Oversampling<double>::filterHalfBandFIREquiripple, true, false);
        reference.initProcessing (maximumBlock);
        HalfBandUpsampler up (channels, stages);
        HalfBandDownsampler down (channels, stages);
        up.prepare (maximumBlock);
        down.prepare (maximumBlock);
        // The latency covers the round trip, so the downsampler needs the upsampler's filter
        // orders as well as its own.
        EXPECT_EQ (down.getLatency (up.getOrders()), reference.getLatencyInSamples()) << stages;

        juce::Random random (50 + (juce::int64) stages);
        juce::AudioBuffer<double> input ((int) channels, (int) maximumBlock), expected, actual;

        int block = 0;
        // Filter history carries across these lengths, so a short block that stores its history
        // wrongly shows up in a later one.
        for (const int length : { 300, 1, 7, 8, 9, 17, 255, 300, 64, 3 })
        {
            // The seventh block, 255 samples long, starts from cleared history. All three objects
            // are reset together, or the outputs would part here.
            if (++block == 7)
            {
                reference.reset();
                up.reset();
                down.reset();
            }

            for (int ch = 0; ch < (int) channels; ++ch)
                for (int i = 0; i < length; ++i)
                    input.setSample (ch, i, 2.0 * random.nextDouble() - 1.0);
            expected.makeCopyOf (input);
            actual.makeCopyOf (input);

            // Something between the two ways, as an owner's callback does.
            const auto squash = [] (juce::dsp::AudioBlock<double> raised)
            {
                // The curve bends the signal and so adds harmonics, which gives the down filters
                // something to remove.
                for (size_t ch = 0; ch < raised.getNumChannels(); ++ch)
                    for (size_t i = 0; i < raised.getNumSamples(); ++i)
                        raised.setSample ((int) ch, (int) i, std::tanh (2.0 * raised.getSample ((int) ch, (int) i)));
            };

            auto expectedBlock = juce::dsp::AudioBlock<double> (expected).getSubBlock (0, (size_t) length);
            // The returned block refers to the reference's own buffer, which processSamplesDown
            // reads afterwards; squashing it in place is therefore enough.
            squash (reference.processSamplesUp (expectedBlock));
            reference.processSamplesDown (expectedBlock);

            auto actualBlock = juce::dsp::AudioBlock<double> (actual).getSubBlock (0, (size_t) length);
            auto raised = up.process (actualBlock);
            squash (raised);
            // Here the raised block is passed on explicitly, and the result overwrites the input
            // samples.
            down.process (raised, actualBlock);

            for (int ch = 0; ch < (int) channels; ++ch)
                for (int i = 0; i < length; ++i)
                    ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i))
                        << "stages " << stages << ", block " << block << ", channel " << ch << ", sample " << i;
        }
    }
}
