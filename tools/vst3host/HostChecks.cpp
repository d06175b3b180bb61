#include "HostChecks.h"

#include <cmath>
#include <cstdlib>
#include <iostream>

namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

Layout makeLayout (const juce::AudioChannelSet& main, const juce::AudioChannelSet& sidechain, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (main);
    layout.inputBuses.add (sidechain);
    layout.outputBuses.add (out);
    return layout;
}

bool allFinite (const juce::AudioBuffer<float>& buffer)
{
    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (buffer.getSample (ch, i)))
                return false;
    return true;
}

void fillSine (juce::AudioBuffer<float>& buffer, double frequency, double sampleRate, float amplitude, int& phase)
{
    for (int i = 0; i < buffer.getNumSamples(); ++i, ++phase)
    {
        const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * phase / sampleRate);
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            buffer.setSample (ch, i, value);
    }
}
constexpr const char* documentsVariable = "ORVELLE_DOCUMENTS_DIR";

juce::File defaultPresetUnder (const juce::File& root)
{
    return root.getChildFile ("Varnholt/Orvelle/Presets/Default.OrvellePreset");
}

std::unique_ptr<juce::XmlElement> readPreset (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioPluginInstance& instance, const juce::String& name)
{
    for (auto* parameter : instance.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}
} // namespace

HostChecks::HostChecks (juce::File bundleToLoad) : bundle (std::move (bundleToLoad))
{
    formats.addFormat (new juce::VST3PluginFormat());
    if (auto* format = formats.getFormat (0))
        format->findAllTypesForFile (types, bundle.getFullPathName());
}

juce::StringArray HostChecks::groupNames()
{
    return { "info", "buses", "params", "audio", "state", "presets" };
}

bool HostChecks::run (const juce::String& group)
{
    if (group == "all")
    {
        for (const auto& name : groupNames())
            run (name);
        return true;
    }

    std::cout << "== " << group << std::endl;

    if (types.isEmpty())
    {
        expect (false, "the bundle publishes a plug-in", bundle.getFullPathName());
        return groupNames().contains (group);
    }

    if (group == "info")        checkInfo();
    else if (group == "buses")  checkBuses();
    else if (group == "params") checkParameters();
    else if (group == "audio")  checkAudio();
    else if (group == "state")  checkState();
    else if (group == "presets") checkPresets();
    else return false;

    return true;
}

std::unique_ptr<juce::AudioPluginInstance> HostChecks::createInstance (double sampleRate, int blockSize)
{
    juce::String error;
    auto instance = formats.createPluginInstance (*types[0], sampleRate, blockSize, error);
    expect (instance != nullptr, "instance created", error);
    return instance;
}

void HostChecks::expect (bool condition, const juce::String& what, const juce::String& detail)
{
    if (condition)
    {
        ++numPassed;
        std::cout << "ok   " << what << std::endl;
    }
    else
    {
        ++numFailed;
        std::cout << "FAIL " << what << (detail.isNotEmpty() ? ": " + detail : juce::String()) << std::endl;
    }
}

//==============================================================================
void HostChecks::checkInfo()
{
    const auto& d = *types[0];
    expect (types.size() == 1, "one plug-in in the bundle", juce::String (types.size()));
    expect (d.name == "Orvelle", "name", d.name);
    expect (d.manufacturerName == "Varnholt", "vendor", d.manufacturerName);
    expect (d.version == "1.0.3", "version", d.version);
    expect (! d.isInstrument, "is an effect");
    expect (d.category.contains ("Fx"), "category Fx", d.category);
}

