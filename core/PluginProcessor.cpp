#include "core/PluginProcessor.h"
#include "core/Identifiers.h"
#include "core/ParameterTexts.h"
#include "core/PresetStore.h"
#include "core/StateBlock.h"
#include "gui/PluginEditor.h"

#include <cmath>
#include <utility>

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                // Off until a host routes a key: a host that sums every
                                // default-active input into one bus would otherwise hand us
                                // a layout the wrapper rejects.
                                .withInput ("sidechain", juce::AudioChannelSet::stereo(), false)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier (stateType), createParameterLayout())
{
    bypassParameter = parameters.getParameter (bypassId);

    refreshInfoStrings();
    subProcessor.resetHighPassMode();
    subProcessor.setNumChannels (getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0);

    for (const auto& id : parameterIds)
        parameters.addParameterListener (id, this);

    startFromPresets();

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    stopTimer (presetChangeTimerId);
    for (const auto& id : parameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    // Set here as well as in refreshInfoStrings, because the layout is built before the
    // constructor's body runs and the AAX test below needs the name.
    wrapperTypeName = getWrapperTypeDescription (wrapperType);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, infoDumpId, "InfoDump", infoDumpValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);

    // This parameter is a bool and does not go through addFloatParameter, so its id is recorded by
    // hand. Without it, the listener loop and the resend in prepareToPlay would pass over the
    // bypass.
    parameterIds.add (bypassId);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 },
                                                            juce::translate ("Bypass"),
                                                            bypassValue.load() != 0.0f));

    addFloatParameter (layout, phaseFlipId, "Phase Flip", phaseFlipValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, oversamplingId, "OS SW", oversamplingValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, oversamplingTypeId, "OS Type", oversamplingTypeValue, 0.0f, 2.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, sidechainId, "SC SW", sidechainValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    // The symmetric skew of 0.6 gives more of the control's travel to the values around 0: a value
    // of 50 sits at about 0.83 of the normalised range instead of 0.75.
    addFloatParameter (layout, attackId, "Attack", attackValue, -100.0f, 100.0f, 0.1f, 0.6f, true, oneDecimalText, textToFloatValue);
    addFloatParameter (layout, releaseId, "Release", releaseValue, -100.0f, 100.0f, 0.1f, 0.6f, true, oneDecimalText, textToFloatValue);
    addFloatParameter (layout, ratioId, "Ratio", ratioValue, 0.0f, 6.0f, 1.0f, 1.0f, false, ratioText, textToFloatValue);
    addFloatParameter (layout, inId, "IN", inValue, -24.0f, 24.0f, 0.01f, 1.0f, false, decibelText, textToFloatValue);
    addFloatParameter (layout, outId, "Out", outValue, -24.0f, 24.0f, 0.01f, 1.0f, false, decibelText, textToFloatValue);
    addFloatParameter (layout, mixId, "Mix", mixValue, 0.0f, 100.0f, 0.1f, 1.0f, false, percentSuffixText, textToFloatValue);
    addFloatParameter (layout, sidechainHpfId, "Sc/HPF", sidechainHpfValue, 0.0f, 9.0f, 1.0f, 1.0f, false, hpfIndexToText, hpfTextToIndex);
    addFloatParameter (layout, subId, "Sub SW", subValue, 0.0f, 1.0f, 1.0f, 1.0f, false, onOffText, textToFloatValue);
    addFloatParameter (layout, hammerId, "Hammer SW", hammerValue, 0.0f, 1.0f, 1.0f, 1.0f, false, onOffText, textToFloatValue);

    // Under other wrappers this id has no parameter, and looking it up gives null.
    if (wrapperTypeName.equalsIgnoreCase ("AAX"))
        addFloatParameter (layout, gainReductionId, "GR", gainReductionValue, 0.0f, 1.0f, 0.001f, 1.0f, false, nullptr, nullptr);

    return layout;
}

// Adds one float parameter and records its id for the listeners and the resend in prepareToPlay.
// The defaults passed in are the current contents of the mirrors, so a parameter and its mirror
// start out equal.
void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, const juce::String& name, float defaultValue,
                                         float minimum, float maximum, float interval, float skew, bool symmetricSkew,
                                         ValueToText valueToText, TextToValue textToValue)
{
    parameterIds.add (id);

    auto attributes = juce::AudioParameterFloatAttributes().withLabel ({});

    // The gain-reduction meter is written by the plug-in itself from timer 13, so the host may not
    // automate it. Its text functions arrive as null and are left unset.
    if (id == gainReductionId)
        attributes = attributes.withCategory (juce::AudioProcessorParameter::compressorLimiterGainReductionMeter)
                               .withAutomatable (false);
    else
        attributes = attributes.withCategory (juce::AudioProcessorParameter::genericParameter)
                               .withStringFromValueFunction (std::move (valueToText))
                               .withValueFromStringFunction (std::move (textToValue));

    layout.add (std::make_unique<juce::AudioParameterFloat> (juce::ParameterID { id, 1 },
                                                             juce::translate (name),
                                                             juce::NormalisableRange<float> (minimum, maximum, interval, skew, symmetricSkew),
                                                             defaultValue,
                                                             attributes));
}

