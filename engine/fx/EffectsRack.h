#pragma once

#include "engine/common/EffectSettings.h"
#include "engine/fx/BiquadFilter.h"
#include "engine/fx/HalfBandOversampler.h"
#include "engine/fx/ImpulseResponseNode.h"
#include "engine/fx/RoomReverb.h"
#include "engine/fx/StereoDelayLine.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>

namespace pg
{

// The effects after the strings: 4x oversampled drive, cabinet convolution
// with low and high cut, modulation (chorus, flanger, phaser, tremolo), echo
// and reverb, each with its own mix. Every section runs all the time so that
// switching one on or off is only a smoothed mix change. The latency is a
// fixed 128 samples for every setting.
//
// The cabinet convolution is fed fixed blocks of cabinetBlockSize samples
// through a small FIFO, so its cost does not depend on how the host splits
// its blocks. Its input is tapped cabinetBlockSize samples earlier from the
// latency-alignment rings, so the FIFO's delay brings it back in line. Its
// longer partitions' work is spread over the samples as they arrive, so every
// callback carries the same share of it.
//
// A new response's convolution is built on the message thread when it is
// loaded (and again in prepare for a new rate); the audio thread only swaps it
// in and crossfades from the old one over 50 ms.
class EffectsRack
{
public:
    static constexpr int latencySamples = 128;
    static constexpr int cabinetBlockSize = PartitionedConvolver::blockSize;
    static constexpr double crossfadeSeconds = 0.05;

    EffectsRack();
    ~EffectsRack();

    // Audio thread (or with processing stopped).
    void prepare (double sampleRate, int maxBlockSize);
    void setSettings (const EffectSettings& newSettings);
    void reset();
    void processChunk (juce::AudioBuffer<float>& buffer, int start, int n);

    // Takes a pending impulse response into the convolution (unless one is
    // still fading in), fading out the one it replaces, whose node is retired
    // once the fade ends. Audio thread; no locks, no allocation.
    void applyPendingImpulseResponse() noexcept;

    // Message thread: builds the response's convolution for the prepared rate
    // and puts it in the pending slot (freeing one the audio thread never
    // took, so at most one ever waits), and frees retired nodes.
    void submitImpulseResponse (ImpulseResponseNodePtr node);
    void releaseRetiredImpulseResponses();

    bool isPrepared() const noexcept { return prepared; }
    int getMaxBlockSize() const noexcept { return maxBlockSize; }
    double getSampleRate() const noexcept { return sampleRate; }
    int getLatencyCompensation() const noexcept { return latencyCompensation; }
    float getOversamplingLatency() const noexcept { return oversampling.getLatencyInSamples(); }
    const EffectSettings& getSettings() const noexcept { return settings; }
    // Length of the response the convolution plays now, at the processing rate.
    int getCabinetResponseLength() const noexcept;

private:
    using Ramp = juce::SmoothedValue<float>;
    static constexpr int ringSize = 256;
    static constexpr int ringMask = ringSize - 1;
    static constexpr int oversamplingFactor = HalfBandOversampler::factor;

    void retire (ImpulseResponseNode* node) noexcept;
    void processDrive (int n);
    void alignAndMixDrive (int n);
    void processCabinet (int n);
    void processModulationAndEcho (int n);
    void writeOutput (juce::AudioBuffer<float>& buffer, int start, int n);
    void copyPreToPost (int n);
    void prepareCabinetResponses();
    void runCabinetFifo (int n);
    void convolveCabinetBlock (const float* const* in, float* const* out) noexcept;
    void endCabinetCrossfade() noexcept;
    void silenceIfNotFinite (juce::AudioBuffer<float>& buffer, int start, int n);

    std::atomic<ImpulseResponseNode*> pendingImpulseResponse { nullptr };
    std::atomic<ImpulseResponseNode*> retiredImpulseResponses { nullptr };

    // Orders loads (message thread) against prepare, which rebuilds the
    // responses for a new rate; the audio thread never takes it.
    std::mutex responseBuildLock;
    double responseRate = 0.0; // the rate loads are built for; 0 until prepared; under the lock

    ImpulseResponseNode* currentResponse = nullptr;  // audio thread's
    ImpulseResponseNode* previousResponse = nullptr; // fading out, or null
    juce::SmoothedValue<float> cabinetCrossfade;      // the previous response's weight
    HalfBandOversampler oversampling;
    RoomReverb reverb;

    juce::AudioBuffer<float> preBuffer, postBuffer;

    float dryRing[2][ringSize] {};
    float wetRing[2][ringSize] {};
    int ringIndex = 0;
    int latencyCompensation = 0;

    float cabinetFifoIn[2][cabinetBlockSize] {};
    float cabinetFifoOut[2][cabinetBlockSize] {};
    float cabinetFadeOut[2][cabinetBlockSize] {};
    int cabinetFifoPosition = 0;

    int maxBlockSize = 1;
    double sampleRate = 48000.0;
    double lfoPhase = 0.0;
    bool prepared = false;
    bool convolutionPrepared = false;

    EffectSettings settings;

    Ramp driveMixRamp, cabMixRamp, modMixRamp, delayMixRamp, reverbMixRamp;
    Ramp driveGainRamp, modRateRamp, modDepthRamp;
    Ramp delayTimeRamp; // samples
    Ramp delayFeedbackRamp, lowCutRamp, highCutRamp;
    Ramp driveTypeWeights[3];
    Ramp modTypeWeights[4];

    StereoDelayLine chorusLine, flangerLine, echoLine;

    float phaserStates[2][6] {};
    float phaserFeedback[2] {};
    float echoLowPass[2] {};
    float dcPreviousInput[2] {};
    float dcPreviousOutput[2] {};
    BiquadFilter cabHighPass, cabLowPass;
    int coefficientCountdown = 0;
    float dcBlockerCoefficient = 0.998f;
    float echoDampingCoefficient = 0.35f;

    JUCE_DECLARE_NON_COPYABLE (EffectsRack)
};

// The processor's member: owns the rack for its whole life.
class EffectsRackHandle
{
public:
    EffectsRackHandle();
    ~EffectsRackHandle();

    void prepare (double sampleRate, int maxBlockSize);
    void setSettings (const EffectSettings& settings);
    // Processes the buffer in place, with denormals flushed, in pieces of at
    // most the prepared block size. Clears it while the rack is unprepared.
    void process (juce::AudioBuffer<float>& buffer);
    void reset();
    bool isPrepared() const noexcept { return rack->isPrepared(); }

    // Message thread: decodes and checks WAV or AIFF bytes and hands the
    // response to the audio thread. A failure changes nothing.
    juce::Result loadImpulseResponse (const void* data, std::size_t size);

    EffectsRack& getRack() noexcept { return *rack; }

private:
    std::unique_ptr<EffectsRack> rack;
};

} // namespace pg
