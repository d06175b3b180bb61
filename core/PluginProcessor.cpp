#include "core/PluginProcessor.h"
#include "core/Identifiers.h"
#include "core/ParameterTexts.h"
#include "core/PresetStore.h"

#include <cmath>

namespace
{
const juce::String invalidTree { "Invalid Tree!!" };

bool isFinite (float x) noexcept { return std::isfinite (x); }
} // namespace

//==============================================================================
PluginProcessor::PluginProcessor()
    : juce::AudioProcessor (BusesProperties()
                                .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                .withInput ("sidechain", juce::AudioChannelSet::stereo(), true)
                                .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, &undoManager, juce::Identifier (stateType), createParameterLayout())
{
    bypassParameter = parameters.getParameter (bypassId);

    refreshInfoStrings();

    for (const auto& id : parameterIds)
        parameters.addParameterListener (id, this);

    startFromPresets();

    setProcessingPrecision (doublePrecision);
}

PluginProcessor::~PluginProcessor()
{
    stopTimer (0);
    for (const auto& id : parameterIds)
        parameters.removeParameterListener (id, this);
}

//==============================================================================
juce::AudioProcessorValueTreeState::ParameterLayout PluginProcessor::createParameterLayout()
{
    wrapperTypeName = getWrapperTypeDescription (wrapperType);

    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    addFloatParameter (layout, infoDumpId, "InfoDump", infoDumpValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);

    parameterIds.add (bypassId);
    layout.add (std::make_unique<juce::AudioParameterBool> (juce::ParameterID { bypassId, 1 },
                                                            juce::translate ("Bypass"),
                                                            bypassValue.load() != 0.0f));

    addFloatParameter (layout, phaseFlipId, "Phase Flip", phaseFlipValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, oversamplingId, "OS SW", oversamplingValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, oversamplingTypeId, "OS Type", oversamplingTypeValue, 0.0f, 2.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, sidechainId, "SC SW", sidechainValue, 0.0f, 1.0f, 1.0f, 1.0f, false, wholeNumberText, textToFloatValue);
    addFloatParameter (layout, attackId, "Attack", attackValue, -100.0f, 100.0f, 0.1f, 0.6f, true, oneDecimalText, textToFloatValue);
    addFloatParameter (layout, releaseId, "Release", releaseValue, -100.0f, 100.0f, 0.1f, 0.6f, true, oneDecimalText, textToFloatValue);
    addFloatParameter (layout, ratioId, "Ratio", ratioValue, 0.0f, 6.0f, 1.0f, 1.0f, false, ratioText, textToFloatValue);
    addFloatParameter (layout, inId, "IN", inValue, -24.0f, 24.0f, 0.01f, 1.0f, false, decibelText, textToFloatValue);
    addFloatParameter (layout, outId, "Out", outValue, -24.0f, 24.0f, 0.01f, 1.0f, false, decibelText, textToFloatValue);
    addFloatParameter (layout, mixId, "Mix", mixValue, 0.0f, 100.0f, 0.1f, 1.0f, false, percentSuffixText, textToFloatValue);
    addFloatParameter (layout, sidechainHpfId, "Sc/HPF", sidechainHpfValue, 0.0f, 9.0f, 1.0f, 1.0f, false, hpfIndexToText, hpfTextToIndex);
    addFloatParameter (layout, subId, "Sub SW", subValue, 0.0f, 1.0f, 1.0f, 1.0f, false, onOffText, textToFloatValue);
    addFloatParameter (layout, hammerId, "Hammer SW", hammerValue, 0.0f, 1.0f, 1.0f, 1.0f, false, onOffText, textToFloatValue);

    if (wrapperTypeName.equalsIgnoreCase ("AAX"))
        addFloatParameter (layout, gainReductionId, "GR", gainReductionValue, 0.0f, 1.0f, 0.001f, 1.0f, false, nullptr, nullptr);

    return layout;
}

