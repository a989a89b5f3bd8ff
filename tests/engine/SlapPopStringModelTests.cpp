#include "SlapPopTestSupport.h"
#include "engine/common/Units.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

using namespace pg;
using test::bassStringConfig;
using test::makeModel;

namespace
{
using units::pi;
constexpr int slap = SlapPopStroke::slap, pop = SlapPopStroke::pop;

// Compares the whole mode array byte for byte, including entries past modeCount, so leftovers
// there count as a difference. It is stricter than comparing values: 0.0 and -0.0 differ.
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
    // A pop has no force pulse: the pluck is already in the modes' displacements when init
    // returns. The slap below is the reverse, with all modes at zero and a pulse still to come.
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
    // A count or impulse of -1 marks a value the loop does not check. The pulse keeps its duration
    // when the rate changes: 85 samples at 48000 Hz and 78 at 44100 Hz are both about 1.77 ms.
    // Softer blows last slightly longer, 88 samples against 85.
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
            // The tolerance is relative, so for the pops, whose reference is 0.0, it shrinks to
            // zero and demands an exact match.
            EXPECT_NEAR (m->pulseImpulse, c.impulse, 1e-6 * c.impulse);
            EXPECT_NEAR (m->energyLimit, c.energy, 1e-6 * c.energy);
        }
    }

    // The pop reaches frets 1 .. 7 above: contacts spread over frets 1, 4 and 7.
    auto p = makeModel (bassStringConfig(), pop, 1.0);
    EXPECT_EQ (p->contactFret[0], 1);
    EXPECT_EQ (p->contactFret[1], 4);
    EXPECT_EQ (p->contactFret[2], 7);
    // The factor 1 - 2^(-4/12), about 0.206, is the distance from the nut to fret 4 as a share of
    // the open length, which gives a clearance of about 8.25e-4.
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
    // 96 partials of a 41.2 Hz string end far below the band edge of 0.48 x 48000 = 23040 Hz, even
    // when stretched by inharmonicity, so nothing is cut here.
    EXPECT_EQ (makeModel (c, pop)->modeCount, 96);
    c.fundamental = 530.0;
    // Without inharmonicity the partials are exact multiples of 530 Hz: the 39th, at 20670 Hz, is
    // the last one below the edge.
    c.inharmonicity = 0.0;
    // The 40th partial (21200 Hz) reaches 0.48 x 44100 = 21168 Hz.
    EXPECT_EQ (makeModel (c, pop, 1.0, 44100.0)->modeCount, 39);
}

TEST (SlapPopModel, OutputGainFallsTowardsTheHighFrets)
{
    SlapPopConfig c = bassStringConfig();
    // In decibels the gains are 0, -1.5 and -6: the loss at fret 12 is a quarter of that at fret
    // 24, as a square law gives. Fret 30 repeats fret 24's gain, so the loss stops growing there.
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
    // Each entry spoils one argument of an otherwise valid call. Several sit just outside a limit,
    // such as a rate of 7999, a velocity of 1.0001 or 129 modes, so moving a limit means moving
    // its entry.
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
        // tryInit reports the same refusal by its return value instead of throwing. The refused
        // model has no modes and ticks out silence.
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
    // The draw adds 0.9943696 x 0.002, about 0.00199, to the slap's 0.145, moving the contact
    // point from about 0.1679 to 0.1702 of the string.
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
        // An octave up doubles each frequency, so modes based at 11520 Hz or more would reach the
        // cap of 23040 Hz. Those are held at the cap and muted, or they would all sound together
        // at that one pitch.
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

    // Repeating the same bend must leave the model unchanged to the byte. A bend applied to the
    // current omega instead of baseOmega would raise the lower modes by another octave.
    auto before = std::make_unique<SlapPopStringModel> (*m);
    m->setPitchBend (12.0);
    EXPECT_EQ (std::memcmp (before.get(), m.get(), sizeof (SlapPopStringModel)), 0);
}

TEST (SlapPopModel, RetuneKeepsTheVibrationAndEndsContacts)
{
    auto m = makeModel (bassStringConfig(), slap);
    // 200 samples outlast the 85-sample blow, so the string is vibrating freely when it is
    // retuned.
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
    // The given fundamental is the first mode's actual frequency. A stretch of sqrt (1 + 1.2e-4)
    // on that mode would add about 0.017 rad/s, far beyond the tolerance.
    EXPECT_NEAR (m->modes[0].omega, 2.0 * pi * 41.2034 * std::pow (2.0, 2.0 / 12.0), 1e-6);
}

