/*
 * Checks the parameter set from both ends: what the host sees (order, IDs, names, default texts,
 * choices) and what the audio code gets from it. The tests write parameters through the host
 * route, straight into the raw storage, or through setParameterValue, and then read back the
 * engine snapshot, the effect snapshot or single values. One index serves for param, ParameterIds
 * and getParameters alike, so the layout test guards an agreement on which the other tests rest.
 */
#include "processor/PvmsProcessor.h"
#include "engine/common/CalibrationTable.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace pg;

namespace
{
// Goes through the ID and not the position, so a parameter is found even if the host order shifts.
// The processor owns the result.
juce::RangedAudioParameter* parameterAt (PvmsProcessor& p, int index)
{
    return p.parameters.getParameter (ParameterIds[(size_t) index]);
}

// Writes a raw value straight into the parameter's storage, as host automation would.
void setRaw (PvmsProcessor& p, int index, float value)
{
    auto* param = parameterAt (p, index);
    // convertTo0to1 takes plain units and snaps them to the parameter's range, so callers pass
    // item indices for choices and 0 or 1 for switches.
    param->setValueNotifyingHost (param->convertTo0to1 (value));
}

// Stores into the atomic that the snapshots read, past range, snapping and listeners. This is how
// an off-grid value can reach a snapshot at all; the parameter object itself keeps its old value.
void setRawUnsnapped (PvmsProcessor& p, int index, float value)
{
    p.parameters.getRawParameterValue (ParameterIds[(size_t) index])->store (value);
}
} // namespace

TEST (ParameterSet, LayoutOrderNamesAndDefaults)
{
    PvmsProcessor p;
    const auto& params = p.getParameters();
    // Fatal on purpose, since the loops below index the array up to numParameters.
    ASSERT_EQ (params.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        auto* withId = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (withId, nullptr);
        EXPECT_EQ (withId->getParameterID(), juce::String (ParameterIds[(size_t) i])) << i;
        // JUCE uses the hint when it orders Audio Unit parameters, so changing it for existing
        // ones can upset saved automation.
        EXPECT_EQ (withId->getVersionHint(), 1);
    }

    // The calibration parameters form one unbroken run in table order: row r sits at
    // materialLossAnchor + r. Moving a row means moving its ID as well.
    for (int r = 0; r < numCalibrationRows; ++r)
        EXPECT_STREQ (ParameterIds[(size_t) (param::materialLossAnchor + r)], calibrationTable[r].id);

    struct Case { int index; const char* name; const char* defaultText; };
    // The texts pin the number of decimals along with the value: decay shows three (4.800),
    // gaugeLow four (0.0460) and the contact stiffness none (8000).
    const Case cases[] = {
        { param::decay, "Decay T60", "4.800" },
        { param::bodyMix, "Legacy acoustic body (inactive)", "0.000" },
        { param::seed, "Random seed", "4242" },
        { param::outputDb, "Output level", "-9.000" },
        { param::guitarModel, "Instrument profile", "S / Single Coil" },
        { param::gaugeSet, "String gauge", "10 - 46" },
        { param::gaugeLow, "Thickest string (in)", "0.0460" },
        { param::wound0, "Wound string slot 1", "On" },
        { param::wound3, "Wound string slot 4", "Off" },
        { param::wound7, "Wound string slot 8", "Off" },
        { param::slapVelocity, "Slap velocity (128 off)", "90" },
        { param::polyphony, "Polyphony", "16" },
        { param::pickupTypeNeck, "Neck pickup type", "S / Single coil" },
        { param::ordinaryContactStiffness, "Pick Contact Stiffness", "8000" },
        { param::terminationHz2, "Boundary Frequency 2", "199.00" },
        { param::ordinaryPassiveContact, "Compliant ordinary fret contact", "On" },
        { param::stringCharacter, "String character", "Bright strings" },
        { param::strumDynamics, "Strum velocity speed", "0.500" },
    };
    for (const auto& c : cases)
    {
        auto* param = params[c.index];
        EXPECT_EQ (param->getName (100), juce::String (c.name)) << c.index;
        EXPECT_EQ (param->getText (param->getDefaultValue(), 100), juce::String (c.defaultText)) << c.name;
    }

    // The skews show in the normalised defaults.
    struct Skew { int index; float normalised; };
    // A normalised default depends on both ends of the range and on its skew. Decay, at 4.8 with a
    // top of 20, would lie at 0.24 or below on a straight range from zero or more, but its skew
    // puts it at 0.5596.
    const Skew skews[] = {
        { param::decay, 0.5596f }, { param::release, 0.0612f }, { param::delayMs, 0.4799f },
        { param::cabHighCut, 0.7609f }, { param::gaugeLow, 0.3892f }, { param::gaugeHigh, 0.0777f },
        { param::outputDb, 0.6429f }, { param::prePickMs, 0.25f },
    };
    for (const auto& s : skews)
        EXPECT_NEAR (params[s.index]->getDefaultValue(), s.normalised, 1e-4) << ParameterIds[(size_t) s.index];

    auto* model = dynamic_cast<juce::AudioParameterChoice*> (params[param::guitarModel]);
    ASSERT_NE (model, nullptr);
    // A choice is stored as an item index, so an item put in anywhere but at the end would shift
    // what saved values mean.
    EXPECT_EQ (model->choices.size(), 6);
    EXPECT_EQ (model->choices[5], "MM / Humbucker Bass");
    auto* bridge = dynamic_cast<juce::AudioParameterChoice*> (params[param::pickupTypeBridge]);
    ASSERT_NE (bridge, nullptr);
    EXPECT_EQ (bridge->choices.size(), 7);
    EXPECT_EQ (bridge->choices[6], "Off");
}

