#pragma once

#include "dsp/GainRamp.h"
#include "dsp/API5500.h"
#include "dsp/DynamicsPair.h"
#include "dsp/DynamicsProcessor.h"
#include "dsp/MultiModeFilter.h"
#include "dsp/OversamplingManager.h"
#include "dsp/ShaperPair.h"
#include "dsp/ShaperQuad.h"
#include "dsp/Z_283.h"

#include <juce_dsp/juce_dsp.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

class DspContext;

// The compressor part of the chain: texture bands, ratio drift, the detector
// shaping (sidechain high-pass, parallel bands, shelves, stereo link), the
// adaptive compressor and its oversampled variant, and the gain-reduction meters.
//
// Settings arrive as numbered codes through setParameter. The owner delivers them
// while no block is in progress; a change of the oversampling rate that arrives on
// a thread other than the message thread is applied at the start of the next block.
class SubProcessor
{
public:
    SubProcessor (const DspContext& context, const juce::String& name);

    // The setParameter codes. The numbers are the ones the processor sends.
    enum Code
    {
        sidechainSwitchCode = 0,
        ratioTableCode = 1,
        highPassTableCode = 2,
        ratioIndexCode = 5,
        attackCode = 6,
        releaseCode = 7,
        kneeCode = 8,
        highPassCode = 10,
        hammerCode = 11,
        oversamplingSwitchCode = 12,
        oversamplingTypeCode = 13,
        followerFrequencyCode = 14,
        subSwitchCode = 17,

        // Sent by the processor's prepareToPlay, but no case handles them: they change nothing.
        unhandledCode4 = 4,
        unhandledCode9 = 9,
        unhandledCode15 = 15
    };

    void setParameter (int code, float value);

    void prepare (const juce::dsp::ProcessSpec& spec);
    // Back to what prepare and the parameter codes leave, allocation-free: compressor,
    // detector filters, texture bands and oversampling start empty, the meters at -50, and
    // the drift redraws at the next block. The owner holds blocks out while it runs.
    void reset() noexcept;
    void prepareAtRate (const juce::dsp::ProcessSpec& spec);
    void prepareFilters (const juce::dsp::ProcessSpec& spec);
    void prepareTextureBands();

