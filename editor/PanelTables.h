#pragma once

#include "processor/ParameterIds.h"

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace pg::ui
{

// The English texts of the main panel's controls and drawings. They are the
// keys of the translation table: the panel builds and paints from these
// tables, and the translation test reads every key from them.

// A table row's parameter where it has none.
constexpr param::Index noParameter = param::count;

struct KnobSpec
{
    param::Index parameter;
    const char* caption;
    const char* unit;
    juce::uint32 accent;
    const char* tooltip;
};

// The 29 value knobs; the pages place them by their index here.
extern const std::array<KnobSpec, 29> knobTable;

// The knob tooltip tails: the marker searched in a tooltip and the translated pieces.
extern const char* const doubleClickMarker;   // " Double-click the value to type."
extern const char* const doubleClickText;     // "Double-click the value to type."
extern const char* const unitsMarker;         // "Accepts ms or s;"
extern const char* const unitsText;           // the whole units sentence

// The eleven choice boxes, in registration order.
enum ChoiceIndex
{
    guitarModelBox, guitarTypeBox, stringCountBox, allocationBox, polyphonyBox, bridgePickupBox,
    neckPickupBox, stringCharacterBox, articulationModeBox, driveTypeBox, modTypeBox, numChoiceBoxes
};

struct ChoiceSpec
{
    const char* name;
    std::vector<const char*> items;
    const char* componentId;  // nullptr: none
    const char* tooltip;      // nullptr: none
    param::Index parameter;   // the attached parameter; noParameter when the box loads a profile instead
};

extern const std::array<ChoiceSpec, numChoiceBoxes> choiceTable;

// The toggle buttons that carry a parameter.
enum ToggleIndex
{
    legatoToggleIndex, strumToggleIndex, fretlessToggleIndex, seedLockToggleIndex, articulationToggleIndex,
    techniquesToggleIndex, numToggles
};

struct ToggleSpec
{
    const char* name;        // also the button text
    const char* componentId; // nullptr: none
    const char* tooltip;
    param::Index parameter;
};

extern const std::array<ToggleSpec, numToggles> toggleTable;

// The five readouts, in creation order: strum time, velocity speed, slap, pop, split.
struct ReadoutSpec
{
    param::Index parameter;
    const char* caption;
    bool allowOff;
    const char* unit;
    const char* tooltip; // empty: the readout's own default
};

enum ReadoutIndex { strumTimeIndex, strumDynamicsIndex, slapVelocityIndex, popVelocityIndex, splitIndex, numReadouts };
extern const std::array<ReadoutSpec, numReadouts> readoutTable;

// The main tabs, the PERFORMANCE tab's sub-tabs and the FX & CAB tab's sections, by index.
enum MainTab : int { basicTab, stringTab, performanceTab, fxCabTab, numMainTabs };
enum PerformanceSubTab : int { playingSubTab, keysSubTab, numPerformanceSubTabs };
enum FxSectionIndex : int
{
    driveSection, modSection, delaySection, reverbSection, cabSection, outputSection, numFxSections
};

// Tabs, sections and their enable toggles.
extern const std::array<const char*, numMainTabs> navigationTabTexts;
extern const std::array<const char*, numPerformanceSubTabs> performanceTabTexts;
extern const std::array<const char*, numFxSections> fxSectionTexts;
extern const std::array<param::Index, 5> fxEnableParameters; // the first five sections

// The eight string slots' editors and wound buttons.
extern const char* const woundTooltip;
extern const char* const keySwitchTooltip;
extern const char* const seedTooltip;
extern const char* const pickupBlendTooltip;
extern const char* const aboutTooltip;
extern const char* const factoryPresetTooltip;

// The held techniques of notes 8 .. 17.
extern const std::array<const char*, 10> techniqueNames;

// Captions the panel paints without a changing part, by page.
enum class PaintedPage { basic, string, performance, keys, driveOrMod, otherFx, cab, output };

struct PaintedCaption
{
    PaintedPage page;
    const char* text;
    float x, y, w, h;
    float fontHeight;
    juce::uint32 colour;
    int justification; // juce::Justification flags
};

extern const std::vector<PaintedCaption> paintedCaptions;

// The card titles of the BASIC page.
extern const std::array<const char*, 3> cardTitles;

// Every other text the panel translates: button texts, dialog titles and messages.
extern const std::vector<const char*> panelMessageTexts;

// Every English key of the tables above (with the knob tooltips in their
// translated pieces), without repeats, in table order.
juce::StringArray panelTextKeys();

} // namespace pg::ui
