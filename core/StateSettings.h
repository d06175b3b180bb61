#pragma once

#include <juce_data_structures/juce_data_structures.h>

// The settings kept in the EXTRA nodes of the processor's live state tree: the preset
// index and name, the unsaved-changes mark, the window size, the theme and the like.
// Message thread. Every read and write holds the lock the processor saves its state
// under, so a host saving on another thread never sees a setting half written; each
// write goes through the undo manager like a parameter change.
class StateSettings
{
public:
    // The state is the tree itself, not a copy: a replaced state is read from then on.
    StateSettings (juce::ValueTree& state, juce::UndoManager& undoManager, juce::CriticalSection& lock);

    // The value of the first node of the type with the id (both ignoring case), or
    // "Invalid Tree!!" when there is none.
    juce::var get (const juce::String& id, const juce::String& type) const;
    // Sets every such node, adding one when there is none.
    void set (const juce::var& value, const juce::String& id, const juce::String& type);

    // The preset name setting: the stored name, "Empty" when the state has no
    // settings at all, "false" when it has settings but no name.
    juce::String readPresetName() const;
    // Stores the preset name, adding the setting when the state has none.
    void writePresetName (const juce::String& name);

private:
    juce::ValueTree& state;
    juce::UndoManager& undoManager;
    juce::CriticalSection& lock;
};
