#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

class PluginProcessor;

// The preset files of the shared presets folder. The functions keep no state: each
// takes a list by value and returns the new one, and the callers hold the lists.
// Message thread only. A damaged file (see StateBlock.h) is listed like any other but
// never rewritten or deleted here, so a damaged or hand-edited preset is never made worse.

// The presets folder under the documents root; an empty juce::File when there is
// no root. Never created here.
juce::File getPresetFolder();

// Appends the folder's preset files to the list. Preset files whose names begin with
// a dot (leftovers of interrupted writes) are deleted first and never listed, and so
// are the store's own temporary files once they are older than a minute (younger
// ones may still be being written by another instance).
juce::Array<juce::File> findPresetFiles (juce::File folder, juce::Array<juce::File> list);

// When no entry is the "Default" preset, writes the processor's current state as
// "Default" into its preset folder (creating the folder) and appends that file.
juce::Array<juce::File> ensureDefaultPreset (PluginProcessor& processor, juce::Array<juce::File> list);

// Puts the "Default" preset at index 0, swapping it with the entry there.
juce::Array<juce::File> moveDefaultPresetFirst (juce::Array<juce::File> list);

// Sorts entries 1 to n-1 by name, ignoring case; entry 0 stays where it is.
juce::Array<juce::File> sortPresetsByName (juce::Array<juce::File> list);

// Stores each file's list index in its preset-index setting, where it has one.
juce::Array<juce::File> renumberPresets (juce::Array<juce::File> list);

// Stores each file's preset name in its preset-name setting, adding it when missing.
juce::Array<juce::File> syncPresetNamesWithFiles (juce::Array<juce::File> list);

// The bytes of entry index; empty when the index is outside the list or the read fails.
// Like every reader of preset files, it refuses a file larger than a state block may be
// from its size, before reading it.
juce::MemoryBlock loadPresetData (juce::Array<juce::File> list, int index);

// The bytes of one preset file, under the same rule; false when it is not read.
bool loadPresetFile (const juce::File& file, juce::MemoryBlock& data);

//==============================================================================
// Settings stored in the preset files of a folder. The first reads the setting from
// the "Default" preset, or "InvalidTree"; the second writes it into every preset file
// that has settings, adding it with initialValue first where it is missing.
juce::var readDefaultPresetSetting (const juce::File& folder, const juce::String& id, const juce::String& type);
void writeSettingToPresetFiles (const juce::File& folder, const juce::var& value, const juce::String& id,
                                const juce::String& type, const juce::var& initialValue);

//==============================================================================
// Helpers shared with the processor's preset-file settings.

// The file name without the preset extension; empty when nothing is left.
juce::String getPresetName (const juce::File& file);

// Whether the file is the "Default" preset (its name compared ignoring case).
bool isDefaultPresetFile (const juce::File& file);

// The file's state tree, or null when the file cannot be read or is damaged.
std::unique_ptr<juce::XmlElement> readPresetXml (const juce::File& file);

// Writes the tree as a state block through a temporary file that replaces the
// target only once it is completely written. False when anything failed, and for a
// tree holding text (which no writer of the system makes), which is never written.
bool writePresetXml (const juce::File& file, const juce::XmlElement& xml);

// Writes a state block as it is, in the same way. False when anything failed or
// the block is empty.
bool writePresetData (const juce::File& file, const juce::MemoryBlock& data);

// The temporary file a write of the given preset goes through (when it already
// exists, a numbered sibling of it). Hidden, and without the preset extension at
// its end, so no listing takes it for a preset.
juce::File presetTemporaryFor (const juce::File& file);
