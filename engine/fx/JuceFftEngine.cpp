// The transforms behind juce::dsp::FFT, and so behind the cabinet's convolution.
// JUCE takes its transforms from the highest-priority engine compiled in; built
// with JUCE_DSP_USE_STATIC_FFTW=1, that is its statically linked engine, which
// calls the seven C functions below (declared in juce_FFT.cpp). They are defined
// here on our own transforms, which allocate only when a plan is made and never
// allocate or lock while transforming, unlike JUCE's fallback engine's slow
// complex-only transforms. No other library provides them.
//
// Each is hidden, so the plug-in never exports them and never clashes with the
// library of the same names a host may have loaded.

#include "engine/fx/ComplexFft.h"
#include "engine/fx/RealFft.h"

#include <memory>

namespace
{

// One plan: a transform of one size and kind. JUCE plans forward complex with
// sign -1, inverse with +1; the plan-time arrays and flags do not matter here.
struct FftPlan
{
    enum class Kind { complexForward, complexInverse, realForward, realInverse };

    FftPlan (int n, Kind k) : kind (k)
    {
        if (k == Kind::complexForward || k == Kind::complexInverse)
            complex = std::make_unique<pg::ComplexFft> (n);
        else
            real = std::make_unique<pg::RealFft> (n);
    }

    Kind kind;
    std::unique_ptr<pg::ComplexFft> complex;
    std::unique_ptr<pg::RealFft> real;
};

constexpr int inverseSign = 1;

FftPlan* planOf (void* p) noexcept { return static_cast<FftPlan*> (p); }

} // namespace

#define PG_FFT_ENTRY extern "C" __attribute__ ((visibility ("hidden")))

PG_FFT_ENTRY void* fftwf_plan_dft_1d (int n, void*, void*, int sign, int)
{
    return new FftPlan (n, sign == inverseSign ? FftPlan::Kind::complexInverse : FftPlan::Kind::complexForward);
}

PG_FFT_ENTRY void* fftwf_plan_dft_r2c_1d (int n, void*, void*, int)
{
    return new FftPlan (n, FftPlan::Kind::realForward);
}

PG_FFT_ENTRY void* fftwf_plan_dft_c2r_1d (int n, void*, void*, int)
{
    return new FftPlan (n, FftPlan::Kind::realInverse);
}

PG_FFT_ENTRY void fftwf_destroy_plan (void* plan)
{
    delete planOf (plan);
}

PG_FFT_ENTRY void fftwf_execute_dft (void* plan, void* in, void* out)
{
    auto* p = planOf (plan);
    p->complex->transform (static_cast<const float*> (in), static_cast<float*> (out),
                           p->kind == FftPlan::Kind::complexInverse);
}

PG_FFT_ENTRY void fftwf_execute_dft_r2c (void* plan, void* in, void* out)
{
    planOf (plan)->real->forward (static_cast<const float*> (in), static_cast<float*> (out));
}

PG_FFT_ENTRY void fftwf_execute_dft_c2r (void* plan, void* in, void* out)
{
    planOf (plan)->real->inverse (static_cast<const float*> (in), static_cast<float*> (out));
}
