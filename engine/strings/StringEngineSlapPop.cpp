/*
 * Sets up and retunes the physical model that replaces the modal voice for slap and pop notes.
 * Starting a note turns the string's physics and the playing parameters into a configuration; if
 * the model accepts it, the voice is switched over and its modes get their damping. During a glide
 * the voice rendering calls the retune, which hands over new string values and leaves the damping
 * alone.
 */
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
// Half the string's mass, from Mersenne's law: the effective mass of one mode.
double modalMassOf (const StringPhysics& p) { return p.tension / (8.0 * p.vibratingLength * p.fundamental * p.fundamental); }
} // namespace

bool StringEngine::startSlapPopModel (StringVoice& v, std::uint32_t seed)
{
    const StringPhysics p = physicsForVoice (v, v.identity.pitch);
    const double scale = (double) params.scaleLength * metresPerInch;
    const double variation = (double) params.variation;

    SlapPopConfig c;
    c.vibratingLength = p.vibratingLength;
    c.fundamental = p.fundamental;
    c.modalMass = modalMassOf (p);
    c.inharmonicity = p.inharmonicity;
    // Frets from the length ratio: a string stopped at half the scale is at fret 12, an open one
    // at 0.
    c.fretPosition = 12.0 * std::log2 (scale / p.vibratingLength);
    c.pickupTypeBridge = params.pickupTypeBridge;
    c.pickupTypeNeck = params.pickupTypeNeck;
    c.stringCount = params.stringCount;
    c.stringIndex = v.identity.string;
    c.contactPosition = scale * v.excitation.pluckPosition;
    c.bridgePickupPosition = (double) params.pickup * scale;
    c.neckPickupPosition = (double) params.pickupNeck * scale;
    c.pickupBlend = (double) params.pickupBlend;
    c.fretContacts = ! params.fretless;
    c.pitchBend = bendFor (v);
    c.variationSeed = variation > 0.0 ? seed : 0u;
    c.positionVariation = 0.0;
    // The configuration's own spreads hold at a variation of 0.13; 0.26 doubles them and 0 removes
    // them.
    c.amplitudeVariation *= variation / 0.13;
    c.timeVariation *= variation / 0.13;
    c.widthVariation *= variation / 0.13;

    // A configuration the model refuses leaves the note to the modal voice.
    v.slapPop.useModeKernel (kernelKind);
    const auto& id = v.identity;
    if (! v.slapPop.tryInit (c, sampleRate, id.note, id.string, id.velocity, slapPopStrokeFor (id.articulation)))
        return false;
    v.usesSlapPop = true;
    v.slapPopPitch = v.identity.pitch;
    v.excitation.pluckPosition = v.slapPop.contactPoint;
    // A starting level, at least 0.001, that stands until the first tick replaces it.
    v.output.level = std::max (100.0 * v.slapPop.pluckAmplitude, 0.001);
    // Needs the modes that tryInit has built, so it cannot move above it.
    configureSlapPopModel (v);
    return true;
}

void StringEngine::configureSlapPopModel (StringVoice& v)
{
    auto& model = v.slapPop;
    const StringPhysics p = physicsForVoice (v, v.identity.pitch);
    // The damping laws write into a mode table; the scratch voice's serves as
    // the workspace, so the voice's own modes stay untouched.
    StringModes& work = scratchVoice->modes;
    // A copy, so the voice's own random sequence does not advance.
    std::uint32_t random = v.random;
    const double F = sampleRate;
    const bool muted = v.identity.articulation == mutedSlap;
    using units::ln1000;
    for (int k = 0; k < model.modeCount; ++k)
    {
        const int n = modeNumber (k);
        SlapPopModeRef mode = model.modes[k];
        work.frequency[k] = work.targetFrequency[k] = mode.baseOmega / (2.0 * pi);
        computeModeDamping (*this, work, k, p, n, v.identity.string, random);
        // Turns a factor per sample into a rate per second: 0.9999 at 48 kHz gives about 4.8. The
        // inner max avoids the logarithm of zero, the outer one a negative rate.
        mode.targetDecay = std::max (-std::log (std::max (work.decayA[k], 1e-30)) * F, 0.0);
        mode.muteFactor = 1.0;
        if (muted)
        {
            // Each mode dies to -60 dB in 0.025 / (0.55 + 1.1 sin^2 (0.43 n pi)) seconds.
            const double z = std::sin (0.43 * (double) n * pi);
            // Mode 1 is gone in about 16 ms, mode 2 in about 33 ms.
            mode.muteFactor = std::exp (-ln1000 * (1.1 * z * z + 0.55) / (0.025 * F));
        }
    }
}

void StringEngine::retuneSlapPopModel (StringVoice& v, double pitch)
{
    // voicePreSample compares against this to skip the retune while the pitch is unchanged.
    v.slapPopPitch = pitch;
    const StringPhysics p = physicsForVoice (v, pitch);
    const double scale = (double) params.scaleLength * metresPerInch;
    v.slapPop.retune (p.vibratingLength, p.fundamental, p.inharmonicity, modalMassOf (p),
                      12.0 * std::log2 (scale / p.vibratingLength));
}

} // namespace pg
