// The noise voices (pick scrape, pick click and pulse, fret, mute and slide
// noises) against their law written out independently here: filter corners,
// resonator, grains, windows, envelopes, cuts and levels, sample by sample.
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;

std::uint32_t step (std::uint32_t x)
{
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    return x;
}
double unit (std::uint32_t x) { return (double) (x >> 8) / 16777216.0; }
double smooth (double t) { return t * t * (3.0 - 2.0 * t); }
double clip01 (double t) { return std::min (1.0, std::max (0.0, t)); }

// One noise voice by its definition.
struct NoiseLaw
{
    double rate = 48000.0;
    int type = 0, length = 0, remaining = 0, cutRemaining = 0, cutLength = 0;
    std::uint32_t random = 1;
    double amplitude = 0.0;
    double low = 0.0, high = 0.0, lowStep = 0.0, highStep = 0.0;
    double rx = 0.0, ry = 0.0, rc = 0.0, rs = 0.0;
    double grainPhase = 0.0, grainRate = 0.0, grainLevel = 0.0, grainDecay = 0.0, grainWeight = 0.0;
    double levelScale = 1.0, noiseWeight = 1.0, windowLength = 1.0;
    bool shaped = false, pulse = false;
    double sign = 1.0;

    bool shortType() const { return type == 3 || type == 4; }

    static NoiseLaw allocated (int type, int length, double amplitude, double tone, std::uint32_t seed, double F)
    {
        NoiseLaw t;
        t.rate = F;
        t.type = type;
        t.length = t.remaining = std::max (2, length);
        t.amplitude = amplitude;
        t.random = seed;
        const double corner = type == 3 ? 1800.0 * tone + 1300.0 : 5500.0 * tone + 2600.0;
        t.lowStep = 1.0 - std::exp (-2.0 * pi * std::min (0.36 * F, corner) / F);
        t.highStep = 1.0 - std::exp (-2.0 * pi * (type == 3 ? 140.0 : 450.0) / F);
        const double fr = std::min (0.35 * F, 3900.0 * tone + 1100.0);
        const double radius = std::exp (-1.0 / (0.00065 * F));
        t.rc = radius * std::cos (2.0 * pi * fr / F);
        t.rs = radius * std::sin (2.0 * pi * fr / F);
        return t;
    }

    void shape (const StringPhysics& p, bool wound, double pluckMin, double pluckMax, double s, std::uint32_t seed)
    {
        shaped = true;
        const double pp = std::min (0.94, std::max (0.06, (pluckMin + pluckMax) / 2.0));
        levelScale = std::sqrt ((0.0007 * s * s + 0.00012) * p.tension / (pp * p.vibratingLength * (1.0 - pp)) / 0.7);
        levelScale = std::min (1.6, std::max (0.45, levelScale));
        if (wound)
        {
            const double winding = std::max ((p.outerDiameter - p.coreDiameter) / 2.0, 8e-5);
            grainRate = std::min (15.0, std::max (2.0, (0.0011 * s + (type == 3 ? 0.00055 : 0.00085)) / winding));
        }
        else
            grainRate = 5.0 * s + 5.0;
        const std::uint32_t x = step (seed);
        grainWeight = wound ? 0.7 + 0.22 * unit (x) : 0.11 + 0.07 * unit (x);
        grainPhase = unit (step (x));
        grainDecay = std::exp (-1.0 / ((wound ? 1.6e-4 : 8.5e-5) * rate));
        noiseWeight = std::sqrt (std::min (1.0, 0.02 * rate / length));
        windowLength = std::min ((0.001 * s + 0.0013) * rate, (double) length);
    }

    double cut()
    {
        if (cutLength <= 0)
            return 1.0;
        const double f = (double) cutRemaining / cutLength;
        if (--cutRemaining <= 0)
            remaining = 1;
        return f;
    }

