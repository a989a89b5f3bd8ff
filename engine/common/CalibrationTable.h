/*
 * Describes the string-calibration parameters as constant data, so that code needing their ids,
 * ranges or defaults can loop over a single table. Each row ties a parameter's text id and limits
 * to the EngineParameters field that holds its value, which lets such a loop read or write the
 * field without naming it.
 */
#pragma once

#include "engine/common/EngineParameters.h"

namespace pg
{

// One string-calibration parameter: shared by the parameter layout, the
// per-block snapshot and the instrument-profile defaults.
struct CalibrationRow
{
    // In the table each id is spelled exactly like its target field; keep the two in step, since
    // the compiler cannot notice a row that points at the wrong field.
    const char* id;
    const char* name;
    // The order matters, as the rows fill these by position: swapping default and step would still
    // compile. Each default lies within its own min and max.
    float min, max, defaultValue, step;
    // A pointer to member, not an address: it needs an object to act on, so params.*row.target on
    // the first row is params.materialLossAnchor.
    float EngineParameters::* target;
};

// Must change together with the rows. Too many rows fail to compile, but too few leave zeroed rows
// at the end with a null id and a null target.
constexpr int numCalibrationRows = 18;

// Steps follow the width of the range: the bending losses span 0 to 0.1, so 0.0001 gives 1000
// steps where 0.001 would give just 100.
inline constexpr CalibrationRow calibrationTable[numCalibrationRows] = {
    { "materialLossAnchor",        "Material Loss Anchor",        0.1f,   30.0f,    4.8f,    0.001f,  &EngineParameters::materialLossAnchor },
    { "directLossBlend",           "Direct Material Loss",        0.0f,   1.0f,     0.0f,    0.001f,  &EngineParameters::directLossBlend },
    { "directLossSqrt",            "Material Root Loss",          0.0f,   5.0f,     0.0f,    0.001f,  &EngineParameters::directLossSqrt },
    { "directLossSquare",          "Material Square Loss",        0.0f,   5.0f,     0.0f,    0.001f,  &EngineParameters::directLossSquare },
    { "bendingLossPlain",          "Plain Bending Loss",          0.0f,   0.1f,     0.004f,  0.0001f, &EngineParameters::bendingLossPlain },
    { "bendingLossWound",          "Wound Bending Loss",          0.0f,   0.1f,     0.012f,  0.0001f, &EngineParameters::bendingLossWound },
    { "bendingGaugeScale",         "Bending Gauge Scaling",       0.0f,   1.0f,     1.0f,    0.001f,  &EngineParameters::bendingGaugeScale },
    { "terminationHz1",            "Boundary Frequency 1",        20.0f,  2000.0f,  196.0f,  0.01f,   &EngineParameters::terminationHz1 },
    { "terminationQ1",             "Boundary Q 1",                0.1f,   30.0f,    8.0f,    0.001f,  &EngineParameters::terminationQ1 },
    { "terminationMobility1",      "Boundary Mobility 1",         0.0f,   0.1f,     0.0f,    0.0001f, &EngineParameters::terminationMobility1 },
    { "terminationHz2",            "Boundary Frequency 2",        20.0f,  2000.0f,  199.0f,  0.01f,   &EngineParameters::terminationHz2 },
    { "terminationQ2",             "Boundary Q 2",                0.1f,   30.0f,    8.0f,    0.001f,  &EngineParameters::terminationQ2 },
    { "terminationMobility2",      "Boundary Mobility 2",         0.0f,   0.1f,     0.0f,    0.0001f, &EngineParameters::terminationMobility2 },
    { "terminationNutOnly",        "Nut Boundary Participation",  0.0f,   1.0f,     0.0f,    0.001f,  &EngineParameters::terminationNutOnly },
    { "ordinaryContactStiffness",  "Pick Contact Stiffness",      100.0f, 20000.0f, 8000.0f, 1.0f,    &EngineParameters::ordinaryContactStiffness },
    { "ordinaryContactResistance", "Pick Contact Resistance",     0.0f,   1.0f,     0.0f,    0.001f,  &EngineParameters::ordinaryContactResistance },
    { "ordinaryContactCycles",     "Pick Contact Cycles",         1.0f,   1000.0f,  4.0f,    0.001f,  &EngineParameters::ordinaryContactCycles },
    { "ordinaryContactSeconds",    "Pick Contact Window",         0.005f, 0.5f,     0.1f,    0.001f,  &EngineParameters::ordinaryContactSeconds },
};

} // namespace pg
