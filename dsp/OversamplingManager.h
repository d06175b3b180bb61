#pragma once

#include "dsp/FirOversampler.h"
#include "dsp/HalfBandDownsampler.h"
#include "dsp/HalfBandUpsampler.h"
#include "dsp/SmoothedDelayLine.h"

#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

// Raises a main and a detector block to a higher rate and brings the main block back to the
// base rate, in the two steps juce::dsp::Oversampling has: the owner processes in between. Type 0 is the system's own 2x route; types 1 and 2 use the framework's
// oversamplers (2x, or 8x, 4x or 2x by sample rate). Three delay lines follow the latency so
// owners can align their dry paths.
//
// Every oversampler exists and is prepared for the maximum block at all times, so switching
// type or factor never allocates and a shorter block never re-prepares.
class OversamplingManager
{
public:
    static constexpr int numStages = 4;      // 1x, 2x, 4x, 8x
    static constexpr int numDelayLines = 3;
    static constexpr int maximumDelay = 500;

    OversamplingManager();

    // Owners may also write enabled and type directly and then call chooseFactor. Both may be
    // written from another thread than the audio thread.
    std::atomic<bool> enabled { false };
    std::atomic<int> type { 1 };

    void setEnabled (bool shouldBeEnabled);
    void setType (int newType);

    // Selects the stage from enabled, type and the prepared rate, and moves the delay lines
    // when the latency changes. Returns true when other filters become active (switched on,
    // or another route or factor while on): they and the delay lines still hold the audio of
    // their last use, so the owner resets the manager before the next block.
    bool chooseFactor();

    // Type 0 raises the rate on its own route while the stage stays 0.
    int getStageIndex() const noexcept { return stageIndex.load(); }
    // In whole samples at the base rate.
    int getLatency() const noexcept { return latency.load(); }

    // Allocates. Must precede process.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Empties every oversampler and delay line, so nothing heard before comes out again.
    // Allocation-free.
    void reset() noexcept;

    // The raised-rate views of one block; they stay valid until processSamplesDown.
    struct RaisedBlocks
    {
        juce::dsp::AudioBlock<double> main, detector;
    };

    // Up: main and detector, at most getMaximumBlockSize() samples long, are raised; the
    // detector is only read and its raised signal is never brought back. Channels beyond
    // the prepared ones are left out. Unprepared, or with an unknown type, both views are
    // empty and processSamplesDown leaves main as it was.
    RaisedBlocks processSamplesUp (const juce::dsp::AudioBlock<double>& main,
                                   const juce::dsp::AudioBlock<const double>& detector) noexcept;

    // Down: the raised main signal back into main, the block given to processSamplesUp.
    void processSamplesDown (const juce::dsp::AudioBlock<double>& main) noexcept;

    size_t getMaximumBlockSize() const noexcept { return spec.maximumBlockSize; }

    SmoothedDelayLine& getDelayLine (int index) noexcept;

private:
    void buildOversamplers (size_t numChannels);
    void selectRoute (int route, int stage) noexcept;

    std::array<SmoothedDelayLine, numDelayLines> delayLine { SmoothedDelayLine (maximumDelay),
                                                             SmoothedDelayLine (maximumDelay),
                                                             SmoothedDelayLine (maximumDelay) };
    std::atomic<int> stageIndex { 0 };
    std::atomic<int> latency { 0 };

    // Twins of the framework's half-band FIR oversamplers (same bits, less work); the
    // detector is only raised, never brought back.
    std::array<std::unique_ptr<HalfBandUpsampler>, numStages> mainUpsampler, detectorUpsampler;
    std::array<std::unique_ptr<HalfBandDownsampler>, numStages> mainDownsampler;
    std::array<double, numStages> stageLatency {};
    // The sample-and-hold up-sampler keeps no state, so one serves both signals.
    FirOversampler fir;
    juce::AudioBuffer<double> mainUp;
    juce::AudioBuffer<double> detectorUp;

    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    bool prepared = false;

    // Audio thread only: what the previous block ran, so a switch starts from clean filters.
    int lastRoute = -1;
    int lastStage = -1;

    // Audio thread only: what processSamplesUp chose, for processSamplesDown.
    int activeRoute = -1;
    int activeStage = 0;
    bool inputNonFinite = false;
    RaisedBlocks raised;

    // The filters chooseFactor last made active: -1 none (off), 0 the own route, 1 + stage
    // the framework's.
    std::atomic<int> activeFilters { -1 };
};