TEST (SlapPopModel, PickupSensitivityFollowsTheCoilsPlaceAndApertures)
{
    // The mode shape sin(n pi s / L) averaged over an aperture of width w at c.
    const double L = 0.8636;
    // The aperture is clipped to the string, but the integral is still divided by the full width
    // w, so a part hanging over the end counts as zero signal.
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
    // The slant's offset falls evenly from 0.006 on the lowest string to 0 on the highest: string
    // 2 of 4 gets 0.006 x (1 - 2/3) = 0.002. The split coil's low half takes strings with 2 x
    // index below the count, so string 2 is high of four (4 < 4 fails) but low of five.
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
                // ASSERT ends the test at the first mismatch, which spares a wrong geometry from
                // reporting up to 80 failures per case.
                ASSERT_NEAR (m->pickupSensitivity (n, neck), expected, 1e-12) << "mode " << n << (neck ? " neck" : " bridge");
            }
        }
    }
    SlapPopConfig off = bassStringConfig();
    off.pickupTypeBridge = 6;
    EXPECT_EQ (makeModel (off, pop)->pickupSensitivity (3, false), 0.0);
}

// A pop starts from the string pulled at the contact point x, each mode's
// displacement the Fourier series 2 A sin (n pi x) / (x (1 - x) n^2 pi^2),
// smoothed by the finger's width (c = sin a / a, a = n pi min (2 L min (x,
// 1 - x), w) / 2L), the contact time (h = exp (-0.5 (2 pi f tau)^2 - f
// brightnessLoss / 6000), tau = contactTime + (1 - v) softness 0.00025) and a
// fade above 0.42 fs (g = 0.5 + 0.5 cos (pi (f / fs - 0.42) / 0.06)); y =
// -x sigma / omega (at rest). Low rates put many modes in the fade.
TEST (SlapPopModel, PopDisplacementIsTheSmoothedPluckSeries)
{
    struct Case
    {
        double velocity, rate, contactPosition, width, time, softness, brightness;
    };
    const Case cases[] = {
        { 1.0, 48000.0, 0.12, 0.002, 0.000015, 0.2, 0.3 },
        { 0.4, 8000.0, 0.12, 0.002, 0.000015, 0.2, 0.3 },
        { 0.7, 11025.0, 0.3, 0.02, 0.00005, 0.5, 0.0 },    // a wide finger
        { 0.9, 16000.0, 0.8, 0.004, 0.00001, 0.0, 1.0 },   // beyond the middle: min (x, 1 - x)
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "rate " << c.rate << " position " << c.contactPosition);
        SlapPopConfig k = bassStringConfig();
        k.contactPosition = c.contactPosition;
        k.popContactWidth = c.width;
        k.popContactTime = c.time;
        k.softness = c.softness;
        k.brightnessLoss = c.brightness;
        auto m = makeModel (k, pop, c.velocity, c.rate);
        const double L = k.vibratingLength, F = c.rate;
        const double x = std::clamp ((c.contactPosition - 0.5 * k.techniqueOffset) / L, 0.002, 0.998);
        const double A = k.popDisplacement * std::pow (c.velocity, k.velocityExponent);
        const double tau = c.time + (1.0 - c.velocity) * c.softness * 0.00025;
        EXPECT_NEAR (m->contactPoint, x, 1e-15);
        EXPECT_NEAR (m->pluckAmplitude, A, 1e-18);
        int faded = 0;
        for (int i = 0; i < m->modeCount; ++i)
        {
            const double n = i + 1.0;
            const double f = m->modes[i].baseOmega / (2.0 * pi);
            const double a = n * pi * std::min (2.0 * L * std::min (x, 1.0 - x), c.width) / (2.0 * L);
            const double width = std::abs (a) < 1e-10 ? 1.0 : std::sin (a) / a;
            const double g = f <= 0.42 * F ? 1.0 : 0.5 + 0.5 * std::cos (pi * (f / F - 0.42) / 0.06);
            faded += f > 0.42 * F ? 1 : 0;
            const double h = std::exp (-0.5 * std::pow (2.0 * pi * f * tau, 2.0) - f * c.brightness / 6000.0);
            const double want = g * h * width * 2.0 * A * std::sin (n * pi * x) / (x * (1.0 - x) * n * n * pi * pi);
            EXPECT_NEAR (m->modes[i].x, want, 1e-12 * std::abs (want) + 1e-30) << "mode " << n;
            EXPECT_NEAR (m->modes[i].y, -want * m->modes[i].decay / m->modes[i].omega, 1e-12 * std::abs (want) + 1e-30)
                << "mode " << n;
        }
        if (c.rate < 12000.0)
            EXPECT_GT (faded, 3) << "modes in the band-edge fade";
    }
}

