#pragma once

#include "engine/common/ModeKernel.h"
#include "engine/strings/StringVoice.h"

namespace pg
{

// The per-sample update of all modes of a voice, in or out of fret contact, for each
// instruction set (see ModeKernel).

// Inputs of one sample's update that are the same for every mode.
struct ModeStep
{
    double held = 0.0;        // share of each mode's amplitude the pick still holds
    double rise = 0.0;        // tension rise
    double choke = 1.0;       // choke multiplier
    double gainStep = 0.0;    // pickup gain glide step, 0 when no glide runs
    double releaseStep = 0.0; // release decay glide step, 0 when no glide runs
    bool scaled = false;      // choke, release and technique multipliers act
    bool withLevel = true;    // the level sum is wanted
    bool withEnergy = false;  // the modal energy is wanted
    bool restSilent = false;  // with the energy: modes that have died away are set to rest
    bool contact = false;     // the fret contact's displacement and velocity are wanted
    bool compliant = false;   // and the contact is compliant (its terms are computed)
};

struct ModeSums
{
    double bridge = 0.0, neck = 0.0, level = 0.0, energy = 0.0;
    // Fret contact: the displacement the string would reach without it, the
    // displacement and velocity it reached, and the contact's compliance.
    double freeDisplacement = 0.0, displacement = 0.0, velocity = 0.0, compliance = 0.0;
    // With restSilent: the modes up to the last one still sounding.
    int sounding = 0;
};

// One kernel's entry points.
struct ModeKernelFunctions
{
    // Advances modes 0 .. count-1 by one sample; count must be a multiple of
    // modeLaneBlock, and modes beyond the voice's own hold zero state.
    ModeSums (*update) (StringModes& modes, int count, const ModeStep& step) noexcept;
    // The level sum of the update above, taken from the present state in the
    // same lane order, so it equals what the update would have returned.
    double (*level) (const StringModes& modes, int count) noexcept;
    // Smallest per-sample factor by which any of modes 0 .. count-1 can
    // shrink outside contact and the pick's hold (any count).
    double (*slowestShrink) (const StringModes& modes, int count) noexcept;
    // A run of up to maxRunSamples samples of a voice with no hold, glide or
    // contact and no level wanted: sample i turns by the tension rise rise[i]
    // and writes its pickup sums to bridge[i] and neck[i]; the step's energy
    // and rest flags apply to the last sample. Each sample equals what update
    // would give for it.
    ModeSums (*updateRun) (StringModes& modes, int count, const ModeStep& step, const double* rise, int samples,
                           double* bridge, double* neck) noexcept;
};

constexpr int maxRunSamples = 16;

const ModeKernelFunctions& modeKernelFunctions (ModeKernel kernel) noexcept;

} // namespace pg
