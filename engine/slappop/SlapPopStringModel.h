#pragma once

#include "engine/common/SlapPopStroke.h"
#include "engine/common/ModeKernel.h"
#include "engine/slappop/GuitarElectronics.h"
#include "engine/slappop/SlapPopModeKernel.h"
#include "engine/slappop/SlapPopModes.h"

#include <algorithm>
#include <cstdint>

namespace pg
{

// Configuration of one slap or pop note's detailed string model (SI units).
struct SlapPopConfig
{
    int modeCount = 96;                 // fewer when modes would reach 0.48 x the sample rate
    int fretCount = 24;
    double velocityExponent = 1.5;      // excitation strength = velocity^exponent
    double popDisplacement = 0.002;     // m, pull-off height of a pop at full strength
    double popContactWidth = 0.002;     // m, finger width
    double slapContactWidth = 0.012;    // m, thumb width
    double slapContactTime = 0.00008;   // s
    double popContactTime = 0.000015;   // s
    double softness = 0.2;              // softer, longer contact at low velocity
    double contactPosition = 0.12;      // m from the bridge
    double techniqueOffset = 0.05;      // m: + half for a slap, - half for a pop
    double handMass = 0.01;             // kg
    double handSpeed = 1.5;             // m/s at full strength
    double handStiffness = 31622.776601683792; // N/m
    double handRebound = 0.2;
    int slapModes = 32;                 // modes that size the thumb's blow
    double fretClearance = 0.002;       // m, action
    double fretStiffness = 10000.0;
    double fretDamping = 0.1;
    double techniqueStiffnessScale = 1000.0;
    double popContactScale = 1.0;
    double fretContactScale = 1.0;      // 0 disables fret contacts
    bool fretContacts = true;           // off on a fretless instrument
    double contactSoftening = 0.00005;  // m
    double decayTime = 12.0;            // s to -60 dB
    double highLoss = 12.0;
    double highLossExponent = 1.4;
    double brightnessLoss = 0.3;
    double frettedLoss = 0.2;
    double highFretGainDb = -6.0;       // output gain at the 24th fret
    double bridgePickupPosition = 0.07; // m from the bridge
    double neckPickupPosition = 0.15;   // m from the bridge
    double pickupBlend = 0.0;           // bridge 0 .. neck 1
    double pickupGain = 1.0;
    double volumePotOhms = 250000.0;
    double masterPotOhms = 250000.0;
    double tonePotOhms = 250000.0;
    double toneSetting = 0.85;
    double toneCapFarads = 4.7e-8;
    double loadOhms = 1e6;
    double cableFarads = 5e-10;
    double popLowKeep = 0.3;            // share of the low band a pop keeps
    double dynamicsLowPassHz = 450.0;
    double popGainDb = -6.0;
    double slapGainDb = -6.0;
    double compression = 0.25;
    std::uint32_t variationSeed = 1;    // 0 = no variation
    double positionVariation = 0.002;   // m
    double amplitudeVariation = 0.05;
    double timeVariation = 0.1;
    double widthVariation = 0.05;
    // Set by the engine for each note.
    double vibratingLength = 0.0;       // m
    double fundamental = 0.0;           // Hz
    double modalMass = 0.0;             // kg, effective mass of one mode
    double inharmonicity = 0.0;
    double fretPosition = 0.0;          // semitones above the open string
    int pickupTypeBridge = 0, pickupTypeNeck = 0;
    int stringIndex = 0;
    int stringCount = 4;
    double pitchBend = 0.0;             // semitones at the start
};

// The detailed string model of slap and pop notes: a modal string with a
// physical excitation (the thumb's blow, or a string pulled and released),
// collisions with the frets above the fretting point, a dynamics stage and the
// pickup circuit. Audio thread only; every member works in fixed storage.
// The throwing entry points (init, buildPickupNetwork) serve callers that may
// throw; the engine uses the non-throwing ones.
class SlapPopStringModel
{
public:
    static constexpr int maxModes = SlapPopModes::size;
    static constexpr int maxContacts = 3;

    SlapPopStringModel() noexcept = default;

    // Resets and sets up the model for one note, technique a SlapPopStroke; throws std::invalid_argument
    // "invalid render configuration" when a check fails and std::runtime_error
    // "singular pickup network" when the circuit cannot be solved.
    void init (const SlapPopConfig& config, double sampleRate, int note, int stringIndex, double velocity,
               int technique);
    // The same without throwing: false leaves the model silent (no modes).
    bool tryInit (const SlapPopConfig& config, double sampleRate, int note, int stringIndex, double velocity,
                  int technique) noexcept;

    void setPitchBend (double semitones) noexcept;
    void retune (double vibratingLength, double fundamental, double inharmonicity, double modalMass,
                 double fretPosition) noexcept;
    // All that a retune to the geometry the model already has changes: the
    // pickup sensitivities' ramp starts again. For callers that know the pitch
    // is unchanged, without the per-mode work.
    void restartRetuneRamp() noexcept;
    double pickupSensitivity (double n, bool neck) const noexcept;
    double apertureIntegral (double width, double centre, double n) const noexcept;
    void setPickups (double bridgePosition, double neckPosition, double blend, int bridgeType, int neckType) noexcept;
    // A string struck again while it rings: the modes add the previous model's
    // displacements and keep its velocities at their own frequencies, and the
    // circuit, the dynamics stage and the fret contacts go on from its state.
    void carryOver (const SlapPopStringModel& previous) noexcept;

