#pragma once

#include "engine/common/ModeKernel.h"
#include "engine/slappop/SlapPopModes.h"

namespace pg
{

struct SlapPopModeSums
{
    double bridge = 0.0, neck = 0.0; // pickup voltages before the step
    double level = 0.0;              // sum of |x| + |y| after it
};

struct SlapPopContactSums
{
    double displacement = 0.0, velocity = 0.0; // of the string at one contact point
};

// The slap and pop model's per-sample loops over its modes, for each
// instruction set (see ModeKernel). Counts must be multiples of modeLaneBlock.
struct SlapPopKernelFunctions
{
    // One step of modes 0 .. count-1, each scaled by damping; the pickup
    // sensitivities first move rampStep of the way to their targets (0: no move).
    SlapPopModeSums (*evolve) (SlapPopModes& modes, int count, double damping, double rampStep) noexcept;
    // Displacement and velocity weighted by a mode shape.
    SlapPopContactSums (*contact) (const SlapPopModes& modes, const double* shape, int count) noexcept;
};

const SlapPopKernelFunctions& slapPopKernelFunctions (ModeKernel kernel) noexcept;

} // namespace pg
