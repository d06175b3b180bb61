#pragma once

#include "ProcessorHarness.h"

#include <juce_events/juce_events.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

// libFuzzer's entry point, which each target defines.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

// Shared by the fuzz targets.
namespace fuzz
{
// A broken property is reported like a crash, so that libFuzzer keeps the input.
inline void check (bool holds, const char* what)
{
    if (holds)
        return;

    std::fprintf (stderr, "==ORVELLE== property broken: %s\n", what);
    std::fflush (stderr);
    std::abort();
}

// The framework set up once per process, and one prepared, seeded processor whose
// documents folder is a scratch folder of its own (deleted at exit).
struct Fixture
{
    Fixture (double sampleRate, int blockSize) : harness (sampleRate, blockSize) {}

    juce::ScopedJuceInitialiser_GUI juce;
    ProcessorHarness harness;
};

// Every parameter holds a finite normalised value in [0, 1].
inline void checkParameters (juce::AudioProcessor& processor)
{
    for (auto* parameter : processor.getParameters())
    {
        const float value = parameter->getValue();
        check (std::isfinite (value) && value >= 0.0f && value <= 1.0f, "parameter value finite and in [0, 1]");
    }
}
} // namespace fuzz
