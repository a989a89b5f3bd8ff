// Pitch changes of a sounding voice without a new pluck: glides (slide in and
// slide out), legato moves (hammer-ons, pull-offs, legato slides), slides of a
// dragged string, and strum restrikes that carry the ringing string into the
// new voice. These set targets and counters; the render loop moves the modes.

#include "engine/common/RandomHelpers.h"
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
bool usesSlapPopModel (int articulation) noexcept { return articulation == slap || articulation == pop; }

// Drag speed in frets per second since the voice's previous slide; the
// interval is at least a millisecond so a burst of events is not infinitely fast.
double slideSpeed (std::uint64_t now, std::uint64_t last, double change, double sampleRate) noexcept
{
    const double dt = std::max ((double) (now - last), 0.001 * sampleRate);
    return sampleRate * std::abs (change) / dt;
}
} // namespace

// ---------------------------------------------------------------- glides

void StringEngine::startGlide (StringVoice& v, double semitones, double seconds, bool fromOffset)
{
    const double p = v.identity.pitch;
    double e = p + semitones;
    const bool owned = v.identity.assignedString >= 0;
    const double open = owned ? (double) openNote (v.identity.assignedString) : 0.0;
    if (owned)
        e = std::max (e, open); // a string cannot sound below its open note
    const StringPhysics pe = physicsForPitch (v, e);
    const StringPhysics pp = physicsForPitch (v, p);
    v.glide.startSlide (std::max (8, (int) (seconds * sampleRate)), true);
    if (owned)
        v.slide.glideBetween ((fromOffset ? e : p) - open, (fromOffset ? p : e) - open);
    // From an offset the modes start at the other end and glide back to where
    // they are now; otherwise they glide from here to the other end.
    const double detune = std::pow (2.0, v.excitation.detuneCents / 1200.0);
    const StringPhysics& destination = fromOffset ? pp : pe;
    const double bend = bendFor (v);
    auto& m = v.modes;
    for (int k = 0; k < v.modeCount; ++k)
    {
        const double f = modeFrequency (modeNumber (k), pe.fundamental, pe.inharmonicity, detune);
        (fromOffset ? m.frequency : m.targetFrequency)[k] = f;
        setModePickupGains (m, k, m.targetFrequency[k], destination, v.identity.string, false);
        updateModeRotation (m, k, v.excitation.polarisationRatio, bend);
    }
}

// ---------------------------------------------------------------- legato

void StringEngine::legatoToNote (StringVoice& v, int note, float velocity, bool slide)
{
    // Legato sources always own a string (free voices never take part in legato).
    if (v.identity.assignedString < 0 || note < 0 || note > 127)
        return;
    v.clearContactState();
    const double levelBefore = v.output.level;

    const int d = note - v.identity.note;
    const double a = std::clamp (std::abs ((double) d) / 7.0, 0.18, 1.0);
    const std::uint32_t z0 = nextRandom (note, velocity, v.identity.string, 2769414579u);

    v.identity.restrike (note, openNote (v.identity.assignedString), (double) velocity,
                         noteOnCount[v.identity.channel][note], sampleClock);
    v.slide.glideTo ((double) v.identity.fret);
    v.state.holdLegato();
    v.fades.renew();
    v.glide.glideRelease (0);
    // A hammer-on lands faster than a pull-off lets go.
    v.glide.startSlide (std::max (8, (int) ((d > 0 ? 0.002 : 0.0032) * sampleRate)), slide);

    // The finger holds the string again: no release damping on a slap or pop
    // model, which takes the engine's damping for the new length at the new
    // partials as a fret step does; the glide then moves its pitch from where
    // it was.
    if (v.usesSlapPop)
        v.slapPop.releaseDecay = 1.0;
    const StringPhysics p = retuneVoice (v);
    if (v.usesSlapPop)
    {
        lastFret = (double) v.identity.fret;
        return;
    }

    // The finger striking (or leaving) the fret re-excites the string a little,
    // more for a hammer-on than a pull-off, nothing for a slide; wider
    // intervals and louder strings strike harder.
    const double strikeDepth = slide ? 0.0 : (d > 0 ? 0.02 : 0.014);
    const double loudness = std::min (1.0, std::sqrt (levelBefore + 0.003));
    const double velocityCurve = std::pow ((double) velocity, 1.1);
    const double kickScale = velocityCurve * strikeDepth * loudness;

    const double bend = bendFor (v);
    auto& m = v.modes;
    std::uint32_t z = z0;
    const RetunedModes r = retuneModes (v, p, false, true);
    for (int k = 0; k < r.count; ++k)
    {
        const int n = modeNumber (k);
        const double dn = (double) n;
        const double f = m.targetFrequency[k];
        m.releaseDecayA[k] = m.releaseDecayATarget[k] = m.releaseDecayB[k] = m.releaseDecayBTarget[k] = 1.0;
        const double kick = std::exp (-f / 7300.0) * std::sin (0.86 * dn * pi) / std::sqrt (dn) * kickScale;
        m.ay[k] += kick;
        m.by[k] += 0.18 * kick;
        computeModeDamping (*this, m, k, p, n, v.identity.string, z);
        m.techniqueDecay[k] = techniqueDecayFor (v.identity.articulation, n);
        // Existing modes take their new rotation from the glide steps.
        if (k >= r.previousCount)
            updateModeRotation (m, k, v.excitation.polarisationRatio, bend);
    }

    // The finger's noise: a clack on frets, a squeak on a fretless neck or in a slide.
    const bool squeak = params.fretless || slide;
    const std::uint32_t seed = lowbias32 (z0 ^ 0x78bd642fu);
    const int slot = allocateTransient (squeak ? NoiseTransient::slideSqueak : NoiseTransient::fretNoise,
                                        v.identity.channel, (int) ((0.003 * a + 0.0035) * sampleRate),
                                        (double) params.fretNoise * (params.fretless ? 0.027 : 0.06) * a
                                            * std::min (1.0, std::sqrt (std::max (levelBefore, 0.0))),
                                        0.08 * (double) v.identity.string + 0.4, seed, false);
    if (slot >= 0 && squeak)
        shapeTransient (slot, p, v.identity.string, a, z0);

    lastFret = (double) v.identity.fret;
}

