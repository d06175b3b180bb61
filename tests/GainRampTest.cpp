/*
 * Feeds GainRamp buffers of ones, so each output sample equals the gain applied to it. Each apply
 * runs from the previous gain towards the target, then makes that target the previous gain. This
 * state carries over between blocks, so the order of calls matters.
 */
#include <gtest/gtest.h>

#include "dsp/GainRamp.h"

namespace
{
juce::AudioBuffer<double> ones (int channels, int samples)
{
    juce::AudioBuffer<double> b (channels, samples);
    for (int ch = 0; ch < channels; ++ch)
        juce::FloatVectorOperations::fill (b.getWritePointer (ch), 1.0, samples);
    return b;
}
} // namespace

TEST (GainRamp, RampsLinearlyFromPreviousToTargetAcrossOneBlock)
{
    GainRamp ramp;
    ramp.setGain (0.5);
    ramp.setTarget (1.0);

    auto b = ones (2, 64);
    ramp.apply (b);
    // The step is 0.5 / 64, so the last sample is 0.9921875; 1.0 itself is first heard in the next
    // block.
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 64; ++k)
            EXPECT_NEAR (b.getSample (ch, k), 0.5 + k * 0.5 / 64.0, 1.0e-12);
    EXPECT_DOUBLE_EQ (ramp.getPrevious(), 1.0);

    // No new target: the next block is constant.
    auto c = ones (2, 64);
    ramp.apply (c);
    EXPECT_DOUBLE_EQ (c.getSample (0, 0), 1.0);
    EXPECT_DOUBLE_EQ (c.getSample (1, 63), 1.0);
}

TEST (GainRamp, FreshRampFadesInAndZeroTargetFadesOut)
{
    GainRamp ramp;
    ramp.setTarget (2.0);
    auto b = ones (1, 4);
    ramp.apply (b);
    // A fresh ramp starts from zero: 0, 0.5, 1, 1.5.
    EXPECT_DOUBLE_EQ (b.getSample (0, 0), 0.0);
    EXPECT_DOUBLE_EQ (b.getSample (0, 3), 1.5);

    ramp.setTarget (0.0);
    auto c = ones (1, 4);
    ramp.apply (c);
    EXPECT_DOUBLE_EQ (c.getSample (0, 0), 2.0);
    EXPECT_DOUBLE_EQ (c.getSample (0, 3), 0.5);

    // The fade gave 2, 1.5, 1, 0.5, so full silence needs this further block.
    auto d = ones (1, 4);
    ramp.apply (d);
    EXPECT_DOUBLE_EQ (d.getMagnitude (0, 4), 0.0);
}

TEST (GainRamp, ResetKeepsTheGainSoTheNextBlockIsNotFadedIn)
{
    // Reset mid-ramp (0.5 heading for 2) and on a fresh ramp whose target was set.
    for (const bool fresh : { false, true })
    {
        GainRamp ramp;
        if (! fresh)
            ramp.setGain (0.5);
        ramp.setTarget (2.0);
        ramp.reset();
        // Reset jumps to the pending target; otherwise the block would start at 0.5 or 0.
        EXPECT_DOUBLE_EQ (ramp.getPrevious(), 2.0);
        EXPECT_DOUBLE_EQ (ramp.getTarget(), 2.0);

        auto b = ones (2, 8);
        ramp.apply (b);
        EXPECT_DOUBLE_EQ (b.getSample (0, 0), 2.0);
        EXPECT_DOUBLE_EQ (b.getSample (1, 7), 2.0);
    }
}

TEST (GainRamp, SilentOrEmptyBufferIsUntouchedButTheRampMovesOn)
{
    GainRamp ramp;
    ramp.setGain (1.0);
    ramp.setTarget (0.25);

    juce::AudioBuffer<double> silent (2, 16);
    silent.clear();
    ramp.apply (silent);
    // Taking a write pointer drops JUCE's cleared flag, so even writing zeros would fail here.
    EXPECT_TRUE (silent.hasBeenCleared());
    EXPECT_DOUBLE_EQ (ramp.getPrevious(), 0.25);

    ramp.setTarget (0.5);
    // With no samples to ramp over, the target must still become the previous gain.
    juce::AudioBuffer<double> empty (2, 0);
    ramp.apply (empty);
    EXPECT_DOUBLE_EQ (ramp.getPrevious(), 0.5);
}
