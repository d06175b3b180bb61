#pragma once

#include "dsp/CompressorStage.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/PeakHolder.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>

// One band of dynamic equalisation: a bell on the main signal whose gain moves
// by at most 3 dB with the level of a band-limited copy of the signal, as a cut
// below or a boost above its static gain.
//
// setParameter may be called from any thread: it publishes the value and the
// audio thread applies it to the filters and stages at the start of the next
// block (or at the next prepare), so those are only ever written by one thread.
class Z71
{
public:
    enum ParameterIndex
    {
        enable, mainFrequency, mainQuality, staticGain, direction, threshold, attack, release,
        ratio, knee, detectorLowPassFrequency, detectorHighPassFrequency, listen,
        numParameters
    };

    Z71();

    void setParameter (int index, float value);
    float getParameter (int index) const;

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Back to what prepare leaves, allocation-free: filters and stages start empty, the bell
    // at its static gain, the holds and the hold clock as before the first block.
    void reset() noexcept;

    // Filters main in place, keyed by detector (which this band copies, it never writes it).
    void process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector);

    // The stages' per-sample loop alone: output[ch][i] becomes the stage's gain applied to it.
    void processDetectors (juce::AudioBuffer<double>& output, const juce::AudioBuffer<double>& detector);

    double getBellGain (int channel) const { return mainFilter.getGain (channel); }
    float getStageGainDb (int channel) const { return stage[(size_t) (channel != 0)].gainDb; }
    const PeakHolder& getGainReductionHold() const noexcept { return gainReductionHold; }
    const PeakHolder& getAppliedGainHold() const noexcept { return appliedGainHold; }
    bool isHoldElapsed() const noexcept { return holdElapsed.load (std::memory_order_relaxed); }

private:
    void applyPendingParameters();
    void applyParameter (int index, float value);
    void processSlice (juce::dsp::AudioBlock<double> main, juce::dsp::AudioBlock<const double> detector);
    void pushMeters (const juce::dsp::AudioBlock<double>& main, double millisecondsSincePreviousPush);
    void updateBell();

    std::array<std::atomic<float>, numParameters> parameter;
    std::atomic<juce::uint32> pendingParameters { 0 };

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    MultiModeFilter mainFilter { MultiModeFilter::peak };
    MultiModeFilter detectorLowPass { MultiModeFilter::lowPass };
    MultiModeFilter detectorHighPass { MultiModeFilter::highPass };

    // Counted in processed audio, so no timer is started from the audio thread.
    std::atomic<bool> holdElapsed { false };
    bool holdClockRunning = false;
    double holdClockMs = 0.0;
    double previousBlockMs = 0.0;

    // Set while the stages' curves are flat and the key path is skipped: it restarts empty.
    bool keyPathIdle = false;

    PeakHolder gainReductionHold;
    PeakHolder appliedGainHold;
    std::array<CompressorStage, 2> stage;

    // The band-limited detector, sized for the prepared block so the audio thread never allocates.
    juce::AudioBuffer<double> detectorCopy;
};
