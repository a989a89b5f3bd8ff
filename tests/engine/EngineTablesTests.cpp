// The engine's parameter tables written out here: every float field's
// default, range and fallback, the calibration rows, the articulation choice
// and the effects' default settings.
#include "engine/common/Articulation.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/EffectSettings.h"
#include "engine/common/EngineParameters.h"
#include "engine/strings/StringEngine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace pg;

namespace
{
// One row per float field. The pointer to member lets a single loop read and set any field, and
// the name identifies the row in failure messages and in the calibration test.
struct FloatRow
{
    float EngineParameters::* field;
    const char* name;
    float defaultValue, min, max;
};

using P = EngineParameters;
// Written out by hand instead of taken from the engine, so that a changed default or bound shows
// up as a failure. Both bounds belong to the range.
const FloatRow floatRows[] = {
    { &P::decay, "decay", 4.8f, 0.1f, 30.0f },
    { &P::release, "release", 0.04f, 0.02f, 10.0f },
    { &P::brightness, "brightness", 0.7f, 0.0f, 1.0f },
    { &P::stiffness, "stiffness", 0.12f, 0.0f, 1.0f },
    { &P::pluckMin, "pluckMin", 0.1f, 0.02f, 0.98f },
    { &P::pluckMax, "pluckMax", 0.17f, 0.02f, 0.98f },
    { &P::pickup, "pickup", 0.1f, 0.02f, 0.24f },
    { &P::variation, "variation", 0.13f, 0.0f, 1.0f },
    { &P::pickupNeck, "pickupNeck", 0.22f, 0.02f, 0.24f },
    { &P::pickupBlend, "pickupBlend", 0.5f, 0.0f, 1.0f },
    { &P::bodyMix, "bodyMix", 0.0f, 0.0f, 1.0f },
    { &P::outputDb, "outputDb", -9.0f, -60.0f, 12.0f },
    { &P::materialLossAnchor, "materialLossAnchor", 4.8f, 0.1f, 30.0f },
    { &P::directLossBlend, "directLossBlend", 0.0f, 0.0f, 1.0f },
    { &P::directLossSqrt, "directLossSqrt", 0.0f, 0.0f, 5.0f },
    { &P::directLossSquare, "directLossSquare", 0.0f, 0.0f, 5.0f },
    { &P::bendingLossPlain, "bendingLossPlain", 0.004f, 0.0f, 0.1f },
    { &P::bendingLossWound, "bendingLossWound", 0.012f, 0.0f, 0.1f },
    { &P::bendingGaugeScale, "bendingGaugeScale", 1.0f, 0.0f, 1.0f },
    { &P::terminationHz1, "terminationHz1", 196.0f, 20.0f, 2000.0f },
    { &P::terminationQ1, "terminationQ1", 8.0f, 0.1f, 30.0f },
    { &P::terminationMobility1, "terminationMobility1", 0.0f, 0.0f, 0.1f },
    { &P::terminationHz2, "terminationHz2", 199.0f, 20.0f, 2000.0f },
    { &P::terminationQ2, "terminationQ2", 8.0f, 0.1f, 30.0f },
    { &P::terminationMobility2, "terminationMobility2", 0.0f, 0.0f, 0.1f },
    { &P::terminationNutOnly, "terminationNutOnly", 0.0f, 0.0f, 1.0f },
    { &P::ordinaryContactStiffness, "ordinaryContactStiffness", 8000.0f, 100.0f, 20000.0f },
    { &P::ordinaryContactResistance, "ordinaryContactResistance", 0.0f, 0.0f, 1.0f },
    { &P::ordinaryContactCycles, "ordinaryContactCycles", 4.0f, 1.0f, 1000.0f },
    { &P::ordinaryContactSeconds, "ordinaryContactSeconds", 0.1f, 0.005f, 0.5f },
    { &P::scaleLength, "scaleLength", 25.5f, 20.0f, 38.0f },
    { &P::gaugeLow, "gaugeLow", 0.046f, 0.006f, 0.16f },
    { &P::gaugeHigh, "gaugeHigh", 0.01f, 0.006f, 0.16f },
    { &P::prePickMs, "prePickMs", 20.0f, 0.0f, 80.0f },
    { &P::pickNoise, "pickNoise", 0.36f, 0.0f, 1.0f },
    { &P::fretNoise, "fretNoise", 0.18f, 0.0f, 1.0f },
    { &P::muteNoise, "muteNoise", 0.18f, 0.0f, 1.0f },
};

// The same for integers, which have no NaN or infinity and so never fall back to the default.
struct IntRow
{
    int EngineParameters::* field;
    const char* name;
    int defaultValue, min, max;
};
// The two velocity thresholds go up to 128, one more than a MIDI velocity can be, which leaves a
// setting that is never reached.
const IntRow intRows[] = {
    { &P::material, "material", 0, 0, 3 },
    { &P::guitarModel, "guitarModel", 0, 0, 5 },
    { &P::pickupTypeBridge, "pickupTypeBridge", 0, 0, 6 },
    { &P::pickupTypeNeck, "pickupTypeNeck", 0, 0, 6 },
    { &P::stringCharacter, "stringCharacter", 0, 0, 1 },
    { &P::gaugeSet, "gaugeSet", 1, 0, 3 },
    { &P::guitarRange, "guitarRange", 0, 0, 2 },
    { &P::stringCount, "stringCount", 6, 1, 8 },
    { &P::allocationMode, "allocationMode", 0, 0, 2 },
    { &P::polyphony, "polyphony", 16, 1, 128 },
    { &P::articulationMode, "articulationMode", 0, 0, 1 },
    { &P::articulationSplit, "articulationSplit", 48, 0, 127 },
    { &P::slapVelocity, "slapVelocity", 90, 1, 128 },
    { &P::popVelocity, "popVelocity", 115, 1, 128 },
};
} // namespace

