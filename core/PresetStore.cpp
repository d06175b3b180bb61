#include "core/PresetStore.h"
#include "core/DocumentsFolder.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/StateBlock.h"

#include <algorithm>

namespace
{
const juce::String defaultPresetFileName = "Default" + presetExtension;

juce::String presetPattern() { return "*" + presetExtension; }

const juce::String temporarySuffix { ".writing" };

// A write takes milliseconds: a temporary file this old was left by a write that
// never finished (a crash between write and rename), not one still in progress.
const auto abandonedTemporaryAge = juce::RelativeTime::minutes (1);

// A temporary of presetTemporaryFor, numbered or not.
bool isPresetTemporary (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.startsWithChar ('.') && name.endsWith (temporarySuffix) && name.contains (presetExtension);
}

// The text before the last dot of the file name; the whole name when the only dot
// comes first or there is none.
juce::String sortKeyOf (const juce::File& file)
{
    const auto name = file.getFileName();
    const int dot = name.lastIndexOfChar ('.');
    return dot >= 1 ? name.substring (0, dot) : name;
}

// Write-then-rename: the target keeps its old content unless every byte of the new
// one reached the temporary file. The temporary file does not carry the preset
// extension, so another instance's listing (which deletes hidden presets) never
// takes it away mid-write.
bool writeBlock (const juce::File& file, const juce::MemoryBlock& block)
{
    if (block.isEmpty())
        return false;

    const auto temporary = presetTemporaryFor (file).getNonexistentSibling (false);
    bool written = false;
    {
        juce::FileOutputStream out (temporary);
        if (out.openedOk() && out.write (block.getData(), block.getSize()))
        {
            out.flush();
            written = out.getStatus().wasOk();
        }
    }

    if (written && temporary.replaceFileIn (file))
        return true;

    temporary.deleteFile();
    return false;
}

template <typename Change>
void rewriteEach (const juce::Array<juce::File>& list, Change&& change)
{
    for (int i = 0; i < list.size(); ++i)
    {
        // A file that does not parse is left exactly as it is.
        auto xml = readPresetXml (list.getReference (i));
        if (xml == nullptr)
            continue;

        if (xml->getTagName().equalsIgnoreCase (stateType))
            change (*xml, i);

        writePresetXml (list.getReference (i), *xml);
    }
}

// The framework's single-line writer passes its null line break to strlen for an
// element that follows text and has children, so a tree with text in it (which the
// store never writes) is left as it is on disk.
bool holdsText (const juce::XmlElement& xml)
{
    for (const auto* child : xml.getChildIterator())
        if (child->isTextElement() || holdsText (*child))
            return true;

    return false;
}

bool isSettingNode (const juce::XmlElement& element, const juce::String& id)
{
    return element.getTagName().equalsIgnoreCase (extraNodeType)
        && element.getStringAttribute ("id").equalsIgnoreCase (id);
}
} // namespace

//==============================================================================
juce::File getPresetFolder()
{
    const auto root = getDocumentsFolder();
    if (root == juce::File())
        return {};

    return root.getChildFile ("Varnholt/" + productName + "/Presets");
}

juce::Array<juce::File> findPresetFiles (juce::File folder, juce::Array<juce::File> list)
{
    if (folder == juce::File() || ! folder.isDirectory())
        return list;

    // Files only, hidden ones included: the dot-files are what the first pass is for.
    constexpr int filesOnly = juce::File::findFiles;

    for (const auto& file : folder.findChildFiles (filesOnly, false, presetPattern()))
        if (file.getFileName().startsWithChar ('.'))
            file.deleteFile();

    const auto now = juce::Time::getCurrentTime();
    for (const auto& file : folder.findChildFiles (filesOnly, false, "*" + temporarySuffix))
        if (isPresetTemporary (file) && now - file.getLastModificationTime() > abandonedTemporaryAge)
            file.deleteFile();

    for (const auto& file : folder.findChildFiles (filesOnly, false, presetPattern()))
        if (! file.getFileName().startsWithChar ('.'))   // one that could not be deleted
            list.add (file);

    return list;
}

