/*
 * Checks how the preset name is kept as one entry among the settings in the processor's state, and
 * which edits count as a change of the preset. Settings enter through a state block, as when a
 * host restores a session, and are then read or rewritten through the processor's own calls.
 */
#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "PresetTestFiles.h"
#include "core/Identifiers.h"

using namespace presettest;

namespace
{
// The tests load several sets into the same processor and rely on each load replacing the one
// before.
void install (PluginProcessor& p, const Settings& settings)
{
    const auto block = stateBlock (settings);
    p.setStateInformation (block.getData(), (int) block.getSize());
}

// Looks at the direct children of the state only. A result above 1 means that a write added a
// second name instead of replacing the first.
int countNameSettings (PluginProcessor& p)
{
    int n = 0;
    for (const auto& child : p.getValueTreeState().state)
        n += child.hasType (extraNodeType) && child.getProperty ("id") == presetNameSettingId ? 1 : 0;
    return n;
}
} // namespace

TEST (ProcessorPresetName, ReadTellsNameMissingNameAndNoSettingsApart)
{
    // Declared before the processor, so it is destroyed after it.
    ScopedDocumentsRoot documents;
    PluginProcessor p;

    struct Case { const char* what; Settings settings; juce::String expected; };
    const Case cases[] = {
        { "no settings",           {},                                                            "Empty" },
        { "settings without name", { { redDotSettingId, "0" } },                                  "false" },
        { "name after others",     { { redDotSettingId, "0" }, { presetNameSettingId, "Warm" } }, "Warm" },
        { "id in other case",      { { "VH_ORVELA_PRESETNAME", "Loud" } },                        "false" },
    };

    for (const auto& c : cases)
    {
        install (p, c.settings);
        EXPECT_EQ (p.readPresetName(), c.expected) << c.what;
    }
}

TEST (ProcessorPresetName, WriteReplacesTheNameOrAddsOneSetting)
{
    ScopedDocumentsRoot documents;
    PluginProcessor p;

    for (const auto& settings : { Settings {}, Settings { { redDotSettingId, "1" } },
                                  Settings { { presetNameSettingId, "Old" }, { redDotSettingId, "1" } } })
    {
        install (p, settings);
        p.writePresetName ("New");
        EXPECT_EQ (p.readPresetName(), "New");
        EXPECT_EQ (countNameSettings (p), 1);

        // An empty name is stored, not removed: it reads back as "" and not as "false", and the
        // entry stays.
        p.writePresetName ({});
        EXPECT_EQ (p.readPresetName(), "");
        EXPECT_EQ (countNameSettings (p), 1);
    }

    // The written name travels with the state block.
    p.writePresetName ("Travels");
    juce::MemoryBlock block;
    p.getStateInformation (block);
    PluginProcessor other;
    other.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_EQ (other.readPresetName(), "Travels");
}

TEST (ProcessorPresetName, InfoDumpIsNoEditOfThePreset)
{
    ProcessorHarness h;
    h->startTimer (PluginProcessor::presetChangeTimerId, 1000);

    h.set (infoDumpId, 1.0f);
    EXPECT_FALSE (h->isPresetChangePending());

    // The counter-check: an ordinary parameter does raise the flag, so the check above cannot pass
    // merely because nothing is tracked.
    h.set (ratioId, 5.0f);
    EXPECT_TRUE (h->isPresetChangePending());
    h->stopTimer (PluginProcessor::presetChangeTimerId);
}
