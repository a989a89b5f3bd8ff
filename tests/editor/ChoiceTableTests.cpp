// Each choice box of the panel against the parameter it shows: as many items,
// and the parameter's own texts wherever the box does not word them its own way.
#include "editor/PanelTables.h"
#include "processor/ParameterIds.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using namespace pg;
using namespace pg::ui;

struct BoxRow
{
    ChoiceIndex box;
    param::Index parameter; // what the box shows: its attachment, or the parameter a profile box loads
    bool ownTexts;          // the box words its items its own way
};

const BoxRow boxRows[] = {
    { guitarModelBox, param::guitarModel, true },
    { guitarTypeBox, param::guitarRange, false },
    { stringCountBox, param::stringCount, false },
    { allocationBox, param::allocationMode, true },
    { polyphonyBox, param::polyphony, false },
    { bridgePickupBox, param::pickupTypeBridge, false },
    { neckPickupBox, param::pickupTypeNeck, false },
    { stringCharacterBox, param::stringCharacter, false },
    { articulationModeBox, param::articulationMode, false },
    { driveTypeBox, param::driveType, false },
    { modTypeBox, param::modType, false },
};
static_assert (std::size (boxRows) == numChoiceBoxes, "a row for every choice box");

// The parameter's items: a choice's texts, an int's values.
std::vector<juce::String> itemsOf (juce::RangedAudioParameter& parameter)
{
    std::vector<juce::String> items;
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter))
        for (const auto& text : choice->choices)
            items.push_back (text);
    else if (auto* integer = dynamic_cast<juce::AudioParameterInt*> (&parameter))
        for (int v = integer->getRange().getStart(); v <= integer->getRange().getEnd(); ++v)
            items.push_back (juce::String (v));
    return items;
}

TEST (ChoiceTable, EveryBoxHasItsParametersItems)
{
    PvmsProcessor processor;
    for (const auto& row : boxRows)
    {
        const auto& entry = choiceTable[(std::size_t) row.box];
        SCOPED_TRACE (entry.name);
        if (entry.parameter != noParameter)
            EXPECT_EQ (entry.parameter, row.parameter);

        auto* parameter = processor.parameters.getParameter (parameterId (row.parameter));
        ASSERT_NE (parameter, nullptr);
        const auto items = itemsOf (*parameter);
        ASSERT_FALSE (items.empty()) << "neither a choice nor an int parameter";
        ASSERT_EQ (entry.items.size(), items.size());
        if (! row.ownTexts)
            for (std::size_t i = 0; i < items.size(); ++i)
                EXPECT_EQ (juce::String (entry.items[i]), items[i]) << i;
    }
}

} // namespace
