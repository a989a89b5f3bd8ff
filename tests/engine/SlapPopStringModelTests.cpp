#include "SlapPopTestSupport.h"
#include "engine/common/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>

using namespace pg;
using test::bassStringConfig;
using test::makeModel;

namespace
{
using units::pi;
constexpr int slap = SlapPopStroke::slap, pop = SlapPopStroke::pop;

bool sameModes (const SlapPopStringModel& a, const SlapPopStringModel& b)
{
    return a.modeCount == b.modeCount && std::memcmp (&a.modes, &b.modes, sizeof (a.modes)) == 0;
}
} // namespace

TEST (SlapPopModel, PopExcitationAndContactPoints)
{
    const SlapPopConfig c = bassStringConfig();
    auto p = makeModel (c, pop, 1.0);
    EXPECT_EQ (p->pluckAmplitude, 0.002);
    EXPECT_NEAR (p->contactPoint, 0.095 / 0.8636, 1e-12);
    EXPECT_EQ (p->pulseLength, 0);
    // The string starts at rest: every mode's velocity is zero.
    for (int k = 0; k < p->modeCount; ++k)
        EXPECT_NEAR (-p->modes[k].decay * p->modes[k].x - p->modes[k].omega * p->modes[k].y, 0.0, 1e-15);

    // Velocity 0 counts as 1/127.
    auto quiet = makeModel (c, pop, 0.0);
    EXPECT_NEAR (quiet->pluckAmplitude, 0.002 * std::pow (1.0 / 127.0, 1.5), 1e-18);

    auto s = makeModel (c, slap, 1.0);
    EXPECT_NEAR (s->contactPoint, 0.145 / 0.8636, 1e-12);
    EXPECT_EQ (s->pluckAmplitude, 0.0);
    for (int k = 0; k < s->modeCount; ++k)
        EXPECT_TRUE (s->modes[k].x == 0.0 && s->modes[k].y == 0.0);
}

