/*
 * Provides the expected side of the processor tests: a table with one row per parameter and
 * functions that build a map of values by ID. A caller starts from referenceDefaults, sets values
 * directly or through writeValue, then runs applyReferenceCalibration, which overwrites several of
 * them. The guitar type must be in the map by then, since the calibration depends on it.
 * Comparisons with the processor use parameterTolerance.
 */
#pragma once

// The instrument's 90 parameters written out by hand, in host order, as the
// reference the layout, the presets and the stored data are checked against.
// Nothing here is taken from the processor's own tables.

#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace pg::test
{

// Names the JUCE class the ID test expects: AudioParameterFloat, AudioParameterInt,
// AudioParameterBool or AudioParameterChoice, in this order.
enum class Kind
{
    real,
    integer,
    toggle,
    choice
};

struct ParameterRow
{
    const char* id;
    const char* name;
    Kind kind;
    double min, max, defaultValue;
    // Rows that leave out the last two numbers get these defaults. Toggles, integers and choices
    // must give 1 themselves, otherwise they would be snapped to thousandths.
    double interval = 0.001; // whole numbers for the other kinds
    // Shapes only the normalised host position, not the grid. Below 1 it gives the low end more
    // travel: with 0.4, the middle of decay is 0.15 + 19.85 * 0.5^2.5, about 3.66.
    double skew = 1.0;
};

// The table is built on first use and lives until the program ends, so references and pointers to
// its rows stay valid.
inline const std::vector<ParameterRow>& parameterReference()
{
    using K = Kind;
    // The order is part of the reference: row i is compared with the host's parameter i, so a row
    // moved or inserted changes the expected position of those after it.
    static const std::vector<ParameterRow> rows {
        { "decay", "Decay T60", K::real, 0.15, 20, 4.8, 0.001, 0.4 },
        { "release", "Release damping", K::real, 0.03, 5, 0.04, 0.001, 0.45 },
        { "brightness", "Brightness", K::real, 0, 1, 0.7 },
        { "stiffness", "String stiffness", K::real, 0, 1, 0.12 },
        { "pluckMin", "Pluck lower bound", K::real, 0.02, 0.98, 0.1 },
        { "pluckMax", "Pluck upper bound", K::real, 0.02, 0.98, 0.17 },
        { "pickup", "Pickup position", K::real, 0.02, 0.24, 0.1 },
        { "variation", "Random variation", K::real, 0, 1, 0.13 },
        { "bodyMix", "Legacy acoustic body (inactive)", K::real, 0, 1, 0 },
        { "material", "Legacy material (inactive)", K::choice, 0, 3, 0, 1 },
        { "seed", "Random seed", K::integer, 1, 999999, 4242, 1 },
        { "seedLock", "Lock random seed", K::toggle, 0, 1, 1, 1 },
        { "outputDb", "Output level", K::real, -36, 6, -9 },
        { "guitarModel", "Instrument profile", K::choice, 0, 5, 0, 1 },
        { "gaugeSet", "String gauge", K::choice, 0, 3, 1, 1 },
        { "allocationMode", "String allocation", K::choice, 0, 2, 0, 1 },
        { "legato", "Legato", K::toggle, 0, 1, 1, 1 },
        { "prePickMs", "Pre-pick lead (ms)", K::real, 0, 80, 20 },
        { "pickNoise", "Pick contact", K::real, 0, 1, 0.36 },
        { "fretNoise", "Fret contact", K::real, 0, 1, 0.18 },
        { "muteNoise", "Mute contact", K::real, 0, 1, 0.18 },
        { "pickupNeck", "Neck pickup position", K::real, 0.02, 0.24, 0.22 },
        { "pickupBlend", "Bridge / neck pickup blend", K::real, 0, 1, 0.5 },
        { "guitarRange", "Guitar type", K::choice, 0, 2, 0, 1 },
        { "stringCount", "String count", K::integer, 1, 8, 6, 1 },
        { "fretless", "Fretless", K::toggle, 0, 1, 0, 1 },
        { "gaugeLow", "Thickest string (in)", K::real, 0.006, 0.16, 0.046, 0.0001, 0.7 },
        { "gaugeHigh", "Thinnest string (in)", K::real, 0.006, 0.16, 0.01, 0.0001, 0.7 },
        { "wound0", "Wound string slot 1", K::toggle, 0, 1, 1, 1 },
        { "wound1", "Wound string slot 2", K::toggle, 0, 1, 1, 1 },
        { "wound2", "Wound string slot 3", K::toggle, 0, 1, 1, 1 },
        { "wound3", "Wound string slot 4", K::toggle, 0, 1, 0, 1 },
        { "wound4", "Wound string slot 5", K::toggle, 0, 1, 0, 1 },
        { "wound5", "Wound string slot 6", K::toggle, 0, 1, 0, 1 },
        { "wound6", "Wound string slot 7", K::toggle, 0, 1, 0, 1 },
        { "wound7", "Wound string slot 8", K::toggle, 0, 1, 0, 1 },
        { "scaleLength", "Scale length (in)", K::real, 20, 38, 25.5 },
        { "articulationEnabled", "Auto Slap / Pop", K::toggle, 0, 1, 0, 1 },
        { "articulationMode", "Slap / Pop mode", K::choice, 0, 1, 0, 1 },
        { "articulationSplit", "Slap / Pop split note", K::integer, 0, 127, 48, 1 },
        { "slapVelocity", "Slap velocity (128 off)", K::integer, 1, 128, 90, 1 },
        { "popVelocity", "Pop velocity (128 off)", K::integer, 1, 128, 115, 1 },
        { "techniqueEnabled", "Technique keys", K::toggle, 0, 1, 1, 1 },
        { "driveEnabled", "Drive enabled", K::toggle, 0, 1, 0, 1 },
        { "driveType", "Drive type", K::choice, 0, 2, 0, 1 },
        { "driveDb", "Drive", K::real, 0, 36, 18 },
        { "driveMix", "Drive mix", K::real, 0, 1, 1 },
        { "modEnabled", "Modulation enabled", K::toggle, 0, 1, 0, 1 },
        { "modType", "Modulation type", K::choice, 0, 3, 0, 1 },
        { "modRate", "Modulation rate", K::real, 0.05, 10, 0.8, 0.001, 0.4 },
        { "modDepth", "Modulation depth", K::real, 0, 1, 0.5 },
        { "modMix", "Modulation mix", K::real, 0, 1, 0.35 },
        { "delayEnabled", "Delay enabled", K::toggle, 0, 1, 0, 1 },
        { "delayMs", "Delay time (ms)", K::real, 1, 2000, 320, 0.001, 0.4 },
        { "delayFeedback", "Delay feedback", K::real, 0, 0.92, 0.3 },
        { "delayMix", "Delay mix", K::real, 0, 1, 0.2 },
        { "reverbEnabled", "Reverb enabled", K::toggle, 0, 1, 0, 1 },
        { "reverbSize", "Reverb size", K::real, 0, 1, 0.5 },
        { "reverbDamping", "Reverb damping", K::real, 0, 1, 0.5 },
        { "reverbMix", "Reverb mix", K::real, 0, 1, 0.15 },
        { "cabEnabled", "Cabinet enabled", K::toggle, 0, 1, 0, 1 },
        { "cabMix", "Cabinet mix", K::real, 0, 1, 1 },
        { "cabLowCut", "Cabinet low cut", K::real, 20, 400, 30, 0.001, 0.4 },
        { "cabHighCut", "Cabinet high cut", K::real, 1000, 20000, 12000, 0.001, 0.5 },
        { "polyphony", "Polyphony", K::choice, 0, 7, 4, 1 },
        { "pickupTypeBridge", "Bridge pickup type", K::choice, 0, 6, 0, 1 },
        { "pickupTypeNeck", "Neck pickup type", K::choice, 0, 6, 0, 1 },
        { "strumMode", "Strum mode", K::toggle, 0, 1, 0, 1 },
        { "strumTime", "Strum time (ms)", K::real, 8, 160, 40 },
        { "materialLossAnchor", "Material Loss Anchor", K::real, 0.1, 30, 4.8 },
        { "directLossBlend", "Direct Material Loss", K::real, 0, 1, 0 },
        { "directLossSqrt", "Material Root Loss", K::real, 0, 5, 0 },
        { "directLossSquare", "Material Square Loss", K::real, 0, 5, 0 },
        { "bendingLossPlain", "Plain Bending Loss", K::real, 0, 0.1, 0.004, 0.0001 },
        { "bendingLossWound", "Wound Bending Loss", K::real, 0, 0.1, 0.012, 0.0001 },
        { "bendingGaugeScale", "Bending Gauge Scaling", K::real, 0, 1, 1 },
        { "terminationHz1", "Boundary Frequency 1", K::real, 20, 2000, 196, 0.01 },
        { "terminationQ1", "Boundary Q 1", K::real, 0.1, 30, 8 },
        { "terminationMobility1", "Boundary Mobility 1", K::real, 0, 0.1, 0, 0.0001 },
        { "terminationHz2", "Boundary Frequency 2", K::real, 20, 2000, 199, 0.01 },
        { "terminationQ2", "Boundary Q 2", K::real, 0.1, 30, 8 },
        { "terminationMobility2", "Boundary Mobility 2", K::real, 0, 0.1, 0, 0.0001 },
        { "terminationNutOnly", "Nut Boundary Participation", K::real, 0, 1, 0 },
        { "ordinaryContactStiffness", "Pick Contact Stiffness", K::real, 100, 20000, 8000, 1 },
        { "ordinaryContactResistance", "Pick Contact Resistance", K::real, 0, 1, 0 },
        { "ordinaryContactCycles", "Pick Contact Cycles", K::real, 1, 1000, 4 },
        { "ordinaryContactSeconds", "Pick Contact Window", K::real, 0.005, 0.5, 0.1 },
        { "ordinaryPassiveContact", "Compliant ordinary fret contact", K::toggle, 0, 1, 1, 1 },
        { "stringCharacter", "String character", K::choice, 0, 1, 0, 1 },
        { "strumDynamics", "Strum velocity speed", K::real, 0, 1, 0.5 },
    };
    return rows;
}

// An unknown ID makes at() throw std::out_of_range, so a misspelt one fails the test instead of
// quietly adding an entry as operator[] on the value map would.
inline const ParameterRow& referenceRow (const std::string& id)
{
    static const auto byId = [] {
        std::map<std::string, const ParameterRow*> m;
        // Must stay a reference: the map keeps the address of each row, and a copy would be gone
        // after its turn of the loop.
        for (const auto& row : parameterReference())
            m[row.id] = &row;
        return m;
    }();
    return *byId.at (id);
}

// A value as a parameter keeps it: clamped to the range, on the interval's grid from the minimum.
inline double snapToParameter (const ParameterRow& row, double value)
{
    // Clamping comes first; each range is a whole number of intervals long, so rounding to the
    // grid does not step past an end.
    const double clamped = std::min (row.max, std::max (row.min, value));
    // For pluckMin, 0.1366373 lies 116.6373 steps above 0.02, which rounds to 117 and gives 0.137.
    return row.min + row.interval * std::round ((clamped - row.min) / row.interval);
}

using ParameterValues = std::map<std::string, double>;

// Returns a new map with an entry for every ID, which callers may change freely and then loop over
// to compare the whole instrument.
inline ParameterValues referenceDefaults()
{
    ParameterValues v;
    for (const auto& row : parameterReference())
        v[row.id] = row.defaultValue;
    return v;
}

// Recipe numbers go through the same snapping a parameter applies, so they may be finer than the
// grid or outside the range.
inline void writeValue (ParameterValues& v, const std::string& id, double value)
{
    v[id] = snapToParameter (referenceRow (id), value);
}

// The calibration an instrument profile writes: the pickup types, the contact
// rows and the boundary and loss rows, on the values' current guitar type.
inline void applyReferenceCalibration (ParameterValues& v, int profile)
{
    const int p = std::min (5, std::max (0, profile));
    // Taken from the map, not from the profile: a guitar profile on a bass type still gets the
    // bass rows.
    const bool bass = (int) v["guitarRange"] == 2;
    // Resets these rows first, so the branches below need to write only what differs and nothing
    // remains from a profile calibrated earlier. ordinaryPassiveContact is not in the list, so
    // both branches further down set it.
    for (const char* id : { "materialLossAnchor", "directLossBlend", "directLossSqrt", "directLossSquare",
                            "bendingLossPlain", "bendingLossWound", "bendingGaugeScale", "terminationHz1",
                            "terminationQ1", "terminationMobility1", "terminationHz2", "terminationQ2",
                            "terminationMobility2", "terminationNutOnly", "ordinaryContactStiffness",
                            "ordinaryContactResistance", "ordinaryContactCycles", "ordinaryContactSeconds" })
        v[id] = referenceRow (id).defaultValue;
    v["pickupTypeBridge"] = p;
    v["pickupTypeNeck"] = p;

    // Only profile 0 on a standard or baritone guitar keeps the default contact rows. Any other
    // case takes stiffness 12000 and 1000 cycles, with a window of 0.18 on a bass and 0.35
    // otherwise.
    if (bass || p != 0)
    {
        v["ordinaryPassiveContact"] = 0;
        v["ordinaryContactStiffness"] = 12000;
        v["ordinaryContactResistance"] = 0.16;
        v["ordinaryContactCycles"] = 1000;
        v["ordinaryContactSeconds"] = bass ? 0.18 : 0.35;
    }
    else
    {
        v["ordinaryPassiveContact"] = 1;
    }

    if (bass)
    {
        // On a bass the default bending losses are cleared here; profile 3 then sets two of them
        // to 0.004, while bendingGaugeScale stays 0.
        v["bendingLossPlain"] = v["bendingLossWound"] = v["bendingGaugeScale"] = 0;
        if (p == 3)
        {
            const ParameterValues rows { { "materialLossAnchor", 17 }, { "bendingLossPlain", 0.004 },
                                         { "bendingLossWound", 0.004 }, { "terminationHz1", 124 },
                                         { "terminationQ1", 6 }, { "terminationMobility1", 0.0032 },
                                         { "terminationHz2", 199 }, { "terminationQ2", 8 },
                                         { "terminationMobility2", 0.0024 }, { "terminationNutOnly", 1 } };
            for (const auto& [id, x] : rows)
                v[id] = x;
        }
        if (p == 4)
        {
            // The second boundary is not named, so it keeps the defaults of 199, 8 and 0 from the
            // reset. Profiles other than 3 and 4 add nothing to the zeroed bending rows.
            const ParameterValues rows { { "directLossBlend", 1 }, { "directLossSqrt", 0.05 },
                                         { "directLossSquare", 0.55 }, { "terminationHz1", 294 },
                                         { "terminationQ1", 5 }, { "terminationMobility1", 0.012 } };
            for (const auto& [id, x] : rows)
                v[id] = x;
        }
    }
    else if (p == 2)
    {
        // Reached only off the bass type. The 196 and 8 below equal the defaults, so in effect the
        // anchor goes from 4.8 to 9 and the mobility from 0 to 0.024.
        v["materialLossAnchor"] = 9;
        v["terminationHz1"] = 196;
        v["terminationQ1"] = 8;
        v["terminationMobility1"] = 0.024;
    }
}

// Tolerance for a parameter read back in single precision after snapping.
inline double parameterTolerance (double expected)
{
    // Relative for large values, absolute below 1: 12000 allows 0.024, while 0.5 and 0 allow
    // 0.000002. The lower limit matters, as an expected 0 would otherwise demand an exact match.
    return 2.0e-6 * std::max (1.0, std::abs (expected));
}

} // namespace pg::test
