// What a note-off does to a ringing string, against the release law written
// out here: the finger's touching point and the damping it gives each mode,
// the glide to it, the mute noise, and the slide-out's longer release.
#include "EngineTestSupport.h"
#include "engine/common/RandomHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
constexpr double pi = 3.14159265358979323846;
const double ln1000 = std::log (1000.0);

struct ReleaseCase
{
    int note, string, articulation;
    float velocity, release, muteNoise;
    double rate;
};
} // namespace

TEST (ReleaseLaw, FingerDampingGlideAndMuteNoise)
{
    const ReleaseCase cases[] = {
        { 40, 0, normalPick, 0.8f, 0.04f, 0.18f, 48000.0 },
        { 55, 2, normalPick, 1.0f, 0.3f, 0.6f, 44100.0 },
        { 64, 5, lightMute, 0.5f, 0.02f, 1.0f, 96000.0 },
        { 47, 1, slideOut, 0.9f, 0.1f, 0.5f, 48000.0 },  // at least 0.25 s, no mute noise
        { 52, 1, slideOut, 0.9f, 0.6f, 0.5f, 48000.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "note " << c.note << " articulation " << c.articulation);
        ScopedFlushDenormals ftz;
        EngineParameters params;
        params.release = c.release;
        params.muteNoise = c.muteNoise;
        params.pickNoise = 0.0f;
        auto e = makeEngine (params, c.rate);
        e->noteOn (c.note, c.velocity, 1, c.string, false, c.articulation);
        renderMono (*e, 2000);
        StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        // Taken before noteOff, since the mute noise is scaled by the level the string had when
        // the finger landed.
        const double level = v->output.level;
        e->noteOff (c.note, 1);
        ASSERT_TRUE (v->state.released);

        const double F = c.rate;
        const bool slideOutNote = c.articulation == slideOut;
        // 2 ms in whole samples, rounded down and at least 1: 96 at 48000 Hz, 88 at 44100 Hz.
        EXPECT_EQ (v->glide.releaseGlideRemaining, std::max (1, (int) (0.002 * F)));
        // The draw is hashed from the voice's own random value, so it can be worked out after the
        // note-off. The same r places the finger and seeds the mute noise.
        const std::uint32_t r = xorshift32 (lowbias32 (v->random ^ 0x1b56c4e9u));
        const double finger = 0.84 + 0.07 * unitFromBits (r);
        // A slide-out gets at least a quarter of a second, so 0.1 becomes 0.25 while 0.6 stays.
        const double g = slideOutNote ? std::max ((double) c.release, 0.25) : (double) c.release;
        for (int k = 0; k < v->modeCount; ++k)
        {
            const double z = std::sin ((k + 1) * pi * finger);
            // z is the mode's motion under the finger, so a mode with a node there is damped
            // least. With a release of 0.04 s the A states fall by 60 dB in 0.125 s at a node and
            // about 0.023 s at a peak; the B states take longer, about 0.33 s and 0.077 s.
            EXPECT_NEAR (v->modes.releaseDecayATarget[k], std::exp (-(1.42 * z * z + 0.32) * ln1000 / g / F), 1e-14)
                << "mode " << k + 1;
            EXPECT_NEAR (v->modes.releaseDecayBTarget[k], std::exp (-(0.4 * z * z + 0.12) * ln1000 / g / F), 1e-14)
                << "mode " << k + 1;
        }
        EXPECT_EQ (v->fades.releaseFadeLength, slideOutNote ? (int) (0.12 * F) : 0);

        int mutes = 0;
        for (int i = 0; i < StringEngine::numTransients; ++i)
        {
            const auto& t = e->getTransient (i);
            if (! t.sounding() || t.type != NoiseTransient::muteNoise)
                continue;
            ++mutes;
            // Square root of the level, held to 0 .. 1; it sets the noise's amplitude and, through
            // s, its shaping.
            const double lv = std::min (1.0, std::sqrt (std::max (level, 0.0)));
            EXPECT_EQ (t.length, (int) (0.015 * F));
            EXPECT_EQ (t.random, r);
            EXPECT_NEAR (t.amplitude, (double) c.muteNoise * 0.095 * lv, 1e-15);
            // The corner climbs with the string index, from 1480 Hz on string 0 to 2200 Hz on
            // string 5.
            const double corner = 1800.0 * (0.08 * c.string + 0.1) + 1300.0;
            EXPECT_NEAR (t.lowCoefficient, 1.0 - std::exp (-2.0 * pi * corner / F), 1e-14);
            EXPECT_NEAR (t.highCoefficient, 1.0 - std::exp (-2.0 * pi * 140.0 / F), 1e-14);
            ASSERT_TRUE (t.shaped);
            // Shaped with the voice's physics and a strength that grows with the level.
            const StringPhysics p = e->physicsForVoice (*v, v->identity.pitch);
            const double s = std::min (1.0, 0.3 + 0.7 * lv);
            // The shaping uses the middle of the pluck range, not the position this note drew.
            const double pp = ((double) params.pluckMin + (double) params.pluckMax) / 2.0;
            const double scale = std::sqrt ((0.0007 * s * s + 0.00012) * p.tension / (pp * p.vibratingLength * (1.0 - pp)) / 0.7);
            EXPECT_NEAR (t.levelScale, std::min (1.6, std::max (0.45, scale)), 1e-12);
            EXPECT_NEAR (t.windowLength, std::min ((0.001 * s + 0.0013) * F, (double) t.length), 1e-9);
        }
        // A slide-out ends without a mute noise; the other articulations here make exactly one.
        EXPECT_EQ (mutes, slideOutNote ? 0 : 1);

        // The multipliers glide linearly to their targets and then stay.
        const int glide = v->glide.releaseGlideRemaining;
        // The count is read before rendering because it runs down. One sample beyond it shows that
        // the multipliers hold at their targets and do not overshoot.
        renderMono (*e, glide + 1);
        for (int k = 0; k < v->modeCount; k += 7)
            EXPECT_NEAR (v->modes.releaseDecayA[k], v->modes.releaseDecayATarget[k], 1e-12) << "mode " << k + 1;
    }
}

