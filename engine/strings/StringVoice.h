#pragma once

#include "engine/common/VoiceTags.h"
#include "engine/slappop/SlapPopStringModel.h"
#include "engine/strings/PickRelease.h"
#include "engine/strings/StringPhysics.h"
#include "engine/strings/VoiceContact.h"
#include "engine/strings/VoiceExcitation.h"
#include "engine/strings/VoiceFades.h"
#include "engine/strings/VoiceGlide.h"
#include "engine/strings/VoiceIdentity.h"
#include "engine/strings/VoiceKeyState.h"
#include "engine/strings/VoiceOutput.h"
#include "engine/strings/VoiceSlide.h"
#include "engine/strings/VoiceTension.h"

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
