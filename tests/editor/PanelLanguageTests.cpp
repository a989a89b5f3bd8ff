/*
 * Checks that an editor panel changes its texts and tooltips with the language, that every drawn
 * text has glyphs and room, and that a switch leaves box selections and processor state alone. The
 * fixture switches the language directly and takes pictures of components whose text should
 * change; the tests then walk the page table, switch, show a page and look. Expected wording comes
 * from pg::ui::translate, so what is tested is that the panel applies the translations, not that
 * they are right. One panel serves a whole test, so each overlay opened in a loop is closed again
 * before the next round.
 */
#include "PanelTestSupport.h"

#include "editor/DornChoice.h"
#include "editor/PanelTables.h"
#include "VisibleTextGlyphCheck.h"

#include <map>

namespace
{

using pg::test::PanelTest;
using pg::ui::UiLanguage;

// The three arguments of showPage. In the table below, subTab is nonzero only on tab 2 and section
// only on tab 3.
struct PageState
{
    int tab, subTab, section;
};

// Tab 2 contributes two sub-tabs and tab 3 six sections, ten states in all. A new page has to be
// added here, or the tests that loop over this table pass without visiting it.
const PageState allPages[] { { 0, 0, 0 }, { 1, 0, 0 }, { 2, 0, 0 }, { 2, 1, 0 }, { 3, 0, 0 },
                             { 3, 0, 1 }, { 3, 0, 2 }, { 3, 0, 3 }, { 3, 0, 4 }, { 3, 0, 5 } };

class PanelLanguage : public PanelTest
{
protected:
    void switchLanguage (UiLanguage language)
    {
        // The look gets the language before the handler runs, so anything the handler asks of the
        // look is already answered in the new language.
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);
    }

    // The English text a component shows, or nothing when it shows none of its own.
    static juce::String englishTextOf (juce::Component& c)
    {
        // The specific types are tried before juce::Button and juce::ComboBox, so a component that
        // is also one of those is still judged by the earlier rule.
        if (dynamic_cast<pg::ui::AboutButton*> (&c) != nullptr)
            return {}; // an invisible hot spot
        // A name such as "Decay control" gives "Decay"; a name without the suffix comes back
        // whole.
        if (dynamic_cast<pg::ui::DornKnob*> (&c) != nullptr || dynamic_cast<pg::ui::DornReadout*> (&c) != nullptr)
            return c.getName().upToLastOccurrenceOf (" control", false, false);
        if (dynamic_cast<pg::ui::NavigationButton*> (&c) != nullptr || dynamic_cast<pg::ui::SectionTab*> (&c) != nullptr)
            return c.getName();
        // Button and box texts are what the component holds at the moment, so this gives English
        // only while the panel itself is in English.
        if (auto* button = dynamic_cast<juce::Button*> (&c))
            return button->getButtonText();
        if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
            return box->getText();
        return {};
    }

    // Snapshots of the visible components whose text has a translation of its own.
    std::map<juce::Component*, juce::Image> translatableSnapshots (UiLanguage language)
    {
        // Keyed by component address, so a picture can be compared with the same component after
        // the switch. Only direct children of the panel are considered.
        std::map<juce::Component*, juce::Image> shots;

        for (auto* child : panel().getChildren())
        {
            if (! child->isVisible())
                continue;

            const auto english = englishTextOf (*child);
            // Only the part after the last " / " is looked up: "A / B" is translated as "B", and a
            // text without the separator is used whole.
            const auto translated = pg::ui::translate (english.fromLastOccurrenceOf (" / ", false, false), language);

            // Texts without a Latin letter, such as plain numbers, are skipped, and so are those
            // whose translation equals the source: both may rightly draw the same in either
            // language.
            if (english.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz")
                && translated != english.fromLastOccurrenceOf (" / ", false, false))
                shots[child] = pg::test::snapshot (*child);
        }

        return shots;
    }
};

// Every visible text of every page draws differently once the interface is in
// Chinese or Japanese: no caption, item, button or tab is left in English.
TEST_F (PanelLanguage, EveryVisibleTextIsTranslated)
{
    for (const auto language : { UiLanguage::simplifiedChinese, UiLanguage::japanese })
        for (const auto& page : allPages)
        {
            SCOPED_TRACE (juce::String ((int) language) + " page " + juce::String (page.tab) + "/"
                          + juce::String (page.subTab) + "/" + juce::String (page.section));
            // The previous round left the panel in another language, so the reference pictures
            // need a return to English first.
            switchLanguage (UiLanguage::english);
            showPage (page.tab, page.subTab, page.section);
            const auto english = translatableSnapshots (language);
            // With an empty map the comparison loop below would pass without comparing anything.
            EXPECT_FALSE (english.empty());

            switchLanguage (language);
            showPage (page.tab, page.subTab, page.section);

            for (const auto& [component, image] : english)
                EXPECT_FALSE (pg::test::sameImage (image, pg::test::snapshot (*component)))
                    << component->getName() << " still shows " << englishTextOf (*component);
        }
}

