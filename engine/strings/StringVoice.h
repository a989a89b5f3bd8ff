#pragma once

#include "engine/common/Articulation.h"
#include "engine/common/Units.h"
#include "engine/common/VoiceTags.h"
#include "engine/slappop/SlapPopStringModel.h"
#include "engine/strings/StringPhysics.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace pg
{

// One mode of a voice: two damped rotating phasors, one per polarisation of
// the string, with their gains, multipliers and contact terms. The values here
// are the defaults of a mode at rest.
struct StringMode
{
    double ax = 0.0, ay = 0.0;
    double frequency = 0.0, targetFrequency = 0.0;
    double decayA = 1.0, rotationACos = 0.0, rotationASin = 0.0;
    double bx = 0.0, by = 0.0;
    double decayB = 1.0, rotationBCos = 0.0, rotationBSin = 0.0;
    double bridgeGain = 0.0, bridgeGainTarget = 0.0;
    double tensionPhaseStep = 0.0, tensionShare = 1.0;
    double neckGain = 0.0, neckGainTarget = 0.0;
    double heldA = 0.0, heldB = 0.0;
    double releaseDecayA = 1.0, releaseDecayATarget = 1.0, releaseDecayB = 1.0, releaseDecayBTarget = 1.0;
    double antiAliasGain = 1.0, contactShape = 0.0, harmonicRatio = 1.0, techniqueDecay = 1.0;
    double contactTermA = 0.0, contactTermB = 0.0;
    double stepCos = 1.0, stepSin = 0.0, inverseRatioSquared = 1.0;
};

// The modes of one voice, as parallel arrays (one per mode field) so the
// per-sample update streams through contiguous memory. Each mode is a pair of
// damped rotating phasors, one per polarisation; the pickups read ay and by.
struct alignas (64) StringModes
{
    static constexpr int size = physics::maxModes;
    using Array = double[size];

    alignas (32) Array ax, ay;              // polarisation A state
    alignas (32) Array frequency;           // Hz, before bend and tension rise
    alignas (32) Array targetFrequency;     // glide target; damping and pickups use it
    alignas (32) Array decayA;              // per-sample decay, polarisation A
    alignas (32) Array rotationACos, rotationASin; // decayA x (cos, sin) of the step
    alignas (32) Array bx, by;              // polarisation B state
    alignas (32) Array decayB;
    alignas (32) Array rotationBCos, rotationBSin;
    alignas (32) Array bridgeGain, bridgeGainTarget;
    alignas (32) Array tensionPhaseStep;    // phase step x tensionShare
    alignas (32) Array tensionShare;        // 1 / (1 + B n^2)
    alignas (32) Array neckGain, neckGainTarget;
    alignas (32) Array heldA, heldB;        // pluck amplitudes the pick holds while releasing
    alignas (32) Array releaseDecayA, releaseDecayATarget;
    alignas (32) Array releaseDecayB, releaseDecayBTarget;
    alignas (32) Array antiAliasGain;
    alignas (32) Array contactShape;        // mode shape at the fret contact point
    alignas (32) Array harmonicRatio;       // frequency / fundamental
    alignas (32) Array techniqueDecay;      // mute techniques; 1 otherwise
    alignas (32) Array contactTermA, contactTermB;
    alignas (32) Array stepCos, stepSin;    // undamped step
    alignas (32) Array inverseRatioSquared;

    // Every field of mode k back to its default.
    void resetMode (int k) noexcept;
    void resetAll() noexcept;

    // Mode k as one record, and back.
    StringMode get (int k) const noexcept;
    void set (int k, const StringMode& mode) noexcept;
};

// Who the voice is: its note and string, its place among the engine's voices
// and how it was struck. Set when the voice starts; legato moves, fret steps
// and slides move its note, fret and pitch.
struct VoiceIdentity
{
    int note = 0;
    int channel = 0;            // 0 .. 15
    int assignedString = -1;    // string owned in allocation modes 0 and 1; -1 for a free voice
    int string = 0;             // string whose physics the voice uses
    int fret = -1;
    std::uint64_t startNoteOnCount = 0, startTime = 0, serial = 0, tag = 0;
    double pitch = 60.0;
    double velocity = 0.0;
    int articulation = normalPick;

    // The finger on fret f of a string whose open note is openNote.
    void moveToFret (int f, int openNote) noexcept
    {
        fret = f;
        note = f + openNote;
    }
    // A fret step: the string stopped at once on fret f, sounding its note.
    void stopOnFret (int f, int openNote) noexcept
    {
        moveToFret (f, openNote);
        pitch = (double) note;
    }
    // A fretless slide: the pitch follows the finger, position semitones above the open string.
    void slideTo (double position, int openNote) noexcept { pitch = (double) openNote + position; }
    // A legato move to a new note on the same string: the voice now counts as
    // struck at time, for its age and its velocity.
    void restrike (int newNote, int openNote, double newVelocity, std::uint64_t noteOnCount,
                   std::uint64_t time) noexcept
    {
        pitch = (double) newNote;
        moveToFret (newNote - openNote, openNote);
        startNoteOnCount = noteOnCount;
        startTime = time;
        velocity = newVelocity;
    }
};

// Whether the voice sounds and what the player's key is doing.
struct VoiceKeyState
{
    bool active = false, keyHeld = false, released = false, legatoVoice = false;

    // A legato move: the key held again, the string no longer released.
    void holdLegato() noexcept
    {
        keyHeld = true;
        released = false;
        legatoVoice = true;
    }
    // The key let go and the string released at once (a choke, a tail).
    void release() noexcept
    {
        keyHeld = false;
        released = true;
    }
};

// The glide of the modes' frequencies towards their targets, in steps of up to
// eight samples, and the glides of the pickup gains and release multipliers.
struct VoiceGlide
{
    static constexpr int maxStep = 8;

    int glideLength = 0, glideCountdown = 0, gainGlideRemaining = 0, releaseGlideRemaining = 0;
    bool gliding = false;

    // A glide over length samples, its first step due at the next sample; the
    // pickup gains glide over gainLength.
    void start (int length, int gainLength) noexcept
    {
        glideLength = length;
        glideCountdown = 0;
        gainGlideRemaining = gainLength;
    }
    // A glide of the modes and gains together; a fretted one moves fret by fret.
    void startSlide (int length, bool fretted) noexcept
    {
        start (length, length);
        gliding = fretted;
    }
    // The glide under way, modes and gains, stretched to length samples from now.
    void stretch (int length) noexcept { glideLength = gainGlideRemaining = length; }
    // The modes jump: no frequency glide left, the pickup gains glide over gainLength.
    void jump (int gainLength) noexcept
    {
        glideLength = 0;
        gainGlideRemaining = gainLength;
    }
    void glideGains (int length) noexcept { gainGlideRemaining = length; }
    void glideRelease (int length) noexcept { releaseGlideRemaining = length; }
    void stop() noexcept { glideLength = 0; }
    // Samples the glide steps over at this sample; 0 when no step is due.
    int dueStep() noexcept
    {
        if (glideLength <= 0)
            return 0;
        if (glideCountdown >= 1)
        {
            --glideCountdown;
            return 0;
        }
        return std::min (glideLength, maxStep);
    }
    // After a step of s samples: the next one falls s samples later.
    void finishStep (int s) noexcept
    {
        glideLength -= s;
        glideCountdown = s - 1;
        if (glideLength <= 0)
            gliding = false;
    }
    // Share of the way the pickup gains and release multipliers move at this sample.
    double gainStep() const noexcept { return gainGlideRemaining > 0 ? 1.0 / (double) gainGlideRemaining : 0.0; }
    double releaseStep() const noexcept
    {
        return releaseGlideRemaining > 0 ? 1.0 / (double) releaseGlideRemaining : 0.0;
    }
    // One sample of the gain and release glides.
    void countDownGains() noexcept
    {
        if (gainGlideRemaining > 0)
            --gainGlideRemaining;
        if (releaseGlideRemaining > 0)
            --releaseGlideRemaining;
    }
};

// Where the finger is: fret positions in semitones above the open string, and
// the fret a fretted slide steps towards.
struct VoiceSlide
{
    int targetFret = 0, fretStepCountdown = 0, fretStepInterval = 1;
    std::uint64_t lastSlideTime = 0;
    double fretPosition = -1.0, fretPositionTarget = -1.0, requestedFretPosition = -1.0, slideFretPosition = -1.0;

    // A new voice at fret (-1 for a free voice) and position, its slides timed from time.
    void placeAt (int fret, double position, std::uint64_t time) noexcept
    {
        targetFret = fret;
        fretPosition = fretPositionTarget = requestedFretPosition = position;
        lastSlideTime = time;
    }
    // The string stopped at once on a fret (a fret step).
    void settleAt (double position) noexcept { fretPosition = fretPositionTarget = position; }
    // A glide from one position to another, fretted or not.
    void glideBetween (double from, double to) noexcept
    {
        fretPosition = slideFretPosition = from;
        fretPositionTarget = to;
    }
    // A legato glide from the sounding position to target.
    void glideTo (double target) noexcept
    {
        fretPositionTarget = target;
        slideFretPosition = fretPosition;
    }
    // A fretless drag to position at time.
    void dragTo (double position, std::uint64_t time) noexcept
    {
        lastSlideTime = time;
        fretPositionTarget = position;
    }
    // One glide step of share q towards the target, smoothly.
    void glideStep (double q) noexcept { fretPosition += (fretPositionTarget - fretPosition) * q; }
    // One glide step of share q on a fretted neck: the string sounds the fret
    // nearest the finger. Whether the sounding fret changed.
    bool glideStepFretted (double q) noexcept
    {
        slideFretPosition += (fretPositionTarget - slideFretPosition) * q;
        const double rounded = std::round (slideFretPosition);
        if (rounded == fretPosition)
            return false;
        fretPosition = rounded;
        return true;
    }
    // A fretted slide towards targetFret, one fret every interval samples, the
    // first at the next sample unless the voice is there already.
    void aimAt (double requested, std::uint64_t time, int fret, int interval, int currentFret) noexcept
    {
        requestedFretPosition = requested;
        lastSlideTime = time;
        targetFret = fret;
        fretStepInterval = interval;
        if (targetFret != currentFret)
            fretStepCountdown = 0;
    }
    // Whether a fret step falls on this sample; reloaded one short, as the
    // glide steps are, so that steps fall exactly fretStepInterval samples apart.
    bool fretStepDue() noexcept
    {
        if (fretStepCountdown < 1)
        {
            fretStepCountdown = fretStepInterval - 1;
            return true;
        }
        --fretStepCountdown;
        return false;
    }
};

// Tail and slide-out fades, and the choke that shortens a voice.
struct VoiceFades
{
    int fadeRemaining = 0, fadeLength = 0;
    int releaseFadeRemaining = 0, releaseFadeLength = 0;
    double tailGain = 1.0;
    double chokeMultiplier = 1.0;

    bool fading() const noexcept { return fadeRemaining > 0 || releaseFadeRemaining > 0; }
    void startTailFade (int length) noexcept { fadeLength = fadeRemaining = length; }
    void startReleaseFade (int length) noexcept { releaseFadeLength = releaseFadeRemaining = length; }
    // The voice goes on as a tail: a fade under way is kept as the tail's gain,
    // and the tail fades out over length samples.
    void continueAsTail (int length) noexcept
    {
        if (fadeRemaining > 0)
            tailGain = units::fadeGain (fadeRemaining, fadeLength) * tailGain;
        startTailFade (length);
    }
    // The string held again: no choke, no tail fade.
    void renew() noexcept
    {
        chokeMultiplier = 1.0;
        fadeRemaining = 0;
    }
    // One sample of the tail fade: its gain (1 outside a fade); dies is set on its last sample.
    double stepTailFade (bool& dies) noexcept
    {
        if (fadeRemaining <= 0)
            return 1.0;
        --fadeRemaining;
        dies = fadeRemaining == 0;
        return units::fadeGain (fadeRemaining, fadeLength) * tailGain;
    }
    // One sample of the slide-out fade: its gain (1 outside it); dies is set on its last sample.
    double stepReleaseFade (bool& dies) noexcept
    {
        if (releaseFadeRemaining <= 0)
            return 1.0;
        --releaseFadeRemaining;
        dies = dies || releaseFadeRemaining == 0;
        return units::fadeGain (releaseFadeRemaining, releaseFadeLength);
    }
};

// Pick and fret contact: the window in which contact can act, its events and
// the voice's contact constants.
struct VoiceContact
{
    int contactWindow = 0, contactRearm = 0, contactEvents = 0, contactEventLimit = 8;
    bool inFretContact = false, compliantContact = false;
    double contactStiffness = 0.0, contactDamping = 0.0;
    double hardness = 0.0;
    double contactThreshold = 0.01;
    double contactNorm = 0.0;

    // No contact left, and none to come until the voice is struck again.
    void clear() noexcept
    {
        inFretContact = false;
        compliantContact = false;
        contactWindow = 0;
        contactRearm = 0;
        contactNorm = 0.0;
        contactStiffness = 0.0;
        contactDamping = 0.0;
    }
    // The string off the fret for this sample of a compliant contact.
    void lift() noexcept { inFretContact = false; }
    // A compliant contact resolved at this sample; the string meeting the fret
    // anew counts an event. Whether it met it anew.
    bool resolve (bool touching) noexcept
    {
        const bool fresh = ! inFretContact;
        if (fresh)
            ++contactEvents;
        inFretContact = touching;
        return fresh;
    }
    // The string leaves the frets (a tail); the voice's constants stay.
    void leave() noexcept
    {
        contactWindow = 0;
        inFretContact = false;
    }
    void countDownWindow() noexcept
    {
        if (contactWindow > 0)
            --contactWindow;
    }
    // One sample of the rigid contact's rearm: whether an event may fire now.
    bool rearmed() noexcept
    {
        if (contactRearm > 0)
            --contactRearm;
        return contactRearm == 0 && contactEvents < contactEventLimit;
    }
    // A rigid contact event; the next may fire rearm samples on.
    void recordEvent (int rearm) noexcept
    {
        ++contactEvents;
        contactRearm = rearm;
    }
};

// The pick letting go of the string after the pluck.
struct PickRelease
{
    double pickReleaseLength = 0.0, pickReleaseElapsed = 0.0, fastReleaseLength = 0.0, fastReleaseShare = 0.0;

    bool holding() const noexcept { return pickReleaseElapsed < pickReleaseLength; }
    void finish() noexcept { pickReleaseElapsed = pickReleaseLength; }
    // The share of each mode's pluck amplitude the pick holds at this sample
    // (0 once it has let go); the release moves on by one sample.
    double advanceHeldShare() noexcept
    {
        if (! holding())
            return 0.0;
        const double L = pickReleaseLength, el = pickReleaseElapsed;
        const double w = std::min ((el + 1.0) / L, 1.0);
        const double a0 = el / L;
        double h = (1.0 + std::cos ((w + a0) * units::pi / 2.0)) / 2.0;
        const double c = fastReleaseShare;
        if (c > 0.0)
            h = (el + 0.5) < fastReleaseLength
                    ? h * (1.0 - c) + c * (1.0 + std::cos (units::pi * (el + 0.5) / fastReleaseLength)) / 2.0
                    : h * (1.0 - c);
        pickReleaseElapsed += 1.0;
        return h;
    }
};

// The pluck's random character.
struct VoiceExcitation
{
    double pluckPosition = 0.15;
    double detuneCents = 0.0;
    double polarisationRatio = 1.0001;
};

// The voice's output and its bookkeeping.
struct VoiceOutput
{
    double onsetEnvelope = 0.0, onsetCoefficient = 0.0;
    double level = 0.0;
    float smoothedLevel = 0.0f;
    double bridgeOutput = 0.0, neckOutput = 0.0;

    void advanceOnset() noexcept { onsetEnvelope += (1.0 - onsetEnvelope) * onsetCoefficient; }
    // This sample's pickup outputs, and the smoothed level the displays read.
    void publish (double bridge, double neck) noexcept
    {
        bridgeOutput = bridge;
        neckOutput = neck;
        smoothedLevel += ((float) std::abs (bridgeOutput + neckOutput) - smoothedLevel) * 0.015f;
    }
    // The slap and pop model's output, which goes straight to the mix.
    void publishDirect (double out) noexcept
    {
        bridgeOutput = out;
        neckOutput = 0.0;
    }
    // A restruck string's outputs go on from the voice it continues.
    void carryFrom (const VoiceOutput& old) noexcept
    {
        smoothedLevel = old.smoothedLevel;
        bridgeOutput = old.bridgeOutput;
        neckOutput = old.neckOutput;
    }
};

// Tension modulation: the pitch rise the vibration's energy gives.
struct VoiceTension
{
    double tensionRise = 0.0, tensionRiseTarget = 0.0, tensionModulation = 0.0, tensionSmoothing = 0.0;
    int energyCountdown = 0; // samples until the next modal-energy sum

    static constexpr int energyInterval = 16; // samples from one modal-energy sum to the next
    static constexpr double maxRiseSquare = 0.0609; // caps the rise at sqrt (1.0609) - 1, about 3 %

    void setModulation (double modulation, double smoothing) noexcept
    {
        tensionModulation = modulation;
        tensionSmoothing = smoothing;
    }
    void start (double rise) noexcept { tensionRise = tensionRiseTarget = rise; }
    // A restruck string's rise goes on from the voice it continues, towards target.
    void continueFrom (double rise, double target) noexcept
    {
        tensionRise = rise;
        tensionRiseTarget = target;
    }
    // One sample: on an energy pass the target follows the modes' energy; the
    // rise moves towards the target from rise.
    void advanceFrom (double rise, bool energyPass, double energy) noexcept
    {
        if (energyPass)
        {
            tensionRiseTarget = riseFor (energy);
            energyCountdown = energyInterval - 1;
        }
        else
            --energyCountdown;
        tensionRise = risen (rise);
    }
    void advance (bool energyPass, double energy) noexcept { advanceFrom (tensionRise, energyPass, energy); }
    // A sample of a run whose rise the caller carries (no energy pass inside a run).
    void countDown() noexcept { --energyCountdown; }
    // The rise the string's tension takes at this modal energy.
    double riseFor (double energy) const noexcept
    {
        return std::sqrt (1.0 + std::min (energy * tensionModulation, maxRiseSquare)) - 1.0;
    }
    double risen (double rise) const noexcept { return rise + (tensionRiseTarget - rise) * tensionSmoothing; }
};

// One sounding note of the engine.
struct StringVoice
{
    StringModes modes;
    int modeCount = 0;
    // Modes from this index up are at rest (no vibration); the render loop
    // skips them. Everything that strikes the string resets it to modeCount.
    int soundingModes = 0;
    VoiceIdentity identity;
    VoiceKeyState state;
    VoiceGlide glide;
    VoiceSlide slide;
    VoiceFades fades;
    VoiceContact contact;
    PickRelease pickRelease;
    VoiceExcitation excitation;
    VoiceOutput output;
    VoiceTension tension;
    bool usesSlapPop = false;
    SlapPopStringModel slapPop;
    // The pitch the model was last set up or retuned to; the string's geometry
    // never changes under a sounding voice (such changes silence every voice).
    double slapPopPitch = 0.0;
    std::uint32_t random = 1; // the voice's own noise seeds

    StringVoice() noexcept { modes.resetAll(); }

    // Every field back to its default, the slap and pop model made anew.
    void reset() noexcept;

    // Drops all fret and pick contact before a pitch change of a sounding voice.
    void clearContactState() noexcept;

    // The voice's next noise seed.
    std::uint32_t nextRandom() noexcept;

    bool isStrumVoice() const noexcept { return isStrumTag (identity.tag); }
    // Editor, audition and tagged non-strum voices: never bent, exempt noises.
    bool isExemptVoice() const noexcept { return identity.tag != 0 && ! isStrumVoice(); }
};

} // namespace pg
