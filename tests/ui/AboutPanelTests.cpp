/*
 * Drives the About panel by calling its mouse, key and button handlers, and checks what it shows,
 * stores and reports. The fixture shows a panel at half the design size of 1000 by 660, so one
 * pixel is two design units, and its callbacks record opened links, closings, credit changes and
 * language changes. Positions come from the layout in design units and are turned into pixels by
 * fromDesign. Tests that read drawn pixels first resize the panel to full size, where both units
 * agree.
 */
#include "ui/AboutPanel.h"
#include "ui/LanguageSetting.h"
#include "ui/Style.h"
#include "ui/TextRuns.h"
#include "ui/Translations.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using pg::ui::AboutPanel;
using pg::ui::UiLanguage;

// A panel over a style whose settings file lives in a scratch folder, with the
// browser launcher replaced by a recorder and every callback counted.
class AboutPanelTest : public ::testing::Test
{
protected:
    AboutPanelTest()
    {
        // Comes first, so that the style and the panel work with the scratch folder and the user's
        // own settings stay untouched.
        pg::ui::setUiSettingsBaseFolder (base.getFile());
        style = std::make_unique<pg::ui::Style>();
        panel = std::make_unique<AboutPanel> (*style, "VST3");
        panel->launchLink = [this] (const juce::URL& url) { launched.push_back (url.toString (false)); };
        panel->onClose = [this] { ++closes; };
        panel->onSecretVisibilityChanged = [this] (bool v) { secretEvents.push_back (v); };
        panel->onLanguageChanged = [this] (UiLanguage l) { languageEvents.push_back (l); };
        panel->setSize (width, height);
        panel->show();
    }

    ~AboutPanelTest() override
    {
        // The panel was built on a reference to the style, so it goes first. The settings folder
        // is reset last, when neither is left to use it.
        panel.reset();
        style.reset();
        pg::ui::setUiSettingsBaseFolder ({});
    }

    // Keeps width and height in step with the panel. fromDesign scales by them, so resizing the
    // panel directly would send clicks to the wrong places.
    void resize (int w, int h)
    {
        width = w;
        height = h;
        panel->setSize (w, h);
    }

    juce::Point<float> fromDesign (juce::Point<float> design) const
    {
        // At 500 by 330 both factors are 0.5: (64, 85) becomes (32, 42.5).
        return { design.x * (float) width / 1000.0f, design.y * (float) height / 660.0f };
    }

    juce::MouseEvent event (juce::Point<float> pixel, juce::ModifierKeys mods, bool dragged = false,
                            juce::Point<float> downAt = {}) const
    {
        const auto now = juce::Time::getCurrentTime();
        // The panel is the event's component, so positions are relative to it. The last argument
        // is the framework's own verdict that the mouse was dragged, which here the test decides.
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), pixel, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                 0.0f, panel.get(), panel.get(), now, downAt, now, 1, dragged);
    }

    void press (juce::Point<float> pixel, bool left = true)
    {
        panel->mouseDown (event (pixel, left ? juce::ModifierKeys::leftButtonModifier
                                             : juce::ModifierKeys::rightButtonModifier, false, pixel));
        lastPress = pixel;
    }

    // With frameworkDrag false the panel has just the distance to go by, which lets a test tell
    // its movement limit from the framework's drag flag.
    void drag (juce::Point<float> pixel, bool frameworkDrag = false)
    {
        panel->mouseDrag (event (pixel, juce::ModifierKeys::leftButtonModifier, frameworkDrag, lastPress));
    }

    void release (juce::Point<float> pixel, bool frameworkDrag = false)
    {
        // The release carries no button, so the panel has to know from the press which one it was.
        panel->mouseUp (event (pixel, {}, frameworkDrag, lastPress));
    }

    void click (juce::Point<float> pixel, bool left = true)
    {
        press (pixel, left);
        release (pixel);
    }

    // The centre of the first link box with this URL, in pixels; the panel lays its paragraphs out on show.
    juce::Point<float> linkCentre (const juce::String& url) const
    {
        for (const auto& paragraph : panel->getContent().layout.getParagraphs())
            for (const auto& box : paragraph.linkBoxes)
                if (box.url == url)
                    return fromDesign (box.area.getCentre());

        ADD_FAILURE() << "no link box for " << url;
        return {};
    }

    bool secretShown() const { return (bool) panel->getProperties()["pgAboutSecretVisible"]; }

    juce::Button& languageButton (int index)
    {
        // The index is 0 for English, 1 for Chinese and 2 for Japanese; another value finds no
        // button and would dereference null.
        return *dynamic_cast<juce::Button*> (panel->getContent().languageSelector.findChildWithID ("pg-language-" + juce::String (index)));
    }

    juce::Image snapshot() { return panel->createComponentSnapshot (panel->getLocalBounds(), true, 1.0f); }

    pg::test::ScratchFolder base;
    std::unique_ptr<pg::ui::Style> style;
    std::unique_ptr<AboutPanel> panel;
    int width = 500, height = 330;
    juce::Point<float> lastPress;

    std::vector<juce::String> launched;
    int closes = 0;
    std::vector<bool> secretEvents;
    std::vector<UiLanguage> languageEvents;

    // Both links have boxes in the English paragraphs, so a test can press on one and release on
    // the other.
    static constexpr const char* supportUrl = "https://vorsik-tonefield.example/support";
    static constexpr const char* designerUrl = "https://video.example/channel/4815162342";
};

