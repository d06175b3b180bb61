#pragma once

#include "dsp/SmoothedIirFilter.h"

#include <array>
#include <atomic>
#include <initializer_list>

// General-purpose second-order filter of one response type, with independent left and
// right settings whose coefficient changes glide per sample instead of jumping.
//
// Owners may write the settings below from any thread and then call updateCoefficients;
// an assignment takes effect only at that call.
class MultiModeFilter
{
public:
    // Response type codes; any other code keeps the pass-through coefficients.
    enum Type
    {
        lowPass   = 1,
        highPass  = 3,
        peak      = 4,
        bandPass  = 5,
        lowShelf  = 7,
        highShelf = 8
    };

    explicit MultiModeFilter (int type);

    // Stores the ProcessSpec, restarts both channels' glide from the pass-through filter,
    // computes the coefficients for the type and clears the states.
    void prepare (const juce::dsp::ProcessSpec& spec);
    // Back to what prepare leaves, allocation-free: both channels glide from the pass-through
    // filter toward the current settings, from empty states.
    void reset() noexcept;

    // A left frequency at or below 0 becomes 5 Hz; a right value at or below 0 takes the
    // left one. The same right-takes-left rule holds for quality and gain.
    void setFrequency (float left, float right);
    void setQuality (double left, double right);
    void setGain (double left, double right);      // linear factors, 1 = flat

    float getGain (int channel) const noexcept     { return channel == 1 ? gain[1].load() : gain[0].load(); }

    void updateCoefficients();

    // Filters channels 0 and 1 in place; further channels pass unchanged. While bypassed
    // neither the audio nor the states are touched.
    void process (const juce::dsp::AudioBlock<double>& block) noexcept;

    // True when process would leave a block of that many channels as it is: bypassed, or
    // each channel settled on a flat response. Those channels' states are then emptied,
    // as process would, so an owner may skip the call (and a copy made for it).
    bool passesUnchanged (size_t numBlockChannels) noexcept;

    // The filters applied to the block in turn, as process on each would: runs of settled
    // stereo filters share one pass over the block (the same bits, each with its own
    // arithmetic), so their recurrences overlap instead of adding.
    static void processChain (std::initializer_list<MultiModeFilter*> filters, const juce::dsp::AudioBlock<double>& block) noexcept;

    int getType() const noexcept                   { return type; }

    std::atomic<bool> bypassed { false };
    std::atomic<double> sampleRate { 44100.0 };
    std::atomic<juce::uint32> maximumBlockSize { 512 };
    std::atomic<juce::uint32> numChannels { 1 };

    // Index 0 is the left channel, 1 the right. The frequency used is
    // (1 + frequencyModulation) x frequency, and likewise for quality and gain.
    std::atomic<float> frequency[2] { 100.0f, 100.0f };
    std::atomic<float> quality[2] { 0.707f, 0.707f };
    std::atomic<float> gain[2] { 1.0f, 1.0f };
    std::atomic<float> frequencyModulation[2] { 0.0f, 0.0f };
    std::atomic<float> qualityModulation[2] { 0.0f, 0.0f };
    std::atomic<float> gainModulation[2] { 0.0f, 0.0f };

    std::array<SmoothedIirFilter, 2> channelFilter;

    // Highest frequency handed to the makers, as a fraction of the sample rate.
    static constexpr double maximumFrequencyRatio = 0.476;
    // What a frequency at or below 0 becomes.
    static constexpr float minimumFrequency = 5.0f;

private:
    void updateChannel (int channel);

    const int type;

    JUCE_DECLARE_NON_COPYABLE (MultiModeFilter)
};
