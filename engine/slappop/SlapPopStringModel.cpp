#include "engine/slappop/SlapPopStringModel.h"
#include "engine/strings/StringPhysics.h"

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
using physics::pi;
const double ln1000 = std::log (1000.0);

double sinc (double z) noexcept { return std::abs (z) < 1e-10 ? 1.0 : std::sin (z) / z; }

bool within (double x, double lo, double hi) noexcept { return std::isfinite (x) && x >= lo && x <= hi; }

// Fade of modes near the top of the band: 1 up to 0.42 fs, 0 from 0.48 fs.
double bandEdgeWeight (double f, double rate) noexcept
{
    const double r = f / rate;
    if (r <= 0.42)
        return 1.0;
    if (r >= 0.48)
        return 0.0;
    return 0.5 + 0.5 * std::cos (pi * (r - 0.42) / 0.06);
}

// Uniform values in [0, 1) with 53 bits from two generator words, the first
// giving the low bits; the bit layout is fixed so that a seed always gives the
// same notes.
struct Variation
{
    explicit Variation (std::uint32_t seed) noexcept : generator (seed), enabled (seed != 0) {}

    double bipolar() noexcept
    {
        const std::uint64_t a = generator();
        const std::uint64_t b = generator();
        const double u = (double) ((b << 21) + (a >> 11)) * 0x1.0p-53;
        return -1.0 + 2.0 * u;
    }

    double vary (double value, double amount) noexcept { return enabled ? value * (1.0 + amount * bipolar()) : value; }

    std::mt19937 generator;
    bool enabled;
};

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
    const double t = std::clamp (m, 0.0, 24.0) / 24.0;
    return std::pow (10.0, t * t * config.highFretGainDb / 20.0);
}

