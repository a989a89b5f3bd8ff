#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// The Linux message loop's single step; the test binaries have no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace pg::test
{

// Runs the message loop for a while: posted messages, timers and window events.
inline void runMessagesFor (double milliseconds)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + milliseconds;

    while (juce::Time::getMillisecondCounterHiRes() < until)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
}

} // namespace pg::test
