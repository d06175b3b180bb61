/*
 * Compresses a main signal by the level of a separate key signal. prepare must run first: it sets
 * the rates and sizes the working buffers. setParameter records controls in atomics and passes
 * most of them on to the compressor, the detector filters or the oversampling; process then runs
 * the texture bands on the main block, redraws the jittered ratio, shapes the detector and
 * compresses, directly or between the up and down conversion of the oversampling manager. A rate
 * change requested off the message thread waits in pendingRate and pendingBlockFactor until the
 * next process call applies it. Meter readings leave through publishedReduction, so readers do not
 * touch the smoothers.
 */
#include "dsp/SubProcessor.h"
#include "dsp/ChainTables.h"
#include "dsp/DspContext.h"

#include <cmath>

namespace
{
using Smoothed = juce::SmoothedValue<double, juce::ValueSmoothingTypes::Linear>;

// Row of the texture-band table keyed 0.25: high-pass f, quality, drift, timer;
// bell f, quality, gain, drift, timer.
struct TextureRow { float key, hpFrequency, hpQuality, hpDrift, hpTimer, bellFrequency, bellQuality, bellGain, bellDrift, bellTimer; };
// prepareTextureBands finds its row by comparing the key with ==. That is exact here because 1,
// 0.5 and 0.25 have exact binary representations; a key such as 0.1 would match only if both sides
// were written as float.
constexpr TextureRow textureBandTable[] = {
    { 1.0f,  13.59f, 0.44f,   0.5f, 60.0f, 23.5f, 2.2f,   0.984f, 0.9f,  30.0f },
    { 0.5f,  17.5f,  0.4472f, 0.5f, 60.0f, 23.0f, 1.461f, 1.082f, 1.16f, 30.0f },
    { 0.25f, 22.99f, 0.575f,  0.1f, 60.0f, 18.0f, 1.41f,  1.377f, 1.6f,  30.0f },
};

// The gains are amplitude factors: 0.8093 is a cut of about 1.84 dB and 1.30903 a boost of about
// 2.34 dB.
const float hammerPeakGain = 0.8093f;
const float hammerShelfGain = 1.30903f;
const float lowShelf9000Gain = std::pow (10.0f, 0.2315f);
const float highShelf45Gain = std::pow (10.0f, 0.0015f);
const float peak45Gain = std::pow (10.0f, 0.002f);

template <typename Filter>
void setBoth (Filter& filter, float frequency, double gain)
{
    filter.setGain (gain, gain);
    filter.setFrequency (frequency, frequency);
}
} // namespace

SubProcessor::SubProcessor (const DspContext& context, const juce::String& processorName)
    : name (processorName),
      compressor (std::make_unique<DynamicsProcessor> (processorName)),
      sidechainHighPass (std::make_unique<MultiModeFilter> (MultiModeFilter::highPass)),
      peak639 (std::make_unique<MultiModeFilter> (MultiModeFilter::peak)),
      peak757 (std::make_unique<MultiModeFilter> (MultiModeFilter::peak)),
      highShelf10080 (std::make_unique<MultiModeFilter> (MultiModeFilter::highShelf)),
      lowShelf9000 (std::make_unique<MultiModeFilter> (MultiModeFilter::lowShelf)),
      highShelf45 (std::make_unique<MultiModeFilter> (MultiModeFilter::highShelf)),
      peak45 (std::make_unique<MultiModeFilter> (MultiModeFilter::peak)),
      driftPeak800 (std::make_unique<MultiModeFilter> (MultiModeFilter::peak)),
      driftPeak2520 (std::make_unique<MultiModeFilter> (MultiModeFilter::peak)),
      oversampling (std::make_unique<OversamplingManager>()),
      dormant (context)
{
    // Readers get 0 until the first prepare publishes the meters' resting value of -50.
    for (auto& value : publishedReduction)
        value.store (0.0);

    // The manager is built with type 1; here it takes the type the "OS Type" mirror holds,
    // so a state restored before the first preparation (one that leaves "OS Type" at its
    // default and no listener call) reports the latency of the type it shows.
    oversampling->type = (int) oversamplingType.load();
}

