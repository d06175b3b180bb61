/*
 * Sends the operators new and delete through a few helpers down to the C allocator, and reports
 * each request at one level only. When the C functions are interposed they do the reporting and
 * the helpers stay silent; otherwise the helpers report and the library's own malloc and free are
 * used. The counter's two functions must not allocate or free themselves, since that would lead
 * straight back into them.
 */
#pragma once

// Every global allocation and deallocation function, replaced by ones that report to
// `AllocationCounter::noteAllocation (std::size_t)` and `AllocationCounter::noteFree()`.
// Include it in exactly one source file of a program, after the counter's declaration.

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <new>

// Where the C allocator can be interposed (glibc, no sanitizer runtime owning it), malloc,
// calloc, realloc and free are counted too.
#ifndef ORVELLE_COUNT_C_ALLOCATOR
 #if defined (__GLIBC__) && ! defined (__SANITIZE_THREAD__) && ! defined (__SANITIZE_ADDRESS__)
  #define ORVELLE_COUNT_C_ALLOCATOR 1
 #else
  // __GLIBC__ comes from the C library's headers, not from the compiler, so the includes above
  // must stay ahead of this test. A build can also set the macro itself and skip the choice.
  #define ORVELLE_COUNT_C_ALLOCATOR 0
 #endif
#endif

// JUCE's HeapBlock (AudioBuffer, Array, ...) takes its memory from malloc, not operator
// new, so with glibc the C allocator is interposed as well; the operators then count
// through it.
#if ORVELLE_COUNT_C_ALLOCATOR
extern "C"
{
// glibc's own entry points, declared by hand. The replacements below must call these, because
// calling malloc or free by name from inside them would recurse.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);

void* malloc (std::size_t size)
{
    // Noted before the attempt, so a request that fails is counted too.
    AllocationCounter::noteAllocation (size);
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    AllocationCounter::noteAllocation (count * size);
    // The two factors are passed on unmultiplied, so the library's own overflow check still
    // applies.
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Any realloc may move the block: count it as both.
    AllocationCounter::noteAllocation (size);
    // With a null p realloc acts as malloc, so no free is noted.
    if (p != nullptr)
        AllocationCounter::noteFree();
    return __libc_realloc (p, size);
}

// aligned_alloc and posix_memalign both come through here, which gives each of them exactly one
// count.
void* memalign (std::size_t alignment, std::size_t size)
{
    AllocationCounter::noteAllocation (size);
    return __libc_memalign (alignment, size);
}

void* aligned_alloc (std::size_t alignment, std::size_t size)
{
    return memalign (alignment, size);
}

// Failure is told by the return value, and *result is then left untouched.
int posix_memalign (void** result, std::size_t alignment, std::size_t size)
{
    void* p = memalign (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *result = p;
    return 0;
}

void free (void* p)
{
    // Freeing null releases nothing; counting it would upset the balance between allocations and
    // frees.
    if (p != nullptr)
        AllocationCounter::noteFree();
    __libc_free (p);
}
}
#endif

namespace
{
void* allocate (std::size_t size)
{
   #if ! ORVELLE_COUNT_C_ALLOCATOR
    AllocationCounter::noteAllocation (size);
   #endif
    // malloc may answer a zero size with null, which allocateOrThrow would take for exhausted
    // memory, so at least one byte is requested. For new char[0] the interposed malloc therefore
    // notes 1, while the count above notes 0.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
   #if ! ORVELLE_COUNT_C_ALLOCATOR
    AllocationCounter::noteAllocation (size);
   #endif
    // posix_memalign wants at least the size of a pointer: with 8-byte pointers an alignment of 4
    // becomes 8, while 64 stays 64.
    const auto align = std::max ((std::size_t) alignment, sizeof (void*));
    void* p = nullptr;
    return posix_memalign (&p, align, size == 0 ? 1 : size) == 0 ? p : nullptr;
}

// Serves plain and aligned memory alike, since free accepts what malloc and posix_memalign return.
void release (void* p) noexcept
{
   #if ! ORVELLE_COUNT_C_ALLOCATOR
    if (p != nullptr)
        AllocationCounter::noteFree();
   #endif
    std::free (p);
}

void* allocateOrThrow (std::size_t size)
{
    if (void* p = allocate (size))
        return p;
    throw std::bad_alloc();
}

void* allocateAlignedOrThrow (std::size_t size, std::align_val_t alignment)
{
    if (void* p = allocateAligned (size, alignment))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size)                                                  { return allocateOrThrow (size); }
void* operator new[] (std::size_t size)                                                { return allocateOrThrow (size); }
// The nothrow forms call the helper without the throwing wrapper: they are noexcept, so a
// bad_alloc here would end the process, and callers get null instead.
void* operator new (std::size_t size, const std::nothrow_t&) noexcept                  { return allocate (size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept                { return allocate (size); }
void* operator new (std::size_t size, std::align_val_t a)                              { return allocateAlignedOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a)                            { return allocateAlignedOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept   { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned (size, a); }

// Size and alignment arguments are dropped, as free needs only the pointer. All forms end in
// release, so memory from any operator new above can go through whichever form the compiler picks.
void operator delete (void* p) noexcept                                                { release (p); }
void operator delete[] (void* p) noexcept                                              { release (p); }
void operator delete (void* p, std::size_t) noexcept                                   { release (p); }
void operator delete[] (void* p, std::size_t) noexcept                                 { release (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept                         { release (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept                       { release (p); }
void operator delete (void* p, std::align_val_t) noexcept                              { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept                            { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept                 { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept               { release (p); }
void operator delete (void* p, std::align_val_t, const std::nothrow_t&) noexcept       { release (p); }
void operator delete[] (void* p, std::align_val_t, const std::nothrow_t&) noexcept     { release (p); }
