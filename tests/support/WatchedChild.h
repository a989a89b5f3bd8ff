#pragma once

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <functional>
#include <vector>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pg::test
{

// Runs work in a forked child that reports one byte per finished step through
// a pipe. When no byte comes for `patience` the parent kills the child: a step
// that never returns fails the test at that step instead of hanging the run.
// The child must not use the test framework's assertions; the parent checks
// the bytes. (Not a timing check: patience is many times any step's cost.)
struct ChildReport
{
    std::vector<std::uint8_t> bytes; // one per step that returned, in order
    bool finished = false;           // the child returned from work and exited
    bool killed = false;             // it stopped reporting and was killed
    int signal = 0;                  // the signal that ended it when it was not killed (a crash)
};

using ReportStep = std::function<void (std::uint8_t)>;

inline ChildReport runWatched (const std::function<void (const ReportStep&)>& work,
                               std::chrono::milliseconds patience = std::chrono::seconds (30))
{
    ChildReport report;
    int fds[2];
    if (pipe (fds) != 0)
        return report;

    const pid_t child = fork();
    if (child < 0)
    {
        close (fds[0]);
        close (fds[1]);
        return report;
    }
    if (child == 0)
    {
        close (fds[0]);
        const ReportStep step = [fd = fds[1]] (std::uint8_t b) {
            while (write (fd, &b, 1) < 0 && errno == EINTR) {}
        };
        work (step);
        _exit (0); // no static destructors: the parent's objects are not the child's to end
    }

    close (fds[1]);
    for (;;)
    {
        pollfd p { fds[0], POLLIN, 0 };
        const int ready = poll (&p, 1, (int) patience.count());
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
        {
            kill (child, SIGKILL);
            report.killed = true;
            break;
        }
        std::uint8_t buffer[4096];
        const auto n = read (fds[0], buffer, sizeof (buffer));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the child closed its end: it exited
        report.bytes.insert (report.bytes.end(), buffer, buffer + n);
    }
    close (fds[0]);

    int status = 0;
    while (waitpid (child, &status, 0) < 0 && errno == EINTR) {}
    report.finished = ! report.killed && WIFEXITED (status) && WEXITSTATUS (status) == 0;
    if (! report.killed && WIFSIGNALED (status))
        report.signal = WTERMSIG (status);
    return report;
}

} // namespace pg::test
