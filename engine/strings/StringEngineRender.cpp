/*
 * Turns the active string voices into output samples, span by span. Each voice either turns and
 * damps its modes or ticks its slap and pop model, and adds into span buffers for bridge, neck and
 * direct sound; the output stage then mixes in noises, filters, removes DC, applies gain and
 * limits. Most spans run voice by voice, with the noises of fret contacts queued by sample and
 * started at the end. Spans with glides, fret steps or too many contacts, and the reference
 * render, advance all voices together one sample at a time. Residuals go first, because they
 * overwrite the buffers the voices add to.
 */
#include "engine/common/RandomHelpers.h"
#include "engine/strings/StringModeKernel.h"
#include "engine/strings/StringEngine.h"

#include <algorithm>
#include <cmath>

namespace pg
{
using namespace physics;

namespace
{
// Until release, choke or a mute technique every multiplier is exactly 1.
bool multipliersAct (const StringVoice& v) noexcept
{
    const int a = v.identity.articulation;
    const bool muted = a == lightMute || a == mediumMute || a == heavyMute || a == mutedSlap;
    return v.state.released || v.fades.chokeMultiplier != 1.0 || muted;
}

// A voice fallen silent fades out over 40 ms.
void startFadeIfSilent (StringVoice& v, double sampleRate) noexcept
{
    // The test on fadeRemaining keeps a running fade from being started again on later samples,
    // where the level is still below the threshold. At 48 kHz the fade lasts 1920 samples.
    if (v.fades.fadeRemaining == 0 && v.output.level < 1e-10 && v.output.smoothedLevel < 1e-11f)
        v.fades.startTailFade (std::max (2, (int) (0.04 * sampleRate)));
}

// A voice whose string may meet the frets: every sample then takes the contact's sums.
bool inContact (const StringVoice& v) noexcept
{
    // A released voice takes no part in contact, even while its window is still open.
    return (v.contact.contactWindow > 0 || v.contact.inFretContact) && ! v.state.released;
}

// A tagged voice whose fret has not yet reached the one its slide aims at.
bool steppingFrets (const StringVoice& v) noexcept
{
    return v.identity.tag != 0 && v.identity.fret != v.slide.targetFret;
}

// Weights each mode's squared amplitude by its squared mode number: amplitude 0.1 in mode 3 counts
// 0.09, as much as amplitude 0.3 in mode 1.
double modalEnergy (const StringModes& m, int count)
{
    double energy = 0.0;
    for (int k = 0; k < count; ++k)
    {
        const double n = (double) modeNumber (k);
        energy += (m.ax[k] * m.ax[k] + m.ay[k] * m.ay[k] + m.bx[k] * m.bx[k] + m.by[k] * m.by[k]) * n * n;
    }
    return energy;
}

} // namespace

// ---------------------------------------------------------------- contact and fret steps

void StringEngine::resolveFretContact (StringVoice& v, double a, double b, double K)
{
    // K is how far one unit of impulse moves the string at the contact. The impulse below is
    // divided by it, so a string that hardly yields is treated as lifted.
    if (K < 1e-15)
    {
        v.contact.lift();
        return;
    }
    // Displacement is negative towards the frets. The contact surface lies at d, and e is how deep
    // the string was before this sample's turn (a), while b is where the turn would take it with
    // no contact.
    const double d = -v.contact.contactThreshold;
    const double e = d - a;
    if (! (e > 0.0 || d - b > 0.0))
    {
        v.contact.lift();
        return;
    }
    const double w = v.modes.frequency[0] * 2.0 * pi / sampleRate;
    // Damping enters as a weight: the larger g is, the more the unopposed position is pulled from
    // b back towards a, and the less a unit of contact force moves it.
    const double g = v.contact.contactDamping / std::max (w, 1e-8) * K;
    double h = d - (g * a + b) / (g + 1.0);
    const double G = K / (g + 1.0);
    // The spring force is the change in stored spring energy divided by the distance moved, so
    // that the work it does matches the energy it stores. That energy is zero outside the fret,
    // which gives three cases by the sign of the depth before and after the step.
    if (e > 0.0 || h > 0.0)
    {
        const double Gs = 0.5 * G * v.contact.contactStiffness;
        const double l = Gs + 1.0;
        const double mm = std::max (e, 0.0);
        // Inside before and after: the equation is linear. With Gs = 1, e = 0.2 and h = 0.5 the
        // new depth is (0.5 - 0.2) / 2 = 0.15, which is also 0.5 - 1 * (0.15 + 0.2).
        if (e >= 0.0 && h - mm * Gs >= 0.0)
            h = (h - mm * Gs) / l;
        else if (e <= 0.0)
        {
            // Entering the fret: the positive root of l x^2 - o x + h e = 0. The max guards the
            // root against a slightly negative argument from rounding.
            const double o = e + h;
            h = (std::sqrt (std::max (o * o - 4.0 * l * h * e, 0.0)) + o) / (2.0 * l);
        }
        else
            h = (h + mm - std::sqrt (4.0 * Gs * mm * mm + (mm - h) * (mm - h))) / 2.0;
    }
    // The impulse that carries the displacement from b to d - h. The loop below moves it by
    // exactly j * K, because K was summed from the same shapes and terms.
    const double j = (d - h - b) / K;
    auto& m = v.modes;
    // The impulse reaches every mode, so modes that had been put to rest must be rendered again
    // from the next sample on.
    v.soundingModes = v.modeCount;
    for (int k = 0; k < v.modeCount; ++k)
    {
        m.ax[k] += j * m.contactShape[k] * m.contactTermA[k];
        m.ay[k] -= j * m.contactShape[k] * m.contactTermB[k];
    }
    if (v.contact.resolve (h > 0.0))
    {
        // Draw first: the noise takes v.random as its seed, so the order of these two calls
        // decides which value it gets.
        v.nextRandom();
        startFretNoise (v, (int) (0.0018 * sampleRate),
                        (double) params.fretNoise * 0.075 * std::min (1.0, std::sqrt (std::abs (j * w))),
                        0.07 * (double) v.identity.string + 0.48);
    }
}

// Moves the voice to fret f in one go: identity, slide and glide first, then the modes are
// retuned, damped a little and kicked. The direction is read before stopOnFret, while the identity
// still holds the old fret.
void StringEngine::stepFret (StringVoice& v, int f)
{
    v.clearContactState();
    const double direction = f > v.identity.fret ? 1.0 : -1.0;
    v.identity.stopOnFret (f, openNote (v.identity.assignedString));
    v.slide.settleAt ((double) f);
    v.glide.jump (std::max (1, (int) (0.003 * sampleRate)));

    const StringPhysics p = retuneVoice (v);
    if (v.usesSlapPop)
        return;

    // Square root of the level, capped at 1, so a quiet string gets a weak kick and a weak noise.
    const double L = std::min (1.0, std::sqrt (std::max (v.output.level, 0.0)));
    const double kick = L * 0.0035 * v.identity.velocity;
    // The damping draws from this local hash of the voice's random state and the fret, so v.random
    // itself is not advanced by the loop.
    std::uint32_t z = lowbias32 (v.random ^ (std::uint32_t) (1237 * f + 97));
    auto& m = v.modes;
    // The string stops on the new fret at once; the finger's move takes a
    // little of its energy and kicks it in the direction of travel.
    const RetunedModes r = retuneModes (v, p, true, false);
    for (int k = 0; k < r.count; ++k)
    {
        const int n = modeNumber (k);
        const double dn = (double) n;
        const double fk = m.frequency[k];
        // High modes lose more: the factor is about 0.994 near 0 Hz and 0.969 at 6000 Hz. All four
        // components shrink alike, so phase and polarisation stay as they were.
        const double loss = std::exp (-0.006 - 0.026 * fk / 6000.0);
        m.ax[k] *= loss;
        m.ay[k] *= loss;
        m.bx[k] *= loss;
        m.by[k] *= loss;
        // The kick falls with frequency and mode number, and its sign follows the travel, so a
        // step up and a step down push the string opposite ways.
        const double kk = std::exp (-fk / 4800.0) * std::sin (0.94 * dn * pi) / std::sqrt (dn) * direction * kick;
        m.ay[k] += kk;
        m.by[k] += 0.12 * kk;
        computeModeDamping (*this, m, k, p, n, v.identity.string, z);
        m.techniqueDecay[k] = techniqueDecayFor (v.identity.articulation, n);
        // Comes last in the loop, after the frequency and damping of the mode have been settled.
        updateModeRotation (m, k, v.excitation.polarisationRatio, 0.0);
    }

    v.nextRandom();
    allocateTransient (NoiseTransient::fretNoise, v.identity.channel, (int) (0.0025 * sampleRate),
                       (double) params.fretNoise * 0.04 * L, 0.06 * (double) v.identity.string + 0.4, v.random,
                       v.isExemptVoice());
    lastFret = (double) f;
}

// ---------------------------------------------------------------- one voice, one sample

void StringEngine::voicePreSample (StringVoice& v)
{
    // Fret stepping of a tagged voice dragged along a fretted neck.
    if (steppingFrets (v) && v.state.keyHeld && ! params.fretless && ! v.glide.gliding && v.identity.assignedString >= 0)
    {
        // One fret per due step: from fret 3 towards 7 the voice passes 4, 5 and 6 on separate
        // steps instead of jumping.
        if (v.slide.fretStepDue())
            stepFret (v, v.identity.fret + (v.slide.targetFret > v.identity.fret ? 1 : -1));
    }

    const int s = v.glide.dueStep();
    if (s == 0)
        return;
    // The fraction of the remaining distance this step covers, not of the whole glide. With q =
    // 0.1 on two steps, 100 Hz aimed at 110 Hz goes to 101 and then 101.9.
    const double q = (double) s / (double) v.glide.glideLength;
    const bool fretted = v.glide.gliding && ! params.fretless && v.identity.assignedString >= 0;
    auto& m = v.modes;
    if (! fretted)
    {
        // The bend is applied as a factor on the rotation and stays out of m.frequency, so the
        // glide arithmetic is not disturbed. A bend of 2 gives 1.122.
        const double bendFactor = std::pow (2.0, bendFor (v) / 12.0);
        for (int k = 0; k < v.modeCount; ++k)
        {
            m.frequency[k] += (m.targetFrequency[k] - m.frequency[k]) * q;
            rotateMode (m, k, v.excitation.polarisationRatio, bendFactor);
        }
        v.slide.glideStep (q);
    }
    else
    {
        // On a fretted neck the modes are rebuilt only when the glide reaches another fret; in
        // between the pitch holds still.
        if (v.slide.glideStepFretted (q))
        {
            const double rounded = v.slide.fretPosition;
            const StringPhysics p = computeStringPhysics (v.identity.string, rounded);
            setTensionModulation (v, p);
            const double detune = std::pow (2.0, v.excitation.detuneCents / 1200.0);
            const double bend = bendFor (v);
            for (int k = 0; k < v.modeCount; ++k)
            {
                const int n = modeNumber (k);
                m.frequency[k] = modeFrequency (n, p.fundamental, p.inharmonicity, detune);
                setModePickupGains (m, k, m.targetFrequency[k], p, v.identity.string, false);
                // Stiffness raises high modes by itself, so tension owns a smaller share of their
                // pitch: with inharmonicity 0.0001, mode 10 gets 1 / 1.01 = 0.99.
                m.tensionShare[k] = 1.0 / (p.inharmonicity * (double) n * (double) n + 1.0);
                updateModeRotation (m, k, v.excitation.polarisationRatio, bend);
            }
            v.nextRandom();
            const double L = std::sqrt (std::max (v.output.level, 0.0));
            allocateTransient (NoiseTransient::slideSqueak, v.identity.channel, std::max (2, (int) (0.002 * sampleRate)),
                               (double) params.fretNoise * 0.022 * std::min (L, 1.0), 0.4, v.random,
                               v.isExemptVoice());
        }
    }
    if (v.identity.tag != 0 && v.identity.assignedString >= 0)
    {
        // The identity follows the nearest fret, so a slide at position 4.6 counts as fret 5.
        v.identity.moveToFret ((int) std::lround (v.slide.fretPosition), openNote (v.identity.assignedString));
    }
    // A slap or pop voice sounds from its model, which follows the glide. A
    // fretted glide holds each fret for many steps: at an unchanged pitch a
    // retune would only restart the sensitivity ramp.
    if (v.usesSlapPop && v.identity.assignedString >= 0)
    {
        const double pitch = (double) openNote (v.identity.assignedString) + v.slide.fretPosition;
        if (pitch != v.slapPopPitch)
            retuneSlapPopModel (v, pitch);
        else
            v.slapPop.restartRetuneRamp();
    }
    v.glide.finishStep (s);
}

// Advances one voice by one sample and adds its output to the sums. False means the voice was
// removed from the active list; the caller must then look at the same list index again instead of
// moving on.
bool StringEngine::renderVoiceSample (int slot, double& bridgeSum, double& neckSum, double& directSum)
{
    auto& v = voices[slot];
    voicePreSample (v);
    auto& m = v.modes;

    if (v.usesSlapPop)
    {
        double out = v.slapPop.tick (v.fades.chokeMultiplier);
        v.output.level = v.slapPop.vibrationLevel;
        v.contact.contactEvents = v.slapPop.contactEvents;
        v.output.onsetEnvelope = 1.0;
        bool dies = false;
        out *= v.fades.stepTailFade (dies);
        out *= v.fades.stepReleaseFade (dies);
        v.output.publishDirect (out);
        // The last sample is still added before the voice is removed. The direct sum joins after
        // the pickup filters, see finishSpanSample.
        directSum += out;
        if (dies)
        {
            removeActiveVoice (slot);
            return false;
        }
    }
    else
    {
        const bool contact = inContact (v);

        // Share of each mode's amplitude the pick still holds.
        const double h = v.pickRelease.advanceHeldShare();

        const double gainStep = v.glide.gainStep();
        const double releaseStep = v.glide.releaseStep();
        const double r = v.tension.tensionRise;
        const int count = v.modeCount;
        double bridge = 0.0, neck = 0.0, levelSum = 0.0;
        // Taken before the tension advances, so the pass falls on the sample that starts with the
        // countdown used up.
        const bool energyPass = v.tension.energyCountdown < 1;
        double energy = 0.0;
        double freeDisplacement = 0.0, displacement = 0.0, velocity = 0.0, compliance = 0.0;

        if (! strictReference)
        {
            ModeStep step;
            const bool scaled = multipliersAct (v);
            step.held = h;
            step.rise = r;
            step.choke = v.fades.chokeMultiplier;
            step.gainStep = gainStep;
            step.releaseStep = releaseStep;
            step.scaled = scaled;
            // The level sum is skipped only when renderSpan has shown the voice stays audible and
            // the pick no longer holds; the old level is then kept below.
            step.withLevel = ! levelKnownAbove || h != 0.0;
            step.withEnergy = energyPass;
            // Modes may be put to rest only on an energy pass and after the pick has let go, since
            // a held mode can stand still and yet be about to ring.
            step.restSilent = energyPass && v.pickRelease.pickReleaseElapsed >= v.pickRelease.pickReleaseLength;
            step.contact = contact;
            step.compliant = contact && v.contact.compliantContact;
            // A contact acts on every mode, resting or not.
            const ModeSums sums = kernel->update (m, roundedModeCount (contact ? count : v.soundingModes), step);
            bridge = sums.bridge;
            neck = sums.neck;
            levelSum = levelKnownAbove && h == 0.0 && ! contact ? v.output.level : sums.level;
            energy = sums.energy;
            freeDisplacement = sums.freeDisplacement;
            displacement = sums.displacement;
            velocity = sums.velocity;
            compliance = sums.compliance;
            if (step.restSilent)
                v.soundingModes = sums.sounding;
        }
        else
        {
            // The plain form of the kernel's update, for the reference render: every mode is
            // computed on every sample and none is put to rest.
            const bool compliant = contact && v.contact.compliantContact;
            for (int k = 0; k < count; ++k)
            {
                if (gainStep != 0.0)
                {
                    m.bridgeGain[k] += (m.bridgeGainTarget[k] - m.bridgeGain[k]) * gainStep;
                    m.neckGain[k] += (m.neckGainTarget[k] - m.neckGain[k]) * gainStep;
                }
                if (releaseStep != 0.0)
                {
                    m.releaseDecayA[k] += (m.releaseDecayATarget[k] - m.releaseDecayA[k]) * releaseStep;
                    m.releaseDecayB[k] += (m.releaseDecayBTarget[k] - m.releaseDecayB[k]) * releaseStep;
                }
                // The pickups read the state before this sample's turn, so a contact resolved
                // further down is first heard on the next sample.
                const double pick = m.ay[k] + 0.38 * m.by[k];
                bridge -= pick * m.bridgeGain[k] * m.antiAliasGain[k];
                neck -= pick * m.neckGain[k] * m.antiAliasGain[k];
                const double ma = v.fades.chokeMultiplier * m.releaseDecayA[k] * m.techniqueDecay[k];
                const double mb = v.fades.chokeMultiplier * m.releaseDecayB[k] * m.techniqueDecay[k];
                const double p = r * m.tensionPhaseStep[k];
                // The turn by the tension rise, without sin or cos. D and S satisfy D^2 + S^2 = 1
                // for any p, so it neither adds nor removes energy. For p = 0.2 they are 0.9802
                // and 0.1980, against a true cosine of 0.9801 and sine of 0.1987.
                const double t = p * 0.5;
                const double den = 1.0 + t * t;
                const double D = (1.0 - t * t) / den;
                const double S = p / den;
                if (compliant)
                {
                    // Must come before the turn overwrites m.ax: this is the old displacement with
                    // only the decay applied, against which resolveFretContact measures the
                    // earlier depth.
                    freeDisplacement += m.ax[k] * m.decayA[k] * ma * m.contactShape[k];
                    // How a unit impulse shows up in the mode's two components after one step.
                    // resolveFretContact applies its impulse through these same terms.
                    m.contactTermA[k] = (1.0 - m.stepCos[k] * D + m.stepSin[k] * S) * m.inverseRatioSquared[k];
                    m.contactTermB[k] = (m.stepCos[k] * S + m.stepSin[k] * D) * m.inverseRatioSquared[k];
                    compliance += m.contactShape[k] * m.contactShape[k] * m.contactTermA[k];
                }
                // The mode turns about the position the pick holds, not about zero. With h = 1 and
                // the mode resting at heldA the difference is zero and it stays put; as h falls,
                // the offset becomes vibration.
                const double heldA = h * m.heldA[k];
                const double xa = m.ax[k] - heldA, ya = m.ay[k];
                const double xa1 = xa * m.rotationACos[k] - ya * m.rotationASin[k];
                const double ya1 = xa * m.rotationASin[k] + ya * m.rotationACos[k];
                m.ax[k] = (xa1 * D - ya1 * S) * ma + heldA;
                m.ay[k] = (xa1 * S + ya1 * D) * ma;
                const double heldB = h * m.heldB[k];
                const double xb = m.bx[k] - heldB, yb = m.by[k];
                const double xb1 = xb * m.rotationBCos[k] - yb * m.rotationBSin[k];
                const double yb1 = xb * m.rotationBSin[k] + yb * m.rotationBCos[k];
                m.bx[k] = (xb1 * D - yb1 * S) * mb + heldB;
                m.by[k] = (xb1 * S + yb1 * D) * mb;
                if (contact)
                {
                    displacement += m.ax[k] * m.contactShape[k];
                    velocity -= m.ay[k] * m.harmonicRatio[k] * m.contactShape[k];
                }
                levelSum += std::abs (m.ax[k]) + std::abs (m.ay[k]) + std::abs (m.bx[k]) + std::abs (m.by[k]);
            }
        }
        // The reference path sums the energy after the update, over all modes.
        if (energyPass && strictReference)
            energy = modalEnergy (m, count);

        v.glide.countDownGains();

        if (contact)
        {
            v.contact.countDownWindow();
            if (v.contact.compliantContact)
                resolveFretContact (v, freeDisplacement, displacement, compliance);
            else
            {
                // Strikes only while the string is past the threshold and still moving towards the
                // frets; on its way back it is left alone.
                if (v.contact.rearmed() && displacement < -v.contact.contactThreshold && velocity < 0.0
                    && v.contact.contactNorm >= 1e-12)
                {
                    const int a = v.identity.articulation;
                    const bool slapping = a == mutedSlap || a == slap || a == pop;
                    const double restitution = slapping ? 0.2 : 0.06;
                    const double strength = slapping ? (params.fretless ? 0.58 : 0.92) : 1.0;
                    // The velocity is negative here, so B is positive and pushes the string away.
                    // At velocity -2, B * contactNorm is 1.06 * 2 = 2.12 for an ordinary stroke,
                    // 1.2 * 0.92 * 2 = 2.208 for a slap over frets and 1.392 on a fretless neck.
                    const double B = -(1.0 + restitution) * strength * velocity / v.contact.contactNorm;
                    for (int k = 0; k < count; ++k)
                        m.ay[k] -= B * m.contactShape[k] / m.harmonicRatio[k];
                    // The strike reaches every mode, including those at rest.
                    v.soundingModes = count;
                    v.contact.recordEvent (std::max (1, (int) (0.00075 * sampleRate)));
                    v.nextRandom();
                    startFretNoise (v, (int) (0.0018 * sampleRate),
                                    (double) params.fretNoise * 0.075
                                        * std::min (1.0, std::sqrt (std::sqrt (v.contact.contactNorm) * std::abs (B))),
                                    0.07 * (double) v.identity.string + 0.48);
                }
            }
        }

        v.output.level = levelSum;
        v.output.advanceOnset();
        // Runs after the modes have turned, so a new rise acts from the next sample.
        v.tension.advance (energyPass, energy);

        bool dies = false;
        const double Q = v.fades.stepTailFade (dies);
        const double fade = v.fades.stepReleaseFade (dies);
        v.output.publish (v.output.onsetEnvelope * bridge * Q * fade, v.output.onsetEnvelope * neck * Q * fade);
        bridgeSum += v.output.bridgeOutput;
        neckSum += v.output.neckOutput;
        v.output.smoothLevel();
        if (dies)
        {
            removeActiveVoice (slot);
            return false;
        }
    }

    // Checked after the output is published, so the fade begins with the next sample.
    startFadeIfSilent (v, sampleRate);
    return true;
}

// A run of samples of a voice that only rings (no hold, glide, contact, fade
// or fret step, and its level known to stay up, see renderSpan): the kernel
// takes the run at once, up to and including the next energy pass, and the
// per-sample steps of renderVoiceSample follow sample by sample in the same
// order, so each sample is what renderVoiceSample gives. Returns the samples
// rendered, 0 when the voice must go sample by sample.
int StringEngine::renderRun (int slot, int start, int available, bool& alive)
{
    auto& v = voices[slot];
    // Each of these needs a decision or a changing coefficient per sample, which one kernel call
    // over the run cannot supply.
    if (! levelKnownAbove || v.usesSlapPop || inContact (v) || v.glide.glideLength > 0 || steppingFrets (v)
        || v.glide.gainGlideRemaining > 0 || v.glide.releaseGlideRemaining > 0 || v.pickRelease.holding()
        || v.fades.fading())
        return 0;
    // The run may end on an energy pass but not cross one. A countdown of 5 allows 6 samples: the
    // sixth starts at 0, which is where renderVoiceSample makes its pass.
    const int run = std::min ({ available, v.tension.energyCountdown + 1, maxRunSamples });
    if (run < 2)
        return 0;

    // The rise each sample turns by; the target moves only at the energy pass, after the last turn.
    double rise[maxRunSamples], bridge[maxRunSamples], neck[maxRunSamples];
    rise[0] = v.tension.tensionRise;
    for (int i = 1; i < run; ++i)
        rise[i] = v.tension.risen (rise[i - 1]);
    const bool energyPass = v.tension.energyCountdown + 1 == run;
    ModeStep step;
    step.choke = v.fades.chokeMultiplier;
    step.scaled = multipliersAct (v);
    step.withLevel = false;
    step.withEnergy = energyPass;
    step.restSilent = energyPass;
    const ModeSums sums = kernel->updateRun (v.modes, roundedModeCount (v.soundingModes), step, rise, run, bridge, neck);
    if (energyPass)
        v.soundingModes = sums.sounding;

    for (int i = 0; i < run; ++i)
    {
        v.output.advanceOnset();
        // The rise of the run's last sample follows the energy pass, if one falls there.
        if (i == run - 1)
        {
            if (energyPass)
                v.tension.energyPass (sums.energy);
            else
                v.tension.countDown();
            // Computed after the energy pass, which may have moved the target the rise heads for.
            v.tension.tensionRise = v.tension.risen (rise[i]);
        }
        else
            v.tension.countDown();

        // The fade only a silent voice starts (below) can begin inside the run.
        bool dies = false;
        const double Q = v.fades.stepTailFade (dies);
        v.output.publish (v.output.onsetEnvelope * bridge[i] * Q, v.output.onsetEnvelope * neck[i] * Q);
        spanBridge[start + i] += v.output.bridgeOutput;
        spanNeck[start + i] += v.output.neckOutput;
        v.output.smoothLevel();
        if (dies)
        {
            // The modes have already been advanced to the end of the run, but nothing after the
            // fade's last sample reaches the buffers.
            removeActiveVoice (slot);
            alive = false;
            return i + 1;
        }
        startFadeIfSilent (v, sampleRate);
    }
    return run;
}

// ---------------------------------------------------------------- the loop

void StringEngine::addResiduals (int n)
{
    for (int i = 0; i < n; ++i)
    {
        double b = 0.0, ne = 0.0, d = 0.0;
        if (residualActive)
        {
            bool any = false;
            for (int e = 0; e < residualEntries; ++e)
            {
                b += bridgeResidual[(std::size_t) e];
                ne += neckResidual[(std::size_t) e];
                d += slapResidual[(std::size_t) e];
                for (auto* bank : { &bridgeResidual, &neckResidual, &slapResidual })
                {
                    double& x = (*bank)[(std::size_t) e];
                    x *= residualDecay;
                    // Snapping tiny values to zero keeps them out of the slow denormal range and
                    // lets residualActive turn false once all entries are spent.
                    if (std::abs (x) < 1e-24)
                        x = 0.0;
                    any = any || x != 0.0;
                }
            }
            residualActive = any;
        }
        spanBridge[i] = b;
        spanNeck[i] = ne;
        spanDirect[i] = d;
    }
}

// The output stage for one sample, shared by all voices. It carries smoothed state from sample to
// sample, so it must be called once per sample and in order.
void StringEngine::finishSpanSample (int i, float* left, float* right)
{
    smoothedBlend += ((double) params.pickupBlend - smoothedBlend) * glideCoefficient;
    double bridge = spanBridge[i], neck = spanNeck[i];
    for (int t = 0; t < numTransients; ++t)
        if (transients[(std::size_t) t].sounding())
        {
            const double o = renderTransient (t);
            // Noises are split between the pickups by the blend: at 0.25, three quarters go to the
            // bridge and one quarter to the neck.
            bridge += (1.0 - smoothedBlend) * o;
            neck += smoothedBlend * o;
        }
    const double out = bridgeFilter.process (bridge, glideCoefficient) + neckFilter.process (neck, glideCoefficient)
                       + spanDirect[i];
    // A slow follower of the output's mean, subtracted before the gain.
    dcLevel += (out - dcLevel) * dcCoefficient;
    engineGain += (targetGain - engineGain) * glideCoefficient;
    double x = (out - dcLevel) * engineGain;
    // Soft limit above 0.88. The curve leaves the knee with slope 1, so there is no corner: an
    // input of 1.0 gives 0.88 + 0.12 * tanh (1) = 0.971.
    if (std::abs (x) > 0.88)
        x = std::copysign (0.88 + 0.12 * std::tanh ((std::abs (x) - 0.88) / 0.12), x);
    // tanh reaches 1 in double precision long before the float output would;
    // keep the output strictly inside (-1, 1).
    constexpr double largestBelowOne = 0.99999994039535522; // the largest float below 1
    x = std::clamp (x, -largestBelowOne, largestBelowOne);
    if (left != nullptr)
        left[i] = (float) x;
    if (right != nullptr)
        right[i] = (float) x;
    ++sampleClock;
}

bool StringEngine::spanNeedsSampleOrder (int n) const noexcept
{
    // Voices that can move other state mid-span (glides, fret steps) are run
    // in strict sample order; everything else may run voice by voice, the
    // noises of fret contacts held back until every voice has run.
    int contacts = 0;
    for (int i = 0; i < activeCount; ++i)
    {
        const auto& v = voices[activeList[(std::size_t) i]];
        if (v.glide.glideLength > 0 || steppingFrets (v))
            return true;
        contacts += inContact (v) ? 1 : 0;
    }
    // Each voice in contact is counted as one noise per sample, so 3 such voices over 64 samples
    // need room for 192. If the queue could overflow, the span runs in sample order, where nothing
    // is queued.
    return contacts * n > maxPendingNoises;
}

void StringEngine::startFretNoise (const StringVoice& v, int length, double amplitude, double tone)
{
    // A negative spanSample means the samples are rendered in order and the noise can start at
    // once. Otherwise the current seed is stored with it, because v.random moves on before the
    // queue is emptied.
    if (spanSample < 0)
    {
        allocateTransient (NoiseTransient::fretNoise, v.identity.channel, length, amplitude, tone, v.random,
                           v.isExemptVoice());
        return;
    }
    pendingNoises[(std::size_t) pendingNoiseCount++]
        = { spanSample, v.identity.channel, length, amplitude, tone, v.random, v.isExemptVoice() };
}

void StringEngine::finishSpan (float* left, float* right, int n)
{
    // The held-back noises by sample, in voice order within one (a counting sort).
    int firstOf[spanLength + 1] {};
    for (int e = 0; e < pendingNoiseCount; ++e)
        ++firstOf[pendingNoises[(std::size_t) e].sample + 1];
    for (int i = 0; i < n; ++i)
        firstOf[i + 1] += firstOf[i];
    int next[spanLength];
    std::copy (firstOf, firstOf + spanLength, next);
    for (int e = 0; e < pendingNoiseCount; ++e)
        pendingOrder[(std::size_t) next[pendingNoises[(std::size_t) e].sample]++] = (std::uint16_t) e;

    for (int i = 0, e = 0; i < n; ++i)
    {
        // Started before the sample is finished, so each noise sounds from the very sample of its
        // contact, as it does in sample order.
        for (; e < firstOf[i + 1]; ++e)
        {
            const PendingNoise& p = pendingNoises[pendingOrder[(std::size_t) e]];
            allocateTransient (NoiseTransient::fretNoise, p.channel, p.length, p.amplitude, p.tone, p.seed, p.exempt);
        }
        finishSpanSample (i, left, right);
    }
    pendingNoiseCount = 0;
}

void StringEngine::renderSpan (float* left, float* right, int offset, int n, bool sampleOrder)
{
    addResiduals (n);
    float* l = left != nullptr ? left + offset : nullptr;
    float* r = right != nullptr ? right + offset : nullptr;
    if (sampleOrder)
    {
        for (int i = 0; i < n; ++i)
        {
            // The index stays put when a voice is removed, since the active list has changed under
            // it.
            for (int a = 0; a < activeCount;)
                if (renderVoiceSample (activeList[(std::size_t) a], spanBridge[i], spanNeck[i], spanDirect[i]))
                    ++a;
            finishSpanSample (i, l, r);
        }
        return;
    }
    for (int a = 0; a < activeCount;)
    {
        const int slot = activeList[(std::size_t) a];
        auto& v = voices[slot];
        // The level only decides whether a voice falls silent (below 1e-10). Each
        // mode shrinks by at least its slowest factor per sample, and the level
        // (a sum of absolute values) lies within a factor 2 of the modes'
        // Euclidean size, so while that bound keeps it well above the threshold
        // for the whole span the per-sample sum is skipped and taken once at the end.
        // Nothing bounds the shrink while the pick still holds, nor in the slap and pop model.
        const double shrink = v.pickRelease.pickReleaseElapsed < v.pickRelease.pickReleaseLength || v.usesSlapPop
                                  ? 0.0
                                  : kernel->slowestShrink (v.modes, v.soundingModes)
                                        * std::min (v.fades.chokeMultiplier, 1.0);
        // A contact can take energy away faster.
        levelKnownAbove = ! v.usesSlapPop && ! inContact (v) && shrink > 0.0
                          && 0.5 * v.output.level * std::pow (shrink, (double) n) > 1e-8;
        bool alive = true;
        for (int i = 0; i < n && alive;)
        {
            if (const int run = renderRun (slot, i, n - i, alive); run > 0)
            {
                i += run;
                continue;
            }
            // Tells startFretNoise where in the span a noise belongs. It goes back to -1 after the
            // voice, so later noises start directly.
            spanSample = i;
            alive = renderVoiceSample (slot, spanBridge[i], spanNeck[i], spanDirect[i]);
            ++i;
        }
        spanSample = -1;
        // Brings the level up to date, since the next span's bound and the silence test both start
        // from it.
        if (levelKnownAbove && alive)
            v.output.level = kernel->level (v.modes, roundedModeCount (v.soundingModes));
        levelKnownAbove = false;
        if (alive)
            ++a;
    }
    finishSpan (l, r, n);
}

void StringEngine::prepareOutputStage() noexcept
{
    // A one-pole coefficient with its corner at 8 Hz, about 0.00105 at 48 kHz. The gain set next
    // is only a target, which finishSpanSample approaches smoothly.
    dcCoefficient = 1.0 - std::exp (-2.0 * pi * 8.0 / sampleRate);
    targetGain = units::decibelsToGain ((double) params.outputDb);
}

void StringEngine::render (float* left, float* right, int numSamples)
{
    prepareOutputStage();
    for (int offset = 0; offset < numSamples; offset += spanLength)
    {
        // The last span may be shorter. The order is chosen anew for each span, because voices can
        // begin or end a glide or contact between them.
        const int n = std::min (spanLength, numSamples - offset);
        renderSpan (left, right, offset, n, spanNeedsSampleOrder (n));
    }
    if (std::abs (dcLevel) < 1e-24)
        dcLevel = 0.0;
}

void StringEngine::renderReference (float* left, float* right, int numSamples)
{
    // Selects the plain mode loop. With sample order forced below, neither renderRun nor the noise
    // queue is used. The flag is cleared afterwards, or later calls to render would stay on this
    // path.
    strictReference = true;
    prepareOutputStage();
    for (int offset = 0; offset < numSamples; offset += spanLength)
        renderSpan (left, right, offset, std::min (spanLength, numSamples - offset), true);
    strictReference = false;
    if (std::abs (dcLevel) < 1e-24)
        dcLevel = 0.0;
}

} // namespace pg
