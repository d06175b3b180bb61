/*
 * Keeps process-wide atomic totals and gates them with a thread-local flag, so that only a thread
 * with an open region adds to them. Regions must not overlap, even on different threads, because
 * opening one zeroes the totals.
 */
#include "realtime/AllocationCounter.h"

namespace
{
// Constant-initialised, so reading it inside operator new never runs a constructor.
thread_local bool measuring = false;
thread_local void (*atNextAllocation)() = nullptr;
} // namespace

std::atomic<long> AllocationCounter::allocationCount { 0 };
std::atomic<long> AllocationCounter::freeCount { 0 };
std::atomic<std::size_t> AllocationCounter::largestSize { 0 };

AllocationCounter::AllocationCounter() noexcept
{
    allocationCount.store (0);
    freeCount.store (0);
    largestSize.store (0);
    measuring = true;
}

AllocationCounter::~AllocationCounter()
{
    stop();
}

void AllocationCounter::stop() noexcept
{
    // After an explicit stop, the destructor's second one must not end a region opened since.
    if (open)
        measuring = false;
    open = false;
}

void AllocationCounter::callAtNextAllocation (void (*function)()) noexcept
{
    atNextAllocation = function;
}

void AllocationCounter::noteAllocation (std::size_t size) noexcept
{
    if (measuring)
    {
        allocationCount.fetch_add (1);
        if (size > largestSize.load())
            largestSize.store (size);
    }

    if (auto* function = atNextAllocation)
    {
        // Cleared before the call, so the function runs once and cannot be entered again from
        // inside itself.
        atNextAllocation = nullptr;
        function();
    }
}

void AllocationCounter::noteFree() noexcept
{
    if (measuring)
        freeCount.fetch_add (1);
}
