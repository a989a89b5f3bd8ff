#include "ui/TextRuns.h"

#include <gtest/gtest.h>

namespace
{

juce::AttributedString plain (const juce::String& paragraph, const juce::Font& font)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.append (paragraph, font, juce::Colours::white);
    return attributed;
}

} // namespace

// Paragraphs stack as one layout of the whole text: each line's and run's
// character range counts from the start of the text the paragraphs came from
// (one newline between them), a blank line takes the given height, and the gap
// follows every paragraph.
TEST (ParagraphLayout, StacksParagraphsAsOneText)
{
    const juce::Font font (15.0f);
    const juce::StringArray paragraphs { "One two", "", "Three" };
    constexpr float emptyHeight = 17.0f, gap = 3.0f;
    std::vector<int> offsets;

    juce::TextLayout layout;
    pg::ui::layOutParagraphs (layout, paragraphs, 300.0f, emptyHeight, gap,
                              [&] (const juce::String& paragraph, int offset)
    {
        offsets.push_back (offset);
        return plain (paragraph, font);
    });

    EXPECT_EQ (offsets, (std::vector<int> { 0, 9 })); // "One two" + newline, the blank line + newline
    ASSERT_EQ (layout.getNumLines(), 2);

    juce::TextLayout first;
    first.createLayout (plain ("One two", font), 300.0f, 1.0e7f);
    pg::ui::alignRunBaselines (first);

    const auto& one = layout.getLine (0);
    const auto& three = layout.getLine (1);
    EXPECT_EQ (one.stringRange, juce::Range<int> (0, 7));
    EXPECT_EQ (three.stringRange, juce::Range<int> (9, 14));
    ASSERT_GT (three.runs.size(), 0);
    EXPECT_EQ (three.runs.getFirst()->stringRange.getStart(), 9);
    EXPECT_FLOAT_EQ (one.lineOrigin.y, first.getLine (0).lineOrigin.y);
    EXPECT_FLOAT_EQ (three.lineOrigin.y - one.lineOrigin.y, first.getHeight() + gap + emptyHeight + gap);
    EXPECT_FLOAT_EQ (layout.getHeight(), three.lineOrigin.y + three.descent);
}
