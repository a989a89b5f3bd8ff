#pragma once

#include "engine/performance/ChordShape.h"
#include "engine/performance/PerformanceEvent.h"
#include "engine/common/Articulation.h"
#include "engine/common/EngineParameters.h"
#include "engine/common/StringLayout.h"
#include "engine/common/StringTuning.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace pg
{

// The latest strum note scheduled on one string of one channel.
struct StrumEntry
{
    std::uint64_t tag = 0;        // 0 = empty
    std::uint64_t strikeTime = 0; // due time of its strum strike
    int note = -1;
};

// Turns the incoming performance into one time-ordered stream of string
// events, delayed by the pre-pick lead so that the pick noise can start
// before its note and a note can still become legato when the previous one
// is released just after it. Audio thread only.
//
// The queue is a fixed array kept as a min-heap on (time, push order), so
// events due at the same sample run in the order they were pushed. It is
// allocated once and never grows; a full queue resets the scheduler.
class PerformanceScheduler
{
public:
    static constexpr int queueCapacity = 8192;
    static constexpr int numChannels = 16;
    static constexpr int numNotes = 128;
    // Technique keys: notes 8 .. 17 select articulation codes 1 .. 10 while held.
    static constexpr int numTechniqueKeys = 10;
    static constexpr int firstTechniqueKey = 8;
    // Strum keys in strum mode: strike the held chord from the last string or from the first.
    static constexpr int strumKeyFromLast = 89;
    static constexpr int strumKeyFromFirst = 91;

    static constexpr bool isTechniqueKey (int note) noexcept
    {
        return note >= firstTechniqueKey && note < firstTechniqueKey + numTechniqueKeys;
    }
    static constexpr bool isStrumKey (int note) noexcept
    {
        return note == strumKeyFromLast || note == strumKeyFromFirst;
    }

    // Everything the performance is played with. The scheduler keeps the set of
    // the current block and is its one owner: every decision it makes reads it here.
    struct Settings
    {
        // The string layout the performance was set up for; its allocation mode
        // decides how notes find their strings.
        StringLayout layout = EngineParameters {}.layout();
        float prePickMs = 20.0f; // sets the lookahead and the pick noise lead
        bool legato = true;

        bool strumMode = false;
        float strumTime = 40.0f;     // ms, kept clamped to 8 .. 160
        float strumDynamics = 0.5f;  // kept clamped to 0 .. 1
        std::uint32_t seed = 4242;
        bool seedLock = true;

        bool articulationEnabled = false;
        int articulationMode = ArticulationMode::byVelocity;
        int articulationSplit = 48;
        int slapVelocity = 90;
        int popVelocity = 115;
        bool techniqueKeys = true;
    };

    // What a new set of settings changed that the engine's voices depend on.
    struct SettingsChange
    {
        bool latencyChanged = false; // the lookahead changed
        bool layoutChanged = false;  // any field of the string layout changed (a NaN always counts)
    };

    PerformanceScheduler();

    // Takes the rate and, of the settings, the lookahead and the string layout,
    // and clears the performance; setSettings takes the rest.
    void prepare (double sampleRate, const Settings& newSettings);
    // Once per block, before anything is queued, and kept. A change of strum
    // mode, of the lookahead or of the string range or count clears the
    // scheduler; a new seed or seed lock reseeds the strum generator; technique
    // keys switched off are forgotten.
    SettingsChange setSettings (const Settings& newSettings);
    const Settings& getSettings() const noexcept { return settings; }

    // Lead in samples for a pre-pick time; a non-finite time counts as 20 ms.
    int latencyForPrePick (float prePickMs) const;
    // True when the lead changed; the scheduler has then been reset.
    bool updateLatency (float prePickMs);
    // A non-finite rate counts as 44100 Hz; others are clamped to 8000 .. 384000.
    void setSampleRate (double newSampleRate);

    // Articulation for a note: the most recently pressed technique key still held
    // on the channel, else slap or pop by the articulation settings.
    int currentArticulation (int channel, int note, float velocity) const;
    // The articulation of an event that may already ask for one: a requested code
    // is validated, 0 takes currentArticulation.
    int articulationFor (int requested, int channel, int note, float velocity) const;

    // Turns one incoming event into queued events. False only when the queue
    // overflowed (the scheduler has then been reset).
    bool scheduleEvent (PerformanceEvent& event, int sampleOffset, const std::array<int, 8>& keySwitchNotes);

    // Queues an event at its own time; stamps its sequence. False on overflow
    // (the scheduler has then been reset and the event is not queued).
    bool push (PerformanceEvent& event);
    bool pushStopEvent (std::uint64_t tag, std::uint64_t time, int channel, int note);
    // Moves the channel's later stop events (of note, when note >= 0) forward to time.
    void advanceStopEvents (int channel, std::uint64_t time, int note);

    // The channel's chord shape as frets above the open strings, -1 = no note.
    std::array<int, maxStrings> getChordFrets (int channel) const;

    void reset();

    // Strum half. In strum mode held notes form a silent chord laid out on the
    // strings; the strum keys strike it string by string over the strum time.
    //
    // Strikes every string of the trigger's channel chord (the open strings muted
    // when no chord is held), from the last string or from the first. Pending
    // strikes of an earlier strum still beyond the lookahead are withdrawn. False
    // only when the queue overflowed (the scheduler has then been reset).
    bool strumChord (const PerformanceEvent& trigger, std::uint64_t now, bool fromLastString);
    // Ends a string's latest strum note: a strike still beyond the lookahead is
    // withdrawn, otherwise the note is stopped one lookahead from now. False when
    // the queue was full for the stop.
    bool finishStrumEntry (StrumEntry& entry, std::uint64_t now, int channel);
    // Stops every strum note of the channel, pulls its later stops forward to one
    // lookahead from now and forgets its held chord. False when a stop overflowed.
    bool cancelChannelStrums (int channelIndex, std::uint64_t now, int channel);
    void updateChordShape (int channelIndex);
    const StrumEntry& getStrumEntry (int channel, int stringIndex) const noexcept;

    // Queues a strike, and when lead > 0 its pick noise of the given type one
    // lead before it (a copy of the strike). False on overflow.
    bool pushStrikeWithNoise (PerformanceEvent& strike, int noiseType, int lead);

    // Queue access for the instrument's block loop and the editor's cancellation.
    bool isEmpty() const noexcept { return queueSize == 0; }
    int getQueueSize() const noexcept { return queueSize; }
    const PerformanceEvent& earliest() const noexcept { return queue[0]; }
    const PerformanceEvent& eventAt (int index) const noexcept { return queue[(std::size_t) index]; }
    // Takes the earliest event off the queue.
    PerformanceEvent popEarliest();
    // Takes the earliest event off the queue when it is due before end.
    bool popDueEvent (std::uint64_t end, PerformanceEvent& event);
    // Moves the clock on past a rendered block.
    void advanceTime (std::uint64_t samples) noexcept { currentTime += samples; }

    // Removes every queued event for which remove (event) is true and re-heaps.
    template <typename Predicate>
    void removeEventsIf (Predicate remove)
    {
        int kept = 0;
        for (int i = 0; i < queueSize; ++i)
            if (! remove (queue[(std::size_t) i]))
                queue[(std::size_t) kept++] = queue[(std::size_t) i];
        // Compacting without a removal leaves the heap as it was.
        if (kept == queueSize)
            return;
        queueSize = kept;
        rebuildEventHeap();
    }

    // Sample time of the start of the current block.
    std::uint64_t getCurrentTime() const noexcept { return currentTime; }
    // The lookahead added to every incoming event, in samples.
    int getLatency() const noexcept { return latency; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getGuitarRange() const noexcept { return guitarRange; }
    int getStringCount() const noexcept { return stringCount; }
    int getOpenNote (int stringIndex) const noexcept { return openNotes[stringIndex]; }
    bool isStrumMode() const noexcept { return settings.strumMode; }
    float getStrumTime() const noexcept { return settings.strumTime; }
    float getStrumDynamics() const noexcept { return settings.strumDynamics; }
    std::uint32_t getSeed() const noexcept { return settings.seed; }
    bool isSeedLocked() const noexcept { return settings.seedLock; }
    std::uint32_t getStrumRandom() const noexcept { return strumRandom; }
    std::uint64_t getNextNoteTag() const noexcept { return nextNoteTag; }
    std::uint64_t getNextSequence() const noexcept { return nextSequence; }
    int getHeldCount (int channel, int note) const noexcept;
    int getNoteOffSuppress (int channel, int note) const noexcept;
    int getPendingString (int channel) const noexcept;
    // The channel whose chord was played last in strum mode: a strum key, or a
    // note that became part of the chord. 1 after a reset.
    int getChordChannel() const noexcept { return chordChannel; }

    // lowbias32 with 0 mapped to a fixed non-zero value (a xorshift state must not be 0).
    static std::uint32_t reseedHash (std::uint32_t x) noexcept;

private:
    struct LegatoCandidate
    {
        bool active = false;
        int previousNote = -1;
        std::uint64_t tag = 0;
        std::uint64_t startTime = 0;
        std::uint64_t deadline = 0;
        std::uint64_t prePickTime = 0;
        int lead = 0;
    };

    // Heap order: a comes after b when it is due later, or at the same time and pushed later.
    static bool eventComesAfter (const PerformanceEvent& a, const PerformanceEvent& b) noexcept;
    void rebuildEventHeap();
    // Moves the earliest event just past the end of the used part of the array
    // (the queue shrinks by one) and re-heaps the rest.
    void popEventHeap();

    static int channelIndex (int channel) noexcept;
    static int noteIndex (int note) noexcept;
    bool fitsRange (int note, int string) const noexcept;
    // The parts of setSettings, applied in this order.
    void applyStrumSettings (const Settings& s);
    void applyStringLayout (int newRange, int newCount);
    void applyArticulationSettings (const Settings& s);
    void clearTechniqueKeys (int ch) noexcept;
    void siftUpEvent (int index);
    // Withdraws a tag's strikes due at or after strikesFrom and its noises and
    // stops due at or after othersFrom.
    void removeStrumEvents (std::uint64_t tag, std::uint64_t strikesFrom, std::uint64_t othersFrom);
    void siftDownEvent (int index, int size);

    enum class NoteOffOutcome { queue, consumed, overflow };
    NoteOffOutcome scheduleNoteOff (const PerformanceEvent& event, int ch, int n, std::uint64_t now);
    bool scheduleNoteOn (PerformanceEvent& event, int ch, int n, std::uint64_t now,
                         const std::array<int, 8>& keySwitchNotes);

    std::unique_ptr<PerformanceEvent[]> queue;
    int queueSize = 0;
    std::uint64_t currentTime = 0;
    int latency = 960;

    double sampleRate = 48000.0;
    Settings settings;
    // Derived from the settings' layout: its range and count clamped, and the open notes.
    int guitarRange = 0;
    int stringCount = 6;
    int openNotes[maxStrings] {};

    std::uint32_t techniqueHold[numChannels][numTechniqueKeys] {};
    std::uint64_t techniquePressSerial[numChannels][numTechniqueKeys] {};
    std::uint64_t techniquePressCounter = 0;

    std::uint64_t nextSequence = 0;
    std::uint64_t nextNoteTag = 0;

    std::uint8_t heldCount[numChannels][numNotes] {};
    std::uint16_t noteOffSuppress[numChannels][numNotes] {};
    int pendingString[numChannels] {};
    std::uint64_t lastNoteOnTime[numChannels] {};
    bool hasLastNoteOn[numChannels] {};
    LegatoCandidate legatoCandidate[numChannels] {};

    std::uint32_t strumRandom = 0;
    std::uint32_t reseedCounter = 0;

    std::uint64_t heldNoteSerialCounter = 0;
    int stringOfHeldNote[numChannels][numNotes] {};
    std::uint64_t heldNoteSerial[numChannels][numNotes] {};
    ChordShape chordShape[numChannels] {};
    StrumEntry strumEntries[numChannels][maxStrings] {};
    int chordChannel = 1;
};

} // namespace pg
