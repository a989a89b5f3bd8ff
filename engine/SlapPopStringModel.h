#pragma once

#include <cstdint>

namespace pg
{

// Configuration of one slap or pop note's detailed string model.
struct SlapPopConfig
{
    double vibratingLength = 0.6477;
    double fundamental = 82.4069;
    double modalMass = 0.0;
    double inharmonicity = 0.0;
    double scaleLength = 0.6477;
    double fretPosition = 0.0;
    double pitchBend = 0.0;
    int stringCount = 6;
    int bridgePickupType = 0;
    int neckPickupType = 0;
    int stringIndex = 0;
    double contactPosition = 0.1;
    double bridgePickupPosition = 0.0;
    double neckPickupPosition = 0.0;
    double pickupBlend = 0.5;
    bool fretContacts = true;
    std::uint32_t variationSeed = 0;
    double contactPositionVariation = 0.0;
    double amplitudeVariation = 0.0;
    double timeVariation = 0.0;
    double widthVariation = 0.0;
};

// The detailed string model of slap and pop notes. This is the interface the
// engine drives; the model itself is not built yet, so init() reports failure
// and the engine plays such notes as ordinary modal voices. Every member is
// allocation-free and never throws, so a voice start may call it safely.
class SlapPopStringModel
{
public:
    bool fretContactsEnabled = false;
    int pulseLength = 0;
    double releaseDecay = 1.0;
    double contactPoint = 0.0;
    double pluckAmplitude = 0.0;
    int contactEvents = 0;
    double vibrationLevel = 0.0;

    // Returns false: the model cannot render yet.
    bool init (const SlapPopConfig&, double /*sampleRate*/, int /*note*/, int /*string*/, double /*velocity*/,
               int /*mode*/) noexcept
    {
        return false;
    }

    // One output sample with the voice's choke multiplier; silent until built.
    double tick (double /*damping*/) noexcept { return 0.0; }

    void setPitchBend (double /*semitones*/) noexcept {}
    void setPickups (double /*bridgeDistance*/, double /*neckDistance*/, double /*blend*/, int /*bridgeType*/,
                     int /*neckType*/) noexcept
    {
    }

    // Stops fret contacts and the thumb pulse (chokes, releases, tails).
    void stopContacts() noexcept
    {
        fretContactsEnabled = false;
        pulseLength = 0;
    }
};

} // namespace pg
