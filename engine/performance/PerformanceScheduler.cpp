/*
 * Turns incoming notes and controllers into a time-ordered queue of events that sound one
 * lookahead after they arrive. scheduleEvent() stamps an event and routes it: a note may be taken
 * as a key switch, technique key, strum key or chord note, and otherwise is pushed as a strike
 * with its pick noise. The lookahead also lets a note-off still turn a queued note into legato.
 * The queue is a binary heap in a fixed array with the earliest event at the root. Overflow, or a
 * change of lookahead, layout or strum mode, runs reset(), which empties it and restarts the
 * clock.
 */
#include "engine/performance/PerformanceScheduler.h"
#include "engine/common/StringLayout.h"
#include "engine/common/RandomHelpers.h"
#include "engine/common/Articulation.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

namespace pg
{

namespace
{
// The largest value an 8-bit held count can store. Counting stops there instead of wrapping to 0,
// which would make a held note look released.
constexpr std::uint32_t maxHeld = 255;
constexpr std::uint16_t maxSuppress = 65535;
constexpr int maxLegatoInterval = 5; // semitones

template <typename T>
void saturatingIncrement (T& value, T limit) noexcept
{
    if (value < limit)
        ++value;
}
} // namespace

PerformanceScheduler::PerformanceScheduler()
    : queue (new PerformanceEvent[queueCapacity])
{
    openStringNotes (openNotes, guitarRange, stringCount);
    // With the seed locked, the reset below seeds the strum generator from the seed alone.
    reset();
}

//==============================================================================
int PerformanceScheduler::channelIndex (int channel) noexcept { return std::clamp (channel - 1, 0, numChannels - 1); }
// Clamped so that a note outside the tables still gives a valid index; channelIndex() does the
// same and turns channel 1 into index 0.
int PerformanceScheduler::noteIndex (int note) noexcept { return std::clamp (note, 0, numNotes - 1); }

int PerformanceScheduler::getHeldCount (int channel, int note) const noexcept
{
    return heldCount[channelIndex (channel)][noteIndex (note)];
}

int PerformanceScheduler::getNoteOffSuppress (int channel, int note) const noexcept
{
    return noteOffSuppress[channelIndex (channel)][noteIndex (note)];
}

int PerformanceScheduler::getPendingString (int channel) const noexcept
{
    return pendingString[channelIndex (channel)];
}

std::uint32_t PerformanceScheduler::reseedHash (std::uint32_t x) noexcept
{
    return lowbias32 (x, 0x6d2b79f5u);
}

//==============================================================================
int PerformanceScheduler::latencyForPrePick (float prePickMs) const
{
    // A value that is not finite counts as 20 ms. The result is rounded up, so the lookahead is
    // not shorter than asked: 1.5 ms at 44.1 kHz is 66.15 samples and gives 67.
    const double ms = std::isfinite (prePickMs) ? std::clamp ((double) prePickMs, 0.0, 80.0) : 20.0;
    // Multiplied in this order in double precision, so 1 ms at 44.1 kHz gives 45, not 44.
    return (int) std::ceil (ms * sampleRate * 0.001);
}

bool PerformanceScheduler::updateLatency (float prePickMs)
{
    const int newLatency = latencyForPrePick (prePickMs);
    // Compared in samples, not milliseconds: a tiny parameter move that rounds to the same count
    // keeps the performance. Otherwise the queue is cleared, because its times were computed with
    // the old lookahead.
    if (newLatency == latency)
        return false;
    latency = newLatency;
    reset();
    return true;
}

void PerformanceScheduler::setSampleRate (double newSampleRate)
{
    // Leaves the lookahead as it was; prepare() recomputes it directly afterwards.
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 44100.0;
}

void PerformanceScheduler::prepare (double newSampleRate, const Settings& s)
{
    setSampleRate (newSampleRate);
    // Cleared once: by the change of lookahead, or else directly.
    if (! updateLatency (s.prePickMs))
        reset();
    settings.prePickMs = s.prePickMs;
    applyStringLayout (s.layout.guitarRange, s.layout.stringCount);
    // Stored so that a following setSettings() with the same layout reports no change.
    settings.layout = s.layout;
}

PerformanceScheduler::SettingsChange PerformanceScheduler::setSettings (const Settings& s)
{
    SettingsChange change;
    // Strum settings go first, so a seed changed together with the lookahead or layout is already
    // in place when those changes clear the scheduler and reseed the strum generator.
    applyStrumSettings (s);

    change.latencyChanged = updateLatency (s.prePickMs);
    settings.prePickMs = s.prePickMs;

    // Compares the layouts as requested, before clamping. A range of 5 is stored as 5 but used as
    // 2, so repeating it in the next block is not a new change. A difference that clamps to the
    // same tuning still reports layoutChanged, though the scheduler does not clear itself for it.
    if (s.layout != settings.layout)
    {
        applyStringLayout (s.layout.guitarRange, s.layout.stringCount);
        settings.layout = s.layout;
        change.layoutChanged = true;
    }

    applyArticulationSettings (s);
    settings.legato = s.legato;
    return change;
}

void PerformanceScheduler::applyStringLayout (int newRange, int newCount)
{
    newRange = std::clamp (newRange, 0, 2);
    newCount = std::clamp (newCount, 1, maxStrings);
    if (newRange == guitarRange && newCount == stringCount)
        return;
    guitarRange = newRange;
    stringCount = newCount;
    // Queued strings, held strings and chord shapes refer to the old tuning, so the reset has to
    // follow.
    openStringNotes (openNotes, guitarRange, stringCount);
    reset();
}

void PerformanceScheduler::applyStrumSettings (const Settings& s)
{
    settings.strumDynamics = std::isfinite (s.strumDynamics) ? std::clamp (s.strumDynamics, 0.0f, 1.0f) : 0.5f;
    settings.strumTime = std::isfinite (s.strumTime) ? std::clamp (s.strumTime, 8.0f, 160.0f) : 40.0f;

    if (s.seed != settings.seed || s.seedLock != settings.seedLock)
    {
        settings.seed = s.seed;
        settings.seedLock = s.seedLock;
        std::uint32_t k = 0;
        // With the seed locked, k stays 0 and the same seed restarts the same strum sequence.
        // Unlocked, the counter gives a new k each time.
        if (! settings.seedLock)
            k = ++reseedCounter;
        strumRandom = reseedHash (settings.seed ^ k);
    }

    if (s.strumMode != settings.strumMode)
    {
        settings.strumMode = s.strumMode;
        // The two modes count held notes differently: in strum mode they form a chord and their
        // note-offs stay out of the queue. Nothing held may carry over.
        reset();
    }
}

void PerformanceScheduler::applyArticulationSettings (const Settings& s)
{
    settings.articulationEnabled = s.articulationEnabled;
    settings.articulationMode = s.articulationMode;
    settings.articulationSplit = s.articulationSplit;
    settings.slapVelocity = s.slapVelocity;
    settings.popVelocity = s.popVelocity;

    // Switching technique keys off forgets the held keys; their note-offs are still swallowed.
    if (settings.techniqueKeys && ! s.techniqueKeys)
        for (int ch = 0; ch < numChannels; ++ch)
            clearTechniqueKeys (ch);
    settings.techniqueKeys = s.techniqueKeys;
}

void PerformanceScheduler::clearTechniqueKeys (int ch) noexcept
{
    // noteOffSuppress is left alone, so the note-offs of these keys are still recognised and
    // swallowed later.
    std::fill (std::begin (techniqueHold[ch]), std::end (techniqueHold[ch]), 0u);
    std::fill (std::begin (techniquePressSerial[ch]), std::end (techniquePressSerial[ch]), std::uint64_t (0));
}

int PerformanceScheduler::currentArticulation (int channel, int note, float velocity) const
{
    const int ch = channelIndex (channel);
    int code = 0;
    std::uint64_t newest = 0;
    for (int k = 0; k < numTechniqueKeys; ++k)
    {
        // The most recently pressed key still held wins. If k = 0 was pressed with serial 7 and k
        // = 2 with serial 5, code 1 is kept; once k = 0 is released, code 3 takes over. With no
        // key held the code stays 0.
        if (techniqueHold[ch][k] > 0 && (code == 0 || techniquePressSerial[ch][k] > newest))
        {
            code = k + 1; // key 8 + k selects code k + 1
            newest = techniquePressSerial[ch][k];
        }
    }
    return selectArticulation (code, note, velocity, settings.articulationEnabled, settings.articulationMode,
                               settings.articulationSplit, settings.slapVelocity, settings.popVelocity);
}

int PerformanceScheduler::articulationFor (int requested, int channel, int note, float velocity) const
{
    // Zero means that nothing was requested, and the held technique keys decide. Both paths go
    // through selectArticulation() with the same settings.
    if (requested == 0)
        return currentArticulation (channel, note, velocity);
    return selectArticulation (requested, note, velocity, settings.articulationEnabled, settings.articulationMode,
                               settings.articulationSplit, settings.slapVelocity, settings.popVelocity);
}

std::array<int, maxStrings> PerformanceScheduler::getChordFrets (int channel) const
{
    // The shape stores MIDI notes. Subtracting the open note gives the fret, so 47 on a string
    // tuned to 45 becomes 2; an unused string stays -1.
    auto frets = chordShape[std::clamp (channel, 1, numChannels) - 1];
    for (int i = 0; i < maxStrings; ++i)
        if (frets[(size_t) i] >= 0)
            frets[(size_t) i] -= openNotes[i];
    return frets;
}

//==============================================================================
bool PerformanceScheduler::fitsRange (int n, int string) const noexcept
{
    // Relies on the open notes rising from the first string to the last. String -1 asks only
    // whether the note lies on the instrument as a whole: with open notes 40 to 64, note 43 passes
    // for -1 but fails for a string tuned to 45.
    if (n < openNotes[0] || n > openNotes[stringCount - 1] + maxFret)
        return false;
    if (string >= 0 && (string >= stringCount || n < openNotes[string] || n > openNotes[string] + maxFret))
        return false;
    return true;
}

bool PerformanceScheduler::scheduleEvent (PerformanceEvent& event, int sampleOffset,
                                          const std::array<int, 8>& keySwitchNotes)
{
    const int ch = channelIndex (event.channel);
    const int n = noteIndex (event.note);
    // Two times are in play: now, when the event arrived, decides what is held and how notes
    // relate; event.time, one lookahead later, is when it sounds.
    const std::uint64_t now = currentTime + (std::uint64_t) std::max (sampleOffset, 0);
    event.time = now + (std::uint64_t) latency;

    switch (event.type)
    {
        case PerformanceEvent::noteOff:
            switch (scheduleNoteOff (event, ch, n, now))
            {
                case NoteOffOutcome::overflow: return false;
                case NoteOffOutcome::consumed: return true;
                case NoteOffOutcome::queue: break;
            }
            break;

        case PerformanceEvent::noteOn:
            // Note-ons do their own pushing, since many of them queue nothing. True means handled,
            // even if the note was taken as a key or left out; false means the queue overflowed.
            return scheduleNoteOn (event, ch, n, now, keySwitchNotes);

        case PerformanceEvent::allNotesOff:
        case PerformanceEvent::allSoundOff:
            if (settings.strumMode && ! cancelChannelStrums (ch, now, ch + 1))
                return false;
            // The suppress counts stay, because keys taken as switches before this event still owe
            // their note-offs.
            std::fill (std::begin (heldCount[ch]), std::end (heldCount[ch]), std::uint8_t (0));
            pendingString[ch] = -1;
            hasLastNoteOn[ch] = false;
            legatoCandidate[ch] = {};
            clearTechniqueKeys (ch);
            break;

        case PerformanceEvent::resetControllers:
            if (settings.strumMode && ! cancelChannelStrums (ch, now, ch + 1))
                return false;
            // Held notes are kept, unlike above: only the chosen string and the technique keys
            // count as controller state here.
            pendingString[ch] = -1;
            clearTechniqueKeys (ch);
            break;

        default:
            break;
    }

    return push (event);
}

PerformanceScheduler::NoteOffOutcome PerformanceScheduler::scheduleNoteOff (const PerformanceEvent& event, int ch, int n,
                                                                         std::uint64_t now)
{
    // The note-on was taken as a key switch, technique key or strum key.
    if (noteOffSuppress[ch][n] > 0)
    {
        --noteOffSuppress[ch][n];
        // The hold may already be 0 after clearTechniqueKeys(), and an unsigned count must not go
        // below that.
        if (isTechniqueKey (n) && techniqueHold[ch][n - firstTechniqueKey] > 0)
            --techniqueHold[ch][n - firstTechniqueKey];
        return NoteOffOutcome::consumed;
    }

    // In strum mode note-offs only change the chord; they never reach the engine.
    if (settings.strumMode)
    {
        // Covers notes that never joined the chord, such as those outside the instrument's range.
        if (heldCount[ch][n] == 0)
            return NoteOffOutcome::consumed;
        // The note leaves the chord only with the release of its last press.
        if (--heldCount[ch][n] > 0)
            return NoteOffOutcome::consumed;

        stringOfHeldNote[ch][n] = -1;
        for (auto& entry : strumEntries[ch])
            if (entry.tag != 0 && entry.note == n)
                if (! finishStrumEntry (entry, now, ch + 1))
                    return NoteOffOutcome::overflow;
        // Stops queued for later move forward to this release's own sounding time, and earlier
        // ones stay. The chord is laid out again only after the note is gone from the counts.
        advanceStopEvents (ch + 1, now + (std::uint64_t) latency, n);
        updateChordShape (ch);
        return NoteOffOutcome::consumed;
    }

    // Automatic legato: the older note of a candidate pair released while the newer
    // note is still in the lookahead turns the newer one into a legato note.
    auto& candidate = legatoCandidate[ch];
    if (candidate.active && candidate.previousNote == n)
    {
        // One release uses up the candidate, whether or not it comes in time.
        candidate.active = false;
        if (heldCount[ch][n] == 1 && candidate.startTime <= now && now <= candidate.deadline)
        {
            for (int i = 0; i < queueSize; ++i)
            {
                auto& queued = queue[i];
                if (queued.tag != candidate.tag || queued.type != PerformanceEvent::noteOn)
                    continue;

                // Changing the flag in place is harmless to the heap, which is ordered by time and
                // sequence alone.
                queued.legato = true;
                if (candidate.lead > 0)
                {
                    PerformanceEvent cut;
                    cut.type = PerformanceEvent::cutPickNoise;
                    cut.channel = event.channel;
                    cut.note = 60;
                    cut.string = -1;
                    // Not delayed by the lookahead, because the noise itself plays inside it. If
                    // the noise has not begun, the cut falls on its start time and runs just after
                    // it, thanks to the higher sequence number.
                    cut.time = std::max (now, candidate.prePickTime);
                    cut.tag = candidate.tag;
                    if (! push (cut))
                        return NoteOffOutcome::overflow;
                }
                // The tag belongs to a single note-on, and the push may have reordered the array,
                // so the scan must not go on.
                break;
            }
        }
    }

    // The note-off is queued even if the count is 0; the check only keeps the count from wrapping.
    if (heldCount[ch][n] > 0)
        --heldCount[ch][n];
    return NoteOffOutcome::queue;
}

bool PerformanceScheduler::scheduleNoteOn (PerformanceEvent& event, int ch, int n, std::uint64_t now,
                                           const std::array<int, 8>& keySwitchNotes)
{
    const bool manual = settings.layout.allocationMode == AllocationMode::manual;
    const bool free = settings.layout.allocationMode == AllocationMode::freeVoices;
    const bool legatoEnabled = settings.legato;

    // Key switches come before technique keys.
    if (manual)
    {
        // Only the first stringCount switches are looked at, so a switch for a string the layout
        // lacks plays as a normal note.
        for (int i = 0; i < stringCount; ++i)
        {
            if (keySwitchNotes[(size_t) i] == n)
            {
                pendingString[ch] = i;
                saturatingIncrement (noteOffSuppress[ch][n], maxSuppress);
                return true;
            }
        }
    }
    else
    {
        pendingString[ch] = -1;
    }

    if (settings.techniqueKeys && isTechniqueKey (n))
    {
        saturatingIncrement (techniqueHold[ch][n - firstTechniqueKey], maxHeld);
        // The rising serial lets currentArticulation() find the newest of several held keys.
        techniquePressSerial[ch][n - firstTechniqueKey] = ++techniquePressCounter;
        saturatingIncrement (noteOffSuppress[ch][n], maxSuppress);
        return true;
    }

    if (settings.strumMode && (n == strumKeyFromLast || n == strumKeyFromFirst))
    {
        saturatingIncrement (noteOffSuppress[ch][n], maxSuppress);
        if (! strumChord (event, now, n == strumKeyFromLast))
            return false;
        chordChannel = ch + 1;
        return true;
    }

    if (manual)
    {
        // A key switch serves one note: the choice is used up here, and the next note gets -1
        // unless another switch is pressed.
        event.string = pendingString[ch];
        pendingString[ch] = -1;
    }

    // In strum mode held notes only form the chord.
    if (settings.strumMode)
    {
        // Returns before counting the note, so its note-off finds a count of 0 and is consumed.
        if (! fitsRange (n, event.string))
            return true;
        saturatingIncrement (heldCount[ch][n], std::uint8_t (maxHeld));
        stringOfHeldNote[ch][n] = event.string;
        heldNoteSerial[ch][n] = ++heldNoteSerialCounter;
        updateChordShape (ch);
        // The chord shown follows this channel only if the new note really found a string.
        if (std::find (chordShape[ch].begin(), chordShape[ch].begin() + stringCount, n)
            != chordShape[ch].begin() + stringCount)
            chordChannel = ch + 1;
        return true;
    }

    event.articulation = articulationFor (event.articulation, event.channel, n, event.amount);
    const int art = event.articulation;

    // A new note ends the earlier pair, whose older note no longer stands alone against one newer
    // note.
    legatoCandidate[ch] = {};

    if (! free && ! fitsRange (n, event.string))
        return true;

    // Taken before this note is counted, so sum and top describe what was held before it. Repeated
    // presses add to sum.
    int sum = 0;
    int top = -1;
    for (int note = 0; note < numNotes; ++note)
    {
        sum += heldCount[ch][note];
        if (heldCount[ch][note] > 0)
            top = note;
    }

    // At least 8 ms after the previous note-on, so fast repeats are not slurred.
    const bool recent = hasLastNoteOn[ch]
                     && now >= lastNoteOnTime[ch] + (std::uint64_t) std::ceil (sampleRate * 0.008);

    // Legato decided at once. A legatoSlide needs neither the legato setting nor a known string; a
    // normal pick needs both. The remaining normal picks, with the string left open, may become
    // legato later through the candidate below.
    event.legato = (art == legatoSlide || (legatoEnabled && art == normalPick)) && ! free
                && (event.string >= 0 || art == legatoSlide) && sum > 0 && recent;

    event.tag = ++nextNoteTag;
    // Limited to the lookahead, so the noise cannot start before the note arrived.
    const int lead = std::min (latencyForPrePick (settings.prePickMs), latency);

    // Remembers the pair only when exactly one press is held and lies 1 to 5 semitones away. With
    // a lookahead of 1 or less there would be no time left to change the queued note.
    if (legatoEnabled && art == normalPick && ! free && event.string < 0 && sum == 1 && n != top
        && std::abs (n - top) <= maxLegatoInterval && recent && latency > 1)
    {
        auto& candidate = legatoCandidate[ch];
        candidate.active = true;
        candidate.previousNote = top;
        candidate.tag = event.tag;
        candidate.startTime = now;
        // The lookahead less one sample ensures the newer note is still queued at the deadline. At
        // 48 kHz with a lookahead of 960, min (1680, 959) gives 959, while the note sounds at 960.
        candidate.deadline = now + (std::uint64_t) std::min ((int) std::floor (sampleRate * 0.035), latency - 1);
        candidate.prePickTime = event.time - (std::uint64_t) lead;
        candidate.lead = lead;
    }

    saturatingIncrement (heldCount[ch][n], std::uint8_t (maxHeld));
    lastNoteOnTime[ch] = now;
    hasLastNoteOn[ch] = true;

    return pushStrikeWithNoise (event, PerformanceEvent::prePickNoise, lead);
}

//==============================================================================
bool PerformanceScheduler::eventComesAfter (const PerformanceEvent& a, const PerformanceEvent& b) noexcept
{
    // Equal times fall back to the order of pushing, so a noise pushed before a cut or strike at
    // the same sample also runs first.
    return a.time > b.time || (a.time == b.time && a.sequence > b.sequence);
}

bool PerformanceScheduler::push (PerformanceEvent& event)
{
    if (queueSize >= queueCapacity)
    {
        // Overflow clears the whole performance and sets the clock back to 0, not just this event.
        // Callers must stop queuing on false, since the times they hold belong to the old clock.
        reset();
        return false;
    }
    event.sequence = nextSequence++;
    queue[queueSize] = event;
    // The new event sits just past the old end and is passed by that index; the count grows with
    // the same expression.
    siftUpEvent (queueSize++);
    return true;
}

bool PerformanceScheduler::pushStrikeWithNoise (PerformanceEvent& strike, int noiseType, int lead)
{
    if (lead > 0)
    {
        PerformanceEvent noise = strike;
        noise.type = noiseType;
        noise.lead = lead;
        // Needs strike.time to be at least lead, as the subtraction is unsigned. A strike at 1960
        // with a lead of 960 has its noise at 1000.
        noise.time = strike.time - (std::uint64_t) lead;
        if (! push (noise))
            return false;
    }
    return push (strike);
}

bool PerformanceScheduler::pushStopEvent (std::uint64_t tag, std::uint64_t time, int channel, int note)
{
    PerformanceEvent stop;
    stop.type = PerformanceEvent::stopTag;
    stop.channel = channel;
    stop.note = note;
    stop.string = -1;
    stop.time = time;
    stop.tag = tag;
    return push (stop);
}

void PerformanceScheduler::advanceStopEvents (int channel, std::uint64_t time, int note)
{
    for (int i = 0; i < queueSize; ++i)
    {
        auto& e = queue[i];
        // Only moves stops earlier, never later. The channel is numbered from 1 here, and a
        // negative note matches every note of the channel.
        if (e.type == PerformanceEvent::stopTag && e.channel == channel && e.time > time
            && (note < 0 || e.note == note))
            e.time = time;
    }
    // Several times may have changed anywhere in the array, so the order is restored once at the
    // end rather than for each event.
    rebuildEventHeap();
}

PerformanceEvent PerformanceScheduler::popEarliest()
{
    // Needs a queue that is not empty. The removed event is parked just past the new end, where it
    // can be read until the next push overwrites it.
    popEventHeap();
    return queue[queueSize];
}

bool PerformanceScheduler::popDueEvent (std::uint64_t end, PerformanceEvent& event)
{
    // The root is the earliest event, so if it is not due, none is.
    if (queueSize == 0 || queue[0].time >= end)
        return false;
    event = popEarliest();
    return true;
}

void PerformanceScheduler::popEventHeap()
{
    if (queueSize == 0)
        return;
    --queueSize;
    std::swap (queue[0], queue[queueSize]);
    siftDownEvent (0, queueSize);
}

void PerformanceScheduler::rebuildEventHeap()
{
    // Starts at the last event that has a child and works back to the root, so both subtrees are
    // in order when their parent is sifted. With 10 events it starts at index 4, whose child is 9.
    for (int i = queueSize / 2 - 1; i >= 0; --i)
        siftDownEvent (i, queueSize);
}

void PerformanceScheduler::siftUpEvent (int index)
{
    while (index > 0)
    {
        const int parent = (index - 1) / 2;
        // Stops at the first parent that is not later, since those above it are no later either.
        if (! eventComesAfter (queue[parent], queue[index]))
            break;
        std::swap (queue[parent], queue[index]);
        index = parent;
    }
}

void PerformanceScheduler::siftDownEvent (int index, int size)
{
    for (;;)
    {
        const int left = 2 * index + 1;
        if (left >= size)
            return;
        const int right = left + 1;
        int first = left;
        // The earlier child has to move up; with the later one as parent, its sibling would be out
        // of order.
        if (right < size && eventComesAfter (queue[left], queue[right]))
            first = right;
        if (! eventComesAfter (queue[index], queue[first]))
            return;
        std::swap (queue[index], queue[first]);
        index = first;
    }
}

//==============================================================================
void PerformanceScheduler::reset()
{
    // Setting the count to 0 empties the queue without touching the stored events. The settings,
    // sample rate, lookahead, open notes and reseedCounter survive.
    queueSize = 0;
    currentTime = 0;
    nextSequence = 0;
    nextNoteTag = 0;
    techniquePressCounter = 0;
    heldNoteSerialCounter = 0;

    for (int ch = 0; ch < numChannels; ++ch)
    {
        std::fill (std::begin (heldCount[ch]), std::end (heldCount[ch]), std::uint8_t (0));
        // Cleared here, unlike on allNotesOff, so a note-off arriving after a reset is treated as
        // an ordinary one.
        std::fill (std::begin (noteOffSuppress[ch]), std::end (noteOffSuppress[ch]), std::uint16_t (0));
        std::fill (std::begin (stringOfHeldNote[ch]), std::end (stringOfHeldNote[ch]), -1);
        std::fill (std::begin (heldNoteSerial[ch]), std::end (heldNoteSerial[ch]), std::uint64_t (0));
        clearTechniqueKeys (ch);
        lastNoteOnTime[ch] = 0;
        hasLastNoteOn[ch] = false;
        pendingString[ch] = -1;
        legatoCandidate[ch] = {};
        chordShape[ch].fill (-1);
        for (auto& entry : strumEntries[ch])
            entry = {};
    }
    chordChannel = 1;

    std::uint32_t k = 0;
    // The counter is raised before the multiplication and is not cleared by the reset, so with the
    // seed unlocked the strums do not start over from the same k.
    if (! settings.seedLock)
        k = ++reseedCounter * 0x9e3779b9u;
    strumRandom = reseedHash (settings.seed ^ k);
}

} // namespace pg
