/*
 * Joins the string engine, the scheduler and the executor of editor notes into one playable
 * instrument. Notes and editor events are queued one lookahead late on the scheduler's clock,
 * which leaves room for pick noise ahead of a strike. render() then takes the due events in time
 * order, renders up to the sample of each and passes it to the executor. The three parts share one
 * performance: the scheduler clears only itself when a setting makes its queue stale, so
 * setParameters() clears the others with reset().
 */
#include "engine/performance/Instrument.h"
#include "engine/common/StringTuning.h"
#include "engine/common/Units.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
using units::roundHalfEven;

// A range test on the enum's values, 9 to 12: strikes, slides, releases and pre-pick noises. It
// relies on these four staying adjacent. Audition events use the same types, so they match as
// well.
bool isEditorEvent (const PerformanceEvent& e) noexcept
{
    return e.type >= PerformanceEvent::stringStrike && e.type <= PerformanceEvent::stringPrePickNoise;
}

// Pitch class of an open string decides the fret of the audition's open-position chord.
int auditionFret (int openNote)
{
    // An open note 45 has pitch class 9 and gets fret 2, sounding 47. With open strings 40, 45,
    // 50, 55, 59 and 64 the frets are 0 2 2 0 0 0, an E minor chord.
    switch (openNote % 12)
    {
        case 2: case 9: return 2;
        case 6: return 1;
        default: return 0;
    }
}
} // namespace

PerformanceScheduler::Settings Instrument::schedulerSettings (const EngineParameters& parameters,
                                                             const PerformanceSettings& settings) noexcept
{
    PerformanceScheduler::Settings s;
    s.layout = parameters.layout();
    s.prePickMs = parameters.prePickMs;
    s.legato = parameters.legato;
    s.strumMode = settings.strumMode;
    s.strumTime = settings.strumTime;
    s.strumDynamics = settings.strumDynamics;
    s.seed = parameters.seed;
    s.seedLock = parameters.seedLock;
    s.articulationEnabled = parameters.articulationEnabled;
    s.articulationMode = parameters.articulationMode;
    s.articulationSplit = parameters.articulationSplit;
    s.slapVelocity = parameters.slapVelocity;
    s.popVelocity = parameters.popVelocity;
    s.techniqueKeys = settings.techniqueKeys;
    return s;
}

int Instrument::prepare (double sampleRate, const EngineParameters& parameters, const PerformanceSettings& settings)
{
    engine.setParameters (parameters);
    engine.prepare (sampleRate);

    // The engine has its rate and parameters by now. The scheduler takes the rate before the
    // lookahead, because the lookahead in samples is derived from it.
    const auto next = schedulerSettings (parameters, settings);
    scheduler.prepare (sampleRate, next);
    reset();
    // The lookahead and the layout are taken: no further clearing but by a change of strum mode.
    scheduler.setSettings (next);
    return scheduler.getLatency();
}

// Each clearing of the scheduler counts (with the seed unlocked each draws a
// new strum generator state), so they stay as many as, and in the order of,
// the changes: the strum mode first, before the seed is taken.
Instrument::ParameterChange Instrument::setParameters (const EngineParameters& parameters,
                                                       const PerformanceSettings& settings)
{
    ParameterChange change;
    engine.setParameters (parameters);

    const auto next = schedulerSettings (parameters, settings);
    // Compared before setSettings() overwrites the stored mode. The scheduler's own clearing on
    // this change would leave the engine sounding and the executor's tags in place.
    if (next.strumMode != scheduler.getSettings().strumMode)
    {
        reset();
        change.reset = true;
    }

    const auto changed = scheduler.setSettings (next);
    // Voices and scheduled notes belong to the old lookahead or layout.
    if (changed.latencyChanged)
    {
        reset();
        change.reset = change.latencyChanged = true;
    }
    if (changed.layoutChanged)
    {
        reset();
        change.reset = true;
    }

    change.latency = scheduler.getLatency();
    return change;
}

void Instrument::reset()
{
    // The tags are forgotten rather than released because the engine has just been reset. The
    // scheduler's clock returns to 0, so times read from it earlier no longer fit its timeline.
    engine.reset();
    scheduler.reset();
    executor.forgetEditorNotes();
}

//==============================================================================
bool Instrument::queueEvent (PerformanceEvent event, int sampleOffset, const std::array<int, 8>& keySwitchNotes)
{
    return scheduler.scheduleEvent (event, sampleOffset, keySwitchNotes);
}

bool Instrument::queueEditorEvent (PerformanceEvent event)
{
    const auto blockStart = scheduler.getCurrentTime();
    const int lead = scheduler.getLatency();
    // The sounding note, from the rounded fret and the open string, serves only to choose the
    // articulation; the event keeps its unrounded fretPosition.
    const int note = (int) std::round (boundedFret (event.fretPosition))
                   + openStringNote (scheduler.getGuitarRange(), scheduler.getStringCount(), event.string);

    // A strike without a technique takes the held technique keys; any code asked for is validated.
    if (event.type == PerformanceEvent::stringStrike || event.articulation != 0)
        event.articulation = scheduler.articulationFor (event.articulation, event.channel, note, event.amount);

    event.time = blockStart + (std::uint64_t) lead;
    // Like a MIDI note: a strike has a pre-pick noise of exactly the lead before it.
    if (event.type == PerformanceEvent::stringStrike)
        return scheduler.pushStrikeWithNoise (event, PerformanceEvent::stringPrePickNoise, lead);
    // Slides and releases get the same delay as strikes, so editor events keep their relative
    // timing.
    return scheduler.push (event);
}

