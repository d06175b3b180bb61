// Writes the fuzz targets' seed corpus from a real processor: its state blocks in
// several settings (state/), the preset files its store writes (preset/) and the
// texts its parameters show (text/). Usage: OrvelleFuzzSeeds <output folder>

#include "FuzzSupport.h"

#include "core/Identifiers.h"
#include "core/PresetStore.h"

#include <iostream>

namespace
{
// Makes the target folder first, so callers can name a subfolder that does not exist yet. An
// existing file of the same name is replaced, so a second run into the same folder refreshes its
// seeds.
void write (const juce::File& file, const juce::MemoryBlock& data)
{
    file.getParentDirectory().createDirectory();
    fuzz::check (file.replaceWithData (data.getData(), data.getSize()), "seed written");
}

void setAll (PluginProcessor& processor, float normalised)
{
    for (auto* parameter : processor.getParameters())
        parameter->setValueNotifyingHost (normalised);
}

void writeState (PluginProcessor& processor, const juce::File& folder, const juce::String& name)
{
    juce::MemoryBlock state;
    processor.getStateInformation (state);
    write (folder.getChildFile (name + ".state"), state);
}

// One processor serves every snapshot and is not reset in between, so each state also carries what
// the earlier steps set. "fresh" therefore has to be written before anything is changed.
void writeStates (ProcessorHarness& harness, const juce::File& folder)
{
    auto& processor = *harness;
    writeState (processor, folder, "fresh");

    // The settings the editor and the preset bar keep.
    processor.setExtraProperty (2, presetIndexSettingId, extraNodeType);
    processor.setExtraProperty ("My Preset", presetNameSettingId, extraNodeType);
    processor.setExtraProperty (570, widthSettingId, extraNodeType);
    processor.setExtraProperty (1104, heightSettingId, extraNodeType);
    processor.setExtraProperty (0, themeSettingId, extraNodeType);
    processor.setExtraProperty (1, globalThemeSettingId, extraNodeType);
    processor.setExtraProperty (1, valueLabelsSettingId, extraNodeType);
    processor.setExtraProperty (1, redDotSettingId, extraNodeType);
    processor.setExtraProperty (0, versionSettingId, extraNodeType);
    writeState (processor, folder, "settings");

    setAll (processor, 1.0f);
    writeState (processor, folder, "all-maximum");
    setAll (processor, 0.0f);
    writeState (processor, folder, "all-minimum");
    setAll (processor, 0.37f);
    writeState (processor, folder, "all-between");

    harness.set (oversamplingId, 1.0f);
    for (int type = 0; type <= 2; ++type)
    {
        harness.set (oversamplingTypeId, (float) type);
        writeState (processor, folder, "oversampling-type-" + juce::String (type));
    }

    harness.set (sidechainId, 1.0f);
    harness.set (sidechainHpfId, 9.0f);
    harness.set (ratioId, 6.0f);
    harness.set (attackId, -100.0f);
    harness.set (releaseId, 100.0f);
    harness.set (inId, 24.0f);
    harness.set (outId, -24.0f);
    harness.set (mixId, 50.0f);
    // Parameters not set by name since the last setAll still sit at 0.37 here, and oversampling
    // stays on with type 2 from the loop's last pass.
    writeState (processor, folder, "sidechain-and-extremes");
}

// The store's own files: the Default it creates, and a second preset after a
// refresh has numbered and named both.
void writePresets (ProcessorHarness& harness, const juce::File& folder)
{
    auto& processor = *harness;
    processor.setExtraProperty (1, presetIndexSettingId, extraNodeType);
    processor.setExtraProperty (1, valueLabelsSettingId, extraNodeType);

    juce::MemoryBlock state;
    processor.getStateInformation (state);
    const auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
    // The null check comes first, so a state that does not convert to XML stops here before it is
    // dereferenced.
    fuzz::check (xml != nullptr && writePresetXml (processor.getPresetFolder().getChildFile ("Second" + presetExtension), *xml),
                 "second preset written");

    // Each pass works on the list the one before returned, so numbering follows the sorted order.
    // The files are read only after the last pass, so the seeds hold what the passes wrote.
    auto list = findPresetFiles (processor.getPresetFolder(), {});
    list = moveDefaultPresetFirst (list);
    list = sortPresetsByName (list);
    list = renumberPresets (list);
    list = syncPresetNamesWithFiles (list);

    for (const auto& file : list)
    {
        juce::MemoryBlock data;
        fuzz::check (file.loadFileAsData (data), "preset read");
        write (folder.getChildFile (file.getFileName()), data);
    }
}

void writeTexts (PluginProcessor& processor, const juce::File& folder)
{
    // Typed forms a parser may trip over: 1e39, for example, fits a double but is beyond the
    // largest float, about 3.4e38.
    juce::StringArray texts { "4", "-12.5", "25 Hz", "1000", "OFF", "ON", "1e39", "-1e39", "nan", "inf",
                              "  3.5 dB", "0x10", "+.5e-3", "50 %D", "40:1" };

    // Texts already in the list are skipped, so a parameter with two display texts adds at most
    // two seeds for its five values.
    for (auto* parameter : processor.getParameters())
        for (const float value : { 0.0f, 0.1f, 0.5f, 0.9f, 1.0f })
            texts.addIfNotAlreadyThere (parameter->getText (value, 1024));

    // The byte count leaves out the terminating null, so "4" becomes a one-byte file. Names follow
    // list position: inserting a text renumbers those after it.
    for (int i = 0; i < texts.size(); ++i)
        write (folder.getChildFile ("text-" + juce::String (i)),
               juce::MemoryBlock (texts[i].toRawUTF8(), texts[i].getNumBytesAsUTF8()));
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: OrvelleFuzzSeeds <output folder>\n";
        return 2;
    }

    // A relative argument is resolved against the working directory; an absolute path is used as
    // it is.
    const auto out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    fuzz::Fixture fixture (48000.0, 64);

    // The order matters: the texts only read the processor, the states start from it unchanged,
    // and the second preset is saved with the parameter values the last state left.
    writeTexts (*fixture.harness, out.getChildFile ("text"));
    writeStates (fixture.harness, out.getChildFile ("state"));
    writePresets (fixture.harness, out.getChildFile ("preset"));
    return 0;
}