void PluginProcessor::addFloatParameter (juce::AudioProcessorValueTreeState::ParameterLayout& layout,
                                         const juce::String& id, const juce::String& name, float defaultValue,
                                         float minimum, float maximum, float interval, float skew, bool symmetricSkew,
                                         ValueToText valueToText, TextToValue textToValue)
{
    parameterIds.add (id);

    auto attributes = juce::AudioParameterFloatAttributes().withLabel ({});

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

void PluginProcessor::releaseResources() {}

juce::AudioProcessorEditor* PluginProcessor::createEditor()
{
    return new juce::GenericAudioProcessorEditor (*this);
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

    // A missing or disabled sidechain has the disabled channel set and is refused.
    if (layout.inputBuses.size() < 2 || ! isMonoOrStereo (layout.getChannelSet (true, 1)))
        return false;

    return layout.getMainInputChannelSet() == output;
}

//==============================================================================
void PluginProcessor::prepareToPlay (double, int) {}

void PluginProcessor::processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlock (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) {}
void PluginProcessor::processBlockBypassed (juce::AudioBuffer<double>&, juce::MidiBuffer&) {}

//==============================================================================
void PluginProcessor::parameterChanged (const juce::String& id, float value)
{
    if (isTimerRunning (0))
        presetChangePending.store (true);

    if (! isFinite (value))
        return;

    if (id == bypassId)               bypassValue.exchange (value);
    else if (id == phaseFlipId)       phaseFlipValue.exchange (value);
    else if (id == oversamplingId)    oversamplingValue.exchange (value);
    else if (id == oversamplingTypeId) oversamplingTypeValue.exchange (value);
    else if (id == sidechainId)       sidechainValue.exchange (value);
    else if (id == attackId)          attackValue.exchange (value);
    else if (id == releaseId)         releaseValue.exchange (value);
    else if (id == ratioId)           ratioValue.exchange (value);
    else if (id == inId)              inValue.exchange (value);
    else if (id == outId)             outValue.exchange (value);
    else if (id == mixId)             mixValue.exchange (value);
    else if (id == sidechainHpfId)    sidechainHpfValue.exchange (value);
    else if (id == subId)             subValue.exchange (value);
    else if (id == hammerId)          hammerValue.exchange (value);
}

void PluginProcessor::timerCallback (int timerID)
{
    if (timerID == 0 && presetChangePending.exchange (false))
        setExtraProperty (1, redDotSettingId, extraNodeType);
}

//==============================================================================
void PluginProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    std::unique_ptr<juce::XmlElement> xml;
    {
        const juce::ScopedLock sl (stateLock);
        xml = parameters.copyState().createXml();
    }

    if (xml != nullptr)
        copyXmlToBinary (*xml, destData);
}

void PluginProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    auto xml = getXmlFromBinary (data, sizeInBytes);
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return;

    sanitiseParameterValues (*xml);

    const juce::ScopedLock sl (stateLock);
    parameters.replaceState (juce::ValueTree::fromXml (*xml));
}

void PluginProcessor::sanitiseParameterValues (juce::XmlElement& xml) const
{
    for (auto* child : xml.getChildIterator())
    {
        if (! child->hasTagName ("PARAM") || ! child->hasAttribute ("value"))
            continue;

        const auto text = child->getStringAttribute ("value").trim();
        const double value = text.getDoubleValue();
        const bool looksNumeric = text.isNotEmpty() && text.containsOnly ("0123456789+-.eE");

        if (looksNumeric && std::isfinite (value))
            continue;

        // Keep what the parameter holds now rather than install a value it cannot take.
        if (auto* parameter = parameters.getParameter (child->getStringAttribute ("id")))
        {
            const auto* ranged = dynamic_cast<const juce::RangedAudioParameter*> (parameter);
            const float current = ranged != nullptr ? ranged->convertFrom0to1 (ranged->getValue()) : parameter->getValue();
            child->setAttribute ("value", (double) current);
        }
        else
        {
            child->removeAttribute ("value");
        }
    }
}

//==============================================================================
juce::var PluginProcessor::getExtraProperty (juce::String id, juce::String type)
{
    const juce::ScopedLock sl (stateLock);
    const auto& state = parameters.state;

    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase (type)
            && child.getProperty ("id").toString().equalsIgnoreCase (id))
            return child.getProperty ("value");

    return invalidTree;
}

