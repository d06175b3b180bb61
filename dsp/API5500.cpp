#include "dsp/API5500.h"

#include <cmath>

double randomVariation (juce::Random& generator, double amount) noexcept
{
    return (double) generator.nextInt (10000) / 10000.0 / 100.0 * amount;
}

template <typename SampleType>
API5500<SampleType>::API5500 (const juce::String& bandName)
    : name (bandName)
{
    quality = (SampleType) juce::MathConstants<double>::sqrt2 / 2;
    updateCoefficients();
    // The types that divide by quality read this, while k keeps the 1/sqrt(2) above until the
    // first preparation recomputes it.
    quality = (SampleType) 0.5;

    gainRamp.reset (44100.0, 0.25);
}

template <typename SampleType>
void API5500<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (SampleType) spec.sampleRate;
    rampStepsPerSample = (int) std::max (1.0, spec.sampleRate * 0.00001);

    for (auto* state : { &s1, &s2 })
        state->assign (spec.numChannels, SampleType (0));

    updateCoefficients();
}

template <typename SampleType>
void API5500<SampleType>::reset() noexcept
{
    for (auto* state : { &s1, &s2 })
        std::fill (state->begin(), state->end(), SampleType (0));
}

template <typename SampleType>
void API5500<SampleType>::updateCoefficients() noexcept
{
    g = std::tan (juce::MathConstants<SampleType>::pi * frequency / sampleRate);
    k = SampleType (1) / quality;
    h = SampleType (1) / (SampleType (1) + g * k + g * g);
}

template <typename SampleType>
SampleType API5500<SampleType>::processSample (int channel, SampleType x) noexcept
{
    const SampleType target = rampTarget.load (std::memory_order_relaxed);
    if (target != appliedRampTarget)
    {
        gainRamp.setTargetValue (target);
        appliedRampTarget = target;
    }

    gainRamp.skip (rampStepsPerSample);

    if (! enabled)
        return x;

    const auto ch = (size_t) channel;

    const SampleType hp = (x - (g + k) * s1[ch] - s2[ch]) * h;
    const SampleType u1 = g * hp;
    const SampleType bp = u1 + s1[ch];
    s1[ch] = u1 + bp;
    const SampleType u2 = g * bp;
    const SampleType lp = u2 + s2[ch];
    s2[ch] = u2 + lp;

    // A second stage on the high-pass output would only update states that nothing
    // reads, so it is not run.

    const SampleType gain = useRamp.load (std::memory_order_relaxed) ? gainRamp.getCurrentValue()
                                                                     : staticGain.load (std::memory_order_relaxed);
    const SampleType dry = x * dryGain;

    switch (responseType)
    {
        case lowPass:   return gain * lp;
        case highPass:  return gain * hp;
        case lowBoost:  return gain * lp / quality + dry;
        case highBoost: return gain * hp / quality + dry;
        case bandPass:  return gain * bp;
        default:
            // bp / quality is the unit-peak band-pass; cuts are a third as deep as boosts.
            return dry + gain * bp / (gain >= 0 ? quality : SampleType (3) * quality);
    }
}

template <typename SampleType>
void API5500<SampleType>::processBlock (const juce::dsp::AudioBlock<SampleType>& block) noexcept
{
    const int channels = (int) std::min (block.getNumChannels(), s1.size());
    const int numSamples = (int) block.getNumSamples();

    if (! enabled || useRamp.load (std::memory_order_relaxed))
    {
        for (int c = 0; c < channels; ++c)
        {
            auto* data = block.getChannelPointer ((size_t) c);

            for (int i = 0; i < numSamples; ++i)
                data[i] = processSample (c, data[i]);
        }

        snapStates();
        return;
    }

    // The stepped gain: the ramp only advances, so it is stepped apart from the filter,
    // which then runs on locals with the gain and the response read once.
    if (channels > 0 && numSamples > 0)
    {
        const SampleType target = rampTarget.load (std::memory_order_relaxed);
        if (target != appliedRampTarget)
        {
            gainRamp.setTargetValue (target);
            appliedRampTarget = target;
        }

        if (gainRamp.isSmoothing())
            for (int step = 0; step < channels * numSamples; ++step)
                gainRamp.skip (rampStepsPerSample);
    }

    const SampleType gain = staticGain.load (std::memory_order_relaxed);
    const SampleType cg = g, ck = k, ch = h, q = quality, dg = dryGain;
    const SampleType bellDivisor = gain >= 0 ? q : SampleType (3) * q;
    const int response = responseType;

    for (int c = 0; c < channels; ++c)
    {
        auto* data = block.getChannelPointer ((size_t) c);
        const auto index = (size_t) c;
        SampleType a1 = s1[index], a2 = s2[index];

        for (int i = 0; i < numSamples; ++i)
        {
            const SampleType x = data[i];
            const SampleType hp = (x - (cg + ck) * a1 - a2) * ch;
            const SampleType u1 = cg * hp;
            const SampleType bp = u1 + a1;
            a1 = u1 + bp;
            const SampleType u2 = cg * bp;
            const SampleType lp = u2 + a2;
            a2 = u2 + lp;

            const SampleType dry = x * dg;

            switch (response)
            {
                case lowPass:   data[i] = gain * lp; break;
                case highPass:  data[i] = gain * hp; break;
                case lowBoost:  data[i] = gain * lp / q + dry; break;
                case highBoost: data[i] = gain * hp / q + dry; break;
                case bandPass:  data[i] = gain * bp; break;
                default:        data[i] = dry + gain * bp / bellDivisor; break;
            }
        }

        s1[index] = a1;
        s2[index] = a2;
    }

    snapStates();
}

template <typename SampleType>
void API5500<SampleType>::snapStates() noexcept
{
    constexpr auto bound = (SampleType) 1.0e-8f;

    // Tiny states would turn denormal; non-finite ones would never recover.
    for (auto* state : { &s1, &s2 })
        for (auto& v : *state)
            if (! std::isfinite (v) || std::abs (v) <= bound)
                v = 0;
}

template <typename SampleType>
void API5500<SampleType>::timerCallback (int timerID)
{
    if (timerID != timerId)
        return;

    rampTarget = (SampleType) ((1.0 + randomVariation (random, (double) driftAmount)) * (double) baseGain);
    staticGain = (SampleType) ((1.0 + randomVariation (random, (double) driftAmount)) * (double) baseGain);
}

template class API5500<double>;
