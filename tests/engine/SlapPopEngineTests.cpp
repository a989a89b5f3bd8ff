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
    o.brightness = difference / energy;
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e->getVoice (s).active)
            o.contacts = e->getVoice (s).contactEvents;
    renderMono (*e, 9600 - 1440);
    for (float x : renderMono (*e, 4800))
        o.late = std::max (o.late, (double) std::abs (x));
    return o;
}

const StringVoice* firstActive (const StringEngine& e)
{
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e.getVoice (s).active)
            return &e.getVoice (s);
    return nullptr;
}
} // namespace

TEST (SlapPopEngine, SlapAndPopNotesRenderThroughTheirModel)
{
    for (int technique : { mutedSlap, slap, pop })
    {
        auto e = makeEngine (bassParameters());
        e->noteOn (33, 0.8f, 1, -1, false, technique);
        const StringVoice* v = firstActive (*e);
        ASSERT_NE (v, nullptr);
        EXPECT_TRUE (v->usesSlapPop) << technique;
        EXPECT_EQ (v->pluckPosition, v->slapPop.contactPoint);
        EXPECT_EQ (v->slapPop.technique, technique == pop ? 2 : 1);
        EXPECT_GT (v->slapPop.modeCount, 0);
        // The engine's damping is the model's target law; a muted slap dies per mode.
        EXPECT_NE (v->slapPop.modes[0].targetDecay, v->slapPop.modes[0].initialDecay);
        EXPECT_EQ (v->slapPop.modes[0].muteFactor < 1.0, technique == mutedSlap);
    }
    auto e = makeEngine (bassParameters());
    e->noteOn (33, 0.8f, 1, -1, false, normalPick);
    EXPECT_FALSE (firstActive (*e)->usesSlapPop);
}

TEST (SlapPopEngine, SlapHitsHarderPopSnapsAndMutedSlapDies)
{
    const Onset pick = playNote (normalPick), slapped = playNote (slap), popped = playNote (pop),
                muted = playNote (mutedSlap);
    // The thumb's blow is louder at the onset than a pick of the same velocity.
    EXPECT_GT (slapped.peak, 1.15 * pick.peak);
    // The pop's snap: the string slaps the frets and the onset is much brighter.
    EXPECT_GT (popped.contacts, 0);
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
    const StringVoice* v = firstActive (*e);
    ASSERT_NE (v, nullptr);

    p.pickupBlend = 0.9f;
    e->setParameters (p);
    EXPECT_EQ (v->slapPop.networkFadeSamples, 576);
    EXPECT_DOUBLE_EQ (v->slapPop.config.pickupBlend, (double) 0.9f);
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
    std::vector<float> out (512);
    bool finite = true;
    float peak = 0.0f;
    std::size_t allocations = 0;
    {
        ScopedAllocationCount counter;
        for (int i = 0; i < 120; ++i)
        {
            const int techniques[] = { slap, pop, mutedSlap, slap, pop };
            e->noteOn (28 + (i * 5) % 24, i % 4 == 0 ? 1.0f : 0.7f, 1 + i % 2, -1, false, techniques[i % 5]);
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
    EXPECT_LT (peak, 1.0f);
    EXPECT_GT (peak, 0.01f);
}

TEST (SlapPopEngine, FretStepRetunesTheModel)
{
    auto e = makeEngine (bassParameters());
    e->noteOn (33, 0.8f, 1, -1, false, slap);
    renderMono (*e, 64);
    int slot = -1;
    for (int s = 0; s < StringEngine::numVoiceSlots; ++s)
        if (e->getVoice (s).active)
            slot = s;
    ASSERT_GE (slot, 0);
    StringVoice& v = e->voiceAt (slot);
    ASSERT_GE (v.assignedString, 0);
    const double x = v.slapPop.modes[0].x;
    e->stepFret (v, v.fret + 2);
    const double expected = 2.0 * 3.14159265358979323846 * midiNoteFrequency (35.0);
    EXPECT_NEAR (v.slapPop.modes[0].baseOmega, expected, 1e-3 * expected);
    EXPECT_FALSE (v.slapPop.fretContactsEnabled);
    EXPECT_EQ (v.slapPop.modes[0].x, x); // the string keeps vibrating
}
