/*
 * Searches a component tree for drawn texts whose characters have no glyph, and separately
 * collects texts that do not fit their area. A search builds one Checker, gives it the tooltip
 * window's look, then walks the tree; the component's type selects the check, which works out the
 * text, the font and whether the look splits text into runs. These all end in one routine that
 * asks hasGlyph about each character and adds to a shared list of findings. TextFitCheck stands
 * apart: it is fed one placed text at a time and keeps its findings until they are taken.
 */
#include "VisibleTextGlyphCheck.h"

#include "editor/DornLookAndFeel.h"

namespace pg::test
{
namespace
{

// Gives an empty path when the typeface returns no glyph or a negative index, which hasGlyph reads
// as a missing character.
juce::Path outlineOf (juce::Typeface& typeface, juce::juce_wchar character)
{
    juce::Array<int> glyphs;
    juce::Array<float> offsets;
    typeface.getGlyphPositions (juce::String::charToString (character), glyphs, offsets);

    juce::Path outline;
    // The emptiness test comes first because getFirst() on an empty array returns 0, which would
    // pass as a real glyph index.
    if (! glyphs.isEmpty() && glyphs.getFirst() >= 0)
        typeface.getOutlineForGlyph (glyphs.getFirst(), outline);

    return outline;
}

// A component without a look of its own inherits its parent's, so this judges the look in effect;
// null means some other look draws it.
const pg::ui::DornLookAndFeel* editorLook (juce::Component& component)
{
    return dynamic_cast<const pg::ui::DornLookAndFeel*> (&component.getLookAndFeel());
}

// Holds the faces by reference, so they must outlive the walk. One list serves the whole walk, so
// the same name and text found twice is reported once.
struct Checker
{
    const pg::ui::TextFaceSet& faces;
    juce::LookAndFeel* tooltipLook = nullptr;
    juce::StringArray findings;

    // Records the text when one of its characters lacks a glyph in the face drawing it.
    void check (juce::Component& component, const juce::String& text, const juce::Font& font, bool splitIntoRuns)
    {
        if (text.isEmpty())
            return;

        // Unsplit text becomes a single run in its own font, so the loop below serves both ways of
        // drawing.
        const auto runs = splitIntoRuns ? pg::ui::splitIntoRuns (text, font, &faces)
                                        : std::vector<pg::ui::TextRun> { { text, font } };

        for (const auto& run : runs)
        {
            const auto typeface = run.font.getTypefacePtr();

            for (auto p = run.text.getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();

                // Whitespace has no outline, so the outline test in hasGlyph would report it as
                // missing.
                if (! juce::CharacterFunctions::isWhitespace (c) && ! hasGlyph (typeface, c, faces))
                {
                    const auto id = component.getComponentID().isNotEmpty() ? component.getComponentID()
                                                                            : component.getName();
                    findings.addIfNotAlreadyThere (id + ": " + text);
                    // One missing character is enough: a text with three of them still gives one
                    // finding.
                    return;
                }
            }
        }
    }

    void checkLabel (juce::Label& label)
    {
        // A label being edited shows its editor, and a see-through text is not seen.
        if (label.isBeingEdited() || label.findColour (juce::Label::textColourId).isTransparent())
            return;

        check (label, label.getText(), label.getLookAndFeel().getLabelFont (label), editorLook (label) != nullptr);
    }

    void checkButton (juce::Button& button)
    {
        auto* look = editorLook (button);
        const bool frameworkDrawn = dynamic_cast<juce::TextButton*> (&button) != nullptr
                                    || dynamic_cast<juce::ToggleButton*> (&button) != nullptr;

        // The editor's look and the interface's own buttons translate the caption and draw it run by run.
        if (look != nullptr || ! frameworkDrawn)
        {
            const auto* style = dynamic_cast<const pg::ui::Style*> (&button.getLookAndFeel());
            const auto caption = style != nullptr ? style->translate (button.getButtonText()) : button.getButtonText();
            check (button, caption, style != nullptr ? style->getFont (2, 13.0f) : juce::Font (13.0f), true);
            return;
        }

        auto* textButton = dynamic_cast<juce::TextButton*> (&button);
        // Only a toggle button takes the second font: a height of 16 gives 12, while 24 would give
        // 18 and is held at 15.
        const auto font = textButton != nullptr ? button.getLookAndFeel().getTextButtonFont (*textButton, button.getHeight())
                                                : juce::Font (juce::jmin (15.0f, (float) button.getHeight() * 0.75f));
        check (button, button.getButtonText(), font, false);
    }

    // Uses the tooltip window's look, not the component's, as that window draws the tip. An empty
    // tip drops out in check().
    void checkTooltip (juce::Component& component)
    {
        auto* client = dynamic_cast<juce::TooltipClient*> (&component);

        if (client == nullptr)
            return;

        auto& look = tooltipLook != nullptr ? *tooltipLook : juce::LookAndFeel::getDefaultLookAndFeel();
        auto* editor = dynamic_cast<pg::ui::DornLookAndFeel*> (&look);
        check (component, client->getTooltip(), editor != nullptr ? editor->getFont (2, 13.0f) : juce::Font (13.0f, juce::Font::bold),
               editor != nullptr);
    }

    void checkAlert (juce::AlertWindow& alert)
    {
        auto& look = alert.getLookAndFeel();
        const bool runs = editorLook (alert) != nullptr;
        const auto title = alert.getName();
        const auto description = alert.getDescription();

        check (alert, title, look.getAlertWindowTitleFont(), runs);

        // The message is taken from the description, behind the title and ". ": for "Save" and
        // "Save. Disk full" the cut is at 6, leaving "Disk full".
        if (description.startsWith (title + ". "))
            check (alert, description.substring (title.length() + 2).trim(), look.getAlertWindowMessageFont(), runs);
    }

