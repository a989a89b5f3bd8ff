#pragma once

namespace pg
{

// The per-sample mode updates of the modal strings and of the slap and pop
// model are compiled for three instruction sets: one double at a time (any
// processor, and the sanitiser builds), four (AVX2 with FMA) and eight
// (AVX-512). A model picks one when it is built, by asking the processor
// directly (no resolver functions, which sanitisers cannot run).
enum class ModeKernel
{
    scalar,
    avx2,
    avx512
};

constexpr ModeKernel allModeKernels[] = { ModeKernel::scalar, ModeKernel::avx2, ModeKernel::avx512 };

// Mode counts handed to a kernel are rounded up to this (the widest kernel's
// lanes); the modes in the padding hold zero state.
constexpr int modeLaneBlock = 8;
constexpr int roundedModeCount (int count) noexcept { return (count + modeLaneBlock - 1) & ~(modeLaneBlock - 1); }

bool isModeKernelSupported (ModeKernel kernel) noexcept;
// The widest kernel this processor runs.
ModeKernel fastestModeKernel() noexcept;
const char* modeKernelName (ModeKernel kernel) noexcept;

} // namespace pg
