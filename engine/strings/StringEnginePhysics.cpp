/*
 * Turns a string and a pitch into length, tension, inharmonicity and fundamental, and those into
 * the values the modes run on. computeStringPhysics is the base; physicsForPitch adds the rules
 * for owned and free voices, and physicsForVoice puts a bass table on top. Pickup gains are
 * written as targets for a glide to reach, while rotateMode turns a mode's current frequency and
 * decay into its per-sample rotation. That rotation is stale after a change of frequency, decay or
 * bend until it is computed again.
 */
#include "engine/strings/StringEngine.h"
#include "engine/common/StringTuning.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
// Reference wound strings on a 25.5 in scale: gauge (in), MIDI note, tension (lbf).
struct WoundReference { double gauge, note, pounds; };
const WoundReference woundReferences[3] = { { 0.026, 50.0, 18.4 }, { 0.036, 45.0, 19.0 }, { 0.046, 40.0, 16.9 } };

// Mass per metre divided by the gauge squared, solved from tension = mass * (2 * length *
// frequency)^2; 1.2954 is twice 25.5 inches in metres.
double woundDensityFactor (const WoundReference& r)
{
    const double lf = 1.2954 * midiNoteFrequency (r.note);
    return r.pounds * newtonsPerPound / (r.gauge * r.gauge * lf * lf);
}

// Bass reference: open note and gauge (in).
struct BassReference { double note, gauge; };
// Rows must ascend in steps of 5 semitones, because physicsForVoice divides by 5 to interpolate
// between them.
const BassReference bassTable[8] = { { 23, 0.13 }, { 28, 0.105 }, { 33, 0.085 }, { 38, 0.065 },
                                     { 43, 0.045 }, { 48, 0.032 }, { 53, 0.024 }, { 58, 0.018 } };
} // namespace

int StringEngine::openNote (int string) const
{
    return openStringNote (params.guitarRange, params.stringCount, string);
}

bool StringEngine::isWound (int string) const
{
    // Bit i of the mask marks string i; the limit of 32 keeps the shift within the mask's width.
    return string >= 0 && string < params.stringCount && string < 32 && ((params.woundMask >> string) & 1u) != 0;
}

// The offset is in semitones above the open note. The string index is clamped and a non-finite
// offset counts as 0, so bad input still gives a usable string.
StringPhysics StringEngine::computeStringPhysics (int stringIndex, double offset) const
{
    const int n = params.stringCount;
    const int i = std::clamp (stringIndex, 0, n - 1);
    const double g = stringGauge (i);
    const double scale = (double) params.scaleLength * metresPerInch;

    StringPhysics p;
    p.outerDiameter = g * metresPerInch;

    double mu;
    if (isWound (i))
    {
        // The two core formulas meet at gauge 0.046 with the same value, 0.018, and the same
        // slope, 0.3, so there is no jump between strings. Above that the core levels off towards
        // 0.0275.
        double core = g <= 0.046 ? 0.3 * g + 0.0042 : 0.018 + 0.0095 * (1.0 - std::exp (-(g - 0.046) / (19.0 / 600.0)));
        core = std::min (core, 0.85 * g);
        p.coreDiameter = core * metresPerInch;

        const int lo = g < 0.036 ? 0 : 1;
        const auto& a = woundReferences[lo];
        const auto& b = woundReferences[lo + 1];
        // Blends the two nearest references: gauge 0.031 lies halfway between 0.026 and 0.036, so
        // w is 0.5. Outside the table the end reference holds, and the gauge squared still scales
        // the mass.
        const double w = std::clamp ((g - a.gauge) / (b.gauge - a.gauge), 0.0, 1.0);
        mu = (w * woundDensityFactor (b) + (1.0 - w) * woundDensityFactor (a)) * g * g;
    }
    else
    {
        p.coreDiameter = p.outerDiameter;
        mu = steelDensity * pi * p.outerDiameter * p.outerDiameter / 4.0;
    }

    const double t = std::isfinite (offset) ? std::clamp (offset, -48.0, 96.0) : 0.0;
    // Twelve semitones up halves the sounding length; a negative offset lengthens it.
    p.vibratingLength = scale * std::pow (2.0, -t / 12.0);

    const double open = (double) openNote (i);
    const double twoSf = 2.0 * scale * midiNoteFrequency (open);
    // Taken from the open note and full scale, so fretting shortens the string without changing
    // its tension.
    p.tension = mu * twoSf * twoSf;

    const double c = p.coreDiameter;
    // Bending stiffness over tension times length squared. It uses the core diameter because the
    // winding adds mass but little stiffness. At fret 12 the length is half, so the result is four
    // times the open value.
    p.inharmonicity = (pi * c * c * c * c / 64.0) * pi * pi * youngsModulus
                      / (p.tension * p.vibratingLength * p.vibratingLength)
                      * ((double) params.stiffness * 2.9 + 0.65);
    p.fundamental = midiNoteFrequency (open + t);
    return p;
}

