#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <cstring>
#include <vector>

namespace
{
// A fully wet mix at rest leaves the mixer out. Whenever the mix moves again, the output
// must be what the mixer gives had it run throughout: a fresh mixer, fed the same dry
// input and the wet path of an instance kept fully wet, is the reference, bit for bit.
TEST (ProcessorMix, LeavingAFullyWetRestMixesAsTheMixerWouldHave)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    // "Mix" (the dry share) per block: long rests at 0, moves that start right after a
    // rest and during the glide back, and a phase flip at rest.
    std::vector<float> dryShare;
    for (const auto& [share, blocks] : { std::pair { 0.0f, 12 }, { 40.0f, 3 }, { 0.0f, 2 }, { 10.0f, 1 }, { 0.0f, 9 },
                                         { 100.0f, 2 }, { 0.0f, 8 }, { 25.0f, 4 } })
        dryShare.insert (dryShare.end(), (size_t) blocks, share);
    const int flipBlock = 10;

    ProcessorHarness mixed (rate, blockSize), fullyWet (rate, blockSize);

    juce::dsp::DryWetMixer<double> reference;
    reference.setMixingRule (juce::dsp::DryWetMixingRule::sin6dB);
    reference.prepare ({ rate, (juce::uint32) blockSize, 2 });

    juce::Random random (77);
    int differingBlocks = 0;

    for (size_t b = 0; b < dryShare.size(); ++b)
    {
        const bool flip = (int) b == flipBlock;
        mixed.set (mixId, dryShare[b]);
        mixed.set (phaseFlipId, flip ? 1.0f : 0.0f);
        fullyWet.set (mixId, 0.0f);

        auto input = mixed.makeBuffer (blockSize);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, 0.4 * (2.0 * random.nextDouble() - 1.0));

        auto out = input, wet = input;
        mixed.process (out);
        fullyWet.process (wet);

        juce::AudioBuffer<double> dry (2, blockSize), expected (2, blockSize);
        for (int ch = 0; ch < 2; ++ch)
        {
            dry.copyFrom (ch, 0, input, ch, 0, blockSize);
            expected.copyFrom (ch, 0, wet, ch, 0, blockSize);
        }
        reference.setWetMixProportion (1.0 - dryShare[b] / 100.0);
        reference.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
        reference.mixWetSamples (juce::dsp::AudioBlock<double> (expected));
        if (flip)
            expected.applyGain (-1.0);

        bool differs = false;
        for (int ch = 0; ch < 2; ++ch)
        {
            EXPECT_EQ (std::memcmp (out.getReadPointer (ch), expected.getReadPointer (ch), sizeof (double) * blockSize), 0)
                << "block " << b << ", channel " << ch;
            differs = differs || std::memcmp (out.getReadPointer (ch), wet.getReadPointer (ch), sizeof (double) * blockSize) != 0;
        }
        differingBlocks += differs ? 1 : 0;
    }

    // The moves and the glides after them reach the output (the flipped block too).
    EXPECT_GE (differingBlocks, 20);
}
} // namespace