SubProcessor::Dormant::Dormant (const DspContext& context)
    : shaperPairA (context),
      shaperPairB (context),
      shaperQuad (context),
      foldShaper (createZ283 (context)),
      gainRampA (std::make_unique<GainRamp>()),
      gainRampB (std::make_unique<GainRamp>())
{
    // Fills dynamicsPair, which prepare dereferences, so this has to happen during construction.
    DynamicsPair::createDualDspState (dynamicsPair);
}

// Gives these objects their fixed settings at the base rate. process and the methods it calls send
// no audio through them, so a change of oversampling factor does not prepare them again.
void SubProcessor::Dormant::prepare (const juce::dsp::ProcessSpec& baseSpec)
{
    shaperPairB.prepare (baseSpec, 0.0f);
    for (auto& shaper : shaperPairB.shaper)
        shaper->setAmount (0.023f);

    foldShaper->prepare (baseSpec);
    // The mode is set only when it differs, so a repeated prepare does not switch it again.
    if (foldShaper->getShaperMode() != 1)
        foldShaper->setShaperMode (1);
    // Works out to 0.01875 + 0.025 = 0.04375.
    foldShaper->setAmount (9.0f * 0.075f / 36.0f + 0.025f);
    foldShaper->setCutoff (11.0f);

    shaperPairA.prepare (baseSpec, 0.0f);
    for (auto& shaper : shaperPairA.shaper)
        shaper->setAmount (0.023f);

    shaperQuad.prepare (baseSpec);
    shaperQuad.shaper[0]->setAmount (0.023f);
    shaperQuad.shaper[2]->setAmount (0.023f);
    shaperQuad.shaper[1]->setAmount (0.02718f);
    shaperQuad.shaper[3]->setAmount (0.02718f);
    // About 0.9945, a cut of 0.0475 dB.
    shaperQuad.outputGain = std::pow (10.0f, -0.002375f);

    dynamicsPair->prepare (baseSpec);

    gainRampA->setGain (1.0);
    gainRampB->setGain (1.0);
}

