#pragma once

#include "dsp/WindowedSincFir.h"

#include <juce_dsp/juce_dsp.h>

#include <vector>

// The system's own 2x route: a sample-and-hold up-sampler working in single precision and a
// windowed-sinc decimator per channel, 20 samples of latency at the base rate.
class FirOversampler
{
public:
    static constexpr int factor = 2;
    static constexpr float passbandEdge = 0.43f; // fraction of the base rate
    static constexpr int firOrder = 80;
    // The 81-tap linear-phase decimator delays by 40 raised-rate samples.
    static constexpr int latency = firOrder / 2 / factor;

    // Allocates: designs one decimator per channel.
    void prepare (const juce::dsp::ProcessSpec& spec);
    void reset() noexcept;

    // Writes factor x input length samples per channel into output, each input sample held
    // for factor outputs.
    void upsample (const juce::dsp::AudioBlock<const double>& input,
                   const juce::dsp::AudioBlock<double>& output) const noexcept;

    // Brings the raised-rate block back to the base rate, one output per factor inputs, for
    // the output's length.
    void downsample (const juce::dsp::AudioBlock<double>& output,
                     const juce::dsp::AudioBlock<const double>& raised) noexcept;

private:
    std::vector<WindowedSincFir> decimator;
};