    double sample()
    {
        if (remaining <= 0)
            return 0.0;
        const double g = (double) (length - remaining) / (length - 1);
        if (pulse)
        {
            const double y = (1.0 - 2.0 * g) * 56.0 * g * g * (1.0 - g) * (1.0 - g);
            const double out = sign * amplitude * y * cut();
            --remaining;
            return out;
        }
        random = step (random);
        const double n = 2.0 * unit (random) - 1.0;
        double m, b = 1.0;
        if (shaped)
        {
            double u, d;
            if (shortType())
            {
                u = smooth (clip01 (g / 0.12));
                d = smooth (clip01 (g / 0.08)) * (1.0 - g);
            }
            else
            {
                u = smooth (clip01 ((g - 0.14) / 0.58));
                d = (1.0 - smooth (clip01 ((g - 0.89) / 0.11))) * smooth (clip01 ((g - 0.24) / 0.4));
            }
            grainPhase += grainRate / length * (1.7 * g + 0.25) * d;
            if (grainPhase >= 1.0)
            {
                grainPhase -= std::floor (grainPhase);
                const std::uint32_t r1 = step (random), r2 = step (r1);
                random = r2;
                const double sign1 = 2.0 * unit (r1) - 1.0 < -0.35 ? -1.0 : 1.0;
                grainLevel = std::min (2.0, std::max (-2.0, grainLevel + (0.65 + 0.35 * unit (r2)) * sign1));
            }
            grainLevel *= grainDecay;
            const double w = shortType() ? g / 0.19 : 1.0 - (remaining - 1) / std::max (windowLength - 1.0, 1.0);
            const double a = (w > 0.0 && w < 1.0) ? std::pow (std::sin (w * pi), 2.0) : 0.0;
            const double noiseShare = type == 4 ? 0.1 : (shortType() ? 0.35 : 0.28);
            m = (noiseShare * n * a + 0.8 * grainWeight * grainLevel * u * d
                 + (shortType() ? 0.11 : 0.045) * n * noiseWeight * u * d)
                * levelScale;
        }
        else
        {
            m = n;
            b = (1.0 - std::exp (-45.0 * g)) * std::exp (-5.0 * g) * (1.0 - g);
        }
        low += (m - low) * lowStep;
        high += (low - high) * highStep;
        const double band = low - high;
        const double x = rx, y = ry;
        ry = rc * y + rs * x;
        rx = rc * x - rs * y + 0.07 * band;
        b *= cut();
        if (shaped)
            b *= smooth (clip01 ((remaining - 1) / std::max (1.0, 0.0003 * rate)));
        --remaining;
        return (0.24 * rx + band) * b * amplitude;
    }
};

void expectSameState (const NoiseTransient& t, const NoiseLaw& law, const char* what)
{
    SCOPED_TRACE (what);
    EXPECT_EQ (t.length, law.length);
    EXPECT_EQ (t.remaining, law.remaining);
    EXPECT_EQ (t.random, law.random);
    EXPECT_DOUBLE_EQ (t.amplitude, law.amplitude);
    EXPECT_NEAR (t.lowCoefficient, law.lowStep, 1e-13);
    EXPECT_NEAR (t.highCoefficient, law.highStep, 1e-13);
    EXPECT_NEAR (t.resonatorCos, law.rc, 1e-13);
    EXPECT_NEAR (t.resonatorSin, law.rs, 1e-13);
    EXPECT_EQ (t.shaped, law.shaped);
    EXPECT_NEAR (t.levelScale, law.levelScale, 1e-12);
    EXPECT_NEAR (t.grainRate, law.grainRate, 1e-12);
    EXPECT_NEAR (t.grainWeight, law.grainWeight, 1e-12);
    EXPECT_NEAR (t.grainPhase, law.grainPhase, 1e-12);
    EXPECT_NEAR (t.grainDecay, law.grainDecay, 1e-13);
    EXPECT_NEAR (t.noiseWeight, law.noiseWeight, 1e-12);
    EXPECT_NEAR (t.windowLength, law.windowLength, 1e-9);
}

// Renders the slot to its end beside the law; every sample must agree.
void expectSameSamples (StringEngine& e, int slot, NoiseLaw& law, int cutAt = -1, std::uint64_t tag = 0)
{
    double peak = 0.0, worst = 0.0;
    int count = 0;
    while (e.getTransient (slot).sounding() && count < 20000)
    {
        if (count == cutAt)
        {
            e.cutPickNoise (tag);
            law.cutLength = law.cutRemaining = std::max (2, (int) (0.0005 * law.rate));
        }
        const double got = internals (e).renderTransient (slot);
        const double want = law.sample();
        peak = std::max (peak, std::abs (want));
        worst = std::max (worst, std::abs (got - want));
        ++count;
    }
    EXPECT_EQ (law.remaining, 0) << "the law's noise ended at another sample";
    EXPECT_GT (peak, 0.0);
    EXPECT_LE (worst, 1e-9 * peak) << "after " << count << " samples";
}

