// Which string a note goes to, against the cost law written out here.
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace pg;
using namespace pg::test;

// The string a note goes to: the cheapest of the strings it can be played on,
// by distance from the hand's last fret, height on the neck, and the voices a
// string already carries (held keys far more than sustained ones).
TEST (StringChoiceLaw, HandPositionHeightAndRingingStringsWeighTheChoice)
{
    ScopedFlushDenormals ftz;
    struct Scene
    {
        int played[3];       // notes played on strings 0, 2, 4 (0 = none)
        bool sustainedUp;    // lift those keys under the pedal
    };
    const Scene scenes[] = { { { 47, 0, 0 }, false }, { { 47, 0, 0 }, true }, { { 0, 57, 67 }, false },
                             { { 45, 55, 69 }, true }, { { 52, 0, 71 }, true } };
    int decided = 0;
    for (const auto& scene : scenes)
    {
        auto e = makeEngine (quietParameters());
        e->setSustain (true, 1);
        for (int i = 0; i < 3; ++i)
            if (scene.played[i] > 0)
                e->noteOn (scene.played[i], 0.6f, 1, 2 * i, false, normalPick);
        if (scene.sustainedUp)
            for (int i = 0; i < 3; ++i)
                if (scene.played[i] > 0)
                    e->noteOff (scene.played[i], 1);
        for (int note = 40; note <= 88; ++note)
        {
            int best = -1;
            double bestCost = 0.0;
            for (int s = 0; s < 6; ++s)
            {
                const int fret = note - e->openNote (s);
                if (fret < 0 || fret > 24)
                    continue;
                double cost = std::abs (fret - e->getLastFret()) * 0.23 + fret * 0.1;
                for (int slot = 0; slot < StringEngine::numVoiceSlots; ++slot)
                {
                    const auto& v = e->getVoice (slot);
                    if (v.active && v.assignedString == s && ! v.released)
                        cost += v.keyHeld ? 18.0 : 2.5;
                }
                if (best < 0 || cost < bestCost)
                {
                    best = s;
                    bestCost = cost;
                }
            }
            EXPECT_EQ (e->chooseString (note, -1), best) << "note " << note;
            decided += best >= 0 ? 1 : 0;
        }
    }
    EXPECT_GT (decided, 200);
}
