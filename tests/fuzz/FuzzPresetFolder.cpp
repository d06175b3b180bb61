// One preset file of any content, the "Default" preset, in a folder beside one good
// preset, put through every store pass that reads or rewrites preset files: the
// preset bar's refresh, the options' setting writer and the Default reader.
// A file that did not parse comes out byte-identical; one that did still parses,
// with every element other than the settings the passes write kept as it was.

#include "FuzzSupport.h"

#include "core/Identifiers.h"
#include "core/PresetStore.h"

#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
struct FolderFixture : fuzz::Fixture
{
    FolderFixture() : fuzz::Fixture (48000.0, 64)
    {
        fuzz::check (folder.isDirectory(), "the processor made its presets folder");
        harness->setExtraProperty ("Other", presetNameSettingId, extraNodeType);
        harness->getStateInformation (otherBytes);
    }

    juce::File folder { harness->getPresetFolder() };
    juce::File fuzzed { folder.getChildFile ("Default" + presetExtension) };
    juce::File other { folder.getChildFile ("Other" + presetExtension) };
    juce::MemoryBlock otherBytes;
};

FolderFixture& fixture()
{
    static FolderFixture instance;
    return instance;
}

void overwrite (const juce::File& file, const void* data, std::size_t size)
{
    file.deleteFile();
    juce::FileOutputStream out (file);
    fuzz::check (out.openedOk() && out.write (data, size), "input written to its preset file");
}

// Compared by hand: the framework's comparison passes a null pointer to memcmp for
// empty blocks, which the undefined-behaviour checks stop at.
bool holdsExactly (const juce::File& file, const std::uint8_t* data, std::size_t size)
{
    juce::MemoryBlock content;
    file.loadFileAsData (content);
    return content.getSize() == size && (size == 0 || std::memcmp (content.getData(), data, size) == 0);
}

bool isWrittenSetting (const juce::XmlElement& element)
{
    if (! element.getTagName().equalsIgnoreCase (extraNodeType) || element.getNumAttributes() == 0)
        return false;

    for (const auto& id : { presetIndexSettingId, presetNameSettingId, valueLabelsSettingId })
        if (element.getStringAttribute ("id").equalsIgnoreCase (id) || element.getAttributeValue (0) == id)
            return true;

    return false;
}

// The rewrite changed only the settings the passes write and appended settings.
void checkKept (const juce::XmlElement& before, const juce::XmlElement& after)
{
    fuzz::check (before.getTagName() == after.getTagName(), "rewritten file keeps its root");
    fuzz::check (after.getNumChildElements() >= before.getNumChildElements(), "rewritten file keeps its elements");

    for (int i = 0; i < before.getNumChildElements(); ++i)
    {
        const auto* was = before.getChildElement (i);
        const auto* now = after.getChildElement (i);
        fuzz::check (now != nullptr && (isWrittenSetting (*was) || was->isEquivalentTo (now, false)),
                     "rewritten file keeps every element it does not set");
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (std::size_t) std::numeric_limits<int>::max())
        return 0;

    auto& f = fixture();
    auto& processor = *f.harness;

    overwrite (f.fuzzed, data, size);
    overwrite (f.other, f.otherBytes.getData(), f.otherBytes.getSize());

    const auto parsed = readPresetXml (f.fuzzed);

    // The preset bar's refresh.
    auto list = findPresetFiles (f.folder, {});
    list = moveDefaultPresetFirst (list);
    list = sortPresetsByName (list);
    list = renumberPresets (list);
    list = syncPresetNamesWithFiles (list);

    fuzz::check (list.size() == 2 && list.getFirst() == f.fuzzed, "both presets listed, Default first");

    // The options menu's labels setting, then every open editor's read of it.
    processor.writeSettingToPresetFiles (1, valueLabelsSettingId, extraNodeType, 0);
    const auto labels = processor.readDefaultPresetValue (valueLabelsSettingId, extraNodeType);

    fuzz::check (f.fuzzed.existsAsFile() && f.other.existsAsFile(), "no preset deleted");

    if (parsed == nullptr)
    {
        fuzz::check (holdsExactly (f.fuzzed, data, size), "a file that did not parse is left byte-identical");
        fuzz::check (labels.toString() == "InvalidTree", "an unparsable Default reads as no setting");
    }
    else
    {
        const auto rewritten = readPresetXml (f.fuzzed);
        fuzz::check (rewritten != nullptr, "a rewritten file still parses");
        checkKept (*parsed, *rewritten);
    }

    fuzz::check (readPresetXml (f.other) != nullptr, "the good preset still parses");
    return 0;
}