void HostChecks::checkBuses()
{
    auto instance = createInstance();
    if (instance == nullptr)
        return;

    expect (instance->getBusCount (true) == 2 && instance->getBusCount (false) == 1, "two input buses, one output bus");
    if (auto* bus = instance->getBus (true, 0))  expect (bus->getName() == "Input", "main input bus name", bus->getName());
    if (auto* bus = instance->getBus (true, 1))  expect (bus->getName() == "sidechain", "sidechain bus name", bus->getName());
    if (auto* bus = instance->getBus (false, 0)) expect (bus->getName() == "Output", "output bus name", bus->getName());
    expect (! instance->acceptsMidi() && ! instance->producesMidi(), "no MIDI");

    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto off = juce::AudioChannelSet::disabled();

    struct Case { const char* what; Layout layout; bool accepted; };
    const Case cases[] = {
        { "stereo main, stereo sidechain",   makeLayout (stereo, stereo, stereo), true },
        { "stereo main, mono sidechain",     makeLayout (stereo, mono, stereo),   true },
        { "mono main, stereo sidechain",     makeLayout (mono, stereo, mono),     true },
        { "mono main, mono sidechain",       makeLayout (mono, mono, mono),       true },
        { "stereo in, mono out refused",     makeLayout (stereo, stereo, mono),   false },
    };

    for (const auto& c : cases)
        expect (instance->checkBusesLayoutSupported (c.layout) == c.accepted, juce::String ("layout: ") + c.what);

    // A VST3 host may switch the sidechain off whatever the plug-in says; the wrapper
    // then keeps the processor's sidechain and feeds it silence. The plug-in must go on.
    instance->setBusesLayout (makeLayout (stereo, off, stereo));
    instance->prepareToPlay (44100.0, 512);
    juce::AudioBuffer<float> buffer (juce::jmax (2, instance->getTotalNumInputChannels()), 512);
    int phase = 0;
    fillSine (buffer, 440.0, 44100.0, 0.5f, phase);
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    expect (allFinite (buffer) && buffer.getMagnitude (0, 0, 512) > 0.0f,
            "with the sidechain switched off by the host, audio still passes");
    instance->releaseResources();
}

void HostChecks::checkParameters()
{
    auto instance = createInstance();
    if (instance == nullptr)
        return;

    struct Expected { const char* name; const char* text; };
    const Expected expected[] = {
        { "InfoDump", "0" },  { "Bypass", "Off" },   { "Phase Flip", "0" }, { "OS SW", "0" },
        { "OS Type", "0" },   { "SC SW", "0" },      { "Attack", "0.0" },   { "Release", "0.0" },
        { "Ratio", "4:1" },   { "IN", "0.00 dB" },   { "Out", "0.00 dB" },  { "Mix", "0.0 %D" },
        { "Sc/HPF", "OFF" },  { "Sub SW", "OFF" },   { "Hammer SW", "OFF" },
    };

    const auto& params = instance->getParameters();
    expect (params.size() == (int) std::size (expected), "fifteen parameters", juce::String (params.size()));

    for (int i = 0; i < juce::jmin (params.size(), (int) std::size (expected)); ++i)
    {
        const auto name = params[i]->getName (64);
        const auto text = params[i]->getCurrentValueAsText();
        expect (name == expected[i].name && text == expected[i].text,
                "parameter " + juce::String (i) + " is " + expected[i].name + " showing " + expected[i].text,
                name + " showing " + text);
    }

    if (auto* bypass = instance->getBypassParameter())
        expect (bypass->getName (64) == "Bypass", "the host's bypass is the Bypass parameter", bypass->getName (64));
    else
        expect (false, "the plug-in names a bypass parameter");
}

void HostChecks::checkAudio()
{
    constexpr double rate = 44100.0;
    constexpr int maxBlock = 4096;
    auto instance = createInstance (rate, maxBlock);
    if (instance == nullptr)
        return;

    instance->enableAllBuses();
    instance->prepareToPlay (rate, maxBlock);

    const int channels = juce::jmax (instance->getTotalNumInputChannels(), instance->getTotalNumOutputChannels());
    juce::MidiBuffer midi;
    int phase = 0;

    for (const int size : { 0, 1, 64, 512, 4096 })
    {
        juce::AudioBuffer<float> buffer (channels, size);
        fillSine (buffer, 1000.0, rate, 0.5f, phase);
        instance->processBlock (buffer, midi);
        expect (allFinite (buffer), "a block of " + juce::String (size) + " samples stays finite");
    }

    instance->releaseResources();
}