TEST (EngineTables, EveryFieldsDefaultRangeAndFallback)
{
    const EngineParameters defaults;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const auto& r : floatRows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (defaults.*r.field, r.defaultValue);
        // Probes below and above the range, the two values that are not finite, and the bounds
        // themselves. The formulas stay outside for any sign of the bounds: decay (0.1 to 30) gets
        // -1 and 61, outputDb (-60 to 12) gets -121 and 25.
        for (const float v : { r.min - 1.0f - std::abs (r.min), r.max * 2.0f + 1.0f, nan,
                               std::numeric_limits<float>::infinity(), r.min, r.max })
        {
            // A fresh object for each value, so nothing carries over from the last one.
            EngineParameters p;
            p.pluckMin = 0.02f; // the pluck and gauge pairs stay in order whatever the row sets
            p.pluckMax = 0.98f;
            p.gaugeLow = 0.16f;
            p.gaugeHigh = 0.006f;
            // Comes after the four lines above, because the row may be one of those fields and its
            // value must win. Even at a bound the pairs stay in order: pluckMin at 0.98 equals
            // pluckMax, and gaugeHigh at 0.16 equals gaugeLow.
            p.*r.field = v;
            // Finite values are held to the nearest bound, while the others give the default:
            // decay at infinity becomes 4.8, not 30. Clamping alone would turn infinity into the
            // maximum.
            const float want = std::isfinite (v) ? std::min (std::max (v, r.min), r.max) : r.defaultValue;
            // Exact comparison is intended, since clamping and falling back do no arithmetic on
            // the value.
            EXPECT_EQ (p.sanitised().*r.field, want) << v;
        }
    }
    for (const auto& r : intRows)
    {
        SCOPED_TRACE (r.name);
        EXPECT_EQ (defaults.*r.field, r.defaultValue);
        // For stringCount (1 to 8) these are 0, 9, 1, 8, -1000 and 1000, which must become 1, 8,
        // 1, 8, 1 and 8.
        for (const int v : { r.min - 1, r.max + 1, r.min, r.max, -1000, 1000 })
        {
            EngineParameters p;
            p.*r.field = v;
            EXPECT_EQ (p.sanitised().*r.field, std::min (std::max (v, r.min), r.max)) << v;
        }
    }
    // The fields below have no row in the tables, so only their defaults are checked.
    EXPECT_EQ (defaults.seed, 4242u);
    EXPECT_TRUE (defaults.seedLock);
    EXPECT_EQ (defaults.woundMask, 7u);
    EXPECT_TRUE (defaults.ordinaryPassiveContact);
    EXPECT_FALSE (defaults.fretless);
    EXPECT_TRUE (defaults.legato);
    EXPECT_FALSE (defaults.articulationEnabled);
}

