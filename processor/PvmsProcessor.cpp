/*
 * Joins the instrument, the effects rack and the parameters into one JUCE plug-in. For each block
 * processBlock turns the raw parameter values into settings, deals with resets, transport and
 * editor events, plays the MIDI, renders the strings, then runs the rack, the output level and the
 * bypass fade and publishes values for the display. prepareToPlay must run first, as it sizes and
 * starts these stages. Work that should not happen on the audio thread, such as telling the host a
 * new latency, is left in atomics for completeAudioRequests to pick up.
 */
#include "processor/PvmsProcessor.h"

#include "editor/PvmsEditor.h"
#include "processor/FactoryPresetNames.h"
#include "processor/ParameterLayout.h"
#include "engine/common/CalibrationTable.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
// The second argument is the number of steps per unit, so 1000 keeps three decimals.
float round3 (float v) { return roundToStep (v, 1000.0); }
float round4 (float v) { return roundToStep (v, 10000.0); }
int toInt (float v) { return (int) v; } // truncates toward zero
bool isNoteOn (const juce::MidiMessageMetadata& m) noexcept
{
    // MIDI treats a note-on with velocity 0 as a note-off, so it must not count as a start; the
    // mask ignores the channel.
    return m.numBytes == 3 && (m.data[0] & 0xf0) == 0x90 && m.data[2] != 0;
}
} // namespace

PvmsProcessor::PvmsProcessor()
    : juce::AudioProcessor (BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "PVMS_STATE", createParameterLayout())
{
    // Keeping the pointers spares the audio thread a search by ID in each block.
    for (int i = 0; i < numParameters; ++i)
        rawParameterValues[(size_t) i] = parameters.getRawParameterValue (ParameterIds[(size_t) i]);

    for (auto& f : strumFrets)
        f.store (-1);

    loadDefaultCabinet(); // its result is not looked at here
    // The baseline comes after the cabinet because a PresetBaseline records the cabinet's hash as
    // well.
    capturePresetBaseline();
}

PvmsProcessor::~PvmsProcessor() = default;

//==============================================================================
EngineParameters PvmsProcessor::makeEngineParameters() const
{
    using namespace param;
    EngineParameters e;

    struct Rounded { float EngineParameters::* field; int index; };
    // Adding a three-decimal parameter takes one more pair in this table; one left out keeps the
    // default of EngineParameters without notice.
    static constexpr Rounded thousandths[] = {
        { &EngineParameters::decay, decay }, { &EngineParameters::release, release },
        { &EngineParameters::brightness, brightness }, { &EngineParameters::stiffness, stiffness },
        { &EngineParameters::pluckMin, pluckMin }, { &EngineParameters::pluckMax, pluckMax },
        { &EngineParameters::pickup, pickup }, { &EngineParameters::variation, variation },
        { &EngineParameters::bodyMix, bodyMix }, { &EngineParameters::outputDb, outputDb },
        { &EngineParameters::prePickMs, prePickMs }, { &EngineParameters::pickNoise, pickNoise },
        { &EngineParameters::fretNoise, fretNoise }, { &EngineParameters::muteNoise, muteNoise },
        { &EngineParameters::pickupNeck, pickupNeck }, { &EngineParameters::pickupBlend, pickupBlend },
        { &EngineParameters::scaleLength, scaleLength },
    };
    for (const auto& r : thousandths)
        e.*r.field = round3 (raw (r.index));

    // Three decimals would be too coarse for gauges: 0.0124 would become 0.012.
    e.gaugeLow = round4 (raw (gaugeLow));
    e.gaugeHigh = round4 (raw (gaugeHigh));

    struct Whole { int EngineParameters::* field; int index; };
    static constexpr Whole wholes[] = {
        { &EngineParameters::material, material }, { &EngineParameters::guitarModel, guitarModel },
        { &EngineParameters::gaugeSet, gaugeSet }, { &EngineParameters::allocationMode, allocationMode },
        { &EngineParameters::guitarRange, guitarRange }, { &EngineParameters::stringCount, stringCount },
        { &EngineParameters::articulationMode, articulationMode },
        { &EngineParameters::articulationSplit, articulationSplit },
        { &EngineParameters::slapVelocity, slapVelocity }, { &EngineParameters::popVelocity, popVelocity },
        { &EngineParameters::pickupTypeBridge, pickupTypeBridge },
        { &EngineParameters::pickupTypeNeck, pickupTypeNeck },
        { &EngineParameters::stringCharacter, stringCharacter },
    };
    for (const auto& w : wholes)
        e.*w.field = toInt (raw (w.index));
    e.seed = (std::uint32_t) toInt (raw (seed));

    e.seedLock = rawBool (seedLock);
    e.legato = rawBool (legato);
    e.fretless = rawBool (fretless);
    e.articulationEnabled = rawBool (articulationEnabled);
    e.ordinaryPassiveContact = rawBool (ordinaryPassiveContact);

    // The default mask is cleared first, since the loop can only set bits.
    e.woundMask = 0;
    for (int i = 0; i < 8; ++i)
        if (rawBool (wound0 + i))
            e.woundMask |= 1u << i;

    // The clamp keeps the shift between 1 and 128 voices: item 3 gives 8.
    e.polyphony = 1 << std::clamp (toInt (raw (polyphony)), 0, 7);

    for (int r = 0; r < numCalibrationRows; ++r)
    {
        const auto& row = calibrationTable[r];
        // The steps are decimal fractions stored as floats: 1 / 0.0001f is 9999.99997, which would
        // knock on-grid values one ulp off their grid, so the steps per unit are taken whole.
        e.*row.target = roundToStep (raw (materialLossAnchor + r), std::round (1.0 / (double) row.step));
    }

    return e;
}

