#pragma once

#include "engine/common/EngineParameters.h"
#include "engine/common/StringTuning.h"
#include "engine/strings/StringModeKernel.h"
#include "engine/strings/NoiseTransient.h"
#include "engine/strings/PickupFilter.h"
#include "engine/strings/StringPhysics.h"
#include "engine/strings/StringVoice.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace pg
{

// A pick noise ahead of a note: what it leads, how strong and how early, and
// how the engine finds its string.
struct PickNoiseRequest
{
    int note = 60;
    float velocity = 0.0f;
    int channel = 1;        // MIDI channel 1 .. 16
    int lead = 0;           // samples of noise before the note
    int string = -1;        // -1 lets the engine choose
    bool legato = false;    // a note that will be played legato gets no noise
    std::uint64_t tag = 0;  // a later cut finds the noise by its tag
    bool exempt = false;    // survives an all-sound-off of a single channel
    int technique = 0;      // articulation code as the scheduler chose it; 0 or an unknown code is normal pick
};

// The polyphonic plucked-string instrument: 128 playing voices, 128 fading
// tails, 32 noise voices and the two pickups. Audio thread only; nothing here
// allocates after construction.
class StringEngine
{
public:
    static constexpr int maxVoices = 128;
    static constexpr int numVoiceSlots = 2 * maxVoices;
    static constexpr int numTransients = 32;
    static constexpr int numChannels = 16;
    static constexpr int residualEntries = numChannels + 1; // index 16: editor, audition, tagged non-strum

    // Note operations take MIDI channels 1 .. 16 (clamped); voices, transients
    // and tables use channel indices 0 .. 15. This is the one conversion.
    static int channelIndexFromMidi (int midiChannel) noexcept { return (midiChannel < 1 ? 1 : (midiChannel > 16 ? 16 : midiChannel)) - 1; }

    StringEngine();
    ~StringEngine();
    StringEngine (const StringEngine&) = delete;
    StringEngine& operator= (const StringEngine&) = delete;

    void prepare (double sampleRate);
    void reset();
    void setParameters (const EngineParameters& newParameters);
    const EngineParameters& getParameters() const noexcept { return params; }

    // Renders numSamples into both outputs (either may be null).
    void render (float* left, float* right, int numSamples);
    // The same sound computed the plain way: strictly sample by sample, voice
    // after voice, every mode by the scalar update with no mode skipped.
    // render() must match it up to rounding. Kept for tests.
    void renderReference (float* left, float* right, int numSamples);

    // The mode kernel the render loop and the slap and pop notes it starts
    // run: the fastest this processor has, chosen when the engine is built.
    // Another can be chosen (tests compare them); false, and no change, when
    // the processor lacks it.
    bool useModeKernel (ModeKernel newKernel) noexcept
    {
        if (! isModeKernelSupported (newKernel))
            return false;
        kernelKind = newKernel;
        kernel = &modeKernelFunctions (newKernel);
        return true;
    }
    ModeKernel getModeKernel() const noexcept { return kernelKind; }

    // Note operations. Channels are MIDI channels 1 .. 16 in these arguments
    // (0 = all channels for allNotesOff and allSoundOff). A technique is the
    // articulation the scheduler chose; 0 or an unknown code plays normal pick.
    void noteOn (int note, float velocity, int channel, int requestedString, bool legato, int technique);
    void noteOff (int note, int channel);
    void releaseTag (std::uint64_t tag);
    void setSustain (bool on, int channel);
    void setPitchBend (float semitones, int channel);
    void allNotesOff (int channel);
    void allSoundOff (int channel);

    // Noises.
    void triggerPickNoise (const PickNoiseRequest& request);
    void cutPickNoise (std::uint64_t tag);

    // Tagged notes struck on one string at a fret position (the editor's
    // fretboard and the audition phrase). A strike of a tag still held is
    // ignored; a slide moves the tag's voice only while it is the latest strike
    // on its string; stopHeldTag lets go of the tag's held voices, which ring
    // on while their channel's sustain is down.
    void strikeTaggedString (std::uint64_t tag, int string, float fretPosition, float velocity, int technique);
    void slideTaggedString (std::uint64_t tag, float fretPosition);
    void stopHeldTag (std::uint64_t tag);
    // A strum strike of a tag on one string at a fret position; the strum
    // voice still ringing there at that pitch hands its vibration to it.
    void restrikeString (std::uint64_t tag, int string, float fretPosition, float amount, int articulation,
                         int channel);

    // Read-only views for tests and displays: the voices and noises, the
    // engine's state, and the string laws it plays by.
    const StringVoice& getVoice (int slot) const noexcept { return voices[slot]; }
    const NoiseTransient& getTransient (int slot) const noexcept { return transients[(std::size_t) slot]; }
    int getLiveCount() const noexcept { return liveCount; }
    int getActiveCount() const noexcept { return activeCount; }
    double getSampleRate() const noexcept { return sampleRate; }
    // Tag of the latest tagged strike on a string (0 = none).
    std::uint64_t getStringTag (int string) const noexcept;
    // Counts every note start; a voice remembers the count it started at.
    std::uint64_t getNoteOnCounter() const noexcept { return noteOnCounter; }
    std::uint32_t getRandomA() const noexcept { return randomA; }
    std::uint32_t getRandomB() const noexcept { return randomB; }
    double getLastFret() const noexcept { return lastFret; }
    bool isResidualActive() const noexcept { return residualActive; }
    double getGlideCoefficient() const noexcept { return glideCoefficient; }
    double getResidualDecay() const noexcept { return residualDecay; }
    float getChannelBend (int channelIndex) const noexcept { return channelBend[(std::size_t) channelIndex]; }
    bool isSustainOn (int channelIndex) const noexcept;
    std::uint64_t getSampleClock() const noexcept { return sampleClock; }
    const double* residualBank (int which) const noexcept
    {
        return which == 0 ? bridgeResidual.data() : (which == 1 ? neckResidual.data() : slapResidual.data());
    }

    double stringGauge (int stringIndex) const;
    int openNote (int string) const;
    bool isWound (int string) const;
    int chooseString (int note, int requestedString) const;
    StringPhysics computeStringPhysics (int stringIndex, double semitoneOffset) const;
    StringPhysics physicsForPitch (const StringVoice& voice, double pitch) const;
    StringPhysics physicsForVoice (const StringVoice& voice, double pitch) const;
    double computeTensionModulation (const StringVoice& voice) const;
    double pickupModeGain (int modeNumber, double modeFrequency, const StringPhysics& p, int stringIndex,
                           int pickupType, double pickupPosition) const;
    static double pickupApertureResponse (int modeNumber, double x, double length, double apertureWidth);

private:
    // The model's own steps, for the tests of each law at the step level.
    friend struct StringEngineInternals;

    bool isTagHeld (std::uint64_t tag) const noexcept;

    // Starts a voice at a (possibly fractional) MIDI pitch on channel index 0 .. 15.
    StringVoice* startVoice (double pitch, float velocity, int channelIndex, int string, std::uint64_t tag,
                             int articulation);
    void releaseVoice (StringVoice& voice);

    // Slides, legato moves and fret steps of sounding voices.
    void slideFretless (StringVoice& voice, float fretPosition);
    void slideFretted (StringVoice& voice, float fretPosition);
    void legatoToNote (StringVoice& voice, int note, float velocity, bool slide);
    void startGlide (StringVoice& voice, double semitones, double seconds, bool fromOffset);
    void stepFret (StringVoice& voice, int newFret);

    // The detailed model of slap and pop voices: the engine's damping applied
    // to its modes, and a retune to a new (MIDI) pitch.
    void configureSlapPopModel (StringVoice& voice);
    void retuneSlapPopModel (StringVoice& voice, double pitch);

    StringVoice& voiceAt (int slot) noexcept { return voices[slot]; }

    // Tension and pickups of a voice's modes.
    void setTensionModulation (StringVoice& voice, const StringPhysics& p) const;
    void setModePickupGains (StringModes& modes, int modeIndex, double modeFrequency, const StringPhysics& p,
                             int stringIndex, bool snap) const;
    void refreshPickupGains (StringVoice& voice);
    void designPickupFilter (PickupFilter& filter, int pickupType) const { filter.design (pickupType, sampleRate); }
    void updateModeRotation (StringModes& modes, int modeIndex, double polarisationRatio, double bend) const;
    // The same with the bend given as a frequency factor, for loops over many modes.
    void rotateMode (StringModes& modes, int modeIndex, double polarisationRatio, double bendFactor) const;
    double bendFor (const StringVoice& voice) const;

    // Voice allocation.
    std::uint32_t nextRandom (int note, float velocity, int string, std::uint32_t salt);
    bool isPlayableOnString (int note, int string) const;
    int highestStringForNote (int note) const;
    int findLegatoSource (int note, int channelIndex, int requestedString, int lookahead, bool legatoSlide) const;
    int findVoiceToSteal() const;
    void moveVoiceToTail (int slot);
    void removeActiveVoice (int slot);

    // Noise voices.
    int allocateTransient (int type, int channelIndex, int length, double amplitude, double tone, std::uint32_t seed,
                           bool exempt);
    void shapeTransient (int slot, const StringPhysics& p, int string, double strength, std::uint32_t seed);
    double renderTransient (int slot);

    void resolveFretContact (StringVoice& voice, double freeDisplacement, double displacement, double compliance);

    // Tag of the latest tagged strike on each string.
    std::array<std::uint64_t, maxStrings> stringTags {};
    std::uint64_t noteOnCounter = 0;

    StringVoice* scratchVoice = nullptr;
    EngineParameters params;
    double sampleRate = 44100.0;
    double glideCoefficient = 0.0;
    double residualDecay = 0.0;
    double engineGain = 1.0, dcLevel = 0.0, smoothedBlend = 0.5;
    std::array<double, residualEntries> bridgeResidual {}, neckResidual {}, slapResidual {};
    bool residualActive = false;
    double lastFret = 0.0;
    StringVoice* voices = nullptr; // numVoiceSlots, one block aligned for the voice
    std::array<int, numVoiceSlots> activeList {};
    int activeCount = 0;
    int liveCount = 0;
    std::array<NoiseTransient, numTransients> transients {};
    std::array<bool, numChannels> channelSustain {};
    std::array<float, numChannels> channelBend {};
    std::uint8_t noteHeldCount[numChannels][128] {};
    std::uint64_t noteSerial[numChannels][128] {};
    std::uint64_t noteOnCount[numChannels][128] {};
    float noteVelocity[numChannels][128] {};
    PickupFilter bridgeFilter, neckFilter;
    std::uint32_t randomA = 4242, randomB = 4242;
    std::uint64_t voiceSerialCounter = 0;
    std::uint64_t sampleClock = 0;

    ModeKernel kernelKind = fastestModeKernel();
    const ModeKernelFunctions* kernel = &modeKernelFunctions (kernelKind);
    bool strictReference = false;
    bool levelKnownAbove = false; // the voice being rendered stays audible through this span
    double dcCoefficient = 0.0, targetGain = 1.0; // output stage constants of the block being rendered
    void prepareOutputStage() noexcept;

    // Per-span accumulators of the render loop.
    static constexpr int spanLength = 64;
    alignas (32) double spanBridge[spanLength] {};
    alignas (32) double spanNeck[spanLength] {};
    alignas (32) double spanDirect[spanLength] {};

    void reseedGenerators();
    void exciteModalVoice (StringVoice& v);
    // Sets up a slap or pop voice's model; false leaves the voice to the modal model.
    bool startSlapPopModel (StringVoice& v, std::uint32_t seed);
    void insertActive (int slot);
    int slotOf (const StringVoice& v) const noexcept { return (int) (&v - voices); }
    void chokeString (int string);
    void silenceSlot (int slot);
    int residualIndex (const StringVoice& v) const noexcept
    {
        return v.isExemptVoice() ? numChannels : v.identity.channel;
    }
    double techniqueDecayFor (int articulation, int n) const;
    // Moves a sounding voice's modes to new physics (legato, slides, fret
    // steps): every mode below the mode limit targets its new frequency, or
    // jumps to it; a mode new to the voice starts at rest there, its pickup
    // gains at once when snapNewGains. The pickup gain targets follow; modes
    // the new pitch cannot carry stop and fade from the pickups. Returns the
    // modes carried; those from the previous modeCount on are new.
    struct RetunedModes
    {
        int count, previousCount;
    };
    RetunedModes retuneModes (StringVoice& v, const StringPhysics& p, bool jump, bool snapNewGains);
    // A sounding voice moved to its pitch without a new pluck (a fret step, a
    // fretless slide, a legato move): its tension modulation follows the new length, and a
    // slap or pop voice's model is retuned and takes the engine's damping for
    // it at the new partials. Returns the physics at the new pitch.
    StringPhysics retuneVoice (StringVoice& v);
    // Slides and restrikes: the squeak of a dragged string, and the vibration
    // a restruck string carries into its new voice.
    void startSlideSqueak (StringVoice& v, double amount, const StringPhysics& p, std::uint32_t shapeSeed, bool exempt);
    void carryVibration (StringVoice& to, const StringVoice& from);

    // Fret noises of contacts met while a span runs voice by voice; they
    // start in sample order, and in voice order within a sample, once every
    // voice has run, as they would have in strict sample order.
    struct PendingNoise
    {
        int sample, channel, length;
        double amplitude, tone;
        std::uint32_t seed;
        bool exempt;
    };
    static constexpr int maxPendingNoises = 2048; // at most one per sample per voice in contact
    std::array<PendingNoise, maxPendingNoises> pendingNoises {};
    std::array<std::uint16_t, maxPendingNoises> pendingOrder {};
    int pendingNoiseCount = 0;
    int spanSample = -1; // sample of the span a voice is rendering voice by voice; -1 in sample order
    void startFretNoise (const StringVoice& v, int length, double amplitude, double tone);
    // Starts the held-back noises and finishes the span's samples.
    void finishSpan (float* left, float* right, int n);

    // Steps of the render loop.
    bool spanNeedsSampleOrder (int n) const noexcept;
    void renderSpan (float* left, float* right, int offset, int n, bool sampleOrder);
    void addResiduals (int n);
    // Advances one voice by one sample; adds its outputs to the sums. Returns false when it died.
    bool renderVoiceSample (int slot, double& bridge, double& neck, double& direct);
    int renderRun (int slot, int start, int available, bool& alive);
    void voicePreSample (StringVoice& v);
    void finishSpanSample (int i, float* left, float* right);
};

// Writes a mode's tensionShare, decayA and decayB by the string character's loss law.
void computeModeDamping (const StringEngine& engine, StringModes& modes, int modeIndex, const StringPhysics& p,
                         int modeNumber, int stringIndex, std::uint32_t& random);

} // namespace pg
