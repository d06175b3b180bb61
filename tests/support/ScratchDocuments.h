#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

// Test and benchmark programs create processors, which write presets into the
// documents folder: unless the caller chose a folder, point them at a scratch one so
// no run touches the real documents.
inline void useScratchDocumentsUnlessSet (const char* folderName)
{
    if (const char* root = std::getenv ("ORVELLE_DOCUMENTS_DIR"); root != nullptr && *root != '\0')
        return;

    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (folderName);
    setenv ("ORVELLE_DOCUMENTS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
}
