#pragma once

#include <atomic>
#include <cstddef>

// Counts the allocations and frees made on the calling thread while a region is open,
// the way pluginval does: this program exports its own operator new and delete (and,
// with glibc, malloc and free), and the plug-in's library resolves to them, so what the
// plug-in and its wrapper allocate inside process() is seen. Other threads never count.
class AllocationCounter
{
public:
    // Opens a region on this thread; the counts go on from where they were.
    AllocationCounter() noexcept;
    ~AllocationCounter();

    static long allocations() noexcept { return allocationCount.load(); }
    static long frees() noexcept { return freeCount.load(); }
    static void clear() noexcept;

    // Called by the replacement functions.
    static void noteAllocation (std::size_t size = 0) noexcept;
    static void noteFree() noexcept;

private:
    static std::atomic<long> allocationCount;
    static std::atomic<long> freeCount;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
