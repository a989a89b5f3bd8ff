#include "SlapPopTestSupport.h"
#include "engine/common/Units.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace pg;
using test::bassStringConfig;
using test::makeModel;

namespace
{
using units::pi;
constexpr int slap = SlapPopStroke::slap, pop = SlapPopStroke::pop;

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

// ---------------------------------------------------------------- fret contact law

namespace
{
// A held pop at full strength on a brighter string, so that the top modes lie
// in the band fade of the contact shapes. The string's motion is placed in
// mode 1 alone, so that at the first contact point (one fret above) it has a
// chosen penetration past the fret top and approach speed.
class SlapPopContactLaw : public testing::Test
{
protected:
    static constexpr double rate = 48000.0;
    static constexpr int contacts = 3;

    void SetUp() override
    {
        config = bassStringConfig();
        config.fundamental = 100.0;
        model = makeModel (config, pop, 1.0, rate);
        ASSERT_EQ (model->fretContactCount, contacts);
    }

    // Shape of the first contact (one fret above the fretting point) at mode j.
    double shape (int j) const
    {
        const double r = std::pow (2.0, -1.0 / 12.0);
        const double f = test::modeOmega (*model, j) / (2.0 * pi);
        const double top = 0.48 * rate / contacts, band = 0.12 * rate / contacts;
        const double t = std::clamp ((top - f) / band, 0.0, 1.0);
        return std::sin (r * pi * (double) (j + 1)) * t * t * (3.0 - 2.0 * t);
    }

    void place (double penetration, double approach)
    {
        test::stillAllModes (*model);
        const double clearance = 2.0 * config.fretClearance * (1.0 - std::pow (2.0, -1.0 / 12.0));
        test::setModeMotion (*model, 0, (-clearance - penetration) / shape (0), -approach / shape (0));
    }

    // The impulse of one contact evaluation: the string's effective mass at the
    // point meets a spring-damper fret with restitution from the damping; the
    // softening keeps a grazing touch gentle.
    double expectedImpulse (double p, double a) const
    {
        if (! (p > 0.0 && a > 0.0))
            return 0.0;
        double S = 0.0;
        for (int j = 0; j < model->modeCount; ++j)
            S += shape (j) * shape (j);
        const double me = config.modalMass / S;
        const double K = config.techniqueStiffnessScale * config.fretStiffness * config.fretContactScale
                         * config.popContactScale * config.popContactScale;
        const double D = std::sqrt (config.techniqueStiffnessScale) * config.fretDamping * config.fretContactScale
                         * config.popContactScale;
        const double e = 1.0 / (1.0 + D / (2.0 * std::sqrt (K * me)));
        const double jMax = (1.0 + e) * me * a;
        const double X = (K * p + D * a) * (contacts / rate) * p / (p + config.contactSoftening) / jMax;
        return (1.0 - std::exp (-X)) * jMax;
    }

    SlapPopConfig config;
    std::unique_ptr<SlapPopStringModel> model;
};
} // namespace

TEST_F (SlapPopContactLaw, ImpulseFollowsTheLawAndTheContactShape)
{
    struct Case
    {
        const char* name;
        double penetration, approach;
    };
    const Case cases[] = {
        { "grazing, stiffness and damping alike", 1e-6, 3.0 },  // softened to 2 %, X small
        { "half softened", 5e-5, 1.0 },
        { "deep: the full bounce", 1e-3, 0.5 },                 // X large: J = jMax
        { "above the fret", -1e-5, 3.0 },
        { "leaving the fret", 1e-4, -1.0 },
    };
    int fading = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SetUp();
        place (c.penetration, c.approach);
        std::vector<double> before;
        for (int j = 0; j < model->modeCount; ++j)
            before.push_back (test::modeVelocity (*model, j));
        model->updateContact();
        // Each mode's velocity changes by J x its shape at the point / modal mass.
        const double J = expectedImpulse (c.penetration, c.approach);
        const double scale = std::max (J, 1e-12) / config.modalMass;
        for (int j = 0; j < model->modeCount; ++j)
        {
            ASSERT_NEAR (test::modeVelocity (*model, j) - before[(std::size_t) j], J * shape (j) / config.modalMass,
                         1e-9 * scale)
                << "mode " << j;
            fading += shape (j) != 0.0 && std::abs (shape (j)) < 0.9 * std::abs (std::sin (std::pow (2.0, -1.0 / 12.0) * pi * (j + 1)));
        }
    }
    EXPECT_GT (fading, 0); // the string reaches into the band fade
}

