// Where a voice's tail goes when every tail slot is busy: the tail nearest the
// end of its fade (the lowest slot among equals) leaves, handing its last
// outputs to its channel's residuals.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace pg;
using namespace pg::test;

namespace
{
// Starts a note on its own channel and returns the playing slot it took.
int startNote (StringEngine& e, int i)
{
    bool before[StringEngine::maxVoices];
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        before[s] = e.getVoice (s).state.active;
    e.noteOn (40 + i % 36, 0.8f, 1 + i % 16, -1, false, normalPick);
    for (int s = 0; s < StringEngine::maxVoices; ++s)
        if (e.getVoice (s).state.active && ! before[s])
            return s;
    return -1;
}
} // namespace

TEST (TailLaw, FullTailsDropTheOneNearestItsEnd)
{
    ScopedFlushDenormals ftz;
    auto p = quietParameters();
    p.allocationMode = 2;
    p.polyphony = 128;
    auto e = makeEngine (p);
    for (int bank = 0; bank < 3; ++bank)
        for (int ch = 0; ch < StringEngine::residualEntries; ++ch)
            ASSERT_EQ (e->residualBank (bank)[ch], 0.0) << "bank " << bank << " entry " << ch;

    // The first two tails start in the same sample, the others one per sample.
    const int a = startNote (*e, 0), b = startNote (*e, 1);
    ASSERT_GE (a, 0);
    ASSERT_GE (b, 0);
    e->render (nullptr, nullptr, 1);
    internals (*e).moveVoiceToTail (a);
    internals (*e).moveVoiceToTail (b);
    for (int i = 2; i < StringEngine::maxVoices; ++i)
    {
        const int s = startNote (*e, i);
        ASSERT_GE (s, 0);
        e->render (nullptr, nullptr, 1);
        internals (*e).moveVoiceToTail (s);
    }
    for (int t = StringEngine::maxVoices; t < StringEngine::numVoiceSlots; ++t)
        ASSERT_TRUE (e->getVoice (t).state.active) << t;
    ASSERT_EQ (e->getVoice (128).fades.fadeRemaining, e->getVoice (129).fades.fadeRemaining);
    ASSERT_LT (e->getVoice (129).fades.fadeRemaining, e->getVoice (130).fades.fadeRemaining);

    for (const int expected : { 128, 129, 130 })
    {
        SCOPED_TRACE (expected);
        const int s = startNote (*e, expected);
        ASSERT_GE (s, 0);
        e->render (nullptr, nullptr, 1);
        const StringVoice& leaving = e->getVoice (expected);
        const int ch = leaving.identity.channel;
        const double bridge = leaving.output.bridgeOutput, neck = leaving.output.neckOutput;
        ASSERT_NE (bridge, 0.0);
        const double bridgeBank = e->residualBank (0)[ch], neckBank = e->residualBank (1)[ch];
        const std::uint64_t newSerial = e->getVoice (s).identity.serial;
        internals (*e).moveVoiceToTail (s);
        EXPECT_EQ (e->getVoice (expected).identity.serial, newSerial) << "the new tail took this slot";
        EXPECT_TRUE (e->isResidualActive());
        EXPECT_DOUBLE_EQ (e->residualBank (0)[ch], bridgeBank + bridge);
        EXPECT_DOUBLE_EQ (e->residualBank (1)[ch], neckBank + neck);
        for (int entry = 0; entry < StringEngine::residualEntries; ++entry)
            EXPECT_EQ (e->residualBank (2)[entry], 0.0) << "a string voice leaves the slap bank alone";
        EXPECT_EQ (e->getVoice (expected).fades.fadeRemaining, 240);
    }
}
