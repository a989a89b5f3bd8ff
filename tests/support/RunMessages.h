#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
// The Linux message loop's single step; the test binaries have no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace pg::test
{

// How long a wait for an event of the message loop may take before the test
// gives up: generous, as the sanitizer build on a loaded machine is many times
// slower. A wait ends as soon as its event has happened.
constexpr double messageWaitCapMs = 20000.0;

// Runs the message loop (posted messages, timers and window events) until the
// condition holds or the cap has passed; whether it holds.
inline bool runMessagesUntil (const std::function<bool()>& condition, double capMs = messageWaitCapMs)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + capMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= until)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

// Runs the message loop for a while: for a check that something does NOT
// happen, after a wait for an event that shows the machinery ran.
inline void runMessagesFor (double milliseconds)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}

} // namespace pg::test
