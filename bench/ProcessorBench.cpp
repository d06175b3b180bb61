#include <benchmark/benchmark.h>

#include "core/Identifiers.h"
#include "bench/BenchInstance.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

// The whole chain as a host runs it, reported as "core%": seconds of CPU per second
// of real-time stereo audio, times 100. Oversampling arguments: -1 off, then "OS Type"
// 0 (own 2x), 1 (framework 2x), 2 (framework 8x up to 48 kHz, 4x at 88.2 and 96 kHz).
namespace
{
using bench::Instance;

void addCoreCounter (benchmark::State& state, double audioSecondsPerIteration)
{
    state.counters["core%"] = benchmark::Counter (audioSecondsPerIteration / 100.0,
                                                  benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

std::string oversamplingLabel (int os, double rate)
{
    if (os < 0)  return "OS off";
    if (os == 0) return "own 2x";
    if (os == 1) return "framework 2x";
    return "framework " + std::string (rate <= 48000.0 ? "8x" : "4x");
}


//==============================================================================
void ProcessBlock (benchmark::State& state)
{
    const double rate = (double) state.range (0);
    const int os = (int) state.range (1);
    const int block = (int) state.range (2);

    // Past the start-up glide of the filters' coefficients: the steady state.
    Instance instance (rate, block, os);
    for (int i = 0; i < (int) rate / block; ++i)
        instance.processNext();

    for (auto _ : state)
    {
        instance.processNext();
        benchmark::ClobberMemory();
    }

    addCoreCounter (state, block / rate);
    state.SetLabel (oversamplingLabel (os, rate));
}

// On a shared machine the least disturbed of several repetitions is the best estimate.
double fastest (const std::vector<double>& v)
{
    return v.empty() ? 0.0 : *std::min_element (v.begin(), v.end());
}

void wholeChainGrid (benchmark::internal::Benchmark* b)
{
    b->ArgNames ({ "rate", "os", "block" })->ComputeStatistics ("min", fastest);
    for (const int rate : { 44100, 48000, 96000 })
        for (const int os : { -1, 0, 1, 2 })
            for (const int block : { 64, 512, 2048 })
                b->Args ({ rate, os, block });
}

BENCHMARK (ProcessBlock)->Apply (wholeChainGrid);

//==============================================================================
// Blocks of silence after one second of loud noise and a long silence: the cost per
// block must not rise once everything has decayed (no subnormal arithmetic).
void SilenceAfterNoise (benchmark::State& state)
{
    constexpr double rate = 44100.0;
    constexpr int block = 512;
    const int os = (int) state.range (0);
    const int silentSeconds = (int) state.range (1);

    Instance instance (rate, block, os);
    for (int i = 0; i < (int) rate / block; ++i)
        instance.processNext();

    juce::AudioBuffer<double> silence (4, block);
    silence.clear();
    silence.setNotClear(); // a host's zeros, not a buffer flagged as cleared
    for (int i = 0; i < (int) (silentSeconds * rate) / block; ++i)
        instance.processNext (&silence);

    for (auto _ : state)
    {
        instance.processNext (&silence);
        benchmark::ClobberMemory();
    }

    addCoreCounter (state, block / rate);
    state.SetLabel (oversamplingLabel (os, rate) + ", after " + std::to_string (silentSeconds) + " s of silence");
}

BENCHMARK (SilenceAfterNoise)
    ->ArgNames ({ "os", "silent_s" })->ComputeStatistics ("min", fastest)
    ->Args ({ -1, 0 })->Args ({ -1, 200 })
    ->Args ({ 2, 0 })->Args ({ 2, 200 });

//==============================================================================
// Stage by stage at 48 kHz, 512-sample stereo blocks, on the processor's own configured
// objects (oversampling off unless measured).
constexpr double stageRate = 48000.0;
constexpr int stageBlock = 512;

template <typename Stage>
void runStage (benchmark::State& state, Instance& instance, Stage&& stage)
{
    juce::AudioBuffer<double> main (2, stageBlock), detector (2, stageBlock);
    int position = 0;

    for (auto _ : state)
    {
        if (position + stageBlock > instance.source.getNumSamples())
            position = 0;
        for (int ch = 0; ch < 2; ++ch)
        {
            main.copyFrom (ch, 0, instance.source, ch, position, stageBlock);
            detector.copyFrom (ch, 0, instance.source, ch, position, stageBlock);
        }
        position += stageBlock;

        stage (main, detector);
        benchmark::ClobberMemory();
    }

    addCoreCounter (state, stageBlock / stageRate);
}

void StageBands (benchmark::State& state)
{
    Instance instance (stageRate, stageBlock, -1);
    auto& p = *instance.processor;
    runStage (state, instance, [&p] (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& detector)
    {
        p.getEqBand2().process (main, detector);
        p.getEqBand1().process (main, detector);
    });
}

void StageDetectorChain (benchmark::State& state)
{
    Instance instance (stageRate, stageBlock, -1);
    auto& sub = instance.processor->getSubProcessor();
    runStage (state, instance, [&sub] (juce::AudioBuffer<double>&, juce::AudioBuffer<double>& detector)
    {
        sub.processDetector (detector);
    });
}

void StageFollowerAndGain (benchmark::State& state)
{
    Instance instance (stageRate, stageBlock, -1);
    auto& compressor = *instance.processor->getSubProcessor().compressor;
    runStage (state, instance, [&compressor] (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& detector)
    {
        benchmark::DoNotOptimize (compressor.process (main, detector));
    });
}

void StageOversampling (benchmark::State& state)
{
    const int os = (int) state.range (0);
    Instance instance (stageRate, stageBlock, os);
    auto& manager = *instance.processor->getSubProcessor().oversampling;
    runStage (state, instance, [&manager] (juce::AudioBuffer<double>& main, juce::AudioBuffer<double>& detector)
    {
        const juce::dsp::AudioBlock<double> mainBlock (main);
        auto raised = manager.processSamplesUp (mainBlock, juce::dsp::AudioBlock<const double> (detector));
        benchmark::DoNotOptimize (raised.main.getChannelPointer (0));
        manager.processSamplesDown (mainBlock);
    });
    state.SetLabel (oversamplingLabel (os, stageRate));
}

BENCHMARK (StageBands)->ComputeStatistics ("min", fastest);
BENCHMARK (StageDetectorChain)->ComputeStatistics ("min", fastest);
BENCHMARK (StageFollowerAndGain)->ComputeStatistics ("min", fastest);
BENCHMARK (StageOversampling)->ComputeStatistics ("min", fastest)->ArgName ("os")->Arg (0)->Arg (1)->Arg (2);
} // namespace
