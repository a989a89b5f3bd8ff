/*
 * Replaces the C allocation functions and the global new and delete operators with versions that
 * count a request and pass it to glibc. A request adds to a process-wide total and, while the
 * calling thread has its flag set, to that thread's own counter. ScopedAllocationCount sets the
 * flag and reports how far the counter has moved since it was built.
 */
#include "AllocationCounter.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

// glibc's own allocator entry points, so the replacements below can count and
// then forward. JUCE's HeapBlock allocates with malloc directly, so counting
// operator new alone would miss most audio buffers.
extern "C"
{
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}

namespace
{
// Both thread variables have constant initialisers, so touching them inside malloc runs no
// constructor that could allocate.
thread_local bool countingThisThread = false;
thread_local std::size_t allocationsThisThread = 0;
std::atomic<std::size_t> allocationsInProcess { 0 };

inline void noteAllocation() noexcept
{
    // Relaxed order is enough, as the total is only a number and no other data is published
    // through it.
    allocationsInProcess.fetch_add (1, std::memory_order_relaxed);
    if (countingThisThread)
        ++allocationsThisThread;
}

void* alignedAllocation (std::size_t alignment, std::size_t size) noexcept
{
    noteAllocation();
    // Zero bytes become one, so that a null result can only mean failure.
    return __libc_memalign (alignment, size == 0 ? 1 : size);
}

void* newOrThrow (std::size_t size)
{
    // This reaches the malloc defined below, which does the counting. Counting here as well would
    // record one new as two allocations.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* alignedNewOrThrow (std::size_t size, std::align_val_t a)
{
    if (void* p = alignedAllocation ((std::size_t) a, size))
        return p;
    throw std::bad_alloc();
}
} // namespace

extern "C"
{
void* malloc (std::size_t size)
{
    noteAllocation();
    return __libc_malloc (size);
}

void* calloc (std::size_t count, std::size_t size)
{
    noteAllocation();
    return __libc_calloc (count, size);
}

void* realloc (void* p, std::size_t size)
{
    // Calls are counted, not blocks, so a resize that stays in place still adds one.
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p) { __libc_free (p); }

void* memalign (std::size_t alignment, std::size_t size) { return alignedAllocation (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { return alignedAllocation (alignment, size); }

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    void* p = alignedAllocation (alignment, size);
    // Failure is reported by the return value, and the caller's pointer is left as it was.
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}

void* operator new (std::size_t size) { return newOrThrow (size); }
void* operator new[] (std::size_t size) { return newOrThrow (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept { return std::malloc (size == 0 ? 1 : size); }
void* operator new (std::size_t size, std::align_val_t a) { return alignedNewOrThrow (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return alignedNewOrThrow (size, a); }
void* operator new (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return alignedAllocation ((std::size_t) a, size); }
void* operator new[] (std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return alignedAllocation ((std::size_t) a, size); }

// The delete forms can ignore size and alignment, because plain and aligned blocks alike come from
// glibc's allocator and go back through the same free.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete[] (void* p, const std::nothrow_t&) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace pg::test
{

// Keeping the old flag lets instances nest. If an outer one starts at 0 and an inner one at 3, two
// more allocations give 2 for the inner and 5 for the outer, which goes on counting after the
// inner ends.
ScopedAllocationCount::ScopedAllocationCount() noexcept
    : startCount (allocationsThisThread), wasCounting (countingThisThread)
{
    countingThisThread = true;
}

ScopedAllocationCount::~ScopedAllocationCount() { countingThisThread = wasCounting; }

// Reads the calling thread's counter, so it must be called on the thread that built the object.
std::size_t ScopedAllocationCount::count() const noexcept { return allocationsThisThread - startCount; }

std::size_t allocationsSinceStart() noexcept { return allocationsInProcess.load(); }

} // namespace pg::test
