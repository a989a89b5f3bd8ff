/*
 * Builds the names expected of the panel's direct children and compares them, in order, with those
 * read from the real editor that the fixture opens. Part of the expectation is literal and part is
 * derived from the knob table and the parameter IDs, so reordering that table moves the expected
 * knobs with it.
 */
#include "PanelTestSupport.h"

#include "editor/PanelTables.h"

#include <vector>

namespace
{

// The component ID wins over the name; a child with neither yields an empty string, which still
// takes a place in the list.
juce::String identify (juce::Component& c)
{
    if (dynamic_cast<juce::TooltipWindow*> (&c) != nullptr)
        return "tooltip window";
    return c.getComponentID().isNotEmpty() ? c.getComponentID() : c.getName();
}

class PanelStacking : public pg::test::PanelTest
{
};

} // namespace

// The pages are built one after the other, but their controls lie in the
// panel's stacking order, back to front: the displays, the knobs in table
// order, the controls in the order of construction, the header buttons, the
// overlays, and the tooltip window, which keeps itself on top.
TEST_F (PanelStacking, ChildrenLieInConstructionOrder)
{
    std::vector<juce::String> expected { "pg-fretboard", "pg-response-plot" };

    for (const auto& knob : pg::ui::knobTable)
        expected.push_back ("pg-" + juce::String (pg::ParameterIds[(size_t) knob.parameter]) + "-control");

    for (const char* id : { "Factory preset", "pg-guitarModel-control", "Previous guitar model", "Next guitar model",
                            "pg-guitarRange-control", "pg-stringCount-control", "String allocation",
                            "pg-polyphony-control", "pg-performance-section-0", "pg-performance-section-1", "Legato",
                            "pg-strumMode-control", "pg-strumTime-control", "pg-strumDynamics-control",
                            "pg-fretless-control" })
        expected.push_back (id);

    // The two kinds alternate, giving sixteen entries: pg-wound0-control, pg-keyswitch-0,
    // pg-wound1-control and so on.
    for (int i = 0; i < 8; ++i)
    {
        expected.push_back ("pg-wound" + juce::String (i) + "-control");
        expected.push_back ("pg-keyswitch-" + juce::String (i));
    }

    for (const char* id : { "Pickup blend", "pg-pickupTypeBridge-control", "pg-pickupTypeNeck-control", "Lock seed",
                            "Random seed", "New seed", "pg-articulationEnabled-control", "pg-stringCharacter-control",
                            "pg-articulationMode-control", "pg-slapVelocity-control", "pg-popVelocity-control",
                            "pg-articulationSplit-control", "pg-techniqueEnabled-control" })
        expected.push_back (id);

    for (int j = 0; j < 6; ++j)
    {
        expected.push_back ("pg-fx-section-" + juce::String (j));
        // Sections 0 to 4 are each followed by their enable control; section 5 adds only itself,
        // so the loop yields eleven entries and never reads the enable table at index 5.
        if (j < 5)
            expected.push_back ("pg-" + juce::String (pg::ParameterIds[(size_t) pg::ui::fxEnableParameters[(size_t) j]])
                                + "-control");
    }

    for (const char* id : { "pg-driveType-control", "pg-modType-control", "Load IR", "Reset IR", "BASIC", "STRING",
                            "PERFORMANCE", "FX & CAB", "About", "pg-audio-output-notice", "pg-preset-browser",
                            "pg-about-panel", "tooltip window" })
        expected.push_back (id);

    std::vector<juce::String> actual;
    // Only direct children are visited, so a control moved into a nested component would drop out
    // of this list.
    for (auto* child : panel().getChildren())
        actual.push_back (identify (*child));

    // Vector equality covers length as well as order, so an extra, missing or repeated child fails
    // too.
    EXPECT_EQ (actual, expected);
}
