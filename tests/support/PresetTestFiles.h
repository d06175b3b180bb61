/*
 * Builds preset contents as XML wrapped in the framework's binary state block, writes them to disk
 * and reads settings back. A state passes from stateXml through stateBlock into writePreset;
 * settingIn goes the other way through contentOf and parse. damagedFiles supplies blocks that
 * parse turns into null. The functions share no state beyond the files on disk.
 */
#pragma once

#include "core/Identifiers.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <optional>
#include <utility>
#include <vector>

// Builders and readers of preset files for the preset tests.
namespace presettest
{
using Settings = std::vector<std::pair<juce::String, juce::String>>;

// One PARAM for the ratio comes first, then one extra node per setting in the given order. A
// repeated id adds a second node, and settingIn later returns the first.
inline juce::XmlElement stateXml (const Settings& settings, double ratio = 2.0)
{
    juce::XmlElement xml (stateType);
    auto* param = xml.createNewChildElement ("PARAM");
    param->setAttribute ("id", ratioId);
    param->setAttribute ("value", ratio);

    for (const auto& [id, value] : settings)
    {
        auto* node = xml.createNewChildElement (extraNodeType);
        node->setAttribute ("id", id);
        node->setAttribute ("value", value);
    }
    return xml;
}

inline juce::MemoryBlock stateBlock (const Settings& settings, double ratio = 2.0)
{
    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (stateXml (settings, ratio), block);
    return block;
}

inline juce::File presetFile (const juce::File& folder, const juce::String& name)
{
    return folder.getChildFile (name + presetExtension);
}

inline juce::File writePreset (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& data)
{
    folder.createDirectory();
    auto file = presetFile (folder, name);
    // appendData writes at the end, so an earlier file of the same name has to go first. create
    // leaves a file even for an empty block, for which appendData has nothing to write.
    file.deleteFile();
    file.create();
    file.appendData (data.getData(), data.getSize());
    return file;
}

// A file that cannot be read gives an empty block. parse turns that into null, so settingIn
// answers nullopt just as for a missing id.
inline juce::MemoryBlock contentOf (const juce::File& file)
{
    juce::MemoryBlock data;
    file.loadFileAsData (data);
    return data;
}

inline std::unique_ptr<juce::XmlElement> parse (const juce::MemoryBlock& data)
{
    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

// The value of the EXTRA entry with the given id, when the file holds one.
inline std::optional<juce::String> settingIn (const juce::File& file, const juce::String& id)
{
    if (auto xml = parse (contentOf (file)))
        for (const auto* child : xml->getChildIterator())
            if (child->hasTagName (extraNodeType) && child->getStringAttribute ("id") == id)
                return child->getStringAttribute ("value");
    return std::nullopt;
}

inline juce::StringArray fileNames (const juce::Array<juce::File>& list)
{
    juce::StringArray names;
    for (const auto& file : list)
        names.add (file.getFileNameWithoutExtension());
    return names;
}

// Preset files that do not parse as a state block, each with its own kind of damage.
struct DamagedFile { const char* what; juce::MemoryBlock data; };

inline std::vector<DamagedFile> damagedFiles()
{
    const auto good = stateBlock ({ { presetNameSettingId, "x" } });
    const auto* bytes = static_cast<const char*> (good.getData());

    const auto withBytes = [] (const void* data, size_t size) { return juce::MemoryBlock (data, size); };

    // The block is four magic bytes, a four-byte text length, the UTF-8 text and a zero byte. Each
    // edit works on its own copy, so good stays whole for the truncated entry.
    auto wrongMagic = good;
    static_cast<char*> (wrongMagic.getData())[0] = 'X';

    auto zeroCount = good;
    std::memset (static_cast<char*> (zeroCount.getData()) + 4, 0, 4);

    juce::MemoryBlock brokenXml;
    {
        // PARAM is never closed, so the header passes and only the XML parser can refuse this one.
        const juce::String text ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VRLX><PARAM id=\"a\" value=\"1\"></VRLX>");
        const auto n = (juce::uint32) text.getNumBytesAsUTF8();
        // The length is stored little-endian and leaves out the zero byte appended last.
        const auto count = juce::ByteOrder::swapIfBigEndian (n);
        brokenXml.append ("VC2!", 4);
        brokenXml.append (&count, 4);
        brokenXml.append (text.toRawUTF8(), n);
        brokenXml.append ("\0", 1);
    }

    return {
        { "empty",       {} },
        { "truncated",   withBytes (bytes, good.getSize() / 2) },
        { "wrong magic", wrongMagic },
        { "zero count",  zeroCount },
        { "broken XML",  brokenXml },
    };
}
} // namespace presettest