TEST_F (SlapPopContactLaw, OnlyContactOnsetsCountAsEvents)
{
    // One round evaluates every contact point once.
    const auto round = [this] (double penetration, double approach)
    {
        for (int i = 0; i < contacts; ++i)
        {
            place (penetration, approach);
            model->updateContact();
        }
        return model->contactEvents;
    };
    const int first = round (1e-4, 1.0);
    ASSERT_GE (first, 1);
    EXPECT_EQ (round (1e-4, 1.0), first); // still touching: no new contact
    EXPECT_EQ (round (-1e-3, -1.0), first); // away from every fret
    EXPECT_EQ (round (1e-4, 1.0), 2 * first); // and back
}

// ---------------------------------------------------------------- dynamics stage

TEST (SlapPopRender, DynamicsStageCompressesByTheMeasuredLevel)
{
    // A slap string without losses or contacts, its thumb's blow ended by a
    // retune to the same string, sounds one mode (1650 Hz) with a chosen
    // bridge voltage. Each case compares two such models; the second never
    // compresses.
    struct Side
    {
        double compression = 0.25, slapGainDb = -6.0, blend = 0.0, retuneFret = 0.0;
        int neckType = 0;
    };
    struct Case
    {
        const char* name;
        double level; // peak bridge voltage after the technique gain of the first model
        Side tested, reference;
        double expectedRatio;
    };
    // Gain reduction at a measured level: a peak compressor from 0.18 with a
    // soft knee 0.12 wide.
    const auto reduction = [] (double level)
    {
        double over = std::max (level - 0.18, 0.0);
        over = over < 0.12 ? over * over / 0.24 : over - 0.06;
        return 0.25 * 0.85 * over / level;
    };
    const Side plain { 0.0 };
    const Case cases[] = {
        { "below the threshold", 0.1, {}, plain, 1.0 },
        { "in the soft knee", 0.27, {}, plain, 1.0 - reduction (0.27) },
        { "above the knee", 0.5, {}, plain, 1.0 - reduction (0.5) },
        // With the blend at 0.75 the bridge counts at half its level.
        { "level measured through the blend", 0.54, { 0.25, -6.0, 0.75, 0.0, 6 }, { 0.0, -6.0, 0.75, 0.0, 6 },
          1.0 - reduction (0.27) },
        { "technique gain", 0.1, { 0.0, 0.0 }, plain, std::pow (10.0, 6.0 / 20.0) },
        { "output gain after a retune to fret 24", 0.1, { 0.0, -6.0, 0.0, 24.0 }, plain, std::pow (10.0, -6.0 / 20.0) },
    };
    constexpr int mode = 39;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        double peak[2] {};
        const double drive = c.level / std::pow (10.0, c.tested.slapGainDb / 20.0); // before the technique gain
        for (int side = 0; side < 2; ++side)
        {
            const Side& s = side == 0 ? c.tested : c.reference;
            SlapPopConfig k = bassStringConfig();
            k.highLoss = k.brightnessLoss = 0.0;
            k.decayTime = 60.0;
            k.fretContacts = false;
            k.compression = s.compression;
            k.slapGainDb = s.slapGainDb;
            k.pickupBlend = s.blend;
            k.pickupTypeNeck = s.neckType;
            auto m = makeModel (k, slap);
            m->retune (k.vibratingLength, k.fundamental, k.inharmonicity, k.modalMass, s.retuneFret);
            ASSERT_EQ (m->pulseLength, 0);
            test::stillAllModes (*m);
            test::setModeMotion (*m, mode, 0.0, drive / m->pickupSensitivity (mode + 1, false));
            for (int i = 0; i < 1440; ++i)
                m->tick (1.0);
            for (int i = 0; i < 480; ++i)
                peak[side] = std::max (peak[side], std::abs (m->tick (1.0)));
        }
        ASSERT_GT (peak[1], 0.0);
        EXPECT_NEAR (peak[0] / peak[1], c.expectedRatio, 0.1 * std::abs (1.0 - c.expectedRatio) + 1e-9);
    }
}