struct NoiseCase
{
    int type;
    bool shaped;
    int length;
    double tone, strength;
    int string, fret;
    double rate;
    float pluckMin, pluckMax;
    std::uint32_t seed;
};
} // namespace

// Every kind of noise voice: low-pass corners (mute noise lower), band-pass
// high corner, resonator, grain rate and weight of wound and plain strings,
// the two window families, the noise share of each type, the tail fade.
TEST (NoiseTransientLaw, AllocationShapingAndSamplesFollowTheLaw)
{
    const NoiseCase cases[] = {
        { 0, true, 960, 0.2, 0.9, 0, 0, 48000.0, 0.1f, 0.17f, 0x1234567u },    // pick scrape, low E
        { 0, true, 3840, 0.8, 0.4, 5, 3, 48000.0, 0.1f, 0.17f, 0xdeadbeefu },  // long scrape, plain top string
        { 3, true, 720, 0.1, 0.6, 1, 0, 48000.0, 0.05f, 0.05f, 0x2468ace1u },  // mute noise, wound
        { 3, false, 500, 0.9, 0.0, 0, 0, 44100.0, 0.1f, 0.17f, 0x13579bdfu },  // unshaped mute noise
        { 4, true, 672, 0.4, 0.7, 4, 7, 96000.0, 0.97f, 0.98f, 0x0badf00du },  // slide squeak, plain
        { 4, true, 400, 0.4, 1.0, 2, 12, 48000.0, 0.2f, 0.3f, 0x55aa55aau },   // slide squeak, wound
        { 2, false, 86, 0.48, 0.0, 3, 0, 48000.0, 0.1f, 0.17f, 0x0f0f0f0fu },  // fret clack
        { 1, false, 168, 1.0, 0.0, 5, 0, 8000.0, 0.1f, 0.17f, 0x77777777u },   // click at 8 kHz: both clamps
        { 0, true, 960, 0.5, 1.0, 0, 17, 48000.0, 0.01f, 0.02f, 0x31415926u }, // short and near the bridge: level at its cap
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "type " << c.type << " length " << c.length << " rate " << c.rate);
        EngineParameters p;
        p.pluckMin = c.pluckMin;
        p.pluckMax = c.pluckMax;
        auto e = makeEngine (p, c.rate);
        const double amplitude = 0.3;
        const int slot = internals (*e).allocateTransient (c.type, 2, c.length, amplitude, c.tone, c.seed, false);
        ASSERT_GE (slot, 0);
        NoiseLaw law = NoiseLaw::allocated (c.type, c.length, amplitude, c.tone, c.seed, c.rate);
        const auto physics = e->computeStringPhysics (c.string, c.fret);
        if (c.shaped)
        {
            internals (*e).shapeTransient (slot, physics, c.string, c.strength, c.seed);
            law.shape (physics, ((7u >> c.string) & 1u) != 0, c.pluckMin, c.pluckMax, c.strength, c.seed);
        }
        EXPECT_EQ (e->getTransient (slot).type, c.type);
        EXPECT_EQ (e->getTransient (slot).channel, 2);
        expectSameState (e->getTransient (slot), law, "after allocation");
        expectSameSamples (*e, slot, law);
    }
}

