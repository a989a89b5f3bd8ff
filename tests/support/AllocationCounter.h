#pragma once

#include <cstddef>

namespace pg::test
{

// Counts heap allocations made by the current thread while a scope is open.
// The test binary that links AllocationCounter.cpp replaces the global
// operator new and the C allocation functions, so every allocation on that
// thread is seen.
class ScopedAllocationCount
{
public:
    ScopedAllocationCount();
    ~ScopedAllocationCount();
    std::size_t count() const;

private:
    std::size_t start;
    bool wasCounting;
};

} // namespace pg::test
