/*
 * Plays audio through drive, cabinet convolution, modulation, echo and reverb, in that order. The
 * signal travels in preBuffer, while postBuffer carries the wet side of the stage at work, and
 * ramps advanced per sample smooth the settings. Impulse responses arrive through an atomic slot,
 * fade in over the previous one and end on a retired list that the loading side frees, so the
 * processing path itself deletes nothing. prepare() must run first, because it sizes the buffers
 * and builds the convolver that reset() and the cabinet stage use; until then the handle outputs
 * silence.
 */
#include "engine/fx/EffectsRack.h"

#include "engine/common/EngineParameters.h"
#include "engine/common/Units.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace pg
{

namespace
{
using units::twoPi;

// Rounds down to whole steps: 0.05 s at 22,050 Hz is 1102.5, which gives 1102.
int stepsFor (double seconds, double rate) { return (int) std::floor (seconds * rate); }

// Ends a ramp where it was heading, so the next sample uses the target instead of gliding to it.
void snap (juce::SmoothedValue<float>& ramp) { ramp.setCurrentAndTargetValue (ramp.getTargetValue()); }

// What plays before any response is loaded: a single unit sample at 44.1 kHz,
// not normalised (as a never-loaded juce::dsp::Convolution plays).
ImpulseResponseNodePtr makeStandInResponse()
{
    // The convolver is left to prepareCabinetResponses(), which builds one for the prepared rate.
    auto node = std::make_unique<ImpulseResponseNode>();
    node->buffer.setSize (1, 1);
    node->buffer.setSample (0, 0, 1.0f);
    node->sampleRate = 44100.0;
    node->normalise = false;
    return node;
}
} // namespace

// Two half-band stages (4x); the widths and attenuations are those JUCE
// derives for maximum quality, spelled out so the latency stays known.
EffectsRack::EffectsRack()
    : oversampling ({ 0.05f, -90.0f, 0.06f, -75.0f }, { 0.1f, -80.0f, 0.12f, -65.0f })
{
    // Clamps the default settings and gives every ramp a target. prepare() repeats this, since the
    // delay target depends on the sample rate.
    setSettings (settings);
}

// A node is owned by one place at a time: the pending slot, the current or previous pointer, or
// the retired list. Each is emptied here, so nothing may be processing or loading any more.
EffectsRack::~EffectsRack()
{
    delete pendingImpulseResponse.exchange (nullptr);
    delete currentResponse;
    delete previousResponse;
    releaseRetiredImpulseResponses();
}

//==============================================================================
void EffectsRack::prepare (double rate, int blockSize)
{
    // The finite test comes first because clamping a NaN would return the NaN. An infinite rate
    // becomes 48,000, while a finite 1,000 becomes 8,000.
    sampleRate = std::isfinite (rate) ? std::clamp (rate, 8000.0, 384000.0) : 48000.0;
    // Sizes of 1, 0 or below give 1, so the buffers are never empty and the chunk stride in
    // process() stays positive.
    maxBlockSize = blockSize < 2 ? 1 : blockSize;

    preBuffer.setSize (2, maxBlockSize);
    postBuffer.setSize (2, maxBlockSize);

    oversampling.prepare (maxBlockSize);
    // The drive path is already late by the oversampler's own latency, so its ring adds just the
    // remainder. With 128 samples in total and an oversampler latency of, say, 60.3, the wet
    // signal is read 68 samples back and lines up with the dry one.
    latencyCompensation = std::max (latencySamples - (int) std::lround (oversampling.getLatencyInSamples()), 0);
    jassert (latencyCompensation >= cabinetBlockSize); // the cabinet's early tap

    // Needs sampleRate set above, and must come before reset() below, which uses the current
    // response's convolver.
    prepareCabinetResponses();
    convolutionPrepared = true;
    reverb.setSampleRate (sampleRate);

    // Each line outlasts the longest delay read from it, with four samples to spare: the chorus
    // reaches 27 ms of 60, the flanger 3.5 ms of 12, and the echo the full 2 s that the delayMs
    // limit allows.
    chorusLine.setSize ((int) std::ceil (0.06 * sampleRate) + 4);
    flangerLine.setSize ((int) std::ceil (0.012 * sampleRate) + 4);
    echoLine.setSize ((int) std::ceil (2.0 * sampleRate) + 4);

    const int mixSteps = stepsFor (0.02, sampleRate);
    const int slowSteps = stepsFor (0.05, sampleRate);
    // The drive ramps advance once per oversampled sample, so they need that many more steps to
    // last the same 20 ms: 3,840 at 48 kHz and 4x.
    const int oversampledSteps = (int) std::floor (oversamplingFactor * sampleRate * 0.02);
    for (auto* r : { &driveMixRamp, &cabMixRamp, &modMixRamp, &delayMixRamp, &reverbMixRamp, &delayFeedbackRamp })
        r->reset (mixSteps);
    for (auto* r : { &modRateRamp, &modDepthRamp, &delayTimeRamp, &lowCutRamp, &highCutRamp })
        r->reset (slowSteps);
    driveGainRamp.reset (oversampledSteps);
    for (auto& r : driveTypeWeights)
        r.reset (oversampledSteps);
    for (auto& r : modTypeWeights)
        r.reset (mixSteps);

    // One-pole coefficients, exp (-2 pi f / rate): at 48 kHz about 0.998 for 15 Hz and 0.456 for 6
    // kHz.
    dcBlockerCoefficient = (float) std::exp (-twoPi * 15.0 / sampleRate);
    echoDampingCoefficient = (float) std::exp (-twoPi * 6000.0 / sampleRate);

    // The order matters: the new rate gives the delay target in samples, then reset() snaps all
    // ramps to their targets, so playback starts on the settings instead of sliding towards them.
    setSettings (settings);
    reset();
    prepared = true;
}

// Only moves ramp targets for the mixes, gains, times and cutoffs, so a change is heard as a
// glide. A disabled effect is one whose mix target is 0, which fades it out.
void EffectsRack::setSettings (const EffectSettings& s)
{
    // The constructor and prepare() pass the member itself as s, so from here on only the stored
    // copy is read and changed.
    settings = s;
    auto& t = settings;
    t.driveType = std::clamp (t.driveType, 0, 2);
    t.modType = std::clamp (t.modType, 0, 3);

    // The limits protect later stages: feedback stops at 0.92, below unity, so echoes die away,
    // and 2000 ms is the length of the echo line. Widening a range means checking the code that
    // uses the field.
    struct FloatField { float EffectSettings::* field; float min, max; };
    static constexpr FloatField fields[] = {
        { &EffectSettings::driveDb, 0.0f, 36.0f },        { &EffectSettings::driveMix, 0.0f, 1.0f },
        { &EffectSettings::modRate, 0.05f, 10.0f },       { &EffectSettings::modDepth, 0.0f, 1.0f },
        { &EffectSettings::modMix, 0.0f, 1.0f },          { &EffectSettings::delayMs, 1.0f, 2000.0f },
        { &EffectSettings::delayFeedback, 0.0f, 0.92f },  { &EffectSettings::delayMix, 0.0f, 1.0f },
        { &EffectSettings::reverbSize, 0.0f, 1.0f },      { &EffectSettings::reverbDamping, 0.0f, 1.0f },
        { &EffectSettings::reverbMix, 0.0f, 1.0f },       { &EffectSettings::cabMix, 0.0f, 1.0f },
        { &EffectSettings::cabLowCut, 10.0f, 2000.0f },   { &EffectSettings::cabHighCut, 500.0f, 20000.0f },
    };
    static const EffectSettings defaults;
    for (const auto& f : fields)
        t.*f.field = clampOrDefault (t.*f.field, f.min, f.max, defaults.*f.field);

    driveMixRamp.setTargetValue (t.driveEnabled ? t.driveMix : 0.0f);
    cabMixRamp.setTargetValue (t.cabEnabled ? t.cabMix : 0.0f);
    modMixRamp.setTargetValue (t.modEnabled ? t.modMix : 0.0f);
    delayMixRamp.setTargetValue (t.delayEnabled ? t.delayMix : 0.0f);
    reverbMixRamp.setTargetValue (t.reverbEnabled ? t.reverbMix : 0.0f);
    // Decibels to linear gain: 20 dB gives 10, and the 36 dB limit about 63.
    driveGainRamp.setTargetValue ((float) std::pow (10.0, 0.05 * t.driveDb));
    modRateRamp.setTargetValue (t.modRate);
    modDepthRamp.setTargetValue (t.modDepth);
    // The ramp holds samples, not milliseconds: 250 ms at 48 kHz is 12,000.
    delayTimeRamp.setTargetValue ((float) (sampleRate * t.delayMs * 0.001));
    delayFeedbackRamp.setTargetValue (t.delayFeedback);
    lowCutRamp.setTargetValue (t.cabLowCut);
    highCutRamp.setTargetValue (t.cabHighCut);
    // The chosen type heads for 1 and the others for 0. Going from type 0 to 2, weight 0 falls
    // while weight 2 rises by the same steps, and weight 1 stays 0.
    for (int k = 0; k < 3; ++k)
        driveTypeWeights[k].setTargetValue (k == t.driveType ? 1.0f : 0.0f);
    for (int k = 0; k < 4; ++k)
        modTypeWeights[k].setTargetValue (k == t.modType ? 1.0f : 0.0f);

    // The rack mixes the reverb itself, so the reverb runs wet only.
    RoomReverb::Parameters p;
    // Maps 0..1 onto 0.05..0.95, so the room size never reaches either extreme.
    p.roomSize = 0.05f + 0.9f * t.reverbSize;
    p.damping = t.reverbDamping;
    p.wetLevel = 1.0f;
    p.dryLevel = 0.0f;
    p.width = 1.0f;
    p.freezeMode = 0.0f;
    reverb.setParameters (p);
}

// Must not overlap processing, since it deletes responses that processing uses. The lock orders it
// against submitImpulseResponse(): a load submitted earlier is taken from the slot here and
// rebuilt if its rate is wrong, and a later one already sees the new responseRate.
void EffectsRack::prepareCabinetResponses()
{
    const std::lock_guard<std::mutex> lock (responseBuildLock);
    responseRate = sampleRate;

    // The newest load plays at once: there is nothing yet to fade from.
    if (auto* node = pendingImpulseResponse.exchange (nullptr))
    {
        delete currentResponse;
        currentResponse = node;
    }
    delete previousResponse;
    previousResponse = nullptr;
    if (currentResponse == nullptr)
        currentResponse = makeStandInResponse().release();
    // Preparing again at the same rate keeps the existing convolver; only a missing one or one for
    // another rate is built.
    if (currentResponse->convolver == nullptr || currentResponse->convolverRate != sampleRate)
        buildConvolver (*currentResponse, sampleRate);

    // The ramp holds the weight of the previous response, so 0 means that only the current one is
    // heard.
    cabinetCrossfade.reset (sampleRate, crossfadeSeconds);
    cabinetCrossfade.setCurrentAndTargetValue (0.0f);
}

// Also runs in the middle of processing, from silenceIfNotFinite(), so a fading response is
// retired here, not deleted.
void EffectsRack::reset()
{
    oversampling.reset();
    endCabinetCrossfade();
    // No check of the convolver is needed: prepareCabinetResponses() builds one for the current
    // response, and applyPendingImpulseResponse() refuses nodes without one.
    if (currentResponse != nullptr)
        currentResponse->convolver->reset();
    reverb.setSampleRate (sampleRate); // same sizes, so this only clears

    for (int c = 0; c < 2; ++c)
    {
        std::fill (std::begin (dryRing[c]), std::end (dryRing[c]), 0.0f);
        std::fill (std::begin (wetRing[c]), std::end (wetRing[c]), 0.0f);
        std::fill (std::begin (cabinetFifoIn[c]), std::end (cabinetFifoIn[c]), 0.0f);
        std::fill (std::begin (cabinetFifoOut[c]), std::end (cabinetFifoOut[c]), 0.0f);
        std::fill (std::begin (phaserStates[c]), std::end (phaserStates[c]), 0.0f);
        phaserFeedback[c] = echoLowPass[c] = dcPreviousInput[c] = dcPreviousOutput[c] = 0.0f;
    }
    ringIndex = 0;
    cabinetFifoPosition = 0;
    lfoPhase = 0.0;
    chorusLine.clear();
    flangerLine.clear();
    echoLine.clear();
    cabHighPass.reset();
    cabLowPass.reset();
    // Makes the next sample compute the cut filters from the snapped cutoffs.
    coefficientCountdown = 0;

    for (auto* r : { &driveMixRamp, &cabMixRamp, &modMixRamp, &delayMixRamp, &reverbMixRamp, &driveGainRamp,
                     &modRateRamp, &modDepthRamp, &delayTimeRamp, &delayFeedbackRamp, &lowCutRamp, &highCutRamp })
        snap (*r);
    for (auto& r : driveTypeWeights)
        snap (r);
    for (auto& r : modTypeWeights)
        snap (r);
}

//==============================================================================
void EffectsRack::applyPendingImpulseResponse() noexcept
{
    // One fade at a time; a newer load waits in the slot, replacing older ones.
    if (previousResponse != nullptr)
        return;

    // The exchange takes ownership and empties the slot in one step, so a load submitted at the
    // same moment is either taken here or left for a later call.
    auto* node = pendingImpulseResponse.exchange (nullptr);
    if (node == nullptr)
        return;

    // Loads are built for the prepared rate, and prepare takes any pending
    // one; a node without a convolution for this rate cannot play.
    if (node->convolver == nullptr || node->convolverRate != sampleRate)
    {
        retire (node);
        return;
    }

    previousResponse = currentResponse;
    currentResponse = node;
    if (previousResponse != nullptr)
    {
        // The ramp starts from its current value, so it is first put at 1 (all previous response)
        // and then sent to 0 (all new).
        cabinetCrossfade.setCurrentAndTargetValue (1.0f);
        cabinetCrossfade.setTargetValue (0.0f);
    }
}

// Called when a fade has run out and when reset() cuts one short; without a fade it just sets the
// weight to 0.
void EffectsRack::endCabinetCrossfade() noexcept
{
    if (previousResponse != nullptr)
        retire (std::exchange (previousResponse, nullptr));
    cabinetCrossfade.setCurrentAndTargetValue (0.0f);
}

int EffectsRack::getCabinetResponseLength() const noexcept
{
    return currentResponse != nullptr && currentResponse->convolver != nullptr ? currentResponse->convolver->getResponseLength()
                                                                                : 0;
}

// Pushes onto a lock-free stack. When another thread changes the head first, the failed exchange
// reloads head, so next has to be written again on each try.
void EffectsRack::retire (ImpulseResponseNode* node) noexcept
{
    auto* head = retiredImpulseResponses.load();
    do
        node->next = head;
    while (! retiredImpulseResponses.compare_exchange_weak (head, node));
}

// Builds the convolver on the caller's thread; it locks and frees memory, so it does not belong on
// the audio thread. A null node just empties the slot.
void EffectsRack::submitImpulseResponse (ImpulseResponseNodePtr node)
{
    releaseRetiredImpulseResponses();
    // Declared outside the locked scope, so a load that was replaced before it ever played is
    // freed after the lock is released.
    ImpulseResponseNodePtr replaced;
    {
        const std::lock_guard<std::mutex> lock (responseBuildLock);
        if (node != nullptr)
        {
            scaleToUnitPeak (*node);
            // With no rate set yet the node goes in without a convolver, and
            // prepareCabinetResponses() builds it on taking the node.
            if (responseRate > 0.0)
                buildConvolver (*node, responseRate);
        }
        replaced.reset (pendingImpulseResponse.exchange (node.release()));
    }
}

void EffectsRack::releaseRetiredImpulseResponses()
{
    // Takes the entire list at once, so nodes retired meanwhile start a new list and wait for the
    // next call.
    auto* node = retiredImpulseResponses.exchange (nullptr);
    while (node != nullptr)
    {
        ImpulseResponseNodePtr owned (node);
        // next is read while owned still holds the node; the node is freed at the end of this
        // pass.
        node = node->next;
    }
}

//==============================================================================
void EffectsRack::processChunk (juce::AudioBuffer<float>& buffer, int start, int n)
{
    jassert (n <= maxBlockSize);
    const int sourceChannels = buffer.getNumChannels();

    for (int c = 0; c < 2; ++c)
    {
        // A mono buffer feeds both sides: for c = 1 the index is min (1, 0) = 0. There must be at
        // least one channel, which process() ensures.
        const float* in = buffer.getReadPointer (std::min (c, sourceChannels - 1), start);
        float* pre = preBuffer.getWritePointer (c);
        for (int i = 0; i < n; ++i)
            pre[i] = std::isfinite (in[i]) ? in[i] : 0.0f;
    }

    // After this call preBuffer still holds the dry input and postBuffer the driven signal, the
    // pair that alignAndMixDrive() expects.
    processDrive (n);
    alignAndMixDrive (n);
    processCabinet (n);
    processModulationAndEcho (n);
    copyPreToPost (n);
    reverb.processStereo (postBuffer.getWritePointer (0), postBuffer.getWritePointer (1), n);
    writeOutput (buffer, start, n);
    silenceIfNotFinite (buffer, start, n);
}

void EffectsRack::silenceIfNotFinite (juce::AudioBuffer<float>& buffer, int start, int n)
{
    // Finite input can still overflow (an echo feeding back samples near the
    // float limit); nothing non-finite may reach the host, and the state that
    // made it must not keep making it.
    for (int c = 0; c < std::min (buffer.getNumChannels(), 2); ++c)
    {
        const float* out = buffer.getReadPointer (c, start);
        for (int i = 0; i < n; ++i)
            if (! std::isfinite (out[i]))
            {
                // Clears the whole chunk on every channel, including samples before the bad one.
                // Channels past the second need no scan, as writeOutput() has already zeroed them.
                for (int k = 0; k < buffer.getNumChannels(); ++k)
                    buffer.clear (k, start, n);
                reset();
                return;
            }
    }
}

// The reverb overwrites postBuffer in place, while preBuffer has to stay dry for the final mix.
void EffectsRack::copyPreToPost (int n)
{
    for (int c = 0; c < 2; ++c)
        postBuffer.copyFrom (c, 0, preBuffer, c, 0, n);
}

void EffectsRack::processDrive (int n)
{
    // The fuzz curve is shifted by 0.32 to make it asymmetric; subtracting tanh (0.32), about
    // 0.31, brings silence back to exactly 0.
    static const float fuzzOffset = std::tanh (0.32f);

    juce::dsp::AudioBlock<const float> input (preBuffer.getArrayOfReadPointers(), 2, (size_t) n);
    auto up = oversampling.processSamplesUp (input);
    float* left = up.getChannelPointer (0);
    float* right = up.getChannelPointer (1);

    for (size_t i = 0; i < up.getNumSamples(); ++i)
    {
        const float g = driveGainRamp.getNextValue();
        const float w0 = driveTypeWeights[0].getNextValue();
        const float w1 = driveTypeWeights[1].getNextValue();
        const float w2 = driveTypeWeights[2].getNextValue();
        // Dividing by the root of the gain evens out the loudness: at 20 dB, g is 10 and the root
        // 3.16, so quiet signals rise 3.16 times while hard-clipped peaks sit near 0.32. The gain
        // settles at 1 or more, as driveDb is never negative.
        const float rootGain = std::sqrt (g);

        // A curve whose weight is exactly 0 adds exactly 0 (the curves are
        // bounded), so it is skipped: outside a type crossfade only one runs.
        for (float* x : { left + i, right + i })
        {
            const float v = g * *x;
            float y = 0.0f;
            if (w0 != 0.0f)
                y += w0 * std::tanh (v);
            if (w1 != 0.0f)
                y += w1 * std::clamp (v, -1.0f, 1.0f);
            if (w2 != 0.0f)
                y += w2 * 0.8f * (std::tanh (2.2f * v + 0.32f) - fuzzOffset);
            *x = y / rootGain;
        }
    }

    juce::dsp::AudioBlock<float> output (postBuffer.getArrayOfWritePointers(), 2, (size_t) n);
    oversampling.processSamplesDown (output);
}

void EffectsRack::alignAndMixDrive (int n)
{
    // preBuffer gets the drive mix 128 samples late; postBuffer the same mix
    // cabinetBlockSize samples earlier, for the cabinet FIFO.
    for (int i = 0; i < n; ++i)
    {
        const float m = driveMixRamp.getNextValue();
        // The mask wraps negative positions, which requires a power-of-two ring: in one of 256
        // entries, 5 - 128 = -123 becomes 133.
        const int dryRead = (ringIndex - latencySamples) & ringMask;
        const int wetRead = (ringIndex - latencyCompensation) & ringMask;
        // Adding to a read position shortens the delay, so these taps run cabinetBlockSize samples
        // ahead of the main ones. The assertion in prepare() keeps the wet tap from passing the
        // write position.
        const int earlyDryRead = (dryRead + cabinetBlockSize) & ringMask;
        const int earlyWetRead = (wetRead + cabinetBlockSize) & ringMask;

        for (int c = 0; c < 2; ++c)
        {
            float* pre = preBuffer.getWritePointer (c);
            const float driven = postBuffer.getSample (c, i);

            const float d = dryRing[c][dryRead];
            // pre[i] is input and output at once, so it goes into the ring before the mix below
            // overwrites it.
            dryRing[c][ringIndex] = pre[i];

            // 15 Hz DC blocker on the drive path (the fuzz curve is asymmetric).
            const float e = dcBlockerCoefficient * dcPreviousOutput[c] + (driven - dcPreviousInput[c]);
            dcPreviousInput[c] = driven;
            dcPreviousOutput[c] = e;
            // Written before the wet reads below, because the early tap lands on this very entry
            // when latencyCompensation equals cabinetBlockSize.
            wetRing[c][ringIndex] = e;

            pre[i] = m == 0.0f ? d : d + (wetRing[c][wetRead] - d) * m;
            const float early = dryRing[c][earlyDryRead];
            postBuffer.setSample (c, i, m == 0.0f ? early : early + (wetRing[c][earlyWetRead] - early) * m);
        }
        ringIndex = (ringIndex + 1) & ringMask;
    }
}

// Swaps each input sample for the output computed one block earlier, a delay of cabinetBlockSize
// that cancels the early tap. Any chunk length works: with blocks of 64 and the position at 40,
// 100 samples are split into 24, 64 and 12.
void EffectsRack::runCabinetFifo (int n)
{
    float* in[2] = { cabinetFifoIn[0], cabinetFifoIn[1] };
    float* out[2] = { cabinetFifoOut[0], cabinetFifoOut[1] };

    for (int done = 0; done < n;)
    {
        const int k = std::min (n - done, cabinetBlockSize - cabinetFifoPosition);
        for (int c = 0; c < 2; ++c)
        {
            float* io = postBuffer.getWritePointer (c, done);
            // The input is saved first, since the next copy writes the output over the same
            // samples.
            std::copy (io, io + k, in[c] + cabinetFifoPosition);
            std::copy (out[c] + cabinetFifoPosition, out[c] + cabinetFifoPosition + k, io);
        }
        done += k;
        cabinetFifoPosition += k;

        // The spread work these samples have earned, before the block they
        // may complete is convolved.
        if (convolutionPrepared)
        {
            currentResponse->convolver->advance (k);
            if (previousResponse != nullptr)
                previousResponse->convolver->advance (k);
        }

        if (cabinetFifoPosition == cabinetBlockSize)
        {
            cabinetFifoPosition = 0;
            if (convolutionPrepared)
            {
                convolveCabinetBlock (in, out);
            }
            else
            {
                // Without a convolver the block passes unchanged but with the same delay, so the
                // timing holds.
                for (int c = 0; c < 2; ++c)
                    std::copy (in[c], in[c] + cabinetBlockSize, out[c]);
            }
        }
    }
}

void EffectsRack::convolveCabinetBlock (const float* const* in, float* const* out) noexcept
{
    currentResponse->convolver->process (in, out);
    if (previousResponse == nullptr)
        return;

    // The previous response fades out linearly as the new one fades in.
    float* fading[2] = { cabinetFadeOut[0], cabinetFadeOut[1] };
    previousResponse->convolver->process (in, fading);
    for (int i = 0; i < cabinetBlockSize; ++i)
    {
        const float w = cabinetCrossfade.getNextValue();
        for (int c = 0; c < 2; ++c)
            out[c][i] = out[c][i] * (1.0f - w) + fading[c][i] * w;
    }
    // Retiring the old response frees the way for applyPendingImpulseResponse() to take a load
    // that waited during the fade.
    if (! cabinetCrossfade.isSmoothing())
        endCabinetCrossfade();
}

void EffectsRack::processCabinet (int n)
{
    runCabinetFifo (n);

    for (int i = 0; i < n; ++i)
    {
        const float lo = lowCutRamp.getNextValue();
        const float hi = highCutRamp.getNextValue();
        const float m = cabMixRamp.getNextValue();

        // The cut filters follow their ramps every 16 samples.
        if (coefficientCountdown < 1)
        {
            cabHighPass.setButterworth (sampleRate, lo, true);
            cabLowPass.setButterworth (sampleRate, hi, false);
            // The computing sample plus 15 that count down make 16; the next one finds 0 and
            // computes again.
            coefficientCountdown = 15;
        }
        else
        {
            --coefficientCountdown;
        }

        for (int c = 0; c < 2; ++c)
        {
            // The filters run even at zero mix, so their states are current when the cabinet fades
            // in.
            const float filtered = cabLowPass.processSample (c, cabHighPass.processSample (c, postBuffer.getSample (c, i)));
            float* pre = preBuffer.getWritePointer (c);
            const float p = pre[i];
            pre[i] = m == 0.0f ? p : p + (filtered - p) * m;
        }
    }
}

void EffectsRack::processModulationAndEcho (int n)
{
    const double fs = sampleRate;

    for (int i = 0; i < n; ++i)
    {
        const float mix = modMixRamp.getNextValue();
        const float depth = modDepthRamp.getNextValue();
        const float rate = modRateRamp.getNextValue();
        const float q0 = modTypeWeights[0].getNextValue();
        const float q1 = modTypeWeights[1].getNextValue();
        const float q2 = modTypeWeights[2].getNextValue();
        const float q3 = modTypeWeights[3].getNextValue();
        const float dm = delayMixRamp.getNextValue();
        const float dt = delayTimeRamp.getNextValue();
        const float fb = delayFeedbackRamp.getNextValue();

        for (int c = 0; c < 2; ++c)
        {
            float* pre = preBuffer.getWritePointer (c);
            float x = pre[i];

            // Channel 1's LFO runs a quarter cycle ahead.
            const double l = std::sin (twoPi * (lfoPhase + 0.25 * c));

            // Delays are read before this sample is written. At full depth the chorus sweeps from
            // 13 to 27 ms, and at zero depth it stays at 20 ms.
            const float chorus = chorusLine.read (c, (0.02 + 0.007 * depth * l) * fs);
            chorusLine.write (c, x);

            const float flanger = flangerLine.read (c, (0.002 + 0.0015 * depth * l) * fs);
            flangerLine.write (c, x + 0.35f * depth * flanger);

            // The exponent runs from 0 to 1 at full depth, sweeping evenly in pitch from 500 to
            // 3000 Hz; at zero depth it rests at about 1225 Hz.
            const double sweep = std::min (500.0 * std::pow (6.0, 0.5 * depth * l + 0.5), 0.4 * fs);
            const double t = std::tan (units::pi * sweep / fs);
            const float a = (float) ((1.0 - t) / (1.0 + t));
            float u = x + 0.25f * depth * phaserFeedback[c];
            // Each pass is a first-order all-pass whose output feeds the next. It shifts phase but
            // not level, so notches appear only once the result is mixed with the dry signal.
            for (float& s : phaserStates[c])
            {
                const float o = s - u * a;
                s = o * a + u;
                u = o;
            }
            phaserFeedback[c] = u;

            // All four effects run together; the type weights crossfade them.
            if (mix != 0.0f)
            {
                // At full depth the tremolo gain swings between 0 and 1, at half depth between 0.5
                // and 1; it never boosts.
                const float tremolo = (1.0f - (0.5f + 0.5f * (float) l) * depth) * x;
                x = x + (tremolo * q3 + flanger * q1 + chorus * q0 + u * q2 - x) * mix;
            }

            // Echo with a 6 kHz one-pole low-pass in its feedback only.
            const float r = echoLine.read (c, dt);
            echoLowPass[c] = echoDampingCoefficient * echoLowPass[c] + (1.0f - echoDampingCoefficient) * r;
            // Written even when the echo mix is 0, so the line holds recent audio when the echo
            // fades in. The first repeat is heard undamped and each later one is duller.
            echoLine.write (c, echoLowPass[c] * fb + x);
            if (dm != 0.0f)
                x = x + (r - x) * dm;

            pre[i] = x;
        }

        chorusLine.advance();
        flangerLine.advance();
        echoLine.advance();
        // One subtraction is enough to wrap: at the limits of 10 Hz and 8 kHz a step is just
        // 0.00125.
        lfoPhase += rate / fs;
        if (lfoPhase >= 1.0)
            lfoPhase -= 1.0;
    }
}

void EffectsRack::writeOutput (juce::AudioBuffer<float>& buffer, int start, int n)
{
    const int channels = buffer.getNumChannels();
    const int mixed = std::min (channels, 2);
    const float* pre[2] = { preBuffer.getReadPointer (0), preBuffer.getReadPointer (1) };
    const float* wet[2] = { postBuffer.getReadPointer (0), postBuffer.getReadPointer (1) };

    for (int i = 0; i < n; ++i)
    {
        // The ramp advances once per frame, outside the channel loop, so both channels get the
        // same mix.
        const float r = reverbMixRamp.getNextValue();
        for (int k = 0; k < mixed; ++k)
        {
            const float p = pre[k][i];
            buffer.setSample (k, start + i, r == 0.0f ? p : p + (wet[k][i] - p) * r);
        }
    }

    for (int k = 2; k < channels; ++k)
        buffer.clear (k, start, n);
}

//==============================================================================
EffectsRackHandle::EffectsRackHandle() : rack (std::make_unique<EffectsRack>()) {}
// Defined here, where EffectsRack is a complete type, as the unique_ptr needs that to delete it.
EffectsRackHandle::~EffectsRackHandle() = default;

void EffectsRackHandle::prepare (double sampleRate, int maxBlockSize) { rack->prepare (sampleRate, maxBlockSize); }
void EffectsRackHandle::setSettings (const EffectSettings& settings) { rack->setSettings (settings); }

void EffectsRackHandle::process (juce::AudioBuffer<float>& buffer)
{
    const juce::ScopedNoDenormals noDenormals;

    if (! rack->isPrepared())
    {
        buffer.clear();
        return;
    }

    // Done once per buffer and ahead of the channel check, so a waiting response is picked up even
    // from a buffer without channels.
    rack->applyPendingImpulseResponse();
    if (buffer.getNumChannels() == 0)
        return;

    const int total = buffer.getNumSamples();
    const int piece = rack->getMaxBlockSize();
    // Splits hosts' larger buffers to fit the prepared size: 1000 samples with a limit of 480 run
    // as 480, 480 and 40.
    for (int start = 0; start < total; start += piece)
        rack->processChunk (buffer, start, std::min (piece, total - start));
}

void EffectsRackHandle::reset()
{
    // Before prepare() there is nothing to clear, and the rack's reset relies on what prepare()
    // builds.
    if (rack->isPrepared())
        rack->reset();
}

// When decoding fails, the error is returned and the response now playing stays in place.
juce::Result EffectsRackHandle::loadImpulseResponse (const void* data, std::size_t size)
{
    ImpulseResponseNodePtr node;
    auto result = decodeImpulseResponse (data, size, node);
    if (result.wasOk())
        rack->submitImpulseResponse (std::move (node));
    return result;
}

} // namespace pg
