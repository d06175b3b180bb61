#pragma once

#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <vector>

// A small random factor in [0, 0.01 x amount), in steps of amount / 1,000,000, drawn from the
// caller's own generator.
double randomVariation (juce::Random& generator, double amount) noexcept;

// One texture band: a topology-preserving state-variable filter whose gain is redrawn by a
// small random amount. The owner's timer calls timerCallback every timerIntervalMs on the
// message thread; the audio thread reads only the atomic gains it leaves behind.
template <typename SampleType>
class API5500
{
public:
    enum ResponseType { lowPass = 0, highPass, lowBoost, highBoost, bandPass, bell };

    explicit API5500 (const juce::String& bandName);

    // Allocates the per-channel states and clears them.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // g, k and h from frequency, quality and the prepared rate.
    void updateCoefficients() noexcept;

    SampleType processSample (int channel, SampleType x) noexcept;
    // In place; channels beyond the prepared ones pass unchanged.
    void processBlock (const juce::dsp::AudioBlock<SampleType>& block) noexcept;

    // first.processBlock, then second.processBlock, on the same block; in one pass when
    // both run their stepped stereo form (the same bits).
    static void processPair (API5500& first, API5500& second, const juce::dsp::AudioBlock<SampleType>& block) noexcept;

    // The redraw, for the owner's timer: does nothing unless timerID is this band's timerId.
    void timerCallback (int timerID);

    // For tests and for owners that want reproducible redraws.
    void setRandomSeed (juce::int64 seed) noexcept { random.setSeed (seed); }

    SampleType getStaticGain() const noexcept { return staticGain.load(); }
    SampleType getRampGain() const noexcept { return gainRamp.getCurrentValue(); }
    const juce::String& getName() const noexcept { return name; }

    // Written by the owner while configuring; restart the timer after changing the interval.
    int timerId = 1;
    int responseType = bell;
    SampleType frequency = 1000;
    SampleType quality = 0.5;
    SampleType baseGain = 1;
    SampleType dryGain = 1;
    SampleType driftAmount = 0;
    SampleType timerIntervalMs = 10000;
    bool enabled = true;
    // Applies the ramped redraw instead of the stepped one.
    std::atomic<bool> useRamp { false };

private:
    void snapStates() noexcept;
    void stepRampOver (int channels, int numSamples) noexcept;
    bool runsSteppedStereo (const juce::dsp::AudioBlock<SampleType>& block) const noexcept;

    SampleType g = 0, h = 0, k = 0;
    std::vector<SampleType> s1, s2;
    SampleType sampleRate = 44100;

    std::atomic<SampleType> staticGain { 1 };
    // Audio thread only; the redraw hands over its target through rampTarget.
    juce::SmoothedValue<SampleType, juce::ValueSmoothingTypes::Linear> gainRamp;
    std::atomic<SampleType> rampTarget { 0 };
    SampleType appliedRampTarget = 0;
    int rampStepsPerSample = 1;

    juce::Random random;
    juce::String name;
};