// An owned string reaches the pitch by length alone, while a free voice may also need a change of
// tension.
StringPhysics StringEngine::physicsForPitch (const StringVoice& voice, double pitch) const
{
    double offset = pitch - (double) openNote (voice.identity.string);
    if (! std::isfinite (offset))
        offset = 0.0;
    if (voice.identity.assignedString >= 0)
        return computeStringPhysics (voice.identity.string, offset);

    // A free voice plays beyond fret 24 by raising the string's tension.
    const double fretted = std::clamp (offset, 0.0, 24.0);
    StringPhysics p = computeStringPhysics (voice.identity.string, fretted);
    // Pitch follows the square root of tension, so 12 semitones need a factor of 4: an offset of
    // 36 is fret 24 plus 12, giving 2^(12/6) = 4. An offset below 0 lowers the tension in the same
    // way.
    const double factor = std::pow (2.0, (offset - fretted) / 6.0);
    p.tension *= factor;
    p.inharmonicity /= factor;
    // The fundamental computed above stops at the fretted range, so it is set again from the full
    // pitch.
    p.fundamental = midiNoteFrequency (std::isfinite (pitch) ? pitch : (double) openNote (voice.identity.string));
    return p;
}

// Changes the tension and inharmonicity of wound bass strings only; length and fundamental stay as
// physicsForPitch gave them.
StringPhysics StringEngine::physicsForVoice (const StringVoice& voice, double pitch) const
{
    StringPhysics p = physicsForPitch (voice, pitch);
    const int s = voice.identity.string;
    if (params.guitarRange != GuitarRange::bass || s < 0 || s >= params.stringCount || ! isWound (s))
        return p;

    // The table's tension and stiffness at the open note, scaled by how much
    // thicker this string is than the table's and by its length and pitch.
    const double open = (double) openNote (s);
    int k = 0;
    // Stops at 6 so that row k + 1 exists. An open note of 28 stays at k = 0 with u = 1, which
    // gives exactly the second row's gauge, 0.105.
    while (k < 6 && bassTable[k + 1].note < open)
        ++k;
    const double u = std::clamp ((open - bassTable[k].note) / 5.0, 0.0, 1.0);
    const double tableGauge = bassTable[k].gauge * std::pow (bassTable[k + 1].gauge / bassTable[k].gauge, u);
    const double gaugeRatio = stringGauge (s) / tableGauge;
    // Equals 1 for a 34-inch string at its open note, and stays there when fretted, since length
    // falls as frequency rises; 1.7272 is twice 0.8636.
    const double ratio = 2.0 * p.vibratingLength * p.fundamental / (1.7272 * midiNoteFrequency (open));
    p.tension = 180.0 * gaugeRatio * gaugeRatio * ratio * ratio;
    const double lengthRatio = 0.8636 / p.vibratingLength; // the table's 34-inch length over this one
    // The division by 0.94 makes the stiffness term 1 at a stiffness setting of 0.1.
    p.inharmonicity = gaugeRatio * gaugeRatio * 1e-4 * lengthRatio * lengthRatio
                      * ((double) params.stiffness * 2.9 + 0.65) / 0.94;
    return p;
}

