#include "engine/fx/StereoDelayLine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace
{
// The value written `age` periods ago (1 = the latest), from a plain history.
float aged (const std::vector<float>& history, int age) { return history[history.size() - (std::size_t) age]; }

// Reads every delay of a table at every write position of a few laps round
// the line, so each read crosses the wrap at some point; each channel keeps
// its own samples.
TEST (StereoDelayLine, ReadsInterpolateBetweenTheTwoNearestAgesAcrossTheWrap)
{
    constexpr int length = 11;
    const double delays[] = { 1.0, 1.25, 2.5, 4.75, 7.0, 8.999, 9.0 };

    pg::StereoDelayLine line;
    line.setSize (length);
    std::vector<float> history[2];
    for (int c = 0; c < 2; ++c)
        history[c].assign ((std::size_t) length, 0.0f);

    for (int n = 0; n < 4 * length; ++n)
    {
        for (int c = 0; c < 2; ++c)
        {
            for (const double d : delays)
            {
                const int a = (int) std::floor (d);
                const float expected = aged (history[c], a) + (aged (history[c], a + 1) - aged (history[c], a)) * (float) (d - a);
                EXPECT_NEAR (line.read (c, d), expected, 1e-5f) << "channel " << c << " delay " << d << " step " << n;
            }
            const float x = (float) (c == 0 ? n + 1 : -3 * n - 2);
            line.write (c, x);
            history[c].push_back (x);
        }
        line.advance();
    }
}

TEST (StereoDelayLine, DelaysOutsideTheLineAreHeldToItsEnds)
{
    constexpr int length = 8;
    pg::StereoDelayLine line;
    line.setSize (length);
    for (int n = 1; n <= 3 * length; ++n)
    {
        line.write (0, (float) n);
        line.write (1, 0.0f);
        line.advance();
    }
    const float latest = (float) (3 * length);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    struct Case { double delay; float expected; };
    const Case cases[] = {
        { 0.0, latest }, { -5.0, latest }, { -inf, latest }, { nan, latest },
        { (double) length, latest - (length - 3) }, { 1e9, latest - (length - 3) }, { inf, latest - (length - 3) },
    };
    for (const auto& c : cases)
        EXPECT_EQ (line.read (0, c.delay), c.expected) << "delay " << c.delay;
}
} // namespace

// A line is never shorter than four samples, so the held delay range 1 .. length - 2 is never empty.
TEST (StereoDelayLine, LinesHoldAtLeastFourSamples)
{
    struct Case { int asked, length; };
    for (const Case c : { Case { -3, 4 }, Case { 0, 4 }, Case { 1, 4 }, Case { 4, 4 }, Case { 5, 5 }, Case { 96004, 96004 } })
    {
        pg::StereoDelayLine line;
        line.setSize (c.asked);
        EXPECT_EQ (line.getLength(), c.length) << c.asked;
    }
}
