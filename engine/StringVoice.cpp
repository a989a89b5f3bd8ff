/*
 * Returns string modes and whole voices to their starting values. resetMode and resetAll write the
 * same two groups of arrays, for one mode or for the full arrays, while the voice's reset rebuilds
 * the entire object. clearContactState is the narrow one: it ends contact and pick release but
 * leaves the remaining mode arrays untouched.
 */
#include "engine/StringVoice.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

namespace pg
{

void StringModes::resetMode (int k) noexcept
{
    // These two lists must match those in resetAll; an array added to just one would start
    // differently depending on which reset ran.
    Array* zeroed[] = { &ax, &ay, &frequency, &targetFrequency, &rotationACos, &rotationASin, &bx, &by,
                        &rotationBCos, &rotationBSin, &bridgeGain, &bridgeGainTarget, &tensionPhaseStep,
                        &neckGain, &neckGainTarget, &heldA, &heldB, &contactShape, &contactTermA, &contactTermB,
                        &stepSin };
    // Factors start at 1 so that multiplying by them changes nothing, where 0 would silence the
    // mode. stepCos at 1 with stepSin at 0 is likewise a rotation by no angle.
    Array* ones[] = { &decayA, &decayB, &tensionShare, &releaseDecayA, &releaseDecayATarget, &releaseDecayB,
                      &releaseDecayBTarget, &antiAliasGain, &harmonicRatio, &techniqueDecay, &stepCos,
                      &inverseRatioSquared };
    for (auto* a : zeroed)
        (*a)[k] = 0.0;
    for (auto* a : ones)
        (*a)[k] = 1.0;
}

void StringModes::resetAll() noexcept
{
    Array* zeroed[] = { &ax, &ay, &frequency, &targetFrequency, &rotationACos, &rotationASin, &bx, &by,
                        &rotationBCos, &rotationBSin, &bridgeGain, &bridgeGainTarget, &tensionPhaseStep,
                        &neckGain, &neckGainTarget, &heldA, &heldB, &contactShape, &contactTermA, &contactTermB,
                        &stepSin };
    Array* ones[] = { &decayA, &decayB, &tensionShare, &releaseDecayA, &releaseDecayATarget, &releaseDecayB,
                      &releaseDecayBTarget, &antiAliasGain, &harmonicRatio, &techniqueDecay, &stepCos,
                      &inverseRatioSquared };
    for (auto* a : zeroed)
        std::fill (std::begin (*a), std::end (*a), 0.0);
    for (auto* a : ones)
        std::fill (std::begin (*a), std::end (*a), 1.0);
}

void StringVoice::reset() noexcept
{
    // Field-by-field defaults come from the initialisers; the modes are reset in the constructor.
    this->~StringVoice();
    // Rebuilding in place keeps the voice at the same address and gives newly added fields their
    // initialisers without a change here.
    new (this) StringVoice();
}

void StringVoice::clearContactState() noexcept
{
    slapPop.stopContacts();
    // Elapsed equal to length marks the pick release as already finished.
    pickReleaseElapsed = pickReleaseLength;
    inFretContact = false;
    compliantContact = false;
    contactWindow = 0;
    contactRearm = 0;
    contactNorm = 0.0;
    contactStiffness = 0.0;
    contactDamping = 0.0;
    for (int k = 0; k < StringModes::size; ++k)
        modes.contactTermA[k] = modes.contactTermB[k] = modes.contactShape[k] = 0.0;
}

} // namespace pg
