/*
 * Doubles the sample rate once per stage by running a half-band FIR over a buffer that joins the
 * tail of the previous block to the new one. The constructor designs the taps, prepare sizes the
 * buffers for the largest block, and process feeds each stage's output to the next. The tails
 * carry over between calls, so blocks must arrive in order.
 */
#include "dsp/HalfBandUpsampler.h"
#include "dsp/HalfBandKernel.h"

HalfBandUpsampler::HalfBandUpsampler (size_t numChannels, size_t numStages)
    : channels (numChannels), stages (numStages)
{
    for (size_t n = 0; n < numStages; ++n)
    {
        // The framework's maximum-quality up-sampling filter for stage n.
        const float width = 0.10f * (n == 0 ? 0.5f : 1.0f);
        // Stage 0 gets width 0.05 and -90 dB, stage 1 gets 0.10 and -80 dB; the looser demands
        // allow shorter filters at the higher rates.
        const float stopband = -90.0f + 10.0f * (float) n;
        const auto design = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod ((double) width, (double) stopband);

        const auto* taps = design->getRawCoefficients();
        const auto length = design->getFilterOrder() + 1;
        jassert (length % 4 == 3); // odd, with the centre tap at an odd index

        auto& stage = stages[n];
        stage.half = length / 2;
        // A half-band filter's odd-indexed taps are zero except the centre, so they are skipped:
        // with 11 taps, half is 5 and taps 0, 2 and 4 are kept.
        for (size_t k = 0; k < stage.half; k += 2)
            stage.pairTaps.insert (stage.pairTaps.end(), 2, taps[k]);
        stage.centreTap = taps[stage.half];
    }
}

void HalfBandUpsampler::prepare (size_t maximumInputSamples)
{
    maximumInput = juce::jmax ((size_t) 1, maximumInputSamples);
    size_t n = maximumInput;

    for (auto& stage : stages)
    {
        // Room for half old samples followed by n new ones.
        stage.inputs.setSize ((int) channels, (int) (stage.half + n));
        stage.output.setSize ((int) channels, (int) (2 * n));
        n *= 2;
    }

    copy.setSize ((int) channels, (int) maximumInput);
    reset();
}

std::vector<size_t> HalfBandUpsampler::getOrders() const
{
    std::vector<size_t> orders;
    for (const auto& stage : stages)
        orders.push_back (2 * stage.half);
    return orders;
}

void HalfBandUpsampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.inputs.clear();
        stage.output.clear();
    }
}

void HalfBandUpsampler::raise (Stage& stage, const double* in, double* history, double* out, size_t n) noexcept
{
    const size_t half = stage.half;
    const size_t numTaps = stage.pairTaps.size() / 2;
    const double* taps = stage.pairTaps.data();
    const double centre = stage.centreTap;
    // With half = 5, output 2i + 1 meets the centre tap at raised position 2i - 4, which is input
    // i - 2: a delay of 2.
    const size_t centreDelay = (half - 1) / 2;

    // history[0, half) holds the last inputs of the previous block, twice their value.
    double* h = history;
    for (size_t i = 0; i < n; ++i)
        h[half + i] = 2 * in[i];

    // Output 2i is the symmetric sum; output 2i + 1 the delayed input times the centre tap.
    symmetricHalfBandSumsFastest (h, half, taps, numTaps, n, [&] (size_t i, double sum)
    {
        out[2 * i] = sum;
        out[2 * i + 1] = h[half + i - centreDelay] * centre;
    });

    // Keeps the newest half inputs for the next block. If n is below half the ranges overlap,
    // which a front-to-back copy to a lower address allows.
    std::copy (h + n, h + n + half, h);
}

juce::dsp::AudioBlock<double> HalfBandUpsampler::process (const juce::dsp::AudioBlock<const double>& input) noexcept
{
    const size_t numChannels = juce::jmin (input.getNumChannels(), channels);
    const size_t numSamples = juce::jmin (input.getNumSamples(), maximumInput);

    if (stages.empty())
    {
        for (size_t ch = 0; ch < numChannels; ++ch)
            copy.copyFrom ((int) ch, 0, input.getChannelPointer (ch), (int) numSamples);
        return juce::dsp::AudioBlock<double> (copy).getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples);
    }

    size_t n = numSamples;
    for (size_t s = 0; s < stages.size(); ++s)
    {
        auto& stage = stages[s];
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            const double* in = s == 0 ? input.getChannelPointer (ch) : stages[s - 1].output.getReadPointer ((int) ch);
            raise (stage, in, stage.inputs.getWritePointer ((int) ch), stage.output.getWritePointer ((int) ch), n);
        }
        n *= 2;
    }

    // The result is a view of the last stage's buffer, not a copy; 100 samples through 3 stages
    // give n = 800.
    return juce::dsp::AudioBlock<double> (stages.back().output).getSubsetChannelBlock (0, numChannels).getSubBlock (0, n);
}