// Every character of every visible text and tooltip, on every page and with
// the overlays open, has a glyph in the face that draws it, in all three languages.
TEST_F (PanelLanguage, EveryVisibleTextHasItsGlyphs)
{
    const auto& faces = panel().getEditorLook().getTextFaces();

    for (const auto language : { UiLanguage::english, UiLanguage::simplifiedChinese, UiLanguage::japanese })
    {
        switchLanguage (language);

        for (const auto& page : allPages)
        {
            showPage (page.tab, page.subTab, page.section);
            // The texts are joined into one string so that a failure prints each of them.
            EXPECT_EQ (pg::test::findTextsWithoutGlyphs (panel(), faces).joinIntoString ("\n"), "")
                << (int) language << " page " << page.tab << "/" << page.subTab << "/" << page.section;
        }

        // The overlays do not depend on the page, so they are checked once per language, one
        // closed before the other opens.
        panel().onFactoryPresetClicked();
        EXPECT_EQ (pg::test::findTextsWithoutGlyphs (panel(), faces).joinIntoString ("\n"), "") << (int) language;
        panel().onBrowserClosed();
        panel().onAboutClicked();
        EXPECT_EQ (pg::test::findTextsWithoutGlyphs (panel(), faces).joinIntoString ("\n"), "") << (int) language;
        panel().getAboutPanel().hide();
    }
}

// No text outgrows its room in any language: every page with its boxes'
// open menus and its tooltips, the preset browser and the About panel. The
// check sees each text as the drawing helpers place it.
TEST_F (PanelLanguage, EveryTextFitsItsRoom)
{
    auto& look = panel().getEditorLook();

    for (const auto language : { UiLanguage::english, UiLanguage::simplifiedChinese, UiLanguage::japanese })
    {
        switchLanguage (language);

        for (const auto& page : allPages)
        {
            SCOPED_TRACE (juce::String ((int) language) + " page " + juce::String (page.tab) + "/"
                          + juce::String (page.subTab) + "/" + juce::String (page.section));
            showPage (page.tab, page.subTab, page.section);

            // The check has to exist before the drawing starts, because it gathers the texts while
            // they are drawn.
            pg::test::TextFitCheck check;
            pg::test::snapshot (panel());
            // Shows that the check really saw the page drawn; without this, an empty list of
            // findings would prove nothing.
            EXPECT_GT (check.getNumTextsSeen(), 10);
            EXPECT_EQ (check.takeFindings(), "");

            for (auto& [box, items] : panel().getRegisteredChoices())
            {
                auto* choice = dynamic_cast<pg::ui::DornChoice*> (box);
                // The registered choices include boxes of other pages, which are not showing now.
                if (choice == nullptr || ! choice->isShowing())
                    continue;

                choice->showPopup();
                if (auto* menu = choice->getMenu())
                {
                    // Moves the opening animation straight to its end, so the menu is drawn fully
                    // open without waiting.
                    menu->advanceAnimation (menu->getAnimationStartMs() + pg::ui::ChoiceMenu::animationMs);
                    pg::test::snapshot (*menu);
                }
                choice->showPopup(); // closes it again
                EXPECT_EQ (check.takeFindings(), "") << box->getName() << "'s menu";
            }

            pg::test::forEachComponent (panel(), [&] (juce::Component& c)
            {
                auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c);
                if (client == nullptr || client->getTooltip().isEmpty() || ! c.isShowing())
                    return;

                // Only the width and height of the result are used, so the empty pointer position
                // and the assumed screen area merely give the layout something to work in.
                const auto bounds = look.getTooltipBounds (client->getTooltip(), {}, { 0, 0, 1280, 1024 });
                pg::test::drawInto (bounds.getWidth(), bounds.getHeight(), [&] (juce::Graphics& g)
                { look.drawTooltip (g, client->getTooltip(), bounds.getWidth(), bounds.getHeight()); });
                EXPECT_EQ (check.takeFindings(), "") << c.getName() << "'s tooltip";
            });
        }

        pg::test::TextFitCheck check;
        panel().onFactoryPresetClicked();
        pg::test::snapshot (panel());
        EXPECT_EQ (check.takeFindings(), "") << (int) language << " preset browser";
        panel().onBrowserClosed();
        panel().onAboutClicked();
        pg::test::snapshot (panel());
        EXPECT_EQ (check.takeFindings(), "") << (int) language << " About";
        panel().getAboutPanel().hide();
    }
}