// Sets how much a vibrating string tightens by stretching, relative to its resting tension, so
// stiff cores and slack strings react most. The reference displacement shrinks with the length,
// which keeps the ratio the same along the neck.
void StringEngine::setTensionModulation (StringVoice& voice, const StringPhysics& p) const
{
    const double scale = (double) params.scaleLength * metresPerInch;
    const double a = p.vibratingLength * (params.guitarRange == GuitarRange::bass ? 0.011 : 0.008) / scale;
    const double c = p.coreDiameter;
    voice.tension.setModulation ((youngsModulus * pi * c * c / 4.0) * pi * pi * a * a
                                     / std::max (8.0 * p.tension * p.vibratingLength * p.vibratingLength, 1e-12),
                                 units::onePoleCoefficient (0.0015, sampleRate));
}

double StringEngine::computeTensionModulation (const StringVoice& voice) const
{
    const auto& m = voice.modes;
    double sum = 0.0;
    for (int k = 0; k < voice.modeCount; ++k)
    {
        const double n = (double) modeNumber (k);
        // Stretch grows with the square of the slope, so mode 3 counts nine times as much as mode
        // 1 at equal size. Summing both parts of each mode keeps the result from swinging with its
        // phase.
        sum += n * n * (m.ax[k] * m.ax[k] + m.ay[k] * m.ay[k] + m.bx[k] * m.bx[k] + m.by[k] * m.by[k]);
    }
    return voice.tension.riseFor (sum);
}

// How strongly mode n is sensed at x: the mode's shape there, averaged over the pickup's width
// with a Hamming weighting. A coil beyond the sounding length senses nothing.
double StringEngine::pickupApertureResponse (int n, double x, double length, double width)
{
    if (x <= 0.0 || x >= length)
        return 0.0;
    const double z = (double) n * pi * width / (2.0 * length);
    // sin (z -+ pi) = -sin z: one sine serves all three sinc terms.
    const double sz = std::sin (z);
    // Near zero the quotient is replaced by its limit of 1, which avoids dividing zero by zero.
    auto shifted = [sz] (double y) { return std::abs (y) < units::sincThreshold ? 1.0 : -sz / y; };
    const double centre = std::abs (z) < units::sincThreshold ? 1.0 : sz / z;
    return std::sin ((double) n * pi * x / length) * (centre + (0.23 / 0.54) * (shifted (z - pi) + shifted (z + pi)));
}

// The pickup stays at a fixed place on the full scale while the sounding length changes, so
// fretting alters which modes it favours.
double StringEngine::pickupModeGain (int n, double fk, const StringPhysics& p, int s, int type, double position) const
{
    if (! PickupType::hasCoil (type))
        return 0.0;
    const double scale = (double) params.scaleLength * metresPerInch;
    double x0 = position * scale;
    x0 += pickupCoilOffset (type, s, params.stringCount);

    const double w = pickupTypeData (type).apertureWidth;
    const double length = p.vibratingLength;
    double response;
    // Two coils are averaged, so a mode that moves oppositely at them cancels out.
    if (const double d = twinCoilOffset (type); d > 0.0)
        response = (pickupApertureResponse (n, x0 - d, length, w) + pickupApertureResponse (n, x0 + d, length, w)) / 2.0;
    else
        response = pickupApertureResponse (n, x0, length, w);
    // A magnetic pickup responds to velocity, so the gain rises with the mode's frequency relative
    // to the fundamental.
    return 0.73 * response * fk / p.fundamental;
}

