/*
 * Runs a bell filter on the main signal and moves its gain by what two compressor stages measure
 * on a filtered copy of the key. A setter only stores a value and raises a bit; the code that runs
 * blocks takes the bits and writes filters and stages itself. Each slice pushes the meters, copies
 * the key, filters main, measures the copy and then sets the bell, so a measured change reaches
 * the audio no earlier than the next slice. A new rate or block size needs prepare first, as it
 * sizes the key copy and fixes the slice length.
 */
#include "dsp/Z71.h"

#include <cmath>
#include <utility>

namespace
{
// Ordered as ParameterIndex, so an entry inserted there needs its value at the same place here:
// the 20000 at index 10 is the detector low-pass frequency.
constexpr float initialParameters[Z71::numParameters] { 1.0f, 20.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                                          0.0f, 0.0f, 0.0f, 20000.0f, 0.0f, 0.0f };
constexpr double holdClockLengthMs = 100.0;
constexpr float maximumExcursionDb = 3.0f;
constexpr float detectorQuality = 0.707f;

// A bell gain of exactly 0 has no peak filter; the floor keeps it finite.
float bellGainOf (float db)
{
    // Amplitude decibels to a linear factor: 0 gives 1, -6 gives about 0.501, and -100 or less
    // gives 0.00001.
    return std::pow (10.0f, juce::jmax (db, -100.0f) * 0.05f);
}

float decibelsOf (double gain)
{
    // Zero and negative gains are caught before the logarithm and read as -100, the same floor
    // bellGainOf uses.
    return gain > 0.0 ? juce::jmax (20.0f * std::log10 ((float) gain), -100.0f) : -100.0f;
}

float positiveFrequency (float hz)
{
    // A frequency of 0 is a valid setting, the initial one of the detector high-pass, and becomes
    // 5 Hz. Small positive values such as 2 pass unchanged.
    return hz <= 0.0f ? 5.0f : hz;
}
} // namespace

Z71::Z71()
{
    // Stored without raising a pending bit: getParameter reports these values, but filters and
    // stages keep their construction settings until a parameter is set.
    for (int i = 0; i < numParameters; ++i)
        parameter[(size_t) i].store (initialParameters[i]);

    detectorCopy.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize);
}

void Z71::setParameter (int index, float value)
{
    // A NaN or infinity would end up in the filter and stage settings, so it is dropped here and
    // the stored value stays.
    if (index < 0 || index >= numParameters || ! std::isfinite (value))
        return;

    // The value goes in before its bit, so whoever takes the bit finds this value or a newer one.
    // Several sets between two blocks collapse into one application of the latest.
    parameter[(size_t) index].exchange (value);
    pendingParameters.fetch_or (1u << index);
}

float Z71::getParameter (int index) const
{
    // This is the last value set, which the filters may not have received yet.
    return index >= 0 && index < numParameters ? parameter[(size_t) index].load() : 0.0f;
}

void Z71::applyPendingParameters()
{
    // Taking and clearing the bits in one step loses no update: a set arriving during the loop
    // raises its bit again for the next call, at worst applying the same value twice.
    const auto pending = pendingParameters.exchange (0);

    for (int i = 0; i < numParameters; ++i)
        if ((pending & (1u << i)) != 0)
            applyParameter (i, parameter[(size_t) i].load());
}

void Z71::applyParameter (int index, float value)
{
    // Both stages receive every setting, so the two channels share one curve and differ only in
    // the level they follow.
    const auto forEachStage = [this] (auto&& change)
    {
        for (auto& s : stage)
        {
            change (s);
            s.updateParameters();
        }
    };

    switch (index)
    {
        // Only the bell gets the bypass flag; the key path, the meters and the hold clock go on.
        case enable:                    mainFilter.bypassed = (value == 0.0f); break;
        case mainFrequency:             mainFilter.setFrequency (positiveFrequency (value), positiveFrequency (value)); break;
        case mainQuality:               mainFilter.setQuality (value, value); break;
        // Sets the static gain alone; the stages' change is added again by the next updateBell.
        case staticGain:                mainFilter.setGain (bellGainOf (value), bellGainOf (value)); break;
        // The direction itself is read by process; the stages always use the compressor curve.
        case direction:                 forEachStage ([] (CompressorStage& s) { s.mode = 0; }); break;
        case threshold:                 forEachStage ([value] (CompressorStage& s) { s.thresholdDb = value; }); break;
        case attack:                    forEachStage ([value] (CompressorStage& s) { s.attack = value; }); break;
        case release:                   forEachStage ([value] (CompressorStage& s) { s.release = value; }); break;
        case ratio:                     forEachStage ([value] (CompressorStage& s) { s.ratio = value; }); break;
        case knee:                      forEachStage ([value] (CompressorStage& s) { s.kneeDb = value; }); break;
        case detectorLowPassFrequency:  detectorLowPass.setFrequency (positiveFrequency (value), positiveFrequency (value)); break;
        case detectorHighPassFrequency: detectorHighPass.setFrequency (positiveFrequency (value), positiveFrequency (value)); break;
        // The listen switch lands here, with nothing to write: processSlice reads it from the
        // table.
        default:                        break;
    }
}

