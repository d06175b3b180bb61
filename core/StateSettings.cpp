/*
 * Looks up and changes settings held as child nodes of a shared state tree, found by node type and
 * id property. Each method walks the children in order under the shared lock and caches nothing,
 * so a lookup sees the tree as it is at that moment.
 */
#include "core/StateSettings.h"
#include "core/Identifiers.h"

namespace
{
const juce::String invalidTree { "Invalid Tree!!" };
} // namespace

StateSettings::StateSettings (juce::ValueTree& stateToUse, juce::UndoManager& undo, juce::CriticalSection& stateLock)
    : state (stateToUse), undoManager (undo), lock (stateLock)
{
}

juce::var StateSettings::get (const juce::String& id, const juce::String& type) const
{
    const juce::ScopedLock sl (lock);

    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase (type)
            && child.getProperty ("id").toString().equalsIgnoreCase (id))
            return child.getProperty ("value");

    return invalidTree;
}

void StateSettings::set (const juce::var& value, const juce::String& id, const juce::String& type)
{
    const juce::ScopedLock sl (lock);
    bool matched = false;

    // The loop goes on after a match, so duplicate nodes end up with the same value. The copy in
    // child is a handle to the same node, so setting a property on it changes the tree itself.
    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase (type)
            && child.getProperty ("id").toString().equalsIgnoreCase (id))
        {
            child.setProperty ("value", value, &undoManager);
            matched = true;
        }
    }

    if (! matched)
    {
        juce::ValueTree node { juce::Identifier (type) };
        node.setProperty ("id", id, &undoManager);
        node.setProperty ("value", value, &undoManager);
        state.appendChild (node, &undoManager);
    }
}

juce::String StateSettings::readPresetName() const
{
    const juce::ScopedLock sl (lock);

    // This test compares the node type exactly while the loop below ignores case, so a state whose
    // only settings node spells the type in other letters gives "Empty".
    if (! state.getChildWithName (extraNodeType).isValid())
        return "Empty";

    for (const auto& child : state)
        if (child.getType().toString().equalsIgnoreCase (extraNodeType)
            && child.getProperty ("id") == juce::var (presetNameSettingId))
            return child.getProperty ("value").toString();

    return "false";
}

void StateSettings::writePresetName (const juce::String& name)
{
    const juce::ScopedLock sl (lock);

    for (auto child : state)
    {
        if (child.getType().toString().equalsIgnoreCase (extraNodeType)
            && child.getProperty ("id") == juce::var (presetNameSettingId))
        {
            child.setProperty ("id", presetNameSettingId, &undoManager);
            child.setProperty ("value", name, &undoManager);
            // Stops at the first match, the one readPresetName finds; later duplicates keep their
            // old name, unlike in set.
            return;
        }
    }

    // Added like any other setting, so the file written next carries its name.
    juce::ValueTree node { juce::Identifier (extraNodeType) };
    node.setProperty ("id", presetNameSettingId, &undoManager);
    node.setProperty ("value", name, &undoManager);
    state.appendChild (node, &undoManager);
}