// The pick scrape ahead of a note: level by velocity and technique, length
// capped at 80 ms, tone by string, shaped by the string at the note's fret,
// and a cut that fades it out over half a millisecond.
TEST (NoiseTransientLaw, PickScrapeLevelLengthToneAndCut)
{
    struct Case
    {
        int note, string, lead, technique;
        float velocity;
        double factor; // 0.045 for slaps, 0.115 otherwise
        int cutAt;
    };
    const Case cases[] = {
        { 40, 0, 960, normalPick, 0.9f, 0.115, -1 },
        { 52, 1, 10000, normalPick, 0.35f, 0.115, 2000 },  // capped at 3840
        { 67, 4, 500, mediumMute, 1.0f, 0.115, 100 },
        { 45, 0, 700, slap, 0.8f, 0.045, -1 },
        { 45, 1, 700, mutedSlap, 0.6f, 0.045, -1 },
        { 76, 5, 40, normalPick, 0.5f, 0.115, -1 },
        { 59, 3, 480, normalPick, 1.5f, 0.115, -1 },   // velocity taken as 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " technique " << c.technique);
        EngineParameters params;
        params.pickNoise = 0.6f;
        auto e = makeEngine (params);
        PickNoiseRequest r = pickNoise (c.note, c.lead, 77);
        r.velocity = c.velocity;
        r.string = c.string;
        r.technique = c.technique;
        e->triggerPickNoise (r);
        int slot = -1;
        for (int i = 0; i < StringEngine::numTransients; ++i)
            if (e->getTransient (i).sounding())
                slot = i;
        ASSERT_GE (slot, 0);
        const auto& t = e->getTransient (slot);
        EXPECT_EQ (t.type, NoiseTransient::pickNoise);
        EXPECT_EQ (t.tag, 77u);
        const int length = std::min (c.lead, 3840);
        const float velocity = std::min (c.velocity, 1.0f);
        const double amplitude = std::pow ((double) velocity, 1.1) * (double) params.pickNoise * c.factor;
        NoiseLaw law = NoiseLaw::allocated (0, length, amplitude, 0.12 * c.string + 0.2, t.random, 48000.0);
        const int fret = std::max (0, std::min (24, c.note - e->openNote (c.string)));
        law.shape (e->computeStringPhysics (c.string, fret), c.string < 3, params.pluckMin, params.pluckMax,
                   (double) velocity, t.random);
        expectSameState (t, law, "pick scrape");
        expectSameSamples (*e, slot, law, c.cutAt, 77);
    }
}

// No scrape before a note that will be played legato from a held note, nor
// before slides; a legato request with nothing to slur from still scrapes.
TEST (NoiseTransientLaw, LegatoAndSlideNotesMakeNoPickScrape)
{
    auto sounding = [] (const StringEngine& e)
    {
        int n = 0;
        for (int i = 0; i < StringEngine::numTransients; ++i)
            n += e.getTransient (i).sounding() && e.getTransient (i).type == NoiseTransient::pickNoise ? 1 : 0;
        return n;
    };
    struct Case
    {
        bool heldSource, legato;
        int technique, expected;
    };
    const Case cases[] = {
        { true, true, normalPick, 0 },   // slurred from the held note
        { true, false, normalPick, 1 },  // a new pick
        { false, true, normalPick, 1 },  // nothing to slur from
        { true, true, mediumMute, 1 },   // only a plain pick can slur
        { false, false, slideIn, 0 },
        { false, false, legatoSlide, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "held " << c.heldSource << " legato " << c.legato << " technique "
                                         << c.technique);
        ScopedFlushDenormals ftz;
        auto e = makeEngine (EngineParameters {});
        if (c.heldSource)
        {
            e->noteOn (45, 0.7f, 1, 1, false, normalPick);
            renderMono (*e, 4800);
        }
        for (int i = 0; i < StringEngine::numTransients; ++i)
            while (e->getTransient (i).sounding())
                internals (*e).renderTransient (i);
        PickNoiseRequest r = pickNoise (47, 480, 0);
        r.string = 1;
        r.legato = c.legato;
        r.technique = c.technique;
        e->triggerPickNoise (r);
        EXPECT_EQ (sounding (*e), c.expected);
    }
}