TEST_F (AboutPanelTest, ConstructedHiddenWithItsIdentityAndChildren)
{
    pg::ui::Style freshStyle;
    AboutPanel fresh (freshStyle);

    EXPECT_EQ (fresh.getName(), "About Palvern Guitar");
    EXPECT_EQ (fresh.getComponentID(), "pg-about-panel");
    EXPECT_FALSE (fresh.isVisible());
    EXPECT_TRUE (fresh.isOpaque());
    EXPECT_TRUE (fresh.getWantsKeyboardFocus());
    // An absent property would also read as false, so its presence is checked first.
    ASSERT_TRUE (fresh.getProperties().contains ("pgAboutSecretVisible"));
    EXPECT_FALSE ((bool) fresh.getProperties()["pgAboutSecretVisible"]);

    const char* const texts[] = { "EN", "\xe4\xb8\xad", "\xe6\x97\xa5" };
    auto& selector = fresh.getContent().languageSelector;
    EXPECT_EQ (selector.getParentComponent(), &fresh);
    for (int i = 0; i < 3; ++i)
    {
        auto* button = dynamic_cast<juce::Button*> (selector.findChildWithID ("pg-language-" + juce::String (i)));
        ASSERT_NE (button, nullptr) << i;
        EXPECT_EQ (button->getButtonText(), juce::String::fromUTF8 (texts[i]));
        EXPECT_EQ (button->getToggleState(), i == 0);
    }

    auto* close = dynamic_cast<juce::Button*> (fresh.findChildWithID ("pg-close-about"));
    ASSERT_NE (close, nullptr);
    EXPECT_EQ (close->getName(), "Close About");
    EXPECT_EQ (close->getButtonText(), "Close About");
}

TEST_F (AboutPanelTest, HeaderChildrenScaleWithTiesToEven)
{
    // The language buttons are 25 high at full size. Half of that is 12.5, which goes to the even
    // 12, where rounding halves up would give 13.
    EXPECT_EQ (panel->getContent().languageSelector.getBounds(), juce::Rectangle<int> (402, 8, 58, 12));
    EXPECT_EQ (panel->findChildWithID ("pg-close-about")->getBounds(), juce::Rectangle<int> (467, 0, 33, 29));

    resize (1000, 660);
    // The edges are those of 116 * i / 3 rounded down: 0, 38, 77 and 116. The widths are their
    // differences, 38, 39 and 39, so the buttons meet without a gap.
    const int expected[3][2] = { { 0, 38 }, { 38, 39 }, { 77, 39 } };
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ (languageButton (i).getX(), expected[i][0]) << i;
        EXPECT_EQ (languageButton (i).getWidth(), expected[i][1]) << i;
        EXPECT_EQ (languageButton (i).getHeight(), 25) << i;
    }
}