// ---------------------------------------------------------------- slides of a dragged string

void StringEngine::startSlideSqueak (StringVoice& v, double amount, const StringPhysics& p, std::uint32_t shapeSeed,
                                     bool exempt)
{
    v.nextRandom();
    const int slot = allocateTransient (NoiseTransient::slideSqueak, v.identity.channel, (int) (0.014 * sampleRate),
                                        (double) params.fretNoise * 0.045 * amount
                                            * std::min (1.0, std::sqrt (std::max (v.output.level, 0.0))),
                                        0.07 * (double) v.identity.string + 0.35, v.random, exempt);
    if (slot < 0)
        return;
    transients[(std::size_t) slot].tag = v.identity.tag;
    shapeTransient (slot, p, v.identity.string, amount, shapeSeed);
}

void StringEngine::slideFretless (StringVoice& v, float position)
{
    const double x = (double) position;
    if (! std::isfinite (x) || v.identity.assignedString < 0 || std::abs (x - v.slide.fretPositionTarget) < 1e-5)
        return;
    v.clearContactState();
    const double speed = slideSpeed (sampleClock, v.slide.lastSlideTime, x - v.slide.fretPositionTarget, sampleRate);
    v.slide.dragTo (x, sampleClock);
    v.identity.slideTo (x, openNote (v.identity.assignedString));
    v.glide.start (std::max (8, (int) (0.008 * sampleRate)), std::max (1, (int) (0.012 * sampleRate)));

    // A slap or pop model takes its pitch from the glide; the modal modes and
    // the squeak are not its own.
    const StringPhysics p = retuneVoice (v);
    if (! v.usesSlapPop)
    {
        const std::uint32_t z = lowbias32 (v.random ^ 0x8d71f2b3u);
        std::uint32_t dampingRandom = z;
        const RetunedModes r = retuneModes (v, p, false, false);
        for (int k = 0; k < r.count; ++k)
        {
            computeModeDamping (*this, v.modes, k, p, modeNumber (k), v.identity.string, dampingRandom);
            if (k >= r.previousCount)
                updateModeRotation (v.modes, k, v.excitation.polarisationRatio, 0.0);
        }
        startSlideSqueak (v, std::clamp (speed / 30.0, 0.0, 1.0), p, z, v.isExemptVoice());
    }
    lastFret = x;
}

StringPhysics StringEngine::retuneVoice (StringVoice& v)
{
    const StringPhysics p = physicsForPitch (v, v.identity.pitch);
    setTensionModulation (v, p);
    if (v.usesSlapPop)
    {
        retuneSlapPopModel (v, v.identity.pitch);
        configureSlapPopModel (v);
    }
    return p;
}

StringEngine::RetunedModes StringEngine::retuneModes (StringVoice& v, const StringPhysics& p, bool jump,
                                                     bool snapNewGains)
{
    const double detune = std::pow (2.0, v.excitation.detuneCents / 1200.0);
    auto& m = v.modes;
    const int previousCount = v.modeCount;
    int count = 0;
    for (int k = 0; k < maxModes; ++k)
    {
        const double f = modeFrequency (modeNumber (k), p.fundamental, p.inharmonicity, detune);
        if (f >= modeLimit * sampleRate)
            break;
        count = k + 1;
        const bool fresh = k >= previousCount;
        if (fresh)
            m.resetMode (k);
        if (fresh || jump)
            m.frequency[k] = f;
        m.targetFrequency[k] = f;
        m.harmonicRatio[k] = f / p.fundamental;
        setModePickupGains (m, k, f, p, v.identity.string, fresh && snapNewGains);
    }
    for (int k = count; k < previousCount; ++k)
    {
        m.targetFrequency[k] = m.frequency[k];
        m.bridgeGainTarget[k] = m.neckGainTarget[k] = 0.0;
    }
    v.modeCount = v.soundingModes = std::max (previousCount, count);
    return { count, previousCount };
}

