#pragma once

#include <atomic>
#include <cstddef>

// Where the C allocator can be interposed (glibc, no sanitizer runtime owning it), malloc,
// calloc, realloc and free are counted too.
#if defined (__GLIBC__) && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
 #define ORVELLE_COUNT_C_ALLOCATOR 1
#else
 #define ORVELLE_COUNT_C_ALLOCATOR 0
#endif

// Counts what the global allocation functions do on the calling thread while a
// measured region is open; other threads are never counted. The replacement
// operators of this binary report to it.
class AllocationCounter
{
public:
    // Opens a region on this thread and zeroes the counts.
    AllocationCounter() noexcept;
    // Closes it.
    ~AllocationCounter();

    void stop() noexcept;

    long allocations() const noexcept { return allocationCount.load(); }
    long frees() const noexcept { return freeCount.load(); }
    // The size of the largest single allocation in the region, in bytes.
    std::size_t largestAllocation() const noexcept { return largestSize.load(); }

    // Calls the function at the next allocation made on this thread, inside the
    // allocator: for tests that act while some code is allocating (and holds whatever
    // it holds then). The function must not allocate.
    static void callAtNextAllocation (void (*function)()) noexcept;

    // Called by the replacement operators.
    static void noteAllocation (std::size_t size = 0) noexcept;
    static void noteFree() noexcept;

private:
    static std::atomic<long> allocationCount;
    static std::atomic<long> freeCount;
    static std::atomic<std::size_t> largestSize;
    bool open = true;

    AllocationCounter (const AllocationCounter&) = delete;
    AllocationCounter& operator= (const AllocationCounter&) = delete;
};
