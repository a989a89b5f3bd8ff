#include "engine/fx/StereoDelayLine.h"

#include <algorithm>
#include <cmath>

namespace pg
{

void StereoDelayLine::setSize (int n)
{
    length = std::max (n, 4);
    for (auto& line : lines)
        line.assign ((size_t) length, 0.0f);
    writeIndex = 0;
}

float StereoDelayLine::read (int channel, double delaySamples) const noexcept
{
    const double p = (double) writeIndex - std::clamp (delaySamples, 1.0, (double) (length - 2));
    const double i = std::floor (p);
    const int k = (((int) i % length) + length) % length;
    const int k1 = k + 1 < length ? k + 1 : 0;
    const auto& line = lines[channel];
    return line[(size_t) k] + (line[(size_t) k1] - line[(size_t) k]) * (float) (p - i);
}

void StereoDelayLine::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

} // namespace pg
