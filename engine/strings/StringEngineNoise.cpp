/*
 * Plays short noise bursts for picks, frets, squeaks and mutes from a fixed pool of slots. A burst
 * is set up in two steps: allocateTransient claims a slot and clears it, then shapeTransient may
 * add grains that depend on the string, so shaping and tagging must come after allocation. From
 * then on renderTransient yields one sample per call and counts the slot's remaining samples down
 * to zero, which frees it. The tag that triggerPickNoise stores lets cutPickNoise find that burst
 * again and fade it early.
 */
#include "engine/common/RandomHelpers.h"
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

// Returns the claimed slot, or -1 when the length or amplitude leaves nothing to play; the negated
// comparison also turns away a NaN amplitude.
int StringEngine::allocateTransient (int type, int channelIndex, int length, double amplitude, double tone,
                                     std::uint32_t seed, bool exempt)
{
    if (length <= 0 || ! (amplitude > 0.0))
        return -1;
    int slot = -1;
    for (int i = 0; i < numTransients && slot < 0; ++i)
        if (! transients[(std::size_t) i].sounding())
            slot = i;
    if (slot < 0)
    {
        // With no free slot, the burst closest to its end is replaced, since the least sound is
        // lost there; on a tie the lowest slot goes.
        slot = 0;
        for (int i = 1; i < numTransients; ++i)
            if (transients[(std::size_t) i].remaining < transients[(std::size_t) slot].remaining)
                slot = i;
    }
    auto& t = transients[(std::size_t) slot];
    t = NoiseTransient {};
    t.type = type;
    t.channel = std::clamp (channelIndex, 0, 15);
    // At least two samples, because renderTransient divides by length - 1.
    t.remaining = t.length = std::max (2, length);
    t.amplitude = amplitude;
    t.random = seed;
    t.exempt = exempt;

    const double F = sampleRate;
    const bool mute = type == NoiseTransient::muteNoise;
    // Upper edge of the noise band in Hz, rising with tone: a pick noise with tone 0.2 gets 5500 *
    // 0.2 + 2600 = 3700.
    const double corner = mute ? 1800.0 * tone + 1300.0 : 5500.0 * tone + 2600.0;
    t.lowCoefficient = 1.0 - std::exp (-2.0 * pi * std::min (0.36 * F, corner) / F);
    t.highCoefficient = 1.0 - std::exp (-2.0 * pi * (mute ? 140.0 : 450.0) / F);
    const double fr = std::min (0.35 * F, 3900.0 * tone + 1100.0);
    const double radius = units::onePoleDecay (0.00065, F);
    // The resonator is a two-value state turned by a fixed angle per sample; the radius scales
    // that rotation, so it rings at fr and dies away.
    t.resonatorCos = radius * std::cos (2.0 * pi * fr / F);
    t.resonatorSin = radius * std::sin (2.0 * pi * fr / F);
    return slot;
}

// Replaces the plain noise envelope with grains and a short noise swell fitted to the string; s is
// the stroke or slide strength.
void StringEngine::shapeTransient (int slot, const StringPhysics& p, int string, double s, std::uint32_t seed)
{
    if (slot < 0 || slot >= numTransients)
        return;
    auto& t = transients[(std::size_t) slot];
    const double F = sampleRate;
    const bool wound = isWound (string);
    t.shaped = true;

    const double pluck = std::clamp (((double) params.pluckMin + (double) params.pluckMax) / 2.0, 0.06, 0.94);
    // Tighter strings and plucks nearer an end sound louder: pluck * (1 - pluck) is 0.25 in the
    // middle but about 0.056 at 0.06, which roughly doubles the root before the clamp.
    t.levelScale = std::clamp (std::sqrt ((0.0007 * s * s + 0.00012) * p.tension
                                          / (pluck * p.vibratingLength * (1.0 - pluck)) / 0.7),
                               0.45, 1.6);
    // Roughly the number of grains in the burst. For a wound string it is a travel distance
    // divided by the winding thickness, so finer windings give more grains; the 8e-5 floor keeps
    // the divisor above zero.
    if (wound)
        t.grainRate = std::clamp ((0.0011 * s + (t.type == NoiseTransient::muteNoise ? 0.00055 : 0.00085))
                                      / std::max ((p.outerDiameter - p.coreDiameter) / 2.0, 8e-5),
                                  2.0, 15.0);
    else
        t.grainRate = 5.0 * s + 5.0;
    const std::uint32_t x = xorshift32 (seed);
    t.grainWeight = wound ? 0.7 + 0.22 * unitFromBits (x) : 0.11 + 0.07 * unitFromBits (x);
    t.grainPhase = unitFromBits (xorshift32 (x));
    t.grainDecay = units::onePoleDecay (wound ? 1.6e-4 : 8.5e-5, F);
    // Bursts longer than 20 ms carry less steady noise: at 80 ms the weight is sqrt (0.25) = 0.5.
    t.noiseWeight = std::sqrt (std::min (1.0, 0.02 * F / (double) t.length));
    t.windowLength = std::min ((0.001 * s + 0.0013) * F, (double) t.length);
}

