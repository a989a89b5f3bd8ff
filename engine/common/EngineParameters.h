#pragma once

#include "engine/common/Articulation.h"
#include "engine/common/PickupTypes.h"
#include "engine/common/StringLayout.h"
#include "engine/common/Units.h"

#include <cstdint>

namespace pg
{

// Codes of stringCharacter: which loss law damps the modes.
struct StringCharacter
{
    static constexpr int bright = 0;
    static constexpr int vintage = 1; // flat, dull strings
};

// Per-block snapshot of the sound parameters. The processor builds one per
// audio block; the engine sanitises it and keeps its own copy.
struct EngineParameters
{
    float decay = 4.8f;
    float release = 0.04f;
    float brightness = 0.7f;
    float stiffness = 0.12f;
    float pluckMin = 0.1f;
    float pluckMax = 0.17f;
    float pickup = 0.1f;
    float variation = 0.13f;
    float pickupNeck = 0.22f;
    float pickupBlend = 0.5f;
    float bodyMix = 0.0f;       // kept for older presets; unused by the engine
    int material = 0;           // kept for older presets; unused by the engine
    std::uint32_t seed = 4242;
    bool seedLock = true;
    float outputDb = units::headroomDb;
    int guitarModel = 0;
    int pickupTypeBridge = PickupType::singleCoil; // a PickupType code
    int pickupTypeNeck = PickupType::singleCoil;
    float materialLossAnchor = 4.8f;
    float directLossBlend = 0.0f;
    float directLossSqrt = 0.0f;
    float directLossSquare = 0.0f;
    float bendingLossPlain = 0.004f;
    float bendingLossWound = 0.012f;
    float bendingGaugeScale = 1.0f;
    float terminationHz1 = 196.0f;
    float terminationQ1 = 8.0f;
    float terminationMobility1 = 0.0f;
    float terminationHz2 = 199.0f;
    float terminationQ2 = 8.0f;
    float terminationMobility2 = 0.0f;
    float terminationNutOnly = 0.0f;
    float ordinaryContactStiffness = 8000.0f;
    float ordinaryContactResistance = 0.0f;
    float ordinaryContactCycles = 4.0f;
    float ordinaryContactSeconds = 0.1f;
    bool ordinaryPassiveContact = true;
    int stringCharacter = StringCharacter::bright;
    float scaleLength = 25.5f;  // inches
    int gaugeSet = 1;
    int guitarRange = GuitarRange::standard;
    int stringCount = 6;
    bool fretless = false;
    float gaugeLow = 0.046f;    // thickest string, inches
    float gaugeHigh = 0.01f;    // thinnest string, inches
    std::uint32_t woundMask = 7;
    int allocationMode = AllocationMode::automatic;
    int polyphony = 16;
    bool legato = true;
    bool articulationEnabled = false;
    int articulationMode = ArticulationMode::byVelocity;
    int articulationSplit = 48;
    int slapVelocity = 90;      // 128 = off
    int popVelocity = 115;      // 128 = off
    float prePickMs = 20.0f;
    float pickNoise = 0.36f;
    float fretNoise = 0.18f;
    float muteNoise = 0.18f;

    // Rewrites the calibration rows, pickup types and contact rows for an
    // instrument profile (0 .. 5, clamped).
    void applyProfileCalibration (int profile);

    StringLayout layout() const noexcept
    {
        return { allocationMode, guitarRange, stringCount, fretless, gaugeLow, gaugeHigh, scaleLength, woundMask };
    }

    // Returns a copy with every float finite and in range, ints clamped,
    // pluck bounds and gauges put in order.
    EngineParameters sanitised() const;
};

bool operator== (const EngineParameters& a, const EngineParameters& b);
inline bool operator!= (const EngineParameters& a, const EngineParameters& b) { return ! (a == b); }

// fallback when value is not finite, otherwise value clamped to [min, max].
float clampOrDefault (float value, float min, float max, float fallback);

// Value rounded to the grid of stepsPerUnit (halves away from zero), in double precision.
float roundToStep (float value, double stepsPerUnit);

// A float field's sanitising range; a value that is not finite becomes the field's default.
struct EngineFloatField
{
    float EngineParameters::* field;
    float min, max;
};

struct EngineIntField
{
    int EngineParameters::* field;
    int min, max;
};

// Every float field with its sanitising range, in record order.
extern const EngineFloatField engineFloatFields[];
extern const int numEngineFloatFields;
extern const EngineIntField engineIntFields[];
extern const int numEngineIntFields;

} // namespace pg