TEST (ParameterSet, FreshSnapshotsEqualTheDefaults)
{
    PvmsProcessor p;
    // This comparison has no tolerance of its own, unlike the one for the effects below.
    EXPECT_TRUE (p.makeEngineParameters() == EngineParameters {});

    // JUCE keeps a skewed parameter's construction value as the round trip of its normalised
    // default (12000.001 for the high cut), so the effect floats are compared to a tolerance.
    const auto fx = p.makeEffectSettings();
    const EffectSettings d;
    EXPECT_EQ (fx.driveEnabled || fx.modEnabled || fx.delayEnabled || fx.reverbEnabled || fx.cabEnabled, false);
    EXPECT_EQ (fx.driveType, d.driveType);
    EXPECT_EQ (fx.modType, d.modType);
    // The allowance is 1e-6 up to a magnitude of one and grows with the value above that. At 12000
    // it is 0.012, which lets 12000.001 through.
    for (auto field : { &EffectSettings::driveDb, &EffectSettings::driveMix, &EffectSettings::modRate,
                        &EffectSettings::modDepth, &EffectSettings::modMix, &EffectSettings::delayMs,
                        &EffectSettings::delayFeedback, &EffectSettings::delayMix, &EffectSettings::reverbSize,
                        &EffectSettings::reverbDamping, &EffectSettings::reverbMix, &EffectSettings::cabMix,
                        &EffectSettings::cabLowCut, &EffectSettings::cabHighCut })
        EXPECT_NEAR (fx.*field, d.*field, 1e-6 * std::max (1.0f, std::abs (d.*field)));
}

TEST (ParameterSet, SnapshotConversions)
{
    PvmsProcessor p;
    // Slot i is bit i of the mask. With slots 0 to 2 off and slot 3 on the result is 1 << 3 = 8,
    // which also counts on slots 4 to 7 being off by default.
    setRaw (p, param::wound0, 0.0f);
    setRaw (p, param::wound1, 0.0f);
    setRaw (p, param::wound2, 0.0f);
    setRaw (p, param::wound3, 1.0f);
    EXPECT_EQ (p.makeEngineParameters().woundMask, 8u);
    for (int i = 0; i < 8; ++i)
        setRaw (p, param::wound0 + i, 1.0f);
    EXPECT_EQ (p.makeEngineParameters().woundMask, 255u);

    // The parameter holds an item index, the snapshot a voice count. Index 7 gives 128 and index 0
    // gives 1; the default index 4 gives 16.
    setRaw (p, param::polyphony, 7.0f);
    EXPECT_EQ (p.makeEngineParameters().polyphony, 128);
    setRaw (p, param::polyphony, 0.0f);
    EXPECT_EQ (p.makeEngineParameters().polyphony, 1);

    // Off-grid raw values are rounded to each field's grid, halves away from zero.
    setRawUnsnapped (p, param::terminationHz1, 196.004f);
    setRawUnsnapped (p, param::ordinaryContactStiffness, 8000.6f);
    setRawUnsnapped (p, param::gaugeLow, 0.04649f);
    setRawUnsnapped (p, param::decay, 1.23456f);
    setRawUnsnapped (p, param::stringCount, 3.9f);
    setRawUnsnapped (p, param::seed, 77.7f);
    const auto e = p.makeEngineParameters();
    EXPECT_FLOAT_EQ (e.terminationHz1, 196.0f);
    EXPECT_FLOAT_EQ (e.ordinaryContactStiffness, 8001.0f);
    EXPECT_FLOAT_EQ (e.gaugeLow, 0.0465f);
    EXPECT_FLOAT_EQ (e.decay, 1.235f);
    // Nothing above writes pluckMax, so its default must come through the snapshot unmoved.
    EXPECT_FLOAT_EQ (e.pluckMax, 0.17f);
    EXPECT_EQ (e.stringCount, 3); // integer conversion truncates
    // The seed is cut like the string count; rounding would give 78.
    EXPECT_EQ (e.seed, 77u);

    setRaw (p, param::delayEnabled, 1.0f);
    setRaw (p, param::modType, 3.0f);
    setRawUnsnapped (p, param::delayMs, 100.0004f);
    const auto fx = p.makeEffectSettings();
    EXPECT_TRUE (fx.delayEnabled);
    EXPECT_EQ (fx.modType, 3);
    EXPECT_FLOAT_EQ (fx.delayMs, 100.0f);
}