// Advances the burst by one sample, so it must be called once per output sample; slot must be a
// valid index, as it is not checked here.
double StringEngine::renderTransient (int slot)
{
    auto& t = transients[(std::size_t) slot];
    if (! t.sounding())
        return 0.0;
    // Progress through the burst: 0 on the first sample and exactly 1 on the last, when remaining
    // is 1.
    const double g = (double) (t.length - t.remaining) / (double) (t.length - 1);

    // A cut counts down and ends the transient when it reaches 0.
    auto cutFactor = [&t]
    {
        if (t.cutLength <= 0)
            return 1.0;
        const double f = (double) t.cutRemaining / (double) t.cutLength;
        if (--t.cutRemaining <= 0)
            t.remaining = 1; // the decrement below ends it
        return f;
    };

    if (t.pulse)
    {
        // A smooth up-and-down pulse that is zero at both ends and antisymmetric about the middle,
        // so uncut it adds no offset. The factor 56 brings its peak, near g = 0.28, to about 1.
        const double y = (1.0 - 2.0 * g) * 56.0 * g * g * (1.0 - g) * (1.0 - g);
        const double out = t.sign * t.amplitude * y * cutFactor();
        --t.remaining;
        return out;
    }

    t.random = xorshift32 (t.random);
    const double n = 2.0 * unitFromBits (t.random) - 1.0;
    const bool shortType = t.type == NoiseTransient::muteNoise || t.type == NoiseTransient::slideSqueak;
    double m, b;
    if (t.shaped)
    {
        double u, d;
        if (shortType)
        {
            u = smoothstep (clamp01 (g / 0.12));
            d = smoothstep (clamp01 (g / 0.08)) * (1.0 - g);
        }
        else
        {
            // Slower onset for the other types: grains start at 24% of the burst, reach full rate
            // at 64% and stop between 89% and the end.
            u = smoothstep (clamp01 ((g - 0.14) / 0.58));
            d = (1.0 - smoothstep (clamp01 ((g - 0.89) / 0.11))) * smoothstep (clamp01 ((g - 0.24) / 0.4));
        }
        // A grain fires when the phase passes 1. The rate climbs with g, so grains crowd together
        // as the burst goes on.
        t.grainPhase += t.grainRate / (double) t.length * (1.7 * g + 0.25) * d;
        if (t.grainPhase >= 1.0)
        {
            t.grainPhase -= std::floor (t.grainPhase);
            const std::uint32_t r1 = xorshift32 (t.random);
            const std::uint32_t r2 = xorshift32 (r1);
            t.random = r2;
            // About a third of the grains push downwards; the uneven split keeps the pattern from
            // being symmetric, and the clamp bounds grains that pile up.
            const double polarity = 2.0 * unitFromBits (r1) - 1.0 < -0.35 ? -1.0 : 1.0;
            t.grainLevel = std::clamp (t.grainLevel + (0.65 + 0.35 * unitFromBits (r2)) * polarity, -2.0, 2.0);
        }
        t.grainLevel *= t.grainDecay;
        // Short types swell over the first 19% of the burst. The others swell over the last
        // windowLength samples, with w reaching 1 on the final one.
        const double w = shortType ? g / 0.19
                                   : 1.0 - (double) (t.remaining - 1) / std::max (t.windowLength - 1.0, 1.0);
        const double sw = std::sin (w * pi);
        const double a = (w > 0.0 && w < 1.0) ? sw * sw : 0.0;
        const double noiseShare = t.type == NoiseTransient::slideSqueak ? 0.1 : (shortType ? 0.35 : 0.28);
        m = (noiseShare * n * a + 0.8 * t.grainWeight * t.grainLevel * u * d
             + (shortType ? 0.11 : 0.045) * n * t.noiseWeight * u * d)
            * t.levelScale;
        b = 1.0;
    }
    else
    {
        m = n;
        b = (1.0 - std::exp (-45.0 * g)) * std::exp (-5.0 * g) * (1.0 - g);
    }

    // The difference of two one-pole low-passes is a band-pass; the second follows the first, so
    // it removes the low end.
    t.lowState += (m - t.lowState) * t.lowCoefficient;
    t.highState += (t.lowState - t.highState) * t.highCoefficient;
    const double band = t.lowState - t.highState;
    // Both old values are kept so that the second update does not use the already rotated first
    // one.
    const double x = t.resonatorX, y = t.resonatorY;
    t.resonatorY = t.resonatorCos * y + t.resonatorSin * x;
    t.resonatorX = t.resonatorCos * x - t.resonatorSin * y + 0.07 * band;

    b *= cutFactor();
    if (t.shaped)
    {
        // Shaped bursts have no closing envelope of their own, so the last 0.3 ms fades to exactly
        // zero to avoid a click.
        const double fade = std::max (1.0, 0.0003 * sampleRate);
        b *= smoothstep (clamp01 ((double) (t.remaining - 1) / fade));
    }
    const double out = (0.24 * t.resonatorX + band) * b * t.amplitude;
    --t.remaining;
    return out;
}