//==============================================================================
const juce::String PluginProcessor::getName() const
{
    return "Orvelle";
}

const juce::String PluginProcessor::getProgramName (int index)
{
    // VST3 hosts list the single program by name.
    return index == 0 ? juce::String ("Default") : juce::String();
}

// Buffers and timers are kept, so blocks that arrive after this call are still processed with the
// last preparation.
void PluginProcessor::releaseResources() {}

void PluginProcessor::reset()
{
    {
        const juce::ScopedLock sl (getCallbackLock());

        eqBand2.reset();
        eqBand1.reset();
        subProcessor.reset();
        outputLowPass.reset();

        for (auto* ramp : { inputGainRamp.get(), sidechainGainRamp.get(), outputGainRamp.get() })
            ramp->reset();

        // The mixer rests at "Mix": a render after a stop mixes right from its first sample
        // (only a new instance's mixer glides in from fully processed).
        const double proportion = wetProportion.load();
        mixer->dryWetMixer.setWetMixProportion (proportion);
        mixer->dryWetMixer.reset();
        mixer->resetGlide (processSpec.sampleRate, proportion);

        skippedByHostBypass = false;
        meters.resetMeasurements();
    }

    // The displayed values belong to the message thread; from elsewhere, the peak timer resets them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        meters.resetDisplays();
    else
        meters.requestDisplayReset();
}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    // Ownership passes to the caller, which deletes the editor.
    return new PluginEditor (*this);
}

bool PluginProcessor::isBusesLayoutSupported (const BusesLayout& layout) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    {
        return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo();
    };

    const auto output = layout.getMainOutputChannelSet();
    if (! isMonoOrStereo (output))
        return false;

    // A disabled sidechain is fine: the detector then keys from the input.
    if (layout.inputBuses.size() < 2)
        return false;

    const auto sidechain = layout.getChannelSet (true, 1);
    if (! sidechain.isDisabled() && ! isMonoOrStereo (sidechain))
        return false;

    return layout.getMainInputChannelSet() == output;
}

//==============================================================================
PluginProcessor::DryWetMix::DryWetMix()
{
    dryWetMixer.setMixingRule (mixingRule);
    dryWetMixer.setWetLatency (0.0);
    resetGlide (44100.0, 1.0);
}

void PluginProcessor::DryWetMix::resetGlide (double sampleRate, double proportion)
{
    // The mixer's own ramp length; a reset or prepare ends its glide too.
    proportionGlide.reset (sampleRate, 0.05);
    proportionGlide.setCurrentAndTargetValue (proportion);
}

bool PluginProcessor::DryWetMix::restsFullyWet (double proportion, int numSamples)
{
    proportionGlide.setTargetValue (proportion);
    const bool rests = proportion == 1.0 && ! proportionGlide.isSmoothing();
    proportionGlide.skip (numSamples);
    return rests;
}

PluginProcessor::Dormant::Dormant (const DspContext& context)
    : waveshaper (createZ283 (context)),
      stateVariableFilter (std::make_unique<juce::dsp::StateVariableTPTFilter<double>>()),
      lowCutFilter (std::make_unique<MultiModeFilter> (MultiModeFilter::highPass)),
      secondWaveshaper (createZ283 (context))
{
    DynamicsPair::createDualDspState (dynamicsPair);
}

void PluginProcessor::Dormant::prepare (const juce::dsp::ProcessSpec& spec)
{
    waveshaper->prepare (spec);
    if (waveshaper->getShaperMode() != 1)
        waveshaper->setShaperMode (1);
    waveshaper->setCutoff (20.0f);

    oversampling1.prepare (spec);
    oversampling2.prepare (spec);

    dynamicsPair->reset();
    dynamicsPair->thresholdSetting = -6.0;
    dynamicsPair->updateParameters();
    dynamicsPair->releaseSetting = 10.0;
    dynamicsPair->updateParameters();
    dynamicsPair->prepare (spec);
    dynamicsPairSmoother.reset ((int) std::floor (0.5 * spec.sampleRate));
    dynamicsPairSmoother.setCurrentAndTargetValue (0.0);

    stateVariableFilter->reset();
    // The spec can carry 0 channels when there is no input bus, and this JUCE filter asserts on
    // that, so it is given at least one.
    stateVariableFilter->prepare ({ spec.sampleRate, spec.maximumBlockSize, juce::jmax (1u, spec.numChannels) });
    stateVariableFilter->setType (juce::dsp::StateVariableTPTFilterType::highpass);
    stateVariableFilter->setCutoffFrequency (lowCutFrequency);
    stateVariableFilter->setResonance (1.0 / std::sqrt (2.0));

    lowCutFilter->prepare (spec);
    lowCutFilter->setQuality (0.707, 0.707);
    lowCutFilter->setGain (1.0, 1.0);
    lowCutFilter->setFrequency ((float) (lowCutFrequency > 0.0 ? lowCutFrequency : 5.0), 0.0f);

    if (secondWaveshaper->getShaperMode() != 1)
        secondWaveshaper->setShaperMode (1);
    secondWaveshaper->prepare (spec);
    secondWaveshaper->setAmount ((float) secondWaveshaperAmount);
    if (shaperSetupMode == 1.0f || shaperSetupMode == 2.0f)
        secondWaveshaper->setAmount (0.0f);
    else if (shaperSetupMode == 3.0f)
        secondWaveshaper->setAmount ((float) (secondWaveshaperAmount / 1.618));
}