    // The circuit's output for one sample of the two pickup voltages,
    // crossfaded from the previous circuit while a fade runs.
    double pickupOutput (double bridgeVoltage, double neckVoltage) noexcept;
    int networkFadeLength() const noexcept;

    // One output sample; damping is an extra per-sample multiplier (the voice's choke).
    double tick (double damping) noexcept;
    void updateContact() noexcept;

    // Stops fret contacts and the thumb's blow (releases, chokes, tails).
    void stopContacts() noexcept
    {
        fretContactsEnabled = false;
        pulseLength = 0;
    }

    static void buildPickupNetwork (PickupNetwork& network, double sampleRate, const SlapPopConfig& config,
                                    bool resetState);
    // False when the circuit matrix cannot be inverted; the network is then unchanged.
    static bool tryBuildPickupNetwork (PickupNetwork& network, double sampleRate, const SlapPopConfig& config,
                                       bool resetState) noexcept;
    static double processPickupNetwork (PickupNetwork& network, double bridgeVoltage, double neckVoltage) noexcept;
    // The circuit matrix before inversion.
    static void pickupNetworkMatrix (double (&a)[7][7], double sampleRate, const SlapPopConfig& config) noexcept;

    SlapPopConfig config;
    double sampleRate = 48000.0;

    double vibratingLength = 0.0, modalMass = 0.0, fundamental = 0.0, inharmonicity = 0.0;

    double pluckAmplitude = 0.0; // m, pop height (0 for a slap)
    double contactPoint = 0.0;   // along the speaking length, 0.002 .. 0.998
    int pulseLength = 0;         // samples of the thumb's blow
    double pulseDuration = 0.0, pulseImpulse = 0.0, energyLimit = 0.0, injectedEnergy = 0.0;

    SlapPopModes modes;
    int modeCount = 0;
    // Modes from this index up are at rest (no vibration) and left out of the
    // per-sample loops; whatever moves the string again raises it.
    int soundingModes = 0;

    int fretContactCount = 0;
    int contactFret[maxContacts] {};
    double contactClearance[maxContacts] {};
    alignas (32) double contactShape[maxContacts][maxModes] {};
    double contactNorm[maxContacts] {}; // sum of the squared shape
    int contactExtent[maxContacts] {};  // modes up to the last one the contact moves, rounded for the kernels
    bool contactActive[maxContacts] {};
    int contactEvents = 0;
    int lastContactSample = -1;
    double maxContactEnergy = 0.0;
    int contactRoundRobin = 0;
    double contactRate = 48000.0;
    double contactCountdown = 0.0;
    bool fretContactsEnabled = true;
    double fretContactStiffness = 0.0, fretContactDamping = 0.0;

    std::int64_t sampleCounter = 0;
    double vibrationLevel = 0.0;
    int technique = 0;
    double releaseDecay = 1.0;
    double pitchBend = 0.0;
    double outputGain = 1.0, lowPassCoefficient = 0.0, levelRelease = 1.0, attackCoefficient = 1.0,
           releaseCoefficient = 1.0, techniqueGain = 1.0;
    double bridgeLowPass = 0.0, neckLowPass = 0.0, levelPeak = 0.0, gainReduction = 0.0;

    PickupNetwork currentNetwork, fadingNetwork;
    int networkFadeSamples = 0;
    int sensitivityRampSamples = 0;

    // Force of the thumb on the string this sample (0 outside the blow); kept for inspection.
    double lastForce = 0.0;

    // The kernel of the per-mode loops: the fastest this processor has unless
    // another is chosen (tests compare them); a new note keeps the choice.
    // False, and no change, when the processor lacks it.
    bool useModeKernel (ModeKernel newKernel) noexcept
    {
        if (! isModeKernelSupported (newKernel))
            return false;
        kernelKind = newKernel;
        kernel = &slapPopKernelFunctions (newKernel);
        return true;
    }
    ModeKernel getModeKernel() const noexcept { return kernelKind; }

private:
    enum class InitResult { ok, invalidConfiguration, singularNetwork };
    InitResult setUp (const SlapPopConfig& config, double sampleRate, int stringIndex, double velocity,
                      int technique) noexcept;
    void applyPitchBend (double semitones) noexcept;
    double fretGain (double fretPosition) const noexcept;
    double modeLevel() const noexcept;
    // Sets modes whose vibration has fallen below anything the output can
    // carry to rest and leaves the top ones at rest out of the loops.
    void restSilentModes() noexcept;
    void wakeModes (int count) noexcept { soundingModes = std::max (soundingModes, count); }

    ModeKernel kernelKind = fastestModeKernel();
    const SlapPopKernelFunctions* kernel = &slapPopKernelFunctions (kernelKind);
};

} // namespace pg
