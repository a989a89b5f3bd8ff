/*
 * Holds timed events in a binary min-heap together with the settings that go with them. push
 * stamps an event with a sequence number and sifts it up from the last slot, and popEarliest takes
 * the root and sifts the moved last element down. Changing the latency, the string layout or the
 * strum mode goes through reset, which drops everything still queued. The setters replace
 * non-finite numbers with defaults and clamp the rest, except the articulation values, which are
 * stored as given.
 */
#include "engine/PerformanceScheduler.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pg
{

PerformanceScheduler::PerformanceScheduler()
    : queue (new PerformanceEvent[queueCapacity])
{
    openStringNotes (openNotes, guitarRange, stringCount);
}

// Rounds up, so the lead is never shorter than requested: 20 ms at 48000 Hz gives 960 samples, and
// 0.01 ms gives 1 rather than 0. A non-finite time counts as 20 ms.
int PerformanceScheduler::latencyForPrePick (float prePickMs) const
{
    const double ms = std::isfinite (prePickMs) ? std::clamp ((double) prePickMs, 0.0, 80.0) : 20.0;
    return (int) std::ceil (ms * sampleRate * 0.001);
}

bool PerformanceScheduler::updateLatency (float prePickMs)
{
    const int newLatency = latencyForPrePick (prePickMs);
    if (newLatency == latency)
        return false;
    latency = newLatency;
    reset();
    return true;
}

// Leaves latency at its old sample count, so updateLatency must run afterwards for the lead to
// match the new rate.
void PerformanceScheduler::setSampleRate (double newSampleRate)
{
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 44100.0;
}

void PerformanceScheduler::setStringLayout (int newRange, int newCount)
{
    newRange = std::clamp (newRange, 0, 2);
    newCount = std::clamp (newCount, 1, maxStrings);
    // Compared after clamping, so repeating an out-of-range request, such as 0 strings twice, does
    // not empty the queue a second time.
    if (newRange == guitarRange && newCount == stringCount)
        return;
    guitarRange = newRange;
    stringCount = newCount;
    openStringNotes (openNotes, guitarRange, stringCount);
    reset();
}

void PerformanceScheduler::setStrumSettings (bool newStrumMode, float newStrumTime, std::uint32_t newSeed,
                                             bool newSeedLock, float newStrumDynamics)
{
    strumDynamics = std::isfinite (newStrumDynamics) ? std::clamp (newStrumDynamics, 0.0f, 1.0f) : 0.5f;
    strumTime = std::isfinite (newStrumTime) ? std::clamp (newStrumTime, 8.0f, 160.0f) : 40.0f;
    seed = newSeed;
    seedLock = newSeedLock;
    if (newStrumMode != strumMode)
    {
        strumMode = newStrumMode;
        reset();
    }
}

void PerformanceScheduler::setArticulationSettings (bool enabled, int mode, int split, int slap, int pop,
                                                    bool techniqueKeys)
{
    articulationEnabled = enabled;
    articulationMode = mode;
    articulationSplit = split;
    slapVelocity = slap;
    popVelocity = pop;
    techniqueKeysEnabled = techniqueKeys;
}

bool PerformanceScheduler::scheduleEvent (PerformanceEvent&, int, int, float, bool, const std::array<int, 8>&)
{
    return true;
}

bool PerformanceScheduler::eventComesAfter (const PerformanceEvent& a, const PerformanceEvent& b) noexcept
{
    // The sequence breaks ties, because a heap alone does not keep push order: of two events at
    // time 100 with sequences 3 and 4, 3 leaves first.
    return a.time > b.time || (a.time == b.time && a.sequence > b.sequence);
}

bool PerformanceScheduler::push (PerformanceEvent& event)
{
    // A full queue loses its whole contents as well as the new event, and the false return is the
    // caller's only sign of it.
    if (queueSize >= queueCapacity)
    {
        reset();
        return false;
    }
    event.sequence = nextSequence++;
    queue[queueSize] = event;
    siftUpEvent (queueSize++);
    return true;
}

// The queue must not be empty; check isEmpty first, since the size is decremented unconditionally.
PerformanceEvent PerformanceScheduler::popEarliest()
{
    PerformanceEvent first = queue[0];
    queue[0] = queue[--queueSize];
    if (queueSize > 0)
        siftDownEvent (0);
    return first;
}

void PerformanceScheduler::siftUpEvent (int index)
{
    while (index > 0)
    {
        const int parent = (index - 1) / 2;
        if (! eventComesAfter (queue[parent], queue[index]))
            break;
        std::swap (queue[parent], queue[index]);
        index = parent;
    }
}

void PerformanceScheduler::siftDownEvent (int index)
{
    for (;;)
    {
        const int left = 2 * index + 1;
        if (left >= queueSize)
            return;
        const int right = left + 1;
        int first = left;
        // Pick the earlier child, because swapping up the later one would place it above a sibling
        // that should leave before it.
        if (right < queueSize && eventComesAfter (queue[left], queue[right]))
            first = right;
        if (! eventComesAfter (queue[index], queue[first]))
            return;
        std::swap (queue[index], queue[first]);
        index = first;
    }
}

std::array<int, maxStrings> PerformanceScheduler::getChordFrets (int) const
{
    std::array<int, maxStrings> frets;
    frets.fill (-1);
    return frets;
}

void PerformanceScheduler::reset()
{
    // Old entries stay in the array but are unreachable. Numbering may restart at 0 because no
    // queued event is left to compare with.
    queueSize = 0;
    currentTime = 0;
    nextSequence = 0;
}

} // namespace pg