//==============================================================================
void PluginProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    if (! (sampleRate > 0.0) || ! std::isfinite (sampleRate))
        return;

    const int maximumBlock = juce::jmax (1, maximumExpectedSamplesPerBlock);

    {
        // The editor calls this while the host may be streaming: hold the block out.
        const juce::ScopedLock sl (getCallbackLock());
        prepareChain (sampleRate, maximumBlock);
    }

    // Hosts read the latency as soon as this returns (a VST3 host right after activating us).
    reportLatency();
}

void PluginProcessor::prepareChain (double sampleRate, int maximumBlock)
{

    stk::DSPClient::setSampleRate (dspContext, sampleRate);

    const int mainChannels = getBusCount (true) > 0 ? getChannelCountOfBus (true, 0) : 0;
    processSpec = { sampleRate, (juce::uint32) maximumBlock, (juce::uint32) mainChannels };

    subProcessor.prepare (processSpec);
    startTimer (textureHighPassTimerId, (int) subProcessor.textureHighPass.timerIntervalMs);
    startTimer (textureBellTimerId, (int) subProcessor.textureBell.timerIntervalMs);

    outputLowPass.prepare (processSpec);
    outputLowPass.setQuality (0.707, 0.707);
    outputLowPass.setFrequency (31100.0f, 31100.0f);

    mixer->mixBuffer.setSize (2, maximumBlock);
    mixer->mixBuffer.clear();
    mixer->dryWetMixer.reset();
    mixer->dryWetMixer.prepare (processSpec);
    mixer->resetGlide (processSpec.sampleRate, mixer->proportionGlide.getTargetValue());

    // The displayed peaks belong to the message thread; from elsewhere, the peak timer resets them.
    if (juce::MessageManager::existsAndIsCurrentThread())
        meters.resetMeters (processSpec.sampleRate);
    else
    {
        meters.setSampleRate (processSpec.sampleRate);
        meters.requestDisplayReset();
    }
    startTimer (peakMeterTimerId, 50);
    meters.resetLevelHistories (processSpec);
    startTimer (levelHistoryTimerId, 50);

    // Band 1 works around 130 Hz; band 2, at 6 kHz, keeps the ratio of 1 it was built with
    // and so stays flat.
    eqBand1.prepare (processSpec);
    for (const auto& [index, value] : { std::pair { Z71::enable, 1.0f }, { Z71::mainFrequency, 130.155f }, { Z71::mainQuality, 1.0f },
                                        { Z71::staticGain, 0.0f }, { Z71::direction, 0.0f }, { Z71::threshold, detectorThresholdDb },
                                        { Z71::attack, 24.1f }, { Z71::release, 5.3f }, { Z71::knee, 0.0f },
                                        { Z71::detectorHighPassFrequency, 60.0f }, { Z71::detectorLowPassFrequency, 320.31f },
                                        { Z71::listen, 0.0f } })
        eqBand1.setParameter (index, value);

    eqBand2.prepare (processSpec);
    for (const auto& [index, value] : { std::pair { Z71::enable, 1.0f }, { Z71::mainFrequency, 6012.7f }, { Z71::mainQuality, 10.0f },
                                        { Z71::staticGain, 0.0f }, { Z71::direction, 1.0f }, { Z71::threshold, detectorThresholdDb * 1.6180339f },
                                        { Z71::attack, 24.1f }, { Z71::release, 5.3f }, { Z71::knee, 0.0f },
                                        { Z71::detectorHighPassFrequency, 60.0f }, { Z71::detectorLowPassFrequency, 20000.0f },
                                        { Z71::listen, 0.0f } })
        eqBand2.setParameter (index, value);

    dormant.prepare (processSpec);

    // Scratch for the audio thread, so a block never allocates.
    const int channels = juce::jmax (2, mainChannels);
    const int hostChannels = juce::jmax (channels, getTotalNumInputChannels(), getTotalNumOutputChannels());
    for (auto* b : { &inputBuffer, &detectorBuffer, &workBuffer })
        b->setSize (channels, maximumBlock);
    hostDoubleBuffer.setSize (hostChannels, maximumBlock);
    preparedBlockSize = maximumBlock;

    for (const auto& id : parameterIds)
        if (auto* value = parameters.getRawParameterValue (id))
            parameterChanged (id, value->load());

    if (wrapperTypeName.equalsIgnoreCase ("AAX"))
        startTimer (gainReductionTimerId, 50);

    // The second ratio and high-pass tables. Codes 4, 9 and 15 are sent as designed but
    // no case of the sub-processor handles them: they change nothing.
    subProcessor.setParameter (SubProcessor::ratioTableCode, 1.0f);
    subProcessor.setParameter (SubProcessor::highPassTableCode, 1.0f);
    subProcessor.setParameter (SubProcessor::unhandledCode4, detectorThresholdDb);
    subProcessor.setParameter (SubProcessor::unhandledCode9, 0.0f);
    subProcessor.setParameter (SubProcessor::unhandledCode15, 100.0f);
}

