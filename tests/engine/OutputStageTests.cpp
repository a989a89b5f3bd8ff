// The engine's output stage: the gain, the soft clipper's knee and curve, and
// the corner of the DC remover, measured on what the engine renders.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
double softClip (double x)
{
    const double a = std::abs (x);
    return a > 0.88 ? std::copysign (0.88 + 0.12 * std::tanh ((a - 0.88) / 0.12), x) : x;
}

std::vector<float> loudChord (float outputDb, double rate)
{
    auto p = EngineParameters {};
    p.outputDb = outputDb;
    p.allocationMode = 2;
    auto e = makeEngine (p, rate);
    for (int i = 0; i < 6; ++i)
        e->noteOn (40 + 5 * i, 1.0f, 1, -1, false, normalPick);
    return renderMono (*e, (int) (0.6 * rate));
}
} // namespace

// Everything before the gain is linear, so a quiet render scaled up and bent
// by the clipper's law must give the loud render: below the knee unchanged,
// above it bent smoothly towards 1.
TEST (OutputStage, GainAndSoftClipFollowTheirLaw)
{
    ScopedFlushDenormals ftz;
    struct Case
    {
        float quietDb, loudDb;
        double rate;
    };
    for (const Case c : { Case { -40.0f, 12.0f, 48000.0 }, Case { -30.0f, 12.0f, 44100.0 } })
    {
        SCOPED_TRACE (c.loudDb);
        const auto quiet = loudChord (c.quietDb, c.rate);
        const auto loud = loudChord (c.loudDb, c.rate);
        const double scale = std::pow (10.0, (c.loudDb - c.quietDb) / 20.0);
        // The gain glides over its first samples; compare once it has settled.
        int bent = 0, plain = 0;
        double worst = 0.0;
        for (std::size_t i = (std::size_t) (0.25 * c.rate); i < quiet.size(); ++i)
        {
            const double unclipped = quiet[i] * scale;
            worst = std::max (worst, std::abs (loud[i] - softClip (unclipped)));
            bent += std::abs (unclipped) > 0.9 ? 1 : 0;
            plain += std::abs (unclipped) < 0.85 ? 1 : 0;
        }
        EXPECT_GT (bent, 100);
        EXPECT_GT (plain, 100);
        EXPECT_LT (worst, 2e-5);
    }
}

// Once the strings are silenced the signal before the DC remover is 0, and
// what it still puts out is its own level decaying with an 8 Hz corner.
TEST (OutputStage, DcRemoverHasAnEightHertzCorner)
{
    ScopedFlushDenormals ftz;
    for (const double rate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (rate);
        auto p = EngineParameters {};
        p.outputDb = 0.0f;
        auto e = makeEngine (p, rate);
        e->noteOn (40, 1.0f, 1, -1, false, normalPick);
        e->noteOn (47, 1.0f, 1, -1, false, normalPick);
        renderMono (*e, (int) (0.05 * rate));
        e->allSoundOff (1);
        renderMono (*e, (int) (0.02 * rate)); // the pickup filters ring out
        const auto tail = renderMono (*e, (int) (0.02 * rate));
        ASSERT_GT (std::abs (tail.front()), 1e-7);
        const double expected = std::exp (-2.0 * 3.14159265358979323846 * 8.0 / rate);
        for (std::size_t i = 1; i < tail.size(); i += 97)
            EXPECT_NEAR (tail[i] / tail[i - 1], expected, 2e-6) << i;
    }
}

// The DC remover subtracts the level it tracks: with y = (out - d) G and d +=
// (out - d) c, the tracked level follows from the output alone, d_i = d_(i-1)
// + c / (1 - c) x y_i / G, starting at 0. Once the strings are silenced (out
// = 0) every output sample is -d G.
TEST (OutputStage, DcRemoverSubtractsTheLevelItTracks)
{
    ScopedFlushDenormals ftz;
    constexpr double rate = 48000.0;
    auto p = EngineParameters {};
    p.outputDb = -6.0f;
    const double G = std::pow (10.0, -6.0 / 20.0), c = 1.0 - std::exp (-2.0 * 3.14159265358979323846 * 8.0 / rate);
    auto e = makeEngine (p, rate);
    e->noteOn (40, 0.6f, 1, -1, false, normalPick);
    e->noteOn (45, 0.5f, 1, -1, false, normalPick);
    auto out = renderMono (*e, (int) (0.05 * rate));
    e->allSoundOff (1);
    const auto ringOut = renderMono (*e, (int) (0.02 * rate)); // the pickup filters ring out
    out.insert (out.end(), ringOut.begin(), ringOut.end());
    double d = 0.0, peak = 0.0;
    for (float y : out)
    {
        d += c / (1.0 - c) * (double) y / G;
        peak = std::max (peak, (double) std::abs (y));
    }
    ASSERT_LT (peak, 0.88) << "the soft clip would bend the output";
    const auto tail = renderMono (*e, (int) (0.02 * rate));
    ASSERT_GT (std::abs (tail.front()), 1e-7);
    for (std::size_t i = 0; i < tail.size(); ++i)
    {
        d += c / (1.0 - c) * (double) tail[i] / G;
        if (i % 97 == 0)
            EXPECT_NEAR (tail[i], -d * G, 0.02 * std::abs (d * G)) << i;
    }
}