    // The chooser window shows its title in its header, in the look's header text.
    void checkChooserTitle (juce::Component& window)
    {
        auto* look = editorLook (window);
        check (window, window.getName(), look != nullptr ? look->getFont (0, 17.0f) : juce::Font (17.0f, juce::Font::bold),
               look != nullptr);
    }

    void checkFileList (juce::Component& component, juce::DirectoryContentsDisplayComponent& list)
    {
        auto* look = editorLook (component);
        auto* box = dynamic_cast<juce::ListBox*> (&component);
        // A list that is not a ListBox has no row height to ask for; 22 gives it a font height of
        // 15.4.
        const float rowHeight = box != nullptr ? (float) box->getRowHeight() : 22.0f;
        const auto font = look != nullptr ? look->getFont (2, rowHeight * 0.7f) : juce::Font (rowHeight * 0.7f);

        // A background thread fills the list, so this covers the names found by the time of the
        // walk.
        for (int i = 0; i < list.directoryContentsList.getNumFiles(); ++i)
            check (component, list.directoryContentsList.getFile (i).getFileName(), font, look != nullptr);
    }

    // The root is checked whether or not it is visible itself, its children when they are.
    void walk (juce::Component& component, bool isRoot = false)
    {
        if (! component.isVisible() && ! isRoot)
            return;

        if (auto* label = dynamic_cast<juce::Label*> (&component))
            checkLabel (*label);
        else if (auto* button = dynamic_cast<juce::Button*> (&component))
            checkButton (*button);
        else if (auto* editor = dynamic_cast<juce::TextEditor*> (&component))
        {
            // A password field draws its substitute character, not its text, so it is left out.
            if (editor->getPasswordCharacter() == 0)
                check (*editor, editor->isEmpty() ? editor->getTextToShowWhenEmpty() : editor->getText(), editor->getFont(), false);
        }
        else if (auto* alert = dynamic_cast<juce::AlertWindow*> (&component))
            checkAlert (*alert);
        else if (dynamic_cast<juce::FileChooserDialogBox*> (&component) != nullptr)
            checkChooserTitle (component);

        // Kept outside the chain above because this type is a mixin beside Component, not a kind
        // of component.
        if (auto* list = dynamic_cast<juce::DirectoryContentsDisplayComponent*> (&component))
            checkFileList (component, *list);

        checkTooltip (component);

        // This also reaches the editor of a label being edited, which is the label's child.
        for (auto* child : component.getChildren())
            walk (*child);
    }
};

// Ignores visibility, since a tooltip window is hidden while no tip is showing.
juce::TooltipWindow* findTooltipWindow (juce::Component& component)
{
    if (auto* window = dynamic_cast<juce::TooltipWindow*> (&component))
        return window;

    for (auto* child : component.getChildren())
        if (auto* window = findTooltipWindow (*child))
            return window;

    return nullptr;
}

} // namespace

bool hasGlyph (const juce::Typeface::Ptr& typeface, juce::juce_wchar character, const pg::ui::TextFaceSet& faces)
{
    if (typeface == nullptr)
        return false;

    // A known face without coverage data falls through to the outline comparison.
    for (const auto& face : faces.known)
        if (face.typeface == typeface && face.coverage != nullptr)
            return face.coverage->covers (character);

    const auto outline = outlineOf (*typeface, character);
    return ! outline.isEmpty() && outline != outlineOf (*typeface, 0xffff);
}

juce::StringArray findTextsWithoutGlyphs (juce::Component& root, const pg::ui::TextFaceSet& faces)
{
    Checker checker { faces };
    auto* tooltipWindow = findTooltipWindow (root);
    // Must be set before the walk; null makes checkTooltip use the default look.
    checker.tooltipLook = tooltipWindow != nullptr ? &tooltipWindow->getLookAndFeel() : nullptr;
    checker.walk (root, true);
    return checker.findings;
}

// Duplicates are dropped within a window only, so two windows showing the same bad text give two
// findings.
juce::StringArray findTextsWithoutGlyphsOnDesktop (const pg::ui::TextFaceSet& faces)
{
    juce::StringArray findings;
    auto& desktop = juce::Desktop::getInstance();

    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window != nullptr && window->isVisible())
            findings.addArray (findTextsWithoutGlyphs (*window, faces));

    return findings;
}

void TextFitCheck::textPlaced (const pg::ui::PlacedText& placed)
{
    // Counted before the blank test, so blank texts count as seen too.
    ++seen;
    constexpr float tolerance = 0.5f;

    if (placed.text.trim().isEmpty())
        return;

    const bool squeezed = placed.horizontalScale < 1.0f;

    // Cutting or squeezing can make a text fit its area, so both are tested apart from the extent.
    // An overhang of 0.4 passes, 0.6 is reported.
    if (placed.shortened || squeezed || ! placed.area.expanded (tolerance).contains (placed.extent))
        findings.addIfNotAlreadyThere (placed.text + ": " + placed.extent.toString() + " in " + placed.area.toString()
                                       + (placed.shortened ? " (cut)" : "")
                                       + (squeezed ? " (squeezed to " + juce::String (placed.horizontalScale, 3) + ")" : ""));
}

// Clearing lets the same text be reported again later; the count of texts seen carries on.
juce::String TextFitCheck::takeFindings()
{
    const auto text = findings.joinIntoString ("\n");
    findings.clear();
    return text;
}

} // namespace pg::test
