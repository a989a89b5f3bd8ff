#pragma once

#include <juce_events/juce_events.h>

#include <functional>

namespace pg
{

// Turns the signals that ask a program to end (SIGTERM, SIGHUP) into a call on
// the message thread, so that the standalone program ends through its own quit
// and saves its state instead of being cut off. (The framework already treats
// SIGINT as a quit.) One watcher at a time; the previous handlers come back
// when it is deleted. Does nothing where there is no Linux event loop.
class QuitSignalWatcher
{
public:
    explicit QuitSignalWatcher (std::function<void()> onQuitRequested);
    ~QuitSignalWatcher();

private:
    std::function<void()> onQuit;
    bool installed = false;

    JUCE_DECLARE_NON_COPYABLE (QuitSignalWatcher)
};

} // namespace pg
