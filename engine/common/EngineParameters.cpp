/*
 * Limits, calibrates and compares the engine's parameter snapshots. Two tables of member pointers
 * with ranges drive both sanitised() and operator==, so a float or int field added to the struct
 * needs a row here to be clamped and compared. applyProfileCalibration() works apart from them: it
 * loads the calibration table's defaults and then lays the rows of one instrument profile on top,
 * in an order that matters.
 */
#include "engine/common/EngineParameters.h"
#include "engine/common/CalibrationTable.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace pg
{

using P = EngineParameters;

namespace
{
// A field that is not finite falls back to its default.
constexpr EngineParameters defaults {};
} // namespace

// Both fields of the pluck pair share one range, as do both gauges. sanitised() relies on this
// when it swaps a pair after clamping.
const EngineFloatField engineFloatFields[] = {
    { &P::decay,                     0.1f,   30.0f },
    { &P::release,                   0.02f,  10.0f },
    { &P::brightness,                0.0f,   1.0f },
    { &P::stiffness,                 0.0f,   1.0f },
    { &P::pluckMin,                  0.02f,  0.98f },
    { &P::pluckMax,                  0.02f,  0.98f },
    { &P::pickup,                    0.02f,  0.24f },
    { &P::variation,                 0.0f,   1.0f },
    { &P::pickupNeck,                0.02f,  0.24f },
    { &P::pickupBlend,               0.0f,   1.0f },
    { &P::bodyMix,                   0.0f,   1.0f },
    { &P::outputDb,                  -60.0f, 12.0f },
    { &P::materialLossAnchor,        0.1f,   30.0f },
    { &P::directLossBlend,           0.0f,   1.0f },
    { &P::directLossSqrt,            0.0f,   5.0f },
    { &P::directLossSquare,          0.0f,   5.0f },
    { &P::bendingLossPlain,          0.0f,   0.1f },
    { &P::bendingLossWound,          0.0f,   0.1f },
    { &P::bendingGaugeScale,         0.0f,   1.0f },
    { &P::terminationHz1,            20.0f,  2000.0f },
    { &P::terminationQ1,             0.1f,   30.0f },
    { &P::terminationMobility1,      0.0f,   0.1f },
    { &P::terminationHz2,            20.0f,  2000.0f },
    { &P::terminationQ2,             0.1f,   30.0f },
    { &P::terminationMobility2,      0.0f,   0.1f },
    { &P::terminationNutOnly,        0.0f,   1.0f },
    { &P::ordinaryContactStiffness,  100.0f, 20000.0f },
    { &P::ordinaryContactResistance, 0.0f,   1.0f },
    { &P::ordinaryContactCycles,     1.0f,   1000.0f },
    { &P::ordinaryContactSeconds,    0.005f, 0.5f },
    { &P::scaleLength,               20.0f,  38.0f },
    { &P::gaugeLow,                  0.006f, 0.16f },
    { &P::gaugeHigh,                 0.006f, 0.16f },
    { &P::prePickMs,                 0.0f,   80.0f },
    { &P::pickNoise,                 0.0f,   1.0f },
    { &P::fretNoise,                 0.0f,   1.0f },
    { &P::muteNoise,                 0.0f,   1.0f },
};
// The header declares the array without a size, so the row count has to be taken here, where the
// whole table is visible.
const int numEngineFloatFields = int (sizeof (engineFloatFields) / sizeof (engineFloatFields[0]));

// The slap and pop thresholds go up to 128, one above the highest MIDI velocity, because 128 is
// their off setting.
const EngineIntField engineIntFields[] = {
    { &P::material,          0, 3 },
    { &P::guitarModel,       0, 5 },
    { &P::pickupTypeBridge,  0, 6 },
    { &P::pickupTypeNeck,    0, 6 },
    { &P::stringCharacter,   0, 1 },
    { &P::gaugeSet,          0, 3 },
    { &P::guitarRange,       0, 2 },
    { &P::stringCount,       1, 8 },
    { &P::allocationMode,    0, 2 },
    { &P::polyphony,         1, 128 },
    { &P::articulationMode,  0, 1 },
    { &P::articulationSplit, 0, 127 },
    { &P::slapVelocity,      1, 128 },
    { &P::popVelocity,       1, 128 },
};
const int numEngineIntFields = int (sizeof (engineIntFields) / sizeof (engineIntFields[0]));

// The finite test must come first: NaN fails every comparison and would pass through the clamp
// unchanged. Infinity also gives the fallback, not the nearer limit. With the outputDb range, 20
// becomes 12 and -80 becomes -60. The fallback is returned unclamped, so a field's default has to
// lie within its range.
float clampOrDefault (float value, float min, float max, float fallback)
{
    if (! std::isfinite (value))
        return fallback;
    return value < min ? min : std::min (value, max);
}

// At 20 steps per unit, 0.126 scales to 2.52, rounds to 3 and returns 0.15. stepsPerUnit must not
// be zero, as it is also the divisor.
float roundToStep (float value, double stepsPerUnit)
{
    return (float) (std::round ((double) value * stepsPerUnit) / stepsPerUnit);
}

EngineParameters EngineParameters::sanitised() const
{
    EngineParameters p = *this;

    for (int i = 0; i < numEngineFloatFields; ++i)
    {
        const auto& f = engineFloatFields[i];
        // The member access f.field binds tighter than .*, so this reads and writes the field of p
        // that the row points to.
        p.*f.field = clampOrDefault (p.*f.field, f.min, f.max, defaults.*f.field);
    }

    for (int i = 0; i < numEngineIntFields; ++i)
    {
        const auto& f = engineIntFields[i];
        p.*f.field = std::clamp (p.*f.field, f.min, f.max);
    }

    // Pairs are ordered only after clamping, since a NaN would make the comparison false and leave
    // them unsorted. A pluck range of 0.6 to 0.3 becomes 0.3 to 0.6.
    if (p.pluckMin > p.pluckMax)
        std::swap (p.pluckMin, p.pluckMax);

    // gaugeLow belongs to the thickest string, so the larger value goes there: 0.010 and 0.046
    // come out as 0.046 and 0.010.
    if (p.gaugeLow < p.gaugeHigh)
        std::swap (p.gaugeLow, p.gaugeHigh);

    return p;
}

namespace
{
struct CalibrationOverride
{
    float EngineParameters::* field;
    float value;
};

// Profile rows that differ from the calibration table's defaults.
constexpr CalibrationOverride splitCoilBass[] = {
    { &P::materialLossAnchor, 17.0f }, { &P::bendingLossPlain, 0.004f }, { &P::bendingLossWound, 0.004f },
    { &P::terminationHz1, 124.0f }, { &P::terminationQ1, 6.0f }, { &P::terminationMobility1, 0.0032f },
    { &P::terminationHz2, 199.0f }, { &P::terminationQ2, 8.0f }, { &P::terminationMobility2, 0.0024f },
    { &P::terminationNutOnly, 1.0f },
};
constexpr CalibrationOverride dualSingleCoilBass[] = {
    { &P::directLossBlend, 1.0f }, { &P::directLossSqrt, 0.05f }, { &P::directLossSquare, 0.55f },
    { &P::terminationHz1, 294.0f }, { &P::terminationQ1, 5.0f }, { &P::terminationMobility1, 0.012f },
};
constexpr CalibrationOverride humbuckerGuitar[] = {
    { &P::materialLossAnchor, 9.0f }, { &P::terminationHz1, 196.0f }, { &P::terminationQ1, 8.0f },
    { &P::terminationMobility1, 0.024f },
};
constexpr CalibrationOverride bassBending[] = {
    { &P::bendingLossPlain, 0.0f }, { &P::bendingLossWound, 0.0f }, { &P::bendingGaugeScale, 0.0f },
};

// N is deduced from the array, so tables of different lengths share this function. Fields without
// a row keep what earlier steps wrote.
template <std::size_t N>
void applyOverrides (EngineParameters& p, const CalibrationOverride (&rows)[N])
{
    for (const auto& row : rows)
        p.*row.field = row.value;
}
} // namespace

// Reads guitarRange but does not set it, so the range must be in place before the call, and a
// later change between guitar and bass needs another call.
void EngineParameters::applyProfileCalibration (int profile)
{
    const int p = std::clamp (profile, 0, 5);

    // Goes first, so that the overrides below start from the table's defaults in the fields it
    // lists, not from the values of a previously applied profile.
    for (const auto& row : calibrationTable)
        this->*row.target = row.defaultValue;

    pickupTypeBridge = p;
    pickupTypeNeck = p;

    // The same clamped test as the tunings: any type of 2 or more is a bass.
    const bool bass = std::clamp (guitarRange, GuitarRange::standard, GuitarRange::bass) == GuitarRange::bass;

    // Only profile 0 on a non-bass range keeps passive contact, and its contact fields stay as the
    // table loop left them. All other cases get the fixed values below.
    ordinaryPassiveContact = ! bass && p == 0;
    if (! ordinaryPassiveContact)
    {
        ordinaryContactStiffness = 12000.0f;
        ordinaryContactResistance = 0.16f;
        ordinaryContactCycles = 1000.0f;
        ordinaryContactSeconds = bass ? 0.18f : 0.35f;
    }

    if (bass)
    {
        // Must precede the profile rows. For profile 3 the two bending losses go to 0 here and
        // then to 0.004, while bendingGaugeScale stays 0; the reverse order would wipe the 0.004.
        // Profile 4 has no bending rows and keeps the zeros.
        applyOverrides (*this, bassBending);
        if (p == 3)
            applyOverrides (*this, splitCoilBass);
        else if (p == 4)
            applyOverrides (*this, dualSingleCoilBass);
    }
    else if (p == 2)
    {
        applyOverrides (*this, humbuckerGuitar);
    }
}

// Compares raw values, not sanitised ones: string counts of 8 and 9 differ here although both
// sanitise to 8. A snapshot holding a NaN is not even equal to itself.
bool operator== (const EngineParameters& a, const EngineParameters& b)
{
    // Field by field, so a NaN always counts as a difference.
    for (int i = 0; i < numEngineFloatFields; ++i)
        if (! (a.*engineFloatFields[i].field == b.*engineFloatFields[i].field))
            return false;

    for (int i = 0; i < numEngineIntFields; ++i)
        if (a.*engineIntFields[i].field != b.*engineIntFields[i].field)
            return false;

    // The bools, the seed and the wound mask have no table rows, so a new field of such a type
    // must be added here by hand or a change to it goes unnoticed.
    return a.seed == b.seed && a.seedLock == b.seedLock && a.ordinaryPassiveContact == b.ordinaryPassiveContact
        && a.fretless == b.fretless && a.woundMask == b.woundMask && a.legato == b.legato
        && a.articulationEnabled == b.articulationEnabled;
}

} // namespace pg
