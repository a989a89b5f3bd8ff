/*
 * Carries out due performance events as calls on the string engine. Strikes and noises from the
 * editor first claim a slot in a small tag table, and a full table drops the event before the
 * engine is touched. The slot is held until the tag is released or the whole table is emptied, so
 * a cancel can reach those notes. Strum voices take no slot; they are ended through their tag with
 * the strum bit added.
 */
#include "engine/performance/EventExecutor.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
// Editor strikes and their noises are not on a MIDI channel: they sound on the
// channel the engine keeps for them.
constexpr int editorNoiseChannel = 16;

// The caller passes legato separately because a pre-pick noise keeps its event's flag, while strum
// and editor noises are treated as plucked.
PickNoiseRequest noiseOf (const PerformanceEvent& event, bool legato)
{
    PickNoiseRequest request;
    request.note = event.note;
    request.velocity = event.amount;
    request.channel = event.channel;
    request.lead = event.lead;
    request.string = event.string;
    request.legato = legato;
    request.tag = event.tag;
    request.technique = event.articulation;
    return request;
}
} // namespace

bool EventExecutor::executeEvent (const PerformanceEvent& event)
{
    switch (event.type)
    {
        case PerformanceEvent::noteOn:
            engine.noteOn (event.note, event.amount, event.channel, event.string, event.legato, event.articulation);
            break;
        case PerformanceEvent::noteOff:
            engine.noteOff (event.note, event.channel);
            break;
        case PerformanceEvent::prePickNoise:
            engine.triggerPickNoise (noiseOf (event, event.legato));
            break;
        case PerformanceEvent::cutPickNoise:
            engine.cutPickNoise (event.tag);
            break;
        case PerformanceEvent::sustain:
            // A pedal value of exactly 0.5 counts as released.
            engine.setSustain (event.amount > 0.5f, event.channel);
            break;
        case PerformanceEvent::pitchBend:
            engine.setPitchBend (event.amount, event.channel);
            break;
        case PerformanceEvent::allNotesOff:
            engine.allNotesOff (event.channel);
            break;
        case PerformanceEvent::allSoundOff:
            engine.allSoundOff (event.channel);
            break;
        case PerformanceEvent::resetControllers:
            engine.setSustain (false, event.channel);
            engine.setPitchBend (0.0f, event.channel);
            break;
        case PerformanceEvent::stringStrike:
            // When the noise ahead of this strike already stored the tag, this finds it again and
            // uses no second slot.
            if (! rememberEditorNote (event.tag))
                return false;
            engine.strikeTaggedString (event.tag, event.string, event.fretPosition, event.amount, event.articulation);
            break;
        case PerformanceEvent::slideTag:
            engine.slideTaggedString (event.tag, event.fretPosition);
            break;
        case PerformanceEvent::releaseTag:
            engine.releaseTag (event.tag);
            forgetEditorNote (event.tag);
            break;
        case PerformanceEvent::stringPrePickNoise:
            // The slot is claimed before the noise starts, so cancelling between the noise and its
            // strike still cuts the noise.
            if (! rememberEditorNote (event.tag))
                return false;
            triggerStringPickNoise (event);
            break;
        case PerformanceEvent::strumStrike:
            engine.restrikeString (event.tag, event.string, event.fretPosition, event.amount, event.articulation,
                                   event.channel);
            break;
        case PerformanceEvent::stopTag:
            stopTaggedVoices (event.tag);
            break;
        case PerformanceEvent::strumNoise:
            engine.triggerPickNoise (noiseOf (event, false));
            break;
        default:
            break;
    }
    return true;
}

// The noise ahead of an editor strike: the note is the string's open note plus
// the fret, and the noise outlives an all-sound-off of a MIDI channel.
void EventExecutor::triggerStringPickNoise (const PerformanceEvent& event)
{
    const auto& layout = engine.getParameters();
    const int open = openStringNote (layout.guitarRange, layout.stringCount, event.string);
    // A string without an open note, or a fret that is not finite, yields no noise. The finite
    // check also keeps the conversion to int below well defined.
    if (open < 0 || ! std::isfinite (event.fretPosition))
        return;
    auto request = noiseOf (event, false);
    request.note = open + (int) units::roundHalfEven (boundedFret (event.fretPosition));
    request.channel = editorNoiseChannel;
    request.exempt = true;
    engine.triggerPickNoise (request);
}

// A stop ends the tag's pick noises, and the held strum voices it started.
void EventExecutor::stopTaggedVoices (std::uint64_t tag)
{
    engine.cutPickNoise (tag);
    // Untagged stops end here; otherwise the code below would act on the bare strum bit as if it
    // were a tag.
    if (tag == 0)
        return;
    const auto strumTag = tag | strumTagBit;
    engine.cutPickNoise (strumTag);
    engine.stopHeldTag (strumTag);
}

bool EventExecutor::remembersEditorNote (std::uint64_t tag) const noexcept
{
    // Zero marks a free slot, so it is ruled out before the search, which would otherwise match
    // any empty entry.
    return tag != 0 && std::find (pendingUiNoteIds.begin(), pendingUiNoteIds.end(), tag) != pendingUiNoteIds.end();
}

// Returns true when nothing needs storing: tag 0 is not tracked, and a known tag keeps its slot.
// False means that all maxPendingUiNotes slots are taken.
bool EventExecutor::rememberEditorNote (std::uint64_t tag)
{
    if (tag == 0 || remembersEditorNote (tag))
        return true;
    const auto freeSlot = std::find (pendingUiNoteIds.begin(), pendingUiNoteIds.end(), std::uint64_t (0));
    if (freeSlot == pendingUiNoteIds.end())
        return false;
    *freeSlot = tag;
    return true;
}

void EventExecutor::forgetEditorNote (std::uint64_t tag) noexcept
{
    for (auto& id : pendingUiNoteIds)
        if (id == tag)
            id = 0;
}

void EventExecutor::releaseEditorNotes()
{
    for (auto& tag : pendingUiNoteIds)
    {
        if (tag != 0)
        {
            // The noise is cut as well as the note released, because the strike may still be ahead
            // and its pick noise already sounding.
            engine.cutPickNoise (tag);
            engine.releaseTag (tag);
            tag = 0;
        }
    }
}

} // namespace pg
