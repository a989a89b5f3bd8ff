/*
 * Tests the selection of instrument profiles and guitar types, the clamping of stored numbers and
 * the gauges of single strings. For profiles, expectedProfile lays the hand-written geometry,
 * pickups and calibration over the reference defaults, and each of the eighteen pairs of type and
 * profile is compared over the whole parameter set. Preset 0 is applied before each pair so that
 * both sides start from the defaults.
 */
#include "ParameterReference.h"
#include "StateTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

using namespace pg;
using namespace pg::test;

namespace
{
// One instrument profile: geometry on a standard guitar (on a baritone the
// guitar profiles take 27 in and 0.068 / 0.014 in), its stiffness and pickups.
struct ProfileRow
{
    bool bass;
    double scale, stiffness, pickup, pickupNeck, blend;
    // Kept apart because the calibration gives both pickups the profile's own number; profiles 3
    // and 5 need 6 at the neck instead.
    int neckType;
};

const ProfileRow profiles[] = {
    { false, 25.5, 0.12, 0.095, 0.22, 0.5, 0 },   // S
    { false, 25.5, 0.13, 0.08, 0.22, 0.35, 1 },   // T
    { false, 24.75, 0.11, 0.105, 0.225, 0.35, 2 }, // LP
    { true, 34, 0.08, 0.17, 0.17, 0, 6 },         // P
    { true, 34, 0.07, 0.075, 0.22, 0.5, 4 },      // J
    { true, 34, 0.09, 0.105, 0.105, 0, 6 },       // MM
};

ParameterValues expectedProfile (int model, int typeBefore)
{
    auto v = referenceDefaults();
    const auto& p = profiles[model];
    // Only a guitar profile keeps a baritone. Profile 1 after type 1 gives 27 in, after type 2 it
    // returns to a standard guitar at 25.5 in, and profile 3 gives a 34 in bass after any type.
    const bool baritone = ! p.bass && typeBefore == 1;
    v["guitarModel"] = model;
    v["guitarRange"] = p.bass ? 2 : (baritone ? 1 : 0);
    v["stringCount"] = p.bass ? 4 : 6;
    v["scaleLength"] = baritone ? 27 : p.scale;
    v["gaugeLow"] = p.bass ? 0.105 : (baritone ? 0.068 : 0.046);
    v["gaugeHigh"] = p.bass ? 0.045 : (baritone ? 0.014 : 0.01);
    for (int i = 0; i < 8; ++i)
        v["wound" + std::to_string (i)] = i < (p.bass ? 4 : 3) ? 1 : 0;
    v["stiffness"] = p.stiffness;
    v["pickup"] = p.pickup;
    v["pickupNeck"] = p.pickupNeck;
    v["pickupBlend"] = p.blend;
    // Needs guitarRange from above to tell a bass from a guitar, and must come before the neck
    // type because it writes both pickup types.
    applyReferenceCalibration (v, model);
    v["pickupTypeNeck"] = p.neckType;
    return v;
}
} // namespace

// Every profile chosen on every guitar type sets the whole instrument: its
// geometry, strings, pickups and calibration, and nothing else.
TEST (InstrumentProfileTable, EveryProfileOnEveryTypeGivesItsValues)
{
    PvmsProcessor p;
    for (int type = 0; type < 3; ++type)
        for (int model = 0; model < 6; ++model)
        {
            p.applyFactoryPreset (0);
            p.selectGuitarRange (type);
            p.selectGuitarModel (model);
            for (const auto& [id, x] : expectedProfile (model, type))
                EXPECT_NEAR (p.getParameterValue (id.c_str()), x, parameterTolerance (x))
                    << "type " << type << " model " << model << " " << id;
        }
}

// Stored numbers may lie up to 0.00001 outside a parameter's range (text
// round trips), not further.
TEST (StoredRangeTolerance, NumbersJustOutsideTheRangeAreClampedFurtherOnesRefused)
{
    PvmsProcessor fresh;
    const struct
    {
        const char* id;
        // Each pair lies 0.000009 and 0.000011 outside the range, on either side of the limit.
        double stored;
        bool valid;
        // Compared only for accepted rows; the refused ones hold a filler.
        float kept;
    } rows[] = {
        { "brightness", 1.000009, true, 1.0f },
        { "brightness", 1.000011, false, 0.0f },
        { "pickup", 0.019991, true, 0.02f },
        { "pickup", 0.019989, false, 0.0f },
    };
    for (const auto& row : rows)
    {
        auto tree = fullTree (fresh, 11);
        // Six decimals are needed: with five, 1.000009 and 1.000011 would both be stored as
        // 1.00001.
        setStored (tree, row.id, juce::String (row.stored, 6));
        const auto normalised = fresh.normaliseParameterTree (tree, true);
        EXPECT_EQ (normalised.isValid(), row.valid) << row.id << " " << row.stored;
        if (row.valid)
            EXPECT_FLOAT_EQ ((float) storedValue (normalised, row.id), row.kept) << row.id;
    }
}

// Types and profiles outside their lists act as the nearest end of the list.
TEST (InstrumentProfileTable, ChoicesOutsideTheListsActAsTheirEnds)
{
    // Starts from a new processor each time and collects all values, so two choices count as equal
    // only if they leave every listed parameter exactly the same.
    auto valuesAfter = [] (const std::function<void (PvmsProcessor&)>& change) {
        PvmsProcessor p;
        change (p);
        std::vector<float> v;
        for (const auto* id : ParameterIds)
            v.push_back (p.getParameterValue (id));
        return v;
    };
    EXPECT_EQ (valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarRange (3); }),
               valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarRange (2); }));
    EXPECT_EQ (valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarRange (-1); }),
               valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarRange (0); }));
    EXPECT_EQ (valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarModel (6); }),
               valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarModel (5); }));
    EXPECT_EQ (valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarModel (-1); }),
               valuesAfter ([] (PvmsProcessor& p) { p.selectGuitarModel (0); }));
}

// Gauges fall geometrically from the thickest string to the thinnest, for any count.
TEST (InstrumentProfileTable, StringGaugesRunFromThickToThin)
{
    PvmsProcessor p;
    p.setParameterValue ("gaugeLow", 0.05f);
    p.setParameterValue ("gaugeHigh", 0.0125f);
    const struct
    {
        int strings;
        // With these ends the ratio is 0.25, so string i of n is 0.05 * 0.25^(i / (n - 1)): the
        // middle of three is 0.025. A single string has no such step and takes the thickest gauge.
        std::vector<double> gauges;
    } rows[] = {
        { 1, { 0.05 } },
        { 2, { 0.05, 0.0125 } },
        { 3, { 0.05, 0.025, 0.0125 } },
        { 5, { 0.05, 0.05 * std::pow (0.25, 0.25), 0.025, 0.05 * std::pow (0.25, 0.75), 0.0125 } },
    };
    for (const auto& row : rows)
    {
        p.setParameterValue ("stringCount", (float) row.strings);
        for (int i = 0; i < row.strings; ++i)
            EXPECT_NEAR (p.getStringGauge (i), row.gauges[(size_t) i], 1e-6) << row.strings << " strings, string " << i;
    }
}