//==============================================================================
void SubProcessor::setParameter (int code, float value)
{
    // Each handled case first stores the raw value, because later steps read it back: a new
    // preparation, for instance, takes the high-pass step from highPassIndex. Cases that only
    // store take effect when the block code next reads the value.
    switch (code)
    {
        case sidechainSwitchCode: sidechainSwitchValue.exchange (value); break;
        case ratioTableCode: ratioTableSelect.exchange (value); break;

        // The step index stays as it is; the same step is looked up again in the newly selected
        // table.
        case highPassTableCode:
            highPassTableSelect.exchange (value);
            setSidechainHighPass (highPassIndex.load());
            break;

        // The compressor does not see the new ratio here. updateJitter looks it up at its next
        // ratio redraw, nominally 39 ms after the last one.
        case ratioIndexCode: ratioIndex.exchange (value); break;

        case attackCode:
            attackValue.exchange (value);
            for (int i = 0; i < 2; ++i)
                compressor->getFollower (i).attackFactor = 0.9f * value;
            break;

        case releaseCode:
            releaseValue.exchange (value);
            for (int i = 0; i < 2; ++i)
                compressor->getFollower (i).releaseFactor = 0.9f * value;
            break;

        case kneeCode:
        {
            kneeIndex.exchange (value);
            const float first = kneeTable.isEmpty() ? 0.0f : kneeTable.getFirst();
            const float last = kneeTable.isEmpty() ? 0.0f : kneeTable.getLast();
            // Equals (last - first) * (1 - value / 6), so the knee narrows as the value rises.
            // With a table running from 0 to 12, value 0 gives 12 dB, 3 gives 6 dB and 6 gives 0.
            // An empty table gives 0 for every finite value.
            compressor->kneeWidthDb = last - (first + (last - first) * value / 6.0f);
            compressor->updateParameters();
            break;
        }

        case highPassCode:
            highPassIndex.exchange (value);
            setSidechainHighPass (value);
            break;

        case hammerCode:
        {
            hammerSwitch.exchange (value);
            const bool on = value != 0.0f;
            // Unit gain when off is what lets processDetector skip both peak filters and simply
            // triple the detector.
            peak639->setGain (on ? hammerPeakGain : 1.0, on ? hammerPeakGain : 1.0);
            peak757->setGain (on ? hammerPeakGain : 1.0, on ? hammerPeakGain : 1.0);
            highShelf10080->setGain (on ? hammerShelfGain : 1.0, on ? hammerShelfGain : 1.0);
            break;
        }

        case oversamplingSwitchCode:
            oversamplingSwitch.exchange (value);
            oversampling->enabled = (int) value != 0;
            oversamplingFollowUp();
            break;

        case oversamplingTypeCode:
            oversamplingType.exchange (value);
            // While oversampling is off the type is only recorded: re-preparing for it would
            // restart the compressor for a control with no audible effect. Switching on applies it.
            oversampling->type = (int) value;
            if (oversampling->enabled.load())
                oversamplingFollowUp();
            break;

        case followerFrequencyCode:
        {
            followerFrequencyValue.exchange (value);
            // Simplifies to 100 + 15.3 * value, held within 10 to 1000: value 0 gives 100, 10
            // gives 253, and from about 58.8 upward it stays at 1000.
            const float f = juce::jmin (1000.0f, juce::jmax (10.0f, value * 1.7f / 10.0f * 900.0f / 10.0f + 100.0f));
            for (int i = 0; i < 2; ++i)
            {
                auto& follower = compressor->getFollower (i);
                follower.frequency = f;
                follower.updateCoefficients();
            }
            break;
        }

        case subSwitchCode: subSwitch.exchange (value); break;

        default: break; // codes without a handler change nothing
    }
}

// Looks the step up in the table chosen by highPassTableSelect and sets both channels alike.
// prepareAtRate calls it as well, so the cutoff is applied again whenever the filter is prepared.
void SubProcessor::setSidechainHighPass (float stepIndex)
{
    float frequency = 0.0f;
    if (highPassMode == 0 || highPassMode == 1)
        frequency = highPassTableSelect.load() == 0.0f ? tableAt (hpfFrequenciesA, stepIndex)
                                                       : tableAt (hpfFrequenciesB, stepIndex);
    // Covers both a mode other than 0 or 1, which leaves the frequency at 0, and a table entry
    // that is not positive.
    if (frequency <= 0.0f)
        frequency = 5.0f;

    sidechainHighPass->setFrequency (frequency, frequency);
}

// Brings the reported latency and the rate of the compression path in line with the oversampling
// settings. The factor is chosen first because the stage index and latency read below depend on
// it.
void SubProcessor::oversamplingFollowUp()
{
    // No block is in progress here, so a route that becomes active can start empty at once.
    if (oversampling->chooseFactor())
        oversampling->reset();

    const bool on = oversamplingSwitch.load() != 0.0f;
    const int stage = oversampling->getStageIndex();
    // Each stage doubles the rate: at a base of 48000 Hz, stage 2 gives 192000 Hz, and its blocks
    // are 4 times as long. When switched off, the path runs at the base rate with no added
    // latency.
    const double rate = on ? (double) std::pow (2.0f, (float) stage) * spec.sampleRate : spec.sampleRate;
    const float latency = on ? (float) oversampling->getLatency() : 0.0f;

    // Blocks reach the compression path this many times longer: the own 2x route
    // doubles them while it reports stage 0.
    const int blockFactor = ! on ? 1 : (oversampling->type.load() == 0 ? 2 : (1 << stage));

    if (latencySamples.load() != latency)
        latencySamples.store (latency);

    // The compression path already runs (or is about to run) at this rate and length, as
    // after a change of "OS Type" between the two types that give the same factor:
    // preparing it again would restart the compressor for nothing.
    if (rate == pendingRate.load() && blockFactor == pendingBlockFactor.load())
        return;

    // Both values are stored before ratePending is raised, so a thread that sees the flag also
    // sees the rate and factor that belong to it.
    pendingRate.store (rate);
    pendingBlockFactor.store (blockFactor);

    // The message thread prepares at once. On another thread the request is only flagged, and
    // process carries it out before its next block.
    if (juce::MessageManager::existsAndIsCurrentThread())
        applyPendingRate();
    else
        ratePending.store (true);
}

