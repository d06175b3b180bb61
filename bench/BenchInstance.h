/*
 * Builds a configured PluginProcessor and feeds it repeatable audio without a host. The
 * constructor lays out the buses, fixes the random seed and the clock, prepares, sets parameters
 * and renders the source; each processNext then runs one block and moves the clock on. Blocks
 * carry four channels, the main input in 0 and 1 and the sidechain in 2 and 3.
 */
#pragma once

#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <cmath>
#include <memory>

// The instance every whole-chain measurement runs, so the benchmarks' timings and the
// callgrind driver's instruction counts describe the same work.
namespace bench
{
constexpr int sourceSeconds = 2;

// Seeded stereo noise in bursts: loud stretches push the compressor into reduction,
// quiet ones let it release.
inline juce::AudioBuffer<double> burstNoise (int channels, int samples, double rate)
{
    juce::Random random (2024);
    juce::AudioBuffer<double> buffer (channels, samples);
    const int burst = (int) (0.15 * rate);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < samples; ++i)
        {
            // At 48 kHz a burst is 7200 samples: 0 to 7199 are loud, 7200 to 14399 quiet.
            const double amplitude = (i / burst) % 2 == 0 ? 0.9 : 0.03;
            buffer.setSample (ch, i, amplitude * (2.0 * random.nextDouble() - 1.0));
        }
    return buffer;
}

// A stereo instance with a stereo sidechain, fed from a looped burst-noise source.
struct Instance
{
    Instance (double rate, int block, int os)
        : processor (std::make_unique<PluginProcessor>()), blockSize (block)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.inputBuses.add (juce::AudioChannelSet::stereo());
        layout.outputBuses.add (juce::AudioChannelSet::stereo());
        processor->setBusesLayout (layout);

        auto& sub = processor->getSubProcessor();
        sub.setRandomSeed (11);
        // The lambda holds this, so an Instance must stay where it was built.
        sub.millisecondClock = [this] { return clockMs; };

        processor->setRateAndBufferSizeDetails (rate, block);
        processor->prepareToPlay (rate, block);

        // An os of 2 gives button 1 and type 2; -1 gives button 0, with the type clamped to 0.
        set (oversamplingId, os < 0 ? 0.0f : 1.0f);
        set (oversamplingTypeId, (float) juce::jmax (0, os));
        set (ratioId, 4.0f);

        source = burstNoise (4, sourceSeconds * (int) rate, rate);
        work.setSize (4, block);
    }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    void processNext (const juce::AudioBuffer<double>* from = nullptr)
    {
        if (from == nullptr)
        {
            // At 48 kHz, 187 blocks of 512 fit in the 96000 samples and the next starts again at
            // 0. A block must not be longer than the source.
            if (position + blockSize > source.getNumSamples())
                position = 0;
            for (int ch = 0; ch < 4; ++ch)
                work.copyFrom (ch, 0, source, ch, position, blockSize);
            position += blockSize;
        }
        else
        {
            work.makeCopyOf (*from, true);
        }

        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (work, midi);
        // Rounded up, so even a very short block moves the clock: 512 samples at 48 kHz count as
        // 11 ms.
        clockMs += (juce::uint32) std::ceil (1000.0 * blockSize / processor->getSampleRate());
    }

    std::unique_ptr<PluginProcessor> processor;
    int blockSize;
    juce::AudioBuffer<double> source, work;
    juce::MidiBuffer midi;
    int position = 0;
    juce::uint32 clockMs = 1000;
};
} // namespace bench
