/*
 * Asks the processor at run time which mode kernels it can execute, and picks the widest.
 */
#include "engine/common/ModeKernel.h"

namespace pg
{

bool isModeKernelSupported (ModeKernel kernel) noexcept
{
    // Fills in the feature data the checks below read, which matters if this runs before
    // constructors have.
    __builtin_cpu_init();
    const bool avx2 = __builtin_cpu_supports ("avx2") && __builtin_cpu_supports ("fma");
    switch (kernel)
    {
        case ModeKernel::scalar: return true;
        case ModeKernel::avx2: return avx2;
        // AVX2 and FMA are required as well, because the AVX-512 target also enables them.
        case ModeKernel::avx512:
            return avx2 && __builtin_cpu_supports ("avx512f") && __builtin_cpu_supports ("avx512dq")
                   && __builtin_cpu_supports ("avx512vl") && __builtin_cpu_supports ("avx512bw");
    }
    return false;
}

ModeKernel fastestModeKernel() noexcept
{
    if (isModeKernelSupported (ModeKernel::avx512))
        return ModeKernel::avx512;
    return isModeKernelSupported (ModeKernel::avx2) ? ModeKernel::avx2 : ModeKernel::scalar;
}

const char* modeKernelName (ModeKernel kernel) noexcept
{
    switch (kernel)
    {
        case ModeKernel::scalar: return "scalar";
        case ModeKernel::avx2: return "avx2";
        case ModeKernel::avx512: return "avx512";
    }
    return "unknown";
}

} // namespace pg
