#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    if (const char* root = std::getenv ("ORVELLE_DOCUMENTS_DIR"); root == nullptr || *root == '\0')
    {
        const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                 .getChildFile ("orvelle-bench-documents");
        setenv ("ORVELLE_DOCUMENTS_DIR", scratch.getFullPathName().toRawUTF8(), 1);
    }

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
