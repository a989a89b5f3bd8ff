/*
 * Replaces the global allocation functions so that heap allocations on the current thread can be
 * counted while a ScopedAllocationCount is open. In a normal build operator new goes through
 * allocate to the replaced malloc or to memalign, and these count before handing over to glibc.
 * Under a sanitizer the C functions stay untouched and the helpers behind operator new do the
 * counting. The counter only grows; each scope remembers its value at the start and reports the
 * difference.
 */
#include "AllocationCounter.h"

#include <cerrno>
#include <cstdlib>
#include <new>

#if ! PG_SANITIZE
// glibc's own allocator entry points. The C allocation functions are replaced
// too, not only operator new: JUCE's HeapBlock (audio buffers among others)
// allocates with malloc directly.
extern "C"
{
// The replacements below must call these names, because calling malloc from within malloc would
// recurse without end.
void* __libc_malloc (std::size_t);
void* __libc_calloc (std::size_t, std::size_t);
void* __libc_realloc (void*, std::size_t);
void* __libc_memalign (std::size_t, std::size_t);
void __libc_free (void*);
}
#endif

namespace
{
// Both are per thread, so a scope has to be opened and read on the thread whose allocations it
// measures.
thread_local bool counting = false;
thread_local std::size_t allocations = 0;

inline void noteAllocation() noexcept
{
    if (counting)
        ++allocations;
}

void* alignedAllocation (std::size_t alignment, std::size_t size) noexcept
{
    // Counted here in both builds, since neither call below passes through a replacement that
    // counts.
    noteAllocation();
#if PG_SANITIZE
    // aligned_alloc wants a size that is a non-zero multiple of the alignment.
    const std::size_t blocks = size == 0 ? 1 : (size + alignment - 1) / alignment;
    // For example, 20 bytes at alignment 16 become 2 blocks, 32 bytes.
    return std::aligned_alloc (alignment, blocks * alignment);
#else
    return __libc_memalign (alignment, size == 0 ? 1 : size);
#endif
}

void* plainAllocation (std::size_t size) noexcept
{
#if PG_SANITIZE
    // Counted here, as malloc is the sanitizer's own.
    noteAllocation();
#endif
    // Without a sanitizer this reaches the counting malloc below, so counting here too would
    // double the number. Size 0 becomes 1, as malloc may answer 0 with null, which allocate would
    // take for a failure.
    return std::malloc (size == 0 ? 1 : size);
}

void* allocate (std::size_t size, std::size_t alignment)
{
    // malloc already aligns for max_align_t; only stricter requests need the aligned path.
    void* p = alignment <= alignof (std::max_align_t) ? plainAllocation (size) : alignedAllocation (alignment, size);
    if (p == nullptr)
        throw std::bad_alloc();
    return p;
}
} // namespace

#if ! PG_SANITIZE
// Sanitizer runtimes intercept the C allocation functions themselves and must
// see every block, so under a sanitizer only operator new is counted.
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
    // Each call counts as one allocation, even when the block can be resized in place.
    noteAllocation();
    return __libc_realloc (p, size);
}

void free (void* p) { __libc_free (p); }
void* memalign (std::size_t alignment, std::size_t size) { return alignedAllocation (alignment, size); }
void* aligned_alloc (std::size_t alignment, std::size_t size) { return alignedAllocation (alignment, size); }

int posix_memalign (void** out, std::size_t alignment, std::size_t size)
{
    // Failure is reported through the return value, and *out is then left as it was.
    void* p = alignedAllocation (alignment, size);
    if (p == nullptr)
        return ENOMEM;
    *out = p;
    return 0;
}
}
#endif

void* operator new (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new[] (std::size_t size) { return allocate (size, alignof (std::max_align_t)); }
void* operator new (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocate (size, (std::size_t) a); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    // allocate reports failure by throwing, and an exception leaving a noexcept function would end
    // the program.
    try { return allocate (size, alignof (std::max_align_t)); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size, alignof (std::max_align_t)); } catch (...) { return nullptr; }
}
// One free serves all forms, as blocks from malloc and from the aligned functions are both
// released with it.
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace pg::test
{

// The old state is kept so that scopes can nest: closing an inner one leaves the outer one
// counting, and the outer total includes the inner allocations.
ScopedAllocationCount::ScopedAllocationCount() : start (allocations), wasCounting (counting) { counting = true; }
ScopedAllocationCount::~ScopedAllocationCount() { counting = wasCounting; }
std::size_t ScopedAllocationCount::count() const { return allocations - start; }

} // namespace pg::test
