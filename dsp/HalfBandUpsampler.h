#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The framework's equiripple half-band FIR up-sampling cascade (2^stages times, its
// maximum-quality filters), computed to the same bits: every output sums the same
// products in the same order. Instead of shifting its state by one input per sample,
// it keeps the inputs in a run that slides once per block, and works out several
// outputs side by side.
class HalfBandUpsampler
{
public:
    HalfBandUpsampler (size_t numChannels, size_t numStages);

    // Allocates. Must precede process.
    void prepare (size_t maximumInputSamples);
    void reset() noexcept;

    size_t getFactor() const noexcept { return (size_t) 1 << stages.size(); }
    size_t getNumChannels() const noexcept { return channels; }
    // The filter order of each stage, first stage first.
    std::vector<size_t> getOrders() const;

    // The raised block stays valid until the next call; it has the input's channels.
    juce::dsp::AudioBlock<double> process (const juce::dsp::AudioBlock<const double>& input) noexcept;

private:
    struct Stage
    {
        std::vector<double> pairTaps; // the even-indexed taps of the first half, each twice
        double centreTap = 0.0;
        size_t half = 0;              // the filter's length is 2 half + 1
        juce::AudioBuffer<double> inputs, output;
    };

    static void raise (Stage& stage, const double* in, double* history, double* out, size_t n) noexcept;

    size_t channels;
    size_t maximumInput = 0;
    std::vector<Stage> stages;
    juce::AudioBuffer<double> copy; // for no stages
};
