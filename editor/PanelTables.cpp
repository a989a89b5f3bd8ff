/*
 * Holds the panel's fixed data: which parameter, texts, unit and colour each control gets, and
 * where captions are painted. Other code reaches the rows by position, so the order of a table is
 * part of its meaning and has to agree with the index constants and numbers used elsewhere.
 * PageBuilder reads a row when it makes a control, and paintCaptions walks the caption list at
 * each paint. panelTextKeys goes through the same tables to list the English texts, so a text
 * added to a table becomes a key without further work.
 */
#include "editor/PanelTables.h"

#include "editor/DornReadout.h"
#include "editor/EditorPalette.h"
#include "processor/ParameterChoices.h"
#include "processor/ParameterIds.h"

namespace pg::ui
{

namespace
{
// Colours are ARGB with full alpha. They are plain integers here and become juce::Colour objects
// where a knob is built or a caption painted.
constexpr juce::uint32 cyan = 0xff64d8dfu, gold = 0xfff3d570u, muted = 0xffaeb5bdu, text = 0xfff3f1ecu;
constexpr int left = juce::Justification::centredLeft, right = juce::Justification::centredRight;
} // namespace

// A row's position is its identity: addKnob takes it as an index, and the effect sections name
// rows 7 and 15 to 28 directly. It also sets the stacking order among knobs. A row inserted in the
// middle shifts every later index, so the numbers in sectionKnobs would have to move with it. The
// fields are parameter, caption, unit, accent colour and tooltip.
const std::array<KnobSpec, 29> knobTable { {
    KnobSpec { param::decay, "Decay", "s", cyan, "Natural sustain. Each string partial has its own loss rate." },
    KnobSpec { param::release, "Release", "s", cyan, "Additional damping after note-off. Sustain pedal can hold the strings." },
    KnobSpec { param::brightness, "Brightness", "%", cyan, "High-frequency pick excitation and string damping." },
    KnobSpec { param::stiffness, "Stiffness", "%", cyan, "Adjusts inharmonicity around the gauge-dependent string stiffness." },
    KnobSpec { param::pluckMin, "Pluck min", "%", cyan, "Minimum pick position, measured from the bridge along the speaking string." },
    KnobSpec { param::pluckMax, "Pluck max", "%", cyan, "Maximum pick position. Match the minimum for a fixed pick position." },
    KnobSpec { param::variation, "Variation", "%", gold, "Small variations of pick excitation, tuning and damping." },
    KnobSpec { param::outputDb, "Output", "dB", gold, "Final instrument output level after the optional effects and cabinet." },
    KnobSpec { param::prePickMs, "Pre-pick", "ms", gold, "Pick contact lead-in and reported latency, from 0 to 80 ms. Changing lead stops current notes and clears pending notes." },
    KnobSpec { param::pickNoise, "Pick noise", "%", cyan, "Contact and release noise of the pick." },
    KnobSpec { param::fretNoise, "Fret noise", "%", cyan, "Fret contact during linked notes and hammer-on/pull-off transitions." },
    KnobSpec { param::muteNoise, "Mute noise", "%", cyan, "Finger damping/contact noise when a string is released or replaced." },
    KnobSpec { param::gaugeLow, "Thickest", "in", cyan, "Diameter of the lowest, thickest string in inches. Intermediate gauges follow the endpoint gauges." },
    KnobSpec { param::gaugeHigh, "Thinnest", "in", cyan, "Diameter of the highest, thinnest string in inches. Intermediate gauges follow the endpoint gauges." },
    KnobSpec { param::scaleLength, "Scale length", "in", cyan, "Open string length in inches. Changes string tension and stiffness." },
    KnobSpec { param::driveDb, "Drive", "dB", gold, "Input gain into the selected drive circuit." },
    KnobSpec { param::driveMix, "Mix", "%", gold, "Blend the dry signal with the driven signal." },
    KnobSpec { param::modRate, "Rate", "Hz", cyan, "Modulation speed." },
    KnobSpec { param::modDepth, "Depth", "%", cyan, "Modulation depth." },
    KnobSpec { param::modMix, "Mix", "%", gold, "Blend the dry signal with the modulation effect." },
    KnobSpec { param::delayMs, "Time", "ms", cyan, "Delay time in milliseconds." },
    KnobSpec { param::delayFeedback, "Feedback", "%", cyan, "Amount of delayed signal returned for further repeats." },
    KnobSpec { param::delayMix, "Mix", "%", gold, "Delay level relative to the dry signal." },
    KnobSpec { param::reverbSize, "Size", "%", cyan, "Size and duration of the reverberant space." },
    KnobSpec { param::reverbDamping, "Damping", "%", cyan, "High-frequency damping of the reverb tail." },
    KnobSpec { param::reverbMix, "Mix", "%", gold, "Reverb level relative to the dry signal." },
    KnobSpec { param::cabMix, "Mix", "%", gold, "Blend the dry signal with the cabinet impulse response." },
    KnobSpec { param::cabLowCut, "Low cut", "Hz", cyan, "Low-frequency cutoff after the cabinet response." },
    KnobSpec { param::cabHighCut, "High cut", "Hz", cyan, "High-frequency cutoff after the cabinet response." },
} };

// The marker starts with a space so that cutting a tooltip there leaves no trailing blank. The
// text below it is the same sentence without that space and serves as a key of its own.
const char* const doubleClickMarker = " Double-click the value to type.";
const char* const doubleClickText = "Double-click the value to type.";
// The marker is the beginning of unitsText, so the two have to change together.
const char* const unitsMarker = "Accepts ms or s;";
const char* const unitsText = "Accepts ms or s; a number without units uses the displayed unit.";

namespace
{
// A box that shows its parameter's own items.
template <std::size_t N>
std::vector<const char*> itemsOf (const std::array<const char*, N>& texts)
{
    // Only the pointers are copied, so the texts themselves must last as long as the table.
    return { texts.begin(), texts.end() };
}
} // namespace

// The box constants such as driveTypeBox index these rows. Item order matters as much: addChoice
// numbers the items from 1 in this order and an attachment matches them to the parameter's values
// by position, so swapping two items would change what a selection means. A null component ID or
// tooltip is allowed, since addChoice skips it. Too few rows would still compile and leave blank
// ones at the end, while too many would not compile.
const std::array<ChoiceSpec, numChoiceBoxes> choiceTable { {
    { "Guitar model", { "S-Style", "T-Style", "LP-Style", "P-Bass", "J-Bass", "MM-Bass" }, "pg-guitarModel-control",
      "Load a guitar's scale, string stiffness and pickup defaults into the shared physical model. Each parameter remains editable.",
      noParameter },
    { "Guitar type", itemsOf (choices::guitarRange), "pg-guitarRange-control",
      "Choose Standard, Baritone or Bass tuning and its recommended scale, strings and gauges.", noParameter },
    { "String count", { "1", "2", "3", "4", "5", "6", "7", "8" }, "pg-stringCount-control",
      "Number of physical strings, from one to eight.", param::stringCount },
    { "String allocation", { "Auto / strings", "Keyswitch / next note", "Free / voices" }, nullptr,
      "Auto finds a playable string. Keyswitch chooses the next note's string. Free mode removes physical string limits.",
      param::allocationMode },
    { "Polyphony", itemsOf (choices::polyphony), "pg-polyphony-control",
      "Maximum sounding notes, including release tails. Physical string modes still allow one held note per string.",
      param::polyphony },
    { "Bridge pickup", itemsOf (choices::pickupType), "pg-pickupTypeBridge-control",
      "Bridge pickup construction and electrical response. Drag its yellow handle to change its physical position.",
      param::pickupTypeBridge },
    { "Neck pickup", itemsOf (choices::pickupType), "pg-pickupTypeNeck-control",
      "Neck pickup construction and electrical response. Drag its cyan handle to change its physical position.",
      param::pickupTypeNeck },
    { "String character", itemsOf (choices::stringCharacter), "pg-stringCharacter-control",
      "String material loss for every instrument and technique. Vintage harmonics darken faster; Slap / Pop keeps the same initial attack.",
      param::stringCharacter },
    { "Articulation mode", itemsOf (choices::articulationMode), "pg-articulationMode-control", nullptr, param::articulationMode },
    { "Drive type", itemsOf (choices::driveType), "pg-driveType-control", nullptr, param::driveType },
    { "Modulation type", itemsOf (choices::modType), "pg-modType-control", nullptr, param::modType },
} };

// The toggle index constants follow this order, and stackingOfToggle picks the layer by them. The
// component ID may be null, but name and tooltip go to tableText unchecked, so each row needs a
// string for both.
const std::array<ToggleSpec, numToggles> toggleTable { {
    { "Legato", nullptr,
      "Automatic legato follows a short overlapping handover from one held note to a nearby pitch when the previous note is released. Held arpeggios stay polyphonic. Select a string explicitly for deliberate same-string hammer-ons and pull-offs.",
      param::legato },
    { "Strum", "pg-strumMode-control",
      "Hold note keys to prepare a silent chord. F6 (MIDI 89) strums up; G6 (MIDI 91) strums down. With no held chord, the strings are muted. Note names use C4 = MIDI 60.",
      param::strumMode },
    { "Fretless", "pg-fretless-control", "Remove the frets for continuous pitch while dragging a string.", param::fretless },
    { "Lock seed", nullptr,
      "Repeat a sequence of pluck positions and excitation for the same seed and note sequence.", param::seedLock },
    { "Slap / Pop", "pg-articulationEnabled-control",
      "Enable velocity thresholds or key zones for slap and pop playing.", param::articulationEnabled },
    { "Held techniques", "pg-techniqueEnabled-control",
      "Hold MIDI 8-17 to apply a technique. Release to restore normal playing. Grey entries are used by string assignments in Keyswitch mode.",
      param::techniqueEnabled },
} };

// The third field says whether the readout can be switched off, as the two velocity thresholds
// can. The strum readouts made through makeStrumTimeReadout and makeStrumDynamicsReadout use their
// caller's flag in place of the one here. Missing units and tooltips are empty strings, not null,
// because addReadout passes the tooltip to tableText without a test.
const std::array<ReadoutSpec, numReadouts> readoutTable { {
    { param::strumTime, "Strum time", false, "ms",
      "Time to sweep across the strings. Individual strings have small natural timing and contact variations." },
    { param::strumDynamics, "Velocity speed", false, "%",
      "Higher values make strong strums faster and soft strums slower. Zero keeps the chosen time." },
    { param::slapVelocity, "Slap velocity", true, "", "" },
    { param::popVelocity, "Pop velocity", true, "", "" },
    { param::articulationSplit, "Split note", false, "", "" },
} };

const std::array<const char*, numMainTabs> navigationTabTexts { "BASIC", "STRING", "PERFORMANCE", "FX & CAB" };
const std::array<const char*, numPerformanceSubTabs> performanceTabTexts { "Performance", "Keys / Techniques" };
// Positions are the section numbers, so this order has to agree with sectionKnobs and with the
// section constants.
const std::array<const char*, numFxSections> fxSectionTexts { "Drive", "Mod", "Delay", "Reverb", "Cab", "Output" };
// Entry j belongs to section j, and panelTextKeys pairs the two lists on that basis. Output is the
// sixth section and has no entry, so it must stay last.
const std::array<param::Index, 5> fxEnableParameters { param::driveEnabled, param::modEnabled, param::delayEnabled, param::reverbEnabled,
                                                        param::cabEnabled };

const char* const woundTooltip = "Wound or plain construction for this string.";
const char* const keySwitchTooltip =
    "MIDI 0-39 selects a string for the next note. In Keyswitch mode, string assignments take priority over technique keys 8-17.";
const char* const seedTooltip = "Random seed 1-999999. Press Enter to apply.";
const char* const pickupBlendTooltip = "Magnetic pickup blend: bridge at 0%, neck at 100%.";
const char* const aboutTooltip = "About Palvern Guitar / VORSIK Tonefield";
const char* const factoryPresetTooltip = "Factory sounds. An asterisk marks edited parameter values.";

// There are ten names, as many as the keys from MIDI 8 to 17 that the tooltips mention.
const std::array<const char*, 10> techniqueNames { "Light mute", "Medium mute", "Heavy mute", "Legato / slide",
                                                   "Slide in", "Slide out", "Muted slap", "Force slap",
                                                   "Force pop", "Normal pick" };

// After the page and text come x, y, width, height, font height, colour and justification.
// Captions line up with things placed elsewhere, so move both together: Peak ends at 391 + 18 =
// 409 and FxSection paints its value from 417, Voices ends at 503 and its value starts at 511.
// Right-aligned captions end at the content's right edge, as in 700 + 270 = 970, which is
// contentLeft plus contentWidth.
const std::vector<PaintedCaption> paintedCaptions {
    { PaintedPage::basic, "Type", 30, 73, 170, 18, 12, muted, left },
    { PaintedPage::basic, "Strings", 222, 73, 88, 18, 12, muted, left },
    { PaintedPage::basic, "String mode", 690, 73, 174, 18, 12, muted, left },
    { PaintedPage::basic, "Polyphony", 886, 73, 84, 18, 12, muted, left },
    { PaintedPage::basic, "Bridge", 690, 328, 135, 16, 12, gold, left },
    { PaintedPage::basic, "Neck", 835, 328, 135, 16, 12, cyan, left },
    { PaintedPage::string, "String envelope", 30, 295, 400, 22, 18, text, left },
    { PaintedPage::string, "String", 695, 295, 260, 22, 18, text, left },
    { PaintedPage::string, "String construction", 30, 505, 940, 20, 12, muted, left },
    { PaintedPage::performance, "Seed", 668, 337, 240, 18, 12, muted, left },
    { PaintedPage::keys, "String keys", 30, 343, 440, 20, 12, muted, left },
    { PaintedPage::keys, "MIDI 0-39", 700, 343, 270, 20, 12, muted, right },
    { PaintedPage::keys, "MIDI 8-17", 730, 477, 240, 20, 12, muted, right },
    { PaintedPage::driveOrMod, "Type", 30, 343, 240, 20, 12, muted, left },
    { PaintedPage::cab, "Cabinet IR", 30, 343, 270, 20, 12, muted, left },
    { PaintedPage::output, "Peak", 240, 391, 210, 18, 12, muted, left },
    { PaintedPage::output, "Voices", 240, 485, 210, 18, 12, muted, left },
};

const std::array<const char*, 3> cardTitles { "Performance", "Envelope", "String" };

// These texts also appear as literals in code, such as the Load IR and Reset IR names in
// FxSection. The spelling must match exactly, or the lookup key differs from the text shown.
// Repeating a text from a table, as Bridge and Neck do, is harmless because panelTextKeys drops
// duplicates.
const std::vector<const char*> panelMessageTexts {
    "About", "Factory preset", "Presets", "New seed", "Load IR", "Reset IR", "Pickup blend", "Bridge", "Neck",
    "F6 Up / G6 Down", "Wound", "Plain", "Off", "Save preset", "Open preset", "Preset file", "Load cabinet IR",
    "Cabinet IR", "The .pvg target already exists. Select that exact file to confirm replacement.",
};

// Collects each English text once, in the order first met: the five knobs called Mix give one key.
// The comparison respects case, so the tab STRING and the caption String remain two keys. Several
// tables are vectors filled at program start, so do not call this from another file's static
// initialiser.
juce::StringArray panelTextKeys()
{
    juce::StringArray keys;
    const auto add = [&keys] (const char* key)
    {
        // Rows may hold null, like the articulation mode's tooltip, or an empty string, like the
        // slap readout's unit. Neither makes a key.
        if (key != nullptr && *key != 0)
            keys.addIfNotAlreadyThere (juce::String (juce::CharPointer_UTF8 (key)));
    };

    for (const auto& knob : knobTable)
    {
        add (knob.caption);
        add (knob.unit);
        const juce::String tooltip (knob.tooltip);
        // The part from the marker on is cut, because that sentence is a key of its own, added
        // after the loop. A tooltip without the marker is kept whole. This call bypasses add, so a
        // knob's tooltip must be neither null nor empty.
        keys.addIfNotAlreadyThere (tooltip.upToFirstOccurrenceOf (doubleClickMarker, false, false));
    }

    add (doubleClickText);
    add (unitsText);

    for (const auto& box : choiceTable)
    {
        add (box.name);
        add (box.tooltip);

        // Items are keys too, so numerals such as the string counts 1 to 8 are listed along with
        // the words.
        for (const auto* item : box.items)
            add (item);
    }

    for (const auto& toggle : toggleTable)
    {
        add (toggle.name);
        add (toggle.tooltip);
    }

    for (const auto& readout : readoutTable)
    {
        add (readout.caption);
        add (readout.unit);
        add (readout.tooltip);
    }

    // These two tooltips belong to DornReadout and stand in no table, so they have to be named
    // here.
    add (DornReadout::offTooltip);
    add (DornReadout::splitTooltip);

    for (const auto* t : navigationTabTexts) add (t);
    for (const auto* t : performanceTabTexts) add (t);
    for (const auto* t : fxSectionTexts) add (t);
    // The loop runs over the five enable parameters, not the six section names, giving Drive
    // enabled to Cab enabled and nothing for Output. The text is put together here, so any code
    // that shows or looks it up must build it in the same way.
    for (size_t j = 0; j < fxEnableParameters.size(); ++j)
        keys.addIfNotAlreadyThere (juce::String (fxSectionTexts[j]) + " enabled");

    // Single constants are not found by the loops over tables; a new tooltip of this kind has to
    // be added to this list by hand.
    for (const auto* t : { woundTooltip, keySwitchTooltip, seedTooltip, pickupBlendTooltip, aboutTooltip,
                           factoryPresetTooltip })
        add (t);

    for (const auto* t : techniqueNames) add (t);
    // Captions often repeat texts already listed, such as Type on two pages or Polyphony, which is
    // also a box name; these add nothing new.
    for (const auto& caption : paintedCaptions) add (caption.text);
    for (const auto* t : cardTitles) add (t);
    for (const auto* t : panelMessageTexts) add (t);

    return keys;
}

} // namespace pg::ui
