/*
 * Applies factory presets, guitar models and guitar ranges by writing their values into the
 * plugin's parameters. A preset chosen directly is written at once, while one chosen by the host
 * is only noted and written later by applyHostProgram. Both end in writeFactoryPreset, which
 * builds on selectGuitarRange and the calibration step in a fixed order. presetLock keeps two
 * presets from mixing, and resetRequested is raised after each change of instrument.
 */
#include "processor/PvmsProcessor.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/StringTuning.h"
#include "processor/FactoryPresetNames.h"
#include "processor/FactoryPresets.h"
#include "processor/InstrumentProfiles.h"

#include <algorithm>
#include <cmath>

namespace pg
{

namespace
{
// Relies on the wound parameters being consecutive: slot 3 gives wound0 + 3.
param::Index woundIndex (int slot) { return (param::Index) (param::wound0 + slot); }
} // namespace

juce::StringArray PvmsProcessor::getFactoryPresetNames()
{
    juce::StringArray names;
    for (const auto* name : pg::getFactoryPresetNames())
        names.add (name);
    return names;
}

void PvmsProcessor::applyFactoryPreset (int index)
{
    const juce::ScopedLock lock (presetLock);
    hostProgram.cancel(); // this choice comes after any program the host asked for
    writeFactoryPreset (index);
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails{}.withProgramChanged (true).withNonParameterStateChanged (true));
}

void PvmsProcessor::setCurrentProgram (int index)
{
    // The host made this change, so it is not reported back; a program that is
    // already current is left as it is, edits and all.
    const int program = std::clamp (index, 0, numFactoryPresets - 1);
    // The index is compared after clamping, so a host asking for a program past the end while the
    // last one is current changes nothing.
    if (program == currentPresetIndex.load())
        return;
    // Only the index changes here. The parameters follow when applyHostProgram runs, for example
    // at the start of getStateInformation.
    currentPresetIndex.exchange (program);
    hostProgram.request (program);
}

void PvmsProcessor::applyHostProgram()
{
    // Taken before the pending program is looked at, so a preset chosen directly can't slip in
    // between the request being taken and its values being written.
    const juce::ScopedLock lock (presetLock);
    hostProgram.applyPending ([this] (int program) { writeFactoryPreset (program); });
}

// Later steps override earlier ones: defaults, guitar range, the preset's writes, calibration,
// then the tail. Moving a step changes the resulting sound.
void PvmsProcessor::writeFactoryPreset (int index)
{
    // Held for the whole preset; the cabinet and baseline steps take it again.
    const juce::ScopedLock lock (presetLock);

    // Resetting everything first means a preset needs to list only what differs from the defaults,
    // and nothing of the previous sound remains. Defaults are stored as 0 to 1 and are converted
    // to plain values here.
    for (int i = 0; i < numParameters; ++i)
        if (auto* p = parameters.getParameter (ParameterIds[(size_t) i]))
            setParameterValue (ParameterIds[(size_t) i], p->convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p->getDefaultValue())));

    index = std::clamp (index, 0, numFactoryPresets - 1);
    loadDefaultCabinetData();

    const auto& preset = getFactoryPreset (index);
    // A negative type leaves the guitar at the default values just written.
    if (preset.guitarType >= 0)
        selectGuitarRange (preset.guitarType);

    for (int w = 0; w < preset.numWrites; ++w)
        setParameterValue (ParameterIds[(size_t) preset.writes[w].index], preset.writes[w].value);

    // The pickup types and calibration always follow the preset's final profile.
    auto block = makeEngineParameters();
    // The model is read back here because one of the preset's writes may have changed it.
    block.applyProfileCalibration ((int) getParameterValue (param::guitarModel));
    writeCalibrationParameters (block);

    // Written after the calibration, so these values can replace calibrated ones.
    for (int w = 0; w < preset.numTail; ++w)
        setParameterValue (ParameterIds[(size_t) preset.tail[w].index], preset.tail[w].value);

    currentPresetIndex.exchange (index);
    presetName = getFactoryPresetNames()[index];
    // Captured once all values, the cabinet and the name are in place, so the preset starts out
    // unmodified.
    capturePresetBaseline();
    resetRequested.exchange (true);
}