//==============================================================================
void PluginProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    // Flushes denormal numbers to zero until the call returns and then restores the host's mode.
    // Filter tails fading into silence would otherwise reach values that are slow to compute with.
    juce::ScopedNoDenormals noDenormals;
    processInSlices (buffer, false);
}

void PluginProcessor::processBlock (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processInSlices (buffer, false);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processInSlices (buffer, true);
}

void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;
    processInSlices (buffer, true);
}

// A refused block is left exactly as the host sent it. With a stereo input and a stereo sidechain,
// a buffer of 2 channels is refused, since the layout has 4.
bool PluginProcessor::canProcess (int numChannels, int numSamples) const noexcept
{
    // Hosts send empty blocks and, now and then, fewer channels than the layout.
    return numSamples > 0 && preparedBlockSize > 0
        && numChannels >= juce::jmax (getTotalNumInputChannels(), getTotalNumOutputChannels());
}

// Runs a block through the chain in pieces of at most preparedBlockSize: 1200 samples with 512
// prepared become 512, 512 and 176. Double samples are processed in the host's own memory, while
// float samples go through hostDoubleBuffer and back.
template <typename Sample>
void PluginProcessor::processInSlices (juce::AudioBuffer<Sample>& buffer, bool hostBypassed)
{
    const int numChannels = buffer.getNumChannels();
    const int numSamples = buffer.getNumSamples();

    if (! canProcess (numChannels, numSamples))
        return;


    // A block longer than prepared is processed in slices of the prepared size.
    for (int start = 0; start < numSamples; start += preparedBlockSize)
    {
        const int length = juce::jmin (preparedBlockSize, numSamples - start);

        if constexpr (std::is_same_v<Sample, double>)
        {
            // An unsliced buffer is passed as it is and keeps its cleared flag. A slice refers to
            // the host's samples without copying them and starts with that flag unset.
            if (length == numSamples)
            {
                hostBypassed ? processHostBypass (buffer) : processBlockInternal (buffer);
            }
            else
            {
                juce::AudioBuffer<double> slice (buffer.getArrayOfWritePointers(), numChannels, start, length);
                hostBypassed ? processHostBypass (slice) : processBlockInternal (slice);
            }
        }
        else
        {
            // The last argument keeps the existing allocation when it is large enough, so a short
            // final slice does not free or allocate memory.
            hostDoubleBuffer.setSize (numChannels, length, false, false, true);

            // A cleared buffer skips the conversion and hands its flag on. Writing the result back
            // unsets the flag on the host's buffer, so later slices are read as ordinary samples,
            // which are still zero.
            if (buffer.hasBeenCleared())
                hostDoubleBuffer.clear();
            else
                for (int ch = 0; ch < numChannels; ++ch)
                {
                    const float* in = buffer.getReadPointer (ch, start);
                    double* out = hostDoubleBuffer.getWritePointer (ch);
                    for (int i = 0; i < length; ++i)
                        out[i] = (double) in[i];
                }

            hostBypassed ? processHostBypass (hostDoubleBuffer) : processBlockInternal (hostDoubleBuffer);

            for (int ch = 0; ch < numChannels; ++ch)
            {
                const double* in = hostDoubleBuffer.getReadPointer (ch);
                float* out = buffer.getWritePointer (ch, start);
                for (int i = 0; i < length; ++i)
                    out[i] = (float) in[i];
            }
        }
    }
}

void PluginProcessor::processHostBypass (juce::AudioBuffer<double>& buffer)
{
    skippedByHostBypass = true;

    // Keep the reported latency while the host bypasses us.
    if (oversamplingValue.load() != 0.0f)
    {
        replaceNonFinite (buffer);
        subProcessor.delayByLatencyA (buffer);
    }
}

// A cleared buffer holds only zeros, and asking it for a write pointer would unset its flag, so it
// is left alone. In other buffers each bad sample becomes 0 and the rest stay unchanged.
void PluginProcessor::replaceNonFinite (juce::AudioBuffer<double>& buffer) noexcept
{
    // A NaN or infinity from the host would latch filters and followers for good.
    if (buffer.hasBeenCleared())
        return;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* data = buffer.getWritePointer (ch);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            data[i] = std::isfinite (data[i]) ? data[i] : 0.0;
    }
}

void PluginProcessor::processBlockInternal (juce::AudioBuffer<double>& buffer)
{
    // The host bypass skipped the chain: its oversamplers and delay lines hold what came before.
    if (std::exchange (skippedByHostBypass, false))
        subProcessor.clearOversampling();

    const int numSamples = buffer.getNumSamples();
    const int mainChannels = juce::jmin (getMainBusNumInputChannels(), buffer.getNumChannels(), inputBuffer.getNumChannels());

    inputBuffer.setSize (mainChannels, numSamples, false, false, true);
    for (int ch = 0; ch < mainChannels; ++ch)
        inputBuffer.copyFrom (ch, 0, buffer, ch, 0, numSamples);
    replaceNonFinite (inputBuffer);

    copyKey (buffer, mainChannels);
    sidechainGainRamp->apply (detectorBuffer);

    const int meteredChannels = getMainBusNumInputChannels();
    const bool monoLayout = processSpec.numChannels < 2;
    meters.measureBlock (inputBuffer, 0, meteredChannels, monoLayout);
    const auto& processed = processChain (inputBuffer, detectorBuffer);
    meters.measureBlock (processed, 1, meteredChannels, monoLayout);

    // The chain left the input as late as its output, for "Bypass".
    const auto& output = bypassValue.load() != 0.0f ? inputBuffer : processed;
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        if (ch < output.getNumChannels())
            buffer.copyFrom (ch, 0, output, ch, 0, numSamples);
        else
            buffer.clear (ch, 0, numSamples);
    }
}

