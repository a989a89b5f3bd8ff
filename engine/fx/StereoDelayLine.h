#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

namespace pg
{

// Two-channel circular delay line with linear interpolation. Within one
// sample period both channels read before they write; advance() then moves
// the write position once for both.
class StereoDelayLine
{
public:
    // Allocates; at least 4 samples. Prepare time only.
    void setSize (int n);

    // Reads delaySamples behind the write position, the delay held to
    // [1, length - 2] (a delay that is not a number reads 1 sample back).
    // Inline and without integer division: the rack reads six taps a sample.
    float read (int channel, double delaySamples) const noexcept
    {
        const double d = std::fmin (std::fmax (delaySamples, 1.0), (double) (length - 2));
        const double p = (double) writeIndex - d;
        const double i = std::floor (p);
        // p lies in (-length, length), so one wrap brings the index into the line.
        const int k = i < 0.0 ? (int) i + length : (int) i;
        const int k1 = k + 1 < length ? k + 1 : 0;
        const float* line = lines[channel].data();
        return line[k] + (line[k1] - line[k]) * (float) (p - i);
    }
    void write (int channel, float value) noexcept { lines[channel][(std::size_t) writeIndex] = value; }
    void advance() noexcept
    {
        if (++writeIndex >= length)
            writeIndex = 0;
    }
    void clear() noexcept;

    int getLength() const noexcept { return length; }

private:
    std::vector<float> lines[2];
    int writeIndex = 0;
    int length = 1;
};

} // namespace pg
