// The processor's performance glue: MIDI into performance events, the editor's
// note queue, the audition commands and the key switches.

#include "processor/PvmsProcessor.h"
#include "engine/common/StringLayout.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
// MIDI controllers the instrument follows, and the pitch wheel's range.
constexpr int sustainPedal = 64;
constexpr int allSoundOffController = 120;
constexpr int resetAllControllers = 121;
constexpr int allNotesOffController = 123;
constexpr float pitchWheelSemitones = 2.0f;
} // namespace

//==============================================================================
// MIDI intake

bool PvmsProcessor::handleMidiMessage (const juce::MidiMessage& message, int sampleOffset,
                                       const KeySwitchSet::Notes& keySwitchNotes)
{
    PerformanceEvent event;
    event.channel = message.getChannel();
    // MIDI names no string, so the event carries -1, which is no valid string index.
    event.string = -1;

    if (message.isNoteOn())
    {
        event.type = PerformanceEvent::noteOn;
        event.note = message.getNoteNumber();
        event.amount = (float) message.getVelocity() / 127.0f;
    }
    else if (message.isNoteOff (true))
    {
        // A note-on with velocity 0 also lands here: isNoteOn() rejects it by default and
        // isNoteOff (true) accepts it.
        event.type = PerformanceEvent::noteOff;
        event.note = message.getNoteNumber();
    }
    else if (message.isPitchWheel())
    {
        event.type = PerformanceEvent::pitchBend;
        // The wheel runs from 0 to 16383 with its centre at 8192, so 0 gives -2 semitones, 8192
        // gives 0 and 16383 falls just short of +2.
        event.amount = pitchWheelSemitones * (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
    }
    else if (message.isController())
    {
        switch (message.getControllerNumber())
        {
            case sustainPedal:
                event.type = PerformanceEvent::sustain;
                // The pedal is a switch: 63 is up, 64 is down.
                event.amount = message.getControllerValue() >= 64 ? 1.0f : 0.0f;
                break;
            case allSoundOffController: event.type = PerformanceEvent::allSoundOff; break;
            case resetAllControllers: event.type = PerformanceEvent::resetControllers; break;
            case allNotesOffController: event.type = PerformanceEvent::allNotesOff; break;
            // Controllers not listed are dropped and reported as success, as are the other message
            // types below.
            default: return true;
        }
    }
    else
    {
        return true;
    }

    return instrument.queueEvent (event, sampleOffset, keySwitchNotes);
}

//==============================================================================
// Editor note queue (message thread side)

std::uint64_t PvmsProcessor::editorTag (std::uint64_t id) noexcept
{
    // The same id gives the same tag on each call, which is how a slide or release finds the note
    // its strike started. Ids that differ only in the masked bits would share a tag.
    return (id & ~auditionTagBits) | editorTagBit;
}

bool PvmsProcessor::pushUiEvent (const PerformanceEvent& event)
{
    // The FIFO keeps one slot empty, so it holds at most 1023 entries. With a single producer, the
    // free slot seen here cannot be taken before the write.
    if (uiEventFifo.getFreeSpace() >= 1)
    {
        const auto scope = uiEventFifo.write (1); // publishes the entry when it goes out of scope
        // A one-entry write always falls in the first block. The epoch stamped here lets the audio
        // thread tell whether a stop came after the entry was queued.
        uiEvents[(size_t) scope.startIndex1] = { event, uiEpoch.load() };
        return true;
    }

    // The audio thread is not draining: give up on everything the editor queued.
    stopAudition();
    return false;
}

bool PvmsProcessor::strikeUiNote (std::uint64_t id, int string, float fretPosition, float velocity)
{
    // The finite checks must precede the clamps below, because std::clamp lets NaN through.
    if (id == 0 || string < 0 || string >= getStringCount() || ! std::isfinite (fretPosition)
        || ! std::isfinite (velocity))
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::stringStrike;
    event.string = string;
    // A velocity of 0 is raised to 0.01, so the strike still sounds as a strike and not as an
    // event of zero strength.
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
    // The word holds only the latest command. A start that overwrites an unread stop still ends
    // the old performance, because processUiEvents cancels on either command.
    auditionCommand.store (1);
}

void PvmsProcessor::stopAudition()
{
    ++uiEpoch; // every queued editor entry becomes stale
    auditionCommand.store (-1);
}

bool PvmsProcessor::isAuditionPlaying() const noexcept
{
    const int command = auditionCommand.load();
    // A pending command outranks the audio thread's flag: 1 shows as playing and -1 as stopped
    // before any block has run.
    return command == 0 ? auditionActive.load() : command > 0;
}

float PvmsProcessor::getAuditionProgress() const noexcept
{
    return auditionCommand.load() == 0 ? auditionProgress.load() : 0.0f;
}

bool PvmsProcessor::isKeySwitchNoteFree (int note) const
{
    if (getParameterValue (param::allocationMode) != (float) AllocationMode::manual)
        return true;

    const auto notes = keySwitches.getKeySwitches();
    const int count = getStringCount();
    // Only the slots of strings in play are searched: with six strings, a note held in the seventh
    // slot counts as free.
    return std::find (notes.begin(), notes.begin() + count, note) == notes.begin() + count;
}

//==============================================================================
// Editor note queue and audition (audio thread side)

void PvmsProcessor::processUiEvents()
{
    // If a stop moves the epoch from 4 to 5, the cancel ends what was already handed to the
    // instrument, and entries stamped 4 are then skipped in scheduleUiEvents. audioEpoch must be
    // updated before the queue is read.
    const auto epoch = uiEpoch.load();
    if (epoch != audioEpoch)
    {
        cancelUiPerformance();
        audioEpoch = epoch;
    }

    // The command is cleared only once the audition words show its outcome, so
    // the editor never sees the state from before it; a new command written
    // meanwhile stays for the next block.
    int command = auditionCommand.load();
    // A start cancels too, so a repeated start begins the phrase afresh instead of layering a
    // second one over it.
    if (command != 0)
        cancelUiPerformance();
    if (command > 0)
        scheduleAudition();
    auditionCommand.compare_exchange_strong (command, 0);

    bool ok = true;
    {
        // The ring can wrap, so a read comes in two parts: ten entries from index 1020 are four at
        // the end and six from index 0.
        const auto scope = uiEventFifo.read (std::min (uiEventFifo.getNumReady(), uiQueueSize));
        scheduleUiEvents (scope.startIndex1, scope.blockSize1, ok);
        scheduleUiEvents (scope.startIndex2, scope.blockSize2, ok);
    } // the read index moves past every entry taken, stale ones included

    // A refused event may leave a strike without its release, so everything playing is cleared.
    // This waits until the queue has been drained.
    if (! ok)
        resetPerformance();
}

void PvmsProcessor::scheduleUiEvents (int start, int count, bool& ok)
{
    for (int i = start; i < start + count; ++i)
    {
        const auto& entry = uiEvents[(size_t) i];
        // Once an event is refused, ok stays false, so the rest of this part and the whole second
        // part are skipped but still consumed.
        if (entry.epoch == audioEpoch && ok)
            ok = instrument.queueEditorEvent (entry.event);
    }
}

void PvmsProcessor::cancelUiPerformance()
{
    instrument.cancelEditorPerformance();
    auditionActive.store (false);
    auditionProgress.store (0.0f);
}

void PvmsProcessor::scheduleAudition()
{
    // Relies on the cancel in processUiEvents having run first, so auditionActive is already false
    // if the phrase is refused.
    if (instrument.queueAudition())
        auditionActive.store (true);
    else
        resetPerformance();
}

void PvmsProcessor::updateAuditionProgress()
{
    const auto position = instrument.getAuditionPosition();
    // Without an active, scheduled audition the position means nothing here, so the displayed
    // words stay as they are.
    if (! auditionActive.load() || ! position.scheduled)
        return;

    auditionProgress.store (position.progress);
    if (position.over)
    {
        // At the end the progress returns to 0 rather than resting at its last value, the same
        // idle state that cancelUiPerformance leaves.
        auditionActive.store (false);
        auditionProgress.store (0.0f);
    }
}

} // namespace pg
