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
    buildOversamplers (spec.numChannels);
}

void OversamplingManager::buildOversamplers (size_t numChannels)
{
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

bool OversamplingManager::chooseFactor()
{
    int stage = 0;
    int newLatency = 0;
    int route = -1;

    if (enabled.load())
    {
        route = type.load();
        const double rate = spec.sampleRate;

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

    if (newLatency != latency.load())
    {
        for (auto& line : delayLine)
            line.setDelay (newLatency, -1);

        latency = newLatency;
    }

    // Types 1 and 2 at the same factor run the same filters, which carry on.
    const int filters = route < 0 ? -1 : (route == 0 ? 0 : 1 + stage);
    return activeFilters.exchange (filters) != filters && filters >= 0;
}

void OversamplingManager::prepare (const juce::dsp::ProcessSpec& newSpec)
{
    spec = newSpec;
    spec.maximumBlockSize = std::max (1u, spec.maximumBlockSize);
    spec.numChannels = std::max (1u, spec.numChannels);

    if (mainUpsampler[0]->getNumChannels() != spec.numChannels)
        buildOversamplers (spec.numChannels);

    fir.prepare (spec);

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

    lastRoute = -1;
    lastStage = -1;
}

SmoothedDelayLine& OversamplingManager::getDelayLine (int index) noexcept
{
    jassert (juce::isPositiveAndBelow (index, numDelayLines));
    return delayLine[(size_t) juce::jlimit (0, numDelayLines - 1, index)];
}

void OversamplingManager::selectRoute (int route, int stage) noexcept
{
    // A filter last used some time ago still holds that moment's audio.
    if (route == lastRoute && (route == 0 || stage == lastStage))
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

void OversamplingManager::process (juce::AudioBuffer<double>& main,
                                   const juce::AudioBuffer<double>& detector,
                                   const Callback& callback) noexcept
{
    // Read once, so a parameter change during the block cannot split it between routes.
    const int route = type.load();
    const int stage = stageIndex.load();

    if (! prepared || route < 0 || route > 2)
        return;

    const size_t numSamples = (size_t) std::min (main.getNumSamples(), detector.getNumSamples());
    const size_t mainChannels = std::min ((size_t) main.getNumChannels(), (size_t) spec.numChannels);
    const size_t detectorChannels = std::min ((size_t) detector.getNumChannels(), (size_t) spec.numChannels);

    if (numSamples == 0 || mainChannels == 0)
        return;

    selectRoute (route, stage);

    const juce::dsp::AudioBlock<double> mainBlock = juce::dsp::AudioBlock<double> (main).getSubsetChannelBlock (0, mainChannels);
    const juce::dsp::AudioBlock<const double> detectorBlock = juce::dsp::AudioBlock<const double> (detector).getSubsetChannelBlock (0, detectorChannels);
    const size_t slice = spec.maximumBlockSize;

    for (size_t start = 0; start < numSamples; start += slice)
    {
        const size_t length = std::min (slice, numSamples - start);
        processSlice (route, stage, mainBlock.getSubBlock (start, length),
                      detectorBlock.getSubBlock (start, length), callback);
    }
}

void OversamplingManager::processSlice (int route, int stage,
                                        juce::dsp::AudioBlock<double> main,
                                        juce::dsp::AudioBlock<const double> detector,
                                        const Callback& callback) noexcept
{
    const size_t length = main.getNumSamples();

    if (route == 0)
    {
        const size_t raisedLength = length * (size_t) FirOversampler::factor;
        auto mainRaised = juce::dsp::AudioBlock<double> (mainUp)
                              .getSubsetChannelBlock (0, main.getNumChannels())
                              .getSubBlock (0, raisedLength);
        auto detectorRaised = juce::dsp::AudioBlock<double> (detectorUp)
                                  .getSubsetChannelBlock (0, detector.getNumChannels())
                                  .getSubBlock (0, raisedLength);

        fir.upsample (main, mainRaised);
        fir.upsample (detector, detectorRaised);
        callback (mainRaised, detectorRaised);
        fir.downsample (main, mainRaised);
        return;
    }

    auto& mainUp = *mainUpsampler[(size_t) stage];
    auto& mainDown = *mainDownsampler[(size_t) stage];
    auto& detectorStage = *detectorUpsampler[(size_t) stage];

    auto mainRaised = mainUp.process (main);
    auto detectorRaised = detectorStage.process (detector);

    // The half-band filters hold a non-finite sample for their whole length: start them afresh.
    bool nonFinite = containsNonFinite (main) || containsNonFinite (detector);

    callback (mainRaised, detectorRaised);

    nonFinite = nonFinite || containsNonFinite (mainRaised);
    mainDown.process (mainRaised, main);

    if (nonFinite)
    {
        mainUp.reset();
        mainDown.reset();
        detectorStage.reset();
    }
}