TEST_F (AboutPanelTest, PlatformLineNamesSystemAndWrapper)
{
    EXPECT_EQ (panel->getContent().platformText,
               pg::ui::getOperatingSystemName (juce::SystemStats::getOperatingSystemType()) + " / VST3");
    EXPECT_EQ (pg::ui::makePlatformText (juce::SystemStats::Windows11, "Standalone"), "Windows 11 / Standalone");
    EXPECT_EQ (pg::ui::makePlatformText (juce::SystemStats::Linux, "VST3"), "Linux / VST3");
    EXPECT_EQ (pg::ui::getOperatingSystemName (juce::SystemStats::Android), "Unknown OS");
    EXPECT_EQ (pg::ui::getWrapperName (juce::AudioProcessor::wrapperType_VST3), "VST3");
    EXPECT_EQ (pg::ui::getWrapperName (juce::AudioProcessor::wrapperType_Standalone), "Standalone");
    EXPECT_EQ (pg::ui::getWrapperName (juce::AudioProcessor::wrapperType_AudioUnit), "AU");

    // The line is drawn: its rectangle (64, 236, 280, 24) carries ink only with a text to show.
    resize (1000, 660);
    // Counts pixels that differ from the page's background. The build value above ends at y 226
    // and the credit line below starts at 280, so no other element's rectangle reaches into rows
    // 236 to 259 here.
    auto inkIn = [this] (const juce::String& platform)
    {
        panel->setBuildInfo ("0.12.0", "", platform);
        const auto image = snapshot();
        int ink = 0;
        for (int y = 236; y < 260; ++y)
            for (int x = 64; x < 344; ++x)
                ink += image.getPixelAt (x, y).getARGB() != 0xff242831u;
        return ink;
    };
    // Zero without a text shows that the ink counted next comes from the platform line.
    EXPECT_EQ (inkIn (""), 0);
    EXPECT_GT (inkIn ("Linux / VST3"), 20);
}

TEST_F (AboutPanelTest, WordmarkAreaAndClickCloses)
{
    auto& content = panel->getContent();
    // At half size (129, 28) is design (258, 56), and (130, 29) is (260, 58), already outside the
    // area.
    panel->mouseMove (event ({ 129.0f, 28.0f }, {}));
    EXPECT_TRUE (content.hoverWordmark);
    panel->mouseMove (event ({ 130.0f, 29.0f }, {}));
    EXPECT_FALSE (content.hoverWordmark);

    click ({ 50.0f, 10.0f });
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (closes, 1);
}

TEST_F (AboutPanelTest, MovedOrAbandonedWordmarkPressDoesNotClose)
{
    // 3 pixels at half size are 6 design units, even when released back at the press point.
    press ({ 50.0f, 10.0f });
    // Going 6 units away spoils the press for good; coming back does not restore it.
    drag ({ 53.0f, 10.0f });
    release ({ 50.0f, 10.0f });
    EXPECT_TRUE (panel->isVisible());

    // A drag the framework reports, however short.
    press ({ 50.0f, 10.0f });
    // 2 units are under the limit, so it is the flag that rejects this press.
    drag ({ 51.0f, 10.0f }, true);
    release ({ 50.0f, 10.0f }, true);
    EXPECT_TRUE (panel->isVisible());

    // Leaving the panel during the press.
    press ({ 50.0f, 10.0f });
    // The button is still down at the exit, and the release back inside must not revive the press.
    panel->mouseExit (event ({ -5.0f, 10.0f }, juce::ModifierKeys::leftButtonModifier));
    release ({ 50.0f, 10.0f });
    EXPECT_TRUE (panel->isVisible());

    // A release 5.9 design units away is still a click.
    press ({ 50.0f, 10.0f });
    // 2.95 pixels are 5.9 units, just under 6. That it closes also shows that the three spoiled
    // presses left nothing behind.
    release ({ 52.95f, 10.0f });
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (closes, 1);
}

TEST_F (AboutPanelTest, SeventhVersionClickRevealsCreditUntilShownAgain)
{
    const auto version = fromDesign (panel->getContent().getVersionBounds().getCentre());
    ASSERT_FALSE (panel->getContent().getVersionBounds().isEmpty());

    for (int i = 0; i < 6; ++i)
        click (version);
    EXPECT_FALSE (secretShown());
    EXPECT_TRUE (secretEvents.empty());

    // A moved press does not count.
    press (version);
    // 3.5 pixels are 7 units. The version's rectangle is 25 units high, so the release is still
    // 12.5 - 7 = 5.5 units inside it: the movement rejects the press, not the place.
    release (version + juce::Point<float> (0.0f, 3.5f));
    EXPECT_FALSE (secretShown());

    // The rejected press did not set the count back, so this is the seventh click.
    click (version);
    EXPECT_TRUE (secretShown());
    EXPECT_EQ (secretEvents, std::vector<bool> { true });
    // A further click neither hides the credit nor reports it again.
    click (version);
    EXPECT_EQ (secretEvents.size(), 1u);

    // Hiding and showing the panel conceals the credit, reports false and restarts the count, so
    // six more clicks are not enough.
    panel->hide();
    panel->show();
    EXPECT_FALSE (secretShown());
    EXPECT_EQ (secretEvents, (std::vector<bool> { true, false }));

    for (int i = 0; i < 6; ++i)
        click (version);
    EXPECT_FALSE (secretShown());
}

