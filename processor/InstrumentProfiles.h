#pragma once

namespace pg
{

constexpr int numInstrumentProfiles = 6;
constexpr int numGuitarTypes = 3;

// What an instrument profile writes (the "guitarModel" items). Guitars keep a
// baritone type and then take the baritone scale and gauges.
struct InstrumentProfile
{
    bool bass;
    float scaleLength;
    float stiffness, pickup, pickupNeck, pickupBlend;
    bool neckPickupOff; // the profile has no neck pickup ("Off")
};

// What a guitar type ("guitarRange": standard, baritone, bass) writes.
struct GuitarType
{
    int stringCount;
    float scaleLength, gaugeLow, gaugeHigh;
    int guitarModel;
    unsigned woundMask;
    int calibrationProfile;
};

inline constexpr InstrumentProfile instrumentProfiles[numInstrumentProfiles] = {
    { false, 25.5f,  0.12f, 0.095f, 0.22f,  0.5f,  false }, // S / Single Coil
    { false, 25.5f,  0.13f, 0.08f,  0.22f,  0.35f, false }, // T / Single Coil
    { false, 24.75f, 0.11f, 0.105f, 0.225f, 0.35f, false }, // LP / Humbucker
    { true,  34.0f,  0.08f, 0.17f,  0.17f,  0.0f,  true },  // P / Split Coil
    { true,  34.0f,  0.07f, 0.075f, 0.22f,  0.5f,  false }, // J / Dual Single Coil
    { true,  34.0f,  0.09f, 0.105f, 0.105f, 0.0f,  true },  // MM / Humbucker Bass
};

inline constexpr GuitarType guitarTypes[numGuitarTypes] = {
    { 6, 25.5f, 0.046f, 0.01f,  0, 0x07u, 0 }, // Standard
    { 6, 27.0f, 0.068f, 0.014f, 0, 0x07u, 0 }, // Baritone
    { 4, 34.0f, 0.105f, 0.045f, 3, 0xffu, 3 }, // Bass
};


} // namespace pg
