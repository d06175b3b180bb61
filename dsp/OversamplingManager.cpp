/*
 * Raises a main and a detector signal to a higher rate for processing in between, then brings the
 * main signal back down. The type picks the route: 0 uses the FIR oversampler, 1 and 2 use
 * half-band cascades whose stage count chooseFactor derives from the type and sample rate.
 * chooseFactor also publishes the latency and passes it to the delay lines. Each processSamplesUp
 * records its route, stage and raised blocks, and the following processSamplesDown relies on them,
 * so the two are called as a pair on the same block.
 */
#include "dsp/OversamplingManager.h"

#include <cmath>

namespace
{
bool containsNonFinite (const juce::dsp::AudioBlock<const double>& block) noexcept
{
    for (size_t c = 0; c < block.getNumChannels(); ++c)
    {
        const double* data = block.getChannelPointer (c);

        for (size_t i = 0; i < block.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                return true;
    }

    return false;
}

bool usesFrameworkOversampler (int route) noexcept { return route == 1 || route == 2; }
} // namespace

OversamplingManager::OversamplingManager()
{
    // Built here so that prepare can ask mainUpsampler[0] for its channel count, and chooseFactor
    // can read the stage latencies, from the start.
    buildOversamplers (spec.numChannels);
}

void OversamplingManager::buildOversamplers (size_t numChannels)
{
    // The index is also the number of stages, so entry k works at 2^k times the rate and entry 0
    // leaves it unchanged.
    for (size_t k = 0; k < (size_t) numStages; ++k)
    {
        mainUpsampler[k] = std::make_unique<HalfBandUpsampler> (numChannels, k);
        detectorUpsampler[k] = std::make_unique<HalfBandUpsampler> (numChannels, k);
        mainDownsampler[k] = std::make_unique<HalfBandDownsampler> (numChannels, k);
        stageLatency[k] = mainDownsampler[k]->getLatency (mainUpsampler[k]->getOrders());
    }
}

void OversamplingManager::setEnabled (bool shouldBeEnabled)
{
    enabled = shouldBeEnabled;
    chooseFactor();
}

void OversamplingManager::setType (int newType)
{
    type = newType;
    chooseFactor();
}

// Returns true only when the new settings call for a different set of filters and oversampling is
// on; switching it off returns false.
bool OversamplingManager::chooseFactor()
{
    int stage = 0;
    int newLatency = 0;
    int route = -1;

    if (enabled.load())
    {
        route = type.load();
        const double rate = spec.sampleRate;

        // Type 1 is fixed at 2x. Type 2 gives 8x at 44100 or 48000 Hz, 4x from 88200 to 96000 Hz,
        // and 2x at other rates, such as 192000 Hz.
        if (route == 1)
            stage = 1;
        else if (route == 2)
            stage = rate <= 48000.0 ? 3 : (rate >= 88200.0 && rate <= 96000.0 ? 2 : 1);

        if (usesFrameworkOversampler (route))
            newLatency = (int) stageLatency[(size_t) stage];
        else if (route == 0)
            newLatency = FirOversampler::latency;
    }

    stageIndex = stage;

    // The delay lines are retargeted only when the latency really changes, so repeating a setting
    // leaves them alone.
    if (newLatency != latency.load())
    {
        for (auto& line : delayLine)
            line.setDelay (newLatency, -1);

        latency = newLatency;
    }

    // Types 1 and 2 at the same factor run the same filters, which carry on.
    const int filters = route < 0 ? -1 : (route == 0 ? 0 : 1 + stage);
    // The exchange stores the new code and compares the old one in a single step. The codes are -1
    // for off, 0 for the FIR and 1 + stage for a cascade, so 8x is 4.
    return activeFilters.exchange (filters) != filters && filters >= 0;
}

void OversamplingManager::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    // Zero sizes become 1, so the buffers and filters below have at least one channel and one
    // sample.
    spec.maximumBlockSize = std::max (1u, spec.maximumBlockSize);
    spec.numChannels = std::max (1u, spec.numChannels);

    // The cascades fix their channel count when constructed, so a new count means building them
    // again, before they are prepared further down.
    if (mainUpsampler[0]->getNumChannels() != spec.numChannels)
        buildOversamplers (spec.numChannels);

    fir.prepare (spec);

    // mainUp and detectorUp serve only the FIR route; the cascades return blocks from their own
    // buffers.
    const int raisedLength = FirOversampler::factor * (int) spec.maximumBlockSize;
    for (auto* buffer : { &mainUp, &detectorUp })
    {
        buffer->setSize ((int) spec.numChannels, raisedLength, false, false, true);
        buffer->clear();
    }

    for (auto& line : delayLine)
        line.prepare (spec);

    // Preparing also resets.
    for (size_t k = 0; k < (size_t) numStages; ++k)
    {
        mainUpsampler[k]->prepare (spec.maximumBlockSize);
        detectorUpsampler[k]->prepare (spec.maximumBlockSize);
        mainDownsampler[k]->prepare (spec.maximumBlockSize);
    }

