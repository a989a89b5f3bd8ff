#pragma once

#include "editor/DornChoice.h"
#include "editor/DornKnob.h"
#include "editor/DornLookAndFeel.h"
#include "editor/DornReadout.h"
#include "editor/DrawnButtons.h"
#include "editor/PanelTables.h"
#include "engine/common/StringTuning.h"
#include "processor/ParameterIds.h"
#include "processor/PvmsProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <utility>
#include <vector>

namespace pg::ui
{

using ComboAttachment = juce::AudioProcessorValueTreeState::ComboBoxAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

// The choice boxes whose items the panel translates, with their English item
// texts, in registration order.
using RegisteredChoices = std::vector<std::pair<DornChoice*, juce::StringArray>>;

// The pages' content spans the panel's width less a margin of 30 on each side.
constexpr float contentLeft = 30.0f, contentWidth = 940.0f;

// The x of slot i of equal columns across the content width, in design units.
inline int columnX (int i, float columnWidth) { return juce::roundToInt (contentLeft + (float) i * columnWidth); }

// A parameter's current value in its own units, 0 when the processor lacks it.
// Read from the parameter itself: an attachment calls its handler before the
// processor's raw value follows, so the raw value would still be the old one.
float currentValue (const PvmsProcessor& processor, param::Index parameter);

// A knob of a page and where it sits: its centre x and top y.
struct PlacedKnob
{
    std::unique_ptr<DornKnob> knob;
    int centre, top;
};

// Shows the knobs at their places, full width on the BASIC page and compact on the others.
void placeKnobs (std::vector<PlacedKnob>& knobs, bool compact);
void hideKnobs (std::vector<PlacedKnob>& knobs);

// The knob of a parameter among a page's knobs, or nullptr.
DornKnob* findKnobIn (const std::vector<PlacedKnob>& knobs, const juce::String& parameterId);

// The knobs a page or an effect section owns: visited in order, or found by parameter.
class PageKnobs
{
public:
    template <typename Visit>
    void forEachKnob (Visit&& visit)
    {
        for (auto& place : knobs)
            visit (*place.knob);
    }

    DornKnob* findKnob (const juce::String& parameterId) const { return findKnobIn (knobs, parameterId); }

protected:
    std::vector<PlacedKnob> knobs;
};

// The stacking order of the panel's children, back to front: a child added
// later lies above one added earlier and receives the mouse first. The pages
// are built one after the other; their controls interleave here.
enum class Stacking
{
    fretboard, envelopePlot, knobs, factoryPresetButton, guitarModel, modelArrows, guitarType, stringCount,
    allocation, polyphony, performanceTabs, legatoAndStrum, strumReadouts, fretless, stringSlots, pickupBlend,
    pickups, seedLock, seedEditor, newSeed, articulationToggle, stringCharacter, articulationMode,
    articulationReadouts, fxSections, effectTypes, irButtons, navigationTabs, aboutButton, audioOutputNotice,
    presetBrowser, aboutPanel
};

// Builds the pages' controls from the panel's tables. The pages own them; they
// all become direct children of the panel, in stacking order, when the panel
// calls addChildrenToPanel.
class PageBuilder
{
public:
    PageBuilder (juce::Component& panel, PvmsProcessor& processor, DornLookAndFeel& look,
                 RegisteredChoices& registeredChoices);

    PvmsProcessor& getProcessor() const noexcept { return processor; }
    DornLookAndFeel& getLook() const noexcept { return look; }

    // The knob of a row of the knob table, not yet visible.
    PlacedKnob addKnob (int tableIndex, int centre, int top);
    // A choice box of a row of the choice table, registered for translation.
    void addChoice (DornChoice& box, int tableIndex);
    std::unique_ptr<ComboAttachment> attachChoice (DornChoice& box, int tableIndex);
    void addToggle (juce::ToggleButton& toggle, int tableIndex, std::unique_ptr<ButtonAttachment>& attachment,
                    bool visible);
    // A readout of a row of the readout table, added hidden, Off allowed as its row says.
    std::unique_ptr<DornReadout> addReadout (int tableIndex)
    {
        return addReadout (tableIndex, readoutTable[(size_t) tableIndex].allowOff);
    }
    // The strum readouts, with the Off flag of the caller.
    std::unique_ptr<DornReadout> makeStrumTimeReadout (bool allowOff) { return addReadout (strumTimeIndex, allowOff); }
    std::unique_ptr<DornReadout> makeStrumDynamicsReadout (bool allowOff)
    {
        return addReadout (strumDynamicsIndex, allowOff);
    }
    std::unique_ptr<SectionTab> makeSectionTab (const juce::String& text);
    void setUpTextEditor (juce::TextEditor& editor, const juce::String& name, int maxLength,
                          const juce::String& tooltip);
    // A child at its place in the stacking order (and, within it, by order,
    // then by the order of the calls), keeping its own visibility.
    void addChild (juce::Component& child, Stacking stacking, int order = 0);
    void addVisibleChild (juce::Component& child, Stacking stacking, int order = 0);
    void addChildrenToPanel();

private:
    std::unique_ptr<DornReadout> addReadout (int tableIndex, bool allowOff);

    struct Child
    {
        Stacking stacking;
        int order;
        juce::Component* component;
    };

    juce::Component& panel;
    std::vector<Child> children;
    PvmsProcessor& processor;
    DornLookAndFeel& look;
    RegisteredChoices& registeredChoices;
};

// Paints the fixed captions of a page (paintedCaptions).
void paintCaptions (juce::Graphics& g, const Style& style, PaintedPage page);

// An English table text as a string.
inline juce::String tableText (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

} // namespace pg::ui
