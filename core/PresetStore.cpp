#include "core/PresetStore.h"
#include "core/DocumentsFolder.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"

#include <algorithm>
#include <cctype>
#include <limits>
#include <string_view>

namespace
{
const juce::String defaultPresetFileName = "Default" + presetExtension;

juce::String presetPattern() { return "*" + presetExtension; }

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

    const auto temporary = file.getSiblingFile ("." + file.getFileName() + ".writing").getNonexistentSibling (false);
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

// A reference as the framework's writer makes them: one of the five named ones, or a
// character number. The parser steps past the end of the text on a cut-off one
// ("&#x" at the end) and expands others from a document type.
bool isWellFormedReference (std::string_view rest)
{
    for (const std::string_view named : { "amp;", "quot;", "apos;", "lt;", "gt;" })
        if (rest.substr (0, named.size()) == named)
            return true;

    if (rest.substr (0, 1) != "#")
        return false;

    const bool hex = rest.substr (1, 1) == "x" || rest.substr (1, 1) == "X";
    const auto digits = rest.substr (hex ? 2 : 1);
    const auto isDigit = [hex] (char c) { return hex ? std::isxdigit ((unsigned char) c) != 0 : (c >= '0' && c <= '9'); };

    size_t n = 0;
    while (n < digits.size() && isDigit (digits[n]))
        ++n;

    return n > 0 && n <= (hex ? 8u : 12u) && n < digits.size() && digits[n] == ';';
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

    for (const auto& file : folder.findChildFiles (filesOnly, false, presetPattern()))
        if (! file.getFileName().startsWithChar ('.'))   // one that could not be deleted
            list.add (file);

    return list;
}

juce::Array<juce::File> ensureDefaultPreset (PluginProcessor& processor, juce::Array<juce::File> list)
{
    if (std::any_of (list.begin(), list.end(), isDefaultPresetFile))
        return list;

    const auto folder = processor.presetFolder;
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

    if (juce::isPositiveAndBelow (index, list.size()) && ! list.getReference (index).loadFileAsData (data))
        data.reset();

    return data;
}

//==============================================================================
juce::String getPresetName (const juce::File& file)
{
    const auto name = file.getFileName();
    return name.length() > presetExtensionLength ? name.dropLastCharacters (presetExtensionLength) : juce::String();
}

bool isDefaultPresetFile (const juce::File& file)
{
    return file.getFileName().compareIgnoreCase (defaultPresetFileName) == 0;
}

bool isParsableStateText (const void* data, size_t sizeInBytes)
{
    constexpr size_t headerSize = 8;
    if (data == nullptr || sizeInBytes <= headerSize)
        return true; // not a block at all: the parser refuses it without reading text

    const auto* bytes = static_cast<const char*> (data);
    const auto count = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);
    const auto* text = bytes + headerSize;
    const auto* end = text + std::min ({ count, sizeInBytes - headerSize, (size_t) std::numeric_limits<int>::max() });
    const std::string_view view (text, (size_t) (std::find (text, end, '\0') - text));

    if (! juce::CharPointer_UTF8::isValidString (view.data(), (int) view.size()))
        return false;

    size_t afterDeclaration = 0;
    if (const auto start = view.find_first_not_of (" \t\r\n"); start != std::string_view::npos && view.substr (start, 5) == "<?xml")
    {
        const auto close = view.find ("?>", start);
        if (close == std::string_view::npos)
            return false;
        afterDeclaration = close + 2;
    }

    if (view.find ("<?", afterDeclaration) != std::string_view::npos)
        return false;

    for (auto amp = view.find ('&'); amp != std::string_view::npos; amp = view.find ('&', amp + 1))
        if (! isWellFormedReference (view.substr (amp + 1)))
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data) || data.getSize() > (size_t) std::numeric_limits<int>::max()
        || ! isParsableStateText (data.getData(), data.getSize()))
        return {};

    return juce::AudioProcessor::getXmlFromBinary (data.getData(), (int) data.getSize());
}

bool writePresetXml (const juce::File& file, const juce::XmlElement& xml)
{
    if (holdsText (xml))
        return false;

    juce::MemoryBlock block;
    juce::AudioProcessor::copyXmlToBinary (xml, block);
    return writeBlock (file, block);
}