void PluginProcessor::copyKey (const juce::AudioBuffer<double>& buffer, int mainChannels)
{
    // The sidechain's first channel when it is switched on and connected, spread over
    // every main channel; otherwise the input itself.
    const int numSamples = buffer.getNumSamples();
    const int sidechainChannels = getBusCount (true) > 1 ? getChannelCountOfBus (true, 1) : 0;

    if (sidechainChannels == 0 || sidechainValue.load() == 0.0f)
    {
        // The caller has already replaced non-finite values in this copy, so the early return
        // skips no cleaning.
        detectorBuffer.makeCopyOf (inputBuffer, true);
        return;
    }

    // Inputs lie one bus after another in the host's buffer: the sidechain starts at channel 2
    // behind a stereo input and at channel 1 behind a mono one.
    const int first = getChannelIndexInProcessBlockBuffer (true, 1, 0);
    // For the supported layouts this comes to 1: stereo over mono takes mainChannels, which is 1,
    // and the other pairings take the second branch.
    const int used = sidechainChannels > mainChannels ? mainChannels : 1;

    detectorBuffer.setSize (juce::jmax (used, mainChannels), numSamples, false, false, true);
    // The channels are added onto silence, so if the host's buffer ends before the sidechain, the
    // key is silent instead of holding the previous block.
    detectorBuffer.clear();
    for (int i = 0; i < used && first + i < buffer.getNumChannels(); ++i)
        detectorBuffer.addFrom (i, 0, buffer, first + i, 0, numSamples);

    if (used == 1)
        for (int ch = 1; ch < detectorBuffer.getNumChannels(); ++ch)
            detectorBuffer.copyFrom (ch, 0, detectorBuffer, 0, 0, numSamples);

    replaceNonFinite (detectorBuffer);
}

const juce::AudioBuffer<double>& PluginProcessor::processChain (juce::AudioBuffer<double>& dry, const juce::AudioBuffer<double>& key)
{
    bool playing = false;
    if (auto* head = getPlayHead())
        if (const auto position = head->getPosition())
            playing = position->getIsPlaying();
    hostIsPlaying.store (playing);

    // The wet path starts from a copy of the block; dry stays the block as it entered
    // until the mix delays it.
    auto& wet = workBuffer;
    wet.makeCopyOf (dry, true);
    inputGainRamp->apply (wet);

    // Each band is keyed from the signal as it reaches it: it copies its key before its
    // bell filters the block.
    eqBand2.process (wet, wet);
    eqBand1.process (wet, wet);

    subProcessor.process (wet, key);

    outputGainRamp->apply (wet);

    if (processSpec.sampleRate > 48000.0)
        outputLowPass.process (wet);

    // The mix: dry as late as the wet path (the oversampling's latency), against the wet.
    // One delay line serves the mix and "Bypass": both take the same samples, and every
    // reset, clear and change of delay reaches the lines between blocks, all at once.
    if (oversamplingValue.load() != 0.0f)
        subProcessor.delayByLatencyA (dry);

    auto& mix = *mixer;
    const double proportion = wetProportion.load();
    mix.dryWetMixer.setWetMixProportion (proportion);

    // Fully wet and at rest, the mixer would give wet * 1 + dry * 0: only the dry's zero
    // is added, which keeps the sign of a zero sample as the mixer leaves it. Its
    // volumes do not move meanwhile and its dry queue is empty between blocks, so when
    // the mix moves again it starts from the state it would have had.
    if (mix.restsFullyWet (proportion, wet.getNumSamples()))
    {
        for (int ch = 0; ch < wet.getNumChannels(); ++ch)
        {
            double* w = wet.getWritePointer (ch);
            const double* d = dry.getReadPointer (ch);
            for (int i = 0; i < wet.getNumSamples(); ++i)
                w[i] += d[i] * 0.0;
        }

        if (phaseFlipValue.load() != 0.0f)
            wet.applyGain (-1.0);

        return wet;
    }

    mix.dryWetMixer.pushDrySamples (juce::dsp::AudioBlock<const double> (dry));
    auto& mixed = mix.mixBuffer;
    mixed.makeCopyOf (wet, true);
    mix.dryWetMixer.mixWetSamples (juce::dsp::AudioBlock<double> (mixed));

    if (phaseFlipValue.load() != 0.0f)
        mixed.applyGain (-1.0);

    return mixed;
}

//==============================================================================
float PluginProcessor::getPeakLevel (int direction) const
{
    if (bypassValue.load() != 0.0f || (direction != 0 && direction != 1))
        return meterFloor;

    return meters.getPeakLevel (direction, getMainBusNumInputChannels() > 1);
}