// Starts the noise of a pick stroke that has lead samples to run, and does nothing for strokes
// that make no such noise or have zero velocity.
void StringEngine::triggerPickNoise (const PickNoiseRequest& request)
{
    const int note = request.note, lead = request.lead, string = request.string;
    const std::uint64_t tag = request.tag;
    float velocity = request.velocity;
    if (note < 0 || note > 127 || lead < 1 || ! (params.pickNoise > 0.0f) || ! std::isfinite (velocity))
        return;
    velocity = std::clamp (velocity, 0.0f, 1.0f);
    if (! (velocity > 0.0f))
        return;
    const int ch = channelIndexFromMidi (request.channel);
    const int a = validTechnique (request.technique);
    // A plain pick that finds a legato source is not given a pick noise.
    if (request.legato && a == normalPick && findLegatoSource (note, ch, string, lead, false) >= 0)
        return;

    const bool strum = isStrumTag (tag);
    int s;
    if (strum && string >= 0 && string < params.stringCount)
        s = string;
    else
        s = params.allocationMode == AllocationMode::freeVoices ? highestStringForNote (note) : chooseString (note, string);
    if (s < 0 || a == legatoSlide || a == slideIn)
        return;

    const std::uint32_t seed = nextRandom (note, velocity, s, 0x9a3467d1u);
    // Never longer than lead, and at most 80 ms: at 48 kHz a lead of 480 stays 480, while 9600
    // becomes 3840.
    const int length = std::min (lead, (int) std::lround (0.08 * sampleRate));
    const double amount = std::pow ((double) velocity, 1.1) * (double) params.pickNoise
                          * (a == mutedSlap || a == slap ? 0.045 : 0.115);
    const int slot = allocateTransient (NoiseTransient::pickNoise, ch, length, amount, 0.12 * (double) s + 0.2, seed,
                                        request.exempt);
    if (slot < 0)
        return;
    transients[(std::size_t) slot].tag = tag;
    // The string is taken at the note's own fret, held to 0 to 24: note 45 on an open 40 is fret
    // 5.
    shapeTransient (slot, computeStringPhysics (s, (double) std::clamp (note - openNote (s), 0, 24)), s,
                    (double) velocity, seed);
}

// Fades matching pick noises over about 0.5 ms instead of stopping them dead; renderTransient
// applies the ramp and ends them.
void StringEngine::cutPickNoise (std::uint64_t tag)
{
    const int cut = std::max (2, units::secondsToSamples (0.0005, sampleRate));
    for (auto& t : transients)
        if (t.type == NoiseTransient::pickNoise && t.sounding() && t.tag == tag)
            t.cutLength = t.cutRemaining = cut;
}

} // namespace pg
