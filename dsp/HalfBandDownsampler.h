#pragma once

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The framework's equiripple half-band FIR down-sampling cascade (2^stages times, its
// maximum-quality filters), computed to the same bits as HalfBandUpsampler is for the
// way up: the same products summed in the same order, from inputs kept in runs that
// slide once per block, several outputs side by side.
class HalfBandDownsampler
{
public:
    HalfBandDownsampler (size_t numChannels, size_t numStages);

    // Allocates. Must precede process.
    void prepare (size_t maximumOutputSamples);
    void reset() noexcept;

    // The framework's latency of the whole up and down cascade of these stages, in samples
    // at the base rate, given the orders of the up-sampling filters.
    double getLatency (const std::vector<size_t>& upOrders) const noexcept;

    // Brings the raised block (factor times output's length) back into output.
    void process (const juce::dsp::AudioBlock<const double>& raised, juce::dsp::AudioBlock<double>& output) noexcept;

private:
    struct Stage
    {
        std::vector<double> pairTaps; // the even-indexed taps of the first half, each twice
        double centreTap = 0.0;
        size_t half = 0;              // the filter's length is 2 half + 1
        size_t centreDelay = 0;       // in outputs, for the odd inputs
        juce::AudioBuffer<double> evenInputs, oddInputs, output;
    };

    static void lower (Stage& stage, const double* in, double* even, double* odd, double* out, size_t n) noexcept;

    size_t channels;
    size_t maximumOutput = 0;
    std::vector<Stage> stages;
};
