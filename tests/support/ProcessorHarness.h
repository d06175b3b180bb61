#pragma once

#include "core/PluginProcessor.h"
#include "ScopedDocumentsRoot.h"

#include <cmath>
#include <memory>

// A PluginProcessor as a host drives it: a chosen layout, prepared, fed double or
// float blocks under the callback lock. Its random generators and drift clock are
// fixed, so two harnesses given the same input give the same output.
class ProcessorHarness
{
public:
    explicit ProcessorHarness (double sampleRate = 44100.0, int blockSize = 512,
                               juce::AudioChannelSet main = juce::AudioChannelSet::stereo(),
                               juce::AudioChannelSet sidechain = juce::AudioChannelSet::stereo())
        : processor (std::make_unique<PluginProcessor>())
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (main);
        layout.inputBuses.add (sidechain);
        layout.outputBuses.add (main);
        processor->setBusesLayout (layout);

        auto& sub = processor->getSubProcessor();
        sub.setRandomSeed (jitterSeed);
        sub.millisecondClock = [this] { return clockMs; };

        prepare (sampleRate, blockSize);
    }

    void prepare (double sampleRate, int blockSize)
    {
        processor->setRateAndBufferSizeDetails (sampleRate, blockSize);
        processor->prepareToPlay (sampleRate, blockSize);
    }

    PluginProcessor& operator*() noexcept { return *processor; }
    PluginProcessor* operator->() noexcept { return processor.get(); }

    void set (const juce::String& id, float value)
    {
        auto* parameter = processor->getValueTreeState().getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    int hostChannels() const
    {
        return juce::jmax (processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels());
    }

    juce::AudioBuffer<double> makeBuffer (int numSamples) const
    {
        juce::AudioBuffer<double> buffer (hostChannels(), numSamples);
        buffer.clear();
        return buffer;
    }

    // Every channel of the main input gets the sine; amplitudes per channel may differ.
    void fillMain (juce::AudioBuffer<double>& buffer, double frequency, double amplitude, double rightScale = 1.0)
    {
        const double rate = processor->getSampleRate();
        for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
        {
            const double x = amplitude * std::sin (juce::MathConstants<double>::twoPi * frequency * (double) phase / rate);
            for (int ch = 0; ch < processor->getMainBusNumInputChannels(); ++ch)
                buffer.setSample (ch, i, ch == 1 ? x * rightScale : x);
        }
    }

    template <typename Sample>
    void process (juce::AudioBuffer<Sample>& buffer)
    {
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlock (buffer, midi);
        clockMs += (juce::uint32) std::ceil (1000.0 * buffer.getNumSamples() / processor->getSampleRate());
    }

    // The host's own bypass call.
    void processBypassed (juce::AudioBuffer<double>& buffer)
    {
        juce::MidiBuffer midi;
        const juce::ScopedLock sl (processor->getCallbackLock());
        processor->processBlockBypassed (buffer, midi);
    }

    // The chain's seed (the texture bands' seeds follow from it). The drift's generator is
    // drawn from every block; the texture bands' only by their timers.
    static constexpr juce::int64 jitterSeed = 11;

    ScopedDocumentsRoot documents;
    std::unique_ptr<PluginProcessor> processor;
    juce::uint32 clockMs = 1000;
    juce::int64 phase = 0;
};

inline bool allFinite (const juce::AudioBuffer<double>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

inline double rmsOf (const juce::AudioBuffer<double>& buffer, int channel, int start = 0, int length = -1)
{
    if (length < 0)
        length = buffer.getNumSamples() - start;
    return buffer.getRMSLevel (channel, start, length);
}