SlapPopStringModel::InitResult SlapPopStringModel::setUp (const SlapPopConfig& c, double rate, int stringIndex,
                                                          double velocity, int tech) noexcept
{
    // 1. Back to the constructed state.
    this->~SlapPopStringModel();
    new (this) SlapPopStringModel();

    // 2. Checks. The string's geometry is checked too: every later division relies on it.
    const auto fail = [this]
    {
        modeCount = 0;
        fretContactCount = 0;
        pulseLength = 0;
        return InitResult::invalidConfiguration;
    };
    if (! within (rate, 8000.0, 384000.0) || stringIndex < 0 || stringIndex > 7 || ! within (velocity, 0.0, 1.0))
        return fail();
    if (! within (c.decayTime, 0.05, 60.0) || ! within (c.highLoss, 0.0, 100.0) || ! within (c.brightnessLoss, 0.0, 1.0)
        || ! within (c.pickupBlend, 0.0, 1.0) || ! within (c.popLowKeep, 0.0, 1.0) || ! within (c.compression, 0.0, 1.0)
        || ! within (c.popDisplacement, 0.0, 0.02) || ! within (c.fretClearance, 0.0001, 0.02)
        || ! within (c.contactPosition, 0.0, 1.0) || ! within (c.bridgePickupPosition, 0.0, 1.0)
        || ! within (c.neckPickupPosition, 0.0, 1.0) || c.modeCount < 1 || c.modeCount > maxModes)
        return fail();
    if (! (std::isfinite (c.vibratingLength) && c.vibratingLength > 0.0) || ! (std::isfinite (c.fundamental) && c.fundamental > 0.0)
        || ! (std::isfinite (c.modalMass) && c.modalMass > 0.0) || ! (std::isfinite (c.inharmonicity) && c.inharmonicity >= 0.0)
        || ! std::isfinite (c.fretPosition))
        return fail();

    config = c;
    technique = tech;
    sampleRate = rate;
    contactRate = std::min (rate, 48000.0);
    const bool isPop = tech == pop;

    // 3. Geometry.
    vibratingLength = c.vibratingLength;
    fundamental = c.fundamental;
    modalMass = c.modalMass;
    inharmonicity = c.inharmonicity;
    const double L = vibratingLength, m = modalMass, B = inharmonicity, M = c.fretPosition;

    // 4. Strength.
    const double v = std::clamp (velocity, 1.0 / 127.0, 1.0);
    const double s = std::pow (v, c.velocityExponent);

    // 5. Random variation (the generator lives on the stack).
    Variation variation (c.variationSeed);

    // 6. Gains and coefficients.
    outputGain = fretGain (M);
    lowPassCoefficient = 1.0 - std::exp (-2.0 * pi * c.dynamicsLowPassHz / rate);
    levelRelease = std::exp (-1.0 / (0.04 * rate));
    attackCoefficient = 1.0 - std::exp (-1.0 / (0.00015 * rate));
    releaseCoefficient = 1.0 - std::exp (-1.0 / (0.005 * rate));
    techniqueGain = std::pow (10.0, (isPop ? c.popGainDb : c.slapGainDb) / 20.0);

    // 7. Contact point.
    double p = c.contactPosition + (isPop ? -0.5 : 0.5) * c.techniqueOffset;
    if (variation.enabled)
        p += variation.bipolar() * c.positionVariation;
    contactPoint = std::clamp (p / L, 0.002, 0.998);
    const double x0 = contactPoint;

    // 8. Contact width and time, pop height.
    const double w = variation.vary (isPop ? c.popContactWidth : c.slapContactWidth, c.widthVariation);
    const double tau0 = variation.vary (isPop ? c.popContactTime : c.slapContactTime, c.timeVariation);
    pluckAmplitude = isPop ? variation.vary (c.popDisplacement * s, c.amplitudeVariation) : 0.0;
    const double tau = tau0 + (1.0 - v) * c.softness * 0.00025;

    // 9. Modes.
    modeCount = 0;
    for (int n = 1; n <= c.modeCount; ++n)
    {
        const double dn = (double) n;
        const double f = dn * fundamental * std::sqrt ((1.0 + B * dn * dn) / (1.0 + B));
        if (! (f < 0.48 * rate))
            break;
        SlapPopMode& mode = modes[modeCount++];
        const double kHz = f / 1000.0;
        const double sigma = (M > 0.0 ? 2.0 * c.frettedLoss * std::sqrt (kHz) : 0.0)
                             + std::pow (kHz, c.highLossExponent) * c.highLoss + ln1000 / c.decayTime
                             + (std::pow (kHz, 1.2) * 14.0 + 0.15) * c.brightnessLoss;
        mode.omega = mode.baseOmega = 2.0 * pi * f;
        mode.decay = mode.initialDecay = mode.targetDecay = sigma;
        mode.decayStep = std::exp (-sigma / rate);
        mode.cosStep = std::cos (mode.omega / rate);
        mode.sinStep = std::sin (mode.omega / rate);
        mode.forceCos = (1.0 - mode.cosStep) / (mode.omega * mode.omega * m);
        mode.forceSin = mode.sinStep / (mode.omega * mode.omega * m);
        mode.muteFactor = 1.0;
        mode.outputWeight = 1.0;

        if (isPop)
        {
            // A string pulled at x0, smoothed by the finger's width and the contact time.
            const double a = dn * pi * std::min (2.0 * L * std::min (x0, 1.0 - x0), w) / (2.0 * L);
            const double cw = std::abs (a) < 1e-10 ? 1.0 : std::sin (a) / a;
            const double g = f <= 0.42 * rate ? 1.0 : 0.5 + 0.5 * std::cos (pi * (f / rate - 0.42) / 0.06);
            const double e = 2.0 * pi * f * tau;
            const double h = std::exp (-0.5 * e * e - f * c.brightnessLoss / 6000.0);
            mode.x = g * h * cw * 2.0 * pluckAmplitude * std::sin (dn * pi * x0) / (x0 * (1.0 - x0) * dn * dn * pi * pi);
            mode.y = -mode.x * sigma / mode.omega; // at rest
        }
        mode.bridgeTarget = mode.bridgeSensitivity = pickupSensitivity (dn, false);
        mode.neckTarget = mode.neckSensitivity = pickupSensitivity (dn, true);
    }

    // 10. The thumb's blow: a raised-cosine force pulse of half the thumb's period on the string.
    double spectrum[maxModes] {};
    if (! isPop)
    {
        const double T = std::clamp (pi * std::sqrt (c.handMass / c.handStiffness) + (1.0 - v) * 0.00025 * c.softness,
                                     0.00025, 0.006);
        pulseLength = std::max ((int) std::ceil (rate * T), 4);
        pulseDuration = (double) pulseLength / rate;
        double S = 0.0;
        const int weighted = std::min (c.slapModes, modeCount);
        for (int k = 0; k < weighted; ++k)
        {
            SlapPopMode& mode = modes[k];
            const double dn = (double) (k + 1);
            const double f = mode.omega / (2.0 * pi);
            mode.slapWeight = sinc (dn * pi * w / (2.0 * L)) * std::sin (dn * pi * x0)
                              * std::exp (-f * c.brightnessLoss / 6000.0);
            const double q = mode.omega * pulseDuration * 0.5;
            spectrum[k] = sinc (q) + 0.5 * (sinc (q - pi) + sinc (q + pi));
            const double ws = mode.slapWeight * spectrum[k];
            S += ws * ws;
        }
        const double u = variation.vary (s * c.handSpeed, c.amplitudeVariation);
        pulseImpulse = u * (1.0 + c.handRebound) / (S / m + 1.0 / c.handMass);
        energyLimit = std::min (0.5 * c.handMass * u * u, S * 0.5 * pulseImpulse * pulseImpulse / m);
    }

    // 11. Fret contacts: the frets above the fretting point that the expected
    // vibration reaches.
    fretContactCount = 0;
    int Z = 0;
    if (c.fretContacts && c.fretContactScale > 0.0 && (double) c.fretCount - M >= 1.0)
    {
        const int estimated = std::min (modeCount, 16);
        for (int k = 1; (double) c.fretCount - M >= (double) k; ++k)
        {
            const double r = std::pow (2.0, -(double) k / 12.0);
            double sum = 0.0;
            for (int i = 0; i < estimated; ++i)
            {
                const SlapPopMode& mode = modes[i];
                const double a = isPop ? std::hypot (mode.x, mode.y)
                                       : std::abs (mode.slapWeight * pulseImpulse * spectrum[i] / (mode.omega * m));
                const double e = a * std::sin (r * pi * (double) (i + 1));
                sum += e * e;
            }
            if (std::sqrt (sum) > 2.0 * c.fretClearance * (1.0 - r))
                Z = k;
        }
        fretContactCount = std::min (Z, maxContacts);
    }

    // 12. Contact points spread over frets 1 .. Z above the fretting point.
    const int count = fretContactCount;
    for (int i = 0; i < count; ++i)
    {
        const int k = count == 1 ? 1 : i * (Z - 1) / (count - 1) + 1;
        const double r = std::pow (2.0, -(double) k / 12.0);
        contactFret[i] = k + (int) std::lround (M);
        contactClearance[i] = 2.0 * c.fretClearance * (1.0 - r);
        // Modes too fast for the per-contact update rate fade out.
        const double top = 0.48 * contactRate / count, band = 0.12 * contactRate / count;
        for (int j = 0; j < modeCount; ++j)
        {
            const double f = modes[j].omega / (2.0 * pi);
            const double t = std::clamp ((top - f) / band, 0.0, 1.0);
            contactShape[i][j] = std::sin (r * pi * (double) (j + 1)) * t * t * (3.0 - 2.0 * t);
        }
    }

    // 13. Contact law.
    fretContactStiffness = c.techniqueStiffnessScale * c.fretStiffness * c.fretContactScale;
    fretContactDamping = std::sqrt (c.techniqueStiffnessScale) * c.fretDamping * c.fretContactScale;
    if (isPop)
    {
        fretContactStiffness *= c.popContactScale * c.popContactScale;
        fretContactDamping *= c.popContactScale;
    }

    // 14. Circuit and bend.
    if (! tryBuildPickupNetwork (currentNetwork, rate, config, true))
    {
        modeCount = 0;
        fretContactCount = 0;
        pulseLength = 0;
        return InitResult::singularNetwork;
    }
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
    return (std::cos (n * pi * lo / L) - std::cos (n * pi * hi / L)) * config.pickupGain * L / (n * pi * w);
}

