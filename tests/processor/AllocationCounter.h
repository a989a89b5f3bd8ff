#pragma once

#include <cstddef>

namespace pg::test
{

// Counts the heap allocations made on the calling thread while it is alive
// (the test binary replaces the global operator new). Other threads, such as
// JUCE's timer thread, are not counted.
class AllocationCounter
{
public:
    AllocationCounter() noexcept;
    ~AllocationCounter();

    std::size_t count() const noexcept;

private:
    std::size_t start;
    bool wasCounting;
};

} // namespace pg::test
