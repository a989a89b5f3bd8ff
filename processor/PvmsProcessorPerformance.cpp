// The processor's performance glue: MIDI into scheduler events, the execution
// of due events on the string engine, the editor's note queue, the audition
// phrase and the key switches.

#include "processor/PvmsProcessor.h"
#include "engine/common/Articulation.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
using units::roundHalfEven;

// MIDI controllers the instrument follows, and the pitch wheel's range.
constexpr int sustainPedal = 64;
constexpr int allSoundOffController = 120;
constexpr int resetAllControllers = 121;
constexpr int allNotesOffController = 123;
constexpr float pitchWheelSemitones = 2.0f;

// Tests a range of the enum, so the types from stringStrike to stringPrePickNoise must stay
// contiguous and in that order. cancelUiPerformance removes whatever this accepts.
bool isEditorEvent (const PerformanceEvent& e) noexcept
{
    return e.type >= PerformanceEvent::stringStrike && e.type <= PerformanceEvent::stringPrePickNoise;
}

// Pitch class of an open string decides the fret of the audition's open-position chord.
int auditionFret (int openNote)
{
    // With strings E A D G B E, the A and D strings (pitch classes 9 and 2) take fret 2 and the
    // others stay open, which sounds E B E G B E, an E minor chord. An F sharp string (6) takes
    // fret 1 to reach G.
    switch (openNote % 12)
    {
        case 2: case 9: return 2;
        case 6: return 1;
        default: return 0;
    }
}

} // namespace

//==============================================================================
// MIDI intake