float PluginProcessor::takeAverageLevel (int direction, int channel)
{
    const int slot = direction * 2 + channel;
    if (bypassValue.load() != 0.0f || ! juce::isPositiveAndBelow (slot, 4) || ! juce::isPositiveAndBelow (channel, 2))
        return LevelMeters::averageResetLevel;

    return meters.takeAverageLevel (slot);
}

// Maps 0 to 35 dB of reduction onto 0 to 1 along a curve that lifts small amounts: 1 dB gives
// about 0.22 and 10 dB about 0.58. Negative and non-finite input gives 0, and 35 dB or more gives
// 1.
float PluginProcessor::gainReductionMeterValue (float reductionDb) noexcept
{
    if (! std::isfinite (reductionDb))
        return 0.0f;

    const float share = juce::jlimit (0.0f, 1.0f, juce::jmin (35.0f, juce::jmax (reductionDb, 0.0f)) / 35.0f);
    return std::pow (share, 0.43f);
}

void PluginProcessor::updateLatency()
{
    latencyToReport.store (oversamplingValue.load() == 0.0f ? 0 : (int) subProcessor.getLatency());

    // The framework's setter posts a message to the host (a lock, and maybe an allocation):
    // a change that arrives on the audio thread waits for the next timer tick.
    if (juce::MessageManager::existsAndIsCurrentThread())
        reportLatency();
}

void PluginProcessor::reportLatency()
{
    // The message thread's timer and a host's thread preparing us or restoring a state may
    // report at once; the framework keeps the value in a plain int.
    const juce::ScopedLock sl (latencyLock);
    if (const int latency = latencyToReport.load(); latency != getLatencySamples())
        setLatencySamples (latency);
}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& id, float value)
{
    // "InfoDump" only tells the host that settings changed; it is no edit of the preset.
    if (id != infoDumpId && presetChangeTimerRunning.load())
        presetChangePending.store (true);

    if (! std::isfinite (value))
        return;

    // Mirrors first: the audio thread reads them without a lock. The forwarding below
    // reconfigures filters and stages, so it waits for a block in progress to finish
    // (the wrapper holds this lock around every block; on the audio thread it is already ours).
    const juce::ScopedLock sl (getCallbackLock());

    // -100 dB and below count as silence. Otherwise -6 dB gives about 0.5 and 24 dB about 15.8.
    const auto gainFromDb = [] (float db) { return db <= -100.0f ? 0.0 : (double) std::pow (10.0f, db * 0.05f); };
    // Maps -100 to 100 linearly onto 0.05 to 2.0, with 0 giving 1.025.
    const auto followerTime = [] (float x) { return (x + 100.0f) * 1.95f / 200.0f + 0.05f; };

    if (id == bypassId)
    {
        bypassValue.exchange (value);
    }
    else if (id == phaseFlipId)
    {
        phaseFlipValue.exchange (value);
    }
    else if (id == oversamplingId)
    {
        oversamplingValue.exchange (value);
        subProcessor.setParameter (SubProcessor::oversamplingSwitchCode, value);
        updateLatency();
    }
    else if (id == oversamplingTypeId)
    {
        oversamplingTypeValue.exchange (value);
        subProcessor.setParameter (SubProcessor::oversamplingTypeCode, value);
        updateLatency();
    }
    else if (id == sidechainId)
    {
        sidechainValue.exchange (value);
        subProcessor.sidechainSwitchValue.exchange (value);
    }
    else if (id == attackId)
    {
        attackValue.exchange (value);
        subProcessor.setParameter (SubProcessor::attackCode, followerTime (value));
    }
    else if (id == releaseId)
    {
        releaseValue.exchange (value);
        subProcessor.setParameter (SubProcessor::releaseCode, followerTime (value));
        dormant.dynamicsPair->releaseSetting = (double) (std::pow (1.0f - (value + 100.0f) / 200.0f, 2.0f) * 7.0f + 3.0f);
        dormant.dynamicsPair->updateParameters();
    }
    else if (id == ratioId)
    {
        ratioValue.exchange (value);
        // One step sets several things at once: the compressor's ratio and knee, band 1's ratio
        // through its own table, and a follower frequency scaled from 0..6 to 0..10, so that step
        // 3 gives 5.
        subProcessor.setParameter (SubProcessor::ratioIndexCode, value);
        eqBand1.setParameter (Z71::ratio, tableAt (ratioTableA, value));
        subProcessor.setParameter (SubProcessor::kneeCode, value);
        subProcessor.setParameter (SubProcessor::followerFrequencyCode, value * 10.0f / 6.0f);
    }
    else if (id == inId)
    {
        inValue.exchange (value);
        inputGainRamp->setTarget (gainFromDb (value));
        sidechainGainRamp->setTarget (gainFromDb (value));
    }
    else if (id == outId)
    {
        outValue.exchange (value);
        outputGainRamp->setTarget (gainFromDb (value));
    }
    else if (id == mixId)
    {
        mixValue.exchange (value);
        // "Mix" is the dry share in percent.
        const float dryShare = mixControlFlag.load() != 0 ? value : 0.0f;
        // A "Mix" of 25 gives a wet share of 0.75. With the control flag at 0 the dry share counts
        // as 0 and the output is fully wet.
        wetProportion.store (juce::jlimit (0.0, 1.0, 1.0 - dryShare / 100.0));
    }
    else if (id == sidechainHpfId)
    {
        sidechainHpfValue.exchange (value);
        subProcessor.setParameter (SubProcessor::highPassCode, value);
    }
    else if (id == subId)
    {
        subValue.exchange (value);
        subProcessor.setParameter (SubProcessor::subSwitchCode, value);
    }
    else if (id == hammerId)
    {
        hammerValue.exchange (value);
        subProcessor.setParameter (SubProcessor::hammerCode, value);
    }
}

