/*
 * Plays slap, pop and muted-slap notes on a four-string bass setup and compares what the voice's
 * slap/pop model holds, and what the engine outputs, with expected values. Notes enter through the
 * engine's public calls or, where a test needs a voice directly, through internals(). The checks
 * then read the voice's slapPop state or measure rendered samples. Many checks depend on order:
 * fade counters and mode states are read straight after the change, before another render can move
 * them.
 */
#include "EngineTestSupport.h"
#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace pg;
using namespace pg::test;

namespace
{
EngineParameters bassParameters()
{
    EngineParameters p = quietParameters();
    p.guitarRange = 2;
    p.stringCount = 4;
    return p;
}

struct Onset
{
    double peak = 0.0;       // largest sample of the first 30 ms
    double brightness = 0.0; // energy of the first difference over the energy, first 30 ms
    double late = 0.0;       // largest sample 200 .. 300 ms
    int contacts = 0;        // fret contacts of the voice after 30 ms
};

// Each call builds its own engine, so no earlier note colours the measurement. The sample counts
// assume 48 kHz: 1440 samples are 30 ms, the render up to 9600 is thrown away to reach 200 ms, and
// 4800 more end at 300 ms.
Onset playNote (int technique, float velocity = 0.9f)
{
    auto e = makeEngine (bassParameters());
    e->noteOn (33, velocity, 1, -1, false, technique);
    Onset o;
    const auto first = renderMono (*e, 1440);
    double energy = 0.0, difference = 0.0;
    for (std::size_t i = 0; i < first.size(); ++i)
    {
        o.peak = std::max (o.peak, (double) std::abs (first[i]));
        energy += (double) first[i] * first[i];
        if (i > 0)
            difference += (double) (first[i] - first[i - 1]) * (first[i] - first[i - 1]);
    }
    // Dividing by the energy takes loudness out, so a louder note does not count as brighter. A
    // silent onset gives 0/0, and the resulting NaN fails the brightness comparison instead of
    // passing it.
    o.brightness = difference / energy;
    // Must run before the next render, or the count would include contacts later than 30 ms.
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e->getVoice (s).state.active)
            o.contacts = e->getVoice (s).contact.contactEvents;
    renderMono (*e, 9600 - 1440);
    for (float x : renderMono (*e, 4800))
        o.late = std::max (o.late, (double) std::abs (x));
    return o;
}
} // namespace

TEST (SlapPopEngine, SlapAndPopNotesRenderThroughTheirModel)
{
    for (int technique : { mutedSlap, slap, pop })
    {
        auto e = makeEngine (bassParameters());
        e->noteOn (33, 0.8f, 1, -1, false, technique);
        const StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        EXPECT_TRUE (v->usesSlapPop) << technique;
        EXPECT_EQ (v->excitation.pluckPosition, v->slapPop.contactPoint);
        // A muted slap shares stroke 1 with the open slap; only the mute factor checked below
        // tells them apart.
        EXPECT_EQ (v->slapPop.technique, technique == pop ? 2 : 1);
        EXPECT_GT (v->slapPop.modeCount, 0);
        // The engine's damping is the model's target law; a muted slap dies per mode.
        EXPECT_NE (v->slapPop.modes[0].targetDecay, v->slapPop.modes[0].initialDecay);
        EXPECT_EQ (v->slapPop.modes[0].muteFactor < 1.0, technique == mutedSlap);
    }
    auto e = makeEngine (bassParameters());
    e->noteOn (33, 0.8f, 1, -1, false, normalPick);
    EXPECT_FALSE (firstActiveVoice (*e)->usesSlapPop);
}

TEST (SlapPopEngine, SlapHitsHarderPopSnapsAndMutedSlapDies)
{
    const Onset pick = playNote (normalPick), slapped = playNote (slap), popped = playNote (pop),
                muted = playNote (mutedSlap);
    // The thumb's blow is louder at the onset than a pick of the same velocity.
    EXPECT_GT (slapped.peak, 1.15 * pick.peak);
    // The pop's snap: the string slaps the frets and the onset is much brighter.
    EXPECT_GT (popped.contacts, 0);
    // The floor on the open slap gives the relative bound below its meaning: if slapped.late is
    // 0.02, the muted slap must stay under 0.00002.
    EXPECT_GT (popped.brightness, 2.0 * pick.brightness);
    // A muted slap is gone long before the open slap.
    EXPECT_GT (slapped.late, 0.01);
    EXPECT_LT (muted.late, 1e-3 * slapped.late);
}

