#include <gtest/gtest.h>

#include "ScopedDocumentsRoot.h"
#include "PresetTestFiles.h"
#include "core/Identifiers.h"
#include "core/PluginProcessor.h"
#include "core/PresetStore.h"

using namespace presettest;

namespace
{
// Returns the unnormalised parameter value, which is an index into the ratio list: the constructed
// 2.0 is shown as "4:1" and 5.0 as "20:1".
float ratioOf (PluginProcessor& p)
{
    return p.getValueTreeState().getRawParameterValue (ratioId)->load();
}
} // namespace

TEST (ProcessorPresets, FreshRootGetsTheFolderAndADefaultToStartFrom)
{
    ScopedDocumentsRoot documents;
    PluginProcessor p;

    const auto defaultFile = presetFile (documents.presets(), "Default");
    EXPECT_EQ (p.getPresetFolder(), documents.presets());
    EXPECT_EQ (p.getPresetList(), juce::Array<juce::File> { defaultFile });

    const auto xml = parse (contentOf (defaultFile));
    ASSERT_NE (xml, nullptr);
    EXPECT_TRUE (xml->hasTagName (stateType));
    EXPECT_NE (xml->getChildByAttribute ("id", ratioId), nullptr);
    EXPECT_EQ (settingIn (defaultFile, presetNameSettingId), juce::String ("Default"));

    // The instance runs the state read back from the file, and both slots hold it.
    EXPECT_FALSE (p.getStateSlot (0).isEmpty());
    EXPECT_EQ (p.getStateSlot (0), p.getStateSlot (1));
    EXPECT_EQ (p.getActiveStateSlot(), 0);
    EXPECT_EQ (p.getExtraProperty (presetNameSettingId, extraNodeType).toString(), juce::String ("Default"));
    EXPECT_EQ (p.getStateSlot (0), contentOf (defaultFile));
}

TEST (ProcessorPresets, StartsFromAnExistingDefaultWithoutOverwritingIt)
{
    ScopedDocumentsRoot documents;
    const auto stored = stateBlock ({ { presetNameSettingId, "Default" } }, 5.0);
    const auto defaultFile = writePreset (documents.presets(), "Default", stored);

    PluginProcessor p;
    EXPECT_FLOAT_EQ (ratioOf (p), 5.0f);
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 5.0f);
    EXPECT_EQ (contentOf (defaultFile), stored);
    EXPECT_EQ (p.getStateSlot (0), p.getStateSlot (1));
    ASSERT_NE (parse (p.getStateSlot (0)), nullptr);
    EXPECT_EQ (parse (p.getStateSlot (0))->getChildByAttribute ("id", ratioId)->getDoubleAttribute ("value"), 5.0);
}

TEST (ProcessorPresets, ListsTheFolderDefaultFirst)
{
    struct Case { juce::StringArray files, expected; };
    const Case cases[] = {
        { { "b", "Default", "A" }, { "Default", "A", "b" } },
        { { "b", "default", "A" }, { "default", "A", "b" } },   // no second Default is made
        { { "b", "A" },            { "Default", "A", "b" } },
    };

    for (const auto& c : cases)
    {
        ScopedDocumentsRoot documents;
        for (const auto& name : c.files)
            writePreset (documents.presets(), name, stateBlock ({ { presetIndexSettingId, "9" } }));

        PluginProcessor p;
        EXPECT_EQ (fileNames (p.getPresetList()), c.expected);
        EXPECT_EQ (documents.presets().getNumberOfChildFiles (juce::File::findFiles), c.expected.size());

        for (int i = 0; i < p.getPresetList().size(); ++i)
        {
            EXPECT_EQ (settingIn (p.getPresetList()[i], presetNameSettingId), c.expected[i]);
            if (c.files.contains (c.expected[i]))
            {
                EXPECT_EQ (settingIn (p.getPresetList()[i], presetIndexSettingId), juce::String (i) + ".0");
            }
        }
    }
}

TEST (ProcessorPresets, ZeroByteDefaultLeavesBothSlotsEmptyAndSurvives)
{
    ScopedDocumentsRoot documents;
    const auto defaultFile = writePreset (documents.presets(), "Default", {});

    PluginProcessor p;
    EXPECT_EQ (p.getPresetList(), juce::Array<juce::File> { defaultFile });
    EXPECT_TRUE (p.getStateSlot (0).isEmpty());
    EXPECT_TRUE (p.getStateSlot (1).isEmpty());
    EXPECT_TRUE (defaultFile.existsAsFile());
    EXPECT_EQ (defaultFile.getSize(), 0);
}