// Splits the gain linearly: a blend of 0.25 gives 0.75 bridge and 0.25 neck. Snap also sets the
// current gains, for a mode that has no earlier gain to glide from.
void StringEngine::setModePickupGains (StringModes& m, int k, double fk, const StringPhysics& p, int s, bool snap) const
{
    const int n = modeNumber (k);
    const double blend = (double) params.pickupBlend;
    m.bridgeGainTarget[k] = pickupModeGain (n, fk, p, s, params.pickupTypeBridge, (double) params.pickup) * (1.0 - blend);
    m.neckGainTarget[k] = pickupModeGain (n, fk, p, s, params.pickupTypeNeck, (double) params.pickupNeck) * blend;
    if (snap)
    {
        m.bridgeGain[k] = m.bridgeGainTarget[k];
        m.neckGain[k] = m.neckGainTarget[k];
    }
}

// Applies changed pickup settings to a sounding voice. A slap or pop model takes them directly,
// while modal voices glide to them.
void StringEngine::refreshPickupGains (StringVoice& v)
{
    const StringPhysics p = physicsForPitch (v, v.identity.pitch);
    if (v.usesSlapPop)
    {
        const double scale = (double) params.scaleLength * metresPerInch;
        v.slapPop.setPickups (scale * (double) params.pickup, scale * (double) params.pickupNeck,
                              (double) params.pickupBlend, params.pickupTypeBridge, params.pickupTypeNeck);
        return;
    }
    const double detune = std::pow (2.0, v.excitation.detuneCents / 1200.0);
    for (int k = 0; k < v.modeCount; ++k)
    {
        const double f = modeFrequency (modeNumber (k), p.fundamental, p.inharmonicity, detune);
        if (f < modeLimit * sampleRate)
            setModePickupGains (v.modes, k, v.modes.targetFrequency[k], p, v.identity.string, false);
        else
            v.modes.bridgeGainTarget[k] = v.modes.neckGainTarget[k] = 0.0;
    }
    // Spread over 12 ms, because an immediate change of gain would click.
    v.glide.glideGains (std::max (1, units::secondsToSamples (0.012, sampleRate)));
}

void StringEngine::updateModeRotation (StringModes& m, int k, double ratio, double bend) const
{
    rotateMode (m, k, ratio, std::pow (2.0, bend / 12.0));
}

// Reads the mode's frequency, both decays, tension share and harmonic ratio, so these must be set
// first, and the ratio must not be zero.
void StringEngine::rotateMode (StringModes& m, int k, double ratio, double bendFactor) const
{
    const double rate = sampleRate;
    const double f = m.frequency[k] * bendFactor;
    const double r = f / rate;
    // Fades a mode out between 0.39 and 0.465 of the sample rate, before it could alias: at 0.4275
    // the gain is one half.
    m.antiAliasGain[k] = r < 0.39 ? 1.0 : (r >= 0.465 ? 0.0 : 0.5 + 0.5 * std::cos ((r - 0.39) * pi / 0.075));
    const double w = std::min (modeLimit * rate, f) * 2.0 * pi / rate;
    m.stepCos[k] = std::cos (w);
    m.stepSin[k] = std::sin (w);
    // With the decay folded into the rotation, one multiplication per sample both turns and damps
    // the mode.
    m.rotationACos[k] = m.decayA[k] * m.stepCos[k];
    m.rotationASin[k] = m.decayA[k] * m.stepSin[k];
    m.inverseRatioSquared[k] = 1.0 / (m.harmonicRatio[k] * m.harmonicRatio[k]);
    // The second polarisation runs at a slightly different frequency when ratio is not 1, so the
    // two beat against each other.
    const double wb = std::min (modeLimit * rate, f * ratio) * 2.0 * pi / rate;
    m.rotationBCos[k] = m.decayB[k] * std::cos (wb);
    m.rotationBSin[k] = m.decayB[k] * std::sin (wb);
    m.tensionPhaseStep[k] = w * m.tensionShare[k];
}

// Bend in semitones; exempt voices ignore the channel's bend.
double StringEngine::bendFor (const StringVoice& v) const
{
    return v.isExemptVoice() ? 0.0 : (double) channelBend[(std::size_t) std::clamp (v.identity.channel, 0, 15)];
}

} // namespace pg
