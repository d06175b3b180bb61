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

// "Bypass" and a fully dry mix both give the input as late as the chain's output, through
// host bypasses, oversampling switched off and on, changes of "OS Type" and a reset.
TEST (ProcessorMix, BypassAndAFullyDryMixGiveTheSameLateInput)
{
    enum class Step { process, hostBypass, reset };
    struct Block { Step step; std::vector<std::pair<juce::String, float>> settings; bool compared; };

    std::vector<Block> script;
    const auto add = [&] (int count, Step step, std::vector<std::pair<juce::String, float>> settings, bool compared)
    {
        for (int k = 0; k < count; ++k)
            script.push_back ({ step, k == 0 ? settings : std::vector<std::pair<juce::String, float>> {}, compared });
    };
    // Each fully dry mix glides from wet first: those blocks are left out.
    add (6, Step::process, { { oversamplingTypeId, 1.0f }, { oversamplingId, 1.0f } }, false);
    add (4, Step::process, {}, true);
    add (2, Step::hostBypass, {}, true);
    add (4, Step::process, {}, true);
    add (4, Step::process, { { oversamplingTypeId, 2.0f } }, true);
    add (3, Step::process, { { oversamplingId, 0.0f } }, true);
    add (4, Step::process, { { oversamplingId, 1.0f } }, true);
    add (1, Step::hostBypass, { { oversamplingTypeId, 0.0f } }, true);
    add (4, Step::process, {}, true);
    add (1, Step::reset, {}, false);
    add (6, Step::process, {}, false);
    add (4, Step::process, {}, true);

    constexpr int blockSize = 512;
    ProcessorHarness bypassed (48000.0, blockSize), fullyDry (48000.0, blockSize);
    bypassed.set (bypassId, 1.0f);
    fullyDry.set (mixId, 100.0f);

    juce::Random random (5);
    int compared = 0;
    for (size_t b = 0; b < script.size(); ++b)
    {
        const auto& block = script[b];
        for (const auto& [id, value] : block.settings)
        {
            bypassed.set (id, value);
            fullyDry.set (id, value);
        }

        if (block.step == Step::reset)
        {
            bypassed->reset();
            fullyDry->reset();
            continue;
        }

        auto input = bypassed.makeBuffer (blockSize);
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            for (int i = 0; i < blockSize; ++i)
                input.setSample (ch, i, 0.5 * (2.0 * random.nextDouble() - 1.0));

        auto a = input, d = input;
        if (block.step == Step::hostBypass)
        {
            bypassed.processBypassed (a);
            fullyDry.processBypassed (d);
        }
        else
        {
            bypassed.process (a);
            fullyDry.process (d);
        }

        if (! block.compared)
            continue;

        ++compared;
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ (std::memcmp (a.getReadPointer (ch), d.getReadPointer (ch), sizeof (double) * blockSize), 0)
                << "block " << b << ", channel " << ch;
    }
    EXPECT_EQ (compared, 30);
}
} // namespace
