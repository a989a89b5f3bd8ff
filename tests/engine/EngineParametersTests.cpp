/*
 * Tests the rules that turn settings into values the engine can use: open string notes, cleaned-up
 * parameters, the articulation for a note, the calibration of a profile and the gauge of each
 * string. Tables of cases cover the tunings and articulations, including inputs out of range. The
 * parameter tests set single fields and then look at which fields changed and which did not.
 */
#include "engine/common/Articulation.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/EngineParameters.h"
#include "engine/strings/StringEngine.h"
#include "engine/common/StringTuning.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace pg;

namespace
{
// Collects the notes of strings 0 to count - 1. A count above 8 would add -1 entries, as
// openStringNote clamps the count but not the index.
std::vector<int> tuning (int type, int count)
{
    std::vector<int> notes;
    for (int i = 0; i < count; ++i)
        notes.push_back (openStringNote (type, count, i));
    return notes;
}
} // namespace

TEST (StringTuning, EveryTypeAndCount)
{
    struct Case { int type, count; std::vector<int> notes; };
    // Guitars grow downwards by five semitones, 40 to 35 to 30, and with fewer than six strings
    // keep the lowest ones. Type 1 with six strings is type 0 lowered by five. Basses grow on both
    // sides in turn: 23 below, 48 above, 18 below, 53 above.
    const Case cases[] = {
        { 0, 6, { 40, 45, 50, 55, 59, 64 } },
        { 0, 7, { 35, 40, 45, 50, 55, 59, 64 } },
        { 0, 8, { 30, 35, 40, 45, 50, 55, 59, 64 } },
        { 0, 4, { 40, 45, 50, 55 } },
        { 0, 1, { 40 } },
        { 1, 6, { 35, 40, 45, 50, 54, 59 } },
        { 1, 8, { 25, 30, 35, 40, 45, 50, 54, 59 } },
        { 2, 4, { 28, 33, 38, 43 } },
        { 2, 5, { 23, 28, 33, 38, 43 } },
        { 2, 6, { 23, 28, 33, 38, 43, 48 } },
        { 2, 7, { 18, 23, 28, 33, 38, 43, 48 } },
        { 2, 8, { 18, 23, 28, 33, 38, 43, 48, 53 } },
        { 5, 4, { 28, 33, 38, 43 } },   // any type of 2 or more is a bass
        { -1, 6, { 40, 45, 50, 55, 59, 64 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (tuning (c.type, c.count), c.notes) << "type " << c.type << " count " << c.count;
}

TEST (StringTuning, OutsideTheCount)
{
    EXPECT_EQ (openStringNote (0, 6, 6), -1);
    EXPECT_EQ (openStringNote (0, 6, -1), -1);
    EXPECT_EQ (openStringNote (0, 0, 0), 40); // count clamped to 1
    EXPECT_EQ (openStringNote (0, 0, 1), -1);
    EXPECT_EQ (openStringNote (0, 12, 7), 64); // count clamped to 8

    // The whole array is filled whatever the count, so it needs room for maxStrings notes; unused
    // places hold -1.
    int notes[maxStrings];
    openStringNotes (notes, 2, 5);
    const int expected[maxStrings] = { 23, 28, 33, 38, 43, -1, -1, -1 };
    for (int i = 0; i < maxStrings; ++i)
        EXPECT_EQ (notes[i], expected[i]);
}

TEST (EngineParameters, SanitisingClampsSwapsAndDefaults)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();

    // Three kinds of bad input: values that are not finite fall back to the default, finite ones
    // outside the range go to the nearest bound, and pairs in the wrong order are swapped.
    EngineParameters in;
    in.decay = nan;
    in.brightness = inf;
    in.release = -inf;
    in.polyphony = 0;
    in.stringCount = 12;
    in.outputDb = -100.0f;
    in.pluckMin = 0.5f;
    in.pluckMax = 0.2f;
    in.gaugeLow = 0.01f;
    in.gaugeHigh = 0.046f;
    in.woundMask = 0xffffffffu;
    in.seed = 0;
    in.slapVelocity = 0;
    in.pickupTypeNeck = 9;
    in.terminationHz1 = 5000.0f;

    const auto out = in.sanitised();
    EXPECT_EQ (out.decay, 4.8f);
    EXPECT_EQ (out.brightness, 0.7f);
    EXPECT_EQ (out.release, 0.04f); // the fallback is the default, not the range bound
    EXPECT_EQ (out.polyphony, 1);
    EXPECT_EQ (out.stringCount, 8);
    EXPECT_EQ (out.outputDb, -60.0f);
    EXPECT_EQ (out.pluckMin, 0.2f);
    EXPECT_EQ (out.pluckMax, 0.5f);
    // The gauge pair is ordered the other way round from the pluck pair: the low string is the
    // thicker one, so the larger value belongs in gaugeLow.
    EXPECT_EQ (out.gaugeLow, 0.046f);
    EXPECT_EQ (out.gaugeHigh, 0.01f);
    // All bits set and a seed of zero are both valid and pass through unchanged.
    EXPECT_EQ (out.woundMask, 0xffffffffu);
    EXPECT_EQ (out.seed, 0u);
    EXPECT_EQ (out.slapVelocity, 1);
    EXPECT_EQ (out.pickupTypeNeck, 6);
    EXPECT_EQ (out.terminationHz1, 2000.0f);

    in.polyphony = 500;
    EXPECT_EQ (in.sanitised().polyphony, 128);

    // The defaults are already sane.
    EXPECT_TRUE (EngineParameters {}.sanitised() == EngineParameters {});
}

TEST (EngineParameters, DefaultsMatchTheCalibrationTable)
{
    const EngineParameters p;
    // Each row points to the field it describes, so a default changed in the struct but not in the
    // table, or the reverse, fails here with the row's id.
    for (const auto& row : calibrationTable)
        EXPECT_EQ (p.*row.target, row.defaultValue) << row.id;
    EXPECT_EQ (p.polyphony, 16);
    EXPECT_EQ (p.woundMask, 7u);
    EXPECT_EQ (p.seed, 4242u);
    EXPECT_TRUE (p.seedLock);
    EXPECT_EQ (p.outputDb, -9.0f);
}

TEST (EngineParameters, ClampOrDefault)
{
    EXPECT_EQ (clampOrDefault (std::nanf (""), 0.0f, 1.0f, 0.3f), 0.3f);
    EXPECT_EQ (clampOrDefault (5.0f, 0.0f, 1.0f, 0.3f), 1.0f);
    EXPECT_EQ (clampOrDefault (-5.0f, 0.0f, 1.0f, 0.3f), 0.0f);
    // Infinity gives the fallback and not the nearer bound, unlike the finite -5 above.
    EXPECT_EQ (clampOrDefault (-std::numeric_limits<float>::infinity(), 0.0f, 1.0f, 0.3f), 0.3f);
    EXPECT_EQ (clampOrDefault (0.25f, 0.0f, 1.0f, 0.3f), 0.25f);
}

TEST (EngineParameters, RoundToStepHalvesAwayFromZero)
{
    // The second argument is the number of steps per unit: 196.004 * 100 = 19600.4 rounds to
    // 19600, which gives 196.
    EXPECT_FLOAT_EQ (roundToStep (196.004f, 100.0), 196.0f);
    EXPECT_FLOAT_EQ (roundToStep (8000.6f, 1.0), 8001.0f);
    EXPECT_FLOAT_EQ (roundToStep (0.04649f, 10000.0), 0.0465f);
    EXPECT_FLOAT_EQ (roundToStep (2.5f, 1.0), 3.0f);
    EXPECT_FLOAT_EQ (roundToStep (-2.5f, 1.0), -3.0f);
}

TEST (Articulation, ByVelocityKeySplitAndTechnique)
{
    struct Case { int technique, note; float velocity; bool enabled; int mode, slap, pop, expected; };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // In mode 0 the velocity is scaled by 127 and rounded: 0.75 gives 95, which reaches 90 but not
    // 115, so it is a slap. In mode 1 the note alone decides, with pop from 48 upwards and slap
    // below. A valid technique other than 0 wins over both, even with the switch off.
    const Case cases[] = {
        { 0, 60, 0.5f, true, 0, 90, 115, normalPick },
        { 0, 60, 0.75f, true, 0, 90, 115, slap },
        { 0, 60, 1.0f, true, 0, 90, 115, pop },
        { 0, 60, 0.7087f, true, 0, 90, 115, slap },   // 90.005 rounds to 90
        { 0, 60, 0.7f, true, 0, 90, 115, normalPick },  // 88.9 rounds to 89
        { 0, 60, nan, true, 0, 90, 115, normalPick },
        { 0, 60, 1.0f, true, 0, 128, 128, normalPick }, // 128 is never reached
        { 0, 60, 1.0f, false, 0, 90, 115, normalPick },
        { 0, 60, 1.0f, true, 0, 115, 90, slap },        // the larger threshold wins
        { 0, 60, 1.0f, true, 0, 100, 100, pop },
        { 0, 48, 0.1f, true, 1, 90, 115, pop },
        { 0, 47, 1.0f, true, 1, 90, 115, slap },
        { 3, 48, 1.0f, true, 1, 90, 115, heavyMute },
        { 3, 60, 1.0f, false, 0, 90, 115, heavyMute },
        { 42, 60, 1.0f, true, 0, 90, 115, normalPick }, // unknown codes become normal pick
        { -3, 60, 1.0f, true, 0, 90, 115, normalPick },
    };
    for (const auto& c : cases)
        EXPECT_EQ (selectArticulation (c.technique, c.note, c.velocity, c.enabled, c.mode, 48, c.slap, c.pop),
                   c.expected)
            << "technique " << c.technique << " note " << c.note << " velocity " << c.velocity;
}

TEST (EngineParameters, ProfileCalibrationOnBass)
{
    EngineParameters p;
    // Range 2 selects the bass values; on a guitar the same profile 3 gives the table defaults, as
    // the next test shows.
    p.guitarRange = 2;
    p.guitarModel = 1;
    p.gaugeLow = 0.1f;
    p.applyProfileCalibration (3);

    EXPECT_FLOAT_EQ (p.bendingLossPlain, 0.004f);
    EXPECT_FLOAT_EQ (p.bendingLossWound, 0.004f);
    EXPECT_FLOAT_EQ (p.bendingGaugeScale, 0.0f);
    EXPECT_FLOAT_EQ (p.materialLossAnchor, 17.0f);
    EXPECT_FLOAT_EQ (p.terminationHz1, 124.0f);
    EXPECT_FLOAT_EQ (p.terminationQ1, 6.0f);
    EXPECT_FLOAT_EQ (p.terminationMobility1, 0.0032f);
    EXPECT_FLOAT_EQ (p.terminationHz2, 199.0f);
    EXPECT_FLOAT_EQ (p.terminationQ2, 8.0f);
    EXPECT_FLOAT_EQ (p.terminationMobility2, 0.0024f);
    EXPECT_FLOAT_EQ (p.terminationNutOnly, 1.0f);
    EXPECT_FALSE (p.ordinaryPassiveContact);
    EXPECT_FLOAT_EQ (p.ordinaryContactStiffness, 12000.0f);
    EXPECT_FLOAT_EQ (p.ordinaryContactResistance, 0.16f);
    EXPECT_FLOAT_EQ (p.ordinaryContactCycles, 1000.0f);
    EXPECT_FLOAT_EQ (p.ordinaryContactSeconds, 0.18f);
    // Both pickup types follow the profile number.
    EXPECT_EQ (p.pickupTypeBridge, 3);
    EXPECT_EQ (p.pickupTypeNeck, 3);
    EXPECT_EQ (p.guitarModel, 1);     // untouched
    EXPECT_FLOAT_EQ (p.gaugeLow, 0.1f);

    // A fresh object, so nothing set by profile 3 can pass for a value of profile 4.
    EngineParameters j;
    j.guitarRange = 2;
    j.applyProfileCalibration (4);
    EXPECT_FLOAT_EQ (j.directLossBlend, 1.0f);
    EXPECT_FLOAT_EQ (j.directLossSqrt, 0.05f);
    EXPECT_FLOAT_EQ (j.directLossSquare, 0.55f);
    EXPECT_FLOAT_EQ (j.terminationHz1, 294.0f);
    EXPECT_FLOAT_EQ (j.terminationQ1, 5.0f);
    EXPECT_FLOAT_EQ (j.terminationMobility1, 0.012f);
    EXPECT_FLOAT_EQ (j.bendingLossPlain, 0.0f);
    EXPECT_FLOAT_EQ (j.materialLossAnchor, 4.8f);
}

TEST (EngineParameters, ProfileCalibrationOnGuitar)
{
    EngineParameters p;
    p.terminationQ2 = 20.0f; // every row starts from its table default
    p.applyProfileCalibration (3);
    const EngineParameters defaults;
    // Relies on the order of the table: the first 14 rows are the ones compared, so a row inserted
    // among them shifts what is checked.
    for (int r = 0; r < 14; ++r)
        EXPECT_EQ (p.*calibrationTable[r].target, defaults.*calibrationTable[r].target) << calibrationTable[r].id;
    EXPECT_FLOAT_EQ (p.ordinaryContactSeconds, 0.35f);
    EXPECT_FALSE (p.ordinaryPassiveContact);

    EngineParameters lp;
    lp.applyProfileCalibration (2);
    EXPECT_FLOAT_EQ (lp.materialLossAnchor, 9.0f);
    EXPECT_FLOAT_EQ (lp.terminationMobility1, 0.024f);

    EngineParameters s;
    // Both fields start away from the expected results, which proves that profile 0 writes them.
    s.ordinaryPassiveContact = false;
    s.ordinaryContactStiffness = 500.0f;
    s.applyProfileCalibration (0);
    EXPECT_TRUE (s.ordinaryPassiveContact);
    EXPECT_FLOAT_EQ (s.ordinaryContactStiffness, 8000.0f);

    EngineParameters clamped;
    // The profile number is limited to 5 before it becomes the pickup type.
    clamped.applyProfileCalibration (9);
    EXPECT_EQ (clamped.pickupTypeBridge, 5);
}

TEST (StringEngine, StringGaugeIsGeometric)
{
    StringEngine engine;
    // The expected value is the float widened to double, because the double literal 0.046 is a
    // slightly different number.
    EXPECT_DOUBLE_EQ (engine.stringGauge (0), (double) 0.046f);
    EXPECT_NEAR (engine.stringGauge (5), 0.01, 1e-9);
    // Equal ratios between neighbours: 0.046 * (0.01 / 0.046)^(2/5) is about 0.024984. Equal
    // differences would give 0.0316.
    EXPECT_NEAR (engine.stringGauge (2), 0.024984, 1e-6);
    // An index past the last string is treated as the last one.
    EXPECT_NEAR (engine.stringGauge (9), engine.stringGauge (5), 1e-12);

    EngineParameters one;
    // A single string leaves no steps to spread the gauges over, and dividing by count - 1 would
    // divide by zero. The low gauge is expected instead, also for an index past the end.
    one.stringCount = 1;
    engine.setParameters (one);
    EXPECT_DOUBLE_EQ (engine.stringGauge (0), (double) 0.046f);
    EXPECT_DOUBLE_EQ (engine.stringGauge (3), (double) 0.046f);
}
