#include "core/DocumentsFolder.h"

juce::File getDocumentsFolder()
{
    juce::String path = juce::SystemStats::getEnvironmentVariable ("ORVELLE_DOCUMENTS_DIR", {});

    if (path.isEmpty())
    {
       #if JUCE_WINDOWS
        path = juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory).getFullPathName();
       #else
        path = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getFullPathName();
       #endif
    }

    // A relative path would depend on the host's working directory.
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File root (path);

    // The root directory is its own parent.
    if (root.getParentDirectory() == root)
        return {};

    return root;
}
