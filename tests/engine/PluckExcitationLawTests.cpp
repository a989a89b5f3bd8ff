// How a picked string starts, against the excitation law written out here: the
// pluck spectrum (shape, width roll-off, tone corner, velocity law, hardness),
// the random character, the pick release, the contact constants and the mute
// techniques, for guitar and bass set-ups.
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;
// Exponent of a 60 dB fall: a level times exp (-ln1000 t / T) is a thousandth of itself after T
// seconds.
const double ln1000 = std::log (1000.0);

double clampTo (double x, double lo, double hi) { return std::min (hi, std::max (lo, x)); }

struct PluckCase
{
    const char* name;
    int range, stringCount, string, note;
    float velocity, brightness, variation, pluckMin, pluckMax;
    int articulation;
    double rate;
    bool fretless;
};

void expectRelative (double got, double want, double tolerance, const char* what, int k = -1)
{
    // With want at 0 the 1e-300 floor asks for a practically exact match. k counts from 0 but is
    // printed from 1, and -1 leaves the mode out of the message.
    EXPECT_NEAR (got, want, tolerance * std::max (std::abs (want), 1e-300)) << what << (k >= 0 ? " mode " : "")
                                                                           << (k >= 0 ? std::to_string (k + 1) : "");
}
} // namespace

