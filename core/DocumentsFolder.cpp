#include "core/DocumentsFolder.h"

#include <filesystem>
#include <system_error>

namespace
{
// The path with ".", ".." and links resolved: through the file system as far as the
// path exists, by its text beyond. Empty when it cannot be resolved.
juce::String resolved (const juce::String& path)
{
    std::error_code error;
    const auto result = std::filesystem::weakly_canonical (std::filesystem::u8path (path.toStdString()), error);
    if (error)
        return {};

    return juce::String (juce::CharPointer_UTF8 (result.u8string().c_str()));
}
} // namespace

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

    // Resolved first, so that "/." or a link to "/" count as the root they lead to.
    path = resolved (path);
    if (path.isEmpty() || ! juce::File::isAbsolutePath (path))
        return {};

    const juce::File root (path);

    // The root directory is its own parent.
    if (root.getParentDirectory() == root)
        return {};

    return root;
}