    lastRoute = -1;
    lastStage = -1;
    prepared = true;
    // Comes last because the choice depends on the new sample rate and may set delays on the lines
    // prepared above.
    chooseFactor();
}

void OversamplingManager::reset() noexcept
{
    for (size_t k = 0; k < (size_t) numStages; ++k)
    {
        mainUpsampler[k]->reset();
        detectorUpsampler[k]->reset();
        mainDownsampler[k]->reset();
    }

    fir.reset();

    for (auto& line : delayLine)
        line.reset();

    // Forgetting the last route makes the next block's selectRoute start its filters afresh.
    lastRoute = -1;
    lastStage = -1;
}

SmoothedDelayLine& OversamplingManager::getDelayLine (int index) noexcept
{
    jassert (juce::isPositiveAndBelow (index, numDelayLines));
    // Where assertions are disabled, an index outside the range yields the nearest line instead of
    // reading past the array.
    return delayLine[(size_t) juce::jlimit (0, numDelayLines - 1, index)];
}

void OversamplingManager::selectRoute (int route, int stage) noexcept
{
    // A filter last used some time ago still holds that moment's audio. Types 1 and 2 at
    // the same stage run the same filters, which carry on.
    const bool sameFilters = route == 0 ? lastRoute == 0
                                        : usesFrameworkOversampler (lastRoute) && stage == lastStage;
    if (sameFilters)
        return;

    if (route == 0)
    {
        fir.reset();
    }
    else
    {
        mainUpsampler[(size_t) stage]->reset();
        detectorUpsampler[(size_t) stage]->reset();
        mainDownsampler[(size_t) stage]->reset();
    }

    lastRoute = route;
    lastStage = stage;
}

OversamplingManager::RaisedBlocks OversamplingManager::processSamplesUp (const juce::dsp::AudioBlock<double>& main,
                                                                      const juce::dsp::AudioBlock<const double>& detector) noexcept
{
    // Read once, so a parameter change during the block cannot split it between routes.
    const int route = type.load();
    const int stage = stageIndex.load();

    // Cleared before the checks, so that after an early return processSamplesDown does nothing.
    activeRoute = -1;
    raised = {};

    const size_t length = std::min (main.getNumSamples(), detector.getNumSamples());
    const size_t mainChannels = std::min (main.getNumChannels(), (size_t) spec.numChannels);
    const size_t detectorChannels = std::min (detector.getNumChannels(), (size_t) spec.numChannels);

    // A detector without channels is accepted; only the main signal is required.
    if (! prepared || route < 0 || route > 2 || length == 0 || mainChannels == 0)
        return raised;

    jassert (length <= spec.maximumBlockSize);
    selectRoute (route, stage);
    activeRoute = route;
    activeStage = stage;

    const auto mainIn = main.getSubsetChannelBlock (0, mainChannels).getSubBlock (0, length);
    const auto detectorIn = detector.getSubsetChannelBlock (0, detectorChannels).getSubBlock (0, length);

    if (route == 0)
    {
        const size_t raisedLength = length * (size_t) FirOversampler::factor;
        raised.main = juce::dsp::AudioBlock<double> (mainUp).getSubsetChannelBlock (0, mainChannels).getSubBlock (0, raisedLength);
        raised.detector = juce::dsp::AudioBlock<double> (detectorUp).getSubsetChannelBlock (0, detectorChannels).getSubBlock (0, raisedLength);
        fir.upsample (mainIn, raised.main);
        fir.upsample (detectorIn, raised.detector);
        return raised;
    }

    // The half-band filters hold a non-finite sample for their whole length: start them afresh.
    inputNonFinite = containsNonFinite (mainIn) || containsNonFinite (detectorIn);
    // The raised block refers to the upsampler's own output buffer, so changes the caller makes
    // there are what processSamplesDown later reads.
    raised.main = mainUpsampler[(size_t) stage]->process (mainIn);
    raised.detector = detectorUpsampler[(size_t) stage]->process (detectorIn);
    return raised;
}

void OversamplingManager::processSamplesDown (const juce::dsp::AudioBlock<double>& main) noexcept
{
    if (activeRoute < 0)
        return;

    auto mainOut = main.getSubsetChannelBlock (0, raised.main.getNumChannels());

    if (activeRoute == 0)
    {
        fir.downsample (mainOut, raised.main);
    }
    else
    {
        // The raised signal is examined as well, because the processing between the two calls may
        // have produced a NaN or infinity from finite input.
        const bool nonFinite = inputNonFinite || containsNonFinite (raised.main);
        mainDownsampler[(size_t) activeStage]->process (raised.main, mainOut);

        if (nonFinite)
        {
            // Must follow the downsampling: resetting the upsampler clears the buffer that
            // raised.main refers to. All three filters restart together, so none keeps a tail from
            // the bad block.
            mainUpsampler[(size_t) activeStage]->reset();
            mainDownsampler[(size_t) activeStage]->reset();
            detectorUpsampler[(size_t) activeStage]->reset();
        }
    }

    // Ends the pair; a second call without a new processSamplesUp returns at once.
    activeRoute = -1;
}