bool PvmsProcessor::handleMidiMessage (const juce::MidiMessage& message, int sampleOffset,
                                       const EngineParameters& e, const KeySwitchSet::Notes& keySwitchNotes)
{
    PerformanceEvent event;
    event.channel = message.getChannel();
    event.string = -1;

    // isNoteOn rejects velocity 0 by default, and isNoteOff (true) below accepts it, so a note-on
    // with velocity 0 becomes a release.
    const bool noteOn = message.isNoteOn();
    if (noteOn)
    {
        event.type = PerformanceEvent::noteOn;
        event.note = message.getNoteNumber();
        event.amount = (float) message.getVelocity() / 127.0f;
    }
    else if (message.isNoteOff (true))
    {
        event.type = PerformanceEvent::noteOff;
        event.note = message.getNoteNumber();
    }
    else if (message.isPitchWheel())
    {
        event.type = PerformanceEvent::pitchBend;
        // Wheel value 0 gives -2 semitones, the centre 8192 gives 0, and the top value 16383 gives
        // just under +2.
        event.amount = pitchWheelSemitones * (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
    }
    else if (message.isController())
    {
        switch (message.getControllerNumber())
        {
            case sustainPedal:
                event.type = PerformanceEvent::sustain;
                // A pedal that sends in-between values is reduced to on or off here: 63 is up, 64
                // is down.
                event.amount = message.getControllerValue() >= 64 ? 1.0f : 0.0f;
                break;
            case allSoundOffController: event.type = PerformanceEvent::allSoundOff; break;
            case resetAllControllers: event.type = PerformanceEvent::resetControllers; break;
            case allNotesOffController: event.type = PerformanceEvent::allNotesOff; break;
            // A controller the instrument does not follow is no failure, so it returns true. False
            // can only come from scheduleEvent below.
            default: return true;
        }
    }
    else
    {
        return true;
    }

    const bool result = scheduler.scheduleEvent (event, sampleOffset, e.allocationMode, e.prePickMs, e.legato,
                                                 keySwitchNotes);

    // In strum mode the fretboard shows the chord of the channel that was played last.
    if (result && strumModeOn && noteOn)
    {
        const int n = message.getNoteNumber();
        const int ch = message.getChannel();
        const int played = std::clamp (e.stringCount, 0, maxStrings);

        // Key switches and technique keys are not chord notes, so they return before the displayed
        // channel can change. Key switches are looked up in manual allocation only, and only in
        // the slots of the strings in use.
        if (e.allocationMode == AllocationMode::manual)
            for (int i = 0; i < played; ++i)
                if (keySwitchNotes[(size_t) i] == n)
                    return result;
        if (rawBool (param::techniqueEnabled) && PerformanceScheduler::isTechniqueKey (n))
            return result;

        bool belongs = PerformanceScheduler::isStrumKey (n);
        // Read after scheduleEvent, so the frets include whatever that call made of this note.
        const auto frets = scheduler.getChordFrets (ch);
        const auto& layout = engine.getParameters();
        // The note belongs to the chord if some string sounds it: an open note of 40 with fret 3
        // matches note 43. A negative fret marks a string outside the chord and is skipped.
        for (int i = 0; i < played && ! belongs; ++i)
            belongs = frets[(size_t) i] >= 0
                   && openStringNote (layout.guitarRange, layout.stringCount, i) + frets[(size_t) i] == n;
        if (belongs)
            strumDisplayChannel = ch;
    }

    return result;
}

//==============================================================================
// Event execution

void PvmsProcessor::executeEvent (const PerformanceEvent& event)
{
    // The listener is told first, so it also sees an event that the executor then refuses.
    if (eventListener != nullptr)
        eventListener->eventExecuted (event, scheduler.currentTime);

    // A full table of editor notes drops the event and cancels every editor note at the next block.
    if (! executor.executeEvent (event))
        stopAudition();
}

//==============================================================================
// Editor note queue (message thread side)

std::uint64_t PvmsProcessor::editorTag (std::uint64_t id) noexcept
{
    // The same id gives the same tag in strike, slide and release, which is how the later calls
    // find the note. Ids that differ only in the masked bits end up as one tag.
    return (id & ~auditionTagBits) | editorTagBit;
}

bool PvmsProcessor::pushUiEvent (const PerformanceEvent& event)
{
    // The fifo supports one writer and one reader, so entries may be pushed from the message
    // thread only.
    if (uiEventFifo.getFreeSpace() >= 1)
    {
        const auto scope = uiEventFifo.write (1); // publishes the entry when it goes out of scope
        // Stamped with the current epoch. A later stopAudition raises uiEpoch, and
        // scheduleUiEvents then skips this entry.
        uiEvents[(size_t) scope.startIndex1] = { event, uiEpoch.load() };
        return true;
    }

    // The audio thread is not draining: give up on everything the editor queued.
    stopAudition();
    return false;
}

bool PvmsProcessor::strikeUiNote (std::uint64_t id, int string, float fretPosition, float velocity)
{
    // NaN would pass through std::clamp unchanged, so non-finite values are turned away before the
    // clamps below.
    if (id == 0 || string < 0 || string >= getStringCount() || ! std::isfinite (fretPosition)
        || ! std::isfinite (velocity))
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::stringStrike;
    event.string = string;
    // A velocity of 0 or less still gives a quiet strike. Ending a note is the job of
    // releaseUiNote.
    event.amount = std::clamp (velocity, 0.01f, 1.0f);
    event.fretPosition = std::clamp (fretPosition, 0.0f, (float) maxFret);
    event.tag = editorTag (id);
    return pushUiEvent (event);
}

bool PvmsProcessor::slideUiNote (std::uint64_t id, float fretPosition)
{
    if (id == 0 || ! std::isfinite (fretPosition))
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::slideTag;
    event.fretPosition = std::clamp (fretPosition, 0.0f, (float) maxFret);
    event.tag = editorTag (id);
    return pushUiEvent (event);
}

bool PvmsProcessor::releaseUiNote (std::uint64_t id)
{
    if (id == 0)
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::releaseTag;
    event.tag = editorTag (id);
    return pushUiEvent (event);
}

void PvmsProcessor::startAudition()
{
    // The command is a single slot that processUiEvents empties, so only the last start or stop
    // before a block takes effect.
    auditionCommand.store (1);
    auditionProgress.store (0.0f);
    auditionActive.store (true); // shown as playing at once
}

void PvmsProcessor::stopAudition()
{
    ++uiEpoch; // every queued editor entry becomes stale
    // Replaces a start that is still waiting, which the new epoch alone would not cancel.
    auditionCommand.store (-1);
    auditionActive.store (false);
    auditionProgress.store (0.0f);
}

bool PvmsProcessor::isKeySwitchNoteFree (int note) const
{
    // Key switches occupy notes in allocation mode 1 only; in the other modes every note counts as
    // free.
    const auto* mode = parameters.getRawParameterValue ("allocationMode");
    if (mode == nullptr || mode->load() != 1.0f)
        return true;

    const auto notes = keySwitches.getKeySwitches();
    const int count = getStringCount();
    // Only the slots of the strings in use are searched, so a note stored for a seventh string is
    // free on a six-string guitar.
    return std::find (notes.begin(), notes.begin() + count, note) == notes.begin() + count;
}

//==============================================================================
// Editor note queue and audition (audio thread side)

void PvmsProcessor::processUiEvents()
{
    // The epoch is settled before the queue is read, because scheduleUiEvents compares each entry
    // with audioEpoch.
    const auto epoch = uiEpoch.load();
    if (epoch != audioEpoch)
    {
        cancelUiPerformance();
        audioEpoch = epoch;
    }

    // Reading and clearing in one atomic step makes each command run once, even if the message
    // thread stores a new one meanwhile.
    const int command = auditionCommand.exchange (0);
    // A start cancels as well, so starting twice restarts the phrase and does not layer two of
    // them.
    if (command != 0)
        cancelUiPerformance();
    if (command > 0)
        scheduleAudition();

    bool ok = true;
    {
        // The waiting entries may wrap round the end of the ring, so they arrive as two ranges,
        // scheduled in order.
        const auto scope = uiEventFifo.read (std::min (uiEventFifo.getNumReady(), uiQueueSize));
        scheduleUiEvents (scope.startIndex1, scope.blockSize1, ok);
        scheduleUiEvents (scope.startIndex2, scope.blockSize2, ok);
    } // the read index moves past every entry taken, stale ones included

    // A refused push may leave a pre-pick noise without its strike, so the whole performance is
    // reset rather than played half scheduled.
    if (! ok)
        resetPerformance();
}

void PvmsProcessor::scheduleUiEvents (int start, int count, bool& ok)
{
    const auto blockStart = scheduler.currentTime;
    const auto lead = scheduler.latency;

    for (int i = start; i < start + count; ++i)
    {
        const auto& entry = uiEvents[(size_t) i];
        if (entry.epoch != audioEpoch || ! ok)
            continue;

        auto event = entry.event;
        // Used only to choose the articulation: fret 2.4 on an open note of 40 counts as note 42,
        // while the event keeps its fractional fret.
        const int note = (int) std::round (boundedFret (event.fretPosition))
                       + openStringNote (scheduler.getGuitarRange(), scheduler.getStringCount(), event.string);

        // A strike without a technique takes the held technique keys; any code asked for is validated.
        if (event.type == PerformanceEvent::stringStrike || event.articulation != 0)
            event.articulation = scheduler.articulationFor (event.articulation, event.channel, note, event.amount);

        if (event.type == PerformanceEvent::stringStrike)
        {

            // Like a MIDI note: a pre-pick noise of exactly the lead before the strike.
            if (lead > 0)
            {
                auto noise = event;
                noise.type = PerformanceEvent::stringPrePickNoise;
                noise.lead = lead;
                noise.time = blockStart;
                ok = scheduler.push (noise);
            }
        }

        if (ok)
        {
            // Slides and releases wait for the same lead as strikes, so the events of a note keep
            // their order. With a block start of 48000 and a lead of 480, the noise falls at 48000
            // and the strike at 48480.
            event.time = blockStart + (std::uint64_t) lead;
            ok = scheduler.push (event);
        }
    }
}

void PvmsProcessor::cancelUiPerformance()
{
    // Clears what is still waiting in the scheduler; the executor call below lets go of the notes
    // already started.
    scheduler.removeEventsIf (isEditorEvent);

    executor.releaseEditorNotes();

    // On a start this takes back the early true from startAudition, until scheduleAudition has
    // queued the whole phrase and sets it again.
    auditionActive.store (false);
    auditionProgress.store (0.0f);
}

// Two passes over the strings, thickest first, on an open-position chord: 0.16 s
// apart and held 1.3 s, then from 2.31 s 0.12 s apart, louder, held 0.9 s.
void PvmsProcessor::scheduleAudition()
{
    struct Pass { double spacing, hold; float velocity; };
    static constexpr Pass passes[] = { { 0.16, 1.3, 0.66f }, { 0.12, 0.9, 0.86f } };

    const auto& layout = engine.getParameters();
    const int strings = std::clamp (layout.stringCount, 1, maxStrings);
    const auto blockStart = scheduler.currentTime;
    const auto lead = (std::uint64_t) scheduler.latency;
    const double rate = currentSampleRate;
    bool ok = true;

    for (int i = 0; i < 2; ++i)
    {
        const auto& pass = passes[i];
        for (int j = 0; j < strings; ++j)
        {
            // One tag for each string of each pass, shared by its noise, strike and release, so a
            // release ends its own note and not the same string's note from the other pass.
            const auto tag = ++auditionCounter | auditionTagBits;
            const int fret = auditionFret (openStringNote (layout.guitarRange, layout.stringCount, j));
            // At 48 kHz the second string of the first pass starts at (0.06 + 0.16) * 48000 =
            // 10560 samples, and the second pass starts at 2.31 * 48000 = 110880.
            const long long startOffset = roundHalfEven ((i * 2.25 + 0.06 + j * pass.spacing) * rate);
            const long long hold = roundHalfEven (pass.hold * rate);
            if (! ok)
                continue; // the counter still advances for skipped strings

            const int note = fret + openStringNote (scheduler.getGuitarRange(), scheduler.getStringCount(), j);
            PerformanceEvent event;
            event.channel = 1;
            event.note = 60;
            event.string = j;
            event.amount = pass.velocity;
            event.fretPosition = (float) fret;
            event.legato = false;
            event.articulation = scheduler.currentArticulation (1, note, pass.velocity);
            event.tag = tag;
            const auto strikeStart = blockStart + (std::uint64_t) std::max (startOffset, 0LL);

            if (lead > 0)
            {
                auto noise = event;
                noise.type = PerformanceEvent::stringPrePickNoise;
                noise.lead = (int) lead;
                noise.time = strikeStart;
                ok = scheduler.push (noise);
            }
            if (ok)
            {
                auto strike = event;
                strike.type = PerformanceEvent::stringStrike;
                strike.time = strikeStart + lead;
                ok = scheduler.push (strike);
            }
            if (ok)
            {
                auto release = event;
                release.type = PerformanceEvent::releaseTag;
                // The lead is added here too, since the strike is late by the same amount; without
                // it the hold would be shortened.
                release.time = blockStart + lead + (std::uint64_t) std::max (startOffset + hold, 0LL);
                ok = scheduler.push (release);
            }
        }
    }

    if (ok)
    {
        auditionStartTime = blockStart;
        // On eight strings the last release falls at 2.31 + 7 * 0.12 + 0.9 = 4.05 s, so 4.5 s
        // leaves room for the notes to ring out.
        auditionEndTime = blockStart + lead + (std::uint64_t) (4.5 * rate);
        auditionActive.store (true);
    }
    else
    {
        resetPerformance();
    }
}

void PvmsProcessor::updateAuditionProgress()
{
    // The second test keeps the division below from a span of zero.
    if (! auditionActive.load() || auditionStartTime >= auditionEndTime)
        return;

    const auto now = scheduler.currentTime;
    // Converted to double before subtracting, so a time before the start gives a negative value
    // that the clamp turns into 0. At 48 kHz with a lead of 480 the span is 216480 samples, and
    // 108240 of them read as 0.5.
    const double elapsed = ((double) now - (double) auditionStartTime) / (double) (auditionEndTime - auditionStartTime);
    auditionProgress.store ((float) std::clamp (elapsed, 0.0, 1.0));
    if (now >= auditionEndTime)
    {
        auditionActive.store (false);
        auditionProgress.store (0.0f);
    }
}

} // namespace pg
