#pragma once

#include <chrono>
#include <thread>

namespace pg::test
{

// How long a wait for another thread's work may take before the test gives up:
// generous, as the sanitizer build on a loaded machine is many times slower.
constexpr std::chrono::milliseconds threadWaitCap { 20000 };

// Checks the condition until it holds or the cap has passed, taking a step
// between checks (the caller's own work, such as a block rendered or messages
// run); whether it holds. Allocates nothing, so it can run inside a count of
// the audio path's allocations.
template <typename Condition, typename Step>
bool waitUntil (Condition&& condition, Step&& step, std::chrono::milliseconds cap = threadWaitCap)
{
    const auto until = std::chrono::steady_clock::now() + cap;

    while (! condition())
    {
        if (std::chrono::steady_clock::now() >= until)
            return false;

        step();
    }

    return true;
}

// The same, sleeping a millisecond between checks.
template <typename Condition>
bool waitUntil (Condition&& condition)
{
    return waitUntil (condition, [] { std::this_thread::sleep_for (std::chrono::milliseconds (1)); });
}

} // namespace pg::test