void PluginProcessor::startTimer (int timerID, int intervalInMilliseconds)
{
    if (timerID == presetChangeTimerId)
        presetChangeTimerRunning.store (true);
    juce::MultiTimer::startTimer (timerID, intervalInMilliseconds);
}

void PluginProcessor::stopTimer (int timerID)
{
    if (timerID == presetChangeTimerId)
        presetChangeTimerRunning.store (false);
    juce::MultiTimer::stopTimer (timerID);
}

void PluginProcessor::timerCallback (int timerID)
{
    // Every tick closes the undo history's transaction, so its limits can trim it:
    // otherwise endless automation piles every change into one that is never trimmed.
    {
        const juce::ScopedLock sl (stateLock);
        undoManager.beginNewTransaction();
    }

    reportLatency();

    switch (timerID)
    {
        case presetChangeTimerId:
            if (presetChangePending.exchange (false))
                setExtraProperty (1, redDotSettingId, extraNodeType);
            break;

        case peakMeterTimerId:
            // The rate a host thread's preparation may be changing: the meters' own copy.
            meters.tickPeakMeters ((int) ((float) meters.getSampleRate() * 0.1f));
            break;

        case levelHistoryTimerId:
            // Its tick only closes the undo transaction and reports the latency, as every tick does.
            break;

        case textureHighPassTimerId:
            subProcessor.redrawTextureBand (subProcessor.textureHighPass);
            break;

        case textureBellTimerId:
            subProcessor.redrawTextureBand (subProcessor.textureBell);
            break;

        case gainReductionTimerId:
            if (auto* gainReduction = parameters.getParameter (gainReductionId))
                gainReduction->setValueNotifyingHost (gainReductionMeterValue ((float) subProcessor.getCombinedReductionDb()));
            break;

        default:
            break;
    }
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    {
        const juce::ScopedLock sl (stateLock);
        // The copy carries the parameters' current values. The XML made from it is private to this
        // call, so the encoding below can run after the lock is released.
        xml = parameters.copyState().createXml();
    }

    if (xml != nullptr)
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (sizeInBytes <= 0)
        return;

    // A damaged block changes nothing.
    auto xml = parseStateBlock (data, (size_t) sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    sanitiseParameterValues (*xml);

    {
        const juce::ScopedLock sl (stateLock);
        parameters.replaceState (juce::ValueTree::fromXml (*xml));
    }

    // A host reads the latency of the restored state right after this returns.
    reportLatency();
}

void PluginProcessor::sanitiseParameterValues (juce::XmlElement& xml) const
{
    for (auto* child : xml.getChildIterator())
    {
        if (! child->hasTagName ("PARAM") || ! child->hasAttribute ("value"))
            continue;

        const auto text = child->getStringAttribute ("value").trim();
        const double value = text.getDoubleValue();
        // The text is checked as well as the number, because parsing is lenient: "12abc" reads as
        // 12 and "abc" as 0, both finite.
        const bool looksNumeric = text.isNotEmpty() && text.containsOnly ("0123456789+-.eE");

        if (looksNumeric && std::isfinite (value))
            continue;

        // Keep what the parameter holds now rather than install a value it cannot take.
        if (auto* parameter = parameters.getParameter (child->getStringAttribute ("id")))
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            // The attribute holds the real value while getValue gives the normalised one, hence
            // the conversion.
            const float current = ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : parameter->getValue();
            child->setAttribute ("value", (double) current);
        }
        else
        {
            // An unknown id has no current value to fall back on, so the unreadable one is
            // dropped.
            child->removeAttribute ("value");
        }
    }
}

//==============================================================================
juce::var PluginProcessor::getExtraProperty (juce::String id, juce::String type)
{
    return settings.get (id, type);
}

void PluginProcessor::setExtraProperty (juce::var value, juce::String id, juce::String type)
{
    settings.set (value, id, type);
}

juce::String PluginProcessor::readPresetName()
{
    return settings.readPresetName();
}

void PluginProcessor::writePresetName (const juce::String& name)
{
    settings.writePresetName (name);
}

void PluginProcessor::setControlFlag (juce::String controlId, int value)
{
    if (controlId.equalsIgnoreCase (sidechainHpfId))
    {
        hpfControlFlag.store (value);
        subProcessor.highPassEnabled.store (value);
    }
    else if (controlId.equalsIgnoreCase (inId))
    {
        inControlFlag.store (value);
    }
    else if (controlId.equalsIgnoreCase (outId))
    {
        outControlFlag.store (value);
    }
    else if (controlId.equalsIgnoreCase (mixId))
    {
        mixControlFlag.store (value);
        // Sending the unchanged value again recomputes the wet share from the new flag, while the
        // parameter keeps its setting. It also counts as a preset change while timer 0 is running.
        parameterChanged (mixId, mixValue.load());
    }
}

