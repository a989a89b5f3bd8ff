#pragma once

#include <vector>

namespace pg
{

// Unnormalised complex FFT for one power-of-two size: forward uses exp(-2 pi i jk/n),
// inverse exp(+2 pi i jk/n). Decimation in time on split real and imaginary arrays,
// so every stage after the first two is a contiguous loop the compiler vectorises.
// Allocates only when constructed; a transform uses the object's scratch, so one
// object serves one thread at a time.
class ComplexFft
{
public:
    explicit ComplexFft (int size); // a power of two, at least 1; else throws std::invalid_argument

    int getSize() const noexcept { return size; }

    // n itself when it is a power of two, at least 1; else throws std::invalid_argument.
    static int checkedSize (int n);

    // Interleaved (re, im) pairs, size of them each; in and out may be the same.
    void transform (const float* in, float* out, bool inverse) noexcept;

    // The two halves of transform(): load() leaves the result in natural order
    // in real() and imag(), store() writes those back interleaved.
    void load (const float* in, bool inverse) noexcept;
    void store (float* out) const noexcept;

    // load() in steps, for callers that spread one transform over time:
    // loadStep (in, inverse, 0) to loadStep (in, inverse, loadSteps() - 1), in
    // order, do exactly what load (in, inverse) does. The first step reads in.
    int loadSteps() const noexcept { return 1 + (int) stageGroups.size(); }
    void loadStep (const float* in, bool inverse, int step) noexcept;
    const float* real() const noexcept { return re.data(); }
    const float* imag() const noexcept { return im.data(); }

private:
    void loadSmall (const float* in) noexcept;
    void loadFirstTwoStages (const float* in, bool inverse) noexcept;
    void runStageGroup (int group, float* realPart, float* imagPart) const noexcept;

    int size;
    std::vector<int> quarterReversed;            // bit reversal of log2(size) - 2 bits
    std::vector<float> twiddleRe, twiddleIm;     // stage of half-length h at [h, 2h)
    std::vector<float> re, im;                   // the working data
    std::vector<int> stageGroups;                // half-length of each group's first stage; negative: a single stage
};

} // namespace pg