// A starting pick leaves a click and a pulse: their levels follow velocity,
// hardness and gauge, their tones the string, the pulse's shape is one
// period of a smooth bump whose sign is drawn from the pulse's own seed.
TEST (NoiseTransientLaw, PickClickAndPulseLevelsShapeAndSign)
{
    struct Case
    {
        int note, string;
        float velocity;
        double rate;
    };
    const Case cases[] = {
        { 40, 0, 0.9f, 48000.0 }, { 45, 1, 1.0f, 48000.0 }, { 64, 5, 0.5f, 44100.0 },
        { 59, 4, 0.95f, 96000.0 }, { 50, 2, 0.3f, 48000.0 },
    };
    std::set<double> signs;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " velocity " << c.velocity);
        EngineParameters params;
        params.pickNoise = 0.5f;
        auto e = makeEngine (params, c.rate);
        e->noteOn (c.note, c.velocity, 1, c.string, false, normalPick);
        const double v = c.velocity;
        const double t = std::min (1.0, std::max (0.0, (v - 0.82) / 0.18));
        const double hardness = t * t * (3.0 - 2.0 * t);
        const double d = e->computeStringPhysics (c.string, c.note - e->openNote (c.string)).outerDiameter;
        // The seeds come from the note's random chain after two draws per mode
        // (amplitude and damping).
        std::uint32_t chain = step (step (step (internals (*e).nextRandom (c.note, c.velocity, c.string, 374761393u))));
        const auto& voice = *firstActiveVoice (*e);
        for (int k = 0; k < 2 * voice.modeCount; ++k)
            chain = step (chain);
        int clicks = 0, pulses = 0;
        for (int i = 0; i < StringEngine::numTransients; ++i)
        {
            const auto& tr = e->getTransient (i);
            if (! tr.sounding() || tr.type != NoiseTransient::pickAttack)
                continue;
            if (tr.pulse)
            {
                ++pulses;
                const int length = (int) (0.032 * c.rate);
                NoiseLaw law = NoiseLaw::allocated (1, length,
                                                    std::pow (v, 1.2) * (double) params.pickNoise * 0.03
                                                        * std::min (1.5, std::max (0.65, std::sqrt (d / 0.0007))),
                                                    0.0, tr.random, c.rate);
                law.pulse = true;
                EXPECT_EQ (tr.random, lowbias32 (chain ^ 0xde731bf9u));
                law.sign = step (tr.random) < 0x80000000u ? -1.0 : 1.0;
                EXPECT_EQ (tr.sign, law.sign);
                signs.insert (tr.sign);
                expectSameState (tr, law, "pulse");
                expectSameSamples (*e, i, law);
            }
            else
            {
                ++clicks;
                EXPECT_EQ (tr.random, lowbias32 (chain ^ 0x68e31da4u));
                NoiseLaw law = NoiseLaw::allocated (1, (int) (0.0035 * c.rate),
                                                    (double) params.pickNoise * 0.055 * v * v * (1.15 * hardness + 1.0),
                                                    0.12 * c.string + 0.25, tr.random, c.rate);
                expectSameState (tr, law, "click");
                expectSameSamples (*e, i, law);
            }
        }
        EXPECT_EQ (clicks, 1);
        EXPECT_EQ (pulses, 1);
    }
    EXPECT_EQ (signs.size(), 2u) << "these notes draw both signs";
}

// A note slurred on a fretless neck squeaks: its noise is shaped, wherever
// in the pool it lands.
TEST (NoiseTransientLaw, FretlessLegatoSqueaksAreShaped)
{
    ScopedFlushDenormals ftz;
    EngineParameters params;
    params.fretless = true;
    params.pickNoise = 0.0f;
    params.fretNoise = 0.8f;
    auto e = makeEngine (params);
    e->noteOn (45, 0.8f, 1, 1, false, normalPick);
    renderMono (*e, 4800);
    for (int i = 0; i < StringEngine::numTransients; ++i)
        ASSERT_FALSE (e->getTransient (i).sounding());
    e->noteOn (47, 0.8f, 1, 1, true, normalPick);
    const auto& t = e->getTransient (0);
    ASSERT_TRUE (t.sounding());
    EXPECT_EQ (t.type, NoiseTransient::slideSqueak);
    EXPECT_TRUE (t.shaped);
}

