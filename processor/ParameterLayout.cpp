/*
 * Builds the list of parameters that the host and the saved state see, with a name, range, step
 * and default for each. createParameterLayout hands an index to one of the small add functions,
 * which turns it into an ID through idOf and appends a JUCE parameter to the layout. Most defaults
 * are read from default-constructed engine and effect settings, so a fresh plug-in starts from the
 * engine's own values. parameterIndex goes the other way, from a stored ID text back to its index.
 */
#include "processor/ParameterLayout.h"
#include "processor/ParameterChoices.h"
#include "processor/ParameterIds.h"
#include "engine/common/CalibrationTable.h"
#include "engine/common/EffectSettings.h"
#include "engine/common/EngineParameters.h"

namespace pg
{

namespace
{
using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;

constexpr int versionHint = 1;

juce::ParameterID idOf (int index) { return { ParameterIds[(size_t) index], versionHint }; }

void addFloat (Layout& layout, int index, const juce::String& name, float min, float max, float def,
               float skew = 1.0f, float interval = 0.001f)
{
    // NormalisableRange takes the step before the skew, the reverse of this function's own
    // argument order. A skew below 1 gives the low end of the range more of the control's travel.
    layout.add (std::make_unique<juce::AudioParameterFloat> (idOf (index), name,
                                                             juce::NormalisableRange<float> (min, max, interval, skew), def));
}

void addInt (Layout& layout, int index, const juce::String& name, int min, int max, int def)
{
    layout.add (std::make_unique<juce::AudioParameterInt> (idOf (index), name, min, max, def));
}

void addBool (Layout& layout, int index, const juce::String& name, bool def)
{
    layout.add (std::make_unique<juce::AudioParameterBool> (idOf (index), name, def));
}

// The value kept for a choice is the item's position, not its text, so moving an item would change
// the meaning of saved states. def is such a position too.
void addChoice (Layout& layout, int index, const juce::String& name, const juce::StringArray& items, int def = 0)
{
    layout.add (std::make_unique<juce::AudioParameterChoice> (idOf (index), name, items, def));
}

template <std::size_t N>
juce::StringArray itemsOf (const std::array<const char*, N>& texts)
{
    return juce::StringArray (texts.data(), (int) N);
}

// Finds the smallest item whose power of two holds the wanted voices: 6 voices step past 1, 2 and
// 4 and give item 3, which makeEngineParameters turns back into 1 << 3 = 8. Zero or one voice
// gives item 0, and the search stops at item 7, or 128.
int polyphonyItem (int voices)
{
    int item = 0;
    while (item < 7 && (1 << item) < voices)
        ++item;
    return item;
}
} // namespace

Layout createParameterLayout()
{
    using namespace param;
    const EngineParameters e;
    const EffectSettings fx;
    Layout l;

    addFloat (l, decay, "Decay T60", 0.15f, 20.0f, e.decay, 0.4f);
    addFloat (l, release, "Release damping", 0.03f, 5.0f, e.release, 0.45f);
    addFloat (l, brightness, "Brightness", 0.0f, 1.0f, e.brightness);
    addFloat (l, stiffness, "String stiffness", 0.0f, 1.0f, e.stiffness);
    addFloat (l, pluckMin, "Pluck lower bound", 0.02f, 0.98f, e.pluckMin);
    addFloat (l, pluckMax, "Pluck upper bound", 0.02f, 0.98f, e.pluckMax);
    addFloat (l, pickup, "Pickup position", 0.02f, 0.24f, e.pickup);
    addFloat (l, variation, "Random variation", 0.0f, 1.0f, e.variation);
    // The inactive entries stay registered because the processor's constructor looks up a raw
    // value pointer for each index; without an entry JUCE would return null for it.
    addFloat (l, bodyMix, "Legacy acoustic body (inactive)", 0.0f, 1.0f, e.bodyMix);
    addChoice (l, material, "Legacy material (inactive)", { "Direct", "Spruce", "Maple", "Metal" }, e.material);
    addInt (l, seed, "Random seed", 1, 999999, (int) e.seed);
    addBool (l, seedLock, "Lock random seed", e.seedLock);
    addFloat (l, outputDb, "Output level", -36.0f, 6.0f, e.outputDb);
    addChoice (l, guitarModel, "Instrument profile",
               { "S / Single Coil", "T / Single Coil", "LP / Humbucker", "P / Split Coil", "J / Dual Single Coil",
                 "MM / Humbucker Bass" },
               e.guitarModel);
    // The items follow the order of gaugeLows and gaugeHighs in the migration: item 1, 10 - 46,
    // stands for 0.01 and 0.046 in.
    addChoice (l, gaugeSet, "String gauge", { "09 - 42", "10 - 46", "11 - 49", "12 - 54" }, e.gaugeSet);
    addChoice (l, allocationMode, "String allocation", { "Auto / strings", "Manual / Next note", "Free / voices" },
               e.allocationMode);
    addBool (l, legato, "Legato", e.legato);
    addFloat (l, prePickMs, "Pre-pick lead (ms)", 0.0f, 80.0f, e.prePickMs);
    addFloat (l, pickNoise, "Pick contact", 0.0f, 1.0f, e.pickNoise);
    addFloat (l, fretNoise, "Fret contact", 0.0f, 1.0f, e.fretNoise);
    addFloat (l, muteNoise, "Mute contact", 0.0f, 1.0f, e.muteNoise);
    addFloat (l, pickupNeck, "Neck pickup position", 0.02f, 0.24f, e.pickupNeck);
    addFloat (l, pickupBlend, "Bridge / neck pickup blend", 0.0f, 1.0f, e.pickupBlend);
    addChoice (l, guitarRange, "Guitar type", itemsOf (choices::guitarRange), e.guitarRange);
    addInt (l, stringCount, "String count", 1, 8, e.stringCount);
    addBool (l, fretless, "Fretless", e.fretless);
    // The step is 0.0001 in, ten times finer than the default, because makeEngineParameters rounds
    // the two gauges to four decimals.
    addFloat (l, gaugeLow, "Thickest string (in)", 0.006f, 0.16f, e.gaugeLow, 0.7f, 0.0001f);
    addFloat (l, gaugeHigh, "Thinnest string (in)", 0.006f, 0.16f, e.gaugeHigh, 0.7f, 0.0001f);
    // Slot i takes bit i of the mask: a mask of 0x38 switches on slots 4, 5 and 6 by their
    // one-based names.
    for (int i = 0; i < 8; ++i)
        addBool (l, wound0 + i, "Wound string slot " + juce::String (i + 1), ((e.woundMask >> i) & 1u) != 0);
    addFloat (l, scaleLength, "Scale length (in)", 20.0f, 38.0f, e.scaleLength);
    addBool (l, articulationEnabled, "Auto Slap / Pop", e.articulationEnabled);
    addChoice (l, articulationMode, "Slap / Pop mode", itemsOf (choices::articulationMode), e.articulationMode);
    addInt (l, articulationSplit, "Slap / Pop split note", 0, 127, e.articulationSplit);
    addInt (l, slapVelocity, "Slap velocity (128 off)", 1, 128, e.slapVelocity);
    addInt (l, popVelocity, "Pop velocity (128 off)", 1, 128, e.popVelocity);
    // New states start with technique keys on, whereas the migration fills in 0 for older trees
    // that lack this entry.
    addBool (l, techniqueEnabled, "Technique keys", true);
    addBool (l, driveEnabled, "Drive enabled", fx.driveEnabled);
    addChoice (l, driveType, "Drive type", itemsOf (choices::driveType), fx.driveType);
    addFloat (l, driveDb, "Drive", 0.0f, 36.0f, fx.driveDb);
    addFloat (l, driveMix, "Drive mix", 0.0f, 1.0f, fx.driveMix);
    addBool (l, modEnabled, "Modulation enabled", fx.modEnabled);
    addChoice (l, modType, "Modulation type", itemsOf (choices::modType), fx.modType);
    addFloat (l, modRate, "Modulation rate", 0.05f, 10.0f, fx.modRate, 0.4f);
    addFloat (l, modDepth, "Modulation depth", 0.0f, 1.0f, fx.modDepth);
    addFloat (l, modMix, "Modulation mix", 0.0f, 1.0f, fx.modMix);
    addBool (l, delayEnabled, "Delay enabled", fx.delayEnabled);
    addFloat (l, delayMs, "Delay time (ms)", 1.0f, 2000.0f, fx.delayMs, 0.4f);
    addFloat (l, delayFeedback, "Delay feedback", 0.0f, 0.92f, fx.delayFeedback);
    addFloat (l, delayMix, "Delay mix", 0.0f, 1.0f, fx.delayMix);
    addBool (l, reverbEnabled, "Reverb enabled", fx.reverbEnabled);
    addFloat (l, reverbSize, "Reverb size", 0.0f, 1.0f, fx.reverbSize);
    addFloat (l, reverbDamping, "Reverb damping", 0.0f, 1.0f, fx.reverbDamping);
    addFloat (l, reverbMix, "Reverb mix", 0.0f, 1.0f, fx.reverbMix);
    addBool (l, cabEnabled, "Cabinet enabled", fx.cabEnabled);
    addFloat (l, cabMix, "Cabinet mix", 0.0f, 1.0f, fx.cabMix);
    addFloat (l, cabLowCut, "Cabinet low cut", 20.0f, 400.0f, fx.cabLowCut, 0.4f);
    addFloat (l, cabHighCut, "Cabinet high cut", 1000.0f, 20000.0f, fx.cabHighCut, 0.5f);
    addChoice (l, polyphony, "Polyphony", itemsOf (choices::polyphony), polyphonyItem (e.polyphony));
    addChoice (l, pickupTypeBridge, "Bridge pickup type", itemsOf (choices::pickupType), e.pickupTypeBridge);
    addChoice (l, pickupTypeNeck, "Neck pickup type", itemsOf (choices::pickupType), e.pickupTypeNeck);
    addBool (l, strumMode, "Strum mode", false);
    addFloat (l, strumTime, "Strum time (ms)", 8.0f, 160.0f, 40.0f);
    // Row r sits at materialLossAnchor + r, the same sum that makeEngineParameters and the
    // migration use, so the rows and their IDs must keep one common order. The literal 1.0f fills
    // the skew argument to reach the step.
    for (int r = 0; r < numCalibrationRows; ++r)
    {
        const auto& row = calibrationTable[r];
        addFloat (l, materialLossAnchor + r, row.name, row.min, row.max, row.defaultValue, 1.0f, row.step);
    }
    addBool (l, ordinaryPassiveContact, "Compliant ordinary fret contact", e.ordinaryPassiveContact);
    addChoice (l, stringCharacter, "String character", itemsOf (choices::stringCharacter), e.stringCharacter);
    addFloat (l, strumDynamics, "Strum velocity speed", 0.0f, 1.0f, 0.5f);

    return l;
}

// A linear, case-sensitive search that returns -1 for an unknown ID; callers test for that before
// indexing. id must not be null, since strcmp reads it.
int parameterIndex (const char* id) noexcept
{
    for (int i = 0; i < numParameters; ++i)
        if (std::strcmp (ParameterIds[(size_t) i], id) == 0)
            return i;
    return -1;
}

} // namespace pg