// Works out the whole instrument in a local block first and then writes it out, so the choice
// between standard and baritone rests on the range held before any parameter changes.
void PvmsProcessor::selectGuitarModel (int model)
{
    auto block = makeEngineParameters();
    const int m = std::clamp (model, 0, numInstrumentProfiles - 1);
    const auto& profile = instrumentProfiles[m];

    block.guitarModel = m;
    if (profile.bass)
    {
        block.guitarRange = GuitarRange::bass;
        block.scaleLength = profile.scaleLength;
    }
    else
    {
        // Guitars stay baritone when they are; anything else becomes standard.
        block.guitarRange = block.guitarRange == GuitarRange::baritone ? GuitarRange::baritone : GuitarRange::standard;
        // A baritone keeps its own scale length, whatever the profile gives.
        block.scaleLength = block.guitarRange == GuitarRange::baritone ? guitarTypes[GuitarRange::baritone].scaleLength : profile.scaleLength;
    }
    const auto& type = guitarTypes[block.guitarRange];
    block.stringCount = profile.bass ? 4 : 6;
    block.gaugeLow = type.gaugeLow;
    block.gaugeHigh = type.gaugeHigh;
    // Bit i stands for slot i: 0x0f marks slots 0 to 3, all four bass strings, and 0x07 marks
    // slots 0 to 2 of the six guitar strings.
    block.woundMask = profile.bass ? 0x0fu : 0x07u;
    block.stiffness = profile.stiffness;
    block.pickup = profile.pickup;
    block.pickupNeck = profile.pickupNeck;
    block.pickupBlend = profile.pickupBlend;

    block.applyProfileCalibration (m);
    // Done after the calibration, so that off is what writeCalibrationParameters writes for the
    // neck.
    if (profile.neckPickupOff)
        block.pickupTypeNeck = PickupType::off;

    setParameterValue (param::guitarModel, (float) block.guitarModel);
    setParameterValue (param::guitarRange, (float) block.guitarRange);
    setParameterValue (param::stringCount, (float) block.stringCount);
    setParameterValue (param::scaleLength, block.scaleLength);
    setParameterValue (param::stiffness, block.stiffness);
    setParameterValue (param::gaugeLow, block.gaugeLow);
    setParameterValue (param::gaugeHigh, block.gaugeHigh);
    // All eight slots are written, which clears any mark left on slots the new instrument doesn't
    // have.
    for (int i = 0; i < 8; ++i)
        setParameterValue (woundIndex (i), (block.woundMask >> i) & 1u ? 1.0f : 0.0f);
    setParameterValue (param::pickup, block.pickup);
    setParameterValue (param::pickupNeck, block.pickupNeck);
    setParameterValue (param::pickupBlend, block.pickupBlend);
    writeCalibrationParameters (block);

    stopAudition();
    resetRequested.exchange (true);
    updateHostDisplay (juce::AudioProcessorListener::ChangeDetails{}.withNonParameterStateChanged (true));
}

// Sends the host no notice itself, as it also runs in the middle of writeFactoryPreset.
void PvmsProcessor::selectGuitarRange (int type)
{
    const int t = std::clamp (type, 0, numGuitarTypes - 1);
    const auto& g = guitarTypes[t];

    setParameterValue (param::guitarRange, (float) t);
    setParameterValue (param::stringCount, (float) g.stringCount);
    setParameterValue (param::scaleLength, g.scaleLength);
    setParameterValue (param::gaugeLow, g.gaugeLow);
    setParameterValue (param::gaugeHigh, g.gaugeHigh);
    setParameterValue (param::guitarModel, (float) g.guitarModel);
    for (int i = 0; i < 8; ++i)
        setParameterValue (woundIndex (i), (g.woundMask >> i) & 1u ? 1.0f : 0.0f);

    // On bass both pickups take the split-coil profile's type; the neck stays on.
    auto block = makeEngineParameters();
    // The calibration profile is a separate entry in the table row and need not equal the
    // guitarModel written above.
    block.applyProfileCalibration (g.calibrationProfile);
    writeCalibrationParameters (block);

    resetRequested.exchange (true);
}

void PvmsProcessor::writeCalibrationParameters (const EngineParameters& block)
{
    setParameterValue (param::pickupTypeBridge, (float) block.pickupTypeBridge);
    setParameterValue (param::pickupTypeNeck, (float) block.pickupTypeNeck);
    // Each row pairs a parameter id with a pointer to a member of the block, so a new row in
    // calibrationTable is written here without further code.
    for (const auto& row : calibrationTable)
        setParameterValue (row.id, block.*row.target);
    setParameterValue (param::ordinaryPassiveContact, block.ordinaryPassiveContact ? 1.0f : 0.0f);
}

int PvmsProcessor::getStringCount() const
{
    // The upper limit matches the eight wound slots, and the lower one keeps the gauge and note
    // lookups from seeing zero strings.
    return std::clamp ((int) raw (param::stringCount), 1, 8);
}

float PvmsProcessor::getStringGauge (int stringIndex) const
{
    const float a = getParameterValue (param::gaugeLow), b = getParameterValue (param::gaugeHigh);
    // The larger gauge goes first whichever control holds it: low 10 with high 46 is passed as 46,
    // 10.
    return (float) stringGaugeAt (std::max (a, b), std::min (a, b), stringIndex, getStringCount());
}

int PvmsProcessor::getOpenStringNote (int stringIndex) const
{
    return openStringNote ((int) getParameterValue (param::guitarRange), getStringCount(), stringIndex);
}

} // namespace pg
