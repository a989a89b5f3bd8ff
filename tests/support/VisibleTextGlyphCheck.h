#pragma once

#include "ui/PlacedTextWatcher.h"
#include "ui/TextRuns.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::test
{

// Finds visible texts with a character that has no glyph in the face that
// draws it, so it would show as the missing-glyph box. Each finding reads
// "<component ID or name>: <text>"; none means every text draws.
//
// It walks the component (visible or not) and its visible descendants and checks the texts of
// labels, buttons (their captions translated when the look is the shared
// style), text editors, file lists, the file chooser window's title, tooltips
// (SettableTooltipClient) and alert windows (title and message). The face is chosen as the drawing chooses it:
// under the editor's look (pg::ui::DornLookAndFeel) a text is split into runs
// with the given faces, as the look draws it; under any other look, and in a
// text editor, the whole text is drawn in its font's one face. Tooltips are
// drawn in the look of the tooltip window found in the tree, else in the
// default look.
juce::StringArray findTextsWithoutGlyphs (juce::Component& root, const pg::ui::TextFaceSet& faces);

// The same for every visible window on the desktop: alert windows and the
// framework's own file chooser dialog open there.
juce::StringArray findTextsWithoutGlyphsOnDesktop (const pg::ui::TextFaceSet& faces);

// Whether the typeface has a glyph for the character: the coverage when the
// typeface is one of faces.known, else its outline differs from the outline of
// a code point no face maps (the framework gives a missing character the
// face's box outline instead of reporting it).
bool hasGlyph (const juce::Typeface::Ptr& typeface, juce::juce_wchar character, const pg::ui::TextFaceSet& faces);

// Texts that do not fit the room they are drawn in at their natural width,
// seen while it exists: a line cut short or ended with an ellipsis, squeezed
// sideways (drawn at a horizontal scale below 1), or whose ink (for a laid-out
// paragraph, its line boxes) reaches outside its area by more than half a
// pixel. Each finding reads "<text>: <extent> in <area>" (with " (cut)" and
// " (squeezed to <scale>)").
class TextFitCheck : public pg::ui::PlacedTextWatcher
{
public:
    void textPlaced (const pg::ui::PlacedText& placed) override;

    // The findings so far, one a line; then none.
    juce::String takeFindings();

    int getNumTextsSeen() const noexcept { return seen; }

private:
    juce::StringArray findings;
    int seen = 0;
};

} // namespace pg::test
