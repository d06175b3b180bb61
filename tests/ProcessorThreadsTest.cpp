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
            p.stopTimer (0);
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
    p.stopTimer (0);
    h.set (ratioId, 0.0f);
    p.setPresetChangePending (false);
    std::thread ([&] { h.set (ratioId, 4.0f); }).join();
    EXPECT_FALSE (p.isPresetChangePending());
    p.startTimer (PluginProcessor::presetChangeTimerId, 1000);
    std::thread ([&] { h.set (ratioId, 5.0f); }).join();
    EXPECT_TRUE (p.isPresetChangePending());
    EXPECT_FLOAT_EQ (p.getMirroredValue (ratioId), 5.0f);
    p.stopTimer (0);
}