EffectSettings PvmsProcessor::makeEffectSettings() const
{
    using namespace param;
    EffectSettings s;
    s.driveEnabled = rawBool (driveEnabled);
    s.modEnabled = rawBool (modEnabled);
    s.delayEnabled = rawBool (delayEnabled);
    s.reverbEnabled = rawBool (reverbEnabled);
    s.cabEnabled = rawBool (cabEnabled);
    s.driveType = toInt (raw (driveType));
    s.modType = toInt (raw (modType));

    struct Rounded { float EffectSettings::* field; int index; };
    static constexpr Rounded floats[] = {
        { &EffectSettings::driveDb, driveDb }, { &EffectSettings::driveMix, driveMix },
        { &EffectSettings::modRate, modRate }, { &EffectSettings::modDepth, modDepth },
        { &EffectSettings::modMix, modMix }, { &EffectSettings::delayMs, delayMs },
        { &EffectSettings::delayFeedback, delayFeedback }, { &EffectSettings::delayMix, delayMix },
        { &EffectSettings::reverbSize, reverbSize }, { &EffectSettings::reverbDamping, reverbDamping },
        { &EffectSettings::reverbMix, reverbMix }, { &EffectSettings::cabMix, cabMix },
        { &EffectSettings::cabLowCut, cabLowCut }, { &EffectSettings::cabHighCut, cabHighCut },
    };
    for (const auto& r : floats)
        s.*r.field = round3 (raw (r.index));
    return s;
}

void PvmsProcessor::setParameterValue (const juce::String& id, float value)
{
    auto* p = parameters.getParameter (id);
    if (p == nullptr)
        return;

    // A non-finite value would be saved as "nan" and make the state unloadable.
    if (! std::isfinite (value))
        value = p->convertFrom0to1 (p->getDefaultValue());

    // The gesture brackets the change so that a host recording automation sees one complete edit.
    p->beginChangeGesture();
    p->setValueNotifyingHost (p->convertTo0to1 (value)); // convertTo0to1 snaps to the range and interval
    p->endChangeGesture();
}

float PvmsProcessor::getParameterValue (const juce::String& id) const
{
    const int index = parameterIndex (id.toRawUTF8());
    return index < 0 ? 0.0f : raw (index);
}

//==============================================================================
float PvmsProcessor::outputGainFor (float outputDb)
{
    // The difference is in decibels: an output level equal to the headroom level gives a gain of
    // 1, and 6 dB more gives about 2. At 100 dB or more below, the gain is exactly 0.
    const float db = outputDb - units::headroomDb; // the strings were rendered at the headroom level
    return db > -100.0f ? std::pow (10.0f, db / 20.0f) : 0.0f;
}

void PvmsProcessor::setReportedLatency (int samples)
{
    // Called while processing, where calling the host is not wanted; reportPendingLatency delivers
    // the value later.
    pendingLatency.store (samples);
}

void PvmsProcessor::reportPendingLatency()
{
    // A negative value means there is nothing to report. The value is not cleared, so the
    // comparison with the current latency is what prevents repeated host calls.
    const int wanted = pendingLatency.load();
    if (wanted >= 0 && wanted != getLatencySamples())
        setLatencySamples (wanted);
}

void PvmsProcessor::completeAudioRequests()
{
    reportPendingLatency();
    // exchange clears the flag as it reads it, so one overflow leads to one stop.
    if (editorNotesFull.exchange (false))
        stopAudition();
}

Instrument::PerformanceSettings PvmsProcessor::makePerformanceSettings() const
{
    // The values are matched by position to the fields of PerformanceSettings, so their order
    // matters.
    return { rawBool (param::strumMode), raw (param::strumTime), raw (param::strumDynamics),
             rawBool (param::techniqueEnabled) };
}

void PvmsProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    // A NaN or infinite rate falls back to 48000 before the clamp, which would let NaN through.
    currentSampleRate = std::isfinite (sampleRate) ? std::clamp (sampleRate, 8000.0, 384000.0) : 48000.0;

    // Two copies are needed: the engine gets the fixed headroom level, while the gain stage needs
    // the user's level from fresh.
    const auto fresh = makeEngineParameters();
    auto engineParams = fresh;
    engineParams.outputDb = units::headroomDb; // the level parameter acts after the rack
    const int lead = instrument.prepare (currentSampleRate, engineParams, makePerformanceSettings());

    effectsRack.prepare (currentSampleRate, std::max (1, samplesPerBlock));
    effectsRack.setSettings (makeEffectSettings());

    // The level ramps over 20 ms, or 960 samples at 48000. Setting current and target together
    // makes playback start at the right level without a ramp.
    outputGain.reset ((int) std::floor (0.02 * currentSampleRate));
    outputGain.setCurrentAndTargetValue (outputGainFor (fresh.outputDb));
    bypassFade.prepare (currentSampleRate);

    // Preparing runs with processing stopped, so the host can be told at once.
    const int latency = lead + EffectsRack::latencySamples;
    pendingLatency.store (latency);
    if (latency != getLatencySamples())
        setLatencySamples (latency);

    clearPerformanceDisplays();
    wasPlaying = false;
    hadTransportTime = false;
    peakLevel.store (0.0f);
    // Set last, when all stages are ready; releaseResources clears it first for the same reason.
    preparedToPlay.store (true);
}

void PvmsProcessor::releaseResources()
{
    preparedToPlay.store (false);
    resetPerformance();
}

void PvmsProcessor::resetPerformance()
{
    instrument.reset();
    clearPerformanceDisplays();
}

// What is kept beside a cleared instrument: the rack's state, the editor's queue and the displays.
void PvmsProcessor::clearPerformanceDisplays()
{
    effectsRack.reset();
    liveVoiceCount.store (0);
    for (auto& f : strumFrets)
        f.exchange (-1);
    // Everything queued by the editor so far is stale; this reset has silenced it already.
    audioEpoch = ++uiEpoch;
    auditionActive.store (false);
    auditionProgress.store (0.0f);
    for (auto& d : voiceDisplays)
    {
        d.note.exchange (-1);
        d.string.exchange (-1);
        d.fret.exchange (-1);
        d.level.exchange (0.0f);
        d.held.exchange (false);
    }
}

void PvmsProcessor::updateTransport (int numSamples)
{
    auto* head = getPlayHead();
    if (numSamples < 1 || head == nullptr)
        return;

    const auto position = head->getPosition();
    if (! position.hasValue())
        return;

    const bool playing = position->getIsPlaying();
    // Stopping counts once, on the change from playing to stopped, because wasPlaying is updated
    // at the end.
    bool restart = wasPlaying && ! playing;

    if (const auto time = position->getTimeInSamples(); time.hasValue())
    {
        // A position other than the end of the last block means a jump or a loop: after a block of
        // 512 samples at position 48000 the next should start at 48512.
        if (playing && wasPlaying && hadTransportTime && *time != expectedTransportTime)
            restart = true;
        expectedTransportTime = *time + numSamples;
        hadTransportTime = true;
    }
    else
    {
        // Without a time the old expectation is worthless, so the next block that has one is not
        // compared.
        hadTransportTime = false;
    }

    if (restart)
        resetPerformance();
    wasPlaying = playing;
}

void PvmsProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    const juce::ScopedNoDenormals noDenormals;
    const int n = buffer.getNumSamples();

    // Clearing early also makes the short return below give silence.
    buffer.clear();

    const auto e = makeEngineParameters();
    auto engineParams = e;
    engineParams.outputDb = units::headroomDb; // the level parameter acts after the rack
    // Settings are applied before any note of the block, so new notes start with them.
    const auto change = instrument.setParameters (engineParams, makePerformanceSettings());

    effectsRack.setSettings (makeEffectSettings());
    outputGain.setTargetValue (outputGainFor (e.outputDb));

    if (change.reset)
        clearPerformanceDisplays();
    if (change.latencyChanged)
        setReportedLatency (change.latency + EffectsRack::latencySamples);

    // Resets and the transport come before editor events and MIDI; afterwards they would wipe out
    // notes that begin in this block.
    if (resetRequested.exchange (false))
        resetPerformance();

    updateTransport (n);
    processUiEvents();

    const auto keySwitchNotes = keySwitches.getKeySwitches();

    for (const auto metadata : midi)
    {
        // Only channel messages (at most 3 bytes) are played; looking at the raw
        // bytes first keeps a long sysex from being copied into a message.
        if (metadata.numBytes < 1 || metadata.numBytes > 3 || metadata.data[0] >= 0xf0)
            continue;
        if (bypassedBlock && isNoteOn (metadata))
            continue; // bypassed, the instrument starts nothing

        // Offsets are held within 0 to n, whatever position the host gives.
        const int offset = metadata.samplePosition < 0 ? 0 : std::min (metadata.samplePosition, n);
        if (! handleMidiMessage (metadata.getMessage(), offset, keySwitchNotes))
        {
            // The scheduler's queue overflowed and it has reset itself (its clock
            // restarts at 0): reset everything else too and drop the rest of this
            // block's MIDI. The render loop below reads the restarted clock.
            resetPerformance();
            break;
        }
    }

    // This test follows the MIDI loop so that an empty block still delivers its events.
    if (n < 1 || buffer.getNumChannels() < 2)
    {
        midi.clear();
        return;
    }

    float* left = buffer.getWritePointer (0);
    float* right = buffer.getWritePointer (1);
    // A full table of editor notes drops the event; the message thread then
    // stops the editor's performance, which cancels every editor note.
    if (! instrument.render (left, right, n))
        editorNotesFull.store (true);

    // The user's level comes after the rack, so turning it does not alter how hard the drive is
    // hit.
    effectsRack.process (buffer);

    for (int i = 0; i < n; ++i)
    {
        // getNextValue advances the ramp, so it is called once per frame and both channels share
        // the result.
        const float g = outputGain.getNextValue();
        left[i] *= g;
        right[i] *= g;
    }
    bypassFade.setBypassed (bypassedBlock, instrument.getScheduler().getLatency() + EffectsRack::latencySamples);
    bypassFade.process (left, right, n);

    updateAuditionProgress();

    const auto frets = instrument.getStrumDisplayFrets();
    for (int i = 0; i < maxStrings; ++i)
        strumFrets[(size_t) i].exchange (frets[(size_t) i]);

    publishDisplays (left, right, n);
    midi.clear();
}

void PvmsProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    // The performance keeps running so that releases, the pedal and all-notes-off
    // still reach the strings; only new notes are ignored, and the output fades
    // out (and in again once the host stops bypassing).
    bypassedBlock = true;
    processBlock (buffer, midi);
    bypassedBlock = false;
}

void PvmsProcessor::publishDisplays (const float* left, const float* right, int numSamples)
{
    float blockPeak = 0.0f;
    for (int i = 0; i < numSamples; ++i)
        blockPeak = std::max ({ blockPeak, std::abs (left[i]), std::abs (right[i]) });
    // A lower block peak lets the meter fall by 8 percent per block: 1.0, then 0.92, then about
    // 0.85. A higher one is shown at once.
    peakLevel.store (std::max (peakLevel.load() * 0.92f, blockPeak));
    const auto& engine = instrument.getEngine();
    liveVoiceCount.store (engine.getLiveCount());

    for (int j = 0; j < numDisplayedVoices; ++j)
    {
        const auto& v = engine.getVoice (j);
        auto& d = voiceDisplays[(size_t) j];
        if (v.state.active)
        {
            d.note.exchange (v.identity.note);
            d.string.exchange (v.identity.assignedString);
            d.fret.exchange (v.identity.fret);
            d.fretPosition.exchange (v.slide.fretPosition);
            // The smoothed level is tripled for display: 0.2 shows as 0.6, and anything from a
            // third up fills the scale.
            d.level.exchange (std::clamp (3.0f * v.output.smoothedLevel, 0.0f, 1.0f));
            d.held.exchange (v.state.keyHeld);
        }
        else
        {
            // An idle voice is written too, otherwise the display would keep its last note.
            d.note.exchange (-1);
            d.string.exchange (-1);
            d.fret.exchange (-1);
            d.fretPosition.exchange (0.0f);
            d.level.exchange (0.0f);
            d.held.exchange (false);
        }
    }
}

//==============================================================================
juce::AudioProcessorEditor* PvmsProcessor::createEditor()
{
    return new ui::PvmsEditor (*this);
}

int PvmsProcessor::getNumPrograms() { return numFactoryPresets; }

// A negative index, which is no position in the factory list, is reported as 0, since hosts expect
// a valid program number.
int PvmsProcessor::getCurrentProgram() { return std::max (0, currentPresetIndex.load()); }

const juce::String PvmsProcessor::getProgramName (int index)
{
    return getFactoryPresetNames()[std::clamp (index, 0, numFactoryPresets - 1)];
}

bool PvmsProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    // An instrument without input: the output must be stereo, because processBlock writes two
    // channels.
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
        && layouts.getMainInputChannels() == 0;
}

} // namespace pg

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // Ownership passes to the plug-in wrapper, which deletes the processor.
    return new pg::PvmsProcessor();
}