TEST (SlapPopEngine, PickupAndStringChangesReachSoundingModels)
{
    EngineParameters p = bassParameters();
    auto e = makeEngine (p);
    e->noteOn (33, 0.8f, 1, -1, false, pop);
    renderMono (*e, 256);
    const StringVoice* v = firstActiveVoice (*e);
    ASSERT_NE (v, nullptr);

    p.pickupBlend = 0.9f;
    e->setParameters (p);
    // No sample has been rendered since the change, so the counter still shows its full length,
    // 576 samples or 12 ms at 48 kHz.
    EXPECT_EQ (v->slapPop.networkFadeSamples, 576);
    EXPECT_DOUBLE_EQ (v->slapPop.config.pickupBlend, (double) 0.9f);
    // 1000 samples outlast the 576 of the fade. The zero expected below therefore shows that
    // moving the pickup starts a sensitivity ramp and no new network fade.
    renderMono (*e, 1000);

    p.pickup = 0.14f;
    e->setParameters (p);
    EXPECT_EQ (v->slapPop.networkFadeSamples, 0);
    EXPECT_EQ (v->slapPop.sensitivityRampSamples, 576);

    const double before = v->slapPop.modes[4].targetDecay;
    p.decay = 1.0f;
    e->setParameters (p);
    EXPECT_GT (v->slapPop.modes[4].targetDecay, before);
}

TEST (SlapPopEngine, ManySlapsAndPopsStayInsideTheClipAndAllocateNothing)
{
    ScopedFlushDenormals ftz;
    EngineParameters p = bassParameters();
    auto e = makeEngine (p);
    // Allocated before counting starts. The longest block in the loop is 128 + 119 = 247 samples
    // and the last render takes 512, so the buffer never has to grow.
    std::vector<float> out (512);
    bool finite = true;
    float peak = 0.0f;
    std::size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        for (int i = 0; i < 120; ++i)
        {
            const int techniques[] = { slap, pop, mutedSlap, slap, pop };
            // 5 and 24 share no factor, so the notes run through all 24 pitches from 28 to 51
            // before one repeats: 28, 33, 38, 43, 48, 29 and so on.
            e->noteOn (28 + (i * 5) % 24, i % 4 == 0 ? 1.0f : 0.7f, 1 + i % 2, -1, false, techniques[i % 5]);
            // The released note is the one step i - 22 started, on the same channel: at i = 24 it
            // is note 38 on channel 1, played at i = 2. Below i = 22 that note has not been played
            // yet, so note-offs without a matching note are covered too.
            if (i % 3 == 0)
                e->noteOff (28 + ((i + 2) * 5) % 24, 1 + i % 2);
            e->setPitchBend ((float) (i % 5) * 0.4f, 1 + i % 2);
            p.pickupBlend = (float) (i % 4) * 0.3f;
            p.pickupTypeBridge = i % 7;
            p.decay = 2.0f + (float) (i % 3);
            e->setParameters (p);
            e->render (out.data(), nullptr, 128 + i % 300);
            for (int k = 0; k < 128 + i % 300; ++k)
            {
                // Needs its own flag because std::max (peak, NaN) returns peak, which would hide a
                // NaN from the peak check.
                finite = finite && std::isfinite (out[(std::size_t) k]);
                peak = std::max (peak, std::abs (out[(std::size_t) k]));
            }
        }
        e->allNotesOff (0);
        e->render (out.data(), nullptr, 512);
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
    EXPECT_TRUE (finite);
    // Below the knee of the engine's soft clip (0.88): the models themselves
    // stay bounded, the clip never shapes them. Any peak is below 1 after the clip.
    EXPECT_LT (peak, 0.88f);
    // Keeps a silent engine from passing the upper bound.
    EXPECT_GT (peak, 0.01f);
}

TEST (SlapPopEngine, FretStepRetunesTheModel)
{
    auto e = makeEngine (bassParameters());
    e->noteOn (33, 0.8f, 1, -1, false, slap);
    renderMono (*e, 64);
    int slot = -1;
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e->getVoice (s).state.active)
            slot = s;
    ASSERT_GE (slot, 0);
    StringVoice& v = internals (*e).voiceAt (slot);
    ASSERT_GE (v.identity.assignedString, 0);
    // Nothing is rendered between this read and the comparison at the end, so the displacement
    // must match exactly.
    const double x = v.slapPop.modes[0].x;
    internals (*e).stepFret (v, v.identity.fret + 2);
    // Note 33 raised two frets is note 35, about 61.7 Hz or 388 rad/s.
    const double expected = 2.0 * 3.14159265358979323846 * midiNoteFrequency (35.0);
    EXPECT_NEAR (v.slapPop.modes[0].baseOmega, expected, 1e-3 * expected);
    EXPECT_FALSE (v.slapPop.fretContactsEnabled);
    EXPECT_EQ (v.slapPop.modes[0].x, x); // the string keeps vibrating
}

