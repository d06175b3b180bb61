/*
 * Filters audio in place through a two-integrator state-variable band, mixing one of its outputs
 * with the dry signal according to the response type. prepare sizes the per-channel states s1 and
 * s2 and must run before audio, since processBlock handles no more channels than they hold. The
 * timer callback draws slightly varied gains into atomics, which the processing methods pick up.
 * Stereo high-pass and bell bands have a register path, and processPair chains two of them in one
 * pass.
 */
#include "dsp/API5500.h"
#include "dsp/StereoPair.h"

#include <cmath>
#include <type_traits>

// The draw is 0 to 9999, so the result runs from 0 to just under amount percent and has the sign
// of amount. A draw of 5000 with amount 2 gives 0.5 / 100 * 2 = 0.01.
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

    // 44100 * 0.25 makes a ramp of 11025 steps. It is counted in steps, not in time, and prepare
    // leaves it alone; processing advances it once per sample of each channel, so a stereo block
    // uses it up in about 5513 sample frames.
    gainRamp.reset (44100.0, 0.25);
}

// Allocates when the channel count grows, so it must not overlap processing. The filter memory
// starts from silence.
template <typename SampleType>
void API5500<SampleType>::prepare (const juce::dsp::ProcessSpec& spec)
{
    sampleRate = (SampleType) spec.sampleRate;
    // The lower bound keeps the ramp moving: 44100 Hz gives 0.441, raised to 1, and 192000 Hz
    // gives 1.92, cut to 1. Only from about 200 kHz does it take two steps.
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

// Must run after any change of frequency, quality or sampleRate, because processing reads only g,
// k and h for the recurrence. A frequency of a quarter of the sample rate gives g = 1; with
// quality 0.5, k is 2 and h is 1 / (1 + 2 + 1) = 0.25. The frequency must stay below half the
// sample rate, where the tangent blows up, and quality must not be zero.
template <typename SampleType>
void API5500<SampleType>::updateCoefficients() noexcept
{
    g = std::tan (juce::MathConstants<SampleType>::pi * frequency / sampleRate);
    k = SampleType (1) / quality;
    h = SampleType (1) / (SampleType (1) + g * k + g * g);
}

// The channel must be below the count given to prepare, as the states are indexed unchecked. Tiny
// or non-finite states are not cleared here; processBlock does that after its loop.
template <typename SampleType>
SampleType API5500<SampleType>::processSample (int channel, SampleType x) noexcept
{
    const SampleType target = rampTarget.load (std::memory_order_relaxed);
    if (target != appliedRampTarget)
    {
        gainRamp.setTargetValue (target);
        appliedRampTarget = target;
    }

    // Advanced before the enabled test, so a bypassed band keeps its ramp moving.
    gainRamp.skip (rampStepsPerSample);

    if (! enabled)
        return x;

    const auto ch = (size_t) channel;

    // Solves the feedback loop for the current sample, so no output lags by one. With g = 1, k =
    // 2, h = 0.25, zero states and x = 1, hp, bp and lp all come out as 0.25, and hp + k * bp + lp
    // gives x back; both states become 0.5.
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

#if defined (__SSE2__)
namespace
{
// A stereo high-pass or bell with the stepped gain, both channels in one register: each
// with the same arithmetic in the same order as the plain loop, so the same bits.
struct StereoStep
{
    using SP = StereoPair;

    // Takes g + k as one broadcast sum because the plain loop also adds them before multiplying;
    // another grouping could round differently.
    StereoStep (double g, double k, double h, double gain, double dryGain, double bellDivisor, bool highPass,
                double s1Left, double s1Right, double s2Left, double s2Right) noexcept
        : g2 (SP::broadcast (g)), gk2 (SP::broadcast (g + k)), h2 (SP::broadcast (h)), gain2 (SP::broadcast (gain)),
          dry2 (SP::broadcast (dryGain)), divisor2 (SP::broadcast (bellDivisor)), isHighPass (highPass),
          a1 (SP::make (s1Left, s1Right)), a2 (SP::make (s2Left, s2Right))
    {
    }

    // Advances both states for either response, so lp is computed although it is never returned:
    // a2 needs it.
    SP::Pair operator() (SP::Pair x) noexcept
    {
        const SP::Pair hp = SP::mul (SP::sub (SP::sub (x, SP::mul (gk2, a1)), a2), h2);
        const SP::Pair u1 = SP::mul (g2, hp);
        const SP::Pair bp = SP::add (u1, a1);
        a1 = SP::add (u1, bp);
        const SP::Pair u2 = SP::mul (g2, bp);
        const SP::Pair lp = SP::add (u2, a2);
        a2 = SP::add (u2, lp);

        return isHighPass ? SP::mul (gain2, hp)
                          : SP::add (SP::mul (x, dry2), SP::div (SP::mul (gain2, bp), divisor2));
    }

    // Must be called after the last sample, since the running states live only in a1 and a2 until
    // then.
    template <typename States>
    void store (States& s1, States& s2) const noexcept
    {
        s1[0] = SP::first (a1);
        s1[1] = SP::second (a1);
        s2[0] = SP::first (a2);
        s2[1] = SP::second (a2);
    }

    const SP::Pair g2, gk2, h2, gain2, dry2, divisor2;
    const bool isHighPass;
    SP::Pair a1, a2;
};
} // namespace
#endif

template <typename SampleType>
void API5500<SampleType>::stepRampOver (int channels, int numSamples) noexcept
{
    // The stepped gain: the ramp only advances, so it is stepped apart from the filter.
    if (channels > 0 && numSamples > 0)
    {
        const SampleType target = rampTarget.load (std::memory_order_relaxed);
        if (target != appliedRampTarget)
        {
            gainRamp.setTargetValue (target);
            appliedRampTarget = target;
        }

        // One step per channel and sample, as processSample would take: a stereo block of 512
        // samples takes 1024. The ramp thus stands at the same place whichever path ran, and a
        // finished ramp costs nothing.
        if (gainRamp.isSmoothing())
            for (int step = 0; step < channels * numSamples; ++step)
                gainRamp.skip (rampStepsPerSample);
    }
}

// The channel count is limited by the prepared states just as in processBlock, so a wider block
// still qualifies when two channels were prepared, and only its first two are filtered.
template <typename SampleType>
bool API5500<SampleType>::runsSteppedStereo (const juce::dsp::AudioBlock<SampleType>& block) const noexcept
{
    return std::is_same_v<SampleType, double> && enabled && ! useRamp.load (std::memory_order_relaxed)
           && std::min (block.getNumChannels(), s1.size()) == 2 && (responseType == highPass || responseType == bell);
}

// The bands must be two different objects: each works on a copy of its states, and with one object
// the second store would overwrite the first. Both must qualify, otherwise they run one after the
// other, with the same order of filtering.
template <typename SampleType>
void API5500<SampleType>::processPair (API5500& first, API5500& second, const juce::dsp::AudioBlock<SampleType>& block) noexcept
{
   #if defined (__SSE2__)
    if constexpr (std::is_same_v<SampleType, double>)
    {
        if (first.runsSteppedStereo (block) && second.runsSteppedStereo (block))
        {
            const int numSamples = (int) block.getNumSamples();
            first.stepRampOver (2, numSamples);
            second.stepRampOver (2, numSamples);

            // Copies coefficients, gain and states once, so a gain drawn during the block is heard
            // from the next one.
            const auto stepFor = [] (const API5500& band)
            {
                const SampleType gain = band.staticGain.load (std::memory_order_relaxed);
                const SampleType bellDivisor = gain >= 0 ? band.quality : SampleType (3) * band.quality;
                return StereoStep (band.g, band.k, band.h, gain, band.dryGain, bellDivisor, band.responseType == highPass,
                                   band.s1[0], band.s1[1], band.s2[0], band.s2[1]);
            };
            StereoStep a = stepFor (first), b = stepFor (second);

            // One pass: the second band takes each sample from the first, and the two
            // recurrences overlap instead of adding.
            double* left = block.getChannelPointer (0);
            double* right = block.getChannelPointer (1);
            for (int i = 0; i < numSamples; ++i)
            {
                StereoPair::store (b (a (StereoPair::load (left, right, i))), left, right, i);
            }

            a.store (first.s1, first.s2);
            b.store (second.s1, second.s2);
            first.snapStates();
            second.snapStates();
            return;
        }
    }
   #endif

    first.processBlock (block);
    second.processBlock (block);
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

    // The ramp is stepped apart from the filter, which then runs on locals with the gain
    // and the response read once.
    stepRampOver (channels, numSamples);

    const SampleType gain = staticGain.load (std::memory_order_relaxed);
    const SampleType cg = g, ck = k, ch = h, q = quality, dg = dryGain;
    // With quality 0.5, a gain of zero or more divides by 0.5 and a negative one by 1.5.
    const SampleType bellDivisor = gain >= 0 ? q : SampleType (3) * q;
    const int response = responseType;

    // Becomes 2 once the register path has done both channels, which leaves the plain loop nothing
    // to do.
    int firstPlainChannel = 0;

   #if defined (__SSE2__)
    // A stereo high-pass or bell: both channels in one register, each with the same
    // arithmetic in the same order as the plain loop below, so the same bits.
    if constexpr (std::is_same_v<SampleType, double>)
    {
        if (channels == 2 && (response == highPass || response == bell))
        {
            double* left = block.getChannelPointer (0);
            double* right = block.getChannelPointer (1);
            StereoStep step (cg, ck, ch, gain, dg, bellDivisor, response == highPass, s1[0], s1[1], s2[0], s2[1]);

            for (int i = 0; i < numSamples; ++i)
            {
                StereoPair::store (step (StereoPair::load (left, right, i)), left, right, i);
            }

            step.store (s1, s2);
            firstPlainChannel = 2;
        }
    }
   #endif

    for (int c = firstPlainChannel; c < channels; ++c)
    {
        auto* data = block.getChannelPointer ((size_t) c);
        const auto index = (size_t) c;
        // Local copies spare the loop a reload of the members after each write to the audio data;
        // they must be written back below, or the next block would start from old states.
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

// Runs once per block, so a NaN in the input can spoil the rest of its block, but the next one
// starts from zeroed states.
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

    // The two gains are separate draws and usually differ a little. With baseGain 2 and
    // driftAmount 1, each lies from 2 to just under 2.02; a baseGain of 0 stays exactly 0.
    rampTarget = (SampleType) ((1.0 + randomVariation (random, (double) driftAmount)) * (double) baseGain);
    staticGain = (SampleType) ((1.0 + randomVariation (random, (double) driftAmount)) * (double) baseGain);
}

// The member definitions are in this source file, so another sample type needs its own
// instantiation here to link.
template class API5500<double>;
