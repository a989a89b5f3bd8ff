#pragma once

#include "engine/performance/PerformanceEvent.h"
#include "engine/strings/StringEngine.h"

#include <array>
#include <cstdint>

namespace pg
{

// Runs the scheduler's due events on the string engine, and keeps the tags of
// the editor's strikes so that cancelling the editor's performance can silence
// every note it started. Audio thread only.
class EventExecutor
{
public:
    static constexpr int maxPendingUiNotes = 32;

    explicit EventExecutor (StringEngine& stringEngine) noexcept : engine (stringEngine) {}

    // Runs one event. False when an editor strike or its pick noise found the
    // table of editor notes full: the event was dropped, and the caller should
    // cancel the editor's performance.
    bool executeEvent (const PerformanceEvent& event);

    // Cuts the pick noise of every remembered editor note, releases the notes
    // and forgets them.
    void releaseEditorNotes();
    // Forgets the editor notes without touching the engine (after a reset of it).
    void forgetEditorNotes() noexcept { pendingUiNoteIds.fill (0); }

    bool remembersEditorNote (std::uint64_t tag) const noexcept;

private:
    bool rememberEditorNote (std::uint64_t tag);
    void forgetEditorNote (std::uint64_t tag) noexcept;
    void triggerStringPickNoise (const PerformanceEvent& event);
    void stopTaggedVoices (std::uint64_t tag);

    StringEngine& engine;
    std::array<std::uint64_t, maxPendingUiNotes> pendingUiNoteIds {};
};

} // namespace pg