bool PluginProcessor::getControlFlag (juce::String controlId) const
{
    if (controlId.equalsIgnoreCase (sidechainHpfId)) return hpfControlFlag.load() != 0;
    if (controlId.equalsIgnoreCase (inId))           return inControlFlag.load() != 0;
    if (controlId.equalsIgnoreCase (outId))          return outControlFlag.load() != 0;
    if (controlId.equalsIgnoreCase (mixId))          return mixControlFlag.load() != 0;
    // An id without a flag of its own counts as enabled.
    return true;
}

void PluginProcessor::refreshInfoStrings()
{
    wrapperTypeName = getWrapperTypeDescription (wrapperType);
    operatingSystemName = juce::SystemStats::getOperatingSystemName();
}

//==============================================================================
void PluginProcessor::startFromPresets()
{
    presetFolder = ::getPresetFolder();

    auto list = findPresetFiles (presetFolder, {});
    list = ensureDefaultPreset (*this, list);
    list = moveDefaultPresetFirst (list);
    list = sortPresetsByName (list);
    list = renumberPresets (list);
    presetList = syncPresetNamesWithFiles (list);

    if (presetList.isEmpty())
        return;

    // Only "Default" is started from: when it could not be written, no other preset
    // takes its place, and both slots hold the built-in defaults.
    if (isDefaultPresetFile (presetList.getFirst()))
    {
        // A fresh state has no settings, so this reads as 0: the "Default" preset.
        const int index = (int) getExtraProperty (presetIndexSettingId, extraNodeType);
        const auto data = loadPresetData (presetList, index);

        if (data.isEmpty())
            return;

        setStateInformation (data.getData(), (int) data.getSize());
    }

    getStateInformation (stateSlotA);
    getStateInformation (stateSlotB);
    activeStateSlot = 0;
}

juce::var PluginProcessor::readDefaultPresetValue (juce::String id, juce::String type)
{
    return readDefaultPresetSetting (presetFolder, id, type);
}

void PluginProcessor::writeSettingToPresetFiles (juce::var value, juce::String id, juce::String type, juce::var initialValue)
{
    ::writeSettingToPresetFiles (presetFolder, value, id, type, initialValue);
}

//==============================================================================
void PluginProcessor::loadPresetState (const juce::MemoryBlock& data)
{
    bypassValue.exchange (1.0f);
    setExtraProperty (0, versionSettingId, extraNodeType);

    // Installing the state notifies each parameter's listeners under that parameter's
    // lock, and those listeners take the callback lock: holding the callback lock here
    // would take the two in the opposite order to a host's automation, a deadlock.
    // Every change it forwards is applied under the callback lock by itself.
    setStateInformation (data.getData(), (int) data.getSize());

    {
        // The replay and the re-preparation must not overlap a block in progress.
        const juce::ScopedLock sl (getCallbackLock());

        for (const auto& id : parameterIds)
            if (auto* value = parameters.getRawParameterValue (id))
                parameterChanged (id, value->load());

        prepareToPlay (processSpec.sampleRate, (int) processSpec.maximumBlockSize);
    }
}

void PluginProcessor::switchStateSlot (int slot)
{
    // Installed like a host's state: each change it forwards takes the callback lock by
    // itself (see loadPresetState for why the lock is not held around it).
    const bool toB = slot != 0;

    // Switching to the active slot would store the live state over the other slot.
    if ((toB ? 1 : 0) == activeStateSlot)
        return;

    auto& leaving = toB ? stateSlotA : stateSlotB;
    const auto& entering = toB ? stateSlotB : stateSlotA;
    activeStateSlot = toB ? 1 : 0;
    getStateInformation (leaving);
    setStateInformation (entering.getData(), (int) entering.getSize());
}

void PluginProcessor::copyToOtherSlot()
{
    // Only the live state is read, under the state lock: no block is held out.
    getStateInformation (activeStateSlot != 0 ? stateSlotA : stateSlotB);
}

void PluginProcessor::clearUnsavedMark()
{
    setExtraProperty (0, redDotSettingId, extraNodeType);
    presetChangePending = false;
}

float PluginProcessor::getMirroredValue (const juce::String& parameterId) const
{
    const auto* mirror = findMirror (parameterId);
    return mirror != nullptr ? mirror->load() : 0.0f;
}

const std::atomic<float>* PluginProcessor::findMirror (const juce::String& id) const
{
    for (const auto& [mirrorId, mirror] : { std::pair { &bypassId, &bypassValue }, { &phaseFlipId, &phaseFlipValue },
                                            { &oversamplingId, &oversamplingValue }, { &oversamplingTypeId, &oversamplingTypeValue },
                                            { &sidechainId, &sidechainValue }, { &attackId, &attackValue },
                                            { &releaseId, &releaseValue }, { &ratioId, &ratioValue }, { &inId, &inValue },
                                            { &outId, &outValue }, { &mixId, &mixValue }, { &sidechainHpfId, &sidechainHpfValue },
                                            { &subId, &subValue }, { &hammerId, &hammerValue } })
        if (*mirrorId == id)
            return mirror;

    return nullptr;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller takes ownership of the new processor.
    return new PluginProcessor();
}