void StringEngine::slideFretted (StringVoice& v, float position)
{
    // Compared with the last requested position, not the sounding fret: a drag
    // that has not yet been stepped through is not requested again.
    const double x = (double) position;
    if (! std::isfinite (x) || v.identity.assignedString < 0 || std::abs (x - v.slide.requestedFretPosition) < 1e-5)
        return;
    const double speed = slideSpeed (sampleClock, v.slide.lastSlideTime, x - v.slide.requestedFretPosition, sampleRate);

    // One fret per 1.5 to 5 ms, faster for faster drags.
    v.slide.aimAt (x, sampleClock, std::clamp ((int) std::lround (x), 0, maxFret),
                   std::max (1, (int) (std::clamp (1.0 / std::max (speed, 1.0), 0.0015, 0.005) * sampleRate)),
                   v.identity.fret);

    // Shaped with the sounding pitch; its grains take the squeak's own seed
    // (the voice's next random step).
    const double amount = std::clamp (speed / 30.0, 0.0, 1.0);
    startSlideSqueak (v, amount, physicsForPitch (v, v.identity.pitch), xorshift32 (v.random), true);
}

// ---------------------------------------------------------------- strum restrikes

void StringEngine::restrikeString (std::uint64_t tag, int string, float fretPosition, float amount, int technique,
                                   int channel)
{
    if (tag == 0 || string < 0 || string >= params.stringCount || ! std::isfinite (fretPosition))
        return;
    const std::uint64_t strumTag = tag | strumTagBit;
    for (int s = 0; s < numVoiceSlots; ++s)
        if (voices[s].state.active && voices[s].state.keyHeld && voices[s].identity.tag == strumTag)
            return;
    const float vel = std::isfinite (amount) ? std::clamp (amount, 0.0f, 1.0f) : 0.0f;
    if (! (vel > 0.0f))
        return;

    ++noteOnCounter;
    double x = std::clamp ((double) fretPosition, 0.0, (double) maxFret);
    if (! params.fretless)
        x = std::round (x);
    const double p = (double) openNote (string) + x;
    const int a = validTechnique (technique);
    const int ch = channelIndexFromMidi (channel);

    // The strum voice still ringing on this string at this pitch, with the
    // same model and technique, hands its vibration to the new stroke.
    bool carried = false;
    if (a == normalPick || usesSlapPopModel (a))
        for (int s = 0; s < maxVoices && ! carried; ++s)
        {
            const auto& old = voices[s];
            if (! old.state.active || old.state.released || ! isStrumTag (old.identity.tag) || old.identity.channel != ch
                || old.identity.assignedString != string || ! (std::abs (old.identity.pitch - p) < 1e-6)
                || old.usesSlapPop != usesSlapPopModel (a) || old.identity.articulation != a)
                continue;
            *scratchVoice = old;
            removeActiveVoice (s); // no tail: it goes on sounding in the new voice
            carried = true;
        }

    StringVoice* v = startVoice (p, vel, ch, string, strumTag, a);
    if (v != nullptr && carried)
        carryVibration (*v, *scratchVoice);
}

void StringEngine::carryVibration (StringVoice& v, const StringVoice& old)
{
    if (v.usesSlapPop && old.usesSlapPop)
        v.slapPop.carryOver (old.slapPop);
    else if (! v.usesSlapPop && ! old.usesSlapPop)
    {
        // The old motion continues: displacements add as they are and
        // velocities keep their size at the new frequencies. The pick meets the
        // string at its pluck point and stops the part of the old motion that
        // moves there, in proportion to the stroke's velocity.
        const int count = std::min (v.modeCount, old.modeCount);
        const double pp = v.excitation.pluckPosition;
        auto& m = v.modes;
        const auto& o = old.modes;
        auto shape = [pp] (int k)
        {
            const double n = (double) modeNumber (k);
            return std::sin (n * pi * pp) * std::exp (-0.0004 * n * n);
        };
        double stoppedMotion = 0.0, shapeEnergy = 0.0;
        for (int k = 0; k < count; ++k)
        {
            const double s = shape (k);
            stoppedMotion += s * o.ay[k] * o.frequency[k];
            shapeEnergy += s * s;
        }
        shapeEnergy = std::max (shapeEnergy, 1e-12);
        const double stop = v.identity.velocity * 0.12 * stoppedMotion / shapeEnergy;
        for (int k = 0; k < count; ++k)
        {
            m.ax[k] += o.ax[k];
            m.ay[k] += (o.frequency[k] * o.ay[k] - stop * shape (k)) / m.frequency[k];
            m.bx[k] += o.bx[k];
            m.by[k] += o.by[k] * o.frequency[k] / m.frequency[k];
        }
        v.soundingModes = v.modeCount;
        v.output.onsetEnvelope = old.output.onsetEnvelope;
        v.tension.continueFrom (old.tension.tensionRise, computeTensionModulation (v));
    }
    v.output.carryFrom (old.output);
}

} // namespace pg
