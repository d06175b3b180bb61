#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>
#include <optional>
#include <string>

// Points ORVELLE_DOCUMENTS_DIR at a fresh temporary folder for the lifetime of the
// object, then deletes the folder and puts the variable back as it was.
class ScopedDocumentsRoot
{
public:
    ScopedDocumentsRoot()
        : root (juce::File::createTempFile ("orvelle-documents"))
    {
        if (const char* old = std::getenv (variable))
            previous = old;

        root.createDirectory();
        setenv (variable, root.getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedDocumentsRoot()
    {
        if (previous)
            setenv (variable, previous->c_str(), 1);
        else
            unsetenv (variable);

        root.deleteRecursively();
    }

    // Sets the variable to any text (an empty, relative or root path).
    void setVariable (const char* value) const { setenv (variable, value, 1); }

    const juce::File& folder() const noexcept { return root; }
    juce::File presets() const { return root.getChildFile ("Varnholt/Orvelle/Presets"); }

private:
    static constexpr const char* variable = "ORVELLE_DOCUMENTS_DIR";
    juce::File root;
    std::optional<std::string> previous;
};
