#pragma once

#include "engine/performance/PerformanceEvent.h"

#include <cstdint>

namespace pg
{

// One entry of the editor-to-audio note queue: the event and the editor epoch
// it was queued in. The audio thread drops entries of an older epoch.
struct UiNoteEvent
{
    PerformanceEvent event;
    std::uint32_t epoch = 0;
};

} // namespace pg