void Z71::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;

    mainFilter.prepare (spec);
    for (auto* filter : { &detectorLowPass, &detectorHighPass })
    {
        filter->prepare (spec);
        filter->setQuality (detectorQuality, detectorQuality);
    }

    // The applied-gain holder falls over 600 ms after a 10 ms hold; the
    // reduction holder keeps its construction settings (1 s hold, no fall).
    appliedGainHold.setFallTime (600.0f);
    appliedGainHold.setHoldTime (10.0f);
    appliedGainHold.prepare (spec);

    for (auto& s : stage)
        s.prepare (spec);

    detectorCopy.setSize ((int) spec.numChannels, (int) spec.maximumBlockSize, false, false, true);
    previousBlockMs = 0.0;

    // Comes last so that waiting settings land on filters and stages already prepared for the new
    // rate.
    applyPendingParameters();
}

// Settings survive: neither the stored parameters nor the waiting bits are touched, so a set made
// before the reset still applies at the next slice.
void Z71::reset() noexcept
{
    for (auto& s : stage)
    {
        s.detector.reset();
        s.gainDb = 0.0f;
    }

    // Must follow the loop above: with both changes at 0 this yields the static gain, while
    // earlier it would keep the old change.
    updateBell();

    for (auto* filter : { &mainFilter, &detectorLowPass, &detectorHighPass })
        filter->reset();

    gainReductionHold.reset();
    appliedGainHold.reset();
    holdClockRunning = false;
    holdClockMs = 0.0;
    previousBlockMs = 0.0;
    holdElapsed.store (false, std::memory_order_relaxed);
    keyPathIdle = false;
}

void Z71::process (const juce::dsp::AudioBlock<double>& main, const juce::dsp::AudioBlock<const double>& detector)
{
    jassert (detector.getNumSamples() >= main.getNumSamples());

    // The assertion is gone in release builds, so the shorter length rules there.
    const auto numSamples = juce::jmin (main.getNumSamples(), detector.getNumSamples());
    // At least 1, because a step of 0 would never end the loop below.
    const auto sliceLength = (size_t) juce::jmax (1, (int) spec.maximumBlockSize);

    // A host block longer than prepared runs as slices of at most the prepared size.
    for (size_t start = 0; start < numSamples; start += sliceLength)
    {
        // With 512 prepared, 1200 samples run as 512, 512 and 176, and each slice picks up waiting
        // parameters.
        const auto length = juce::jmin (sliceLength, numSamples - start);
        processSlice (main.getSubBlock (start, length), detector.getSubBlock (start, length));
    }
}

void Z71::pushMeters (const juce::dsp::AudioBlock<double>& main, double millisecondsSincePreviousPush)
{
    const auto channels = main.getNumChannels();

    if (channels != 1 && channels != 2)
        return;

    // Odd as it looks, it is the silent right channel that selects the mean.
    bool useLeftOnly = channels == 1;

    if (channels == 2)
    {
        const auto range = juce::FloatVectorOperations::findMinAndMax (main.getChannelPointer (1), (int) main.getNumSamples());
        // The larger magnitude of the two ends is the right channel's peak: a range of -0.5 to 0.2
        // gives 0.5, so the left channel alone is metered.
        useLeftOnly = juce::jmax (std::abs (range.getStart()), std::abs (range.getEnd())) > 0.0;
    }

    const float leftGainDb = decibelsOf (mainFilter.getGain (0));
    const float rightGainDb = decibelsOf (mainFilter.getGain (1));

    // This holder takes the stages' change alone, the next one the whole bell gain including its
    // static part.
    gainReductionHold.push (useLeftOnly ? stage[0].gainDb : (stage[1].gainDb + stage[0].gainDb) / 2.0f,
                            millisecondsSincePreviousPush);
    appliedGainHold.push (useLeftOnly ? leftGainDb : (rightGainDb + leftGainDb) / 2.0f,
                          millisecondsSincePreviousPush);
}

