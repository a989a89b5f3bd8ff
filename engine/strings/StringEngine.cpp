/*
 * Turns note, sustain, bend and parameter events into string voices kept in a fixed pool of slots,
 * and works out the starting state of each new voice. Slots below maxVoices hold live notes and
 * the slots above them hold short fading tails; activeList names the occupied slots in ascending
 * order and has to agree with activeCount, liveCount and each voice's active flag. A note-on looks
 * for a voice to continue legato, or else picks a string and goes through startVoice, which
 * chokes, steals, fills in the identity and then excites the modes. Per-channel tables of held
 * counts, serials, velocities and note-on order tie keys to voices, so that a note-off can pull
 * off to an older key or release the voice.
 */
#include "engine/strings/StringEngine.h"
#include "engine/common/Articulation.h"
#include "engine/common/RandomHelpers.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace pg
{
using namespace physics;

namespace
{
using namespace units;

// Forces an index into 0 to 15, so 16 becomes 15 and -1 becomes 0; startVoice relies on it before
// it indexes the per-channel tables.
int clampChannelIndex (int channelIndex) noexcept { return std::clamp (channelIndex, 0, 15); }

bool isSlapPopArticulation (int a) noexcept { return slapPopStrokeFor (a) != 0; }
// Untagged notes and strum voices follow the channel's sustain, bend and note-offs.
bool followsChannel (std::uint64_t tag) noexcept { return tag == 0 || isStrumTag (tag); }
} // namespace

StringEngine::StringEngine()
{
    // The slots are built by placement new in one block of raw memory aligned for StringVoice, so
    // the destructor has to destroy each one by hand and free the block with the same alignment.
    void* block = ::operator new (sizeof (StringVoice) * (std::size_t) numVoiceSlots, std::align_val_t { alignof (StringVoice) });
    voices = static_cast<StringVoice*> (block);
    for (int i = 0; i < numVoiceSlots; ++i)
        new (voices + i) StringVoice();
    scratchVoice = new StringVoice();
    prepare (44100.0);
}

StringEngine::~StringEngine()
{
    for (int i = 0; i < numVoiceSlots; ++i)
        voices[i].~StringVoice();
    ::operator delete (voices, std::align_val_t { alignof (StringVoice) });
    delete scratchVoice;
}

void StringEngine::prepare (double newSampleRate)
{
    // A NaN or infinite rate falls back to 44100, and finite ones are held to 8000 to 384000,
    // because the rate divides in nearly every decay and phase below.
    sampleRate = std::isfinite (newSampleRate) ? std::clamp (newSampleRate, 8000.0, 384000.0) : 44100.0;
    glideCoefficient = onePoleCoefficient (0.012, sampleRate);
    residualDecay = onePoleDecay (0.0025, sampleRate);
    designPickupFilter (bridgeFilter, params.pickupTypeBridge);
    designPickupFilter (neckFilter, params.pickupTypeNeck);
    // Runs last: reset makes the filters take their targets at once, so those must already be
    // designed for the new rate.
    reset();
}

// Both generators start from the one seed but with different constants, so they run apart. randomA
// feeds the per-note draws when the seed is not locked, and randomB feeds the pluck position.
void StringEngine::reseedGenerators()
{
    randomA = lowbias32 (params.seed ^ 0x9e3779b9u);
    randomB = lowbias32 (params.seed ^ 0x735a2d97u);
}

void StringEngine::reset()
{
    // Only listed slots are reset, so this has to run before the counts are zeroed. A slot outside
    // the list may still hold old data, which startVoice clears when it takes the slot.
    for (int i = 0; i < activeCount; ++i)
        voices[activeList[(std::size_t) i]].reset();
    activeCount = liveCount = 0;
    for (auto& t : transients)
        t = NoiseTransient {};
    std::memset (noteHeldCount, 0, sizeof (noteHeldCount));
    std::memset (noteSerial, 0, sizeof (noteSerial));
    std::memset (noteOnCount, 0, sizeof (noteOnCount));
    std::memset (noteVelocity, 0, sizeof (noteVelocity));
    channelSustain.fill (false);
    channelBend.fill (0.0f);
    stringTags.fill (0);
    // Voice serials restart at 0 and are incremented before use, so the first voice gets 1 and a 0
    // in noteSerial matches no started voice.
    sampleClock = voiceSerialCounter = noteOnCounter = 0;
    reseedGenerators();
    engineGain = decibelsToGain ((double) params.outputDb);
    bridgeResidual.fill (0.0);
    neckResidual.fill (0.0);
    slapResidual.fill (0.0);
    residualActive = false;
    dcLevel = 0.0;
    lastFret = 0.0;
    bridgeFilter.resetToTargets();
    neckFilter.resetToTargets();
    smoothedBlend = (double) params.pickupBlend;
}

void StringEngine::setParameters (const EngineParameters& newParameters)
{
    const EngineParameters p = newParameters.sanitised();
    // o refers to params itself, so all comparisons must be finished before params is overwritten
    // below.
    const EngineParameters& o = params;
    const bool seedChanged = p.seed != o.seed;
    const bool typesChanged = p.pickupTypeBridge != o.pickupTypeBridge || p.pickupTypeNeck != o.pickupTypeNeck;
    const bool geometryChanged = typesChanged || p.pickup != o.pickup || p.pickupNeck != o.pickupNeck
                                 || p.pickupBlend != o.pickupBlend;
    const bool topologyChanged = p.layout() != o.layout();
    const bool characterChanged = p.stringCharacter != o.stringCharacter || p.decay != o.decay
                                  || p.brightness != o.brightness || p.stiffness != o.stiffness
                                  || p.materialLossAnchor != o.materialLossAnchor
                                  || p.directLossBlend != o.directLossBlend || p.directLossSqrt != o.directLossSqrt
                                  || p.directLossSquare != o.directLossSquare;
    params = p;

    if (seedChanged)
        reseedGenerators();
    if (typesChanged)
    {
        designPickupFilter (bridgeFilter, params.pickupTypeBridge);
        designPickupFilter (neckFilter, params.pickupTypeNeck);
    }
    // A new layout can invalidate the string and fret of sounding voices, so everything is
    // silenced; that leaves no voice whose pickup gains would need refreshing.
    if (topologyChanged)
        allSoundOff (0);
    else if (geometryChanged)
        for (int i = 0; i < activeCount; ++i)
            refreshPickupGains (voices[activeList[(std::size_t) i]]);
    // Of the sounding voices, only slap and pop ones are reconfigured here; the modal ones keep
    // the damping they were given when excited.
    if (characterChanged)
        for (int i = 0; i < activeCount; ++i)
            if (auto& v = voices[activeList[(std::size_t) i]]; v.usesSlapPop)
                configureSlapPopModel (v);

    // Lowering the polyphony retires one live voice per pass: with 8 live and a new limit of 6,
    // two go. The loop ends because moveVoiceToTail takes the victim out of the live count even
    // when no tail is needed.
    while (liveCount > params.polyphony)
    {
        const int victim = findVoiceToSteal();
        if (victim < 0)
            break;
        moveVoiceToTail (victim);
    }
}

// ---------------------------------------------------------------- notes

void StringEngine::noteOn (int note, float velocity, int channel, int requestedString, bool legato, int technique)
{
    if (note < 0 || note > 127)
        return;
    // A non-finite velocity becomes 0 and is therefore handled as a note-off, like an ordinary
    // note-on with velocity 0.
    velocity = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;
    if (velocity <= 0.0f)
    {
        noteOff (note, channel);
        return;
    }
    const int ch = channelIndexFromMidi (channel);
    const int a = validTechnique (technique);

    int source = -1;
    // The legato slide technique looks for a source even when the caller did not ask for legato;
    // the other techniques apart from the normal pick always start a fresh voice.
    if ((a == normalPick || a == legatoSlide) && (legato || a == legatoSlide))
        source = findLegatoSource (note, ch, requestedString, 0, a == legatoSlide);

    int string = -1;
    if (source < 0 && params.allocationMode != AllocationMode::freeVoices)
    {
        string = chooseString (note, requestedString);
        // Leaving before the key tables are touched means a note that no string can play never
        // counts as held.
        if (string < 0)
            return;
    }

    auto& held = noteHeldCount[ch][note];
    if (held < 255)
        ++held;
    // Velocity and note-on order are stored per key because noteOff needs them later, when it
    // returns to a key whose own attack is long past.
    noteVelocity[ch][note] = velocity;
    noteOnCount[ch][note] = ++noteOnCounter;

    if (source < 0)
    {
        startVoice ((double) note, velocity, ch, string, 0, a);
        return;
    }
    auto& v = voices[source];
    // The key now shares the serial of the voice it continues. That shared serial is how noteOff
    // finds the other keys belonging to the voice.
    noteSerial[ch][note] = v.identity.serial;
    v.identity.articulation = a;
    legatoToNote (v, note, velocity, a == legatoSlide);
    // Stretches the slide to 75 ms, which is 3600 samples at 48 kHz, and to no fewer than 8
    // samples.
    if (a == legatoSlide)
        v.glide.stretch (std::max (8, secondsToSamples (0.075, sampleRate)));
}

void StringEngine::noteOff (int note, int channel)
{
    if (note < 0 || note > 127)
        return;
    const int ch = channelIndexFromMidi (channel);
    auto& held = noteHeldCount[ch][note];
    // A key pressed twice needs two note-offs: the first takes the count from 2 to 1 and returns,
    // the second takes it to 0 and goes on. A count already at 0 goes on too, so a voice still
    // marked as held can be let go.
    if (held > 0 && --held > 0)
        return;

    for (int i = 0; i < activeCount; ++i)
    {
        auto& v = voices[activeList[(std::size_t) i]];
        // Tagged voices are passed over here; they are let go by releaseTag.
        if (v.identity.tag != 0 || v.identity.note != note || v.identity.channel != ch || ! v.state.keyHeld)
            continue;

        if (params.legato && v.state.legatoVoice)
        {
            // Pull-off: back to the newest other note of this voice still held.
            int best = -1;
            // Candidates are keys still down whose serial is this voice's and which its string can
            // reach. With 60, 62 and 64 played legato and held, lifting 64 returns to 62, the one
            // with the highest note-on count.
            for (int n = 0; n < 128; ++n)
                if (n != note && noteHeldCount[ch][n] > 0 && noteSerial[ch][n] == v.identity.serial
                    && isPlayableOnString (n, v.identity.assignedString)
                    && (best < 0 || noteOnCount[ch][n] > noteOnCount[ch][best]))
                    best = n;
            if (best >= 0)
            {
                // The pull-off is softer than the key's own attack: a stored velocity of 0.5 gives
                // 0.42. The voice then stays held, now for the older key.
                legatoToNote (v, best, noteVelocity[ch][best] * 0.84f, v.identity.articulation == legatoSlide);
                continue;
            }
            // No held note left to fall back to: the voice is released like any other.
        }
        // With the pedal down the voice only loses its key and rings on; setSustain releases it
        // when the pedal lifts.
        v.state.keyHeld = false;
        if (! channelSustain[(std::size_t) ch])
            releaseVoice (v);
    }
}

void StringEngine::releaseTag (std::uint64_t tag)
{
    // Tag 0 marks ordinary notes, so letting it through would release every held untagged voice at
    // once. A tagged release does not look at the sustain pedal.
    if (tag == 0)
        return;
    for (int i = 0; i < activeCount; ++i)
    {
        auto& v = voices[activeList[(std::size_t) i]];
        if (v.state.keyHeld && v.identity.tag == tag)
        {
            v.state.keyHeld = false;
            releaseVoice (v);
        }
    }
}

void StringEngine::setSustain (bool on, int channel)
{
    const int ch = channelIndexFromMidi (channel);
    const bool was = channelSustain[(std::size_t) ch];
    channelSustain[(std::size_t) ch] = on;
    // Only the change from on to off has work to do: voices whose key went up while the pedal was
    // down are released now. Those released earlier are left alone by releaseVoice.
    if (on || ! was)
        return;
    for (int i = 0; i < activeCount; ++i)
    {
        auto& v = voices[activeList[(std::size_t) i]];
        if (v.identity.channel == ch && followsChannel (v.identity.tag) && ! v.state.keyHeld)
            releaseVoice (v);
    }
}

bool StringEngine::isSustainOn (int channelIndex) const noexcept
{
    return channelIndex >= 0 && channelIndex < numChannels && channelSustain[(std::size_t) channelIndex];
}

void StringEngine::setPitchBend (float semitones, int channel)
{
    const int ch = channelIndexFromMidi (channel);
    const float bend = std::isfinite (semitones) ? std::clamp (semitones, -24.0f, 24.0f) : 0.0f;
    // An unchanged bend returns early, which saves recomputing the rotation of every mode.
    if (bend == channelBend[(std::size_t) ch])
        return;
    channelBend[(std::size_t) ch] = bend;
    for (int i = 0; i < activeCount; ++i)
    {
        auto& v = voices[activeList[(std::size_t) i]];
        if (v.identity.channel != ch || ! followsChannel (v.identity.tag))
            continue;
        if (v.usesSlapPop)
            v.slapPop.setPitchBend ((double) bend);
        // Semitones become a frequency ratio: 12 gives 2 and -12 gives 0.5. Released voices and
        // tails are in the active list too, so they bend along with held ones.
        const double bendFactor = std::pow (2.0, (double) bend / 12.0);
        for (int k = 0; k < v.modeCount; ++k)
            rotateMode (v.modes, k, v.excitation.polarisationRatio, bendFactor);
    }
}

void StringEngine::allNotesOff (int channel)
{
    // Channel 0 addresses all channels, and it lifts the pedal as well, so tagged and sustained
    // voices are released along with the rest.
    if (channel == 0)
    {
        channelSustain.fill (false);
        std::memset (noteHeldCount, 0, sizeof (noteHeldCount));
        std::memset (noteSerial, 0, sizeof (noteSerial));
        for (int s = 0; s < numVoiceSlots; ++s)
        {
            voices[s].state.keyHeld = false;
            if (voices[s].state.active)
                releaseVoice (voices[s]);
        }
        return;
    }
    const int ch = channelIndexFromMidi (channel);
    std::memset (noteHeldCount[ch], 0, sizeof (noteHeldCount[ch]));
    std::memset (noteSerial[ch], 0, sizeof (noteSerial[ch]));
    for (int s = 0; s < numVoiceSlots; ++s)
    {
        auto& v = voices[s];
        if (v.identity.channel != ch || ! followsChannel (v.identity.tag))
            continue;
        v.state.keyHeld = false;
        // Unlike the all-channel case, a single channel respects its pedal: the voices lose their
        // keys but ring until setSustain releases them.
        if (v.state.active && ! channelSustain[(std::size_t) ch])
            releaseVoice (v);
    }
}

// Clears the voice alone. The caller must also take the slot out of the active list or zero the
// counts.
void StringEngine::silenceSlot (int slot)
{
    voices[slot].reset();
}

void StringEngine::allSoundOff (int channel)
{
    if (channel == 0)
    {
        for (int i = 0; i < activeCount; ++i)
            silenceSlot (activeList[(std::size_t) i]);
        activeCount = liveCount = 0;
        for (auto& t : transients)
            t = NoiseTransient {};
        // Velocities and note-on counts can stay as they are, since noteOff reads them only for
        // keys with a held count above 0. The channel bend is kept too.
        std::memset (noteHeldCount, 0, sizeof (noteHeldCount));
        std::memset (noteSerial, 0, sizeof (noteSerial));
        channelSustain.fill (false);
        bridgeFilter.resetToTargets();
        neckFilter.resetToTargets();
        bridgeResidual.fill (0.0);
        neckResidual.fill (0.0);
        slapResidual.fill (0.0);
        residualActive = false;
        dcLevel = 0.0;
        return;
    }
    const int ch = channelIndexFromMidi (channel);
    // Walks backwards because a removal shifts the later entries down by one; a forward walk would
    // skip the entry after each removed voice.
    for (int i = activeCount - 1; i >= 0; --i)
    {
        const int slot = activeList[(std::size_t) i];
        if (voices[slot].identity.channel == ch && followsChannel (voices[slot].identity.tag))
        {
            removeActiveVoice (slot);
            silenceSlot (slot);
        }
    }
    for (auto& t : transients)
        if (t.channel == ch && ! t.exempt)
            t = NoiseTransient {};
    std::memset (noteHeldCount[ch], 0, sizeof (noteHeldCount[ch]));
    std::memset (noteSerial[ch], 0, sizeof (noteSerial[ch]));
    channelSustain[(std::size_t) ch] = false;
    // Only this channel's residuals are cleared. The two pickup filters are single objects for the
    // whole engine, so their states are left to run.
    bridgeResidual[(std::size_t) ch] = neckResidual[(std::size_t) ch] = slapResidual[(std::size_t) ch] = 0.0;
}

double StringEngine::stringGauge (int stringIndex) const
{
    // The sanitised parameters keep the thicker gauge in gaugeLow.
    return stringGaugeAt ((double) params.gaugeLow, (double) params.gaugeHigh, stringIndex, params.stringCount);
}

// ---------------------------------------------------------------- voices

void StringEngine::chokeString (int string)
{
    // The old note on the string falls by a 14 ms T60 instead of stopping dead. It does not pass
    // through releaseVoice, so it gets neither that method's mute noise nor its slide out. Free
    // voices have string -1 and never match a real one.
    const double choke = decayFactorT60 (0.014, sampleRate);
    for (int i = 0; i < activeCount; ++i)
    {
        auto& v = voices[activeList[(std::size_t) i]];
        if (v.identity.assignedString != string)
            continue;
        v.state.release();
        v.slapPop.stopContacts();
        v.fades.chokeMultiplier = choke;
    }
}

// Inserts from the end, moving larger slots up: adding 3 to 0, 2, 5 moves 5 along and gives 0, 2,
// 3, 5. The slot must not be listed already. The order matters because the legato and steal
// searches stop at the first tail slot.
void StringEngine::insertActive (int slot)
{
    int pos = activeCount;
    while (pos > 0 && activeList[(std::size_t) pos - 1] > slot)
    {
        activeList[(std::size_t) pos] = activeList[(std::size_t) pos - 1];
        --pos;
    }
    activeList[(std::size_t) pos] = slot;
    ++activeCount;
    if (slot < maxVoices)
        ++liveCount;
    voices[slot].state.active = true;
}

void StringEngine::removeActiveVoice (int slot)
{
    int pos = 0;
    while (pos < activeCount && activeList[(std::size_t) pos] != slot)
        ++pos;
    // A slot that is not listed changes nothing, so the counts cannot drop for it. The voice's
    // data also stays in place after a removal; only its active flag is cleared.
    if (pos == activeCount)
        return;
    for (int i = pos; i + 1 < activeCount; ++i)
        activeList[(std::size_t) i] = activeList[(std::size_t) i + 1];
    --activeCount;
    if (slot < maxVoices)
        --liveCount;
    voices[slot].state.active = false;
}

StringVoice* StringEngine::startVoice (double pitch, float velocity, int channelIndex, int string, std::uint64_t tag,
                                       int articulation)
{
    // The note is the nearest key to a possibly fractional pitch, so 60.4 gives 60. The range test
    // comes before lround, whose result is unspecified for values a long cannot hold.
    int note = 0;
    if (std::isfinite (pitch) && std::abs (pitch) < 1.0e6)
        note = std::clamp ((int) std::lround (pitch), 0, 127);
    if (! std::isfinite (pitch))
        pitch = (double) note;
    if (string < 0 || string >= params.stringCount)
        string = -1; // no such string: a free voice
    const float vel = std::isfinite (velocity) ? std::clamp (velocity, 0.0f, 1.0f) : 0.0f;

    // Choking comes before the steal, so the old note on this string has been let go by the time
    // findVoiceToSteal ranks the voices, and released ones go first.
    if (string >= 0)
        chokeString (string);
    if (liveCount >= params.polyphony)
    {
        const int victim = findVoiceToSteal();
        if (victim >= 0)
            moveVoiceToTail (victim);
    }
    int slot = 0;
    while (slot < maxVoices && voices[slot].state.active)
        ++slot;
    // Callers must expect a null result, which means that every live slot is still occupied.
    if (slot == maxVoices)
        return nullptr;

    auto& v = voices[slot];
    // The slot may still hold its last note, so it is wiped first; the held flag, list entry and
    // identity are all written after that.
    v.reset();
    v.state.keyHeld = true;
    insertActive (slot);

    auto& id = v.identity;
    id.tag = tag;
    id.pitch = pitch;
    id.note = note;
    id.articulation = validTechnique (articulation);
    id.channel = clampChannelIndex (channelIndex);
    id.assignedString = string;
    if (string >= 0)
    {
        id.string = string;
        id.fret = note - openNote (string);
        // The fret is whole but the slide position keeps the fraction: pitch 60.4 on a string open
        // at 55 gives fret 5 and position 5.4.
        v.slide.placeAt (id.fret, pitch - (double) openNote (string), sampleClock);
    }
    else
    {
        // A free voice still needs a string index for its random draw, gains, damping and noise.
        // assignedString stays -1, so choking and string choice ignore it.
        id.string = highestStringForNote (note);
        id.fret = -1;
        v.slide.placeAt (-1, -1.0, sampleClock);
    }
    id.serial = ++voiceSerialCounter;
    id.startNoteOnCount = noteOnCounter;
    id.startTime = sampleClock;
    id.velocity = (double) vel;
    if (tag == 0)
        noteSerial[id.channel][note] = id.serial;

    // Comes last because the excitation reads the pitch, velocity, string, fret and articulation
    // set above.
    exciteModalVoice (v);
    return &v;
}

// An extra per-sample decay factor for muted playing, where 1.0 adds no loss. The palm position is
// a fraction of the string: a mode with a node there has z = 0 and a loss weight of 0.55, one with
// its peak there has 1.65 and dies three times as fast.
double StringEngine::techniqueDecayFor (int articulation, int n) const
{
    double t = 0.0, palm = 0.12;
    switch (articulation)
    {
        case lightMute: t = 0.55; break;
        case mediumMute: t = 0.18; break;
        case heavyMute: t = 0.065; break;
        case mutedSlap: t = 0.025; palm = 0.43; break;
        default: return 1.0;
    }
    const double z = std::sin (palm * (double) n * pi);
    return std::exp (-(1.1 * z * z + 0.55) * ln1000 / (t * sampleRate));
}

void StringEngine::exciteModalVoice (StringVoice& v)
{
    const double F = sampleRate;
    const double vel = v.identity.velocity;
    const int a = v.identity.articulation;
    const bool bass = params.guitarRange == GuitarRange::bass;
    const double brightness = (double) params.brightness;
    const double variation = (double) params.variation;

    // The note's random character: pluck point, detune, the split between the two
    // polarisations, and the running random state of the modes.
    const std::uint32_t noteRandom = nextRandom (v.identity.note, (float) vel, v.identity.string, 374761393u);
    // Each draw is the next step of the same chain, so with the seed locked one hash settles all
    // of them. Reordering them would change how every locked note sounds.
    const std::uint32_t detuneRandom = xorshift32 (noteRandom);
    const std::uint32_t polarisationRandom = xorshift32 (detuneRandom);
    std::uint32_t modeRandom = xorshift32 (polarisationRandom);
    v.random = lowbias32 (modeRandom ^ 0xb5297a4du);
    // randomB moves on with every excited voice, seed lock or not, so the pluck point still
    // differs between equal locked notes.
    randomB = xorshift32 (randomB);
    v.excitation.pluckPosition
        = (double) params.pluckMin + (double) (params.pluckMax - params.pluckMin) * unitFromBits (randomB);
    v.excitation.detuneCents = (2.0 * unitFromBits (detuneRandom) - 1.0) * variation * 0.55;
    // The second polarisation is tuned slightly apart from the first, even with variation at 0,
    // where the ratio is 1.000044 to 1.000066. The two then beat slowly against each other.
    v.excitation.polarisationRatio = 1.0 + (unitFromBits (polarisationRandom) * 0.4 + 0.8) * (variation * 2e-4 + 5.5e-5);
    // The second polarisation starts with 13 to 18 percent of the first one's amplitude.
    const double beta = 0.13 + 0.05 * unitFromBits (modeRandom);

    // If the slap model does not start, the note falls through and is played by the modes below
    // instead.
    if (isSlapPopArticulation (a) && startSlapPopModel (v, modeRandom))
    {
        if (v.identity.fret > 0)
            lastFret = (double) v.identity.fret;
        return;
    }

    // Hardness of the pick: only loud notes strike hard.
    const double t = std::clamp ((vel - 0.82) / 0.18, 0.0, 1.0);
    // A smoothstep over the top of the velocity range: 0.82 and below give 0, 0.91 gives 0.5 and
    // 1.0 gives 1.
    v.contact.hardness = t * t * (3.0 - 2.0 * t);
    v.contact.compliantContact = a == normalPick && params.ordinaryPassiveContact && v.contact.hardness > 0.0;

    // Onset; slides start with the pick already off the string.
    const bool preReleased = a == legatoSlide || a == slideIn;
    v.output.onsetCoefficient = preReleased ? onePoleCoefficient (0.018, F)
                                     : onePoleCoefficient ((1.0 - brightness) * 1.5e-4 + 7.5e-5, F);

    // The string's physics; thicker strings hold the pick longer, bass strings much longer.
    const StringPhysics p = physicsForPitch (v, v.identity.pitch);
    const double d = p.outerDiameter;
    const double bassReleaseScale = bass ? ((1.0 - brightness) * 3.0 + 2.8) * std::clamp (d / 0.002667, 0.45, 1.5) : 1.0;
    const double gaugeReleaseScale = std::clamp (std::sqrt (d / 0.0005), 0.75, 1.4);

    // How long the pick takes to leave the string.
    v.pickRelease.pickReleaseLength = std::max (2.0, ((1.0 - brightness) * 4.8e-4 + 1.4e-4) * (1.2 - 0.65 * vel)
                                             * gaugeReleaseScale * bassReleaseScale * F);
    // Starts half a sample in, to match the half-sample state that h0 and th give the modes below.
    // When the pick is already off, elapsed equals length and holding() is false from the start.
    v.pickRelease.pickReleaseElapsed = preReleased ? v.pickRelease.pickReleaseLength : 0.5;
    v.pickRelease.fastReleaseShare = bass ? 0.35 : 0.0;
    v.pickRelease.fastReleaseLength = std::max (2.0, 1.5e-4 * F);

    // Pitch rise with the vibration's size.
    setTensionModulation (v, p);

    // How long and how easily a hard-struck string can hit the frets.
    v.contact.contactWindow = 0;
    // The window is counted in samples. For a normal pick it is the shorter of a number of cycles
    // and a time, so 5 cycles at 100 Hz would be 50 ms unless the limit in seconds is lower.
    if (v.contact.hardness > 0.0 && ! params.fretless)
    {
        if (a == normalPick)
            v.contact.contactWindow = (int) (std::min ((double) params.ordinaryContactCycles / p.fundamental,
                                               (double) params.ordinaryContactSeconds) * F);
        else
            v.contact.contactWindow = (int) ((bass ? 0.18 : 0.35) * F);
    }
    v.contact.contactEventLimit = bass ? 24 : 64;
    // A single string counts as the middle one, which avoids dividing by zero.
    const double sp = params.stringCount > 1 ? (double) v.identity.string / (double) (params.stringCount - 1) : 0.5;
    // At full hardness the threshold runs from 0.009 on string 0 to 0.007 on the last, so later
    // strings make contact sooner. The floor on hardness keeps a soft note's division finite.
    v.contact.contactThreshold = ((1.0 - sp) * 0.002 + 0.007) / std::max (v.contact.hardness, 0.002);

    // Overall amplitude of the pluck.
    const double pluckGain = std::pow (vel, 1.22) * 0.29 * (1.0 + 0.25 * v.contact.hardness);

    // The modes: frequency, initial displacement from the pluck's shape, width and
    // tone, pickup gains, damping and polarisation rotation.
    auto& m = v.modes;
    const double detune = std::pow (2.0, v.excitation.detuneCents / 1200.0);
    const double pp = v.excitation.pluckPosition;
    const double widthScale = (0.017 * (1.0 - brightness) * (1.0 - brightness) + 0.002) * (1.42 - 0.75 * vel)
                              * (bass ? 2.0 : 1.0);
    // Corner frequency of the tone roll-off: 1900 Hz at zero brightness whatever the velocity, and
    // 13500 Hz with both at 1.
    const double fc = (0.75 * vel * vel + 0.25) * brightness * 11600.0 + 1900.0;
    // The share the pick still holds over the first half sample, in the midpoint form that
    // advanceHeldShare uses; a release of 10 samples gives about 0.998. The bass mix of 0.65 and
    // 0.35 must agree with fastReleaseShare above, or the held share would jump at the first
    // rendered sample.
    double h0 = (1.0 + std::cos (pi / (4.0 * v.pickRelease.pickReleaseLength))) / 2.0;
    if (bass)
        h0 = 0.65 * h0 + 0.35 * (1.0 + std::cos (pi / (4.0 * v.pickRelease.fastReleaseLength))) / 2.0;
    const double bend = bendFor (v);
    const double contactPoint = std::pow (2.0, -1.0 / 12.0);
    v.output.level = 0.0;
    v.contact.contactNorm = 0.0;
    int count = 0;
    for (int k = 0; k < maxModes; ++k)
    {
        const int n = modeNumber (k);
        const double dn = (double) n;
        const double fk = modeFrequency (n, p.fundamental, p.inharmonicity, detune);
        // Stopping instead of skipping rests on the frequencies rising with k. If even the first
        // mode is over the limit, the count stays 0.
        if (fk >= modeLimit * F)
            break;
        count = k + 1;
        // One draw per mode is taken here, and the bright damping takes another from the same
        // state, passed by reference. The final state seeds the pick noise after the loop.
        modeRandom = xorshift32 (modeRandom);
        const double uk = 2.0 * unitFromBits (modeRandom);
        m.frequency[k] = m.targetFrequency[k] = fk;

        // Fourier amplitude of a string pulled into a triangle at pp, which must lie strictly
        // between 0 and 1. Plucked in the middle, mode 1 gets 0.81 and mode 2 gets 0, because the
        // pluck sits on its node.
        const double c = 2.0 * std::sin (dn * pi * pp) / (dn * dn * pi * pi * pp * (1.0 - pp));
        const double g = widthScale * dn * pi;
        const double rolloff = std::exp (-g * g / 2.0);
        const double ratio = fk / fc;
        // A steep roll-off above the corner: 0.71 at fc and 0.24 at twice fc.
        const double tone = 1.0 / std::sqrt (1.0 + ratio * ratio * ratio * ratio);
        const double amp = c * rolloff * tone * pluckGain * (1.0 + variation * (uk - 1.0) * 0.045);
        m.heldA[k] = amp;

        // Half of the mode's phase step per sample. The share still held stays unrotated, while
        // the share already let go has turned by this half step.
        const double th = pi * fk / F;
        m.ax[k] = amp * h0 + amp * (1.0 - h0) * std::cos (th);
        m.ay[k] = amp * (1.0 - h0) * std::sin (th);
        m.heldB[k] = amp * beta;
        m.bx[k] = m.ax[k] * beta;
        m.by[k] = m.ay[k] * beta;

        const double cw = 0.0022 * dn * pi;
        m.contactShape[k] = std::exp (-cw * cw / 2.0) * std::sin (dn * pi * contactPoint);
        v.contact.contactNorm += m.contactShape[k] * m.contactShape[k];
        m.harmonicRatio[k] = fk / p.fundamental;

        setModePickupGains (m, k, fk, p, v.identity.string, true);
        // Must follow the write to targetFrequency, from which the damping takes the mode's
        // frequency.
        computeModeDamping (*this, m, k, p, n, v.identity.string, modeRandom);
        // A muted slap that ends up in the modal path gets no extra loss, because it is passed as
        // a normal pick and the factor comes out as 1.0.
        m.techniqueDecay[k] = techniqueDecayFor (a == mutedSlap ? normalPick : a, n);
        updateModeRotation (m, k, v.excitation.polarisationRatio, bend);
        // The sum of absolute values bounds how far all modes together can reach. releaseVoice
        // later scales its mute noise by this level.
        v.output.level += std::abs (m.ax[k]) + std::abs (m.ay[k]) + std::abs (m.bx[k]) + std::abs (m.by[k]);
    }
    v.modeCount = v.soundingModes = count;

    // Stiffness and damping of the fret contact, normalised by the contact shape.
    const double kc = a == normalPick ? (double) params.ordinaryContactStiffness : 12000.0;
    const double rc = a == normalPick ? (double) params.ordinaryContactResistance : 0.16;
    // The floor of 1 keeps a voice with few or weak contact modes from getting an extreme
    // stiffness, and a voice with none from dividing by zero.
    const double nc = std::max (v.contact.contactNorm, 1.0);
    v.contact.contactStiffness = (kc / p.fundamental) * (kc / p.fundamental) / nc;
    v.contact.contactDamping = (kc / p.fundamental) / nc * rc;

    // The pitch rise starts where the struck vibration puts it; the fret is remembered for slides.
    v.tension.start (computeTensionModulation (v));
    // Open strings do not move the remembered fret, as they say nothing about where the hand is;
    // chooseString measures its distance from this value.
    if (v.identity.fret > 0)
        lastFret = (double) v.identity.fret;

    // Click and pulse of the pick leaving the string.
    if (! preReleased)
    {
        const bool exempt = v.isExemptVoice();
        allocateTransient (NoiseTransient::pickAttack, v.identity.channel, secondsToSamples (0.0035, F),
                           (double) params.pickNoise * 0.055 * vel * vel * (1.15 * v.contact.hardness + 1.0),
                           0.12 * (double) v.identity.string + 0.25, lowbias32 (modeRandom ^ 0x68e31da4u), exempt);
        const int pulseLength = std::max (2, secondsToSamples (0.032, F));
        const std::uint32_t seed = lowbias32 (modeRandom ^ 0xde731bf9u);
        const int slot = allocateTransient (NoiseTransient::pickAttack, v.identity.channel, pulseLength,
                                            std::pow (vel, 1.2) * (double) params.pickNoise * 0.03
                                                * std::clamp (std::sqrt (d / 0.0007), 0.65, 1.5)
                                                * std::min (1.0, 0.032 * F / (double) pulseLength),
                                            0.0, seed, exempt);
        if (slot >= 0)
        {
            auto& tr = transients[(std::size_t) slot];
            tr.pulse = true;
            tr.tag = v.identity.tag;
            // The top bit of a further draw picks the pulse's polarity, so about half of the notes
            // push the other way.
            tr.sign = xorshift32 (seed) < 0x80000000u ? -1.0 : 1.0;
        }
    }

    // A slide in starts four semitones below and glides up.
    if (a == slideIn)
        startGlide (v, -4.0, 0.09, true);
}

void StringEngine::releaseVoice (StringVoice& v)
{
    // Makes a second release harmless: note-off, pedal and tag can all reach the same voice, and
    // the noise and the slide must start only once.
    if (v.state.released)
        return;
    v.state.released = true;
    const double F = sampleRate;
    if (v.usesSlapPop)
    {
        v.slapPop.releaseDecay = decayFactorT60 ((double) params.release, F);
        v.slapPop.stopContacts();
    }
    const bool slidingOut = v.identity.articulation == slideOut;
    if (slidingOut)
    {
        startGlide (v, -5.0, 0.1, false);
        // The fade lasts 120 ms against a glide of 100 ms, so the voice is still sounding when the
        // slide reaches its end.
        v.fades.startReleaseFade (secondsToSamples (0.12, F));
    }
    v.glide.glideRelease (std::max (1, secondsToSamples (0.002, F)));

    const std::uint32_t r = xorshift32 (lowbias32 (v.random ^ 0x1b56c4e9u));
    // The damping hand touches at a random point 84 to 91 percent along the string, so repeated
    // releases differ in which modes die first.
    const double c = 0.84 + 0.07 * unitFromBits (r);
    const double g = slidingOut ? std::max ((double) params.release, 0.25) : (double) params.release;
    for (int k = 0; k < v.modeCount; ++k)
    {
        const double z = std::sin ((double) modeNumber (k) * pi * c);
        // A mode with its peak under the hand has weight 1.74, one with a node there 0.32. With a
        // release of 0.1 s that makes T60s of about 57 ms and 313 ms; the second polarisation, at
        // 0.52 and 0.12, rings longer.
        v.modes.releaseDecayATarget[k] = std::exp (-(1.42 * z * z + 0.32) * ln1000 / g / F);
        v.modes.releaseDecayBTarget[k] = std::exp (-(0.4 * z * z + 0.12) * ln1000 / g / F);
    }

    if (! slidingOut)
    {
        const double lv = std::min (1.0, std::sqrt (std::max (v.output.level, 0.0)));
        const int string = v.identity.string;
        const int slot = allocateTransient (NoiseTransient::muteNoise, v.identity.channel, secondsToSamples (0.015, F),
                                            (double) params.muteNoise * 0.095 * lv, 0.08 * (double) string + 0.1, r,
                                            v.isExemptVoice());
        if (slot >= 0)
            shapeTransient (slot, physicsForVoice (v, v.identity.pitch), string, std::min (1.0, 0.3 + 0.7 * lv), r);
    }
}

// ---------------------------------------------------------------- allocation

std::uint32_t StringEngine::nextRandom (int note, float velocity, int string, std::uint32_t salt)
{
    // Unlocked, each call steps a running sequence. Locked, the result is a hash of note,
    // velocity, string, seed and salt, so the same note draws the same number regardless of what
    // was played before it.
    if (! params.seedLock)
    {
        randomA = xorshift32 (randomA);
        return randomA;
    }
    const double vel = std::isfinite (velocity) ? (double) velocity : 0.0;
    const std::uint32_t v = (std::uint32_t) (std::int64_t) std::lround (vel * 16383.0);
    const std::uint32_t h = (0x85ebca6bu * (std::uint32_t) (note + 1)) ^ params.seed ^ (v * 0xc2b2ae35u)
                            ^ (0x27d4eb2du * (std::uint32_t) (string + 1)) ^ salt;
    return lowbias32 (h);
}

bool StringEngine::isPlayableOnString (int note, int string) const
{
    if (string < 0 || string >= params.stringCount)
        return false;
    const int open = openNote (string);
    // A string covers its open note and 24 frets: open at 40, it takes 40 to 64.
    return note >= open && note <= open + 24;
}

int StringEngine::highestStringForNote (int note) const
{
    for (int s = params.stringCount - 1; s >= 0; --s)
        if (openNote (s) <= note)
            return s;
    // A note below every open string still gets string 0, so the caller always has a usable index.
    return 0;
}

int StringEngine::chooseString (int note, int requestedString) const
{
    // A requested string is used or the note is refused; there is no fallback to another string.
    if (requestedString >= 0)
        return isPlayableOnString (note, requestedString) ? requestedString : -1;
    int best = -1;
    double bestCost = 0.0;
    for (int s = 0; s < params.stringCount; ++s)
    {
        if (! isPlayableOnString (note, s))
            continue;
        const double fret = (double) (note - openNote (s));
        // Nearness to the last fret counts more than a low position: with lastFret 5, fret 5 costs
        // 0.5 and the open string 1.15.
        double cost = std::abs (fret - lastFret) * 0.23 + fret * 0.1;
        for (int i = 0; i < activeCount; ++i)
        {
            const auto& v = voices[activeList[(std::size_t) i]];
            if (v.identity.assignedString == s && ! v.state.released)
                cost += v.state.keyHeld ? 18.0 : 2.5;
        }
        if (best < 0 || cost < bestCost)
        {
            best = s;
            bestCost = cost;
        }
    }
    return best;
}

int StringEngine::findLegatoSource (int note, int ch, int requestedString, int lookahead, bool legatoSlide) const
{
    if ((! params.legato && ! legatoSlide) || params.allocationMode == AllocationMode::freeVoices || note < 0 || note > 127)
        return -1;
    // A source must have sounded for at least 8 ms, 384 samples at 48 kHz, so the notes of a chord
    // arriving almost together do not merge into one voice.
    const std::uint64_t minAge = (std::uint64_t) secondsToSamples (0.008, sampleRate);
    // The lookahead moves the age test to the time the new note will start.
    const std::uint64_t now = sampleClock + (std::uint64_t) std::max (lookahead, 0);
    int best = -1;
    for (int i = 0; i < activeCount; ++i)
    {
        const int slot = activeList[(std::size_t) i];
        if (slot >= maxVoices)
            break;
        const auto& v = voices[slot];
        const auto& id = v.identity;
        if (id.tag != 0 || ! v.state.keyHeld || v.state.released || id.channel != ch || id.note == note
            || ! isPlayableOnString (note, id.assignedString))
            continue;
        // A requested string has to match exactly. Without one, legato reaches at most 7
        // semitones, while a slide may go any distance the string allows.
        if (requestedString >= 0 ? id.assignedString != requestedString : (! legatoSlide && std::abs (id.note - note) > 7))
            continue;
        // The first test keeps the unsigned subtraction from wrapping when the voice starts later
        // than now.
        if (now < id.startTime || now - id.startTime < minAge)
            continue;
        if (best < 0 || id.startNoteOnCount > voices[best].identity.startNoteOnCount)
            best = slot;
    }
    return best;
}

int StringEngine::findVoiceToSteal() const
{
    // Starting from class 3, above any real class, ensures that the first live voice is taken and
    // voices[best] is never read with -1.
    int best = -1, bestClass = 3;
    for (int i = 0; i < activeCount; ++i)
    {
        const int slot = activeList[(std::size_t) i];
        if (slot >= maxVoices)
            break;
        const auto& v = voices[slot];
        // Released voices go first, then those ringing on the pedal, and held keys last; within a
        // class, the voice from the earliest note-on goes.
        const int cls = v.state.released ? 0 : (v.state.keyHeld ? 2 : 1);
        if (cls < bestClass
            || (cls == bestClass && v.identity.startNoteOnCount < voices[best].identity.startNoteOnCount))
        {
            best = slot;
            bestClass = cls;
        }
    }
    return best;
}

void StringEngine::moveVoiceToTail (int slot)
{
    if (slot < 0 || slot >= numVoiceSlots)
        return;
    auto& src = voices[slot];
    // A voice that has not produced any output can simply be dropped, as there is no jump to hide.
    if (src.output.onsetEnvelope > 0.0 || src.output.bridgeOutput != 0.0 || src.output.neckOutput != 0.0)
    {
        int tail = maxVoices;
        while (tail < numVoiceSlots && voices[tail].state.active)
            ++tail;
        if (tail == numVoiceSlots)
        {
            // All tails busy: the one nearest the end of its fade leaves its last output to the residuals.
            tail = maxVoices;
            // The tail with the least fade left is the quietest loss. Its last output goes into
            // the residuals, so the sum does not step when the slot is overwritten.
            for (int t = maxVoices + 1; t < numVoiceSlots; ++t)
                if (voices[t].fades.fadeRemaining < voices[tail].fades.fadeRemaining)
                    tail = t;
            const auto& dropped = voices[tail];
            const auto index = (std::size_t) residualIndex (dropped);
            (dropped.usesSlapPop ? slapResidual : bridgeResidual)[index] += dropped.output.bridgeOutput;
            neckResidual[index] += dropped.output.neckOutput;
            residualActive = true;
            // The old tail leaves the list before the slot is reused; otherwise insertActive would
            // list the slot twice and count it twice.
            removeActiveVoice (tail);
        }
        auto& copy = voices[tail];
        copy = src;
        copy.state.release();
        copy.contact.leave();
        copy.glide.stop();
        copy.slapPop.stopContacts();
        // The copy fades out over 5 ms, 240 samples at 48 kHz, while the live slot is free for the
        // new note at once.
        copy.fades.continueAsTail (std::max (2, secondsToSamples (0.005, sampleRate)));
        copy.state.active = false;
        insertActive (tail);
    }
    // Runs on both paths and only after the copy is made, so a live slot given here always comes
    // free.
    removeActiveVoice (slot);
}

} // namespace pg