namespace
{
// A noise voice's start by its law: type, channel, length, level, tone, seed,
// exempt flag and tag, against an unrendered transient or one that has
// rendered one sample (an unshaped noise's random then advanced one step).
struct NoiseStart
{
    int type, channel, length;
    double amplitude, tone;
    std::uint32_t seed;
    bool exempt;
    std::uint64_t tag;
};

void expectNoiseStart (const NoiseTransient& t, const NoiseStart& want, double F, bool renderedOne)
{
    const NoiseLaw law = NoiseLaw::allocated (want.type, want.length, want.amplitude, want.tone, want.seed, F);
    EXPECT_EQ (t.type, want.type);
    EXPECT_EQ (t.channel, want.channel);
    EXPECT_EQ (t.length, law.length);
    EXPECT_EQ (t.remaining, law.length - (renderedOne ? 1 : 0));
    EXPECT_EQ (t.random, renderedOne ? step (want.seed) : want.seed);
    EXPECT_NEAR (t.amplitude, want.amplitude, 1e-12 * want.amplitude);
    EXPECT_NEAR (t.lowCoefficient, law.lowStep, 1e-13);
    EXPECT_NEAR (t.resonatorCos, law.rc, 1e-13);
    EXPECT_NEAR (t.resonatorSin, law.rs, 1e-13);
    EXPECT_EQ (t.exempt, want.exempt);
    EXPECT_EQ (t.tag, want.tag);
}

// The one transient of a type and length that has not rendered yet (-1: none or several).
int freshTransient (const StringEngine& e, int type, int length, int rendered = 0)
{
    int found = -1, count = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e.getTransient (i);
        if (t.sounding() && t.type == type && t.length == length && t.remaining == length - rendered)
        {
            found = i;
            ++count;
        }
    }
    return count == 1 ? found : -1;
}

int slotWithTag (const StringEngine& e, std::uint64_t tag)
{
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        if (e.getVoice (s).state.active && e.getVoice (s).identity.tag == tag)
            return s;
    return -1;
}
} // namespace