// The eighteen calibration rows carry the same ranges and defaults, in order.
TEST (EngineTables, CalibrationRowsMatchTheFields)
{
    // Holds only what floatRows lacks. Range and default are looked up there by id, so they are
    // written down once.
    struct Row
    {
        const char* id;
        const char* name;
        float step;
    };
    // The order matters, since entry i is compared with row i of the engine's table. A row added
    // there needs its entry at the same place here, and one in floatRows.
    const Row rows[] = {
        { "materialLossAnchor", "Material Loss Anchor", 0.001f },
        { "directLossBlend", "Direct Material Loss", 0.001f },
        { "directLossSqrt", "Material Root Loss", 0.001f },
        { "directLossSquare", "Material Square Loss", 0.001f },
        { "bendingLossPlain", "Plain Bending Loss", 0.0001f },
        { "bendingLossWound", "Wound Bending Loss", 0.0001f },
        { "bendingGaugeScale", "Bending Gauge Scaling", 0.001f },
        { "terminationHz1", "Boundary Frequency 1", 0.01f },
        { "terminationQ1", "Boundary Q 1", 0.001f },
        { "terminationMobility1", "Boundary Mobility 1", 0.0001f },
        { "terminationHz2", "Boundary Frequency 2", 0.01f },
        { "terminationQ2", "Boundary Q 2", 0.001f },
        { "terminationMobility2", "Boundary Mobility 2", 0.0001f },
        { "terminationNutOnly", "Nut Boundary Participation", 0.001f },
        { "ordinaryContactStiffness", "Pick Contact Stiffness", 1.0f },
        { "ordinaryContactResistance", "Pick Contact Resistance", 0.001f },
        { "ordinaryContactCycles", "Pick Contact Cycles", 0.001f },
        { "ordinaryContactSeconds", "Pick Contact Window", 0.001f },
    };
    // Runs to the engine's own count, so rows must have at least that many entries.
    for (int i = 0; i < numCalibrationRows; ++i)
    {
        SCOPED_TRACE (rows[i].id);
        const auto& row = calibrationTable[i];
        EXPECT_STREQ (row.id, rows[i].id);
        EXPECT_STREQ (row.name, rows[i].name);
        EXPECT_EQ (row.step, rows[i].step);
        // Searched by content with strcmp, because comparing the pointers would only tell whether
        // both names are the same literal in memory.
        const FloatRow* want = nullptr;
        for (const auto& r : floatRows)
            if (std::strcmp (r.name, rows[i].id) == 0)
                want = &r;
        // Ends the test when an id has no float row, before the pointer is used.
        ASSERT_NE (want, nullptr);
        // Compares the pointers to members, which catches a row tied to the wrong field. The two
        // boundary mobilities show why: default, range and step are the same for both, so only the
        // id, the name and this target tell them apart.
        EXPECT_EQ (row.target, want->field);
        EXPECT_EQ (row.min, want->min);
        EXPECT_EQ (row.max, want->max);
        EXPECT_EQ (row.defaultValue, want->defaultValue);
    }
}

// The technique codes, as technique keys 8 .. 17 and stored performances give them.
TEST (EngineTables, ArticulationCodes)
{
    // Listed in the order of their codes, so the position in the array is the expected value: none
    // is 0, slap 8, pop 9 and normalPick 10. Since stored performances hold these numbers, a code
    // inserted in the middle would change what they mean.
    const int codes[] = { none, lightMute, mediumMute, heavyMute, legatoSlide, slideIn, slideOut, mutedSlap, slap, pop,
                          normalPick };
    for (int i = 0; i <= 10; ++i)
        EXPECT_EQ (codes[i], i);
}