void SubProcessor::applyPendingRate()
{
    // The flag is cleared before the values are read. A request that arrives during the
    // preparation raises it again and is served by the next block instead of being lost.
    ratePending.store (false);
    const auto factor = (juce::uint32) juce::jmax (1, pendingBlockFactor.load());
    prepareAtRate ({ pendingRate.load(), spec.maximumBlockSize * factor, spec.numChannels });
}

//==============================================================================
void SubProcessor::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    // Stored before anything else because prepareAtRate, prepareTextureBands and later rate
    // changes all read the base rate and block size from here.
    spec = newSpec;
    numChannels = (int) spec.numChannels;

    dormant.prepare (spec);

    prepareAtRate (spec);
    // A request still waiting was worked out from the previous spec, so it is dropped. The base
    // rate and factor 1 are recorded as the current state, which makes the next
    // oversamplingFollowUp prepare again only if it needs something different.
    ratePending.store (false);
    pendingRate.store (spec.sampleRate);
    pendingBlockFactor.store (1);
    prepareTextureBands();
    oversampling->prepare (spec);

    for (int i = 0; i < 2; ++i)
    {
        compressor->getFollower (i).adaptAttack = true;
        compressor->getFollower (i).adaptRelease = true;
    }

    compressor->thresholdDb = compressorThresholdDb.load();
    compressor->updateParameters();

    // Working copies for the largest block at the highest factor, so no block allocates.
    const int channels = juce::jmax (2, numChannels);
    const int samples = (int) (spec.maximumBlockSize * maximumBlockFactor);
    for (auto* b : { &detectorCopy, &bandCopyA, &bandCopyB })
        b->setSize (channels, samples);
}

// Clears running state and keeps the settings: filter frequencies, gains, compressor parameters
// and the prepared rate stay as they are.
void SubProcessor::reset() noexcept
{
    compressor->reset();

    for (auto* filter : { sidechainHighPass.get(), peak639.get(), peak757.get(), highShelf10080.get(), lowShelf9000.get(),
                          highShelf45.get(), peak45.get(), driftPeak800.get(), driftPeak2520.get() })
        filter->reset();

    textureBell.reset();
    textureHighPass.reset();
    oversampling->reset();

    for (auto* meter : { &reductionMeter0, &reductionMeter1, &reductionMeterCombined })
        meter->setCurrentAndTargetValue (-50.0);
    publishMeters();

    // With the times at 0, the next updateJitter normally finds every interval elapsed and redraws
    // at once.
    lastRatioRedrawMs = lastDriftPeakARedrawMs = lastDriftPeakBRedrawMs = 0;
}