// The noises of a legato move: a clack of (0.003 a + 0.0035) F samples on
// frets, a squeak on a fretless neck or in a legato slide, with a =
// clamp (|d| / 7, 0.18, 1); level fretNoise x (0.027 fretless, else 0.06) x a
// x min (1, sqrt (E)) with E the level before the move; tone 0.08 x string +
// 0.4; seed lowbias32 (z xor 0x78bd642f) with z = nextRandom (note, velocity,
// string, 2769414579); squeaks shaped with the new note's physics, strength a
// and seed z. A fretted legato slide then squeaks at each fret it passes:
// max (2, 0.002 F) samples, fretNoise x 0.022 x min (sqrt (level), 1), tone
// 0.4, seeded by the voice's next random step.
TEST (NoiseTransientLaw, LegatoMoveAndSlideFretNoises)
{
    struct Case
    {
        bool fretless;
        int string, from, to, technique, channel;
        float velocity;
        double rate;
    };
    const Case cases[] = {
        { false, 0, 40, 42, normalPick, 1, 0.7f, 48000.0 },    // hammer-on: a = 0.286
        { false, 4, 62, 61, normalPick, 3, 0.9f, 44100.0 },    // pull-off by a new note: a at its floor 0.18
        { false, 1, 45, 54, normalPick, 1, 0.5f, 48000.0 },    // nine frets: a = 1
        { true, 2, 50, 53, normalPick, 2, 0.8f, 48000.0 },     // fretless: a squeak at 0.027
        { false, 0, 42, 47, legatoSlide, 1, 0.7f, 48000.0 },   // slide: squeak, frets squeak on the way
        { false, 3, 62, 58, legatoSlide, 5, 0.6f, 96000.0 },   // slide down
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fretless " << c.fretless << " " << c.from << " -> " << c.to
                                         << " technique " << c.technique);
        ScopedFlushDenormals ftz;
        EngineParameters params;
        params.fretless = c.fretless;
        params.pickNoise = 0.0f;
        params.fretNoise = 0.7f;
        params.seedLock = true;
        auto e = makeEngine (params, c.rate);
        e->noteOn (c.from, 0.8f, c.channel, c.string, false, normalPick);
        renderMono (*e, 2400);
        for (int i = 0; i < StringEngine::numTransients; ++i)
            while (e->getTransient (i).sounding())
                internals (*e).renderTransient (i);
        ASSERT_EQ (e->getLiveCount(), 1);
        const auto& v = e->getVoice (0);
        const double levelBefore = v.output.level;
        ASSERT_GT (levelBefore, 0.0);

        e->noteOn (c.to, c.velocity, c.channel, c.string, c.technique != legatoSlide, c.technique);
        ASSERT_EQ (e->getLiveCount(), 1);
        ASSERT_EQ (v.identity.note, c.to);
        const bool slide = c.technique == legatoSlide;
        const bool squeak = c.fretless || slide;
        const double a = std::clamp (std::abs (c.to - c.from) / 7.0, 0.18, 1.0);
        const int type = squeak ? NoiseTransient::slideSqueak : NoiseTransient::fretNoise;
        const int length = (int) ((0.003 * a + 0.0035) * c.rate);
        const int slot = freshTransient (*e, type, length);
        ASSERT_GE (slot, 0);
        const std::uint32_t z = internals (*e).nextRandom (c.to, c.velocity, c.string, 2769414579u);
        const double fretNoise = (double) params.fretNoise;
        const NoiseStart want { type, c.channel - 1, length,
                                fretNoise * (c.fretless ? 0.027 : 0.06) * a * std::min (1.0, std::sqrt (levelBefore)),
                                0.08 * c.string + 0.4, lowbias32 (z ^ 0x78bd642fu), false, 0 };
        expectNoiseStart (e->getTransient (slot), want, c.rate, false);
        EXPECT_EQ (e->getTransient (slot).shaped, squeak);
        if (squeak)
        {
            NoiseLaw law = NoiseLaw::allocated (type, length, want.amplitude, want.tone, want.seed, c.rate);
            law.shape (e->physicsForPitch (v, (double) c.to), c.string < 3, params.pluckMin, params.pluckMax, a, z);
            expectSameState (e->getTransient (slot), law, "legato squeak");
        }
        if (! slide || c.fretless)
            continue;

        // Each fret the slide passes squeaks, at the level the string had the sample before.
        const int fretSqueak = std::max (2, (int) (0.002 * c.rate));
        int squeaks = 0;
        for (int i = 0; i < (int) (0.08 * c.rate); ++i)
        {
            const double level = v.output.level;
            const std::uint32_t random = v.random;
            e->render (nullptr, nullptr, 1);
            const int s = freshTransient (*e, NoiseTransient::slideSqueak, fretSqueak, 1);
            if (s < 0)
                continue;
            ++squeaks;
            SCOPED_TRACE (testing::Message() << "fret squeak " << squeaks);
            expectNoiseStart (e->getTransient (s),
                              { NoiseTransient::slideSqueak, c.channel - 1, fretSqueak,
                                fretNoise * 0.022 * std::min (std::sqrt (level), 1.0), 0.4, step (random), false, 0 },
                              c.rate, true);
        }
        EXPECT_EQ (squeaks, std::abs (c.to - c.from));
    }
}

