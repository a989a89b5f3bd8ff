/*
 * Sizes or clears both channels' lines and rewinds the write index they share; four samples keep
 * read's delay range non-empty.
 */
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

void StereoDelayLine::clear() noexcept
{
    for (auto& line : lines)
        std::fill (line.begin(), line.end(), 0.0f);
    writeIndex = 0;
}

} // namespace pg