TEST_F (AboutPanelTest, CreditLineIsDrawnOnlyWhenRevealed)
{
    resize (1000, 660);
    const juce::Rectangle<int> credit (64, 280, 292, 18);
    // Counts what differs from the page's background, so zero means that nothing was drawn there.
    auto ink = [this, credit]
    {
        const auto image = snapshot();
        int count = 0;
        for (int y = credit.getY(); y < credit.getBottom(); ++y)
            for (int x = credit.getX(); x < credit.getRight(); ++x)
                count += image.getPixelAt (x, y).getARGB() != 0xff242831u;
        return count;
    };

    EXPECT_EQ (ink(), 0);
    panel->getContent().setSecretVisible (true);
    EXPECT_GT (ink(), 20);
}

TEST_F (AboutPanelTest, EscapeWithoutModifiersHides)
{
    using juce::KeyPress;
    using juce::ModifierKeys;
    // Returning false lets the key travel on to other components; a plain Escape is used up and
    // returns true.
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::shiftModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::ctrlModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::escapeKey, ModifierKeys::altModifier, 0)));
    EXPECT_FALSE (panel->keyPressed (KeyPress (KeyPress::returnKey)));
    EXPECT_TRUE (panel->isVisible());

    EXPECT_TRUE (panel->keyPressed (KeyPress (KeyPress::escapeKey)));
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (closes, 1);

    panel->show();
    EXPECT_TRUE (panel->isVisible());
    panel->getContent().closeButton.onClick();
    EXPECT_FALSE (panel->isVisible());
    EXPECT_EQ (closes, 2);
}

TEST_F (AboutPanelTest, ChoosingLanguageSavesRelaysAndNotifies)
{
    const auto file = pg::ui::getUiSettingsFile();
    // A copy, because the model's paragraphs are replaced when the language changes.
    const auto englishLinks = panel->getContent().layout.getParagraphs();

    // Calls the callback alone. The button's own click handling does not run, so the toggle states
    // checked below are set by the panel.
    languageButton (2).onClick();
    EXPECT_EQ (style->getLanguage(), UiLanguage::japanese);
    EXPECT_EQ (pg::ui::readUiLanguageSetting(), UiLanguage::japanese);
    EXPECT_TRUE (file.loadFileAsString().contains ("\"ja\""));
    EXPECT_EQ (languageEvents, std::vector<UiLanguage> { UiLanguage::japanese });
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (languageButton (i).getToggleState(), i == 2) << i;

    // The paragraphs were laid out again in Japanese and the close tooltip translated.
    const auto& paragraphs = panel->getContent().layout.getParagraphs();
    ASSERT_FALSE (paragraphs.empty());
    ASSERT_FALSE (englishLinks.empty());
    EXPECT_NE (paragraphs.front().text, englishLinks.front().text);
    EXPECT_EQ (panel->getContent().closeButton.getTooltip(), pg::ui::translate ("Close", UiLanguage::japanese));

    // The same language again rewrites the file and notifies again.
    ASSERT_TRUE (file.deleteFile());
    // With the file deleted, its return shows that choosing the current language still writes the
    // setting.
    languageButton (2).onClick();
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (languageEvents.size(), 2u);
}

TEST_F (AboutPanelTest, LanguageChangesEvenWhenTheSettingCannotBeSaved)
{
    // A plain file where the settings folder should be: the folder cannot be made.
    ASSERT_TRUE (base.getFile().createDirectory().wasOk());
    ASSERT_TRUE (base.getFile().getChildFile ("VORSIK Tonefield").replaceWithText ("x"));

    // A failed save does not hold the choice back: the style, the callback and the button state
    // follow it as usual.
    languageButton (1).onClick();
    EXPECT_EQ (style->getLanguage(), UiLanguage::simplifiedChinese);
    EXPECT_EQ (languageEvents, std::vector<UiLanguage> { UiLanguage::simplifiedChinese });
    EXPECT_TRUE (languageButton (1).getToggleState());
}

TEST_F (AboutPanelTest, LeftClickOnLinkOpensIt)
{
    click (linkCentre (supportUrl));
    EXPECT_EQ (launched, std::vector<juce::String> { supportUrl });
    EXPECT_TRUE (panel->isVisible());
}