void PluginProcessor::setExtraProperty (juce::var value, juce::String id, juce::String type)
{
    const juce::ScopedLock sl (stateLock);
    auto& state = parameters.state;
    bool matched = false;

    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase (type)
            && child.getProperty ("id").toString().equalsIgnoreCase (id))
        {
            child.setProperty ("value", value, &undoManager);
            matched = true;
        }
    }

    if (! matched)
    {
        juce::ValueTree node { juce::Identifier (type) };
        node.setProperty ("id", id, &undoManager);
        node.setProperty ("value", value, &undoManager);
        state.appendChild (node, &undoManager);
    }
}

void PluginProcessor::setControlFlag (juce::String controlId, int value)
{
    if (controlId.equalsIgnoreCase (sidechainHpfId))
    {
        hpfControlFlag = value;
    }
    else if (controlId.equalsIgnoreCase (inId))
    {
        inControlFlag = value;
    }
    else if (controlId.equalsIgnoreCase (outId))
    {
        outControlFlag = value;
    }
    else if (controlId.equalsIgnoreCase (mixId))
    {
        mixControlFlag = value;
        parameterChanged (mixId, mixValue.load());
    }
}

bool PluginProcessor::getControlFlag (juce::String controlId) const
{
    if (controlId.equalsIgnoreCase (sidechainHpfId)) return hpfControlFlag != 0;
    if (controlId.equalsIgnoreCase (inId))           return inControlFlag != 0;
    if (controlId.equalsIgnoreCase (outId))          return outControlFlag != 0;
    if (controlId.equalsIgnoreCase (mixId))          return mixControlFlag != 0;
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
    presetFolder = getPresetFolder();

    auto list = findPresetFiles (presetFolder, {});
    list = ensureDefaultPreset (*this, list);
    list = moveDefaultPresetFirst (list);
    list = sortPresetsByName (list);
    list = renumberPresets (list);
    presetList = syncPresetNamesWithFiles (list);

    // A fresh state has no settings, so this reads as 0: the "Default" preset.
    const int index = (int) getExtraProperty (presetIndexSettingId, extraNodeType);
    const auto data = loadPresetData (presetList, index);

    if (data.isEmpty())
        return;

    setStateInformation (data.getData(), (int) data.getSize());
    getStateInformation (stateSlotA);
    getStateInformation (stateSlotB);
    activeStateSlot = 0;
}

juce::var PluginProcessor::readDefaultPresetValue (juce::String id, juce::String type)
{
    const juce::var invalid { "InvalidTree" };

    const auto list = moveDefaultPresetFirst (findPresetFiles (presetFolder, {}));
    if (list.isEmpty())
        return invalid;

    const auto xml = readPresetXml (list.getFirst());
    if (xml == nullptr || ! xml->getTagName().equalsIgnoreCase (stateType))
        return invalid;

    // Entries are matched by attribute position (id first, value second), as the
    // writers create them; the id is compared exactly.
    for (const auto* child : xml->getChildIterator())
        if (child->getTagName().equalsIgnoreCase (type)
            && child->getNumAttributes() >= 2
            && child->getAttributeValue (0) == id)
            return child->getAttributeValue (1);

    return invalid;
}

void PluginProcessor::writeSettingToPresetFiles (juce::var value, juce::String id, juce::String type, juce::var initialValue)
{
    for (const auto& file : findPresetFiles (presetFolder, {}))
    {
        auto xml = readPresetXml (file);
        if (xml == nullptr)
            continue;

        const auto isOfType = [&type] (const juce::XmlElement& e) { return e.getTagName().equalsIgnoreCase (type); };
        const auto hasId = [&id] (const juce::XmlElement& e) { return e.getNumAttributes() > 0 && e.getAttributeValue (0) == id; };

        bool hasSettings = false, hasEntry = false;
        for (const auto* child : xml->getChildIterator())
        {
            hasSettings = hasSettings || isOfType (*child);
            hasEntry = hasEntry || hasId (*child);
        }

        if (xml->getTagName().equalsIgnoreCase (stateType) && hasSettings)
        {
            if (! hasEntry)
            {
                auto* node = xml->createNewChildElement (type);
                node->setAttribute ("id", id);
                node->setAttribute ("value", initialValue.toString());
            }

            for (auto* child : xml->getChildIterator())
                if (isOfType (*child) && hasId (*child))
                    child->setAttribute ("value", value.toString());
        }

        // Files whose root or settings did not match are written back as they parsed.
        writePresetXml (file, *xml);
    }
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new PluginProcessor();
}
