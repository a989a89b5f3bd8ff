/*
 * Runs whole StringEngine instances through a note script or a few single notes, then checks the
 * samples they render and the voice and noise state they leave behind. playScript fires events at
 * fixed 512-sample blocks and hands each block to a callback, which scriptOutput points at render
 * or renderReference, so one script serves both the kernel comparison and the reset check. The
 * other tests drive an engine directly and read its voices, transients and clock, at times one
 * sample per call to date an event exactly. Runs compared with each other need equal parameters
 * and the same event order.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

using namespace pg;
using namespace pg::test;

namespace
{
// A few seconds of playing: picks hard and soft, chords, a slide-in, a mute,
// releases, a steal, a bend, a blend change and a strum-tagged voice.
void playScript (StringEngine& e, const std::function<void (float*, int)>& render)
{
    std::vector<float> buffer (512);
    EngineParameters p = e.getParameters();
    // Whole blocks only: 144000 / 512 gives 281, or 143872 samples. The last event is at block 90,
    // so about two thirds of the run is ringing and decay.
    for (int block = 0; block < 48000 * 3 / 512; ++block)
    {
        switch (block)
        {
            case 0: e.noteOn (40, 1.0f, 1, -1, false, 10); break;
            case 2: e.noteOn (47, 0.5f, 1, -1, false, 10); e.noteOn (52, 0.9f, 1, -1, false, 10); break;
            case 10: e.noteOn (57, 0.8f, 2, -1, false, slideIn); break;
            case 20: e.noteOff (40, 1); e.setPitchBend (1.5f, 2); break;
            case 30: e.noteOn (62, 0.95f, 1, -1, false, lightMute); break;
            case 40: p.pickupBlend = 0.8f; e.setParameters (p); break;
            case 50: internals (e).startVoice (64.0, 0.9f, 3, 5, std::uint64_t { 1 } << 62, normalPick); break;
            case 60: e.noteOn (45, 1.0f, 1, 1, false, 10); break;
            case 80: e.allNotesOff (0); break;
            case 90: e.noteOn (50, 0.7f, 4, -1, false, 10); break;
            default: break;
        }
        render (buffer.data(), (int) buffer.size());
    }
}

std::vector<float> scriptOutput (StringEngine& e, bool reference)
{
    std::vector<float> out;
    playScript (e, [&] (float* b, int n)
    {
        if (reference)
            e.renderReference (b, nullptr, n);
        else
            e.render (b, nullptr, n);
        out.insert (out.end(), b, b + n);
    });
    return out;
}

// Counts noises that began in the sample just rendered: one sample in, remaining is length - 1. It
// has to be called after each one-sample render, since a longer block would carry a new noise past
// that point.
int newTransients (const StringEngine& e, int type)
{
    int n = 0;
    for (int i = 0; i < StringEngine::numTransients; ++i)
    {
        const auto& t = e.getTransient (i);
        n += (t.sounding() && t.type == type && t.remaining == t.length - 1) ? 1 : 0;
    }
    return n;
}
} // namespace

// Every mode kernel the binary carries renders what the plain per-sample
// reference renders; a kernel the processor lacks is skipped.
class SpanKernel : public ::testing::TestWithParam<ModeKernel>
{
};

TEST_P (SpanKernel, SpanRenderingEqualsSampleOrder)
{
    ScopedFlushDenormals ftz;
    auto a = makeEngine (EngineParameters {});
    if (! a->useModeKernel (GetParam()))
        GTEST_SKIP() << modeKernelName (GetParam()) << " is not supported by this processor";
    ASSERT_EQ (a->getModeKernel(), GetParam());
    auto b = makeEngine (EngineParameters {});
    const auto fast = scriptOutput (*a, false);
    const auto slow = scriptOutput (*b, true);
    expectSameUpToRounding (fast, slow);

    // A slap note the engine starts runs its model on the engine's kernel.
    a->allSoundOff (0);
    a->noteOn (40, 1.0f, 1, -1, false, slap);
    const StringVoice* v = firstActiveVoice (*a);
    ASSERT_TRUE (v != nullptr && v->usesSlapPop);
    EXPECT_EQ (v->slapPop.getModeKernel(), GetParam());
}

// The kernel's name becomes the test's suffix, so googletest needs it unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P (RenderLoop, SpanKernel,
                          ::testing::ValuesIn (allModeKernels),
                          [] (const auto& info) { return std::string (modeKernelName (info.param)); });

TEST (RenderLoop, ResetReproducesTheSameOutput)
{
    ScopedFlushDenormals ftz;
    for (const bool locked : { true, false })
    {
        auto p = EngineParameters {};
        p.seedLock = locked;
        auto e = makeEngine (p);
        const auto first = scriptOutput (*e, false);
        e->setParameters (p); // the script changed the blend
        e->reset();
        const auto second = scriptOutput (*e, false);
        // Exact equality without a tolerance: reset has to bring back all the state the output
        // depends on, random draws included, whether the seed is locked or not.
        EXPECT_TRUE (first == second) << locked;
    }
}

TEST (RenderLoop, EmptyAndNullRendersAdvanceTheSameWay)
{
    ScopedFlushDenormals ftz;
    auto a = makeEngine (EngineParameters {});
    auto b = makeEngine (EngineParameters {});
    a->noteOn (45, 0.9f, 1, -1, false, 10);
    b->noteOn (45, 0.9f, 1, -1, false, 10);
    float dummy = 7.0f;
    a->render (&dummy, &dummy, 0);
    // A length of 0 must leave both the buffer and the clock alone, so the marker 7 survives.
    EXPECT_EQ (dummy, 7.0f);
    EXPECT_EQ (a->getSampleClock(), 0u);
    // Null outputs still run the engine for 1000 samples. b renders the same stretch into a
    // buffer, and the next 256 samples agree exactly only if a's state moved on in full.
    a->render (nullptr, nullptr, 1000);
    renderMono (*b, 1000);
    EXPECT_EQ (a->getSampleClock(), 1000u);
    std::vector<float> left (256), right (256);
    a->render (left.data(), right.data(), 256);
    const auto mono = renderMono (*b, 256);
    EXPECT_TRUE (left == mono);
    EXPECT_TRUE (right == left);
}

TEST (RenderLoop, OutputStaysInsideTheSoftClip)
{
    ScopedFlushDenormals ftz;
    auto p = EngineParameters {};
    p.outputDb = 12.0f;
    p.allocationMode = 2;
    auto e = makeEngine (p);
    for (int i = 0; i < 16; ++i)
        e->noteOn (40 + 3 * i, 1.0f, 1, -1, false, 10);
    const auto out = renderMono (*e, 24000);
    int bent = 0;
    for (float x : out)
    {
        ASSERT_LT (std::abs (x), 1.0f);
        bent += std::abs (x) > 0.88f ? 1 : 0;
    }
    // Without samples above 0.88 the bound of 1 would hold for any quiet mix and show nothing
    // about the clip.
    EXPECT_GT (bent, 0);
}

TEST (RenderLoop, BothPickupsOffGiveExactSilence)
{
    ScopedFlushDenormals ftz;
    auto p = EngineParameters {};
    p.pickupTypeBridge = p.pickupTypeNeck = 6;
    auto e = makeEngine (p);
    // A pick noise sounds along with the notes, so the silence covers noises as well as strings.
    e->triggerPickNoise (pickNoise (45, 400, 7));
    e->noteOn (45, 1.0f, 1, -1, false, 10);
    e->noteOn (52, 0.8f, 1, -1, false, 10);
    auto out = renderMono (*e, 4800);
    e->noteOff (45, 1);
    const auto more = renderMono (*e, 4800);
    out.insert (out.end(), more.begin(), more.end());
    for (float x : out)
        ASSERT_EQ (x, 0.0f);
}

TEST (RenderLoop, PickNoiseLengthsAndCuts)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (EngineParameters {});
    e->triggerPickNoise (pickNoise (45, 0, 1));
    EXPECT_EQ (newTransients (*e, NoiseTransient::pickNoise), 0);
    // Too long a request is shortened to 3840 samples rather than refused, while the length of 0
    // above starts nothing.
    e->triggerPickNoise (pickNoise (45, 10000, 1));
    EXPECT_EQ (e->getTransient (0).length, 3840);
    EXPECT_EQ (e->getTransient (0).tag, 1u);
    EXPECT_TRUE (e->getTransient (0).shaped);

    e->triggerPickNoise (pickNoise (50, 480, 2));
    renderMono (*e, 10);
    e->cutPickNoise (99); // nobody's tag
    EXPECT_EQ (e->getTransient (1).cutLength, 0);
    e->cutPickNoise (2);
    // A cut ends the noise through 24 more samples instead of at once, and leaves the noise with
    // the other tag sounding.
    EXPECT_EQ (e->getTransient (1).cutLength, 24);
    renderMono (*e, 24);
    EXPECT_FALSE (e->getTransient (1).sounding());
    EXPECT_TRUE (e->getTransient (0).sounding());
}

TEST (RenderLoop, NoisePoolReplacesTheShortestSlot)
{
    auto e = makeEngine (EngineParameters {});
    // Fills the slots in order with lengths 1000 + i, except 500 in slot 17, which makes that one
    // the shortest. Nothing is rendered in between, so no slot frees itself.
    for (int i = 0; i < StringEngine::numTransients; ++i)
        ASSERT_EQ (internals (*e).allocateTransient (NoiseTransient::fretNoise, 0, 1000 + (i == 17 ? -500 : i), 0.1, 0.5, 1, false), i);
    EXPECT_EQ (internals (*e).allocateTransient (NoiseTransient::muteNoise, 0, 300, 0.1, 0.5, 1, false), 17);
    EXPECT_EQ (e->getTransient (17).type, NoiseTransient::muteNoise);
    // With a length of 0, or with 0.0 in place of 0.1, the call returns -1 and hands out no slot.
    EXPECT_EQ (internals (*e).allocateTransient (NoiseTransient::muteNoise, 0, 0, 0.1, 0.5, 1, false), -1);
    EXPECT_EQ (internals (*e).allocateTransient (NoiseTransient::muteNoise, 0, 10, 0.0, 0.5, 1, false), -1);
}

TEST (RenderLoop, HeldVoiceDiesAfterTheSilenceFade)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.decay = 0.1f;
    p.brightness = 0.0f;
    auto e = makeEngine (p);
    e->noteOn (57, 0.7f, 1, -1, false, 10);
    int fadeStart = -1, end = -1;
    for (int i = 0; i < 3 * 48000 && end < 0; ++i)
    {
        // One sample per call, so fadeStart and end are exact sample indices; the 3 s limit ends
        // the loop should the voice not die.
        e->render (nullptr, nullptr, 1);
        if (fadeStart < 0 && e->getVoice (0).fades.fadeRemaining > 0)
        {
            fadeStart = i;
            EXPECT_EQ (e->getVoice (0).fades.fadeLength, 1920);
            // The key is still down, so it is the silence and not a release that starts the fade.
            EXPECT_TRUE (e->getVoice (0).state.keyHeld);
        }
        if (e->getActiveCount() == 0)
            end = i;
    }
    ASSERT_GE (fadeStart, 0);
    EXPECT_EQ (end - fadeStart, 1920);
}

TEST (RenderLoop, DcIsRemoved)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (EngineParameters {});
    e->noteOn (40, 1.0f, 1, -1, false, 10);
    renderMono (*e, 48000);
    const auto out = renderMono (*e, 48000);
    // A Hann-weighted mean, so the decaying partials leak nothing into the estimate.
    double mean = 0.0, weights = 0.0, power = 0.0;
    for (std::size_t i = 0; i < out.size(); ++i)
    {
        const double w = 0.5 - 0.5 * std::cos (2.0 * units::pi * (double) i / (double) (out.size() - 1));
        mean += w * out[i];
        weights += w;
        power += (double) out[i] * out[i];
    }
    mean /= weights;
    const double rms = std::sqrt (power / (double) out.size());
    EXPECT_GT (rms, 1e-4);
    EXPECT_LT (std::abs (mean), 1e-3 * rms);
}

TEST (RenderLoop, ContactNoisesRespectTheirLimits)
{
    ScopedFlushDenormals ftz;
    for (const bool compliant : { false, true })
    {
        auto p = EngineParameters {};
        p.ordinaryPassiveContact = compliant;
        p.ordinaryContactSeconds = 1.0f;
        p.ordinaryContactCycles = 60.0f; // a long window so the limits show
        auto e = makeEngine (p);
        e->noteOn (40, 1.0f, 1, -1, false, 10);
        const auto& v = e->getVoice (0);
        const int window = v.contact.contactWindow;
        ASSERT_GT (window, 0);
        // last starts far in the past, so the first noise yields a gap too large to matter for
        // closest.
        int noises = 0, last = -100000, closest = 1 << 30;
        // Runs 100 samples past the window, so a contact noise that came late would be caught.
        for (int i = 0; i < window + 100; ++i)
        {
            e->render (nullptr, nullptr, 1);
            const int fresh = newTransients (*e, NoiseTransient::fretNoise);
            if (fresh > 0)
            {
                EXPECT_LE (i, window);
                closest = std::min (closest, i - last);
                last = i;
                noises += fresh;
            }
        }
        EXPECT_GT (noises, 0) << compliant;
        EXPECT_EQ (noises, v.contact.contactEvents) << compliant;
        // The cap of 64 and the spacing of 36 samples are checked just for the non-compliant
        // contact; in both passes the voice's own count must match the noises seen.
        if (! compliant)
        {
            EXPECT_LE (noises, 64);
            EXPECT_GE (closest, 36);
        }
    }
}

TEST (RenderLoop, FretStepRetunesATaggedVoice)
{
    auto e = makeEngine (EngineParameters {});
    const std::uint64_t tag = (std::uint64_t { 1 } << 63) | 9u;
    auto* v = internals (*e).startVoice (45.0, 0.7f, 0, 0, tag, normalPick);
    ASSERT_NE (v, nullptr);
    ASSERT_EQ (v->identity.fret, 5);
    const int modes = v->modeCount;
    // Pitch 45 on string 0, open at 40, is fret 5, so stepping to fret 6 must give 46.
    internals (*e).stepFret (*v, 6);
    EXPECT_EQ (v->identity.note, 46);
    EXPECT_EQ (v->identity.pitch, 46.0);
    EXPECT_EQ (v->glide.gainGlideRemaining, 144);
    EXPECT_EQ (e->getLastFret(), 6.0);
    EXPECT_EQ (v->modeCount, modes);
    // Note 46 lies 23 semitones below A4, at about 116.54 Hz, then shifted by the detune the voice
    // drew at its start.
    EXPECT_NEAR (v->modes.frequency[0],
                 440.0 * std::pow (2.0, (46.0 - 69.0) / 12.0) * std::sqrt (1.0 / 1.0)
                     * std::pow (2.0, v->excitation.detuneCents / 1200.0),
                 0.05);
    bool clack = false;
    for (int i = 0; i < StringEngine::numTransients; ++i)
        clack = clack || (e->getTransient (i).type == NoiseTransient::fretNoise && e->getTransient (i).length == 120);
    EXPECT_TRUE (clack);
}

TEST (RenderLoop, SpectrumIsThatOfAStiffString)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    // No variation means no random detune or mode levels, and the low velocity below keeps the
    // tension's pitch rise small, so the peaks can be held to fixed figures.
    p.variation = 0.0f;
    p.pluckMin = p.pluckMax = 0.13f;
    auto e = makeEngine (p);
    e->noteOn (40, 0.3f, 1, 0, false, 10);
    const auto out = renderMono (*e, 48000);
    const double f0 = 82.40689;
    const double p12 = peakNear (out, 4800, 32768, 998.3, 4.0, 48000.0);
    const double p20 = peakNear (out, 4800, 32768, 1691.6, 5.0, 48000.0);
    EXPECT_NEAR (p12, 998.3, 0.5);
    EXPECT_NEAR (p20, 1691.6, 0.8);
    // Twelve times 82.40689 is 988.88 Hz, so a peak at 998.3 Hz is 16.4 cents sharp. Stiffness
    // stretches partial 20 further, to 45 cents.
    EXPECT_NEAR (cents (p12, 12.0 * f0), 16.4, 1.0);
    EXPECT_NEAR (cents (p20, 20.0 * f0), 45.0, 1.0);
}

TEST (RenderLoop, PluckAndPickupNodesRemovePartials)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.variation = 0.0f;
    // sin (5 pi 0.2) is 0, so plucking at a fifth of the length leaves partial 5 out. It must lie
    // 40 dB, a factor of 100, below its neighbours 4 and 6.
    p.pluckMin = p.pluckMax = 0.2f;
    p.pickupBlend = 0.0f;
    auto e = makeEngine (p);
    e->noteOn (40, 0.5f, 1, 0, false, 10);
    const auto out = renderMono (*e, 48000);
    const auto phys = e->computeStringPhysics (0, 0.0);
    auto partial = [&] (int n)
    {
        const double f = modeFrequency (n, phys.fundamental, phys.inharmonicity, 1.0);
        return magnitudeAt (out, 2400, 32768, peakNear (out, 2400, 32768, f, 0.5, 48000.0), 48000.0);
    };
    const double a4 = partial (4), a5 = partial (5), a6 = partial (6);
    EXPECT_LT (20.0 * std::log10 (a5 / a4), -40.0);
    EXPECT_LT (20.0 * std::log10 (a5 / a6), -40.0);
}

TEST (RenderLoop, HardPickStartsSharpAndSettles)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.variation = 0.0f;
    p.pluckMin = p.pluckMax = 0.13f;
    auto e = makeEngine (p);
    e->noteOn (40, 1.0f, 1, 0, false, 10);
    // A rise of 0.004 is 1200 log2 (1.004), about 6.9 cents. The early window spans 6000 samples
    // of falling pitch, so its peak lies lower than that and is asked for just 3 cents.
    EXPECT_GT (e->getVoice (0).tension.tensionRise, 0.004);
    const auto out = renderMono (*e, 78000);
    const double f0 = e->getVoice (0).modes.frequency[0];
    const double early = peakNear (out, 0, 6000, f0, 3.0, 48000.0, 0.01);
    const double late = peakNear (out, 72000, 6000, f0, 3.0, 48000.0, 0.01);
    EXPECT_GT (cents (early, late), 3.0);
    EXPECT_LT (std::abs (cents (late, f0)), 1.0);

    // A soft pick barely moves the pitch.
    auto soft = makeEngine (p);
    soft->noteOn (40, 0.1f, 1, 0, false, 10);
    // 0.1 cents is a rise of about 5.8e-5, against the 0.004 asked of the full-velocity pick.
    EXPECT_LT (1200.0 * std::log2 (1.0 + soft->getVoice (0).tension.tensionRise), 0.1);
}