// A stopped tag lets go of its voices, which ring on while their channel's
// sustain is down; lifting the pedal releases the channel's own voices (plain
// and strum) whose key is up, never an editor voice.
TEST (ReleaseLaw, SustainKeepsStoppedTagsAndThePedalReleasesOnlyChannelVoices)
{
    ScopedFlushDenormals ftz;
    // Bit 62 marks the strum tag and bit 63 the editor tag; a plain noteOn leaves the tag 0, which
    // is how its voice is found below.
    const std::uint64_t strumTag = (std::uint64_t { 1 } << 62) | 5u;
    const std::uint64_t editorTag = (std::uint64_t { 1 } << 63) | 9u;
    for (const bool pedal : { false, true })
    {
        SCOPED_TRACE (pedal);
        auto e = makeEngine (quietParameters());
        e->setSustain (pedal, 1);
        e->noteOn (45, 0.7f, 1, 1, false, normalPick);
        StringVoice* strum = internals (*e).startVoice (60.0, 0.7f, 0, 3, strumTag, normalPick);
        StringVoice* editor = internals (*e).startVoice (64.0, 0.7f, 0, 4, editorTag, normalPick);
        ASSERT_NE (strum, nullptr);
        ASSERT_NE (editor, nullptr);
        StringVoice* plain = nullptr;
        for (int s = 0; s < StringEngine::maxVoices; ++s)
            if (e->getVoice (s).state.active && e->getVoice (s).identity.tag == 0)
                plain = &internals (*e).voiceAt (s);
        ASSERT_NE (plain, nullptr);
        e->noteOff (45, 1);
        e->stopHeldTag (strumTag);
        e->stopHeldTag (editorTag);
        renderMono (*e, 64);
        for (const StringVoice* v : { plain, strum, editor })
        {
            EXPECT_FALSE (v->state.keyHeld);
            // The key is up in both passes, but only the pass without the pedal has let the voices
            // go.
            EXPECT_EQ (v->state.released, ! pedal);
        }
        e->setSustain (false, 1);
        EXPECT_TRUE (plain->state.released);
        EXPECT_TRUE (strum->state.released);
        // In the pedal pass the editor voice still rings unreleased after the lift; in the other
        // pass it was released earlier and stays so.
        EXPECT_EQ (editor->state.released, ! pedal);
    }
}

// The latest tagged strike on each string, the lowest included.
TEST (ReleaseLaw, EachStringRemembersItsLatestStrike)
{
    ScopedFlushDenormals ftz;
    auto e = makeEngine (quietParameters());
    const std::uint64_t editor = std::uint64_t { 1 } << 63;
    for (int string = 0; string < 6; ++string)
    {
        // Read before the strike, so a tag spilling over from a lower string would show.
        EXPECT_EQ (e->getStringTag (string), 0u);
        e->strikeTaggedString (editor | (std::uint64_t) (10 + string), string, 3.0f, 0.7f, normalPick);
        EXPECT_EQ (e->getStringTag (string), editor | (std::uint64_t) (10 + string)) << string;
    }
    // Indices outside the strings answer 0, the same as a string not yet struck.
    EXPECT_EQ (e->getStringTag (-1), 0u);
    EXPECT_EQ (e->getStringTag (8), 0u);
}
