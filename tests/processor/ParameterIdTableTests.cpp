/*
 * Compares the processor's parameters with the hand-written reference, row by row: identity, host
 * position, range, default and the JUCE class for its kind, then how writes are clamped and
 * snapped. A second test checks how the engine snapshot turns the raw polyphony item into a number
 * of voices.
 */
#include "ParameterReference.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

using namespace pg;
using namespace pg::test;

// Every parameter, found by its written-out ID at its host position, has the
// kind, name, range, grid, skew and default the instrument promises.
TEST (ParameterIdTable, EveryIdHasItsPositionKindRangeAndDefault)
{
    PvmsProcessor p;
    const auto& params = p.getParameters();
    const auto& rows = parameterReference();
    // Both counts must hold before the loop indexes the two lists together.
    ASSERT_EQ ((int) rows.size(), numParameters);
    ASSERT_EQ (params.size(), numParameters);

    for (int i = 0; i < numParameters; ++i)
    {
        const auto& row = rows[(size_t) i];
        SCOPED_TRACE (row.id);
        auto* byId = p.parameters.getParameter (row.id);
        ASSERT_NE (byId, nullptr);
        EXPECT_EQ (byId, params[i]);
        EXPECT_EQ (byId->getName (100), juce::String (row.name));
        // Read before this row is written but after earlier rows were, so a write that disturbed a
        // later parameter would show here.
        EXPECT_NEAR (p.getParameterValue (row.id), row.defaultValue, parameterTolerance (row.defaultValue));

        const auto& range = byId->getNormalisableRange();
        EXPECT_DOUBLE_EQ (range.start, (float) row.min);
        EXPECT_DOUBLE_EQ (range.end, (float) row.max);
        EXPECT_NEAR (byId->convertFrom0to1 (byId->getDefaultValue()), row.defaultValue, parameterTolerance (row.defaultValue));

        switch (row.kind)
        {
            case Kind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (byId), nullptr);
                // Interval and skew are compared for reals only; the other kinds show their
                // whole-number grid in the write further down.
                EXPECT_FLOAT_EQ (range.interval, (float) row.interval);
                EXPECT_FLOAT_EQ (range.skew, (float) row.skew);
                break;
            case Kind::integer:
                EXPECT_NE (dynamic_cast<juce::AudioParameterInt*> (byId), nullptr);
                break;
            case Kind::toggle:
                EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (byId), nullptr);
                break;
            case Kind::choice:
            {
                auto* choice = dynamic_cast<juce::AudioParameterChoice*> (byId);
                ASSERT_NE (choice, nullptr);
                // For a choice, max is the last item's index: polyphony runs from 0 to 7 and so
                // has eight items.
                EXPECT_EQ (choice->choices.size(), (int) row.max + 1);
                break;
            }
        }

        // Written values are kept inside the range and on its grid.
        p.setParameterValue (row.id, (float) (row.max + 1000.0));
        EXPECT_NEAR (p.getParameterValue (row.id), row.max, parameterTolerance (row.max));
        p.setParameterValue (row.id, (float) (row.min - 1000.0));
        EXPECT_NEAR (p.getParameterValue (row.id), row.min, parameterTolerance (row.min));
        // Six tenths of a step must round up: 0.0006 gives 0.001 on a 0.001 grid, and 0.6 switches
        // a toggle on.
        const double offGrid = row.min + 0.6 * row.interval;
        p.setParameterValue (row.id, (float) offGrid);
        EXPECT_NEAR (p.getParameterValue (row.id), row.min + row.interval, parameterTolerance (row.min + row.interval));
    }
}

// Host data may hold a polyphony item outside the list; the snapshot keeps to
// the list's ends, 1 and 128 voices.
TEST (ParameterSnapshot, PolyphonyOutsideTheItemListKeepsToItsEnds)
{
    PvmsProcessor p;
    const struct
    {
        float raw;
        int voices;
    } rows[] = { { 9.0f, 128 }, { 8.0f, 128 }, { 7.0f, 128 }, { 0.0f, 1 }, { -2.0f, 1 } };
    for (const auto& row : rows)
    {
        // Storing in the raw atomic bypasses the parameter's own clamping, which is how a value
        // outside the list can get in here.
        p.parameters.getRawParameterValue ("polyphony")->store (row.raw);
        EXPECT_EQ (p.makeEngineParameters().polyphony, row.voices) << row.raw;
    }
}
