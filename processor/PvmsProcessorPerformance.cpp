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
constexpr float maxFret = 24.0f;

// Rounds half to even; used where a tie must not always go up.
long long roundHalfEven (double x)
{
    const double lower = std::floor (x);
    const double diff = x - lower;
    auto result = (long long) lower;
    if (diff > 0.5 || (diff == 0.5 && (result % 2) != 0))
        ++result;
    return result;
}

// Fret positions from outside may be anything; keep the rounding defined.
double boundedFret (float fretPosition)
{
    return std::isfinite (fretPosition) ? std::clamp ((double) fretPosition, -1000.0, 1000.0) : 0.0;
}

bool isEditorEvent (const PerformanceEvent& e) noexcept
{
    return e.type >= PerformanceEvent::stringStrike && e.type <= PerformanceEvent::stringPrePickNoise;
}

// Pitch class of an open string decides the fret of the audition's open-position chord.
int auditionFret (int openNote)
{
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
        event.amount = 2.0f * (float) (message.getPitchWheelValue() - 8192) / 8192.0f;
    }
    else if (message.isController())
    {
        switch (message.getControllerNumber())
        {
            case 64:
                event.type = PerformanceEvent::sustain;
                event.amount = message.getControllerValue() >= 64 ? 1.0f : 0.0f;
                break;
            case 120: event.type = PerformanceEvent::allSoundOff; break;
            case 121: event.type = PerformanceEvent::resetControllers; break;
            case 123: event.type = PerformanceEvent::allNotesOff; break;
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

        if (e.allocationMode == 1)
            for (int i = 0; i < played; ++i)
                if (keySwitchNotes[(size_t) i] == n)
                    return result;
        if (rawBool (param::techniqueEnabled) && n >= 8 && n <= 17)
            return result;

        bool belongs = n == 89 || n == 91;
        const auto frets = scheduler.getChordFrets (ch);
        const auto& layout = engine.getParameters();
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
    if (eventListener != nullptr)
        eventListener->eventExecuted (event, scheduler.currentTime);

    switch (event.type)
    {
        case PerformanceEvent::noteOn:
            engine.noteOn (event.note, event.amount, event.channel, event.string, event.legato, event.articulation);
            break;
        case PerformanceEvent::noteOff:
            engine.noteOff (event.note, event.channel);
            break;
        case PerformanceEvent::prePickNoise:
            engine.triggerPickNoise (event.note, event.amount, event.channel, event.lead, event.string, event.legato,
                                     event.tag, false, event.articulation);
            break;
        case PerformanceEvent::cutPickNoise:
            engine.cutPickNoise (event.tag);
            break;
        case PerformanceEvent::sustain:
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
            if (rememberUiNote (event.tag))
                strikeEditorNote (event);
            break;
        case PerformanceEvent::slideTag:
            slideEditorNote (event);
            break;
        case PerformanceEvent::releaseTag:
            engine.releaseTag (event.tag);
            for (auto& id : pendingUiNoteIds)
                if (id == event.tag)
                    id = 0;
            break;
        case PerformanceEvent::stringPrePickNoise:
            if (rememberUiNote (event.tag))
            {
                const auto& layout = engine.getParameters();
                const int open = openStringNote (layout.guitarRange, layout.stringCount, event.string);
                if (open >= 0 && std::isfinite (event.fretPosition))
                    engine.triggerPickNoise (open + (int) roundHalfEven (boundedFret (event.fretPosition)),
                                             event.amount, 16, event.lead, event.string, false, event.tag, true,
                                             event.articulation);
            }
            break;
        case PerformanceEvent::strumStrike:
            engine.restrikeString (event.tag, event.string, event.fretPosition, event.amount, event.articulation,
                                   event.channel);
            break;
        case PerformanceEvent::stopTag:
            stopTaggedVoices (event.tag);
            break;
        case PerformanceEvent::strumNoise:
            engine.triggerPickNoise (event.note, event.amount, event.channel, event.lead, event.string, false,
                                     event.tag, false, event.articulation);
            break;
        default:
            break;
    }
}

// Remembers the tag of an editor strike so a later cancel can silence it. A full
// table drops the event and cancels every editor note at the next block.
bool PvmsProcessor::rememberUiNote (std::uint64_t tag)
{
    if (tag == 0)
        return true;
    if (std::find (pendingUiNoteIds.begin(), pendingUiNoteIds.end(), tag) != pendingUiNoteIds.end())
        return true;
    const auto freeSlot = std::find (pendingUiNoteIds.begin(), pendingUiNoteIds.end(), std::uint64_t (0));
    if (freeSlot == pendingUiNoteIds.end())
    {
        stopAudition();
        return false;
    }
    *freeSlot = tag;
    return true;
}

void PvmsProcessor::strikeEditorNote (const PerformanceEvent& event)
{
    const auto& layout = engine.getParameters();
    if (event.tag == 0 || event.string < 0 || event.string >= layout.stringCount
        || ! std::isfinite (event.fretPosition) || ! std::isfinite (event.amount))
        return;

    // The same note struck again while its voice is still held is ignored.
    for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
    {
        const auto& voice = engine.voiceAt (slot);
        if (voice.active && voice.keyHeld && voice.tag == event.tag)
            return;
    }

    const float velocity = std::clamp (event.amount, 0.0f, 1.0f);
    if (velocity == 0.0f)
        return;

    engine.stringTags[(size_t) event.string] = event.tag;
    ++engine.noteOnCounter;

    double position = std::clamp ((double) event.fretPosition, 0.0, (double) maxFret);
    if (! layout.fretless)
        position = std::round (position); // halves away from zero
    const double pitch = openStringNote (layout.guitarRange, layout.stringCount, event.string) + position;
    engine.startVoice (pitch, velocity, 0, event.string, event.tag,
                       engine.chooseArticulation (event.articulation, (int) std::lround (pitch), velocity));
}

void PvmsProcessor::slideEditorNote (const PerformanceEvent& event)
{
    if (event.tag == 0 || ! std::isfinite (event.fretPosition))
        return;

    // A newer strike on the same string takes the slide away from an older voice.
    for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
    {
        auto& voice = engine.voiceAt (slot);
        if (! voice.active || ! voice.keyHeld || voice.tag != event.tag)
            continue;
        if (voice.assignedString < 0 || voice.assignedString >= maxStrings
            || engine.stringTags[(size_t) voice.assignedString] != event.tag)
            continue;

        const float position = std::clamp (event.fretPosition, 0.0f, maxFret);
        if (engine.getParameters().fretless)
            engine.slideFretless (voice, position);
        else
            engine.slideFretted (voice, position);
        return;
    }
}

void PvmsProcessor::stopTaggedVoices (std::uint64_t tag)
{
    engine.cutPickNoise (tag);
    if (tag == 0)
        return;

    const auto strumTag = tag | strumTagBit;
    engine.cutPickNoise (strumTag);
    for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
    {
        auto& voice = engine.voiceAt (slot);
        if (voice.active && voice.keyHeld && voice.tag == strumTag)
        {
            voice.keyHeld = false;
            if (! engine.isSustainOn (voice.channel))
                engine.releaseVoice (voice);
        }
    }
}

//==============================================================================
// Editor note queue (message thread side)

std::uint64_t PvmsProcessor::editorTag (std::uint64_t id) noexcept
{
    return (id & ~auditionTagBits) | editorTagBit;
}

bool PvmsProcessor::pushUiEvent (const PerformanceEvent& event)
{
    if (uiEventFifo.getFreeSpace() >= 1)
    {
        const auto scope = uiEventFifo.write (1); // publishes the entry when it goes out of scope
        uiEvents[(size_t) scope.startIndex1] = { event, uiEpoch.load() };
        return true;
    }

    // The audio thread is not draining: give up on everything the editor queued.
    stopAudition();
    return false;
}

bool PvmsProcessor::strikeUiNote (std::uint64_t id, int string, float fretPosition, float velocity)
{
    if (id == 0 || string < 0 || string >= getStringCount() || ! std::isfinite (fretPosition)
        || ! std::isfinite (velocity))
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::stringStrike;
    event.string = string;
    event.amount = std::clamp (velocity, 0.01f, 1.0f);
    event.fretPosition = std::clamp (fretPosition, 0.0f, maxFret);
    event.tag = editorTag (id);
    return pushUiEvent (event);
}

bool PvmsProcessor::slideUiNote (std::uint64_t id, float fretPosition)
{
    if (id == 0 || ! std::isfinite (fretPosition))
        return false;

    PerformanceEvent event;
    event.type = PerformanceEvent::slideTag;
    event.fretPosition = std::clamp (fretPosition, 0.0f, maxFret);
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
    auditionCommand.store (1);
    auditionProgress.store (0.0f);
    auditionActive.store (true); // shown as playing at once
}

void PvmsProcessor::stopAudition()
{
    ++uiEpoch; // every queued editor entry becomes stale
    auditionCommand.store (-1);
    auditionActive.store (false);
    auditionProgress.store (0.0f);
}

bool PvmsProcessor::isKeySwitchNoteFree (int note) const
{
    const auto* mode = parameters.getRawParameterValue ("allocationMode");
    if (mode == nullptr || mode->load() != 1.0f)
        return true;

    const auto notes = keySwitches.getKeySwitches();
    const int count = getStringCount();
    return std::find (notes.begin(), notes.begin() + count, note) == notes.begin() + count;
}

//==============================================================================
// Editor note queue and audition (audio thread side)

void PvmsProcessor::processUiEvents()
{
    const auto epoch = uiEpoch.load();
    if (epoch != audioEpoch)
    {
        cancelUiPerformance();
        audioEpoch = epoch;
    }

    const int command = auditionCommand.exchange (0);
    if (command != 0)
        cancelUiPerformance();
    if (command > 0)
        scheduleAudition();

    bool ok = true;
    {
        const auto scope = uiEventFifo.read (std::min (uiEventFifo.getNumReady(), uiQueueSize));
        scheduleUiEvents (scope.startIndex1, scope.blockSize1, ok);
        scheduleUiEvents (scope.startIndex2, scope.blockSize2, ok);
    } // the read index moves past every entry taken, stale ones included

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
            event.time = blockStart + (std::uint64_t) lead;
            ok = scheduler.push (event);
        }
    }
}

void PvmsProcessor::cancelUiPerformance()
{
    scheduler.removeEventsIf (isEditorEvent);

    for (auto& tag : pendingUiNoteIds)
    {
        if (tag != 0)
        {
            engine.cutPickNoise (tag);
            engine.releaseTag (tag);
            tag = 0;
        }
    }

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
            const auto tag = ++auditionCounter | auditionTagBits;
            const int fret = auditionFret (openStringNote (layout.guitarRange, layout.stringCount, j));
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
                release.time = blockStart + lead + (std::uint64_t) std::max (startOffset + hold, 0LL);
                ok = scheduler.push (release);
            }
        }
    }

    if (ok)
    {
        auditionStartTime = blockStart;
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
    if (! auditionActive.load() || auditionStartTime >= auditionEndTime)
        return;

    const auto now = scheduler.currentTime;
    const double elapsed = ((double) now - (double) auditionStartTime) / (double) (auditionEndTime - auditionStartTime);
    auditionProgress.store ((float) std::clamp (elapsed, 0.0, 1.0));
    if (now >= auditionEndTime)
    {
        auditionActive.store (false);
        auditionProgress.store (0.0f);
    }
}

} // namespace pg