juce::Array<juce::File> ensureDefaultPreset (PluginProcessor& processor, juce::Array<juce::File> list)
{
    if (std::any_of (list.begin(), list.end(), isDefaultPresetFile))
        return list;

    const auto folder = processor.getPresetFolder();
    if (folder == juce::File() || folder.createDirectory().failed())
        return list;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    const auto file = folder.getChildFile (defaultPresetFileName);
    if (writeBlock (file, state))
        list.add (file);

    return list;
}

juce::Array<juce::File> moveDefaultPresetFirst (juce::Array<juce::File> list)
{
    // An exact "Default" wins over one in other letter case, so that a folder on a
    // case-sensitive file system holding both picks the same one every time.
    int index = -1;
    for (int i = 0; i < list.size() && index < 0; ++i)
        if (list.getReference (i).getFileName() == defaultPresetFileName)
            index = i;

    for (int i = 0; i < list.size() && index < 0; ++i)
        if (isDefaultPresetFile (list.getReference (i)))
            index = i;

    if (index > 0)
        list.swap (0, index);

    return list;
}

juce::Array<juce::File> sortPresetsByName (juce::Array<juce::File> list)
{
    if (list.size() <= 2)
        return list;

    // Names equal but for letter case are ordered case-sensitively, so the order never
    // depends on the directory enumeration.
    std::stable_sort (list.begin() + 1, list.end(), [] (const juce::File& a, const juce::File& b)
    {
        const auto keyA = sortKeyOf (a), keyB = sortKeyOf (b);
        const int order = keyA.compareIgnoreCase (keyB);
        return order != 0 ? order < 0 : keyA.compare (keyB) < 0;
    });

    return list;
}

juce::Array<juce::File> renumberPresets (juce::Array<juce::File> list)
{
    rewriteEach (list, [] (juce::XmlElement& xml, int index)
    {
        for (auto* child : xml.getChildIterator())
            if (isSettingNode (*child, presetIndexSettingId))
                child->setAttribute ("value", (double) index);
    });

    return list;
}

juce::Array<juce::File> syncPresetNamesWithFiles (juce::Array<juce::File> list)
{
    rewriteEach (list, [&list] (juce::XmlElement& xml, int index)
    {
        const auto name = getPresetName (list.getReference (index));
        bool found = false;

        for (auto* child : xml.getChildIterator())
        {
            if (isSettingNode (*child, presetNameSettingId))
            {
                found = true;
                if (child->getStringAttribute ("value") != name)
                    child->setAttribute ("value", name);
            }
        }

        if (! found)
        {
            auto* node = xml.createNewChildElement (extraNodeType);
            node->setAttribute ("id", presetNameSettingId);
            node->setAttribute ("value", name);
        }
    });

    return list;
}

juce::MemoryBlock loadPresetData (juce::Array<juce::File> list, int index)
{
    juce::MemoryBlock data;

    if (juce::isPositiveAndBelow (index, list.size()))
        loadPresetFile (list.getReference (index), data);

    return data;
}

bool loadPresetFile (const juce::File& file, juce::MemoryBlock& data)
{
    return loadStateBlockFile (file, data);
}

//==============================================================================
juce::var readDefaultPresetSetting (const juce::File& folder, const juce::String& id, const juce::String& type)
{
    const juce::var invalid { "InvalidTree" };

    // Without a "Default", the first entry is another preset, whose settings are not these.
    const auto list = moveDefaultPresetFirst (findPresetFiles (folder, {}));
    if (list.isEmpty() || ! isDefaultPresetFile (list.getFirst()))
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

void writeSettingToPresetFiles (const juce::File& folder, const juce::var& value, const juce::String& id,
                                const juce::String& type, const juce::var& initialValue)
{
    for (const auto& file : findPresetFiles (folder, {}))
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

juce::File presetTemporaryFor (const juce::File& file)
{
    return file.getSiblingFile ("." + file.getFileName() + temporarySuffix);
}

juce::String getPresetName (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.length() > presetExtensionLength ? name.dropLastCharacters (presetExtensionLength) : juce::String();
}

bool isDefaultPresetFile (const juce::File& file)
{
    return file.getFileName().compareIgnoreCase (defaultPresetFileName) == 0;
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    return readStateBlockFile (file);
}

bool writePresetXml (const juce::File& file, const juce::XmlElement& xml)
{
    if (holdsText (xml))
        return false;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return writeBlock (file, block);
}

bool writePresetData (const juce::File& file, const juce::MemoryBlock& data)
{
    return writeBlock (file, data);
}
