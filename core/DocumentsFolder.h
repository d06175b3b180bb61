#pragma once

#include <juce_core/juce_core.h>

// The machine's shared documents folder, under which the presets live: the common
// documents folder on Windows, the user's documents folder elsewhere.
// ORVELLE_DOCUMENTS_DIR, when set and not empty, takes its place on every platform.
// The root is resolved first (".", ".." and links). Returns an empty juce::File when
// it cannot be resolved (a relative or empty path) or resolves to the file-system
// root itself, so that callers never build a folder at the top of the file system.
juce::File getDocumentsFolder();