// The squeak of a dragged string, at the drag's speed: speed = F |x - last| /
// max (dt, 0.001 F) frets per second since the previous drag, amount =
// clamp (speed / 30, 0, 1); 0.014 F samples, fretNoise x 0.045 x amount x
// min (1, sqrt (level)), tone 0.07 x string + 0.35, seeded by the voice's
// next random step; fretless squeaks are exempt for editor voices and shaped
// with the new pitch (damping seed lowbias32 (random xor 0x8d71f2b3)),
// fretted ones always exempt and shaped with the sounding pitch. Each fret a
// fretted drag then steps through clacks: 0.0025 F samples, fretNoise x 0.04
// x min (1, sqrt (level)), tone 0.06 x string + 0.4.
TEST (NoiseTransientLaw, DragSqueaksAndFretStepsFollowTheDragSpeed)
{
    constexpr std::uint64_t editor = std::uint64_t { 1 } << 63, strum = std::uint64_t { 1 } << 62;
    struct Case
    {
        bool fretless;
        std::uint64_t tag;
        int string;
        float from, first, second;
        int wait; // samples between the two drags
    };
    const Case cases[] = {
        { false, editor | 5, 0, 3.0f, 5.0f, 6.0f, 4800 },    // 10 frets/s
        { false, editor | 6, 4, 2.0f, 3.0f, 9.0f, 1200 },    // 240 frets/s: amount 1
        { false, editor | 7, 1, 4.0f, 6.0f, 6.02f, 20 },     // within 1 ms: dt = 48 samples
        { false, strum | 8, 2, 5.0f, 7.0f, 8.4f, 2400 },     // a strum voice's squeak is exempt too
        { true, editor | 9, 1, 3.0f, 4.5f, 5.25f, 2400 },
        { true, strum | 10, 5, 0.0f, 2.0f, 1.5f, 3000 },     // not exempt
        { false, editor | 11, 3, 3.0f, 2.0f, -1.5f, 2400 },  // below the nut: to the open string
        { true, editor | 12, 2, 1.0f, 0.5f, -2.0f, 2400 },
    };
    constexpr double F = 48000.0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "fretless " << c.fretless << " string " << c.string << " to "
                                         << c.second);
        ScopedFlushDenormals ftz;
        EngineParameters params;
        params.fretless = c.fretless;
        params.pickNoise = 0.0f;
        params.fretNoise = 0.6f;
        auto e = makeEngine (params, F);
        const double fretNoise = (double) params.fretNoise;
        e->strikeTaggedString (c.tag, c.string, c.from, 0.8f, normalPick);
        renderMono (*e, 2400);
        e->slideTaggedString (c.tag, c.first);
        renderMono (*e, c.wait);
        const int slot = slotWithTag (*e, c.tag);
        ASSERT_GE (slot, 0);
        const auto& v = e->getVoice (slot);
        const double level = v.output.level, pitchBefore = v.identity.pitch;
        const int fretBeforeDrag = v.identity.fret;
        const std::uint32_t random = v.random;
        ASSERT_GT (level, 0.0);

        e->slideTaggedString (c.tag, c.second);
        const int length = (int) (0.014 * F);
        const int s = freshTransient (*e, NoiseTransient::slideSqueak, length);
        ASSERT_GE (s, 0);
        const bool exempt = ! c.fretless || (c.tag & strum) == 0;
        const float to = std::clamp (c.second, 0.0f, 24.0f);
        const double speed = F * std::abs ((double) to - (double) c.first) / std::max ((double) c.wait, 0.001 * F);
        const double amount = std::clamp (speed / 30.0, 0.0, 1.0);
        const NoiseStart want { NoiseTransient::slideSqueak, 0, length,
                                fretNoise * 0.045 * amount * std::min (1.0, std::sqrt (level)),
                                0.07 * c.string + 0.35, step (random), exempt, c.tag };
        expectNoiseStart (e->getTransient (s), want, F, false);
        NoiseLaw law = NoiseLaw::allocated (want.type, length, want.amplitude, want.tone, want.seed, F);
        law.shape (e->physicsForPitch (v, c.fretless ? v.identity.pitch : pitchBefore), c.string < 3,
                   params.pluckMin, params.pluckMax, amount,
                   c.fretless ? lowbias32 (random ^ 0x8d71f2b3u) : step (random));
        expectSameState (e->getTransient (s), law, "drag squeak");
        if (c.fretless)
            continue;

        // The fret steps towards the rounded position, each with its clack.
        const int target = (int) std::lround (to);
        const int clack = (int) (0.0025 * F);
        int steps = 0;
        for (int i = 0; i < 2400 && v.identity.fret != target; ++i)
        {
            const double levelNow = v.output.level;
            const std::uint32_t randomNow = v.random;
            const int fretBefore = v.identity.fret;
            e->render (nullptr, nullptr, 1);
            if (v.identity.fret == fretBefore)
                continue;
            ++steps;
            const int n = freshTransient (*e, NoiseTransient::fretNoise, clack, 1);
            ASSERT_GE (n, 0);
            SCOPED_TRACE (testing::Message() << "fret step to " << v.identity.fret);
            NoiseStart step { NoiseTransient::fretNoise, 0, clack,
                              fretNoise * 0.04 * std::min (1.0, std::sqrt (levelNow)), 0.06 * c.string + 0.4,
                              ::step (randomNow), (c.tag & strum) == 0, 0 };
            step.exempt = e->getTransient (n).exempt || step.exempt; // strum voices: either reading
            expectNoiseStart (e->getTransient (n), step, F, true);
        }
        EXPECT_EQ (v.identity.fret, target);
        EXPECT_EQ (steps, std::abs (target - fretBeforeDrag));
    }
}
