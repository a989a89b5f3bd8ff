/*
 * Models one slapped or popped note as a bank of decaying vibration modes and renders it sample by
 * sample. Set-up derives the modes, the excitation, the fret contact points and the pickup circuit
 * from the configuration; tick then advances that state and returns one output sample. Within a
 * tick the order matters: damping change, fret contact, mode step, thumb force, dynamics, circuit.
 * Each mode is a pair x, y whose velocity is -omega * y - decay * x, and code that changes omega
 * or decay rescales y to keep the motion continuous. Bends and retunes work from the stored base
 * frequencies, and carryOver adds a ringing model's motion to a newly set-up one.
 */
#include "engine/slappop/SlapPopStringModel.h"
#include "engine/common/PickupTypes.h"
#include "engine/common/Units.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <random>
#include <stdexcept>
#include <type_traits>

namespace pg
{

namespace
{
using units::ln1000;
using units::pi;
using units::sinc;
// A mode whose |x| + |y| falls below this is set to rest: far below anything
// the output can carry. Checked every restCheckInterval samples.
constexpr double restingSize = 1e-30;
constexpr int restCheckInterval = 16;

// NaN and infinities fail as well as values outside the closed range, so one call is a complete
// check for a setting.
bool within (double x, double lo, double hi) noexcept { return std::isfinite (x) && x >= lo && x <= hi; }

// Fade of modes near the top of the band: 1 up to 0.42 fs, 0 from 0.48 fs.
double bandEdgeWeight (double f, double rate) noexcept
{
    const double r = f / rate;
    if (r <= 0.42)
        return 1.0;
    if (r >= 0.48)
        return 0.0;
    // Half a cosine period joins the two limits without a corner: at r = 0.45, the middle, the
    // cosine is 0 and the weight 0.5.
    return 0.5 + 0.5 * std::cos (pi * (r - 0.42) / 0.06);
}

// Uniform values in [0, 1) with 53 bits from two generator words, the first
// giving the low bits; the bit layout is fixed so that a seed always gives the
// same notes.
struct Variation
{
    // Seed 0 turns variation off altogether; vary then returns its value unchanged and draws
    // nothing from the generator.
    explicit Variation (std::uint32_t seed) noexcept : generator (seed), enabled (seed != 0) {}

    double bipolar() noexcept
    {
        // The two draws are separate statements because their order decides which word supplies
        // the low bits; inside one expression the order would be unspecified.
        const std::uint64_t a = generator();
        const std::uint64_t b = generator();
        // The second word fills the upper 32 bits and the top 21 bits of the first fill the rest,
        // 53 in all. The factor 2^-53 scales this to below 1, so the result lies in [-1, 1).
        const double u = (double) ((b << 21) + (a >> 11)) * 0x1.0p-53;
        return -1.0 + 2.0 * u;
    }

    double vary (double value, double amount) noexcept { return enabled ? value * (1.0 + amount * bipolar()) : value; }

