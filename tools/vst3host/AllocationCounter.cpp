/*
 * Keeps one flag per thread and two totals shared by all threads; the note functions add to the
 * totals only where the flag is set.
 */
#include "AllocationCounter.h"

namespace
{
// Constant-initialised, so reading it inside the allocator never runs a constructor.
thread_local bool measuring = false;
} // namespace

std::atomic<long> AllocationCounter::allocationCount { 0 };
std::atomic<long> AllocationCounter::freeCount { 0 };

AllocationCounter::AllocationCounter() noexcept { measuring = true; }
// Clears the flag outright, so regions on one thread must not nest: the inner end would stop the
// outer count.
AllocationCounter::~AllocationCounter() { measuring = false; }

void AllocationCounter::clear() noexcept
{
    allocationCount.store (0);
    freeCount.store (0);
}

void AllocationCounter::noteAllocation (std::size_t) noexcept
{
    if (measuring)
        allocationCount.fetch_add (1);
}

void AllocationCounter::noteFree() noexcept
{
    if (measuring)
        freeCount.fetch_add (1);
}

#include "ReplacedAllocator.h"