    // Main is processed in place; the key (the detector signal) is only read.
    void process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& key);

    // One compression step at whatever rate the blocks run: the key is shaped in place
    // (processDetector, the 45 Hz bell), then the compressor applies its gain to main.
    void compress (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& key);

    void processDetector (const juce::dsp::AudioBlock<double>& detector);
    void applyCompression (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& detector);
    void updateJitter();
    void stereoLink (const juce::dsp::AudioBlock<double>& detector, float percent);
    // The dry path as late as the oversampled output: the mix, "Bypass" and the host's
    // bypass all take it from this one line.
    void delayByLatencyA (const juce::dsp::AudioBlock<double>& block);
    // Empties the oversamplers and the latency delay, so nothing heard before comes out
    // again (after the host bypassed the chain). Allocation-free; between blocks only.
    void clearOversampling() noexcept;
    void setSidechainHighPass (float stepIndex);

    int getNumChannels() const noexcept { return numChannels; }
    void setNumChannels (int channels) noexcept { numChannels = channels; }
    float getLatency() const noexcept { return latencySamples.load(); }
    void setLatency (float samples) noexcept { latencySamples.store (samples); }
    void resetHighPassMode() noexcept { highPassMode = 0; }

    // Gain-reduction meters in dB of reduction, safe to read from any thread:
    // 0 and 1 per channel, 2 the two combined.
    double getReductionDb (int meter) const noexcept;
    double getCombinedReductionDb() const noexcept { return getReductionDb (2); }

    // The drift's clock and generator: injectable so tests can drive them.
    std::function<juce::uint32()> millisecondClock = [] { return juce::Time::getMillisecondCounter(); };
    juce::Random jitterRandom;

    // Seeds every generator of the chain, so runs repeat: the drift's takes the seed,
    // the texture bell's seed + 1, the texture high-pass's seed + 2.
    void setRandomSeed (juce::int64 seed) noexcept
    {
        jitterRandom.setSeed (seed);
        textureBell.setRandomSeed (seed + 1);
        textureHighPass.setRandomSeed (seed + 2);
    }

    //==============================================================================
    std::atomic<float> sidechainSwitchValue { 0.0f };
    std::atomic<float> ratioTableSelect { 0.0f };
    std::atomic<float> highPassTableSelect { 0.0f };
    std::atomic<float> lookaheadSwitch { 0.0f };
    std::atomic<float> compressorThresholdDb { -14.0f };
    std::atomic<float> ratioIndex { 0.0f };
    std::atomic<float> attackValue { 0.0f };
    std::atomic<float> releaseValue { 0.0f };
    std::atomic<float> kneeIndex { 0.0f };
    std::atomic<float> highPassIndex { 0.0f };
    std::atomic<float> hammerSwitch { 0.0f };
    std::atomic<float> oversamplingSwitch { 1.0f };
    std::atomic<float> oversamplingType { 0.0f };
    std::atomic<float> followerFrequencyValue { 0.0f };
    std::atomic<float> stereoLinkPercent { 100.0f };
    std::atomic<float> subSwitch { 0.0f };

    juce::String name;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    juce::uint32 lastRatioRedrawMs = 0, lastDriftPeakARedrawMs = 0, lastDriftPeakBRedrawMs = 0;

    std::unique_ptr<DynamicsProcessor> compressor;
    juce::AudioBuffer<double> detectorCopy, bandCopyA, bandCopyB;

    // The detector's shaping; the two drift peaks only take redrawn settings (no signal
    // passes through them, so their coefficients are never computed after prepare).
    std::unique_ptr<MultiModeFilter> sidechainHighPass, peak639, peak757, highShelf10080, lowShelf9000,
                                     highShelf45, peak45, driftPeak800, driftPeak2520;

    // Audio thread only; getReductionDb reads their published copies.
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> reductionMeter0, reductionMeter1, reductionMeterCombined;

    int numChannels = 1;
    int highPassMode = 0;
    // The texture bands: a bell near 20 Hz and a high-pass below it. Their gains are
    // redrawn by the owner's timer calling redrawTextureBand at timerIntervalMs.
    API5500<double> textureBell { "TXTR" };
    API5500<double> textureHighPass { "TXHP" };
    // A redraw of textureBell or textureHighPass for the owner's message-thread timer. It
    // shares each band's generator and settings with prepareTextureBands, which runs on
    // whatever thread the host prepares from.
    void redrawTextureBand (API5500<double>& band);
    std::unique_ptr<OversamplingManager> oversampling;
    std::atomic<float> latencySamples { 0.0f };
    std::atomic<int> highPassEnabled { 1 };
    std::atomic<int> stereoLinkEnabled { 1 };

    //==============================================================================
    // Built and prepared as designed, but no block runs them.
    struct Dormant
    {
        explicit Dormant (const DspContext& context);
        void prepare (const juce::dsp::ProcessSpec& baseSpec);

        ShaperPair shaperPairA, shaperPairB;
        ShaperQuad shaperQuad;
        std::unique_ptr<Z_283> foldShaper;
        std::unique_ptr<GainRamp> gainRampA, gainRampB;
        std::unique_ptr<DynamicsPair> dynamicsPair;
        int timerFlag = 0;
    };
    Dormant dormant;

private:
    // Held by prepareTextureBands and redrawTextureBand; never on the audio thread, which
    // reads only the bands' atomic gains.
    juce::CriticalSection textureDrawLock;

    void oversamplingFollowUp();
    void applyPendingRate();
    void updateMeter (juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>& meter, double reduction, int numSamples) noexcept;
    void publishMeters() noexcept;

    template <typename Block>
    juce::dsp::AudioBlock<double> bandBlock (juce::AudioBuffer<double>& buffer, const Block& like) noexcept;

    // The most by which the oversampled path lengthens a block (8x).
    static constexpr juce::uint32 maximumBlockFactor = 8;

    // The rate and block factor the compression path was last prepared for, or is to be
    // by the next block when the change was asked for off the message thread.
    std::atomic<bool> ratePending { false };
    std::atomic<double> pendingRate { 44100.0 };
    std::atomic<int> pendingBlockFactor { 1 };

    std::array<std::atomic<double>, 3> publishedReduction;
};
