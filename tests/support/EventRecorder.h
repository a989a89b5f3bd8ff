#pragma once

#include "engine/performance/Instrument.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace pg::test
{

// An event as the instrument executed it, with the sample at which it reached the engine.
struct ExecutedEvent
{
    PerformanceEvent event;
    std::uint64_t sample = 0; // clock time of the engine sample it was applied at
};

// Records the events the instrument executes.
class EventRecorder : public Instrument::EventListener
{
public:
    EventRecorder() { events.reserve (100000); }

    void eventExecuted (const PerformanceEvent& event, std::uint64_t blockStart) override
    {
        events.push_back ({ event, std::max (event.time, blockStart) });
    }

    std::vector<ExecutedEvent> ofType (int type) const
    {
        std::vector<ExecutedEvent> out;
        for (const auto& e : events)
            if (e.event.type == type)
                out.push_back (e);
        return out;
    }

    std::vector<ExecutedEvent> events;
};

} // namespace pg::test
