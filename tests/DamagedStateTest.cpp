#include <gtest/gtest.h>

#include "PresetTestFiles.h"
#include "ScopedDocumentsRoot.h"
#include "StateBlockTexts.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"

#include <functional>

using namespace presettest;
using namespace stateblocktext;

// Damaged state blocks, each as a host's state and as a preset file: the state stays
// as it was, and every store pass leaves the file byte for byte as it is. The sound
// block at the end is the control: it loads and is rewritten. Each case runs in a
// process of its own, so a crash names its case.
namespace
{
struct BlockCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    bool damaged;
};

const BlockCase blockCases[] = {
    // 1.4 MB: too large, and deep enough to overflow the parser's stack.
    { "Nesting200000",        [] { return blockAround (nestedState (200000)); }, true },
    // 140 kB, within the size limit: only the depth tells.
    { "Nesting20000",         [] { return blockAround (nestedState (20000)); }, true },
    { "OverOneMebibyte",      [] { return paddedBlock (maximumBlockBytes + 1); }, true },
    { "CountOverTheData",     [] { const auto text = ratioState(); return blockAround (text, byteCount (text) + 100); }, true },
    { "HugeCountUnclosedRoot", [] { return blockAround ("<VRLX", 0x7fffffffu, false); }, true },
    { "UnclosedRoot",         [] { return blockAround (declaration + "<VRLX id=\"a\""); }, true },
    { "SoundControl",         [] { return blockAround (ratioState()); }, false },
};

void PrintTo (const BlockCase& c, std::ostream* out) { *out << c.name; }

float ratioOf (PluginProcessor& p)
{
    return p.getValueTreeState().getRawParameterValue (ratioId)->load();
}

juce::MemoryBlock stateOf (PluginProcessor& p)
{
    juce::MemoryBlock block;
    p.getStateInformation (block);
    return block;
}

class DamagedStateBlock : public ::testing::TestWithParam<BlockCase> {};
} // namespace

TEST_P (DamagedStateBlock, AsTheHostsStateChangesNothing)
{
    ScopedDocumentsRoot documents;
    const auto block = GetParam().make();

    PluginProcessor p;
    p.setExtraProperty (400, widthSettingId, extraNodeType);
    const auto before = stateOf (p);

    p.setStateInformation (block.getData(), (int) block.getSize());

    if (GetParam().damaged)
    {
        EXPECT_EQ (stateOf (p), before);
        EXPECT_FLOAT_EQ (ratioOf (p), 2.0f);
        EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 2.0f);
    }
    else
    {
        EXPECT_FLOAT_EQ (ratioOf (p), 6.0f);
        EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 6.0f);
    }
}

TEST_P (DamagedStateBlock, AsAPresetFileIsListedButNeverRewritten)
{
    ScopedDocumentsRoot documents;
    const auto data = GetParam().make();
    const auto folder = documents.presets();
    const auto asDefault = writePreset (folder, "Default", data);
    const auto asOther = writePreset (folder, "other", data);

    // Start-up, then what the preset bar and the options do with the folder.
    PluginProcessor p;
    const auto refreshed = syncPresetNamesWithFiles (renumberPresets (sortPresetsByName (moveDefaultPresetFirst (findPresetFiles (p.getPresetFolder(), {})))));
    const auto labels = p.readDefaultPresetValue (valueLabelsSettingId, extraNodeType);
    p.writeSettingToPresetFiles (1, valueLabelsSettingId, extraNodeType, 0);

    const juce::Array<juce::File> expected { asDefault, asOther };
    EXPECT_EQ (p.getPresetList(), expected);
    EXPECT_EQ (refreshed, expected);

    if (GetParam().damaged)
    {
        EXPECT_EQ (contentOf (asDefault), data);
        EXPECT_EQ (contentOf (asOther), data);
        EXPECT_EQ (labels.toString(), juce::String ("InvalidTree"));
        EXPECT_FLOAT_EQ (ratioOf (p), 2.0f);
    }
    else
    {
        EXPECT_FLOAT_EQ (ratioOf (p), 6.0f);
        EXPECT_EQ (settingIn (asOther, presetNameSettingId), juce::String ("other"));
        EXPECT_EQ (settingIn (asDefault, valueLabelsSettingId), juce::String ("1"));
    }
}

INSTANTIATE_TEST_SUITE_P (Cases, DamagedStateBlock, ::testing::ValuesIn (blockCases),
                          [] (const auto& generated) { return std::string (generated.param.name); });
