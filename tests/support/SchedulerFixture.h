/*
 * Lets scheduler tests change settings, queue events and inspect or play the result without a
 * processor. The free helpers edit a copy of the scheduler's current settings and hand it back
 * whole. The fixture owns an instrument and works on that instrument's scheduler, so an event
 * queued through it can be read in place, popped off, or executed by rendering. The fixture's own
 * mode, pre-pick time and legato are written over the scheduler's before each event it schedules.
 */
#pragma once

#include "engine/common/StringLayout.h"
#include "engine/performance/Instrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

namespace pg::test
{

// Changes some of a scheduler's settings, as a new block's settings would.
template <typename Change>
PerformanceScheduler::SettingsChange changeSettings (PerformanceScheduler& scheduler, Change change)
{
    // Starting from the current settings keeps the fields that the change does not touch, so
    // successive helper calls add up.
    auto settings = scheduler.getSettings();
    change (settings);
    return scheduler.setSettings (settings);
}

inline void setStrumSettings (PerformanceScheduler& scheduler, bool strumMode, float strumTime, std::uint32_t seed,
                              bool seedLock, float strumDynamics)
{
    changeSettings (scheduler, [&] (PerformanceScheduler::Settings& s) {
        s.strumMode = strumMode;
        s.strumTime = strumTime;
        s.seed = seed;
        s.seedLock = seedLock;
        s.strumDynamics = strumDynamics;
    });
}

inline void setStringLayout (PerformanceScheduler& scheduler, int guitarRange, int stringCount)
{
    changeSettings (scheduler, [&] (PerformanceScheduler::Settings& s) {
        s.layout.guitarRange = guitarRange;
        s.layout.stringCount = stringCount;
    });
}

inline void setArticulationSettings (PerformanceScheduler& scheduler, bool enabled, int mode, int split,
                                     int slapVelocity, int popVelocity, bool techniqueKeys)
{
    changeSettings (scheduler, [&] (PerformanceScheduler::Settings& s) {
        s.articulationEnabled = enabled;
        s.articulationMode = mode;
        s.articulationSplit = split;
        s.slapVelocity = slapVelocity;
        s.popVelocity = popVelocity;
        s.techniqueKeys = techniqueKeys;
    });
}

// The scheduler of an instrument at 48 kHz with the 20 ms pre-pick lead, fed
// events as the processor feeds them, with the queue's content at hand.
class SchedulerFixture : public ::testing::Test
{
protected:
    using Type = PerformanceEvent::Type;
    static constexpr std::array<int, 8> defaultKeySwitches { 0, 1, 2, 3, 4, 5, 6, 7 };

    // The scheduler belongs to the instrument, so s is valid only after this has run and only
    // while that instrument lives.
    void SetUp() override
    {
        instrument = std::make_unique<Instrument>();
        EngineParameters parameters;
        parameters.prePickMs = 20.0f;
        instrument->prepare (48000.0, parameters, {});
        s = &instrument->schedulerForTesting();
    }

    // Schedules an event with the fixture's allocation mode, pre-pick time and legato.
    bool schedule (PerformanceEvent& e, int offset)
    {
        // Applied on every call, so a test can assign mode, prePickMs or legato between two
        // events. A value set for these three through changeSettings lasts only until the next
        // call here; other settings stay.
        changeSettings (*s, [this] (PerformanceScheduler::Settings& settings) {
            settings.layout.allocationMode = mode;
            settings.prePickMs = prePickMs;
            settings.legato = legato;
        });
        return s->scheduleEvent (e, offset, keySwitches);
    }
    bool send (int type, int note, int offset, float amount = 0.8f, int channel = 1, int string = -1)
    {
        PerformanceEvent e;
        e.type = type;
        e.channel = channel;
        e.note = note;
        e.amount = amount;
        e.string = string;
        return schedule (e, offset);
    }
    // String comes before channel here, the reverse of send: on (60, 0, 0.8f, 2) asks for string 2
    // on channel 1.
    bool on (int note, int offset = 0, float velocity = 0.8f, int string = -1, int channel = 1)
    {
        return send (Type::noteOn, note, offset, velocity, channel, string);
    }
    bool off (int note, int offset = 0, int channel = 1) { return send (Type::noteOff, note, offset, 0.0f, channel); }

    // Everything queued, in time order; the queue is empty afterwards.
    std::vector<PerformanceEvent> drain()
    {
        // Popping bypasses rendering, so the instrument does not execute these events.
        std::vector<PerformanceEvent> out;
        while (! s->isEmpty())
            out.push_back (s->popEarliest());
        return out;
    }
    // The queue's content in its own (heap) order, left in place.
    std::vector<PerformanceEvent> queued() const
    {
        std::vector<PerformanceEvent> out;
        for (int i = 0; i < s->getQueueSize(); ++i)
            out.push_back (s->eventAt (i));
        return out;
    }
    static std::vector<PerformanceEvent> ofType (const std::vector<PerformanceEvent>& events, int type)
    {
        std::vector<PerformanceEvent> out;
        for (const auto& e : events)
            if (e.type == type)
                out.push_back (e);
        return out;
    }
    // The first match in heap order, which need not be the earliest, or null. The pointer refers
    // into the queue, so read it before scheduling, popping or rendering again.
    const PerformanceEvent* findQueued (int type, int note) const
    {
        for (int i = 0; i < s->getQueueSize(); ++i)
            if (s->eventAt (i).type == type && s->eventAt (i).note == note)
                return &s->eventAt (i);
        return nullptr;
    }
    int countQueued (int type) const
    {
        int count = 0;
        for (int i = 0; i < s->getQueueSize(); ++i)
            count += s->eventAt (i).type == type ? 1 : 0;
        return count;
    }
    // Plays the instrument block by block up to time, executing what falls due.
    void playUntil (std::uint64_t time)
    {
        constexpr int blockSize = 512;
        float left[blockSize], right[blockSize];
        // The last block is shortened so the clock stops exactly at time: from 0 to 1200 the
        // blocks are 512, 512 and 176 samples. The loop condition keeps the unsigned difference
        // from wrapping, and a time already reached renders nothing.
        while (s->getCurrentTime() < time)
            instrument->render (left, right, (int) std::min<std::uint64_t> (blockSize, time - s->getCurrentTime()));
    }

    std::unique_ptr<Instrument> instrument;
    PerformanceScheduler* s = nullptr;
    int mode = AllocationMode::automatic;
    // Matches the value SetUp prepares the instrument with; at 48 kHz it is 960 samples.
    float prePickMs = 20.0f;
    bool legato = false;
    std::array<int, 8> keySwitches = defaultKeySwitches;
};

} // namespace pg::test