TEST_F (AboutPanelTest, LinkOpensOnlyForAnUnmovedLeftClickOnTheSameLink)
{
    const auto support = linkCentre (supportUrl);
    const auto designer = linkCentre (designerUrl);

    click (support, false);                      // right button
    press (support);                             // released on another link
    release (designer);
    press (support);                             // moved 6 units and back
    // 3 pixels are 6 units, the distance that also spoils a press on the wordmark.
    drag (support + juce::Point<float> (3.0f, 0.0f));
    release (support);
    press (support);                             // reported as dragged
    // No drag event came before, so the flag on the release has to be enough by itself.
    release (support, true);
    EXPECT_TRUE (launched.empty());

    // The link that refused the foreign release opens now, so it was a working target, and the
    // refused presses left nothing behind.
    click (designer);
    EXPECT_EQ (launched, std::vector<juce::String> { designerUrl });
}

TEST_F (AboutPanelTest, LogoLinkOpensAndHoverUsesHandCursor)
{
    // The maker's logo element carries the site link.
    juce::String logoUrl;
    juce::Point<float> logoCentre;
    // If no element matches, logoUrl stays empty, which isAllowedAboutLink refuses, so the
    // assertion below ends the test.
    for (const auto& element : panel->getContent().layout.getElements())
        if (element["id"].toString() == "companyLogo")
        {
            logoUrl = element["url"].toString();
            logoCentre = fromDesign (pg::ui::readRectangle (element).getCentre());
        }
    ASSERT_TRUE (pg::ui::isAllowedAboutLink (logoUrl));

    panel->mouseMove (event (logoCentre, {}));
    EXPECT_EQ (panel->getContent().layout.hoveredUrl, logoUrl);
    EXPECT_EQ (panel->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
    // (400, 300) is design (800, 600): right of the maker's logo, which ends at x 464, and below
    // the studio's, which ends at about y 590.5.
    panel->mouseMove (event ({ 400.0f, 300.0f }, {}));
    EXPECT_TRUE (panel->getContent().layout.hoveredUrl.isEmpty());
    EXPECT_EQ (panel->getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));

    click (logoCentre);
    EXPECT_EQ (launched, std::vector<juce::String> { logoUrl });
}

TEST_F (AboutPanelTest, PaintsItsFixedColours)
{
    resize (1000, 660);
    auto image = snapshot();
    EXPECT_EQ (image.getPixelAt (500, 30).getARGB(), 0xff1f1f23u);
    EXPECT_EQ (image.getPixelAt (980, 640).getARGB(), 0xff242831u);
    EXPECT_EQ (image.getPixelAt (257, 2).getARGB(), 0xff1f1f23u);

    // The chosen language's button and an unchosen one, left of their texts.
    EXPECT_EQ (image.getPixelAt (808, 29).getARGB(), 0xff343a40u);
    // 846 is 38 further than 808, the width of the first button, so both points lie at the same
    // offset inside their buttons.
    EXPECT_EQ (image.getPixelAt (846, 29).getARGB(), 0xff202327u);

    // The close cross: ink along its diagonal, background away from it.
    EXPECT_EQ (image.getPixelAt (950, 10).getARGB(), 0xff1f1f23u);
    // Blending softens the cross, so brightness is checked and not an exact colour.
    EXPECT_GT (image.getPixelAt (963, 25).getBrightness(), 0.5f);

    // The Chinese and Japanese labels are drawn in the face that has them, not as missing-glyph boxes.
    for (const char* label : { "\xe4\xb8\xad", "\xe6\x97\xa5" })
    {
        const auto runs = pg::ui::splitIntoRuns (juce::String::fromUTF8 (label), style->getFont (4, 13.0f),
                                                 pg::ui::getActiveTextFaces());
        ASSERT_EQ (runs.size(), 1u);
        // Two null pointers would compare equal in the next check, so null is ruled out first.
        ASSERT_NE (style->getTypeface (4), nullptr);
        EXPECT_EQ (runs[0].font.getTypefacePtr(), style->getTypeface (4));
    }
    // A missing-glyph box would leave ink as well, so this count shows just that the Chinese label
    // is drawn; the run check above shows in which face.
    int labelInk = 0;
    for (int y = 20; y < 40; ++y)
        for (int x = 850; x < 873; ++x)
            labelInk += image.getPixelAt (x, y).getARGB() != 0xff202327u;
    EXPECT_GT (labelInk, 10);

    // Hovering recolours the wordmark's area, seen at (257, 2), but not the header outside it,
    // seen at (500, 30).
    panel->mouseMove (event ({ 100.0f, 5.0f }, {}));
    image = snapshot();
    EXPECT_EQ (image.getPixelAt (257, 2).getARGB(), 0xff27272bu);
    EXPECT_EQ (image.getPixelAt (500, 30).getARGB(), 0xff1f1f23u);
}

} // namespace
