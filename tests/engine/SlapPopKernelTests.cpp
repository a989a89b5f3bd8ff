#include "SlapPopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using namespace pg;
using test::bassStringConfig;
using test::makeModel;

namespace
{
constexpr int slap = SlapPopStroke::slap, pop = SlapPopStroke::pop;

// A slap or pop held for a while with fret contacts, a pickup change midway
// (sensitivities ramping, circuits crossfading) and a release.
std::vector<double> playNote (ModeKernel kernel, int technique)
{
    auto m = std::make_unique<SlapPopStringModel>();
    EXPECT_TRUE (m->useModeKernel (kernel));
    const SlapPopConfig c = bassStringConfig();
    m->init (c, 48000.0, 28, c.stringIndex, 1.0, technique);
    EXPECT_EQ (m->getModeKernel(), kernel); // a new note keeps the kernel
    std::vector<double> out;
    for (int n = 0; n < 24000; ++n)
    {
        if (n == 6000)
            m->setPickups (c.bridgePickupPosition, c.neckPickupPosition, 0.7, 1, 4);
        if (n == 18000)
            m->releaseDecay = 0.9995;
        out.push_back (m->tick (1.0));
    }
    return out;
}
} // namespace

class SlapPopKernel : public ::testing::TestWithParam<ModeKernel>
{
};

// Every kernel the binary carries plays what the scalar kernel plays, up to rounding.
TEST_P (SlapPopKernel, PlaysWhatTheScalarKernelPlays)
{
    if (! isModeKernelSupported (GetParam()))
        GTEST_SKIP() << modeKernelName (GetParam()) << " is not supported by this processor";
    for (const int technique : { slap, pop })
    {
        const auto reference = playNote (ModeKernel::scalar, technique);
        const auto out = playNote (GetParam(), technique);
        double peak = 0.0, diff = 0.0;
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            peak = std::max (peak, std::abs (reference[i]));
            diff = std::max (diff, std::abs (out[i] - reference[i]));
        }
        EXPECT_GT (peak, 1e-3) << technique;
        EXPECT_LE (diff, 1e-9 * peak) << technique;
    }
}

INSTANTIATE_TEST_SUITE_P (SlapPopModel, SlapPopKernel, ::testing::ValuesIn (allModeKernels),
                          [] (const auto& info) { return std::string (modeKernelName (info.param)); });

TEST (SlapPopModel, ModesAtRestAreLeftOutUntilTheStringMovesAgain)
{
    // A quickly damped pop comes to rest: its modes leave the loops one by
    // one from the top and the output falls to exact silence.
    auto quiet = makeModel (bassStringConfig(), pop);
    quiet->releaseDecay = 0.97;
    int partlyResting = 0;
    double last = 1.0;
    for (int n = 0; n < 48000 && last != 0.0; ++n)
    {
        last = quiet->tick (1.0);
        partlyResting += quiet->soundingModes > 0 && quiet->soundingModes < quiet->modeCount ? 1 : 0;
    }
    EXPECT_GT (partlyResting, 0);
    EXPECT_EQ (quiet->soundingModes, 0);
    EXPECT_EQ (quiet->vibrationLevel, 0.0);
    quiet->releaseDecay = 1.0;

    // The vibration of a string struck again reaches every mode it moves.
    const auto ringing = makeModel (bassStringConfig(), pop);
    for (int n = 0; n < 100; ++n)
        ringing->tick (1.0);
    quiet->carryOver (*ringing);
    EXPECT_EQ (quiet->soundingModes, ringing->modeCount);
    double louder = 0.0;
    for (int n = 0; n < 200; ++n)
        louder = std::max (louder, std::abs (quiet->tick (1.0)));
    EXPECT_GT (louder, 1e-3);

    // A slap starts with every mode at rest; the thumb's blow wakes them all.
    auto s = makeModel (bassStringConfig(), slap);
    s->tick (1.0);
    s->tick (1.0);
    EXPECT_EQ (s->soundingModes, s->modeCount);
}