// The pickup sums and the dynamics stage sample by sample, from the modes' motion before each
// tick: eb = sum of mode velocity x bridge sensitivity (en with the neck's),
// a pop's low band taken out as eb -= (1 - popLowKeep) x low-passed eb, both
// times the technique gain; level lv = max (|en| min (2 blend, 1), |eb| min
// (2 (1 - blend), 1)); levelPeak = max (levelPeak x e^(-1 / 0.04 F), lv);
// over = max (levelPeak - 0.18, 0), over^2 / 0.24 below 0.12, else over -
// 0.06; target tr = compression x 0.85 x over / levelPeak; the reduction
// moves to it with 0.15 ms attack and 5 ms release coefficients.
TEST (SlapPopRender, GainReductionFollowsTheLevelAndTheKneeSampleBySample)
{
    struct Case
    {
        const char* name;
        int technique;
        double peak; // the drive's velocity after the sensitivity of the pickup the blend favours
        double compression, blend, gainDb, rate;
        int neckType;
        bool everyMode = false; // every mode moving, muted by a palm, some in the band-edge fade
    };
    const Case cases[] = {
        { "below the threshold", slap, 0.12, 0.25, 0.0, -6.0, 48000.0, 6 },
        { "in the knee", slap, 0.5, 0.25, 0.0, -6.0, 48000.0, 6 },
        { "at the knee's end", slap, 0.63, 1.0, 0.0, -6.0, 48000.0, 6 },   // levels 0.30 .. 0.33
        { "above the knee", slap, 1.4, 0.6, 0.0, -3.0, 44100.0, 6 },
        { "neck through the blend", slap, 1.0, 0.5, 0.8, -6.0, 48000.0, 0 },
        { "neck alone", slap, 0.8, 0.5, 1.0, -6.0, 48000.0, 1 },
        { "even blend", pop, 1.2, 0.25, 0.5, -4.0, 96000.0, 4 },
        { "pop low band", pop, 0.9, 0.8, 0.1, 0.0, 48000.0, 2 },
        { "muted, every mode", slap, 0.02, 0.5, 0.3, -6.0, 8000.0, 0, true },
    };
    constexpr int mode = 39;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlapPopConfig k = bassStringConfig();
        k.highLoss = k.brightnessLoss = 0.0;
        k.decayTime = 60.0;
        k.fretContacts = false;
        k.compression = c.compression;
        k.slapGainDb = k.popGainDb = c.gainDb;
        k.pickupBlend = c.blend;
        k.pickupTypeNeck = c.neckType;
        auto m = makeModel (k, c.technique, 1.0, c.rate);
        m->retune (k.vibratingLength, k.fundamental, k.inharmonicity, k.modalMass, 0.0);
        test::stillAllModes (*m);
        if (c.everyMode)
        {
            m->setPitchBend (1.5); // the top modes move into the band-edge fade
            for (int j = 0; j < m->modeCount; ++j)
            {
                test::setModeMotion (*m, j, 0.0, c.peak * (1.0 + 0.1 * (j % 7)));
                m->modes[j].muteFactor = 0.99995 - 1e-6 * j;
            }
        }
        else
            test::setModeMotion (*m, mode, 0.0, c.peak / m->pickupSensitivity (mode + 1, c.blend > 0.5));
        for (int i = 0; i < (int) (0.03 * c.rate); ++i) // the sensitivity ramp runs out
            m->tick (1.0);

        const double F = c.rate;
        const double gain = std::pow (10.0, c.gainDb / 20.0), keep = c.technique == pop ? 1.0 - k.popLowKeep : 0.0;
        const double lowPass = 1.0 - std::exp (-2.0 * pi * k.dynamicsLowPassHz / F);
        const double release = std::exp (-1.0 / (0.04 * F));
        const double attack = 1.0 - std::exp (-1.0 / (0.00015 * F)), fall = 1.0 - std::exp (-1.0 / (0.005 * F));
        double bridgeLow = m->bridgeLowPass, neckLow = m->neckLowPass, peak = m->levelPeak, reduction = m->gainReduction;
        double most = 0.0;
        for (int i = 0; i < (int) (0.04 * F); ++i)
        {
            double eb = 0.0, en = 0.0;
            for (int j = 0; j < m->modeCount; ++j)
            {
                const auto& md = m->modes[j];
                const double v = modeVelocity (md) * md.outputWeight;
                eb += v * md.bridgeSensitivity;
                en += v * md.neckSensitivity;
            }
            bridgeLow += (eb - bridgeLow) * lowPass;
            neckLow += (en - neckLow) * lowPass;
            eb = (eb - keep * bridgeLow) * gain;
            en = (en - keep * neckLow) * gain;
            const double level = std::max (std::abs (en) * std::min (2.0 * c.blend, 1.0),
                                           std::abs (eb) * std::min (2.0 * (1.0 - c.blend), 1.0));
            peak = std::max (peak * release, level);
            double over = std::max (peak - 0.18, 0.0);
            over = over < 0.12 ? over * over / 0.24 : over - 0.06;
            const double target = peak > 0.0 ? c.compression * 0.85 * over / peak : 0.0;
            reduction += (target - reduction) * (target > reduction ? attack : fall);
            most = std::max (most, reduction);

            m->tick (1.0);
            ASSERT_NEAR (m->levelPeak, peak, 1e-12 * peak) << "sample " << i;
            ASSERT_NEAR (m->gainReduction, reduction, 1e-12 * std::max (reduction, 1e-3)) << "sample " << i;
        }
        if (c.peak > 0.4)
            EXPECT_GT (most, 0.0) << "the case reaches the compressor";
        if (c.everyMode)
            EXPECT_LT (m->modes[m->modeCount - 1].outputWeight, 1.0);
    }
}