void SubProcessor::prepareAtRate (const juce::dsp::ProcessSpec& rateSpec)
{
    // The compressor sizes its look-ahead rings from block length plus look-ahead. Give it
    // the one total that fits the longest block at the highest rate, so a rate change that
    // the audio thread applies re-prepares it without allocating.
    const auto lookahead = [] (double rate) { return (juce::uint32) (rate * (double) 0.002f); };
    const auto highestRate = spec.sampleRate * maximumBlockFactor;
    // Example with 512 samples, 48000 Hz and a factor of 4: look-ahead is 384 samples at the
    // highest rate and 96 at the base rate. Prepared at the base rate, the block is 2048 + 384 -
    // 96 = 2336, and adding 96 gives 2432; at 192000 Hz it is 2048, and adding 384 gives 2432
    // again. The jmin keeps the unsigned subtraction from wrapping if the given rate exceeds the
    // highest.
    const auto ringBlock = spec.maximumBlockSize * maximumBlockFactor + lookahead (highestRate)
                           - juce::jmin (lookahead (highestRate), lookahead (rateSpec.sampleRate));
    compressor->prepare ({ rateSpec.sampleRate, juce::jmax (rateSpec.maximumBlockSize, ringBlock), rateSpec.numChannels });
    for (int i = 0; i < 2; ++i)
        compressor->getFollower (i).reset();

    sidechainHighPass->prepare (rateSpec);
    setSidechainHighPass (highPassIndex.load());

    const auto resetMeter = [&] (Smoothed& meter, double seconds)
    {
        // The ramp is counted in samples: 0.5 s at 48000 Hz is 24000 steps. updateMeter advances
        // it by the length of each block the compressor handled.
        meter.reset ((int) std::floor (seconds * rateSpec.sampleRate));
        meter.setCurrentAndTargetValue (-50.0);
    };
    resetMeter (reductionMeter0, 0.5);
    resetMeter (reductionMeter1, 0.5);
    resetMeter (reductionMeterCombined, 0.4);
    publishMeters();

    prepareFilters (rateSpec);
}

// Prepares the filters at the compression path's rate and then sets their fixed frequencies. The
// gains of the two hammer peaks and the 10080 shelf are not set here; they belong to the hammer
// case of setParameter.
void SubProcessor::prepareFilters (const juce::dsp::ProcessSpec& rateSpec)
{
    for (auto* filter : { peak639.get(), peak757.get(), highShelf10080.get(), highShelf45.get(),
                          lowShelf9000.get(), peak45.get(), driftPeak800.get(), driftPeak2520.get() })
        filter->prepare (rateSpec);

    peak639->setFrequency (639.0f, 639.0f);
    peak757->setFrequency (757.0f, 757.0f);
    highShelf10080->setFrequency (10080.0f, 10080.0f);
    driftPeak800->setFrequency (800.0f, 800.0f);
    driftPeak2520->setFrequency (2520.0f, 2520.0f);
    setBoth (*highShelf45, 45.0f, highShelf45Gain);
    setBoth (*lowShelf9000, 9000.0f, lowShelf9000Gain);
    setBoth (*peak45, 45.0f, peak45Gain);
}

void SubProcessor::prepareTextureBands()
{
    // Shared with redrawTextureBand, so a redraw from another thread waits until the bands are
    // fully set up.
    const juce::ScopedLock sl (textureDrawLock);

    textureBell.responseType = API5500<double>::bell;
    textureHighPass.responseType = API5500<double>::highPass;
    // The bands use the base rate whatever the oversampling, since process runs them before the
    // signal is raised.
    textureBell.prepare (spec);
    textureHighPass.prepare (spec);

    const TextureRow* row = nullptr;
    for (const auto& candidate : textureBandTable)
        if (candidate.key == 0.25f)
            row = &candidate;
    if (row == nullptr)
        return;

    auto& hp = textureHighPass;
    hp.frequency = row->hpFrequency;
    hp.quality = row->hpQuality;
    hp.updateCoefficients();
    hp.driftAmount = row->hpDrift;
    // The callback is called directly rather than awaited from a timer, so the band has already
    // been through it with the new drift and interval when this method returns.
    hp.timerCallback (hp.timerId);
    hp.timerIntervalMs = row->hpTimer;
    hp.timerCallback (hp.timerId);

    auto& bell = textureBell;
    bell.frequency = row->bellFrequency;
    bell.quality = row->bellQuality;
    bell.updateCoefficients();
    bell.baseGain = row->bellGain;
    bell.timerCallback (bell.timerId);
    bell.updateCoefficients();
    bell.driftAmount = row->bellDrift;
    bell.timerCallback (bell.timerId);
    bell.timerIntervalMs = row->bellTimer;
    bell.timerCallback (bell.timerId);
}