// Every tooltip keeps its English text in "pgTooltipEnglish"; a language
// switch translates it (knob tooltips in their three pieces), and English
// comes back exactly.
TEST_F (PanelLanguage, TooltipsTranslateAndComeBackExactly)
{
    std::map<juce::Component*, juce::String> englishTips;
    pg::test::forEachComponent (panel(), [&] (juce::Component& c)
    {
        // A box makes its label anew on every language switch; the box itself is
        // checked. The About panel translates its own texts and has its own tests.
        if (dynamic_cast<juce::ComboBox*> (c.getParentComponent()) != nullptr
            || panel().getAboutPanel().isParentOf (&c))
            return;

        if (auto* client = dynamic_cast<juce::SettableTooltipClient*> (&c); client != nullptr && client->getTooltip().isNotEmpty())
        {
            EXPECT_EQ (c.getProperties()["pgTooltipEnglish"].toString(), client->getTooltip()) << c.getName();
            englishTips[&c] = client->getTooltip();
        }
    });
    // The check comes first because operator[] on the next line would add an empty entry for a
    // missing key.
    ASSERT_TRUE (englishTips.count (&control ("pg-strumMode-control")));
    EXPECT_EQ (englishTips[&control ("pg-strumMode-control")], pg::ui::toggleTable[pg::ui::strumToggleIndex].tooltip);

    switchLanguage (UiLanguage::japanese);
    auto* delayValue = &control ("pg-delayMs-value");
    const auto tip = [] (juce::Component* c) { return dynamic_cast<juce::SettableTooltipClient*> (c)->getTooltip(); };
    // The description, the double-click hint and the units hint are each translated alone, then
    // joined with single spaces.
    EXPECT_EQ (tip (delayValue), pg::ui::translate ("Delay time in milliseconds.", UiLanguage::japanese) + " "
                                     + pg::ui::translate (pg::ui::doubleClickText, UiLanguage::japanese) + " "
                                     + pg::ui::translate (pg::ui::unitsText, UiLanguage::japanese));

    for (const auto& [component, english] : englishTips)
    {
        EXPECT_NE (tip (component), english) << component->getName();
        // The property must stay English while the tooltip changes, since it is the source for
        // every later switch.
        EXPECT_EQ (component->getProperties()["pgTooltipEnglish"].toString(), english) << component->getName();
    }

    switchLanguage (UiLanguage::english);
    for (const auto& [component, english] : englishTips)
        EXPECT_EQ (tip (component), english) << component->getName();

    // The boxes' labels carry their box's tooltip (the label takes the pointer first).
    for (auto& [box, items] : panel().getRegisteredChoices())
    {
        // By now the language has switched twice, so these labels are the ones made by the latest
        // switch, not those the boxes began with.
        for (auto* child : box->getChildren())
        {
            if (auto* label = dynamic_cast<juce::Label*> (child))
            {
                EXPECT_EQ (label->getTooltip(), box->getTooltip()) << box->getName();
            }
        }
    }
}

// Re-adding the translated items keeps every box's selection and every parameter.
TEST_F (PanelLanguage, SwitchingKeepsEveryBoxSelection)
{
    // None of these values is zero, so a box that falls back to its first item is likely to show
    // up below.
    setParameter ("stringCount", 7.0f);
    setParameter ("allocationMode", 2.0f);
    setParameter ("polyphony", 6.0f);
    setParameter ("pickupTypeBridge", 6.0f);
    setParameter ("pickupTypeNeck", 3.0f);
    setParameter ("stringCharacter", 1.0f);
    setParameter ("articulationMode", 1.0f);
    setParameter ("driveType", 2.0f);
    setParameter ("modType", 3.0f);
    processor->selectGuitarModel (4);
    panel().refreshFromParameters();

    std::vector<int> selected;
    for (auto& [box, items] : panel().getRegisteredChoices())
    {
        EXPECT_EQ (box->getNumItems(), items.size()) << box->getName();
        // Stored by position, which relies on getRegisteredChoices keeping its order across
        // switches.
        selected.push_back (box->getSelectedId());
    }
    juce::MemoryBlock before;
    processor->getStateInformation (before);

    // English comes last, so the round trip is covered and the final check can compare an English
    // item text.
    for (const auto language : { UiLanguage::simplifiedChinese, UiLanguage::japanese, UiLanguage::english })
    {
        switchLanguage (language);
        for (size_t i = 0; i < selected.size(); ++i)
        {
            auto* box = panel().getRegisteredChoices()[i].first;
            EXPECT_EQ (box->getSelectedId(), selected[i]) << box->getName();
            EXPECT_EQ (box->getNumItems(), panel().getRegisteredChoices()[i].second.size()) << box->getName();
        }

        juce::MemoryBlock after;
        processor->getStateInformation (after);
        // Comparing the whole state also catches a box that writes to its parameter while its
        // items are being replaced.
        EXPECT_EQ (after, before);
    }

    EXPECT_EQ (choiceBox ("pg-guitarModel-control").getText(), "J-Bass");
}

} // namespace