    std::mt19937 generator;
    bool enabled;
};

// setUp ends the object's lifetime by hand and constructs a new one in the same storage. A member
// with a real destructor would add work, and perhaps a heap release, to each note start.
static_assert (std::is_trivially_destructible_v<SlapPopStringModel>);
} // namespace

// ---------------------------------------------------------------- set-up

void SlapPopStringModel::init (const SlapPopConfig& c, double rate, int /*note*/, int stringIndex, double velocity,
                               int tech)
{
    switch (setUp (c, rate, stringIndex, velocity, tech))
    {
        case InitResult::ok: return;
        case InitResult::invalidConfiguration: throw std::invalid_argument ("invalid render configuration");
        case InitResult::singularNetwork: throw std::runtime_error ("singular pickup network");
    }
}

bool SlapPopStringModel::tryInit (const SlapPopConfig& c, double rate, int /*note*/, int stringIndex,
                                  double velocity, int tech) noexcept
{
    return setUp (c, rate, stringIndex, velocity, tech) == InitResult::ok;
}

double SlapPopStringModel::fretGain (double m) const noexcept
{
    // The square keeps the change small on low frets: with -6 dB configured, fret 12 gives 0.25 *
    // -6 = -1.5 dB. Positions outside 0 .. 24 use the nearest end.
    const double t = std::clamp (m, 0.0, 24.0) / 24.0;
    return units::decibelsToGain (t * t * config.highFretGainDb);
}

SlapPopStringModel::InitResult SlapPopStringModel::setUp (const SlapPopConfig& c, double rate, int stringIndex,
                                                          double velocity, int tech) noexcept
{
    // Back to the constructed state, with the kernel chosen before.
    const ModeKernel chosenKernel = kernelKind;
    // Reconstruction returns every member to its default, so counters, filters and contact sums
    // start clean without a list to maintain. The configuration c is read after this point, so it
    // must not refer to this object's own config.
    this->~SlapPopStringModel();
    new (this) SlapPopStringModel();
    useModeKernel (chosenKernel);

    // Checks. The string's geometry is checked too: every later division relies on it.
    const auto fail = [this]
    {
        modeCount = 0;
        fretContactCount = 0;
        pulseLength = 0;
        return InitResult::invalidConfiguration;
    };
    // The stringIndex argument is only range-checked here; the pickup geometry reads the index
    // stored in the configuration.
    if (! within (rate, 8000.0, 384000.0) || stringIndex < 0 || stringIndex > 7 || ! within (velocity, 0.0, 1.0))
        return fail();
    if (! within (c.decayTime, 0.05, 60.0) || ! within (c.highLoss, 0.0, 100.0) || ! within (c.brightnessLoss, 0.0, 1.0)
        || ! within (c.pickupBlend, 0.0, 1.0) || ! within (c.popLowKeep, 0.0, 1.0) || ! within (c.compression, 0.0, 1.0)
        || ! within (c.popDisplacement, 0.0, 0.02) || ! within (c.fretClearance, 0.0001, 0.02)
        || ! within (c.contactPosition, 0.0, 1.0) || ! within (c.bridgePickupPosition, 0.0, 1.0)
        || ! within (c.neckPickupPosition, 0.0, 1.0) || c.modeCount < 1 || c.modeCount > maxModes)
        return fail();
    // Zero would pass a plain finiteness test, so length, fundamental and mass must also be
    // strictly positive; inharmonicity may be zero.
    if (! (std::isfinite (c.vibratingLength) && c.vibratingLength > 0.0) || ! (std::isfinite (c.fundamental) && c.fundamental > 0.0)
        || ! (std::isfinite (c.modalMass) && c.modalMass > 0.0) || ! (std::isfinite (c.inharmonicity) && c.inharmonicity >= 0.0)
        || ! std::isfinite (c.fretPosition))
        return fail();

    config = c;
    technique = tech;
    sampleRate = rate;
    // Above 48 kHz the contacts run slower than the audio: at 96 kHz, tick evaluates one on every
    // second sample.
    contactRate = std::min (rate, 48000.0);
    const bool isPop = tech == SlapPopStroke::pop;

    // The string.
    vibratingLength = c.vibratingLength;
    fundamental = c.fundamental;
    modalMass = c.modalMass;
    inharmonicity = c.inharmonicity;
    const double length = vibratingLength, mass = modalMass, fret = c.fretPosition;

    // How hard the string is played.
    const double playedVelocity = std::clamp (velocity, 1.0 / 127.0, 1.0);
    const double strength = std::pow (playedVelocity, c.velocityExponent);

    // Random variation (the generator lives on the stack).
    Variation variation (c.variationSeed);

    // Output gains and the dynamics stage's coefficients.
    outputGain = fretGain (fret);
    lowPassCoefficient = 1.0 - std::exp (-2.0 * pi * c.dynamicsLowPassHz / rate);
    levelRelease = units::onePoleDecay (0.04, rate);
    attackCoefficient = units::onePoleCoefficient (0.00015, rate);
    releaseCoefficient = units::onePoleCoefficient (0.005, rate);
    techniqueGain = units::decibelsToGain (isPop ? c.popGainDb : c.slapGainDb);

    // Where the thumb or finger meets the string.
    double position = c.contactPosition + (isPop ? -0.5 : 0.5) * c.techniqueOffset;
    if (variation.enabled)
        position += variation.bipolar() * c.positionVariation;
    // Keeping off both string ends also keeps x0 * (1 - x0) above zero, which the pop's
    // displacement formula divides by.
    contactPoint = std::clamp (position / length, 0.002, 0.998);
    const double x0 = contactPoint;

    // The contact's width and time, and the pop's height.
    const double contactWidth = variation.vary (isPop ? c.popContactWidth : c.slapContactWidth, c.widthVariation);
    const double givenTime = variation.vary (isPop ? c.popContactTime : c.slapContactTime, c.timeVariation);
    pluckAmplitude = isPop ? variation.vary (c.popDisplacement * strength, c.amplitudeVariation) : 0.0;
    // Lower velocity lengthens the contact: at velocity 0.5 and softness 0.2 it gains 25
    // microseconds.
    const double contactTime = givenTime + (1.0 - playedVelocity) * c.softness * 0.00025;

    // The modes below the band edge, with their losses; a pop's start displaced.
    modeCount = 0;
    for (int n = 1; n <= c.modeCount; ++n)
    {
        const double dn = (double) n;
        // Stiffness sharpens the upper modes; dividing by 1 + inharmonicity leaves mode 1 at
        // exactly the given fundamental.
        const double f = dn * fundamental * std::sqrt ((1.0 + inharmonicity * dn * dn) / (1.0 + inharmonicity));
        // Frequencies rise with n, so the first one too high ends the loop. At 48 kHz the limit is
        // 23040 Hz: a 500 Hz string without inharmonicity keeps 46 modes. The negated test also
        // stops on NaN.
        if (! (f < 0.48 * rate))
            break;
        // The handle is held by value, but writes through it land in the mode arrays, which the
        // code below reads as modes.omega[j] and the like.
        SlapPopModeRef mode = modes[modeCount++];
        const double kHz = f / 1000.0;
        // The loss is an amplitude decay rate per second. The ln1000 / decayTime part alone gives
        // -60 dB after decayTime; the other terms shorten that, mostly for high modes.
        const double sigma = (fret > 0.0 ? 2.0 * c.frettedLoss * std::sqrt (kHz) : 0.0)
                             + std::pow (kHz, c.highLossExponent) * c.highLoss + ln1000 / c.decayTime
                             + (std::pow (kHz, 1.2) * 14.0 + 0.15) * c.brightnessLoss;
        // baseOmega keeps the unbent frequency, so successive bends start from it and do not
        // accumulate.
        mode.omega = mode.baseOmega = 2.0 * pi * f;
        mode.decay = mode.initialDecay = mode.targetDecay = sigma;
        mode.decayStep = std::exp (-sigma / rate);
        mode.cosStep = std::cos (mode.omega / rate);
        mode.sinStep = std::sin (mode.omega / rate);
        // The effect on x and y of a unit force held constant for one sample, with damping left
        // out. Both depend on omega and mass, so applyPitchBend has to work them out again.
        mode.forceCos = (1.0 - mode.cosStep) / (mode.omega * mode.omega * mass);
        mode.forceSin = mode.sinStep / (mode.omega * mode.omega * mass);
        mode.muteFactor = 1.0;
        mode.outputWeight = 1.0;

        if (isPop)
        {
            // A string pulled at x0, smoothed by the finger's width and the contact time.
            const double widthPhase = dn * pi * std::min (2.0 * length * std::min (x0, 1.0 - x0), contactWidth) / (2.0 * length);
            const double widthSmoothing = sinc (widthPhase);
            const double timePhase = 2.0 * pi * f * contactTime;
            const double timeSmoothing = std::exp (-0.5 * timePhase * timePhase - f * c.brightnessLoss / 6000.0);
            // These are the sine-series amplitudes of a triangle with its peak at x0, falling as 1
            // / n^2. Pulled at the middle, mode 1 gets about 0.81 of the height and mode 2
            // practically nothing, as its node is there.
            mode.x = bandEdgeWeight (f, rate) * timeSmoothing * widthSmoothing * 2.0 * pluckAmplitude * std::sin (dn * pi * x0)
                     / (x0 * (1.0 - x0) * dn * dn * pi * pi);
            mode.y = -mode.x * sigma / mode.omega; // at rest
        }
        // Sensitivities start equal to their targets, so a new note needs no ramp.
        mode.bridgeTarget = mode.bridgeSensitivity = pickupSensitivity (dn, false);
        mode.neckTarget = mode.neckSensitivity = pickupSensitivity (dn, true);
    }

    soundingModes = modeCount;

    // The thumb's blow: a raised-cosine force pulse of half the thumb's period on the string.
    double spectrum[maxModes] {};
    if (! isPop)
    {
        // Half the period of handMass on handStiffness: the defaults give about 1.77 ms, which at
        // full velocity and 48 kHz becomes 85 samples.
        const double pulseTime = std::clamp (pi * std::sqrt (c.handMass / c.handStiffness)
                                                 + (1.0 - playedVelocity) * 0.00025 * c.softness,
                                             0.00025, 0.006);
        pulseLength = std::max ((int) std::ceil (rate * pulseTime), 4);
        // Taken from the rounded sample count, not from pulseTime, so that the sampled force adds
        // up to the intended impulse.
        pulseDuration = (double) pulseLength / rate;
        double weightedSum = 0.0; // sum of the squared weighted spectrum
        const int weighted = std::min (c.slapModes, modeCount);
        for (int k = 0; k < weighted; ++k)
        {
            SlapPopModeRef mode = modes[k];
            const double dn = (double) (k + 1);
            const double f = mode.omega / (2.0 * pi);
            mode.slapWeight = sinc (dn * pi * contactWidth / (2.0 * length)) * std::sin (dn * pi * x0)
                              * std::exp (-f * c.brightnessLoss / 6000.0);
            const double halfPhase = mode.omega * pulseDuration * 0.5;
            // How strongly a pulse of this shape and length drives the mode: fast modes complete
            // cycles within the pulse and receive less.
            spectrum[k] = sinc (halfPhase) + 0.5 * (sinc (halfPhase - pi) + sinc (halfPhase + pi));
            const double weighted = mode.slapWeight * spectrum[k];
            weightedSum += weighted * weighted;
        }
        const double handVelocity = variation.vary (strength * c.handSpeed, c.amplitudeVariation);
        // The impulse of two colliding bodies: closing speed times 1 + rebound, divided by the sum
        // of their inverse masses. weightedSum / mass is the string's inverse mass as the thumb
        // feels it.
        pulseImpulse = handVelocity * (1.0 + c.handRebound) / (weightedSum / mass + 1.0 / c.handMass);
        // The smaller of the hand's kinetic energy and the energy this impulse gives a string at
        // rest; tick spends injectedEnergy against it.
        energyLimit = std::min (0.5 * c.handMass * handVelocity * handVelocity,
                                weightedSum * 0.5 * pulseImpulse * pulseImpulse / mass);
    }

    // Fret contacts: the frets above the fretting point that the expected
    // vibration reaches.
    fretContactCount = 0;
    int reachedFrets = 0;
    if (c.fretContacts && c.fretContactScale > 0.0 && (double) c.fretCount - fret >= 1.0)
    {
        const int estimated = std::min (modeCount, 16);
        // The search does not stop at a fret that stays clear, since a higher one may still be
        // hit; reachedFrets ends as the highest one reached.
        for (int k = 1; (double) c.fretCount - fret >= (double) k; ++k)
        {
            const double lengthRatio = std::pow (2.0, -(double) k / 12.0); // of the string left above fret k
            double sum = 0.0;
            for (int i = 0; i < estimated; ++i)
            {
                const SlapPopModeRef mode = modes[i];
                const double amplitude = isPop ? std::hypot (mode.x, mode.y)
                                               : std::abs (mode.slapWeight * pulseImpulse * spectrum[i] / (mode.omega * mass));
                const double atFret = amplitude * std::sin (lengthRatio * pi * (double) (i + 1));
                sum += atFret * atFret;
            }
            // The modes' root sum of squares stands for the expected swing at this fret. Clearance
            // grows towards the bridge and equals fretClearance 12 frets up, where lengthRatio is
            // 0.5.
            if (std::sqrt (sum) > 2.0 * c.fretClearance * (1.0 - lengthRatio))
                reachedFrets = k;
        }
        fretContactCount = std::min (reachedFrets, maxContacts);
    }

    // Contact points spread over the reached frets above the fretting point.
    const int count = fretContactCount;
    for (int i = 0; i < count; ++i)
    {
        // Spreads the points from the first to the last reached fret: 10 frets and 3 points give
        // 1, 5 and 10. A single point is handled apart because count - 1 would be a zero divisor.
        const int k = count == 1 ? 1 : i * (reachedFrets - 1) / (count - 1) + 1;
        const double lengthRatio = std::pow (2.0, -(double) k / 12.0);
        contactFret[i] = k + (int) std::lround (fret);
        contactClearance[i] = 2.0 * c.fretClearance * (1.0 - lengthRatio);
        // Modes too fast for the per-contact update rate fade out.
        const double top = 0.48 * contactRate / count, band = 0.12 * contactRate / count;
        for (int j = 0; j < modeCount; ++j)
        {
            const double f = modes.omega[j] / (2.0 * pi);
            const double t = std::clamp ((top - f) / band, 0.0, 1.0);
            const double shape = std::sin (lengthRatio * pi * (double) (j + 1)) * smoothstep (t);
            contactShape[i][j] = shape;
            contactNorm[i] += shape * shape;
            if (shape != 0.0)
                contactExtent[i] = j + 1;
        }
    }

    // The contact law.
    fretContactStiffness = c.techniqueStiffnessScale * c.fretStiffness * c.fretContactScale;
    // Damping scales with the square root of the technique's stiffness scale, which leaves the
    // damping ratio, and so the restitution in updateContact, unchanged. The pop scale follows the
    // same rule: squared for stiffness, plain for damping.
    fretContactDamping = std::sqrt (c.techniqueStiffnessScale) * c.fretDamping * c.fretContactScale;
    if (isPop)
    {
        fretContactStiffness *= c.popContactScale * c.popContactScale;
        fretContactDamping *= c.popContactScale;
    }

    // The pickup circuit and the bend.
    if (! tryBuildPickupNetwork (currentNetwork, rate, config, true))
    {
        modeCount = 0;
        fretContactCount = 0;
        pulseLength = 0;
        return InitResult::singularNetwork;
    }
    // Comes last because it rewrites the finished modes. The reset left the bend at 0, so a note
    // without one skips this work.
    setPitchBend (c.pitchBend);
    return InitResult::ok;
}

// ---------------------------------------------------------------- pickups

double SlapPopStringModel::apertureIntegral (double w, double c, double n) const noexcept
{
    const double L = vibratingLength;
    const double lo = std::max (c - 0.5 * w, 0.0), hi = std::min (c + 0.5 * w, L);
    if (! (hi > lo))
        return 0.0;
    // The mode's sine shape integrated over the pickup window and divided by the full width w. A
    // window cut off by a string end therefore senses less. Both w and n must be above zero.
    return (std::cos (n * pi * lo / L) - std::cos (n * pi * hi / L)) * config.pickupGain * L / (n * pi * w);
}

double SlapPopStringModel::pickupSensitivity (double n, bool neck) const noexcept
{
    static constexpr double widths[6] = { 0.012, 0.012, 0.0065, 0.01, 0.012, 0.0085 };
    const int type = std::clamp (neck ? config.pickupTypeNeck : config.pickupTypeBridge, 0, (int) PickupType::off);
    // Types without a coil leave here, before the type is used as an index into widths.
    if (! PickupType::hasCoil (type))
        return 0.0;
    // A single string sits under the slanted coil's neck end here (the modal
    // strings take the middle of the slant).
    const double offset = type == PickupType::slantedSingleCoil && config.stringCount == 1
                              ? slantedCoilLean
                              : pickupCoilOffset (type, config.stringIndex, config.stringCount);
    const double c = (neck ? config.neckPickupPosition : config.bridgePickupPosition) + offset;
    const double w = widths[type];
    // Two coils are averaged, not summed, so a twin pickup keeps the level scale of a single one.
    if (const double twin = twinCoilOffset (type); twin > 0.0)
        return 0.5 * (apertureIntegral (w, c - twin, n) + apertureIntegral (w, c + twin, n));
    return apertureIntegral (w, c, n);
}

// ---------------------------------------------------------------- pitch

void SlapPopStringModel::setPitchBend (double b) noexcept
{
    // An equal bend returns before any trigonometry. retune must call applyPitchBend directly,
    // since there the bend is unchanged while the base frequencies are new.
    if (b == pitchBend)
        return;
    applyPitchBend (b);
}

void SlapPopStringModel::applyPitchBend (double b) noexcept
{
    pitchBend = b;
    const double factor = std::pow (2.0, b / 12.0);
    const double cap = 0.48 * 2.0 * pi * sampleRate;
    for (int k = 0; k < modeCount; ++k)
    {
        SlapPopModeRef mode = modes[k];
        // A mode bent past the band edge is held at 0.48 fs, where bandEdgeWeight has faded it
        // out; it returns when the bend falls.
        const double omega = std::min (factor * mode.baseOmega, cap);
        if (mode.omega > 0.0 && omega > 0.0)
            mode.y *= mode.omega / omega;
        mode.omega = omega;
        mode.cosStep = std::cos (omega / sampleRate);
        mode.sinStep = std::sin (omega / sampleRate);
        mode.outputWeight = bandEdgeWeight (omega / (2.0 * pi), sampleRate);
        mode.forceCos = (1.0 - mode.cosStep) / (omega * omega * modalMass);
        mode.forceSin = mode.sinStep / (omega * omega * modalMass);
    }
}

void SlapPopStringModel::retune (double L, double f0, double B, double mass, double M) noexcept
{
    // A retune from outside must not poison the modes; an unusable string keeps the old geometry.
    if (! (L > 0.0 && f0 > 0.0 && mass > 0.0 && B >= 0.0 && std::isfinite (L) && std::isfinite (f0)
           && std::isfinite (mass) && std::isfinite (B) && std::isfinite (M)))
        return;
    vibratingLength = L;
    fundamental = f0;
    inharmonicity = B;
    modalMass = mass;
    // The contact shapes and clearances belong to the old string length and are not rebuilt here,
    // so contacts stay off and any blow still running ends.
    fretContactsEnabled = false;
    pulseLength = 0;
    outputGain = fretGain (M);
    for (int k = 0; k < modeCount; ++k)
    {
        const double n = (double) (k + 1);
        SlapPopModeRef mode = modes[k];
        mode.baseOmega = 2.0 * pi * n * f0 * std::sqrt ((1.0 + B * n * n) / (1.0 + B));
        mode.bridgeTarget = pickupSensitivity (n, false);
        mode.neckTarget = pickupSensitivity (n, true);
    }
    applyPitchBend (pitchBend);
    restartRetuneRamp();
}

void SlapPopStringModel::restartRetuneRamp() noexcept
{
    constexpr double retuneRampSeconds = 0.003;
    // At 44.1 kHz this gives 132 samples; at least one is kept so that the new targets are always
    // taken up.
    sensitivityRampSamples = std::max (1, (int) (sampleRate * retuneRampSeconds));
}

void SlapPopStringModel::carryOver (const SlapPopStringModel& previous) noexcept
{
    const int count = std::min (modeCount, previous.modeCount);
    for (int k = 0; k < count; ++k)
    {
        // Added, not assigned, so that a new pop's displacement stays on top of the old vibration.
        // Call this after set-up, which would wipe it out.
        modes.x[k] += previous.modes.x[k];
        if (modes.omega[k] > 0.0)
            modes.y[k] += previous.modes.y[k] * previous.modes.omega[k] / modes.omega[k];
    }
    wakeModes (count);
    vibrationLevel = modeLevel();

    // A pickup change still moving the old sensitivities goes on from where it
    // is; a finished one left them at the targets this model already has.
    if (previous.sensitivityRampSamples > 0)
    {
        for (int k = 0; k < count; ++k)
        {
            modes.bridgeSensitivity[k] = previous.modes.bridgeSensitivity[k];
            modes.neckSensitivity[k] = previous.modes.neckSensitivity[k];
        }
        sensitivityRampSamples = previous.sensitivityRampSamples;
    }
    currentNetwork = previous.currentNetwork;
    fadingNetwork = previous.fadingNetwork;
    networkFadeSamples = previous.networkFadeSamples;

    bridgeLowPass = previous.bridgeLowPass;
    neckLowPass = previous.neckLowPass;
    levelPeak = previous.levelPeak;
    gainReduction = previous.gainReduction;

    // Keeping the active flags stops a contact that is still pressed from being counted as a new
    // event.
    for (int i = 0; i < maxContacts; ++i)
        contactActive[i] = previous.contactActive[i];
    contactEvents = previous.contactEvents;
    lastContactSample = previous.lastContactSample;
    maxContactEnergy = previous.maxContactEnergy;
    contactRoundRobin = previous.contactRoundRobin;
    contactCountdown = previous.contactCountdown;
}

// ---------------------------------------------------------------- rendering

double SlapPopStringModel::modeLevel() const noexcept
{
    double level = 0.0;
    for (int k = 0; k < modeCount; ++k)
        level += std::abs (modes.x[k]) + std::abs (modes.y[k]);
    return level * 100.0;
}

void SlapPopStringModel::restSilentModes() noexcept
{
    // Only the resting modes at the top leave the loops; one below a sounding mode is zeroed but
    // still processed.
    int top = 0;
    for (int k = 0; k < soundingModes; ++k)
    {
        if (std::abs (modes.x[k]) + std::abs (modes.y[k]) < restingSize)
            modes.x[k] = modes.y[k] = 0.0;
        else
            top = k + 1;
    }
    soundingModes = top;
}

void SlapPopStringModel::updateContact() noexcept
{
    // Each call serves one point in turn, so fretContactCount must be above zero, as tick ensures.
    const int k = contactRoundRobin % fretContactCount;
    ++contactRoundRobin;
    const double* phi = contactShape[k];
    // Modes at rest and modes the contact does not move add nothing.
    const SlapPopContactSums sums
        = kernel->contact (modes, phi, std::min (roundedModeCount (soundingModes), roundedModeCount (contactExtent[k])));
    const double velocity = sums.velocity, shapeNorm = contactNorm[k];

    const double mass = modalMass;
    double impulse = 0.0;
    // Negative displacement is towards the frets: with a clearance of 0.002, a displacement of
    // -0.003 gives a penetration of 0.001.
    const double penetration = -contactClearance[k] - sums.displacement; // how far past the fret top
    const double approach = -velocity;
    // The fret pushes only while the string is past it and still moving in; on the way out it adds
    // nothing.
    if (shapeNorm > 1e-15 && penetration > 0.0 && approach > 0.0)
    {
        const double effectiveMass = mass / shapeNorm;
        if (effectiveMass > 0.0)
        {
            const double stiffness = fretContactStiffness, contactDamping = fretContactDamping;
            // Without damping this is 1, a full rebound; more damping lowers it. largestImpulse is
            // then what turns the approach speed into a rebound at that fraction of it.
            const double restitution = 1.0 / (1.0 + contactDamping / (2.0 * std::sqrt (stiffness * effectiveMass)));
            const double largestImpulse = (1.0 + restitution) * effectiveMass * approach;
            // The contact force over one evaluation period, as a share of the largest impulse.
            const double forceShare = (stiffness * penetration + contactDamping * approach)
                                      * ((double) fretContactCount / contactRate) * penetration
                                      / (penetration + config.contactSoftening) / largestImpulse;
            // The exponential saturates: a share of 0.1 gives about 0.095 of the largest impulse,
            // a share of 5 about 0.993. However stiff the contact, one evaluation cannot exceed
            // the intended rebound.
            impulse = (1.0 - std::exp (-forceShare)) * largestImpulse;
        }
    }

    if (impulse > 0.0)
    {
        // The change in kinetic energy caused by the impulse. It cannot be positive while
        // restitution is at most 1, so a value above zero would reveal a contact feeding the
        // string.
        maxContactEnergy = std::max (maxContactEnergy, 0.5 * impulse * impulse * shapeNorm / mass + impulse * velocity);
        for (int i = 0; i < contactExtent[k]; ++i)
            modes.y[i] -= impulse * phi[i] / (modes.omega[i] * mass);
        wakeModes (contactExtent[k]);
        if (! contactActive[k])
        {
            ++contactEvents;
            lastContactSample = (int) sampleCounter;
        }
    }
    contactActive[k] = impulse > 0.0;
}

double SlapPopStringModel::tick (double damping) noexcept
{
    const double fs = sampleRate;
    const std::int64_t n = sampleCounter;

    // Change-over from the model's own damping to the engine's, 25 .. 80 ms.
    if (n % 16 == 0 && n >= (std::int64_t) (0.025 * fs))
    {
        const double t = std::clamp (((double) n / fs - 0.025) / 0.055, 0.0, 1.0);
        const double eased = smoothstep (t);
        for (int k = 0; k < modeCount; ++k)
        {
            SlapPopModeRef mode = modes[k];
            // At the end the target is taken exactly, so that the comparison below finds no
            // difference and the exponential is not computed again.
            const double decay = eased >= 1.0 ? mode.targetDecay
                                              : mode.initialDecay + (mode.targetDecay - mode.initialDecay) * eased;
            if (decay != mode.decay)
            {
                mode.y += (mode.decay - decay) * mode.x / mode.omega; // the velocity stays continuous
                mode.decay = decay;
                mode.decayStep = std::exp (-decay / fs);
            }
        }
    }

    // Fret contacts, one point per evaluation, contactRate evaluations per second.
    if (fretContactCount > 0 && releaseDecay == 1.0 && fretContactsEnabled)
    {
        if (contactCountdown <= 0.0)
        {
            updateContact();
            // Adding fs and taking off contactRate per sample spaces evaluations correctly on
            // average, even when the two rates have no whole-number ratio.
            contactCountdown += fs;
        }
        contactCountdown -= contactRate;
    }

    // The thumb's force this sample.
    double force = 0.0;
    if (n < pulseLength)
        force = (1.0 - std::cos (2.0 * pi * ((double) n + 0.5) / (double) pulseLength)) * -pulseImpulse / pulseDuration;
    lastForce = force;

    // Modes: pickups sense the string velocity before the step. While the
    // sensitivities move, the modes at rest move theirs too.
    const int r = sensitivityRampSamples;
    if (n % restCheckInterval == 0)
        restSilentModes();
    // The share 1 / r grows as the ramp runs down and reaches 1 on its last sample.
    const SlapPopModeSums sums = kernel->evolve (modes, roundedModeCount (r > 0 ? modeCount : soundingModes),
                                                 releaseDecay * damping, r > 0 ? 1.0 / (double) r : 0.0);
    double bridgeVoltage = sums.bridge, neckVoltage = sums.neck;
    vibrationLevel = sums.level * 100.0;

    // The thumb's force, limited to the energy the blow can give: the energy
    // the force adds scaled by f is f^2 quadratic + f linear.
    if (force != 0.0)
    {
        const double mass = modalMass;
        double quadratic = 0.0, linear = 0.0;
        for (int k = 0; k < modeCount; ++k)
        {
            const SlapPopModeRef mode = modes[k];
            const double dx = force * mode.slapWeight * mode.forceCos;
            const double dy = -force * mode.slapWeight * mode.forceSin;
            const double stiffness = mass * mode.omega * mode.omega;
            quadratic += (dx * dx + dy * dy) * 0.5 * stiffness;
            linear += (dx * mode.x + dy * mode.y) * stiffness;
        }
        const double energyLeft = std::max (energyLimit - injectedEnergy, 0.0);
        double share = 1.0;
        // The positive root of f^2 * quadratic + f * linear = energyLeft: with 4, 0 and 1 it gives
        // 0.5. linear is negative when the force opposes the motion, which leaves room for a
        // larger share.
        if (quadratic + linear > energyLeft && quadratic > 0.0)
            share = std::clamp ((std::sqrt (4.0 * quadratic * energyLeft + linear * linear) - linear) / (2.0 * quadratic),
                                0.0, 1.0);
        if (share > 0.0)
            for (int k = 0; k < modeCount; ++k)
            {
                SlapPopModeRef mode = modes[k];
                mode.x += share * force * mode.slapWeight * mode.forceCos;
                mode.y += share * -force * mode.slapWeight * mode.forceSin;
            }
        // Energy the force takes out of the string is not credited back, so the total never falls.
        injectedEnergy += std::max (share * share * quadratic + share * linear, 0.0);
        wakeModes (modeCount);
        // The kernel's level dates from before the force, so it is measured again.
        vibrationLevel = modeLevel();
    }

    // The pickup sensitivities' move goes one step on.
    if (r > 0)
        --sensitivityRampSamples;

    // Dynamics: a pop thins its low band; a soft-knee peak compressor.
    const double keep = technique == SlapPopStroke::pop ? 1.0 - config.popLowKeep : 0.0;
    bridgeLowPass += (bridgeVoltage - bridgeLowPass) * lowPassCoefficient;
    neckLowPass += (neckVoltage - neckLowPass) * lowPassCoefficient;
    bridgeVoltage = (bridgeVoltage - keep * bridgeLowPass) * techniqueGain;
    neckVoltage = (neckVoltage - keep * neckLowPass) * techniqueGain;
    const double blend = config.pickupBlend;
    // Each pickup counts by its part in the blend: at 0.5 both count fully, at 0 only the bridge
    // does.
    const double level = std::max (std::abs (neckVoltage) * std::min (2.0 * blend, 1.0),
                                   std::abs (bridgeVoltage) * std::min (2.0 * (1.0 - blend), 1.0));
    // The peak rises at once and falls by levelRelease per sample.
    levelPeak = std::max (levelPeak * levelRelease, level);
    double over = std::max (levelPeak - 0.18, 0.0);
    // The knee is quadratic for the first 0.12 above 0.18, then linear. At the joint both forms
    // give 0.06 with slope 1, so the curve has no step or corner.
    if (over < 0.12)
        over = over * over / 0.24;
    else
        over -= 0.06;
    // A peak of 0.5 with compression 0.25 gives 0.85 * 0.25 * 0.26 / 0.5, a reduction of about
    // 0.11. The test avoids dividing by zero in silence.
    const double reduction = levelPeak > 0.0 ? config.compression * 0.85 * over / levelPeak : 0.0;
    gainReduction += (reduction - gainReduction) * (reduction > gainReduction ? attackCoefficient : releaseCoefficient);
    bridgeVoltage *= 1.0 - gainReduction;
    neckVoltage *= 1.0 - gainReduction;

    // The pickup circuit and the output gain.
    const double y = pickupOutput (bridgeVoltage, neckVoltage);
    ++sampleCounter;
    return y * outputGain;
}

} // namespace pg