void SubProcessor::redrawTextureBand (API5500<double>& band)
{
    const juce::ScopedLock sl (textureDrawLock);
    band.timerCallback (band.timerId);
}

//==============================================================================
void SubProcessor::process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& key)
{
    // Checked before any audio is touched, so the whole block runs at one rate.
    if (ratePending.load())
        applyPendingRate();

    // A switch value of 0 turns the bands on. They work on the main signal only; the key does not
    // pass through them.
    if (subSwitch.load() == 0.0f)
        API5500<double>::processPair (textureBell, textureHighPass, main);

    // Comes before the compression so that a newly drawn ratio holds for the whole block,
    // including all of its oversampled slices.
    updateJitter();

    if (oversamplingSwitch.load() != 0.0f)
    {
        // The raised-rate buffers hold one prepared block: a longer one goes in slices.
        const size_t slice = oversampling->getMaximumBlockSize();
        // With a prepared size of 512, a block of 1200 goes through as 512, 512 and 176. Each
        // slice is brought back down before the next goes up, because the raised buffers are
        // reused.
        for (size_t start = 0; start < main.getNumSamples(); start += slice)
        {
            const auto length = std::min (slice, main.getNumSamples() - start);
            const auto mainSlice = main.getSubBlock (start, length);
            auto raised = oversampling->processSamplesUp (mainSlice, key.getSubBlock (start, length));
            compress (raised.main, raised.detector);
            oversampling->processSamplesDown (mainSlice);
        }
    }
    else
    {
        // The key is only read: its shaping runs on a copy.
        auto keyCopy = bandBlock (detectorCopy, key);
        keyCopy.copyFrom (key);
        compress (main, keyCopy);
    }

    publishMeters();
}

template <typename Block>
juce::dsp::AudioBlock<double> SubProcessor::bandBlock (juce::AudioBuffer<double>& buffer, const Block& like) noexcept
{
    // Takes the smaller of the two sizes, so the view never reaches past the buffer and nothing is
    // allocated. The samples are whatever the buffer last held; callers copy into it first.
    const auto channels = juce::jmin ((size_t) buffer.getNumChannels(), like.getNumChannels());
    const auto samples = juce::jmin ((size_t) buffer.getNumSamples(), like.getNumSamples());
    return juce::dsp::AudioBlock<double> (buffer).getSubsetChannelBlock (0, channels).getSubBlock (0, samples);
}

void SubProcessor::processDetector (const juce::dsp::AudioBlock<double>& detector)
{
    // Step 0 of the control means no high-pass at all, not the lowest cutoff.
    if (highPassIndex.load() > 0.0f && highPassEnabled.load() != 0)
        sidechainHighPass->process (detector);

    // Two parallel bands summed back onto the detector: with "Hammer SW" off they
    // pass unchanged and the detector is three times the high-passed signal, summed
    // as their copies would be.
    auto bandA = bandBlock (bandCopyA, detector);
    const auto bandChannels = bandA.getNumChannels();
    const auto n = bandA.getNumSamples();

    if (peak639->passesUnchanged (bandChannels) && peak757->passesUnchanged (bandChannels))
    {
        // Adding from left to right matches the order of d + a + b in the other branch, so both
        // round alike when the bands are plain copies.
        for (size_t ch = 0; ch < bandChannels; ++ch)
        {
            auto* d = detector.getChannelPointer (ch);
            for (size_t i = 0; i < n; ++i)
                d[i] = d[i] + d[i] + d[i];
        }
    }
    else
    {
        auto bandB = bandBlock (bandCopyB, detector);
        // Both copies are taken before either filter runs, which keeps the bands parallel: neither
        // peak hears the other.
        bandA.copyFrom (detector);
        bandB.copyFrom (detector);
        peak639->process (bandA);
        peak757->process (bandB);

        for (size_t ch = 0; ch < bandChannels; ++ch)
        {
            auto* d = detector.getChannelPointer (ch);
            const auto* a = bandA.getChannelPointer (ch);
            const auto* b = bandB.getChannelPointer (ch);
            for (size_t i = 0; i < n; ++i)
                d[i] = d[i] + a[i] + b[i];
        }
    }

    MultiModeFilter::processChain ({ highShelf10080.get(), highShelf45.get(), lowShelf9000.get() }, detector);

    if (stereoLinkEnabled.load() != 0)
        stereoLink (detector, stereoLinkPercent.load());
}

