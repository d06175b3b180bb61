#include "dsp/AdaptiveEnvelopeFollower.h"
#include "dsp/LevelDetector.h"
#include "dsp/MultiModeFilter.h"

#include <benchmark/benchmark.h>

#include <cmath>

// Per-sample cost of the DSP primitives: items processed are samples of one channel,
// so the reported time per item is the cost of one sample.

namespace
{
    constexpr int blockSize = 512;

    juce::AudioBuffer<double> noiseBuffer (int channels)
    {
        juce::AudioBuffer<double> buffer (channels, blockSize);
        juce::Random random (1);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < blockSize; ++i)
                buffer.setSample (ch, i, random.nextDouble() * 0.5 - 0.25);
        return buffer;
    }

    // A peak filter whose targets change every block, so every coefficient glides on
    // every sample (the path a modulated bell takes).
    void GlidingBiquad (benchmark::State& state)
    {
        MultiModeFilter filter (MultiModeFilter::peak);
        filter.prepare ({ 48000.0, (juce::uint32) blockSize, 1 });
        filter.setGain (2.0, 0.0);
        auto buffer = noiseBuffer (1);
        bool high = false;

        for (auto _ : state)
        {
            high = ! high;
            filter.setFrequency (high ? 1200.0f : 800.0f, 0.0f);
            filter.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The same filter once the glide has ended: the plain recurrence.
    void SettledBiquad (benchmark::State& state)
    {
        MultiModeFilter filter (MultiModeFilter::peak);
        filter.prepare ({ 48000.0, (juce::uint32) blockSize, 1 });
        filter.setFrequency (1000.0f, 0.0f);
        filter.setGain (2.0, 0.0);
        auto buffer = noiseBuffer (1);

        for (int i = 0; i < 100; ++i)
        {
            buffer.clear();
            filter.process (buffer);
        }

        buffer = noiseBuffer (1);

        for (auto _ : state)
        {
            filter.process (buffer);
            benchmark::DoNotOptimize (buffer.getReadPointer (0));
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    // The compressor's use: one adaptation per block, one follower step per sample.
    void AdaptiveFollower (benchmark::State& state)
    {
        AdaptiveEnvelopeFollower follower;
        follower.mode = (int) state.range (0);
        follower.prepare ({ 48000.0, (juce::uint32) blockSize, 1 });
        follower.adaptAttack = true;
        follower.adaptRelease = true;
        const auto buffer = noiseBuffer (1);
        const double* samples = buffer.getReadPointer (0);

        for (auto _ : state)
        {
            follower.adaptTimes (samples, blockSize);
            double sum = 0.0;
            for (int i = 0; i < blockSize; ++i)
                sum += follower.processSample (0, samples[i]);
            follower.snapToZero();
            benchmark::DoNotOptimize (sum);
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }

    void RmsLevelDetector (benchmark::State& state)
    {
        LevelDetector detector;
        detector.prepare ({ 48000.0, (juce::uint32) blockSize, 1 });
        const auto buffer = noiseBuffer (1);
        const double* samples = buffer.getReadPointer (0);

        for (auto _ : state)
        {
            double sum = 0.0;
            for (int i = 0; i < blockSize; ++i)
                sum += detector.process (samples[i]);
            benchmark::DoNotOptimize (sum);
        }

        state.SetItemsProcessed (state.iterations() * blockSize);
    }
}

BENCHMARK (GlidingBiquad);
BENCHMARK (SettledBiquad);
BENCHMARK (AdaptiveFollower)->ArgName ("mode")->Arg (0)->Arg (1);
BENCHMARK (RmsLevelDetector);