TEST (ProcessorPresets, DamagedDefaultIsNeitherRepairedNorReplaced)
{
    for (const auto& d : damagedFiles())
    {
        SCOPED_TRACE (d.what);
        ScopedDocumentsRoot documents;
        const auto defaultFile = writePreset (documents.presets(), "Default", d.data);
        const auto other = writePreset (documents.presets(), "other", stateBlock ({}, 4.0));

        PluginProcessor p;
        EXPECT_EQ (p.getPresetList(), (juce::Array<juce::File> { defaultFile, other }));
        EXPECT_EQ (contentOf (defaultFile), d.data);
        EXPECT_FLOAT_EQ (ratioOf (p), 2.0f);   // constructed state kept
        EXPECT_EQ (settingIn (other, presetNameSettingId), juce::String ("other"));
    }
}

TEST (ProcessorPresets, NoDocumentsRootMeansNoPresets)
{
    // A relative root, and roots that resolve to the file-system root.
    for (const char* root : { "relative/documents", "/.", "/tmp/.." })
    {
        SCOPED_TRACE (root);
        ScopedDocumentsRoot documents;
        documents.setVariable (root);

        PluginProcessor p;
        EXPECT_EQ (p.getPresetFolder(), juce::File());
        EXPECT_TRUE (p.getPresetList().isEmpty());
        EXPECT_TRUE (p.getStateSlot (0).isEmpty());
        EXPECT_FALSE (juce::File ("/Varnholt").exists());
        EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("relative").exists());
        EXPECT_EQ (p.readDefaultPresetValue (valueLabelsSettingId, extraNodeType).toString(), juce::String ("InvalidTree"));
    }
}

TEST (ProcessorPresets, ReadDefaultPresetValue)
{
    ScopedDocumentsRoot documents;
    writePreset (documents.presets(), "Default", stateBlock ({ { valueLabelsSettingId, "1" } }));
    // The same setting with a different value, so an answer of "0" would mean that the wrong file
    // was read.
    writePreset (documents.presets(), "Another", stateBlock ({ { valueLabelsSettingId, "0" } }));
    PluginProcessor p;

    // The node type matches in any case, the id only exactly. The name is found although the test
    // did not store it, because startup writes it into the file.
    struct Case { juce::String id, type, expected; };
    const Case cases[] = {
        { valueLabelsSettingId,               extraNodeType,               "1" },
        { valueLabelsSettingId,               extraNodeType.toLowerCase(), "1" },
        { presetNameSettingId,                extraNodeType,               "Default" },
        { valueLabelsSettingId.toUpperCase(), extraNodeType,               "InvalidTree" },   // ids match exactly
        { widthSettingId,                     extraNodeType,               "InvalidTree" },
        { valueLabelsSettingId,               "PARAM",                     "InvalidTree" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (p.readDefaultPresetValue (c.id, c.type).toString(), c.expected) << c.id << " " << c.type;

    // The damaged "Default" reads as no value.
    writePreset (documents.presets(), "Default", damagedFiles()[1].data);
    // The same processor now gives another answer, which shows that the file is read again on each
    // call and not kept from startup.
    EXPECT_EQ (p.readDefaultPresetValue (valueLabelsSettingId, extraNodeType).toString(), juce::String ("InvalidTree"));
}

TEST (ProcessorPresets, WriteSettingReachesEveryPresetWithSettings)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    PluginProcessor p;   // writes "Default", which has a name entry only

    // These files are written after construction on purpose. Startup would add name entries to
    // them, and the preset without settings would no longer be bare.
    const auto has = writePreset (folder, "has", stateBlock ({ { valueLabelsSettingId, "0" } }));
    const auto lacks = writePreset (folder, "lacks", stateBlock ({ { presetNameSettingId, "lacks" } }));
    const auto noSettings = writePreset (folder, "bare", stateBlock ({}));
    const auto damaged = damagedFiles()[4].data;
    const auto broken = writePreset (folder, "broken", damaged);

    // Must reach files that were not in the folder when the processor listed it, so the list from
    // startup is not enough. An existing entry changes from 0 to 1, and a missing one is added.
    p.writeSettingToPresetFiles (1, valueLabelsSettingId, extraNodeType, 0);

    for (const auto& file : { presetFile (folder, "Default"), has, lacks })
        EXPECT_EQ (settingIn (file, valueLabelsSettingId), juce::String ("1")) << file.getFileName();

    // Adding an entry must leave the neighbouring settings as they were.
    EXPECT_EQ (settingIn (lacks, presetNameSettingId), juce::String ("lacks"));
    // A preset without a settings node gets none added, and the damaged file is not touched; both
    // are compared byte for byte.
    EXPECT_EQ (contentOf (noSettings), stateBlock ({}));
    EXPECT_EQ (contentOf (broken), damaged);
    EXPECT_EQ (p.readDefaultPresetValue (valueLabelsSettingId, extraNodeType).toString(), juce::String ("1"));
}

TEST (ProcessorPresets, DefaultThatCannotBeWrittenKeepsTheBuiltInDefaults)
{
    ScopedDocumentsRoot documents;
    const auto folder = documents.presets();
    const auto first = writePreset (folder, "A", stateBlock ({ { valueLabelsSettingId, "1" } }, 5.0));
    const auto second = writePreset (folder, "B", stateBlock ({}, 4.0));
    // A folder with a file in it where "Default" would be written: the write cannot replace it.
    ASSERT_TRUE (presetFile (folder, "Default").getChildFile ("inside").create().wasOk());

    PluginProcessor p;
    EXPECT_EQ (p.getPresetList(), (juce::Array<juce::File> { first, second }));

    // Nothing else is loaded in its place.
    EXPECT_FLOAT_EQ (ratioOf (p), 2.0f);
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 2.0f);
    EXPECT_EQ (p.getExtraProperty (presetNameSettingId, extraNodeType).toString(), juce::String ("Invalid Tree!!"));
    EXPECT_EQ (p.readDefaultPresetValue (valueLabelsSettingId, extraNodeType).toString(), juce::String ("InvalidTree"));

    // Both slots hold the built-in defaults.
    juce::MemoryBlock current;
    p.getStateInformation (current);
    EXPECT_EQ (p.getStateSlot (0), current);
    EXPECT_EQ (p.getStateSlot (1), current);
    EXPECT_EQ (p.getActiveStateSlot(), 0);
    ASSERT_NE (parse (p.getStateSlot (0)), nullptr);
    EXPECT_EQ (parse (p.getStateSlot (0))->getChildByAttribute ("id", ratioId)->getDoubleAttribute ("value"), 2.0);
}

