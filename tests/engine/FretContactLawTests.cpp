// The compliant fret contact of a hard-picked string against its law written
// out here: where the string ends up against the fret, the impulse every mode
// takes, the contact flag, the count and the clack of a new contact.
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;

struct ContactCase
{
    const char* name;
    double free, displaced, compliance; // depths in units of the fret's, and the compliance
    bool alreadyTouching;
};
} // namespace

TEST (FretContactLaw, ContactResolvesByItsLaw)
{
    const ContactCase cases[] = {
        { "no compliance", -3.0, -3.0, 1e-16, false },
        { "clear of the fret", -0.5, -0.2, 2e-3, false },
        { "free motion through the fret", -2.5, -0.5, 2e-3, false },
        { "only the string through", -0.8, -1.6, 2e-3, false },
        { "deep on both", -4.0, -3.0, 5e-2, true },
        { "grazing", -1.02, -0.9, 1e-4, false },
        { "pressed back", -3.0, -1.2, 8e-1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ScopedFlushDenormals ftz;
        EngineParameters params;
        params.ordinaryContactResistance = 0.4f;
        params.fretNoise = 0.5f;
        auto e = makeEngine (params);
        e->noteOn (45, 1.0f, 1, 1, false, normalPick);
        e->render (nullptr, nullptr, 1); // the contact terms are written while contact is active
        for (int i = 0; i < StringEngine::numTransients; ++i)
            while (e->getTransient (i).sounding())
                internals (*e).renderTransient (i);
        StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        ASSERT_TRUE (v->contact.compliantContact);
        v->contact.inFretContact = c.alreadyTouching;
        const auto before = std::make_unique<StringModes> (v->modes);
        const int events = v->contact.contactEvents;
        const std::uint32_t random = v->random;

        const double d = -v->contact.contactThreshold;
        // Depths in units of the fret's: -1 is the fret itself.
        const double threshold = v->contact.contactThreshold;
        const double freeDisplacement = c.free * threshold, displacement = c.displaced * threshold;
        const double K = c.compliance;
        internals (*e).resolveFretContact (*v, freeDisplacement, displacement, K);

        bool touching = false, moved = false;
        double impulse = 0.0;
        const double w = before->frequency[0] * 2.0 * pi / 48000.0;
        const double ee = d - freeDisplacement;
        if (K >= 1e-15 && (ee > 0.0 || d - displacement > 0.0))
        {
            const double g = v->contact.contactDamping / std::max (w, 1e-8) * K;
            double h = d - (g * freeDisplacement + displacement) / (g + 1.0);
            const double G = K / (g + 1.0);
            if (ee > 0.0 || h > 0.0)
            {
                const double Gs = 0.5 * G * v->contact.contactStiffness, l = Gs + 1.0, m = std::max (ee, 0.0);
                if (ee >= 0.0 && h - m * Gs >= 0.0)
                    h = (h - m * Gs) / l;
                else if (ee <= 0.0)
                    h = (std::sqrt (std::max ((ee + h) * (ee + h) - 4.0 * l * h * ee, 0.0)) + ee + h) / (2.0 * l);
                else
                    h = (h + m - std::sqrt (4.0 * Gs * m * m + (m - h) * (m - h))) / 2.0;
            }
            impulse = (d - h - displacement) / K;
            touching = h > 0.0;
            moved = true;
        }
        EXPECT_EQ (v->contact.inFretContact, touching);
        double largest = 0.0;
        for (int k = 0; k < v->modeCount; ++k)
        {
            const double dax = impulse * before->contactShape[k] * before->contactTermA[k];
            const double day = -impulse * before->contactShape[k] * before->contactTermB[k];
            EXPECT_NEAR (v->modes.ax[k], before->ax[k] + dax, 1e-12 * std::max (1e-6, std::abs (dax))) << "mode " << k + 1;
            EXPECT_NEAR (v->modes.ay[k], before->ay[k] + day, 1e-12 * std::max (1e-6, std::abs (day))) << "mode " << k + 1;
            largest = std::max (largest, std::abs (dax));
        }
        if (moved)
            EXPECT_GT (largest, 0.0);

        // A new contact counts and clacks.
        const bool onset = moved && ! c.alreadyTouching;
        EXPECT_EQ (v->contact.contactEvents, events + (onset ? 1 : 0));
        int clacks = 0;
        for (int i = 0; i < StringEngine::numTransients; ++i)
        {
            const auto& t = e->getTransient (i);
            if (! t.sounding())
                continue;
            ++clacks;
            EXPECT_EQ (t.type, NoiseTransient::fretNoise);
            EXPECT_EQ (t.length, (int) (0.0018 * 48000.0));
            EXPECT_EQ (t.random, xorshift32 (random));
            EXPECT_NEAR (t.amplitude, (double) 0.5f * 0.075 * std::min (1.0, std::sqrt (std::abs (impulse * w))), 1e-15);
            EXPECT_NEAR (t.lowCoefficient, 1.0 - std::exp (-2.0 * pi * (5500.0 * (0.07 * 1 + 0.48) + 2600.0) / 48000.0), 1e-14);
        }
        EXPECT_EQ (clacks, onset ? 1 : 0);
    }
}

// The simple contact of a hard pick without the compliant model: when the
// string at the fret moves down past it, every mode takes ay -= B x shape /
// harmonicRatio with B = -(1 + R) S v / N (v the velocity at the fret, N the
// contact norm; R = 0.06, S = 1), so the velocity there becomes -R v. Seen
// after the sample: v' = -sum ay harmonicRatio shape, B = -(1 + R) S v' /
// ((1 - (1 + R) S) N), and the clack's level fretNoise x 0.075 x min (1,
// sqrt (sqrt (N) |B|)).
TEST (FretContactLaw, SimpleContactBouncesWithItsRestitution)
{
    for (const int note : { 45, 52, 64 })
    {
        SCOPED_TRACE (note);
        ScopedFlushDenormals ftz;
        EngineParameters params;
        params.ordinaryPassiveContact = false;
        params.pickNoise = 0.0f;
        params.fretNoise = 0.5f;
        auto e = makeEngine (params);
        e->noteOn (note, 1.0f, 1, -1, false, normalPick);
        const StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        ASSERT_FALSE (v->contact.compliantContact);
        int bounces = 0;
        for (int i = 0; i < 4800 && bounces < 3; ++i)
        {
            const int events = v->contact.contactEvents;
            e->render (nullptr, nullptr, 1);
            if (v->contact.contactEvents == events)
                continue;
            ++bounces;
            const auto& m = v->modes;
            double after = 0.0;
            for (int k = 0; k < v->modeCount; ++k)
                after -= m.ay[k] * m.harmonicRatio[k] * m.contactShape[k];
            const double R = 0.06, S = 1.0, N = v->contact.contactNorm;
            const double B = -(1.0 + R) * S * after / ((1.0 - (1.0 + R) * S) * N);
            int clacks = 0;
            for (int t = 0; t < StringEngine::numTransients; ++t)
            {
                const auto& n = e->getTransient (t);
                if (! n.sounding() || n.type != NoiseTransient::fretNoise || n.length != (int) (0.0018 * 48000.0)
                    || n.remaining != n.length - 1)
                    continue;
                ++clacks;
                const double want = (double) params.fretNoise * 0.075 * std::min (1.0, std::sqrt (std::sqrt (N) * std::abs (B)));
                EXPECT_NEAR (n.amplitude, want, 1e-6 * want) << "sample " << i;
                EXPECT_LT (want, (double) params.fretNoise * 0.075) << "a level below the cap shows B";
            }
            EXPECT_EQ (clacks, 1) << "sample " << i;
        }
        EXPECT_GT (bounces, 0);
    }
}
