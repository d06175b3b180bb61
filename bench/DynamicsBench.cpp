#include <benchmark/benchmark.h>

#include "dsp/DynamicsProcessor.h"

#include <cmath>

// Cost of the compressor stage per sample and channel: one follower step, the
// soft-knee curve and the clamp, on a stereo programme-like signal that moves
// through the knee so that every branch of the curve is taken.
static void DynamicsProcessorProcess (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    const bool lookahead = state.range (1) != 0;
    constexpr int channels = 2;

    DynamicsProcessor processor ("processor1");
    processor.thresholdDb = -14.0;
    processor.ratio = 2.157377;
    processor.kneeWidthDb = 12.0;
    processor.attack = 10.0;
    processor.release = 200.0;
    processor.prepare ({ 48000.0, (juce::uint32) blockSize, (juce::uint32) channels });

    juce::AudioBuffer<double> detector (channels, blockSize);
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            detector.setSample (ch, i, (0.05 + 0.9 * (double) i / blockSize) * std::sin (0.07 * i + ch));

    juce::AudioBuffer<double> main (channels, blockSize);

    for (auto _ : state)
    {
        main.makeCopyOf (detector, true);
        const auto reduction = lookahead ? processor.processWithLookahead (main, detector)
                                         : processor.process (main, detector);
        benchmark::DoNotOptimize (reduction);
        benchmark::ClobberMemory();
    }

    const auto sampleChannels = (double) blockSize * channels;
    state.counters["per_sample_channel"] = benchmark::Counter (sampleChannels,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (DynamicsProcessorProcess)
    ->ArgNames ({ "block", "lookahead" })
    ->Args ({ 64, 0 })
    ->Args ({ 512, 0 })
    ->Args ({ 512, 1 });