TEST (PluckExcitationLaw, ModesAndVoiceFieldsFollowThePluck)
{
    // The velocities lie on both sides of 0.82, where hardness begins, and the set-ups reach the
    // mute, fretless, bass and single-string branches below.
    const PluckCase cases[] = {
        { "soft guitar pick", 0, 6, 0, 40, 0.5f, 0.7f, 0.0f, 0.2f, 0.2f, normalPick, 48000.0, false },
        { "hard guitar pick", 0, 6, 1, 50, 1.0f, 0.45f, 0.13f, 0.1f, 0.17f, normalPick, 48000.0, false },
        { "just hard", 0, 6, 3, 62, 0.9f, 0.9f, 0.4f, 0.08f, 0.3f, normalPick, 44100.0, false },
        { "light mute", 0, 6, 2, 55, 0.85f, 0.3f, 0.0f, 0.13f, 0.13f, lightMute, 48000.0, false },
        { "heavy mute top string", 0, 6, 5, 70, 0.95f, 1.0f, 0.2f, 0.12f, 0.14f, heavyMute, 96000.0, false },
        { "medium mute fretless", 0, 6, 4, 64, 1.0f, 0.6f, 0.1f, 0.15f, 0.2f, mediumMute, 48000.0, true },
        { "bass pick", 2, 4, 0, 31, 0.7f, 0.5f, 0.0f, 0.1f, 0.17f, normalPick, 48000.0, false },
        { "hard bass pick", 2, 5, 3, 48, 1.0f, 0.2f, 0.3f, 0.1f, 0.25f, normalPick, 48000.0, false },
        { "one string", 0, 1, 0, 52, 0.92f, 0.7f, 0.0f, 0.1f, 0.17f, normalPick, 48000.0, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineParameters params;
        params.guitarRange = c.range;
        params.stringCount = c.stringCount;
        params.woundMask = c.range == 2 ? 31u : 7u;
        params.brightness = c.brightness;
        params.variation = c.variation;
        params.pluckMin = c.pluckMin;
        params.pluckMax = c.pluckMax;
        params.fretless = c.fretless;
        params.ordinaryContactStiffness = 9000.0f;
        params.ordinaryContactResistance = 0.25f;
        params.ordinaryContactCycles = 5.0f;
        params.ordinaryContactSeconds = 0.04f;
        auto e = makeEngine (params, c.rate);
        const double F = c.rate, v = c.velocity, b = c.brightness, var = c.variation;
        const bool bass = c.range == 2;
        // Both seeds are worked out before noteOn, from the engine state the note will start with.
        const std::uint32_t pluckDraw = xorshift32 (e->getRandomB());
        const std::uint32_t r0 = internals (*e).nextRandom (c.note, c.velocity, c.string, 374761393u);
        e->noteOn (c.note, c.velocity, 1, c.string, false, c.articulation);
        const StringVoice* voice = firstActiveVoice (*e);
        ASSERT_NE (voice, nullptr);
        ASSERT_EQ (voice->identity.articulation, c.articulation);
        ASSERT_FALSE (voice->usesSlapPop);

        // The random character.
        const std::uint32_t K = xorshift32 (r0), L = xorshift32 (K);
        // One xorshift chain runs through the whole pluck: detune, polarisation, beta, then two
        // draws for each mode. Adding, dropping or swapping a draw shifts every value after it.
        std::uint32_t S = xorshift32 (L);
        // The span is subtracted in float before widening, because the rounding of 0.17f - 0.1f
        // would show at a tolerance of 1e-15.
        const double pp = (double) c.pluckMin + (double) (c.pluckMax - c.pluckMin) * unitFromBits (pluckDraw);
        expectRelative (voice->excitation.pluckPosition, pp, 1e-15, "pluck position");
        EXPECT_NEAR (voice->excitation.detuneCents, (2.0 * unitFromBits (K) - 1.0) * var * 0.55, 1e-15);
        EXPECT_NEAR (voice->excitation.polarisationRatio,
                     1.0 + (unitFromBits (L) * 0.4 + 0.8) * (var * 2e-4 + 5.5e-5), 1e-15);
        const double beta = 0.13 + 0.05 * unitFromBits (S);

        // Hardness, onset, pick release.
        const double t = clampTo ((v - 0.82) / 0.18, 0.0, 1.0);
        // Smoothstep from 0 at velocity 0.82 to 1 at full velocity: 0.9 gives t = 0.444 and a
        // hardness of about 0.417.
        const double hardness = t * t * (3.0 - 2.0 * t);
        EXPECT_NEAR (voice->contact.hardness, hardness, 1e-15);
        EXPECT_EQ (voice->contact.compliantContact, c.articulation == normalPick && hardness > 0.0);
        EXPECT_NEAR (voice->output.onsetCoefficient, 1.0 - std::exp (-1.0 / (((1.0 - b) * 1.5e-4 + 7.5e-5) * F)), 1e-15);
        const StringPhysics p = e->physicsForPitch (*voice, voice->identity.pitch);
        const double d = p.outerDiameter;
        const double E = bass ? ((1.0 - b) * 3.0 + 2.8) * clampTo (d / 0.002667, 0.45, 1.5) : 1.0;
        const double R = clampTo (std::sqrt (d / 0.0005), 0.75, 1.4);
        // A brighter tone and a higher velocity let go sooner, a thicker string later, and the
        // result is at least 2 samples. With b = 1, v = 1 and a 0.0005 m guitar string at 48000 Hz
        // it is 1.4e-4 * 0.55 * 48000, about 3.7 samples.
        const double releaseLength = std::max (2.0, ((1.0 - b) * 4.8e-4 + 1.4e-4) * (1.2 - 0.65 * v) * R * E * F);
        expectRelative (voice->pickRelease.pickReleaseLength, releaseLength, 1e-13, "pick release");
        EXPECT_EQ (voice->pickRelease.pickReleaseElapsed, 0.5);
        EXPECT_EQ (voice->pickRelease.fastReleaseShare, bass ? 0.35 : 0.0);
        EXPECT_NEAR (voice->pickRelease.fastReleaseLength, std::max (2.0, 1.5e-4 * F), 1e-12);

        // Contact window, limits and threshold.
        int window = 0;
        // A normal pick's window is the shorter of 5 cycles and 0.04 s, so the cycles decide above
        // 125 Hz; the mutes get a fixed time. Soft and fretless notes keep a window of 0.
        if (hardness > 0.0 && ! c.fretless)
            window = c.articulation == normalPick ? (int) (std::min (5.0 / p.fundamental, (double) 0.04f) * F)
                                                  : (int) ((bass ? 0.18 : 0.35) * F);
        EXPECT_EQ (voice->contact.contactWindow, window);
        EXPECT_EQ (voice->contact.contactEventLimit, bass ? 24 : 64);
        // A single string has no spread to divide by and takes the middle.
        const double sp = c.stringCount > 1 ? (double) c.string / (c.stringCount - 1) : 0.5;
        // The 0.002 floor bounds the threshold of a soft note: string 0 of several at hardness 0
        // gets 0.009 / 0.002 = 4.5 rather than a division by zero.
        expectRelative (voice->contact.contactThreshold, ((1.0 - sp) * 0.002 + 0.007) / std::max (hardness, 0.002),
                        1e-13, "contact threshold");

        // The modes.
        const double G = std::pow (v, 1.22) * 0.29 * (1.0 + 0.25 * hardness);
        const double detune = std::pow (2.0, voice->excitation.detuneCents / 1200.0);
        const double width = (0.017 * (1.0 - b) * (1.0 - b) + 0.002) * (1.42 - 0.75 * v) * (bass ? 2.0 : 1.0);
        const double fc = (0.75 * v * v + 0.25) * b * 11600.0 + 1900.0;
        // Share of the amplitude still held at the start, just under 1: the shortest release, 2
        // samples, gives (1 + cos (pi / 8)) / 2, about 0.962.
        double h0 = (1.0 + std::cos (pi / (4.0 * releaseLength))) / 2.0;
        if (bass)
            h0 = 0.65 * h0 + 0.35 * (1.0 + std::cos (pi / (4.0 * std::max (2.0, 1.5e-4 * F)))) / 2.0;
        const double muteSeconds = c.articulation == lightMute ? 0.55
                                   : c.articulation == mediumMute ? 0.18
                                   : c.articulation == heavyMute ? 0.065 : 0.0;
        const auto& m = voice->modes;
        double level = 0.0, norm = 0.0;
        int count = 0;
        for (int k = 0; k < 128; ++k)
        {
            const double n = k + 1;
            const double fk = n * p.fundamental
                              * std::sqrt ((p.inharmonicity * n * n + 1.0) / (p.inharmonicity + 1.0)) * detune;
            // Mode frequencies rise with n, so the first one at or past the limit ends the list;
            // at 48000 Hz the limit is 22320 Hz.
            if (fk >= 0.465 * F)
                break;
            count = k + 1;
            S = xorshift32 (S);
            const double uk = 2.0 * unitFromBits (S);
            S = xorshift32 (S); // the damping's draw
            // Fourier amplitude of an ideal string pulled aside at pp: a mode with a node there,
            // such as n = 5 at pp = 0.2, is hardly excited.
            const double shape = 2.0 * std::sin (n * pi * pp) / (n * n * pi * pi * pp * (1.0 - pp));
            const double g = width * n * pi;
            // The Gaussian is the roll-off from the pluck's width, and the square root is a
            // second-order low-pass, 3 dB down at fc. The last factor moves each mode by up to 4.5
            // percent times the variation.
            const double a = shape * std::exp (-g * g / 2.0) / std::sqrt (1.0 + std::pow (fk / fc, 4.0)) * G
                             * (1.0 + var * (uk - 1.0) * 0.045);
            const double th = pi * fk / F;
            // The held share stays on the x axis while the freed share has turned by th, half of
            // one sample's phase. ay rests on the small difference 1 - h0, which loses digits, so
            // its tolerance is wider.
            const double ax = a * h0 + a * (1.0 - h0) * std::cos (th), ay = a * (1.0 - h0) * std::sin (th);
            expectRelative (m.frequency[k], fk, 1e-13, "frequency", k);
            expectRelative (m.heldA[k], a, 1e-12, "held amplitude", k);
            expectRelative (m.ax[k], ax, 1e-12, "ax", k);
            expectRelative (m.ay[k], ay, 1e-10, "ay", k);
            expectRelative (m.heldB[k], a * beta, 1e-12, "heldB", k);
            expectRelative (m.bx[k], ax * beta, 1e-12, "bx", k);
            expectRelative (m.by[k], ay * beta, 1e-10, "by", k);
            // Mode shape at 2^(-1/12), about 0.944, of the length, where the first fret of an open
            // string lies; n = 1 gives about 0.175. The exponential weakens the high modes, as a
            // contact of some width does.
            const double cs = std::exp (-std::pow (0.0022 * n * pi, 2.0) / 2.0) * std::sin (n * pi * std::pow (2.0, -1.0 / 12.0));
            EXPECT_NEAR (m.contactShape[k], cs, 1e-13) << "mode " << n;
            norm += cs * cs;
            expectRelative (m.harmonicRatio[k], fk / p.fundamental, 1e-13, "harmonic ratio", k);
            double mute = 1.0;
            if (muteSeconds > 0.0)
            {
                const double z = std::sin (0.12 * n * pi);
                // The rate runs from 0.55 to 1.65 times the 60 dB rate, following the mode's
                // motion at 0.12 of the length. A light mute's 0.55 s thus becomes 1 s for a mode
                // with a node there and a third of a second for one at its peak.
                mute = std::exp (-(1.1 * z * z + 0.55) * ln1000 / (muteSeconds * F));
            }
            EXPECT_NEAR (m.techniqueDecay[k], mute, 1e-15) << "mode " << n;
            level += std::abs (ax) + std::abs (ay) + std::abs (ax * beta) + std::abs (ay * beta);
        }
        EXPECT_EQ (voice->modeCount, count);
        expectRelative (voice->output.level, level, 1e-11, "level");
        expectRelative (voice->contact.contactNorm, norm, 1e-12, "contact norm");

        // Contact stiffness and damping, normalised by the contact shape.
        const double kc = c.articulation == normalPick ? 9000.0 : 12000.0;
        const double rc = c.articulation == normalPick ? (double) 0.25f : 0.16;
        // The floor of 1 keeps a small norm from inflating the stiffness and damping.
        const double nc = std::max (norm, 1.0);
        expectRelative (voice->contact.contactStiffness, (kc / p.fundamental) * (kc / p.fundamental) / nc, 1e-12,
                        "stiffness");
        expectRelative (voice->contact.contactDamping, kc / p.fundamental / nc * rc, 1e-12, "contact damping");
    }
}

// A note that starts sliding (slideIn, or legatoSlide with nothing to slide
// from) has its pick already off the string: a slow onset 1 - e^(-1 / (0.018
// F)), the pick release over, and no click or pulse.
TEST (PluckExcitationLaw, SlidingStartsHaveASlowOnsetAndNoPick)
{
    for (const int articulation : { slideIn, legatoSlide })
        for (const double F : { 44100.0, 96000.0 })
        {
            SCOPED_TRACE (testing::Message() << "articulation " << articulation << " at " << F);
            EngineParameters params;
            // Turned up, so that a missing pick attack comes from the articulation and not from a
            // silent setting.
            params.pickNoise = 0.8f;
            auto e = makeEngine (params, F);
            e->noteOn (50, 0.9f, 1, 1, false, articulation);
            const StringVoice* voice = firstActiveVoice (*e);
            ASSERT_NE (voice, nullptr);
            ASSERT_EQ (voice->identity.articulation, articulation);
            EXPECT_NEAR (voice->output.onsetCoefficient, 1.0 - std::exp (-1.0 / (0.018 * F)), 1e-15);
            // Elapsed equal to the length means the release is over before the first sample.
            EXPECT_EQ (voice->pickRelease.pickReleaseElapsed, voice->pickRelease.pickReleaseLength);
            for (int i = 0; i < StringEngine::numTransients; ++i)
                EXPECT_FALSE (e->getTransient (i).sounding() && e->getTransient (i).type == NoiseTransient::pickAttack);
        }
}
