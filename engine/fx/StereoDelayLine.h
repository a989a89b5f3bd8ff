#pragma once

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

    float read (int channel, double delaySamples) const noexcept;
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
