/*
 * Carries quit signals to the message loop through a pipe on Linux and BSD: the handler writes a
 * byte, and the loop's callback empties the pipe and calls onQuit. Elsewhere the class only stores
 * its callback.
 */
#include "processor/QuitSignalWatcher.h"

#if JUCE_LINUX || JUCE_BSD
 #include <array>
 #include <csignal>
 #include <fcntl.h>
 #include <unistd.h>
#endif

namespace pg
{

#if JUCE_LINUX || JUCE_BSD

namespace
{

constexpr std::array<int, 2> watchedSignals { SIGTERM, SIGHUP };
std::array<struct sigaction, watchedSignals.size()> previousActions {};
// At file scope because a signal handler receives no object. -1 means that no watcher is
// installed.
int pipeEnds[2] { -1, -1 };

// Only async-signal-safe work here: one byte into the pipe that the message loop watches.
void onSignal (int)
{
    const char byte = 1;
    // The result is ignored because a full pipe already holds bytes that will wake the loop.
    [[maybe_unused]] const auto written = ::write (pipeEnds[1], &byte, 1);
}

} // namespace

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested))
{
    // installed stays false here, so the destructor leaves the other watcher's pipe and handlers
    // alone.
    if (pipeEnds[0] >= 0 || ::pipe2 (pipeEnds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;

    installed = true;
    juce::LinuxEventLoop::registerFdCallback (pipeEnds[0], [this] (int fd)
    {
        char bytes[16];
        // Signals that arrive close together merge into one call. The pipe is non-blocking, so the
        // loop ends when it is empty.
        while (::read (fd, bytes, sizeof (bytes)) > 0) {}

        if (onQuit)
            onQuit();
    });

    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;

    // Installed last, when the pipe and its callback are ready.
    for (size_t i = 0; i < watchedSignals.size(); ++i)
        sigaction (watchedSignals[i], &action, &previousActions[i]);
}

QuitSignalWatcher::~QuitSignalWatcher()
{
    if (! installed)
        return;

    // Handlers go back before the pipe closes, so onSignal can't write to a closed descriptor.
    for (size_t i = 0; i < watchedSignals.size(); ++i)
        sigaction (watchedSignals[i], &previousActions[i], nullptr);

    juce::LinuxEventLoop::unregisterFdCallback (pipeEnds[0]);
    ::close (pipeEnds[0]);
    ::close (pipeEnds[1]);
    pipeEnds[0] = pipeEnds[1] = -1;
}

#else

QuitSignalWatcher::QuitSignalWatcher (std::function<void()> onQuitRequested) : onQuit (std::move (onQuitRequested)) {}
QuitSignalWatcher::~QuitSignalWatcher() = default;

#endif

} // namespace pg
