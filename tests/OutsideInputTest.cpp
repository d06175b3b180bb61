#include <gtest/gtest.h>

#include "PresetTestFiles.h"
#include "ScopedDocumentsRoot.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"

using namespace presettest;

// Inputs that once sent the framework's XML code past the end of its memory or round
// in an endless loop.
namespace
{
struct BadText { const char* what; std::string xml; };

std::vector<BadText> badTexts()
{
    const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> ";
    return {
        { "invalid lead bytes in the root tag", head + "<VRLX" + std::string (8, '\xff') + ">" },
        { "lead byte without its continuation", head + "<VRLX><EXTRA id=\"vh_orvela_width\" value=\"\xe0" "ab\"/></VRLX>" },
        { "sequence cut by the end of the text", head + "<VRLX><EXTRA id=\"vh_orvela_width\" value=\"1\"/></VRLX>\xc3" },
        { "instruction before text inside an element", head + "<VRLX><EXTRA id=\"vh_orvela_width\" value=\"1\"/><?x?>a</VRLX>" },
        { "character number cut off", head + "<VRLX><EXTRA id=\"vh_orvela_width\" value=\"&#x\"/><A>1</A></VRLX>" },
        { "reference of no known kind", head + "<VRLX><EXTRA id=\"vh_orvela_width\" value=\"&w;\"/></VRLX>" },
    };
}

juce::MemoryBlock blockOf (const std::string& xml)
{
    juce::MemoryBlock block;
    const auto count = juce::ByteOrder::swapIfBigEndian ((juce::uint32) xml.size());
    block.append ("VC2!", 4);
    block.append (&count, 4);
    block.append (xml.data(), xml.size());
    block.append ("\0", 1);
    return block;
}
} // namespace

// A block whose XML text is not valid UTF-8 is damaged (the framework's parser skips
// over characters by their lead byte, which walked it past the end of such a text),
// and so is one with a processing instruction after the declaration (one followed by
// text inside an element sent the parser round forever) or a reference other than
// the named ones and character numbers (a cut-off "&#x" walked the parser past the end).
TEST (StateText, UnparsableTextChangesNothing)
{
    ScopedDocumentsRoot documents;
    PluginProcessor processor;

    for (const auto& bad : badTexts())
    {
        juce::MemoryBlock before, after;
        processor.getStateInformation (before);

        const auto block = blockOf (bad.xml);
        processor.setStateInformation (block.getData(), (int) block.getSize());

        processor.getStateInformation (after);
        EXPECT_EQ (after, before) << bad.what;
        EXPECT_EQ (processor.getExtraProperty (widthSettingId, extraNodeType).toString(), "Invalid Tree!!") << bad.what;
    }
}

TEST (StateText, UnparsableTextPresetIsNeverRewritten)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();

    for (const auto& bad : badTexts())
    {
        const auto data = blockOf (bad.xml);
        const auto file = writePreset (folder, "bad", data);

        EXPECT_EQ (readPresetXml (file), nullptr) << bad.what;
        syncPresetNamesWithFiles (renumberPresets (findPresetFiles (folder, {})));
        EXPECT_EQ (contentOf (file), data) << bad.what;
    }
}

// Text beside elements made the framework's single-line writer call strlen on a null
// pointer, so a store pass over such a hand-made preset brought the host down.
TEST (PresetMixedContent, FileWithTextIsNeitherRewrittenNorFatal)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <VRLX>"
                            "<EXTRA id=\"vh_orvela_presetname\" value=\"old\"/>"
                            "<EXTRA id=\"vh_z906_glbl_btn\" value=\"0\"/>"
                            "<A>note<B><C/></B></A></VRLX>";
    const auto data = blockOf (xml);
    const auto file = writePreset (folder, "Default", data);
    ASSERT_NE (readPresetXml (file), nullptr);

    syncPresetNamesWithFiles (renumberPresets (findPresetFiles (folder, {})));
    EXPECT_EQ (contentOf (file), data);

    PluginProcessor processor;
    processor.writeSettingToPresetFiles (1, valueLabelsSettingId, extraNodeType, 0);
    EXPECT_EQ (contentOf (file), data);
    EXPECT_EQ (processor.readDefaultPresetValue (valueLabelsSettingId, extraNodeType).toString(), "0");
}