TEST (SlapPopEngine, NewVoicesFillTheModelsConfiguration)
{
    enum Kind { keyNote, strumNote, editorNote };
    struct Case
    {
        const char* name;
        int articulation;
        Kind kind;
        int string, strings;
        float pickup, pickupNeck, blend;
        int bridgeType, neckType;
        bool fretless;
        float variation;
    };
    // Bridge and neck values differ within each case, so swapping the two pickups would fail.
    const Case cases[] = {
        { "slap key note", slap, keyNote, 1, 5, 0.06f, 0.21f, 0.3f, 2, 5, false, 0.26f },
        { "muted slap strum", mutedSlap, strumNote, 3, 4, 0.12f, 0.17f, 0.8f, 3, 1, true, 0.0f },
        { "pop editor note", pop, editorNote, 2, 6, 0.09f, 0.235f, 0.55f, 6, 0, false, 0.13f },
    };
    constexpr float bend = 1.5f;
    constexpr float pluck = 0.14f;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EngineParameters p = bassParameters();
        p.stringCount = c.strings;
        p.pickup = c.pickup;
        p.pickupNeck = c.pickupNeck;
        p.pickupBlend = c.blend;
        p.pickupTypeBridge = c.bridgeType;
        p.pickupTypeNeck = c.neckType;
        p.fretless = c.fretless;
        p.variation = c.variation;
        // Equal limits leave one possible pluck position, which makes the contact position
        // predictable.
        p.pluckMin = p.pluckMax = pluck;
        auto e = makeEngine (p);
        e->setPitchBend (bend, 2);
        const double pitch = (double) e->openNote (c.string) + 3.0;
        if (c.kind == keyNote)
            e->noteOn ((int) pitch, 0.8f, 2, c.string, false, c.articulation);
        else if (c.kind == strumNote)
            e->restrikeString (3, c.string, 3.0f, 0.8f, c.articulation, 2);
        else
            internals (*e).startVoice (pitch, 0.8f, 1, c.string, (std::uint64_t { 1 } << 63) | 4u, c.articulation);
        const StringVoice* v = firstActiveVoice (*e);
        ASSERT_NE (v, nullptr);
        ASSERT_TRUE (v->usesSlapPop);
        ASSERT_EQ (v->identity.string, c.string);
        const SlapPopConfig& k = v->slapPop.config;

        const double scale = (double) p.scaleLength * 0.0254;
        const StringPhysics s = e->physicsForVoice (*v, pitch);
        EXPECT_EQ (k.vibratingLength, s.vibratingLength);
        EXPECT_EQ (k.fundamental, s.fundamental);
        // For an ideal string T = 4 L² f² μ, so this quotient equals μL / 2, half the mass of the
        // vibrating length.
        EXPECT_DOUBLE_EQ (k.modalMass, s.tension / (8.0 * s.vibratingLength * s.fundamental * s.fundamental));
        EXPECT_EQ (k.inharmonicity, s.inharmonicity);
        EXPECT_NEAR (k.fretPosition, 3.0, 1e-9);
        EXPECT_EQ (k.pickupTypeBridge, c.bridgeType);
        EXPECT_EQ (k.pickupTypeNeck, c.neckType);
        EXPECT_EQ (k.stringCount, c.strings);
        EXPECT_EQ (k.stringIndex, c.string);
        EXPECT_DOUBLE_EQ (k.contactPosition, scale * (double) pluck);
        EXPECT_DOUBLE_EQ (k.bridgePickupPosition, scale * (double) c.pickup);
        EXPECT_DOUBLE_EQ (k.neckPickupPosition, scale * (double) c.pickupNeck);
        EXPECT_EQ (k.pickupBlend, (double) c.blend);
        EXPECT_EQ (k.fretContacts, ! c.fretless);
        // Key and strum notes start at the channel's bend; editor notes ignore it.
        EXPECT_EQ (k.pitchBend, c.kind == editorNote ? 0.0 : (double) bend);
        EXPECT_EQ (k.variationSeed != 0u, c.variation > 0.0f);
        EXPECT_EQ (k.positionVariation, 0.0);
        // A variation of 0.13 is a spread of 1. The first case's 0.26 doubles it, giving 0.1 for
        // amplitude and width and 0.2 for time.
        const double spread = (double) c.variation / 0.13;
        EXPECT_DOUBLE_EQ (k.amplitudeVariation, 0.05 * spread);
        EXPECT_DOUBLE_EQ (k.timeVariation, 0.1 * spread);
        EXPECT_DOUBLE_EQ (k.widthVariation, 0.05 * spread);
        EXPECT_EQ (v->slapPop.technique, c.articulation == pop ? SlapPopStroke::pop : SlapPopStroke::slap);
    }

    // Each note draws its own variation seed.
    EngineParameters p = bassParameters();
    auto e = makeEngine (p);
    const StringVoice* a = internals (*e).startVoice (30.0, 0.8f, 0, 0, 0, slap);
    const StringVoice* b = internals (*e).startVoice (40.0, 0.8f, 0, 2, 0, slap);
    ASSERT_TRUE (a != nullptr && b != nullptr);
    // Holds only with variation above zero, since without it both seeds would be 0.
    EXPECT_NE (a->slapPop.config.variationSeed, b->slapPop.config.variationSeed);
}
