#include <gtest/gtest.h>

#include "dsp/SmoothedDelayLine.h"

#include <cmath>
#include <limits>

namespace
{
juce::dsp::ProcessSpec specFor (double rate, juce::uint32 channels) { return { rate, 512, channels }; }

// Sample i of channel c is 1 + i + 1000c, so channel 1 holds 1004 at sample 3. No input is zero,
// which lets a zero in the output mean delay silence.
juce::AudioBuffer<double> ramp (int channels, int samples)
{
    juce::AudioBuffer<double> buffer (channels, samples);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < samples; ++i)
            buffer.setSample (c, i, 1.0 + i + 1000.0 * c);
    return buffer;
}
} // namespace

TEST (SmoothedDelayLine, ImpulseComesOutAfterTheDelay)
{
    for (int delay : { 0, 1, 20, 500 })
    {
        SmoothedDelayLine line (500);
        line.setDelay (delay, -1);
        line.prepare (specFor (44100.0, 2));

        for (int i = 0; i < 600; ++i)
        {
            // Channel 1 carries 2.0 where channel 0 carries 1.0, so swapped channels would show.
            for (int c = 0; c < 2; ++c)
                line.pushSample (c, i == 0 ? 1.0 + c : 0.0);

            for (int c = 0; c < 2; ++c)
                EXPECT_EQ (line.popSample (c), i == delay ? 1.0 + c : 0.0) << "delay " << delay << " sample " << i;
        }
    }
}

TEST (SmoothedDelayLine, SetDelayClampsIntoTheRing)
{
    SmoothedDelayLine line (500);
    line.setDelay (1000.0, -1);
    EXPECT_EQ (line.getDelay (0), 500.0); // the construction's ring of 501
    line.prepare (specFor (44100.0, 2));
    EXPECT_EQ (line.getDelay (1), 500.0); // kept through the preparation

    line.setDelay (-3.0, -1);
    EXPECT_EQ (line.getDelay (0), 0.0);
    EXPECT_EQ (line.getDelay (1), 0.0);

    // Preparation at 44100 Hz moved the ceiling from 500 to 44099. Channel 1 keeps its 0 because
    // this call names channel 0 alone.
    line.setDelay (1.0e6, 0);
    EXPECT_EQ (line.getDelay (0), 44099.0);
    EXPECT_EQ (line.getDelay (1), 0.0);

    line.setDelay (std::numeric_limits<double>::quiet_NaN(), 1);
    EXPECT_EQ (line.getDelay (1), 0.0);
}

TEST (SmoothedDelayLine, ProcessesOnlyTheChannelsBothSidesHave)
{
    struct Case { juce::uint32 preparedChannels; int bufferChannels; int delayedChannels; };

    for (auto test : { Case { 2, 3, 2 }, Case { 2, 1, 1 }, Case { 1, 2, 1 } })
    {
        SmoothedDelayLine line (500);
        line.setDelay (5.0, -1);
        line.prepare (specFor (48000.0, test.preparedChannels));

        const auto input = ramp (test.bufferChannels, 64);
        auto buffer = input;
        line.processBlock (buffer);

        for (int c = 0; c < test.bufferChannels; ++c)
            for (int i = 0; i < 64; ++i)
            {
                // A buffer channel beyond the prepared count must come back untouched, not silent.
                // On the others output 5 holds input 0.
                const double expected = c >= test.delayedChannels ? input.getSample (c, i)
                                                                  : (i < 5 ? 0.0 : input.getSample (c, i - 5));
                ASSERT_EQ (buffer.getSample (c, i), expected) << "channel " << c << " sample " << i;
            }
    }
}

TEST (SmoothedDelayLine, GlideSettlesBelowItsTargetSoTheWholeDelayStaysZero)
{
    SmoothedDelayLine line (500);
    line.prepare (specFor (44100.0, 1));
    line.setGlideEnabled (true);
    line.setDelay (1.0, 0);

    for (int i = 0; i < 200; ++i)
    {
        // The pop returns the sample just pushed, so the gliding delay still reads as 0 whole
        // samples after 200 steps toward 1.
        line.pushSample (0, i + 1.0);
        ASSERT_EQ (line.popSample (0), i + 1.0) << i;
    }

    // Without the glide the same delay reads one sample back.
    line.setGlideEnabled (false);
    // The loop's last push was 199 + 1 = 200, which now lies one sample behind this -1.
    line.pushSample (0, -1.0);
    EXPECT_EQ (line.popSample (0), 200.0);
}

// A block gives what a push and a pop per sample give, channel after channel, while the
// glide climbs, once it has come to rest below its target, and without the glide: a
// block whose glide step would change nothing skips it, which must not show.
TEST (SmoothedDelayLine, BlocksMatchSampleBySamplePushAndPop)
{
    for (const bool glide : { true, false })
    {
        SCOPED_TRACE (glide);
        SmoothedDelayLine blocks (500), samples (500);
        for (auto* line : { &blocks, &samples })
        {
            line->prepare (specFor (44100.0, 2));
            line->setGlideEnabled (glide);
            line->setDelay (7.0, 0);
            line->setDelay (3.0, 1);
        }

        // 160 pops per channel and block: the glides reach their targets' neighbourhood
        // within the first few blocks and then only turn on the spot.
        juce::Random random (5);
        for (int b = 0; b < 12; ++b)
        {
            juce::AudioBuffer<double> block (2, 80), expected (2, 80);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 80; ++i)
                    block.setSample (c, i, random.nextDouble());
            expected.makeCopyOf (block);

            if (b == 8)
                for (auto* line : { &blocks, &samples })
                    line->setDelay (12.0, 0);

            blocks.processBlock (juce::dsp::AudioBlock<double> (block));
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 80; ++i)
                {
                    samples.pushSample (c, expected.getSample (c, i));
                    expected.setSample (c, i, samples.popSample (c));
                }

            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 80; ++i)
                    ASSERT_EQ (block.getSample (c, i), expected.getSample (c, i)) << "block " << b << " channel " << c << " sample " << i;
        }

        // The glides' resting values agree too: switched on now, both read the same.
        for (auto* line : { &blocks, &samples })
            line->setGlideEnabled (true);
        juce::AudioBuffer<double> last (2, 1);
        last.clear();
        blocks.processBlock (juce::dsp::AudioBlock<double> (last));
        samples.pushSample (0, 0.0);
        EXPECT_EQ (last.getSample (0, 0), samples.popSample (0));
    }
}
