#pragma once

#include <cstddef>

namespace pg::test
{

// Counts heap allocations made on the current thread while an instance lives.
// The test binary replaces the global operator new and the C allocation
// functions (JUCE's buffers use malloc) to feed it.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount() noexcept;
    ~ScopedAllocationCount();

    std::size_t count() const noexcept;

    ScopedAllocationCount (const ScopedAllocationCount&) = delete;
    ScopedAllocationCount& operator= (const ScopedAllocationCount&) = delete;

private:
    std::size_t startCount;
    bool wasCounting;
};

// Every allocation of the process, on any thread.
std::size_t allocationsSinceStart() noexcept;

} // namespace pg::test
