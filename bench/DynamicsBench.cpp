/*
 * Times the compressor stage and the dynamic-EQ band on their own, outside the plug-in. Each
 * benchmark prepares one stage at 48 kHz for two channels and builds a fixed sine input before the
 * timed loop. Each iteration then restores the working buffer from that input, so gain changes do
 * not pile up from one pass to the next. Results are given per sample and channel, which makes
 * different block sizes comparable.
 */
#include <benchmark/benchmark.h>

#include "dsp/DynamicsProcessor.h"
#include "dsp/Z71.h"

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
    // The sine's amplitude climbs from 0.05 towards 0.95 across the block, reaching 0.5 at its
    // middle; the second channel is one radian ahead.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            detector.setSample (ch, i, (0.05 + 0.9 * (double) i / blockSize) * std::sin (0.07 * i + ch));

    juce::AudioBuffer<double> main (channels, blockSize);

    for (auto _ : state)
    {
        // This copy lies inside the timed loop, so its cost is part of the reported figure.
        main.makeCopyOf (detector, true);
        const auto reduction = lookahead ? processor.processWithLookahead (main, detector)
                                         : processor.process (main, detector);
        benchmark::DoNotOptimize (reduction);
        benchmark::ClobberMemory();
    }

    const auto sampleChannels = (double) blockSize * channels;
    // The inverted rate is seconds per sample and channel: 512 samples in two channels make 1024,
    // so an iteration of 10.24 microseconds reads as 10 ns.
    state.counters["per_sample_channel"] = benchmark::Counter (sampleChannels,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (DynamicsProcessorProcess)
    ->ArgNames ({ "block", "lookahead" })
    ->Args ({ 64, 0 })
    ->Args ({ 512, 0 })
    ->Args ({ 512, 1 });

// The dynamic-EQ band for comparison: bell, two detector filters and the RMS stages.
static void Z71Process (benchmark::State& state)
{
    const int blockSize = (int) state.range (0);
    constexpr int channels = 2;

    Z71 band;
    band.prepare ({ 48000.0, (juce::uint32) blockSize, (juce::uint32) channels });
    band.setParameter (Z71::mainFrequency, 130.155f);
    band.setParameter (Z71::threshold, -14.0f);
    band.setParameter (Z71::attack, 24.1f);
    band.setParameter (Z71::release, 5.3f);
    band.setParameter (Z71::ratio, 4.0f);
    band.setParameter (Z71::detectorLowPassFrequency, 320.31f);
    band.setParameter (Z71::detectorHighPassFrequency, 60.0f);

    juce::AudioBuffer<double> input (channels, blockSize);
    // 0.017 radians per sample is about 130 Hz at 48 kHz, next to the band's main frequency.
    for (int ch = 0; ch < channels; ++ch)
        for (int i = 0; i < blockSize; ++i)
            input.setSample (ch, i, 0.5 * std::sin (0.017 * i + ch));

    juce::AudioBuffer<double> main (channels, blockSize);

    for (auto _ : state)
    {
        main.makeCopyOf (input, true);
        band.process (main, input);
        benchmark::ClobberMemory();
    }

    state.counters["per_sample_channel"] = benchmark::Counter ((double) blockSize * channels,
                                                               benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK (Z71Process)->ArgName ("block")->Arg (512);