// Two passes over the strings, thickest first, on an open-position chord: 0.16 s
// apart and held 1.3 s, then from 2.31 s 0.12 s apart, louder, held 0.9 s.
bool Instrument::queueAudition()
{
    struct Pass { double spacing, hold; float velocity; };
    static constexpr Pass passes[] = { { 0.16, 1.3, 0.66f }, { 0.12, 0.9, 0.86f } };
    constexpr double phraseSeconds = 4.5;

    const int strings = scheduler.getStringCount();
    const auto blockStart = scheduler.getCurrentTime();
    const auto lead = (std::uint64_t) scheduler.getLatency();
    const double rate = scheduler.getSampleRate();
    bool ok = true;

    for (int i = 0; i < 2; ++i)
    {
        const auto& pass = passes[i];
        for (int j = 0; j < strings; ++j)
        {
            // One tag for each string of each pass, shared by the strike, its noise and its
            // release.
            const auto tag = ++auditionCounter | auditionTagBits;
            const int open = scheduler.getOpenNote (j);
            const int fret = auditionFret (open);
            // For the third string of the first pass, j = 2, this is 0.06 + 0.32 = 0.38 s, or
            // 18240 samples at 48 kHz. On string j the second pass starts 0.95 - 0.04j s after the
            // first pass's release, so even the eighth string is released before it is struck
            // again.
            const long long startOffset = roundHalfEven ((i * 2.25 + 0.06 + j * pass.spacing) * rate);
            const long long hold = roundHalfEven (pass.hold * rate);
            if (! ok)
                continue; // the counter still advances for skipped strings

            const int note = fret + open;
            PerformanceEvent strike;
            strike.type = PerformanceEvent::stringStrike;
            strike.channel = 1;
            strike.note = 60;
            strike.string = j;
            strike.amount = pass.velocity;
            strike.fretPosition = (float) fret;
            strike.legato = false;
            strike.articulation = scheduler.currentArticulation (1, note, pass.velocity);
            strike.tag = tag;
            strike.time = blockStart + (std::uint64_t) std::max (startOffset, 0LL) + lead;

            // Copied so that the release carries the strike's tag and string; push() gives it a
            // sequence number of its own.
            auto release = strike;
            // A failed push has already emptied the queue, so the remaining strings are skipped
            // instead of leaving half a phrase.
            ok = scheduler.pushStrikeWithNoise (strike, PerformanceEvent::stringPrePickNoise, (int) lead);
            if (ok)
            {
                release.type = PerformanceEvent::releaseTag;
                release.time = blockStart + lead + (std::uint64_t) std::max (startOffset + hold, 0LL);
                ok = scheduler.push (release);
            }
        }
    }

    if (ok)
    {
        // Recorded only when the whole phrase was queued. The 4.5 s outlast the last release,
        // which on eight strings comes at 2.31 + 0.84 + 0.9 = 4.05 s.
        auditionStartTime = blockStart;
        auditionEndTime = blockStart + lead + (std::uint64_t) (phraseSeconds * rate);
    }
    return ok;
}

void Instrument::cancelEditorPerformance()
{
    // This also withdraws the queued releases of notes that already sound. The executor must
    // therefore release those notes itself, or they would lose their note end.
    scheduler.removeEventsIf (isEditorEvent);
    executor.releaseEditorNotes();
}

Instrument::AuditionPosition Instrument::getAuditionPosition() const noexcept
{
    AuditionPosition position;
    // Both times start at 0, so this also covers the state before the first phrase.
    if (auditionStartTime >= auditionEndTime)
        return position;

    const auto now = scheduler.getCurrentTime();
    // Converted to double before subtracting: a clock set back behind the start gives a negative
    // value that clamps to 0, where unsigned subtraction would wrap to a huge one.
    const double elapsed = ((double) now - (double) auditionStartTime) / (double) (auditionEndTime - auditionStartTime);
    position.scheduled = true;
    position.progress = (float) std::clamp (elapsed, 0.0, 1.0);
    position.over = now >= auditionEndTime;
    return position;
}

//==============================================================================
bool Instrument::render (float* left, float* right, int numSamples)
{
    const std::uint64_t start = scheduler.getCurrentTime();
    const std::uint64_t end = start + (std::uint64_t) numSamples;
    int pos = 0;
    bool editorNotesFit = true;

    PerformanceEvent event;
    // The end is exclusive: an event at exactly that time waits for the next block and plays at
    // its offset 0.
    while (scheduler.popDueEvent (end, event))
    {
        // An event from before the block runs at offset 0. With start 1000 and 256 samples, an
        // event at 1100 has 100 samples rendered before it and 156 after it.
        const int offset = (int) (std::max (event.time, start) - start);
        if (pos < offset)
            engine.render (left + pos, right + pos, offset - pos);
        if (eventListener != nullptr)
            eventListener->eventExecuted (event, start);
        // A refused editor note does not stop the block; the remaining events and samples are
        // still played.
        if (! executor.executeEvent (event))
            editorNotesFit = false;
        pos = std::max (pos, offset);
    }
    if (pos < numSamples)
        engine.render (left + pos, right + pos, numSamples - pos);
    // Moved only after the last event, so the clock reads as the block's first sample throughout
    // the loop.
    scheduler.advanceTime ((std::uint64_t) numSamples);
    return editorNotesFit;
}

} // namespace pg