TEST (SlapPopModel, ThumbBlowAndFretContactsFromTheConfiguration)
{
    // Reference values from an independent evaluation of the set-up formulas.
    struct Case
    {
        int technique;
        double velocity, rate;
        int pulseLength, contacts;
        double impulse, energy;
    };
    const Case cases[] = {
        { slap, 1.0, 48000.0, 85, 2, 0.00428386114112126, 0.0029379017131886966 },
        { slap, 0.0, 48000.0, 88, 0, 3.068190867715445e-06, 1.4586970310960833e-09 },
        { slap, 0.5, 48000.0, 86, 0, 0.0015272901965692031, 0.0003693499974483987 },
        { slap, 1.0, 44100.0, 78, -1, -1.0, -1.0 },
        { pop, 1.0, 48000.0, 0, 3, 0.0, 0.0 },
        { pop, 0.5, 48000.0, 0, 0, 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        auto m = makeModel (bassStringConfig(), c.technique, c.velocity, c.rate);
        SCOPED_TRACE (testing::Message() << "technique " << c.technique << " velocity " << c.velocity);
        EXPECT_EQ (m->pulseLength, c.pulseLength);
        if (c.contacts >= 0)
            EXPECT_EQ (m->fretContactCount, c.contacts);
        if (c.impulse >= 0.0)
        {
            EXPECT_NEAR (m->pulseImpulse, c.impulse, 1e-6 * c.impulse);
            EXPECT_NEAR (m->energyLimit, c.energy, 1e-6 * c.energy);
        }
    }

    // The pop reaches frets 1 .. 7 above: contacts spread over frets 1, 4 and 7.
    auto p = makeModel (bassStringConfig(), pop, 1.0);
    EXPECT_EQ (p->contactFret[0], 1);
    EXPECT_EQ (p->contactFret[1], 4);
    EXPECT_EQ (p->contactFret[2], 7);
    EXPECT_NEAR (p->contactClearance[1], 2.0 * 0.002 * (1.0 - std::pow (2.0, -4.0 / 12.0)), 1e-15);
    EXPECT_NEAR (p->fretContactStiffness, 1e7, 1e-6);

    // The thumb's blow lasts at least 4 samples, however short the contact.
    SlapPopConfig light = bassStringConfig();
    light.handMass = 1e-6;
    EXPECT_EQ (makeModel (light, slap, 1.0, 8000.0)->pulseLength, 4);

    // No contacts on a fretless neck.
    SlapPopConfig fretless = bassStringConfig();
    fretless.fretContacts = false;
    EXPECT_EQ (makeModel (fretless, pop, 1.0)->fretContactCount, 0);
}

TEST (SlapPopModel, ModesStopBelowTheBandEdge)
{
    SlapPopConfig c = bassStringConfig();
    EXPECT_EQ (makeModel (c, pop)->modeCount, 96);
    c.fundamental = 530.0;
    c.inharmonicity = 0.0;
    // The 40th partial (21200 Hz) reaches 0.48 x 44100 = 21168 Hz.
    EXPECT_EQ (makeModel (c, pop, 1.0, 44100.0)->modeCount, 39);
}

TEST (SlapPopModel, OutputGainFallsTowardsTheHighFrets)
{
    SlapPopConfig c = bassStringConfig();
    for (auto [fret, gain] : { std::pair { 0.0, 1.0 }, { 12.0, 0.8413951416451951 }, { 24.0, 0.5011872336272722 },
                               { 30.0, 0.5011872336272722 } })
    {
        c.fretPosition = fret;
        EXPECT_NEAR (makeModel (c, slap)->outputGain, gain, 1e-12) << fret;
    }
}

TEST (SlapPopModel, InvalidConfigurationsAreRefused)
{
    using Change = std::function<void (SlapPopConfig&, double&, int&, double&)>;
    const Change changes[] = {
        [] (SlapPopConfig& c, double&, int&, double&) { c.fretClearance = 0.00005; },
        [] (SlapPopConfig&, double& rate, int&, double&) { rate = 7999.0; },
        [] (SlapPopConfig&, double& rate, int&, double&) { rate = std::nan (""); },
        [] (SlapPopConfig&, double&, int& string, double&) { string = 8; },
        [] (SlapPopConfig&, double&, int&, double& v) { v = std::nan (""); },
        [] (SlapPopConfig&, double&, int&, double& v) { v = 1.0001; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.modeCount = 0; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.modeCount = 129; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.contactPosition = 1.2; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.decayTime = 0.04; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.pickupBlend = std::nan (""); },
        // The string's geometry: every later division relies on it.
        [] (SlapPopConfig& c, double&, int&, double&) { c.vibratingLength = 0.0; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.fundamental = -1.0; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.modalMass = 0.0; },
        [] (SlapPopConfig& c, double&, int&, double&) { c.inharmonicity = std::nan (""); },
    };
    auto m = std::make_unique<SlapPopStringModel>();
    int index = 0;
    for (const auto& change : changes)
    {
        SlapPopConfig c = bassStringConfig();
        double rate = 48000.0, velocity = 0.8;
        int string = 0;
        change (c, rate, string, velocity);
        try
        {
            m->init (c, rate, 28, string, velocity, pop);
            ADD_FAILURE() << "case " << index << " was accepted";
        }
        catch (const std::invalid_argument& e)
        {
            EXPECT_STREQ (e.what(), "invalid render configuration") << index;
        }
        EXPECT_FALSE (m->tryInit (c, rate, 28, string, velocity, pop)) << index;
        EXPECT_EQ (m->modeCount, 0);
        EXPECT_EQ (m->tick (1.0), 0.0);
        ++index;
    }
}

TEST (SlapPopModel, VariationIsReproducibleAndSeeded)
{
    // Seed 0 turns every variation off: the same notes as any seed with no spread.
    SlapPopConfig c = bassStringConfig();
    auto a = makeModel (c, pop, 0.9);
    SlapPopConfig unspread = c;
    unspread.variationSeed = 7;
    unspread.positionVariation = unspread.amplitudeVariation = unspread.timeVariation = unspread.widthVariation = 0.0;
    EXPECT_TRUE (sameModes (*a, *makeModel (unspread, pop, 0.9)));

    // Seed 1: the first uniform of the generator is 0.9943696164605309 (two
    // words, the first giving the low bits), which moves the contact point.
    c.variationSeed = 1;
    c.positionVariation = 0.002;
    auto s = makeModel (c, slap, 1.0);
    EXPECT_NEAR (s->contactPoint, (0.145 + 0.9943696164605309 * 0.002) / 0.8636, 1e-12);

    auto p1 = makeModel (c, pop, 0.9);
    auto p2 = makeModel (c, pop, 0.9);
    EXPECT_TRUE (sameModes (*p1, *p2));
    EXPECT_FALSE (sameModes (*p1, *a));
    c.variationSeed = 2;
    EXPECT_FALSE (sameModes (*makeModel (c, pop, 0.9), *p1));
}

TEST (SlapPopModel, PitchBendScalesEveryModeUpToTheCap)
{
    SlapPopConfig c = bassStringConfig();
    c.fundamental = 300.0;
    auto m = makeModel (c, pop);
    const double cap = 0.48 * 2.0 * pi * 48000.0;
    m->setPitchBend (12.0);
    int capped = 0;
    for (int k = 0; k < m->modeCount; ++k)
    {
        const auto& mode = m->modes[k];
        if (2.0 * mode.baseOmega < cap)
            EXPECT_NEAR (mode.omega, 2.0 * mode.baseOmega, 1e-9 * mode.baseOmega);
        else
        {
            EXPECT_EQ (mode.omega, cap);
            EXPECT_EQ (mode.outputWeight, 0.0);
            ++capped;
        }
    }
    EXPECT_GT (capped, 0);

    auto before = std::make_unique<SlapPopStringModel> (*m);
    m->setPitchBend (12.0);
    EXPECT_EQ (std::memcmp (before.get(), m.get(), sizeof (SlapPopStringModel)), 0);
}

TEST (SlapPopModel, RetuneKeepsTheVibrationAndEndsContacts)
{
    auto m = makeModel (bassStringConfig(), slap);
    for (int i = 0; i < 200; ++i)
        m->tick (1.0);
    auto before = std::make_unique<SlapPopStringModel> (*m);
    // Two frets up.
    const double L = 0.8636 * std::pow (2.0, -2.0 / 12.0);
    m->retune (L, 41.2034 * std::pow (2.0, 2.0 / 12.0), 1.2e-4, 0.0137, 2.0);
    EXPECT_FALSE (m->fretContactsEnabled);
    EXPECT_EQ (m->pulseLength, 0);
    EXPECT_EQ (m->sensitivityRampSamples, 144);
    for (int k = 0; k < m->modeCount; ++k)
    {
        // Displacement and decay carry on; y follows the new frequency so that
        // the velocity omega y does too.
        EXPECT_EQ (m->modes[k].x, before->modes[k].x);
        EXPECT_EQ (m->modes[k].decay, before->modes[k].decay);
        EXPECT_NEAR (m->modes[k].omega * m->modes[k].y, before->modes[k].omega * before->modes[k].y,
                     1e-12 * std::abs (before->modes[k].omega * before->modes[k].y));
    }
    EXPECT_NEAR (m->modes[0].omega, 2.0 * pi * 41.2034 * std::pow (2.0, 2.0 / 12.0), 1e-6);
}

TEST (SlapPopModel, PickupSensitivityFollowsTheCoilsPlaceAndApertures)
{
    // The mode shape sin(n pi s / L) averaged over an aperture of width w at c.
    const double L = 0.8636;
    const auto aperture = [L] (double w, double c, double n)
    {
        const double lo = std::max (c - 0.5 * w, 0.0), hi = std::min (c + 0.5 * w, L);
        return (std::cos (n * pi * lo / L) - std::cos (n * pi * hi / L)) * L / (n * pi * w);
    };
    struct Case
    {
        const char* name;
        int type, string, strings;
        double offset, width, apart; // apart: distance of the two apertures' centres, 0 for one
    };
    const Case cases[] = {
        { "single coil", 0, 1, 4, 0.0, 0.012, 0.0 },
        { "slanted, lowest string", 1, 0, 4, 0.006, 0.012, 0.0 },
        { "slanted, third of four", 1, 2, 4, 0.002, 0.012, 0.0 },
        { "slanted, highest string", 1, 3, 4, 0.0, 0.012, 0.0 },
        { "humbucker", 2, 1, 4, 0.0, 0.0065, 0.018 },
        { "split coil, low half", 3, 1, 4, -0.006, 0.01, 0.0 },
        { "split coil, high half", 3, 2, 4, 0.006, 0.01, 0.0 },
        { "split coil, middle of five", 3, 2, 5, -0.006, 0.01, 0.0 },
        { "wide single coil", 4, 0, 4, 0.0, 0.012, 0.0 },
        { "MM", 5, 3, 4, 0.0, 0.0085, 0.024 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlapPopConfig k = bassStringConfig();
        k.pickupTypeBridge = k.pickupTypeNeck = c.type;
        k.stringIndex = c.string;
        k.stringCount = c.strings;
        auto m = std::make_unique<SlapPopStringModel>();
        m->init (k, 48000.0, 28, c.string, 1.0, pop);
        for (bool neck : { false, true })
        {
            const double centre = (neck ? k.neckPickupPosition : k.bridgePickupPosition) + c.offset;
            for (int n = 1; n <= 40; ++n)
            {
                const double expected = c.apart == 0.0 ? aperture (c.width, centre, n)
                                                       : 0.5 * (aperture (c.width, centre - 0.5 * c.apart, n)
                                                                + aperture (c.width, centre + 0.5 * c.apart, n));
                ASSERT_NEAR (m->pickupSensitivity (n, neck), expected, 1e-12) << "mode " << n << (neck ? " neck" : " bridge");
            }
        }
    }
    SlapPopConfig off = bassStringConfig();
    off.pickupTypeBridge = 6;
    EXPECT_EQ (makeModel (off, pop)->pickupSensitivity (3, false), 0.0);
}
