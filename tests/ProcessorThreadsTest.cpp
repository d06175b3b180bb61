#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"

#include <atomic>
#include <thread>

// One thread streams blocks the way a host's audio thread does (under the callback
// lock, as the plug-in wrappers call processBlock) while this thread, the message
// thread, does everything the editor, the preset bar and the host do meanwhile.
// Run under ThreadSanitizer in CI; in a plain build it checks the output stays sound.
TEST (ProcessorThreads, StreamingWhileTheMessageThreadChangesEverything)
{
    ProcessorHarness h (44100.0, 256);
    auto& p = *h;

    juce::MemoryBlock savedState;
    p.getStateInformation (savedState);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (h.hostChannels(), 256);
        juce::MidiBuffer midi;
        juce::Random random (5);

        while (! stop.load())
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, 0.8f * (random.nextFloat() * 2.0f - 1.0f));

            {
                const juce::ScopedLock sl (p.getCallbackLock());
                p.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    if (! std::isfinite (buffer.getSample (ch, i)))
                        finite.store (false);

            // Some hosts stop processing from the audio thread itself.
            if (blocksDone.fetch_add (1) % 37 == 36)
                p.reset();
        }
    });

    const auto& parameters = p.getParameters();
    for (int round = 0; round < 40; ++round)
    {
        for (int i = 0; i < parameters.size(); ++i)
            parameters[i]->setValueNotifyingHost ((float) ((round * 7 + i * 3) % 11) / 10.0f);

        h.set (oversamplingId, (float) (round % 2));
        h.set (oversamplingTypeId, (float) (round % 3));

        juce::MemoryBlock state;
        p.getStateInformation (state);
        p.setExtraProperty (round, widthSettingId, extraNodeType);

        if (round % 8 == 3)
        {
            // What the preset bar does when it loads a preset.
            h.set (bypassId, 1.0f);
            p.setStateInformation (savedState.getData(), (int) savedState.getSize());
            for (const auto& id : p.getParameterIds())
                p.parameterChanged (id, p.getValueTreeState().getRawParameterValue (id)->load());
            p.prepareToPlay (44100.0, 256);
        }

        // The host stops and starts again.
        if (round % 8 == 5)
            p.reset();

        p.timerCallback (PluginProcessor::peakMeterTimerId);
        p.timerCallback (PluginProcessor::levelHistoryTimerId);
        EXPECT_TRUE (std::isfinite (p.getPeakLevel (0)));
        EXPECT_TRUE (std::isfinite (p.takeAverageLevel (1, 0)));
        EXPECT_TRUE (std::isfinite (p.getSubProcessor().getReductionDb (0)));

        // Give the audio thread room to run between changes.
        const int target = blocksDone.load() + 2;
        for (int spin = 0; spin < 2000 && blocksDone.load() < target; ++spin)
            std::this_thread::sleep_for (std::chrono::microseconds (100));
    }

    stop.store (true);
    audio.join();

    EXPECT_TRUE (finite.load());
    EXPECT_GT (blocksDone.load(), 40);
}

// Automation on the audio thread (as VST3 hosts deliver it) while the message thread
// switches the per-control flags and starts and stops the preset bar's timer 0, so
// ThreadSanitizer sees both sides of every value they share.
TEST (ProcessorThreads, ControlFlagsAndTheChangeTimerWhileAutomationRuns)
{
    ProcessorHarness h (44100.0, 128);
    auto& p = *h;
    auto* mix = p.getValueTreeState().getParameter (mixId);
    auto* ratio = p.getValueTreeState().getParameter (ratioId);

    std::atomic<bool> stop { false };
    std::atomic<bool> finite { true };
    std::atomic<int> blocksDone { 0 };

    std::thread audio ([&]
    {
        juce::AudioBuffer<float> buffer (h.hostChannels(), 128);
        juce::MidiBuffer midi;
        juce::Random random (9);

        for (int i = 0; ! stop.load(); ++i)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    buffer.setSample (ch, s, 0.5f * (random.nextFloat() * 2.0f - 1.0f));

            // As the VST3 wrapper does: the block's parameter changes first, then the
            // block under the callback lock.
            mix->setValueNotifyingHost ((float) (i % 10) / 10.0f);
            ratio->setValueNotifyingHost ((float) (i % 7) / 6.0f);
            {
                const juce::ScopedLock sl (p.getCallbackLock());
                p.processBlock (buffer, midi);
            }

            for (int ch = 0; ch < 2; ++ch)
                for (int s = 0; s < buffer.getNumSamples(); ++s)
                    if (! std::isfinite (buffer.getSample (ch, s)))
                        finite.store (false);
            blocksDone.fetch_add (1);
        }
    });

    const juce::String controls[] = { sidechainHpfId, inId, outId, mixId };
    for (int round = 0; round < 200; ++round)
    {
        for (const auto& id : controls)
            p.setControlFlag (id, (round + id.length()) % 2);

        if (round % 2 == 0)
            p.startTimer (PluginProcessor::presetChangeTimerId, 1000);
        else
            p.stopTimer (PluginProcessor::presetChangeTimerId);
        p.timerCallback (PluginProcessor::presetChangeTimerId);

        const int target = blocksDone.load() + 1;
        for (int spin = 0; spin < 2000 && blocksDone.load() < target; ++spin)
            std::this_thread::sleep_for (std::chrono::microseconds (50));
    }

    stop.store (true);
    audio.join();
    EXPECT_TRUE (finite.load());
    for (const auto& id : controls)
        EXPECT_EQ (p.getControlFlag (id), (199 + id.length()) % 2 != 0) << id;

    // Settled: with timer 0 stopped a change is not marked; running, it is.
    p.stopTimer (PluginProcessor::presetChangeTimerId);
    h.set (ratioId, 0.0f);
    p.setPresetChangePending (false);
    std::thread ([&] { h.set (ratioId, 4.0f); }).join();
    EXPECT_FALSE (p.isPresetChangePending());
    p.startTimer (PluginProcessor::presetChangeTimerId, 1000);
    std::thread ([&] { h.set (ratioId, 5.0f); }).join();
    EXPECT_TRUE (p.isPresetChangePending());
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 5.0f);
    p.stopTimer (PluginProcessor::presetChangeTimerId);
}

