/*
 * Turns per-channel frequency, quality and gain settings into second-order coefficients and runs
 * two channels of audio through the resulting filters. The setters and prepare all end in
 * updateChannel, which applies the modulation, limits the values and hands a coefficient set to
 * that channel's SmoothedIirFilter. Audio takes a joint stereo path when both channels have
 * settled and a per-channel path otherwise. processChain extends the joint path across several
 * filters while keeping the result of running them in order.
 */
#include "dsp/MultiModeFilter.h"

namespace
{
    // Quietest gain handed to the peak and shelf makers (-100 dB): a deeper cut would
    // divide by a vanishing shelf slope and give non-finite coefficients.
    constexpr double minimumGain = 1.0e-5;

    bool usesGain (int type) noexcept
    {
        return type == MultiModeFilter::peak || type == MultiModeFilter::lowShelf || type == MultiModeFilter::highShelf;
    }
}

MultiModeFilter::MultiModeFilter (int filterType)
    : type (filterType)
{
}

void MultiModeFilter::prepare (const juce::dsp::ProcessSpec& spec)
{
    // A rate of zero or less keeps the previous one, since the makers need a positive rate.
    if (spec.sampleRate > 0.0)
        sampleRate = spec.sampleRate;

    maximumBlockSize = spec.maximumBlockSize;
    numChannels = spec.numChannels;

    for (auto& filter : channelFilter)
        filter.prepare (spec);

    // Must follow the rate assignment, because updateChannel reads sampleRate for both the design
    // and the frequency limit.
    updateCoefficients();

    for (auto& filter : channelFilter)
        filter.reset();
}

void MultiModeFilter::reset() noexcept
{
    for (auto& filter : channelFilter)
        filter.restartFromPassThrough();
}

void MultiModeFilter::setFrequency (float left, float right)
{
    // Corrected before the right side is derived, so (-1, 0) gives 5 Hz on both channels.
    if (left <= 0.0f)
        left = minimumFrequency;

    frequency[0] = left;
    frequency[1] = right > 0.0f ? right : left;
    updateCoefficients();
}

void MultiModeFilter::setQuality (double left, double right)
{
    // Unlike the frequency, a left value at or below 0 is stored as it is; updateChannel then
    // refuses it and the channel keeps its coefficients.
    quality[0] = (float) left;
    quality[1] = (float) (right > 0.0 ? right : left);
    updateCoefficients();
}

void MultiModeFilter::setGain (double left, double right)
{
    gain[0] = (float) left;
    gain[1] = (float) (right > 0.0 ? right : left);
    updateCoefficients();
}

void MultiModeFilter::updateCoefficients()
{
    updateChannel (0);
    updateChannel (1);
}

void MultiModeFilter::updateChannel (int c)
{
    using Makers = juce::dsp::IIR::ArrayCoefficients<double>;

    const double rate = sampleRate;
    // At 48000 Hz the limit is 22848 Hz, which keeps the design below half the sample rate.
    const double highest = (double) (float) (maximumFrequencyRatio * rate);

    // Modulation is relative: 0.5 on 1000 Hz gives 1500 Hz, and -1 gives 0, which is raised to the
    // minimum below.
    double f = (double) ((frequencyModulation[c] + 1.0f) * frequency[c]);
    const double q = (double) ((qualityModulation[c] + 1.0f) * quality[c]);
    double g = (double) ((gainModulation[c] + 1.0f) * gain[c]);

    // A non-finite setting, or a quality factor with no meaningful response, keeps the
    // coefficients the channel has rather than letting NaN into the glide.
    if (std::isnan (f) || ! std::isfinite (q) || q <= 0.0)
        return;

    if (f <= 0.0)
        f = minimumFrequency;

    // Also catches an infinite frequency, which the NaN test above lets through.
    if (f >= highest)
        f = highest;

    if (usesGain (type))
    {
        // Checked only for the types that use gain, so a bad gain cannot block an update of a
        // low-pass, for example.
        if (! std::isfinite (g))
            return;

        g = juce::jmax (minimumGain, g);
    }

    auto& filter = channelFilter[(size_t) c];

    switch (type)
    {
        case lowPass:   filter.setCoefficients (Makers::makeLowPass    (rate, f, q));    break;
        case highPass:  filter.setCoefficients (Makers::makeHighPass   (rate, f, q));    break;
        case peak:      filter.setCoefficients (Makers::makePeakFilter (rate, f, q, g)); break;
        case bandPass:  filter.setCoefficients (Makers::makeBandPass   (rate, f, q));    break;
        case lowShelf:  filter.setCoefficients (Makers::makeLowShelf   (rate, f, q, g)); break;
        case highShelf: filter.setCoefficients (Makers::makeHighShelf  (rate, f, q, g)); break;
        default: break;
    }
}

