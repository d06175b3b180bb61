/*
 * Lowers a raised-rate block to the base rate by halving it once per stage, highest rate first.
 * The constructor fixes each stage's taps, prepare sizes the buffers, and process passes the
 * signal down through lower. Filter history stays in the per-channel input runs between calls, so
 * consecutive blocks must be consecutive signal unless reset comes between.
 */
#include "dsp/HalfBandDownsampler.h"
#include "dsp/HalfBandKernel.h"

HalfBandDownsampler::HalfBandDownsampler (size_t numChannels, size_t numStages)
    : channels (numChannels), stages (numStages)
{
    for (size_t n = 0; n < numStages; ++n)
    {
        // The framework's maximum-quality down-sampling filter for stage n.
        const float width = 0.12f * (n == 0 ? 0.5f : 1.0f);
        const float stopband = -75.0f + 10.0f * (float) n;
        const auto design = juce::dsp::FilterDesign<double>::designFIRLowpassHalfBandEquirippleMethod ((double) width, (double) stopband);

        const auto* taps = design->getRawCoefficients();
        const auto length = design->getFilterOrder() + 1;
        jassert (length % 2 == 1);

        auto& stage = stages[n];
        stage.half = length / 2;
        // With half odd, the skipped taps are zero apart from the centre: half 5 gives 11 taps, of
        // which 0, 2 and 4 are kept and symmetry supplies 10, 8 and 6.
        for (size_t k = 0; k < stage.half; k += 2)
            stage.pairTaps.insert (stage.pairTaps.end(), 2, taps[k]);
        stage.centreTap = taps[stage.half];
        // The centre tap reaches half inputs back: for half 5, output i needs in[2i - 5], which is
        // odd input i - 3.
        stage.centreDelay = stage.half / 2 + 1;
    }
}

void HalfBandDownsampler::prepare (size_t maximumOutputSamples)
{
    maximumOutput = juce::jmax ((size_t) 1, maximumOutputSamples);
    size_t n = maximumOutput;

    for (auto& stage : stages)
    {
        // Room for the history followed by one block's new inputs.
        stage.evenInputs.setSize ((int) channels, (int) (stage.half + n));
        stage.oddInputs.setSize ((int) channels, (int) (stage.centreDelay + n));
        stage.output.setSize ((int) channels, (int) n);
        n *= 2;
    }

    reset();
}

void HalfBandDownsampler::reset() noexcept
{
    for (auto& stage : stages)
    {
        stage.evenInputs.clear();
        stage.oddInputs.clear();
        stage.output.clear();
    }
}

double HalfBandDownsampler::getLatency (const std::vector<size_t>& upOrders) const noexcept
{
    double latency = 0.0;
    size_t order = 1;

    for (size_t s = 0; s < stages.size() && s < upOrders.size(); ++s)
    {
        order *= 2;
        // A linear-phase filter delays by half its order: orders 10 up and 10 down at stage 0 give
        // 20 * 0.5 / 2 = 5 samples.
        latency += (double) (upOrders[s] + 2 * stages[s].half) * 0.5f / (double) order;
    }

    return latency;
}

void HalfBandDownsampler::lower (Stage& stage, const double* in, double* even, double* odd, double* out, size_t n) noexcept
{
    const size_t half = stage.half;
    const size_t delay = stage.centreDelay;
    const size_t numTaps = stage.pairTaps.size() / 2;
    const double* taps = stage.pairTaps.data();
    const double centre = stage.centreTap;

    // even[0, half) and odd[0, delay) hold the last inputs of the previous block.
    for (size_t i = 0; i < n; ++i)
    {
        even[half + i] = in[2 * i];
        odd[delay + i] = in[2 * i + 1];
    }

    // Output i: the symmetric sums over the even inputs, then the odd input from delay
    // outputs back times the centre tap.
    symmetricHalfBandSumsFastest (even, half, taps, numTaps, n,
                           [&] (size_t i, double sum) { out[i] = sum + odd[i] * centre; });

    // The newest inputs become the next block's history. Copying forward to a lower address stays
    // correct when n is below half and the ranges overlap.
    std::copy (even + n, even + n + half, even);
    std::copy (odd + n, odd + n + delay, odd);
}

void HalfBandDownsampler::process (const juce::dsp::AudioBlock<const double>& raised, juce::dsp::AudioBlock<double>& output) noexcept
{
    const size_t numChannels = juce::jmin (output.getNumChannels(), raised.getNumChannels(), channels);
    // Output beyond the prepared maximum is left unwritten.
    const size_t numSamples = juce::jmin (output.getNumSamples(), maximumOutput);

    // Must return before the shift below, where stages.size() - 1 would wrap around.
    if (stages.empty())
    {
        output.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples)
              .copyFrom (raised.getSubsetChannelBlock (0, numChannels).getSubBlock (0, numSamples));
        return;
    }

    // From the highest rate down; the first stage writes the output.
    size_t n = numSamples << (stages.size() - 1);
    // With two stages and 100 outputs, stage 1 turns 400 inputs into 200 and stage 0 turns those
    // into 100.
    for (size_t s = stages.size(); s-- > 0;)
    {
        auto& stage = stages[s];
        for (size_t ch = 0; ch < numChannels; ++ch)
        {
            const double* in = s + 1 == stages.size() ? raised.getChannelPointer (ch) : stages[s + 1].output.getReadPointer ((int) ch);
            double* out = s == 0 ? output.getChannelPointer (ch) : stage.output.getWritePointer ((int) ch);
            lower (stage, in, stage.evenInputs.getWritePointer ((int) ch), stage.oddInputs.getWritePointer ((int) ch), out, n);
        }
        n /= 2;
    }
}
