/*
 * Drives a delay line sample by sample and block by block, comparing exact doubles because
 * whole-sample delays must return the pushed values unchanged. A channel of -1 addresses the
 * channels together, and a delay set before prepare has to survive it. Pushing comes before
 * popping, so a delay of 0 returns the sample just written.
 */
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

TEST (SmoothedDelayLine, NonFiniteInputComesOutAsSilence)
{
    SmoothedDelayLine line (500);
    line.setDelay (3.0, -1);
    line.prepare (specFor (44100.0, 1));

    juce::AudioBuffer<double> buffer (1, 8);
    buffer.clear();
    buffer.setSample (0, 1, std::numeric_limits<double>::quiet_NaN());
    buffer.setSample (0, 2, std::numeric_limits<double>::infinity());
    buffer.setSample (0, 3, 0.5);
    line.processBlock (buffer);

    // The 0.5 at sample 3 returns at 3 + 3 = 6, while samples 4 and 5, where the NaN and the
    // infinity fall due, must read 0.
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ (buffer.getSample (0, i), i == 6 ? 0.5 : 0.0) << i;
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
