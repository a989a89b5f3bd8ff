#pragma once

#include "engine/common/EngineParameters.h"
#include "engine/performance/EventExecutor.h"
#include "engine/performance/PerformanceScheduler.h"
#include "engine/strings/StringEngine.h"

#include <array>
#include <cstdint>

namespace pg
{

// The played instrument without its effects: the string engine, the scheduler
// that times the performance, and the executor that runs due events on the
// strings. The scheduler holds the performance clock and the performance
// settings; render() plays every event due in the block at its own sample and
// moves the clock past the block. Audio thread only, apart from prepare().
class Instrument
{
public:
    // The scheduler's per-block settings that EngineParameters does not carry.
    struct PerformanceSettings
    {
        bool strumMode = false;
        float strumTime = 40.0f;
        float strumDynamics = 0.5f;
        bool techniqueKeys = true;
    };

    // What setParameters did.
    struct ParameterChange
    {
        bool reset = false;          // the performance was cleared: clear what is kept beside it
        bool latencyChanged = false; // the lookahead changed (and the performance was cleared)
        int latency = 0;             // the lookahead in samples
    };

    // Where the last audition phrase is.
    struct AuditionPosition
    {
        bool scheduled = false; // false before the first phrase
        float progress = 0.0f;  // 0 .. 1
        bool over = false;      // its time has passed
    };

    // Sees every event as it is executed, with the clock time of the block's first sample.
    struct EventListener
    {
        virtual ~EventListener() = default;
        virtual void eventExecuted (const PerformanceEvent& event, std::uint64_t blockStart) = 0;
    };

    // Sets the rate and the parameters and clears the performance; returns the lookahead in samples.
    int prepare (double sampleRate, const EngineParameters& parameters, const PerformanceSettings& settings);
    // Once per block, before anything is queued. A change of strum mode, lookahead
    // or string layout clears the performance.
    ParameterChange setParameters (const EngineParameters& parameters, const PerformanceSettings& settings);
    // Silences the strings and empties the queue.
    void reset();

    // Queues a MIDI event that arrived sampleOffset samples into the block. False
    // only when the queue overflowed (the performance has then been cleared).
    bool queueEvent (PerformanceEvent event, int sampleOffset, const std::array<int, 8>& keySwitchNotes);
    // Queues an editor event one lookahead from the block start: a strike with its
    // pick noise a lookahead before it, a slide or a release of a tag. False on overflow.
    bool queueEditorEvent (PerformanceEvent event);
    // Queues the audition phrase from the block start. False on overflow.
    bool queueAudition();
    // Withdraws every queued editor event and releases the notes the editor started.
    void cancelEditorPerformance();

    // Renders one block, executing each due event at its sample, and moves the
    // clock past it. False when an editor strike found the table of editor notes
    // full: it was dropped, and the caller should cancel the editor's performance.
    bool render (float* left, float* right, int numSamples);

    // Set it only while no block is being rendered.
    void setEventListener (EventListener* listener) noexcept { eventListener = listener; }

    // Read-only views.
    const StringEngine& getEngine() const noexcept { return engine; }
    const PerformanceScheduler& getScheduler() const noexcept { return scheduler; }
    // The chord frets of the channel whose chord was played last in strum mode.
    std::array<int, maxStrings> getStrumDisplayFrets() const { return scheduler.getChordFrets (scheduler.getChordChannel()); }
    AuditionPosition getAuditionPosition() const noexcept;

    // The scheduler itself, for its own tests and benchmarks, which drive it directly.
    PerformanceScheduler& schedulerForTesting() noexcept { return scheduler; }

private:
    StringEngine engine;
    PerformanceScheduler scheduler;
    EventExecutor executor { engine };
    EventListener* eventListener = nullptr;

    // The scheduler's settings of a block: its part of the parameters and the performance settings.
    static PerformanceScheduler::Settings schedulerSettings (const EngineParameters& parameters,
                                                             const PerformanceSettings& settings) noexcept;

    std::uint64_t auditionStartTime = 0, auditionEndTime = 0, auditionCounter = 0;
};

} // namespace pg
