#pragma once

#include "engine/common/PickupTypes.h"
#include "engine/common/Units.h"

namespace pg
{

// Physical data of one string at one pitch, SI units.
struct StringPhysics
{
    double vibratingLength = 0.0; // m
    double tension = 0.0;         // N
    double coreDiameter = 0.0;    // m (the outer diameter for a plain string)
    double outerDiameter = 0.0;   // m
    double inharmonicity = 0.0;   // B
    double fundamental = 0.0;     // Hz
};

namespace physics
{
using units::pi;
constexpr double steelDensity = 7850.0;
constexpr double youngsModulus = 2.0e11;
constexpr double metresPerInch = 0.0254;
constexpr double newtonsPerPound = 4.4482216152605;
constexpr int maxModes = 128;
// Modes are kept only below this fraction of the sample rate.
constexpr double modeLimit = 0.465;
} // namespace physics

// Mode numbers: the physics and the damping laws count modes from 1 (the
// fundamental); the voice's mode arrays are indexed from 0. This is the one
// place where the two meet.
constexpr int modeNumber (int modeIndex) noexcept { return modeIndex + 1; }

// Stiff-string mode law: frequency of mode n (1-based) of a string with
// fundamental f and inharmonicity B, times a detune factor.
double modeFrequency (int n, double fundamental, double inharmonicity, double detuneFactor);

// Number of modes kept below modeLimit x sampleRate (at most maxModes).
int countModes (double fundamental, double inharmonicity, double detuneFactor, double sampleRate);

// Concert pitch: MIDI note 69 = 440 Hz.
double midiNoteFrequency (double note);

// Electrical and geometric data of one pickup type with a coil (PickupType codes 0 .. 5).
struct PickupTypeData
{
    double resistance, inductance, capacitance, load, apertureWidth;
};

const PickupTypeData& pickupTypeData (int type);

} // namespace pg
