#include <gtest/gtest.h>

#include "ProcessorHarness.h"
#include "core/Identifiers.h"
#include "realtime/AllocationCounter.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace
{
enum Step { waiting, go, changed };
std::atomic<int> step { waiting };
std::atomic<bool> changedWhileTheTimerLockWasHeld { false };

// Runs inside the allocation the first start of a timer makes, with the timer lock held.
void waitForTheChange()
{
    step.store (go);
    for (int i = 0; i < 10000 && step.load() != changed; ++i)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    changedWhileTheTimerLockWasHeld.store (step.load() == changed);
}
} // namespace

// VST3 hosts deliver automation on the audio thread, so parameterChanged must not wait
// for the processor's timer lock, which the message thread holds while it allocates.
TEST (ThreadRules, ParameterChangesNeverWaitForTheTimerLock)
{
    ProcessorHarness h;
    auto& p = *h;
    step.store (waiting);
    changedWhileTheTimerLockWasHeld.store (false);

    std::thread automation ([&p]
    {
        while (step.load() != go)
            std::this_thread::yield();
        p.parameterChanged (ratioId, 3.0f);
        step.store (changed);
    });

    // The preset bar starts the preset-change timer; its first start allocates the timer under the lock.
    ASSERT_FALSE (p.isTimerRunning (PluginProcessor::presetChangeTimerId));
    AllocationCounter::callAtNextAllocation (waitForTheChange);
    p.startTimer (PluginProcessor::presetChangeTimerId, 1000);
    AllocationCounter::callAtNextAllocation (nullptr);
    automation.join();

    EXPECT_TRUE (changedWhileTheTimerLockWasHeld.load());
    EXPECT_TRUE (p.isTimerRunning (PluginProcessor::presetChangeTimerId));
    EXPECT_TRUE (p.isPresetChangePending());   // the change was marked all the same
    p.stopTimer (PluginProcessor::presetChangeTimerId);
}
