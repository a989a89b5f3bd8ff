#pragma once

#include "engine/PerformanceEvent.h"
#include "engine/StringTuning.h"

#include <array>
#include <cstdint>
#include <memory>

namespace pg
{

// Turns the incoming performance into one time-ordered stream of string
// events, delayed by the pre-pick lead. The queue is a fixed min-heap
// ordered by time and then push order.
//
// So far only the queue, the lead and the settings are in place;
// scheduleEvent accepts events without queuing them until the performance
// rules (pre-pick noises, technique keys, key switches, legato) are built.
class PerformanceScheduler
{
public:
    static constexpr int queueCapacity = 8192;

    PerformanceScheduler();

    int latencyForPrePick (float prePickMs) const;
    bool updateLatency (float prePickMs);
    void setSampleRate (double newSampleRate);

    void setStringLayout (int guitarRange, int stringCount);
    void setStrumSettings (bool strumMode, float strumTime, std::uint32_t seed, bool seedLock, float strumDynamics);
    void setArticulationSettings (bool articulationEnabled, int mode, int split, int slapVelocity,
                                  int popVelocity, bool techniqueKeysEnabled);

    bool scheduleEvent (PerformanceEvent& event, int sampleOffset, int allocationMode, float prePickMs,
                        bool legatoEnabled, const std::array<int, 8>& keySwitchNotes);

    bool push (PerformanceEvent& event);
    std::array<int, maxStrings> getChordFrets (int channel) const;
    void reset();

    // Heap access for the processor's block loop.
    bool isEmpty() const noexcept { return queueSize == 0; }
    const PerformanceEvent& earliest() const noexcept { return queue[0]; }
    PerformanceEvent popEarliest();

    static bool eventComesAfter (const PerformanceEvent& a, const PerformanceEvent& b) noexcept;

    std::uint64_t currentTime = 0;
    int latency = 960;

    double getSampleRate() const noexcept { return sampleRate; }
    int getQueueSize() const noexcept { return queueSize; }

private:
    void siftUpEvent (int index);
    void siftDownEvent (int index);

    std::unique_ptr<PerformanceEvent[]> queue;
    int queueSize = 0;
    double sampleRate = 48000.0;
    int guitarRange = 0;
    int stringCount = 6;
    int openNotes[maxStrings] {};
    bool articulationEnabled = false;
    bool techniqueKeysEnabled = true;
    int articulationMode = 0;
    int articulationSplit = 48;
    int slapVelocity = 90;
    int popVelocity = 115;
    std::uint64_t nextSequence = 0;
    bool strumMode = false;
    bool seedLock = true;
    float strumTime = 40.0f;
    float strumDynamics = 0.5f;
    std::uint32_t seed = 4242;
};

} // namespace pg