TEST (ProcessorPresets, SwitchingAndCopyingSlotsMovesTheLiveState)
{
    ScopedDocumentsRoot documents;
    PluginProcessor p;
    const auto set = [&p] (float ratio)
    {
        auto* parameter = p.getValueTreeState().getParameter (ratioId);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (ratio));
    };
    const auto ratioIn = [] (const juce::MemoryBlock& slot)
    {
        const auto xml = parse (slot);
        return xml == nullptr ? -1.0 : xml->getChildByAttribute ("id", ratioId)->getDoubleAttribute ("value");
    };

    // A keeps the edit it leaves with; B brings back the state both started from.
    set (5.0f);
    p.switchStateSlot (1);
    EXPECT_EQ (p.getActiveStateSlot(), 1);
    EXPECT_EQ (ratioIn (p.getStateSlot (0)), 5.0);
    EXPECT_FLOAT_EQ (ratioOf (p), 2.0f);
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 2.0f);

    // The copy goes to the slot not in use, and the live state stays.
    set (4.0f);
    p.copyToOtherSlot();
    EXPECT_EQ (p.getActiveStateSlot(), 1);
    EXPECT_EQ (ratioIn (p.getStateSlot (0)), 4.0);
    EXPECT_FLOAT_EQ (ratioOf (p), 4.0f);

    set (6.0f);
    p.switchStateSlot (0);
    EXPECT_EQ (p.getActiveStateSlot(), 0);
    EXPECT_EQ (ratioIn (p.getStateSlot (1)), 6.0);
    EXPECT_FLOAT_EQ (ratioOf (p), 4.0f);
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 4.0f);

    // Asking for the slot already in use changes nothing: neither slot, nor the live state.
    set (3.0f);
    const auto slotA = p.getStateSlot (0), slotB = p.getStateSlot (1);
    p.switchStateSlot (0);
    EXPECT_EQ (p.getActiveStateSlot(), 0);
    EXPECT_EQ (p.getStateSlot (0), slotA);
    EXPECT_EQ (p.getStateSlot (1), slotB);
    EXPECT_EQ (ratioIn (p.getStateSlot (1)), 6.0);
    EXPECT_FLOAT_EQ (ratioOf (p), 3.0f);
}