// Moves each channel toward the mean of the two by the given percentage. With left 0.5 and right
// 0.1, 50 percent gives 0.4 and 0.2, and 100 percent gives 0.3 for both. It mixes sample values
// rather than levels, so channels of opposite polarity cancel at 100 percent. Other than two
// channels, it does nothing.
void SubProcessor::stereoLink (const juce::dsp::AudioBlock<double>& detector, float percent)
{
    if (numChannels != 2 || detector.getNumChannels() < 2)
        return;

    const double e = (double) (percent / 100.0f);
    auto* left = detector.getChannelPointer (0);
    auto* right = detector.getChannelPointer (1);

    for (size_t i = 0; i < detector.getNumSamples(); ++i)
    {
        // The offset of 1 cancels out in exact arithmetic but affects rounding, so removing it
        // would change the lowest bits of the result.
        const double lp = left[i] + 1.0;
        const double rp = right[i] + 1.0;
        const double mean = (lp + rp) * 0.5;
        left[i] = (mean - lp) * e + lp - 1.0;
        right[i] = (mean - rp) * e + rp - 1.0;
    }
}

// Shapes the key in place, so the caller must pass a buffer that may be overwritten, then
// compresses main with it. An empty block returns early and leaves filters and meters untouched.
void SubProcessor::compress (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& key)
{
    if (main.getNumSamples() == 0)
        return;

    processDetector (key);
    peak45->process (key);
    applyCompression (main, key);
}

void SubProcessor::applyCompression (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<double>& detector)
{
    const int n = (int) main.getNumSamples();

    // The crest factor that steers the times comes from the main signal, the level from the detector.
    if (numChannels > 1 && main.getNumChannels() > 1)
        AdaptiveEnvelopeFollower::adaptTimesPair (compressor->getFollower (0), compressor->getFollower (1),
                                                  main.getChannelPointer (0), main.getChannelPointer (1), n);
    else if (main.getNumChannels() > 0)
        compressor->getFollower (0).adaptTimes (main.getChannelPointer (0), n);

    const juce::dsp::AudioBlock<const double> detectorIn (detector);
    // Both routes return one reduction per channel, which feeds the meters below.
    const auto [m0, m1] = lookaheadSwitch.load() == 0.0f ? compressor->process (main, detectorIn)
                                                         : compressor->processWithLookahead (main, detectorIn);

    updateMeter (reductionMeter0, m0, n);
    updateMeter (reductionMeter1, m1, n);
    // In mono only the first reading counts; averaging in the second would distort the combined
    // value.
    updateMeter (reductionMeterCombined, numChannels > 1 ? (m0 + m1) / 2.0 : m0, n);
}

// Jumps up at once and falls gradually. From -50, a reading of 3 shows 3 immediately; a following
// 0 becomes the target of a ramp over the full meter time. Each new lower target restarts that
// ramp from the current value. An equal or NaN reading changes nothing.
void SubProcessor::updateMeter (Smoothed& meter, double reduction, int numSamples) noexcept
{
    // Time is advanced first, so the comparison uses where the meter stands after this block.
    meter.skip (numSamples);
    const double current = meter.getCurrentValue();

    if (current > reduction)
        meter.setTargetValue (reduction);
    else if (reduction > current)
        meter.setCurrentAndTargetValue (reduction);
}

