/*
 * Raises the sample rate by repeating samples and lowers it again through one FIR decimator per
 * channel. upsample uses no member state. downsample needs prepare to have run first, because it
 * handles no more channels than there are decimators.
 */
#include "dsp/FirOversampler.h"

void FirOversampler::prepare (const juce::dsp::ProcessSpec& spec)
{
    decimator.resize (spec.numChannels);

    // The edge follows the sample rate, 20640 Hz at 48 kHz, so a new rate needs a new design.
    for (auto& fir : decimator)
        fir.design (spec.sampleRate, passbandEdge * spec.sampleRate, factor, firOrder);
}

void FirOversampler::reset() noexcept
{
    for (auto& fir : decimator)
        fir.reset();
}

void FirOversampler::upsample (const juce::dsp::AudioBlock<const double>& input,
                               const juce::dsp::AudioBlock<double>& output) const noexcept
{
    const size_t channels = std::min (input.getNumChannels(), output.getNumChannels());
    // The division rounds down so that only whole groups are written: 8 inputs and room for 13
    // outputs give 6, filling 12 outputs and leaving the last as it was.
    const size_t count = std::min (input.getNumSamples(), output.getNumSamples() / (size_t) factor);

    for (size_t c = 0; c < channels; ++c)
    {
        const double* in = input.getChannelPointer (c);
        double* out = output.getChannelPointer (c);

        for (size_t i = 0; i < count; ++i)
        {
            const double held = (double) (float) in[i];

            for (int k = 0; k < factor; ++k)
                *out++ = held;
        }
    }
}

void FirOversampler::downsample (const juce::dsp::AudioBlock<double>& output,
                                 const juce::dsp::AudioBlock<const double>& raised) noexcept
{
    const size_t channels = std::min ({ output.getNumChannels(), raised.getNumChannels(), decimator.size() });
    const size_t count = std::min (output.getNumSamples(), raised.getNumSamples() / (size_t) factor);

    for (size_t c = 0; c < channels; ++c)
        decimator[c].process (raised.getChannelPointer (c), output.getChannelPointer (c), count);
}