void MultiModeFilter::process (const juce::dsp::AudioBlock<double>& block) noexcept
{
    if (bypassed)
        return;

    const auto numSamples = block.getNumSamples();
    const auto numBlockChannels = juce::jmin ((size_t) 2, block.getNumChannels());
    double* channels[2] {};
    for (size_t i = 0; i < numBlockChannels; ++i)
        channels[i] = block.getChannelPointer (i);

    // The joint path needs two distinct buffers: if both channels share one, the second filter
    // must see the first one's output. When the call returns false, the loop below does the work.
    if (numBlockChannels == 2 && channels[0] != channels[1]
        && SmoothedIirFilter::processSettledPair (channelFilter[0], channelFilter[1], channels[0], channels[1], numSamples))
        return;

    for (size_t i = 0; i < numBlockChannels; ++i)
    {
        auto& filter = channelFilter[i];

        if (! filter.bypassed)
            filter.process (channels[i], channels[i], numSamples);

        filter.snapToZero();
    }
}

bool MultiModeFilter::passesUnchanged (size_t numBlockChannels) noexcept
{
    if (bypassed)
        return true;

    const auto used = juce::jmin ((size_t) 2, numBlockChannels);
    for (size_t i = 0; i < used; ++i)
        if (! channelFilter[i].isSettledFlat())
            return false;

    // States are emptied only after all the used channels have passed the test, so a false result
    // leaves every state for process to continue from.
    for (size_t i = 0; i < used; ++i)
        channelFilter[i].reset();
    return true;
}

void MultiModeFilter::processChain (std::initializer_list<MultiModeFilter*> filters, const juce::dsp::AudioBlock<double>& block) noexcept
{
    // Mono blocks, and stereo blocks whose channels share memory, go through the filters one at a
    // time.
    const bool stereo = block.getNumChannels() >= 2 && block.getChannelPointer (0) != block.getChannelPointer (1);

    if (! stereo)
    {
        for (auto* filter : filters)
            filter->process (block);
        return;
    }

    double* left = block.getChannelPointer (0);
    double* right = block.getChannelPointer (1);
    const auto numSamples = block.getNumSamples();
    SmoothedIirFilter* lefts[SmoothedIirFilter::maxChained];
    SmoothedIirFilter* rights[SmoothedIirFilter::maxChained];
    size_t pending = 0;

    const auto runPending = [&]
    {
        SmoothedIirFilter::processSettledPairs (lefts, rights, pending, left, right, numSamples);
        pending = 0;
    };

    for (auto* filter : filters)
    {
        auto& l = filter->channelFilter[0];
        auto& r = filter->channelFilter[1];

        if (! filter->bypassed && l.runsAsSettledPair() && r.runsAsSettledPair())
        {
            // The arrays hold maxChained pairs, so a full batch is run before another filter is
            // added.
            if (pending == SmoothedIirFilter::maxChained)
                runPending();
            lefts[pending] = &l;
            rights[pending] = &r;
            ++pending;
            continue;
        }

        // A bypassed or flat filter leaves the samples as they are, so the run goes on past it.
        if (filter->bypassed || (l.isSettledFlat() && r.isSettledFlat()))
        {
            // Safe to call ahead of the pending filters: it changes no samples, and a flat filter
            // only tidies its own state.
            filter->process (block);
            continue;
        }

        // This filter will alter the samples, so the filters collected before it must run first to
        // keep the chain's order.
        runPending();
        filter->process (block);
    }

    // Runs whatever was collected after the last flush; without it the filters at the end of the
    // chain would be skipped.
    runPending();
}