TEST (ParameterSet, SetParameterValueSnapsAndGuards)
{
    PvmsProcessor p;

    // Counts the gesture callbacks, which a host uses to tell where an edit starts and ends. The
    // two empty overrides are there because the base class declares them pure virtual.
    struct Gestures : juce::AudioProcessorListener
    {
        int begins = 0, ends = 0;
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++begins; }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int) override { ++ends; }
    } gestures;
    p.addListener (&gestures);

    struct Case { const char* id; float value; float expected; };
    // Finite values are clamped or snapped, while NaN and infinity fall back to the default. The
    // first row leaves decay at 20, so the 4.8 in the NaN row is truly the default and not a value
    // that was merely kept.
    const Case cases[] = {
        { "decay", 100.0f, 20.0f },
        { "stringCount", 3.6f, 4.0f },
        { "delayFeedback", 0.99f, 0.92f },
        { "decay", std::numeric_limits<float>::quiet_NaN(), 4.8f },
        { "outputDb", std::numeric_limits<float>::infinity(), -9.0f },
    };
    for (const auto& c : cases)
    {
        p.setParameterValue (c.id, c.value);
        EXPECT_NEAR (p.getParameterValue (c.id), c.expected, 1e-4) << c.id << " " << c.value;
        EXPECT_TRUE (std::isfinite (p.getParameterValue (c.id)));
    }
    // One begin and one end for each call, the non-finite ones included.
    EXPECT_EQ (gestures.begins, (int) std::size (cases));
    EXPECT_EQ (gestures.ends, (int) std::size (cases));

    // Comparing the whole state as text shows that an unknown ID neither changes a parameter nor
    // adds one.
    const auto before = p.parameters.copyState().toXmlString();
    p.setParameterValue ("noSuchParameter", 1.0f);
    EXPECT_EQ (p.parameters.copyState().toXmlString(), before);
    EXPECT_EQ (gestures.begins, (int) std::size (cases));
    EXPECT_EQ (p.getParameterValue ("noSuchParameter"), 0.0f);
    EXPECT_EQ (p.getParameterValue ("polyphony"), 4.0f); // the item index, not the voice count

    // The listener is a local declared after the processor and dies first, so it must be taken off
    // before that.
    p.removeListener (&gestures);
}

TEST (ParameterSet, IndicesNameTheirRows)
{
    for (int i = 0; i < numParameters; ++i)
    {
        const auto index = (param::Index) i;
        EXPECT_STREQ (parameterId (index), ParameterIds[(size_t) i]);
        // Going from index to ID and back also catches a repeated ID, since the lookup can return
        // only one of its two rows.
        EXPECT_EQ (parameterIndex (parameterId (index)), i);
    }

    // Setting by index is the same gesture as setting by ID, and reads back the same value.
    PvmsProcessor p;
    p.setParameterValue (param::stringCount, 3.6f);
    EXPECT_EQ (p.getParameterValue (param::stringCount), 4.0f);
    EXPECT_EQ (p.getParameterValue ("stringCount"), 4.0f);
    // The overload that takes an index has the same guard against non-finite values.
    p.setParameterValue (param::decay, std::numeric_limits<float>::quiet_NaN());
    EXPECT_NEAR (p.getParameterValue (param::decay), 4.8f, 1e-4);
    p.setParameterValue ("scaleLength", 30.0f);
    EXPECT_EQ (p.getParameterValue (param::scaleLength), p.getParameterValue ("scaleLength"));
    EXPECT_NEAR (p.getParameterValue (param::scaleLength), 30.0f, 1e-4);
}
