/*
 * Turns the command line into one of two runs: a soak of the editor, or named check groups run in
 * order on a single HostChecks. The counts of the groups add up in that one object, and the
 * printed totals and the exit code are read from it at the end. JUCE, the X error handler and the
 * documents folder are set up before either run starts.
 */
#include "EditorSoak.h"
#include "HostChecks.h"

#include <cstdlib>
#include <iostream>
#include <optional>

// Xlib's own declaration, without its header's macros.
extern "C"
{
    struct _XDisplay;
    using OrvelleXErrorHandler = int (*) (_XDisplay*, void*);
    OrvelleXErrorHandler XSetErrorHandler (OrvelleXErrorHandler);
}

namespace
{
int usage()
{
    std::cerr << "usage: OrvelleHost --plugin <path to .vst3 bundle> [--check <group>]...\n"
              << "       OrvelleHost --plugin <path> --soak-editor <seconds> [--size <W>x<H>] [--noise]\n"
              << "groups: all " << HostChecks::groupNames().joinIntoString (" ") << "\n"
              << "groups that open a window (not in all): "
              << HostChecks::windowGroupNames().joinIntoString (" ") << "\n";
    // Differs from the 1 that main returns when a check failed or none passed.
    return 2;
}
} // namespace

int main (int argc, char* argv[])
{
    // Declared first, so it is destroyed last, after the checks and their instances.
    juce::ScopedJuceInitialiser_GUI juce;

    // Without a window manager Xlib's default handler would end the process on a BadAtom.
    XSetErrorHandler ([] (_XDisplay*, void*) { return 0; });

    // The hosted instances write presets: keep them out of the real documents folder.
    if (const char* root = std::getenv ("ORVELLE_DOCUMENTS_DIR"); root == nullptr || *root == '\0')
    {
        const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("orvelle-host-documents");
        // An empty value counts as unset, so the last argument, overwrite, has to be 1 to replace
        // it.
        setenv ("ORVELLE_DOCUMENTS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    }

    juce::File bundle;
    juce::StringArray groups;
    std::optional<EditorSoak::Options> soak;
    const juce::StringArray args (argv, argc);

    for (int i = 1; i < argc; ++i)
    {
        const juce::String arg (argv[i]);
        // Matches only when a value follows: a trailing "--plugin" falls through to usage.
        if (arg == "--plugin" && i + 1 < argc)
            bundle = juce::File::getCurrentWorkingDirectory().getChildFile (argv[++i]);
        else if (arg == "--check" && i + 1 < argc)
            groups.add (argv[++i]);
        else if (arg == "--soak-editor")
        {
            if (! EditorSoak::parse (args, i, soak.emplace()))
                return usage();
        }
        else
            return usage();
    }

    if (bundle == juce::File() || ! bundle.exists())
    {
        std::cerr << "no plug-in bundle at '" << bundle.getFullPathName() << "'\n";
        return usage();
    }

    if (soak.has_value())
        return groups.isEmpty() ? EditorSoak::run (bundle, *soak) : usage();

    if (groups.isEmpty())
        groups.add ("all");

    HostChecks checks (bundle);
    // A name is looked up only when its turn comes, so groups before an unknown one have already
    // run.
    for (const auto& group : groups)
        if (! checks.run (group))
            return usage();

    std::cout << checks.passed() << " passed, " << checks.failed() << " failed" << std::endl;
    // A run with 0 passed and 0 failed returns 1: having checked nothing is no success.
    return checks.failed() == 0 && checks.passed() > 0 ? 0 : 1;
}