// A host prepares from a thread of its own while the message thread's timers redraw the
// texture bands (both draw from each band's generator and read its settings) and tick
// the peak meters (whose displayed values a preparation resets).
TEST (ProcessorThreads, PreparingOnAHostThreadWhileTheTextureTimersRun)
{
    ProcessorHarness h (44100.0, 256);
    auto& p = *h;
    std::atomic<bool> done { false };

    std::thread host ([&]
    {
        for (int round = 0; round < 30; ++round)
            p.prepareToPlay (round % 2 == 0 ? 48000.0 : 44100.0, 256);
        done.store (true);
    });

    int redraws = 0;
    while (! done.load() || redraws < 60)
    {
        p.timerCallback (PluginProcessor::textureHighPassTimerId);
        p.timerCallback (PluginProcessor::textureBellTimerId);
        p.timerCallback (PluginProcessor::peakMeterTimerId);
        ++redraws;
    }
    host.join();

    // Each redraw lands within the band's drift of its base gain.
    auto& sub = p.getSubProcessor();
    for (const auto* band : { &sub.textureBell, &sub.textureHighPass })
    {
        EXPECT_GE (band->getStaticGain(), band->baseGain) << band->getName();
        EXPECT_LT (band->getStaticGain(), band->baseGain * (1.0 + 0.01 * band->driftAmount)) << band->getName();
    }
}

// What a host reads right after it prepares us or restores a state, from a thread that
// is not the message thread: the latency of the setting, with no timer tick between.
namespace
{
struct LatencyCase { double sampleRate; int oversampling; int latency; };   // oversampling -1 off, else "OS Type"
}

class LatencyOnAHostThread : public ::testing::TestWithParam<LatencyCase> {};

TEST_P (LatencyOnAHostThread, IsRightWhenPreparingOrRestoringReturns)
{
    const auto c = GetParam();
    ProcessorHarness source (c.sampleRate, 512), restored (c.sampleRate, 512), activated (c.sampleRate, 512);
    source.set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
    source.set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
    ASSERT_EQ (source->getLatencySamples(), c.latency) << "the message thread reports at once";

    juce::MemoryBlock state;
    source->getStateInformation (state);

    // A state restored on a host thread (the OS setting off first, so the case changes it).
    restored.set (oversamplingId, c.oversampling < 0 ? 1.0f : 0.0f);
    int afterRestore = -1;
    std::thread ([&]
    {
        restored->setStateInformation (state.getData(), (int) state.getSize());
        afterRestore = restored->getLatencySamples();
    }).join();
    EXPECT_EQ (afterRestore, c.latency) << "right after setStateInformation";

    // A host may restore a session's state before it first prepares us.
    ScopedDocumentsRoot documents;
    PluginProcessor unprepared;
    int beforePreparing = -1;
    std::thread ([&]
    {
        unprepared.setStateInformation (state.getData(), (int) state.getSize());
        beforePreparing = unprepared.getLatencySamples();
    }).join();
    // Before any preparation the rate is unknown: type 2 takes the factor of 44.1 and 48 kHz.
    const int unpreparedLatency = c.oversampling == 2 ? 64 : c.latency;
    EXPECT_EQ (beforePreparing, unpreparedLatency) << "restored before the first prepareToPlay";

    // The setting arrives as automation does, off the message thread: that waits for the
    // timer. Then the host activates us, as it does before it streams.
    int beforeActivation = -1, afterActivation = -1;
    std::thread ([&]
    {
        activated.set (oversamplingTypeId, (float) juce::jmax (0, c.oversampling));
        activated.set (oversamplingId, c.oversampling < 0 ? 0.0f : 1.0f);
        beforeActivation = activated->getLatencySamples();
        activated->prepareToPlay (c.sampleRate, 512);
        afterActivation = activated->getLatencySamples();
    }).join();
    EXPECT_EQ (beforeActivation, 0) << "a change from another thread is left to the timer";
    EXPECT_EQ (afterActivation, c.latency) << "right after prepareToPlay";
}

INSTANTIATE_TEST_SUITE_P (Settings, LatencyOnAHostThread,
                          ::testing::Values (LatencyCase { 48000.0, -1, 0 }, LatencyCase { 44100.0, 0, 20 },
                                             LatencyCase { 48000.0, 0, 20 }, LatencyCase { 96000.0, 0, 20 },
                                             LatencyCase { 44100.0, 1, 49 }, LatencyCase { 48000.0, 1, 49 },
                                             LatencyCase { 96000.0, 1, 49 }, LatencyCase { 44100.0, 2, 64 },
                                             LatencyCase { 48000.0, 2, 64 }, LatencyCase { 96000.0, 2, 59 }),
                          [] (const auto& testCase)
                          {
                              return std::to_string ((int) testCase.param.sampleRate)
                                   + (testCase.param.oversampling < 0 ? std::string ("OsOff") : "OsType" + std::to_string (testCase.param.oversampling));
                          });
