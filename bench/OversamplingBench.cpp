#include <benchmark/benchmark.h>

#include "dsp/OversamplingManager.h"

#include <cmath>

namespace
{
// One iteration is one second of stereo audio in 512-sample blocks, through a callback that
// only touches the raised-rate samples, so the time is the manager's own cost.
void oversamplingPerSecond (benchmark::State& state)
{
    const int type = (int) state.range (0);
    const double rate = (double) state.range (1);
    constexpr int blockSize = 512;

    OversamplingManager manager;
    manager.type = type;
    manager.enabled = true;
    manager.prepare ({ rate, (juce::uint32) blockSize, 2 });

    juce::AudioBuffer<double> main (2, blockSize), detector (2, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            detector.setSample (c, i, 0.5 * std::sin (0.05 * i + c));

    const int blocksPerSecond = (int) std::ceil (rate / blockSize);

    for (auto _ : state)
    {
        for (int block = 0; block < blocksPerSecond; ++block)
        {
            main.makeCopyOf (detector, true);
            const juce::dsp::AudioBlock<double> mainBlock (main);
            auto raised = manager.processSamplesUp (mainBlock, juce::dsp::AudioBlock<const double> (detector));
            benchmark::DoNotOptimize (raised.main.getChannelPointer (0));
            manager.processSamplesDown (mainBlock);
        }
        benchmark::ClobberMemory();
    }

    const int factor = type == 0 ? 2 : 1 << manager.getStageIndex();
    state.SetLabel ((type == 0 ? "own " : "framework ") + std::to_string (factor) + "x at "
                    + std::to_string ((int) rate) + " Hz");
}
} // namespace

BENCHMARK (oversamplingPerSecond)
    ->ArgNames ({ "type", "rate" })
    ->Args ({ 0, 48000 })    // own 2x
    ->Args ({ 1, 48000 })    // 2x
    ->Args ({ 2, 96000 })    // 4x
    ->Args ({ 2, 48000 })    // 8x
    ->Unit (benchmark::kMillisecond);

namespace
{
// What a switch, a resumed host bypass or the host's reset costs the thread it runs on:
// every oversampler and the three one-second delay lines emptied.
void managerReset (benchmark::State& state)
{
    OversamplingManager manager;
    manager.prepare ({ (double) state.range (0), 512, 2 });
    juce::AudioBuffer<double> block (2, 512);

    for (auto _ : state)
    {
        // Used since the last reset, as in a session (an unused ring is already empty).
        state.PauseTiming();
        for (int line = 0; line < OversamplingManager::numDelayLines; ++line)
        {
            block.clear();
            block.setSample (0, 0, 1.0);
            manager.getDelayLine (line).processBlock (block);
        }
        state.ResumeTiming();

        manager.reset();
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK (managerReset)->ArgName ("rate")->Arg (48000)->Arg (192000)->Unit (benchmark::kMicrosecond);