void SubProcessor::publishMeters() noexcept
{
    publishedReduction[0].store (reductionMeter0.getCurrentValue());
    publishedReduction[1].store (reductionMeter1.getCurrentValue());
    publishedReduction[2].store (reductionMeterCombined.getCurrentValue());
}

// Meters 0 and 1 are the channels and 2 is the combined value. An index out of range is clamped,
// so -1 reads meter 0 and 7 reads meter 2.
double SubProcessor::getReductionDb (int meter) const noexcept
{
    return publishedReduction[(size_t) juce::jlimit (0, 2, meter)].load();
}

// Redraws the compressor ratio and the two drift settings, each on its own randomly varied
// interval. The check runs once per block, so a long block can stretch an interval but cannot
// cause several redraws.
void SubProcessor::updateJitter()
{
    // All eight are drawn every block, whatever is redrawn.
    const double ratioIntervalVariation = randomVariation (jitterRandom, (double) 0.15f);
    const double ratioVariation = randomVariation (jitterRandom, (double) 0.1f);
    const double driftAIntervalVariation = randomVariation (jitterRandom, (double) 0.15f);
    const double driftAGainVariation = randomVariation (jitterRandom, (double) 0.35f);
    const double driftAQualityVariation = randomVariation (jitterRandom, (double) 0.35f);
    const double driftBIntervalVariation = randomVariation (jitterRandom, (double) 0.15f);
    const double driftBGainVariation = randomVariation (jitterRandom, (double) 0.35f);
    const double driftBQualityVariation = randomVariation (jitterRandom, (double) 0.35f);

    // Unsigned differences keep the redraws going across a counter wrap.
    if ((double) (juce::uint32) (millisecondClock() - lastRatioRedrawMs) >= (1.0 + ratioIntervalVariation) * 39.0)
    {
        const float index = ratioIndex.load();
        // Here the name is matched ignoring case; the look-ahead path matches it exactly.
        const double base = name.equalsIgnoreCase (lookaheadProcessorName)
                                ? (double) (ratioTableSelect.load() == 0.0f ? tableAt (ratioTableA, index) : tableAt (ratioTableB, index))
                                : (double) index;
        // The variation scales the ratio from the table: a base of 4 with a draw of 0.05 gives
        // 4.2. The base is looked up afresh each time, so variations do not accumulate.
        compressor->ratio = (double) (float) ((1.0 + ratioVariation) * base);
        compressor->updateParameters();
        lastRatioRedrawMs = millisecondClock();
    }

    // No signal passes through the drift filters and nothing reads their coefficients:
    // they take the drawn settings without computing coefficients on the audio thread.
    const auto redrawDrift = [this] (MultiModeFilter& filter, juce::uint32& lastRedrawMs, double intervalMs, double gain, double quality)
    {
        if ((double) (juce::uint32) (millisecondClock() - lastRedrawMs) < intervalMs)
            return;

        for (int ch = 0; ch < 2; ++ch)
        {
            filter.gain[ch].store ((float) gain);
            filter.quality[ch].store ((float) quality);
        }
        lastRedrawMs = millisecondClock();
    };

    // Nominal intervals are 16 ms here and 7 ms for the second filter, each scaled by that block's
    // draw: a variation of 0.1 makes the first 17.6 ms.
    redrawDrift (*driftPeak800, lastDriftPeakARedrawMs, (1.0 + driftAIntervalVariation) * 16.0,
                 1.0 + driftAGainVariation, 1.0 + driftAQualityVariation);
    redrawDrift (*driftPeak2520, lastDriftPeakBRedrawMs, (1.0 + driftBIntervalVariation) * 7.0,
                 1.0 + driftBGainVariation, 1.0 + driftBQualityVariation);
}

// Clears only the oversampling state; unlike reset, it leaves the compressor, filters and meters
// running.
void SubProcessor::clearOversampling() noexcept
{
    oversampling->reset();
}

void SubProcessor::delayByLatencyA (const juce::dsp::AudioBlock<double>& block)
{
    oversampling->getDelayLine (0).processBlock (block);
}


