/*
 * Checks the factory programs against recipes written out by hand. Each recipe is turned into a
 * full map of expected values: reference defaults, the guitar type's string set, the row's writes,
 * the calibration of the resulting profile and last the tail. The test then applies each program
 * to one processor that has just been altered and compares every parameter. The order of these
 * layers matters, because a later one overwrites what an earlier one set.
 */
#include "ParameterReference.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <utility>

using namespace pg;
using namespace pg::test;

namespace
{
using Writes = std::vector<std::pair<const char*, double>>;

// The numbers from 0 up index the string sets below and are stored as guitarRange; keepType lies
// outside that table and must be caught before the lookup.
enum Type
{
    keepType = -1,
    standard = 0,
    baritone = 1,
    bass = 2
};

struct PresetRow
{
    int index;
    Type type;
    Writes writes;
    Writes tail; // written after the calibration
};

// The string set a guitar type gives; its calibration is rewritten afterwards by
// the preset's own profile.
void applyReferenceType (ParameterValues& v, Type type)
{
    if (type == keepType)
        return;
    // Rows stand in the order of Type, so sets[2] is the bass: four strings, 34 in, gauges 0.105
    // to 0.045 in and profile 3.
    const struct { double strings, scale, low, high, model; } sets[] = {
        { 6, 25.5, 0.046, 0.01, 0 }, { 6, 27, 0.068, 0.014, 0 }, { 4, 34, 0.105, 0.045, 3 } };
    const auto& s = sets[type];
    v["guitarRange"] = type;
    v["stringCount"] = s.strings;
    v["scaleLength"] = s.scale;
    v["gaugeLow"] = s.low;
    v["gaugeHigh"] = s.high;
    v["guitarModel"] = s.model;
    // All eight slots are written, whatever the string count: a bass gets eight wound slots
    // although it has four strings, the other types get the first three.
    for (int i = 0; i < 8; ++i)
        v["wound" + std::to_string (i)] = (type == bass || i < 3) ? 1 : 0;
}

// Shared by programs 14 and 15. Some numbers are finer than the 0.001 grid and are snapped when
// written: 0.1389532 becomes 0.139 and 0.08105604 becomes 0.081.
const Writes slapBassWrites { { "guitarModel", 4 }, { "stiffness", 0.1 }, { "pickup", 0.08105604 },
                              { "pickupNeck", 0.1736915 }, { "pickupBlend", 0 }, { "brightness", 0.45 },
                              { "decay", 20 }, { "pluckMin", 0.1389532 }, { "pluckMax", 0.1389532 },
                              { "variation", 0 }, { "outputDb", -6 }, { "pickNoise", 0 }, { "fretNoise", 0 },
                              { "muteNoise", 0.1 }, { "articulationEnabled", 1 }, { "slapVelocity", 90 },
                              { "popVelocity", 115 } };

// Program 0 writes nothing and so stands for the plain defaults. Programs 14 and 15 need a tail
// because their profile 4 calibration sets both pickup types to 4, which would overwrite a 0 given
// among the writes.
const std::vector<PresetRow> presetRows {
    { 0, keepType, {}, {} },
    { 1, keepType, { { "brightness", 0.44 }, { "pickup", 0.19 }, { "pluckMin", 0.22 }, { "pluckMax", 0.3 }, { "pickNoise", 0.1 } }, {} },
    { 2, keepType, { { "guitarModel", 1 }, { "pickup", 0.045 }, { "brightness", 0.82 }, { "pluckMin", 0.07 }, { "pluckMax", 0.12 } }, {} },
    { 3, keepType,
      { { "guitarModel", 2 }, { "scaleLength", 24.75 }, { "pickup", 0.065 }, { "pickupBlend", 0 }, { "gaugeHigh", 0.012 },
        { "stiffness", 0.18 }, { "brightness", 0.85 }, { "decay", 18 }, { "pluckMin", 0.14 }, { "pluckMax", 0.18 },
        { "pickNoise", 0.1 } },
      {} },
    { 4, keepType, { { "decay", 0.45 }, { "release", 0.06 }, { "brightness", 0.36 }, { "muteNoise", 0.36 }, { "legato", 0 } }, {} },
    { 5, keepType, { { "allocationMode", 2 }, { "decay", 6.8 }, { "release", 1.1 }, { "variation", 0.28 } }, {} },
    { 6, bass,
      { { "brightness", 0.6 }, { "decay", 17 }, { "stiffness", 0.1 }, { "pluckMin", 0.115 }, { "pluckMax", 0.19 },
        { "pickup", 0.155 }, { "pickupBlend", 0 }, { "pickNoise", 0 }, { "fretNoise", 0.08 }, { "muteNoise", 0.1 } },
      {} },
    { 7, bass,
      { { "guitarModel", 4 }, { "brightness", 0.45 }, { "decay", 22 }, { "pickup", 0.075 }, { "pickupBlend", 0 },
        { "pickNoise", 0.06 }, { "fretNoise", 0.12 }, { "pluckMin", 0.35 }, { "pluckMax", 0.39 } },
      {} },
    { 8, bass,
      { { "guitarModel", 5 }, { "gaugeLow", 0.1 }, { "articulationEnabled", 1 }, { "brightness", 0.76 },
        { "pickupBlend", 0 }, { "pickup", 0.16 }, { "fretNoise", 0.55 } },
      {} },
    { 9, bass,
      { { "guitarModel", 5 }, { "stringCount", 5 }, { "gaugeLow", 0.13 }, { "pickupBlend", 0 }, { "pickup", 0.16 },
        { "brightness", 0.62 } },
      {} },
    { 10, bass,
      { { "scaleLength", 30 }, { "brightness", 0.32 }, { "decay", 0.7 }, { "release", 0.045 }, { "pickNoise", 0.22 },
        { "muteNoise", 0.5 }, { "legato", 0 } },
      {} },
    { 11, baritone, { { "brightness", 0.62 }, { "decay", 5.5 } }, {} },
    { 12, keepType, { { "pickup", 0.151 }, { "pickupBlend", 0 }, { "brightness", 0.8 }, { "pluckMin", 0.2 }, { "pluckMax", 0.24 } }, {} },
    { 13, bass,
      { { "guitarModel", 4 }, { "pickup", 0.075 }, { "pickupNeck", 0.22 }, { "pickupBlend", 0.5 }, { "brightness", 0.45 },
        { "decay", 20 }, { "pluckMin", 0.35 }, { "pluckMax", 0.39 }, { "pickNoise", 0.06 }, { "fretNoise", 0.12 },
        { "articulationEnabled", 1 }, { "slapVelocity", 128 }, { "popVelocity", 115 } },
      {} },
    { 14, bass, slapBassWrites, { { "pickupTypeBridge", 0 }, { "pickupTypeNeck", 0 } } },
    { 15, bass, slapBassWrites,
      { { "pickupTypeBridge", 0 }, { "pickupTypeNeck", 0 }, { "stringCharacter", 1 }, { "decay", 12 }, { "release", 0.07 },
        { "seed", 1 }, { "variation", 0.13 }, { "pluckMin", 0.1366373 }, { "pluckMax", 0.1412691 } } },
    { 16, keepType,
      { { "guitarModel", 0 }, { "strumMode", 1 }, { "strumTime", 38 }, { "strumDynamics", 0.65 }, { "brightness", 0.72 },
        { "decay", 6.5 }, { "pickNoise", 0.28 }, { "release", 0.08 }, { "pluckMin", 0.14 }, { "pluckMax", 0.2 } },
      {} },
    { 17, keepType,
      { { "guitarModel", 2 }, { "strumMode", 1 }, { "strumTime", 65 }, { "strumDynamics", 0.45 }, { "brightness", 0.58 },
        { "decay", 6.5 }, { "pickNoise", 0.28 }, { "release", 0.08 }, { "pluckMin", 0.14 }, { "pluckMax", 0.2 },
        { "scaleLength", 24.75 }, { "pickupBlend", 0.28 } },
      {} },
    { 18, baritone,
      { { "guitarModel", 0 }, { "strumMode", 1 }, { "strumTime", 90 }, { "strumDynamics", 0.75 }, { "brightness", 0.72 },
        { "decay", 8 }, { "pickNoise", 0.28 }, { "release", 0.08 }, { "pluckMin", 0.14 }, { "pluckMax", 0.2 } },
      {} },
};

// Traced for program 7: the bass type sets guitarModel to 3, the writes change it to 4, and the
// calibration then sets both pickup types to 4 and directLossBlend to 1.
ParameterValues expectedPreset (const PresetRow& row)
{
    auto v = referenceDefaults();
    applyReferenceType (v, row.type);
    for (const auto& [id, x] : row.writes)
        writeValue (v, id, x);
    // Read from the map only now, since both the type and the writes can change the model.
    applyReferenceCalibration (v, (int) v["guitarModel"]);
    for (const auto& [id, x] : row.tail)
        writeValue (v, id, x);
    return v;
}
} // namespace

// Every factory program, applied over an edited instrument, leaves all 90
// parameters where its recipe puts them.
TEST (FactoryPresetValues, EveryProgramGivesItsValues)
{
    // A program added without a row here stops the test at once.
    ASSERT_EQ ((int) presetRows.size(), PvmsProcessor::getFactoryPresetNames().size());
    PvmsProcessor p;
    for (const auto& row : presetRows)
    {
        // Leave something different behind, so that each program has to write it back.
        p.selectGuitarRange (baritone);
        // No recipe ends with these decay, blend or slap velocity values, so a program that skips
        // one of them fails; strumMode 1 is expected only from programs 16 to 18.
        p.setParameterValue ("decay", 3.3f);
        p.setParameterValue ("pickupBlend", 0.9f);
        p.setParameterValue ("slapVelocity", 40.0f);
        p.setParameterValue ("strumMode", 1.0f);

        p.applyFactoryPreset (row.index);
        const auto expected = expectedPreset (row);
        // The map began as the full set of defaults, so parameters a recipe never mentions are
        // compared too.
        for (const auto& [id, x] : expected)
            EXPECT_NEAR (p.getParameterValue (id.c_str()), x, parameterTolerance (x))
                << "program " << row.index << " " << id;
    }
}