namespace
{
// The expected vibration at the k-th fret above the fretting point, from the
// first min (modes, 16) modes: a pop's |(x, y)|, a slap's blow
// |slapWeight x impulse x spectrum / (omega m)| with the raised-cosine
// spectrum sinc (q) + (sinc (q - pi) + sinc (q + pi)) / 2, q = omega T / 2.
double reachAtFret (const SlapPopStringModel& m, int technique, int k, int modes)
{
    auto sinc = [] (double z) { return std::abs (z) < 1e-10 ? 1.0 : std::sin (z) / z; };
    const double r = std::pow (2.0, -k / 12.0);
    double sum = 0.0;
    for (int i = 0; i < std::min (m.modeCount, modes); ++i)
    {
        const auto& md = m.modes[i];
        const double q = md.omega * m.pulseDuration * 0.5;
        const double spectrum = sinc (q) + 0.5 * (sinc (q - pi) + sinc (q + pi));
        const double a = technique == pop ? std::hypot (md.x, md.y)
                                          : std::abs (md.slapWeight * m.pulseImpulse * spectrum / (md.omega * m.modalMass));
        sum += std::pow (a * std::sin (r * pi * (i + 1)), 2.0);
    }
    return std::sqrt (sum);
}

// The largest k (fretCount - M >= k) whose reach exceeds the clearance 2 c (1 - 2^(-k/12)).
int reachedFrets (const SlapPopStringModel& m, int technique, const SlapPopConfig& k, double clearance, int modes)
{
    int z = 0;
    for (int f = 1; (double) k.fretCount - k.fretPosition >= (double) f; ++f)
        if (reachAtFret (m, technique, f, modes) > 2.0 * clearance * (1.0 - std::pow (2.0, -f / 12.0)))
            z = f;
    return z;
}
} // namespace

// Fret contacts at init: Z = the farthest fret the expected vibration
// reaches, min (Z, 3) contact points at k_i = i (Z - 1) / (count - 1) + 1
// frets above (1 alone), each with clearance 2 c (1 - 2^(-k/12)) and mode
// shape sin (2^(-k/12) pi n) faded by smoothstep over the top of the contact
// rate (0.48 R / count - f) / (0.12 R / count), R = min (fs, 48000).
TEST (SlapPopModel, FretContactsSetUpFromTheReachedFrets)
{
    struct Case
    {
        const char* name;
        int technique;
        double velocity, fret, clearance, rate;
        bool between16And17; // the clearance chosen where the 17th mode would reach one more fret
    };
    const Case cases[] = {
        { "pop", pop, 1.0, 0.0, 0.002, 48000.0, false },
        { "slap", slap, 1.0, 0.0, 0.002, 48000.0, false },
        { "low action slap", slap, 0.6, 3.0, 0.0004, 96000.0, false },
        { "pop at fret 23: one fret left", pop, 1.0, 23.0, 0.0002, 48000.0, false },
        { "pop at fret 23.5: none", pop, 1.0, 23.5, 0.0002, 48000.0, false },
        { "pop, 16 modes decide", pop, 1.0, 0.0, 0.0, 48000.0, true },
        { "slap, 16 modes decide", slap, 1.0, 2.0, 0.0, 44100.0, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        SlapPopConfig k = bassStringConfig();
        k.fretPosition = c.fret;
        k.vibratingLength = 0.8636 * std::pow (2.0, -c.fret / 12.0);
        k.fundamental = 41.2034 * std::pow (2.0, c.fret / 12.0);
        k.fretClearance = c.between16And17 ? 0.002 : c.clearance;
        auto m = makeModel (k, c.technique, c.velocity, c.rate);
        if (c.between16And17)
        {
            // A clearance halfway between the 16-mode and 17-mode reach of one fret,
            // where the two counts of reached frets differ.
            bool found = false;
            for (int f = 1; f <= 24 && ! found; ++f)
            {
                const double lo = reachAtFret (*m, c.technique, f, 16), hi = reachAtFret (*m, c.technique, f, 17);
                const double clearance = (lo + hi) / 2.0 / (2.0 * (1.0 - std::pow (2.0, -f / 12.0)));
                if (hi > lo && clearance >= 0.0001 && clearance <= 0.02
                    && reachedFrets (*m, c.technique, k, clearance, 16) != reachedFrets (*m, c.technique, k, clearance, 17))
                {
                    k.fretClearance = clearance;
                    found = true;
                }
            }
            ASSERT_TRUE (found);
            m = makeModel (k, c.technique, c.velocity, c.rate);
        }
        const int z = (double) k.fretCount - c.fret >= 1.0 ? reachedFrets (*m, c.technique, k, k.fretClearance, 16) : 0;
        const int count = std::min (z, 3);
        ASSERT_EQ (m->fretContactCount, count) << "reached " << z;
        if (std::string (c.name).find ("fret 23:") != std::string::npos)
            EXPECT_EQ (count, 1);
        const double R = std::min (c.rate, 48000.0);
        for (int i = 0; i < count; ++i)
        {
            SCOPED_TRACE (i);
            const int kf = count == 1 ? 1 : i * (z - 1) / (count - 1) + 1;
            const double r = std::pow (2.0, -kf / 12.0);
            EXPECT_EQ (m->contactFret[i], kf + (int) std::lround (c.fret));
            EXPECT_NEAR (m->contactClearance[i], 2.0 * k.fretClearance * (1.0 - r), 1e-15);
            for (int j = 0; j < m->modeCount; j += 7)
            {
                const double f = m->modes[j].omega / (2.0 * pi);
                const double t = std::clamp ((0.48 * R / count - f) / (0.12 * R / count), 0.0, 1.0);
                EXPECT_NEAR (m->contactShape[i][j], std::sin (r * pi * (j + 1)) * t * t * (3.0 - 2.0 * t), 1e-12)
                    << "mode " << j + 1;
            }
        }
    }
}
