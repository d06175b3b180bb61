#pragma once

#include "dsp/AdaptiveEnvelopeFollower.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <utility>

// Feed-forward compressor stage: follows the level of a detector signal per
// channel, turns it into a gain through a static curve with a soft knee and a
// maximum-reduction clamp, and multiplies the main signal by that gain.
//
// The owner writes the public settings and then calls updateParameters, from any
// thread: settings and derived values are atomic; process reads them once per block
// and computeGain once per call, so a change lands between two of those (the
// followers' times between two samples).
class DynamicsProcessor
{
public:
    explicit DynamicsProcessor (const juce::String& instanceName);

    void prepare (const juce::dsp::ProcessSpec& newSpec);
    // Back to what prepare leaves, allocation-free: followers, look-ahead rings, last gain
    // and meter as before the first block.
    void reset() noexcept;
    void updateParameters();

    // One follower step and the static curve for one detector sample; the linear gain.
    double computeGain (int channel, double detectorSample);

    // Both return the mean reduction of channel 0 and of channel 1 in dB
    // (positive when the gain is below 1); a missing channel reads 0. They run over the
    // channels main, detector and the latest prepare have in common.
    std::pair<double, double> process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector);

    // As process, but for the instance named "processor1" the audio is delayed by
    // 2 ms and the gains by 1 ms, so each gain sees 1 ms into the future.
    std::pair<double, double> processWithLookahead (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector);

    // The straight line through (x[0], y[0]) and (x[1], y[1]), evaluated at v.
    static double lagrangeInterpolate (const double* x, const double* y, double v);

    AdaptiveEnvelopeFollower& getFollower (int index) noexcept { return followers[(size_t) (index != 0)]; }

    float getLastGain() const noexcept           { return lastGain; }
    bool isClamped() const noexcept              { return clampFlag != 0; }
    int getLookaheadSamples() const noexcept     { return lookaheadSamples; }
    const juce::String& getName() const noexcept { return name; }

    // The stage's own gain-reduction meter in dB, safe to read from any thread.
    double getMeterValue() const noexcept { return meterMirror.load (std::memory_order_relaxed); }

    // 1: knee shaped in the dB domain; 0: power law with an interpolated knee exponent.
    std::atomic<int> kneeForm { 1 };
    std::atomic<double> thresholdDb { 0.0 };
    std::atomic<double> ratio { 1.0 };
    std::atomic<double> attack { 1.0 };
    std::atomic<double> release { 100.0 };
    std::atomic<double> kneeWidthDb { 0.0 };
    std::atomic<double> maxReductionDb { 50.0 };
    // 0: compressor (gain falls above the threshold); 1: downward expander.
    std::atomic<int> curveFamily { 0 };

private:
    // ChannelAt (int) gives a channel's first sample.
    // The plain per-sample route, for more than two channels or unprepared followers.
    template <typename MainAt, typename DetectorAt>
    std::pair<double, double> processChannelsStepwise (MainAt mainAt, DetectorAt detectorAt, int numChannels, int numSamples);
    template <typename MainAt, typename DetectorAt>
    std::pair<double, double> processChannelsWithLookahead (MainAt mainAt, DetectorAt detectorAt, int numChannels, int numSamples);

    // The settings one gain reads, taken once per block rather than once per sample.
    struct GainSettings
    {
        int form, family;
        double threshold, width, ratio;
        float inverseRatio;
        double thresholdLinear, inverseThresholdLinear, quietLevel, maxReductionDb;
        float clampGain;
        double clampGainDb;
        // The dB-domain knee's single-precision terms, derived once per block.
        float thresholdFloat, widthFloat, halfWidthFloat, slopeFloat;
    };

    GainSettings loadGainSettings() const noexcept;
    double gainFor (int channel, double detectorSample, const GainSettings& settings) noexcept;
    double gainForLevel (double level, const GainSettings& settings) noexcept;

    // One gain and what the stage reports for it.
    struct Gain
    {
        float gain;
        double gainDb;
        bool clamped;
    };
    Gain gainOf (double level, const GainSettings& settings) const noexcept;

    // A block of one or two channels with the followers' levels, coefficients and mode
    // in locals (read once per block; the crest adaptation sets the coefficients before).
    struct ChannelRun;
    template <typename MainAt, typename DetectorAt>
    bool beginRun (ChannelRun& run, MainAt mainAt, DetectorAt detectorAt, int numChannels) const noexcept;
    void stepSample (ChannelRun& run, int channel, int index, const GainSettings& settings) noexcept;
    std::pair<double, double> finishRun (const ChannelRun& run, int numSamples);

   #if defined (__SSE2__)
    // The stereo pair in one register; returns the samples it has processed.
    struct PairKnee;
    struct PairState;
    int processPairInRegisters (ChannelRun& run, const GainSettings& settings, int numSamples) noexcept;
    template <bool squares, bool expands>
    void runPairPasses (ChannelRun& run, const GainSettings& settings, const PairKnee& knee, PairState& state, int numSamples) noexcept;
    template <bool squares>
    int followPairRun (ChannelRun& run, const PairKnee& knee, PairState& state, __m128d* aboveThreshold, int start, int end) noexcept;
    template <bool expands>
    void curvePairRun (ChannelRun& run, const PairKnee& knee, PairState& state, const __m128d* aboveThreshold, int start, int end) noexcept;
   #endif
    double levelOf (int channel, double detectorSample);
    double curveDb (double levelDb, double level, const GainSettings& settings) const noexcept;
    void updateMeter (double blockMaximum);
    void snapFollowers();

    static double toDb (double gain) noexcept { return gain > 0.0 ? juce::jmax (20.0 * std::log10 (gain), -100.0) : -100.0; }

    float lastGain = 0.0f;
    double lastGainDb = -100.0;
    juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear> gainReductionMeter { 0.0 };
    std::array<AdaptiveEnvelopeFollower, 2> followers;
    int clampFlag = 0;
    std::atomic<double> thresholdLinear { 1.0 };
    std::atomic<double> inverseThresholdLinear { 1.0 };
    std::atomic<double> inverseRatio { 1.0 };
    std::atomic<float> clampGain { 0.0f };
    std::atomic<double> clampGainDb { -50.0 };
    std::atomic<double> quietLevel { -1.0 };

    juce::AudioBuffer<double> audioRing;
    juce::AudioBuffer<double> gainRing;
    int lookaheadSamples = 0;
    int audioRingPosition = 0;
    int gainRingPosition = 0;

    juce::String name;
    juce::dsp::ProcessSpec spec { 44100.0, 512, 2 };
    std::atomic<double> meterMirror { 0.0 };
};
