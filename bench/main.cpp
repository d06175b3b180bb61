/*
 * Runs the selected benchmarks with JUCE initialised and the documents folder settled beforehand;
 * an unrecognised argument returns 1 before any benchmark starts.
 */
#include "tests/support/ScratchDocuments.h"
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdlib>

int main (int argc, char** argv)
{
    useScratchDocumentsUnlessSet ("orvelle-bench-documents");

    juce::ScopedJuceInitialiser_GUI juce;
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