double SlapPopStringModel::pickupSensitivity (double n, bool neck) const noexcept
{
    static constexpr double widths[6] = { 0.012, 0.012, 0.0065, 0.01, 0.012, 0.0085 };
    const int type = std::clamp (neck ? config.pickupTypeNeck : config.pickupTypeBridge, 0, 6);
    if (type == 6)
        return 0.0;
    double offset = 0.0;
    if (type == 1) // slanted single coil
        offset = 0.006 * (1.0 - (double) config.stringIndex / (double) std::max (config.stringCount - 1, 1));
    else if (type == 3) // split coil: each half under its own strings
        offset = config.stringIndex < (config.stringCount + 1) / 2 ? -0.006 : 0.006;
    const double c = (neck ? config.neckPickupPosition : config.bridgePickupPosition) + offset;
    const double w = widths[type];
    if (type == 5)
        return 0.5 * (apertureIntegral (w, c - 0.012, n) + apertureIntegral (w, c + 0.012, n));
    if (type == 2)
        return 0.5 * (apertureIntegral (w, c - 0.009, n) + apertureIntegral (w, c + 0.009, n));
    return apertureIntegral (w, c, n);
}

// ---------------------------------------------------------------- pitch

void SlapPopStringModel::setPitchBend (double b) noexcept
{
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
        SlapPopMode& mode = modes[k];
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
    fretContactsEnabled = false;
    pulseLength = 0;
    outputGain = fretGain (M);
    for (int k = 0; k < modeCount; ++k)
    {
        const double n = (double) (k + 1);
        SlapPopMode& mode = modes[k];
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
    sensitivityRampSamples = std::max (1, (int) (sampleRate * retuneRampSeconds));
}

void SlapPopStringModel::carryOver (const SlapPopStringModel& previous) noexcept
{
    const int count = std::min (modeCount, previous.modeCount);
    for (int k = 0; k < count; ++k)
    {
        SlapPopMode& mode = modes[k];
        const SlapPopMode& old = previous.modes[k];
        mode.x += old.x;
        if (mode.omega > 0.0)
            mode.y += old.y * old.omega / mode.omega;
    }
    vibrationLevel = modeLevel();

    // A pickup change still moving the old sensitivities goes on from where it
    // is; a finished one left them at the targets this model already has.
    if (previous.sensitivityRampSamples > 0)
    {
        for (int k = 0; k < count; ++k)
        {
            modes[k].bridgeSensitivity = previous.modes[k].bridgeSensitivity;
            modes[k].neckSensitivity = previous.modes[k].neckSensitivity;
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
        level += std::abs (modes[k].x) + std::abs (modes[k].y);
    return level * 100.0;
}

void SlapPopStringModel::updateContact() noexcept
{
    const int k = contactRoundRobin % fretContactCount;
    ++contactRoundRobin;
    const double* phi = contactShape[k];
    double u = 0.0, w = 0.0, S = 0.0;
    for (int i = 0; i < modeCount; ++i)
    {
        const SlapPopMode& mode = modes[i];
        u += mode.x * phi[i];
        w += (-mode.decay * mode.x - mode.omega * mode.y) * phi[i];
        S += phi[i] * phi[i];
    }

    const double m = modalMass;
    double J = 0.0;
    const double p = -contactClearance[k] - u; // how far the string has gone past the fret top
    const double a = -w;                       // approach speed
    if (S > 1e-15 && p > 0.0 && a > 0.0)
    {
        const double me = m / S;
        if (me > 0.0)
        {
            const double K = fretContactStiffness, D = fretContactDamping;
            const double e = 1.0 / (1.0 + D / (2.0 * std::sqrt (K * me)));
            const double jMax = (1.0 + e) * me * a;
            const double X = (K * p + D * a) * ((double) fretContactCount / contactRate) * p / (p + config.contactSoftening)
                             / jMax;
            J = (1.0 - std::exp (-X)) * jMax;
        }
    }

    if (J > 0.0)
    {
        maxContactEnergy = std::max (maxContactEnergy, 0.5 * J * J * S / m + J * w);
        for (int i = 0; i < modeCount; ++i)
            modes[i].y -= J * phi[i] / (modes[i].omega * m);
        if (! contactActive[k])
        {
            ++contactEvents;
            lastContactSample = (int) sampleCounter;
        }
    }
    contactActive[k] = J > 0.0;
}

double SlapPopStringModel::tick (double damping) noexcept
{
    const double fs = sampleRate;
    const std::int64_t n = sampleCounter;

    // 1. Change-over from the model's own damping to the engine's, 25 .. 80 ms.
    if (n % 16 == 0 && n >= (std::int64_t) (0.025 * fs))
    {
        const double t = std::clamp (((double) n / fs - 0.025) / 0.055, 0.0, 1.0);
        const double b = t * t * (3.0 - 2.0 * t);
        for (int k = 0; k < modeCount; ++k)
        {
            SlapPopMode& mode = modes[k];
            const double d = b >= 1.0 ? mode.targetDecay : mode.initialDecay + (mode.targetDecay - mode.initialDecay) * b;
            if (d != mode.decay)
            {
                mode.y += (mode.decay - d) * mode.x / mode.omega; // the velocity stays continuous
                mode.decay = d;
                mode.decayStep = std::exp (-d / fs);
            }
        }
    }

    // 2. Fret contacts, one point per evaluation, contactRate evaluations per second.
    if (fretContactCount > 0 && releaseDecay == 1.0 && fretContactsEnabled)
    {
        if (contactCountdown <= 0.0)
        {
            updateContact();
            contactCountdown += fs;
        }
        contactCountdown -= contactRate;
    }

    // 3. The thumb's force this sample.
    double F = 0.0;
    if (n < pulseLength)
        F = (1.0 - std::cos (2.0 * pi * ((double) n + 0.5) / (double) pulseLength)) * -pulseImpulse / pulseDuration;
    lastForce = F;

    // 4. Modes: pickups sense the string velocity before the step.
    const int r = sensitivityRampSamples;
    if (r > 0)
    {
        const double rampStep = 1.0 / (double) r;
        for (int k = 0; k < modeCount; ++k)
        {
            SlapPopMode& mode = modes[k];
            mode.bridgeSensitivity += (mode.bridgeTarget - mode.bridgeSensitivity) * rampStep;
            mode.neckSensitivity += (mode.neckTarget - mode.neckSensitivity) * rampStep;
        }
    }
    // Two modes per step with their own sums, so the additions of one do not
    // wait for the other's.
    const double common = releaseDecay * damping;
    double eb0 = 0.0, en0 = 0.0, level0 = 0.0, eb1 = 0.0, en1 = 0.0, level1 = 0.0;
    const auto evolve = [common] (SlapPopMode& mode, double& eb, double& en, double& level)
    {
        const double x = mode.x, y = mode.y;
        const double velocity = (-mode.decay * x - mode.omega * y) * mode.outputWeight;
        eb += velocity * mode.bridgeSensitivity;
        en += velocity * mode.neckSensitivity;
        const double g = common * mode.decayStep * mode.muteFactor;
        mode.x = (x * mode.cosStep - y * mode.sinStep) * g;
        mode.y = (y * mode.cosStep + x * mode.sinStep) * g;
        level += std::abs (mode.x) + std::abs (mode.y);
    };
    int k = 0;
    for (; k + 1 < modeCount; k += 2)
    {
        evolve (modes[k], eb0, en0, level0);
        evolve (modes[k + 1], eb1, en1, level1);
    }
    if (k < modeCount)
        evolve (modes[k], eb0, en0, level0);
    double eb = eb0 + eb1, en = en0 + en1;
    const double level = level0 + level1;
    vibrationLevel = level * 100.0;

    // 5. The thumb's force, limited to the energy the blow can give.
    if (F != 0.0)
    {
        const double m = modalMass;
        double A = 0.0, Bsum = 0.0;
        for (int k = 0; k < modeCount; ++k)
        {
            const SlapPopMode& mode = modes[k];
            const double dx = F * mode.slapWeight * mode.forceCos;
            const double dy = -F * mode.slapWeight * mode.forceSin;
            const double stiffness = m * mode.omega * mode.omega;
            A += (dx * dx + dy * dy) * 0.5 * stiffness;
            Bsum += (dx * mode.x + dy * mode.y) * stiffness;
        }
        const double E = std::max (energyLimit - injectedEnergy, 0.0);
        double f = 1.0;
        if (A + Bsum > E && A > 0.0)
            f = std::clamp ((std::sqrt (4.0 * A * E + Bsum * Bsum) - Bsum) / (2.0 * A), 0.0, 1.0);
        if (f > 0.0)
            for (int k = 0; k < modeCount; ++k)
            {
                SlapPopMode& mode = modes[k];
                mode.x += f * F * mode.slapWeight * mode.forceCos;
                mode.y += f * -F * mode.slapWeight * mode.forceSin;
            }
        injectedEnergy += std::max (f * f * A + f * Bsum, 0.0);
        vibrationLevel = modeLevel();
    }

    // 6.
    if (r > 0)
        --sensitivityRampSamples;

    // 7. Dynamics: a pop thins its low band; a soft-knee peak compressor.
    const double keep = technique == pop ? 1.0 - config.popLowKeep : 0.0;
    bridgeLowPass += (eb - bridgeLowPass) * lowPassCoefficient;
    neckLowPass += (en - neckLowPass) * lowPassCoefficient;
    eb = (eb - keep * bridgeLowPass) * techniqueGain;
    en = (en - keep * neckLowPass) * techniqueGain;
    const double blend = config.pickupBlend;
    const double lv = std::max (std::abs (en) * std::min (2.0 * blend, 1.0), std::abs (eb) * std::min (2.0 * (1.0 - blend), 1.0));
    levelPeak = std::max (levelPeak * levelRelease, lv);
    double over = std::max (levelPeak - 0.18, 0.0);
    if (over < 0.12)
        over = over * over / 0.24;
    else
        over -= 0.06;
    const double tr = levelPeak > 0.0 ? config.compression * 0.85 * over / levelPeak : 0.0;
    gainReduction += (tr - gainReduction) * (tr > gainReduction ? attackCoefficient : releaseCoefficient);
    eb *= 1.0 - gainReduction;
    en *= 1.0 - gainReduction;

    // 8, 9.
    const double y = pickupOutput (eb, en);
    ++sampleCounter;
    return y * outputGain;
}

} // namespace pg
