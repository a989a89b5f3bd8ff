#pragma once

#include "engine/fx/ComplexFft.h"

#include <cstdint>
#include <vector>

namespace pg
{

// Unnormalised FFTs of one power-of-two size n for real signals: forward takes n
// samples to the n/2 + 1 bins from DC to Nyquist (interleaved re, im); inverse
// takes those bins back to n samples scaled by n, ignoring the imaginary parts of
// DC and Nyquist. Each runs a complex transform of half the size and a split step.
// Both may run in place (in == out) and allocate nothing; the object's scratch
// makes it serve one thread at a time.
class RealFft
{
public:
    explicit RealFft (int size); // a power of two, at least 1; else throws std::invalid_argument

    int getSize() const noexcept { return size; }

    void forward (const float* in, float* out) noexcept; // n floats in, n + 2 out
    void inverse (const float* in, float* out) noexcept; // n + 2 floats in, n out

    // The same transforms in steps, for callers that spread one over time:
    // step 0 to steps() - 1, in order, do exactly what forward (in, out) or
    // inverse (in, out) does. The first step reads in, the last writes out;
    // between them the object holds the transform, so run one at a time.
    int steps() const noexcept { return size == 1 ? 1 : half.loadSteps() + 1; }
    void forwardStep (const float* in, float* out, int step) noexcept;
    void inverseStep (const float* in, float* out, int step) noexcept;

    // Transforms of 2^log2Size points this thread has run, either way: a meter
    // for checking how evenly a caller spreads its transforms over time.
    static std::uint64_t transformsRun (int log2Size) noexcept;

private:
    void count() const noexcept;

    int size;
    int log2Size = 0;
    ComplexFft half;                   // n/2 points (1 when n is 1, unused)
    std::vector<float> rootRe, rootIm; // exp(-2 pi i k/n) for k in [0, n/2]
    std::vector<float> binRe, binIm;   // the inverse's bins, split
    std::vector<float> packed;         // the half-size input of the inverse
};

} // namespace pg
