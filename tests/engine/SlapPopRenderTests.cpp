#include "SlapPopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace pg;
using test::bassStringConfig;
using test::makeModel;

namespace
{
constexpr double pi = 3.14159265358979323846;
constexpr int slap = SlapPopStringModel::slap, pop = SlapPopStringModel::pop;

double modeVelocity (const SlapPopMode& m) { return -m.decay * m.x - m.omega * m.y; }
} // namespace

TEST (SlapPopRender, FirstSampleIsSilentAndTheThumbActsAfterIt)
{
    // A pop starts displaced but at rest (zero up to rounding); a slap starts
    // with every mode at rest and moves only once the thumb has acted.
    auto p = makeModel (bassStringConfig(), pop);
    EXPECT_LT (std::abs (p->tick (1.0)), 1e-15);
    EXPECT_GT (std::abs (p->tick (1.0)), 1e-9);
    auto s = makeModel (bassStringConfig(), slap);
    EXPECT_EQ (s->tick (1.0), 0.0);
    EXPECT_NE (s->tick (1.0), 0.0);
}

TEST (SlapPopRender, ThumbForceIsARaisedCosinePulseWithinItsEnergy)
{
    auto m = makeModel (bassStringConfig(), slap);
    m->pulseLength = 4;
    m->pulseDuration = 4.0 / 48000.0;
    m->energyLimit = 1e9; // no limit: the whole pulse acts
    for (int n = 0; n < 6; ++n)
    {
        m->tick (1.0);
        const double expected = n < 4 ? (1.0 - std::cos (2.0 * pi * (n + 0.5) / 4.0)) * -m->pulseImpulse / m->pulseDuration
                                      : 0.0;
        EXPECT_NEAR (m->lastForce, expected, 1e-12 * std::abs (m->pulseImpulse / m->pulseDuration)) << n;
    }

    // The full blow: the injected energy stops at the limit.
    auto full = makeModel (bassStringConfig(), slap);
    for (int n = 0; n < full->pulseLength + 10; ++n)
    {
        full->tick (1.0);
        EXPECT_LE (full->injectedEnergy, full->energyLimit * (1.0 + 1e-12));
    }
    EXPECT_NEAR (full->injectedEnergy, full->energyLimit, 1e-9 * full->energyLimit);

    // A limit reached early: the rest of the pulse adds no energy.
    auto limited = makeModel (bassStringConfig(), slap);
    limited->energyLimit *= 0.05;
    for (int n = 0; n < 40; ++n)
        limited->tick (1.0);
    ASSERT_NEAR (limited->injectedEnergy, limited->energyLimit, 1e-12 * limited->energyLimit);
    for (int n = 40; n < limited->pulseLength; ++n)
    {
        limited->tick (1.0);
        EXPECT_NEAR (limited->injectedEnergy, limited->energyLimit, 1e-12 * limited->energyLimit);
    }
}

TEST (SlapPopRender, ContactsRunAtUpTo48kHzWhileHeld)
{
    for (auto [rate, every] : { std::pair { 48000.0, 1 }, { 44100.0, 1 }, { 96000.0, 2 } })
    {
        auto m = makeModel (bassStringConfig(), pop, 1.0, rate);
        ASSERT_EQ (m->fretContactCount, 3);
        for (int i = 0; i < 20; ++i)
            m->tick (1.0);
        EXPECT_EQ (m->contactRoundRobin, 20 / every) << rate;
    }

    // A default pop hits the frets within 20 ms; after the release no new contact starts.
    auto m = makeModel (bassStringConfig(), pop);
    for (int i = 0; i < 960; ++i)
        m->tick (1.0);
    EXPECT_GE (m->contactEvents, 1);
    m->releaseDecay = std::exp (-std::log (1000.0) / (0.04 * 48000.0));
    const int events = m->contactEvents, evaluations = m->contactRoundRobin;
    for (int i = 0; i < 4800; ++i)
        m->tick (1.0);
    EXPECT_EQ (m->contactEvents, events);
    EXPECT_EQ (m->contactRoundRobin, evaluations);
}

TEST (SlapPopRender, DampingMovesToTheEngineLawBetween25And80Ms)
{
    auto m = makeModel (bassStringConfig(), pop);
    for (int k = 0; k < m->modeCount; ++k)
        m->modes[k].targetDecay = m->modes[k].initialDecay + 50.0;
    for (int n = 0; n < 1200; ++n)
        m->tick (1.0);
    for (int k = 0; k < m->modeCount; ++k)
        ASSERT_EQ (m->modes[k].decay, m->modes[k].initialDecay);

    // Across every change the modal velocity carries on: one step with the
    // change-over ends where one step at the old decay would, up to the decay
    // of that single sample (without the correction the velocity would jump by
    // the decay change times the displacement).
    double worst = 0.0;
    for (int n = 1200; n < 3840; ++n)
    {
        if (n % 16 == 0)
        {
            auto held = std::make_unique<SlapPopStringModel> (*m);
            for (int k = 0; k < held->modeCount; ++k)
                held->modes[k].initialDecay = held->modes[k].targetDecay = held->modes[k].decay;
            held->tick (1.0);
            auto changed = std::make_unique<SlapPopStringModel> (*m);
            changed->tick (1.0);
            for (int k = 0; k < 8; ++k)
            {
                const auto& h = held->modes[k];
                const double size = h.omega * std::hypot (h.x, h.y);
                worst = std::max (worst, std::abs (modeVelocity (changed->modes[k]) - modeVelocity (h)) / size);
            }
        }
        m->tick (1.0);
    }
    EXPECT_LT (worst, 1e-4);
    m->tick (1.0); // sample 3840, 80 ms: the engine's law from here on
    for (int k = 0; k < m->modeCount; ++k)
        EXPECT_EQ (m->modes[k].decay, m->modes[k].targetDecay);
}

TEST (SlapPopRender, StaysFiniteForEveryPickupPairAndFallsSilentAfterRelease)
{
    for (int b = 0; b <= 6; ++b)
        for (int n = 0; n <= 6; ++n)
        {
            SlapPopConfig c = bassStringConfig();
            c.pickupTypeBridge = b;
            c.pickupTypeNeck = n;
            c.pickupBlend = 0.5;
            auto m = makeModel (c, (b + n) % 2 == 0 ? slap : pop);
            double peak = 0.0;
            for (int i = 0; i < 12000; ++i)
            {
                const double y = m->tick (1.0);
                ASSERT_TRUE (std::isfinite (y)) << b << " " << n;
                peak = std::max (peak, std::abs (y));
            }
            EXPECT_LT (peak, 1.0);
            if (b != 6 || n != 6)
                EXPECT_GT (peak, 1e-4) << b << " " << n;
            else
                EXPECT_EQ (peak, 0.0);
        }

    auto m = makeModel (bassStringConfig(), slap);
    for (int i = 0; i < 10 * 48000; ++i)
        ASSERT_TRUE (std::isfinite (m->tick (1.0)));
    m->releaseDecay = std::exp (-std::log (1000.0) / (0.04 * 48000.0));
    m->stopContacts();
    double tail = 0.0;
    for (int i = 0; i < 48000; ++i)
        tail = std::abs (m->tick (1.0));
    EXPECT_LT (tail, 1e-9);
}