TEST (EngineTables, ArticulationChoice)
{
    // The members follow the argument order of selectArticulation, with the expected code last.
    // Mode 0 chooses by velocity, mode 1 by the split note.
    struct Case
    {
        int technique, note;
        float velocity;
        bool enabled;
        int mode, split, slapAt, popAt, expected;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Velocity is scaled by 127, rounded and held to 0 to 127 before it meets the thresholds: 0.5
    // gives 63.5 and so 64, and 89.4 / 127 gives 89, which misses a slap threshold of 90. A
    // threshold counts as reached when the value is equal to it. In split mode velocity plays no
    // part, so 0.2 still gives a pop. Expected values are 3 for the technique passed in, 8 for
    // slap, 9 for pop and 10 for a plain pick.
    const Case cases[] = {
        { 3, 60, 1.0f, true, 0, 48, 90, 115, 3 },        // a technique key wins
        { 0, 60, 1.0f, false, 0, 48, 90, 115, 10 },      // off: a plain pick
        { 0, 48, 0.2f, true, 1, 48, 90, 115, 9 },        // split: pop from the split up
        { 0, 47, 1.0f, true, 1, 48, 90, 115, 8 },
        { 0, 0, 0.2f, true, 1, -5, 90, 115, 9 },         // split clamped to 0
        { 0, 126, 0.2f, true, 1, 300, 90, 115, 8 },      // split clamped to 127
        { 0, 127, 0.2f, true, 1, 300, 90, 115, 9 },
        { 0, 60, 0.5f, true, 0, 48, 90, 115, 10 },       // v = 64
        { 0, 60, 89.6f / 127.0f, true, 0, 48, 90, 115, 8 }, // rounds to 90
        { 0, 60, 89.4f / 127.0f, true, 0, 48, 90, 115, 10 },
        { 0, 60, 115.0f / 127.0f, true, 0, 48, 90, 115, 9 },
        { 0, 60, 114.0f / 127.0f, true, 0, 48, 90, 115, 8 },
        { 0, 60, 1.0f, true, 0, 48, 120, 100, 8 },       // both reached: the larger threshold wins
        { 0, 60, 1.0f, true, 0, 48, 100, 100, 9 },       // equal thresholds: pop
        { 0, 60, 105.0f / 127.0f, true, 0, 48, 120, 100, 9 },
        { 0, 60, 1.0f, true, 0, 48, 128, 128, 10 },      // 128 is never reached
        { 0, 60, 1.0f, true, 0, 48, 500, 500, 10 },      // held to 128
        { 0, 60, 0.0f, true, 0, 48, -3, 128, 10 },       // held to 1: v = 0 stays below
        { 0, 60, 1.0f / 127.0f, true, 0, 48, 0, 128, 8 },
        { 0, 60, 2.0f, true, 0, 48, 128, 127, 9 },       // velocity held to 127
        { 0, 60, nan, true, 0, 48, 1, 128, 10 },         // no velocity counts as 0
    };
    for (const auto& c : cases)
        EXPECT_EQ (selectArticulation (c.technique, c.note, c.velocity, c.enabled, c.mode, c.split, c.slapAt, c.popAt),
                   c.expected)
            << c.technique << " " << c.note << " " << c.velocity << " " << c.mode << " " << c.slapAt << "/" << c.popAt;
}

TEST (EngineTables, EffectDefaults)
{
    const EffectSettings s;
    // True as soon as one effect is on, so the single check covers all five switches.
    EXPECT_FALSE (s.driveEnabled || s.modEnabled || s.delayEnabled || s.reverbEnabled || s.cabEnabled);
    EXPECT_EQ (s.driveType, 0);
    EXPECT_EQ (s.modType, 0);
    // Pairs of actual and expected value, compared exactly because the defaults are stored and not
    // computed.
    const std::pair<float, float> fields[] = {
        { s.driveDb, 18.0f }, { s.driveMix, 1.0f }, { s.modRate, 0.8f }, { s.modDepth, 0.5f },
        { s.modMix, 0.35f }, { s.delayMs, 320.0f }, { s.delayFeedback, 0.3f }, { s.delayMix, 0.2f },
        { s.reverbSize, 0.5f }, { s.reverbDamping, 0.5f }, { s.reverbMix, 0.15f }, { s.cabMix, 1.0f },
        { s.cabLowCut, 30.0f }, { s.cabHighCut, 12000.0f },
    };
    for (const auto& f : fields)
        EXPECT_EQ (f.first, f.second);
}

TEST (EngineTables, MidiChannelsMapToIndices)
{
    struct Case { int midi, index; };
    // Channels 1 to 16 map to 0 to 15. Numbers outside are held to the nearest end, so 0 and -3
    // give 0, while 17 and 1000 give 15, and the index always stays within sixteen entries.
    for (const Case c : { Case { -3, 0 }, Case { 0, 0 }, Case { 1, 0 }, Case { 2, 1 }, Case { 16, 15 }, Case { 17, 15 },
                          Case { 1000, 15 } })
        EXPECT_EQ (StringEngine::channelIndexFromMidi (c.midi), c.index) << c.midi;
}