void HostChecks::checkState()
{
    auto first = createInstance();
    auto second = createInstance();
    if (first == nullptr || second == nullptr)
        return;

    // Move a few parameters away from their defaults so the transfer shows.
    const auto& params = first->getParameters();
    for (int i = 0; i < params.size(); ++i)
        if (i % 3 == 2)
            params[i]->setValueNotifyingHost (params[i]->getNumSteps() <= 16 ? 1.0f : 0.3f);

    juce::MemoryBlock block;
    first->getStateInformation (block);
    expect (block.getSize() > 8, "the state block is not empty", juce::String ((int) block.getSize()));

    second->setStateInformation (block.getData(), (int) block.getSize());

    const auto& restored = second->getParameters();
    bool same = restored.size() == params.size();
    juce::String differences;
    for (int i = 0; same && i < params.size(); ++i)
    {
        // Compare what the host shows: a stepped value set between steps lands on a step.
        const auto before = params[i]->getCurrentValueAsText();
        const auto after = restored[i]->getCurrentValueAsText();
        if (before != after)
        {
            same = false;
            differences << params[i]->getName (32) << " " << before << " vs " << after;
        }
    }
    expect (same, "a second instance takes the first one's parameter values", differences);

    juce::MemoryBlock again;
    second->getStateInformation (again);
    expect (again == block, "the second instance's state block equals the first one's");
}

void HostChecks::checkPresets()
{
    const juce::String given (std::getenv (documentsVariable) != nullptr ? std::getenv (documentsVariable) : "");
    if (given.isEmpty() || ! juce::File::isAbsolutePath (given))
    {
        // Never let a check write into a real documents folder.
        expect (false, "ORVELLE_DOCUMENTS_DIR names a test documents folder", given);
        return;
    }

    const juce::File root (given);
    const auto isDefaultPreset = [] (const juce::File& file)
    {
        const auto xml = readPreset (file);
        const auto* name = xml != nullptr ? xml->getChildByAttribute ("id", "vh_orvela_presetname") : nullptr;
        return xml != nullptr && xml->hasTagName ("VRLX") && name != nullptr
            && name->getStringAttribute ("value") == "Default";
    };

    createInstance();
    expect (isDefaultPreset (defaultPresetUnder (root)),
            "an instance keeps a parsing \"Default\" preset under ORVELLE_DOCUMENTS_DIR",
            defaultPresetUnder (root).getFullPathName());

    // A fresh root of our own, so that what the instance creates shows.
    const auto fresh = root.getNonexistentChildFile ("host-presets-check", {});
    const auto defaultFile = defaultPresetUnder (fresh);
    setenv (documentsVariable, fresh.getFullPathName().toRawUTF8(), 1);
    {
        createInstance();
        expect (defaultFile.getParentDirectory().isDirectory(), "a fresh instance creates the presets folder",
                defaultFile.getParentDirectory().getFullPathName());
        expect (isDefaultPreset (defaultFile), "and a parsing \"Default\" preset in it");

        // Edit the stored "Default": the next instance must start from it.
        auto xml = readPreset (defaultFile);
        auto* ratio = xml != nullptr ? xml->getChildByAttribute ("id", "vh_orvela_ratio_sldr") : nullptr;
        expect (ratio != nullptr, "the \"Default\" preset stores Ratio");
        if (ratio != nullptr)
        {
            ratio->setAttribute ("value", 5.0);
            juce::MemoryBlock block;
            juce::AudioProcessor::copyXmlToBinary (*xml, block);
            defaultFile.replaceWithData (block.getData(), block.getSize());

            auto instance = createInstance();
            auto* parameter = instance != nullptr ? parameterNamed (*instance, "Ratio") : nullptr;
            const float value = parameter != nullptr ? parameter->getValue() : -1.0f;
            expect (std::abs (value - 5.0f / 6.0f) < 1.0e-4f, "a new instance starts from the \"Default\" preset",
                    "Ratio at " + juce::String (value));
        }
    }
    setenv (documentsVariable, given.toRawUTF8(), 1);
    fresh.deleteRecursively();
}