void Z71::processSlice (juce::dsp::AudioBlock<double> main, juce::dsp::AudioBlock<const double> detector)
{
    applyPendingParameters();

    const auto numSamples = main.getNumSamples();
    const double blockMs = spec.sampleRate > 0.0 ? 1000.0 * (double) numSamples / spec.sampleRate : 0.0;

    // Nothing is measured yet in this slice, so the gains are those the previous one left and go
    // with its length. The first push after prepare or reset carries 0 ms.
    pushMeters (main, previousBlockMs);
    previousBlockMs = blockMs;

    if (! holdClockRunning)
    {
        holdClockRunning = true;
        holdClockMs = 0.0;
        holdElapsed.store (false, std::memory_order_relaxed);
    }

    // This block's audio counts towards the hold; it elapses between blocks.
    holdClockMs += blockMs;

    // At 48000 Hz a slice of 512 lasts about 10.67 ms, so the tenth one reaches 106.7 and ends the
    // hold. The flag stays up until the next slice starts a new hold.
    if (holdClockMs >= holdClockLengthMs)
    {
        holdClockRunning = false;
        holdElapsed.store (true, std::memory_order_relaxed);
    }

    const auto channels = juce::jmin (detector.getNumChannels(), (size_t) detectorCopy.getNumChannels());
    // Key channels beyond the second are filtered but have no stage to measure them.
    const auto stages = juce::jmin (channels, stage.size());

    // With flat curves the stages' change is 0 dB whatever the key: its filters and
    // followers would change nothing, so they rest. The level they would have reached
    // cannot be known without following it, so when a curve bends again they start
    // empty, as prepare leaves them.
    const bool listening = parameter[listen].load (std::memory_order_relaxed) != 0.0f;
    // Listening needs the filtered key as output, so it keeps the key path running even with flat
    // curves.
    const bool keyNeeded = listening || ! (stage[0].hasFlatCurve() && stage[1].hasFlatCurve());

    // The key is copied before the bell filters main, so a band may be keyed by the very
    // block it filters.
    auto band = juce::dsp::AudioBlock<double> (detectorCopy).getSubsetChannelBlock (0, channels).getSubBlock (0, numSamples);
    if (channels > 0 && keyNeeded)
        for (size_t ch = 0; ch < channels; ++ch)
            juce::FloatVectorOperations::copy (band.getChannelPointer (ch), detector.getChannelPointer (ch), (int) numSamples);

    mainFilter.process (main);

    if (channels > 0 && ! keyNeeded)
    {
        // Without this, the meters and updateBell would go on using the last measured change.
        for (size_t ch = 0; ch < stages; ++ch)
            stage[ch].gainDb = 0.0f;
        keyPathIdle = true;
    }
    else if (channels > 0)
    {
        // Reads and clears the flag together, so the path is emptied only in the first slice after
        // a rest.
        if (std::exchange (keyPathIdle, false))
        {
            detectorLowPass.reset();
            detectorHighPass.reset();
            for (auto& s : stage)
                s.detector.reset();
        }

        MultiModeFilter::processChain ({ &detectorLowPass, &detectorHighPass }, band);

        // Only the stages' final gain changes and detector states matter here.
        if (stages == 2)
            CompressorStage::measureBlockPair (stage[0], stage[1], band.getChannelPointer (0), band.getChannelPointer (1), numSamples);
        else
            for (size_t ch = 0; ch < stages; ++ch)
                stage[ch].measureBlock (band.getChannelPointer (ch), numSamples);

        // Overwrites what the bell has just produced. The bell still ran on main, so it has no gap
        // in its signal when listening ends.
        if (listening)
            for (size_t ch = 0; ch < juce::jmin (channels, main.getNumChannels()); ++ch)
                juce::FloatVectorOperations::copy (main.getChannelPointer (ch), band.getChannelPointer (ch), (int) numSamples);
    }

    updateBell();
}

void Z71::updateBell()
{
    const float staticDb = parameter[staticGain].load (std::memory_order_relaxed);
    const bool cut = parameter[direction].load (std::memory_order_relaxed) == 1.0f;
    float linear[2] {};

    for (int k = 1; k >= 0; --k)
    {
        // With a static gain of 2 dB and a stage at -5, the change is limited to -3: direction 1
        // gives -1 dB, any other value 5 dB. A positive stage gain counts as 0.
        const float change = juce::jlimit (-maximumExcursionDb, 0.0f, stage[(size_t) k].gainDb);
        linear[k] = bellGainOf (cut ? staticDb + change : staticDb - change);
    }

    mainFilter.setGain (linear[0], linear[1] > 0.0f ? linear[1] : linear[0]);
}

// The key reaches the stages unfiltered and the bell is not updated. Output supplies the samples
// and takes the results in place, through the same stages that process uses.
void Z71::processDetectors (juce::AudioBuffer<double>& output, const juce::AudioBuffer<double>& detector)
{
    applyPendingParameters();

    const int channels = juce::jmin (2, output.getNumChannels(), detector.getNumChannels());
    const int numSamples = juce::jmin (output.getNumSamples(), detector.getNumSamples());

    for (int i = 0; i < numSamples; ++i)
        for (int ch = 0; ch < channels; ++ch)
            output.setSample (ch, i, stage[(size_t) ch].process (detector.getSample (ch, i), output.getSample (ch, i)));
}
