// The lane reductions the mode kernels rely on, at every width.
#include "engine/common/VectorLanes.h"

#include <gtest/gtest.h>

using namespace pg;

namespace
{
template <int W>
void checkReductions()
{
    using L = Lanes<W>;
    // The low value visits every lane in turn, so a reduction that skips one gives a wrong minimum
    // or sum. With W = 4 and lane = 2 the values are 5, 6, -3, 8, which sum to 16. Small whole
    // numbers add exactly in any order, so plain equality holds.
    for (int lane = 0; lane < W; ++lane)
    {
        double values[W];
        for (int i = 0; i < W; ++i)
            values[i] = 5.0 + i;
        values[lane] = -3.0;
        EXPECT_EQ (L::smallest (L::load (values)), -3.0) << "width " << W << " lane " << lane;
        double sum = 0.0;
        for (int i = 0; i < W; ++i)
            sum += values[i];
        EXPECT_EQ (L::horizontal (L::load (values)), sum) << "width " << W << " lane " << lane;
    }
}
} // namespace

TEST (VectorLanes, SmallestAndSumSeeEveryLane)
{
    checkReductions<1>();
    checkReductions<4>();
    checkReductions<8>();
}
