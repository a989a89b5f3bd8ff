/*
 * Takes the preset save dialog through a whole cancelled overwrite in three languages and compares
 * the captions on the real windows with what pg::ui::translate gives. A pass sets the language,
 * opens the chooser, saves onto an existing file, reads the question that follows and dismisses
 * both windows, so the next pass starts with none left open. Snapshots of the windows are painted
 * along the way for the text fit check. A second loop does the same for the panel's failure
 * alerts, and the end checks that closing the editor removes the installed translations.
 */
#include "PanelTestSupport.h"
#include "VisibleTextGlyphCheck.h"

namespace
{

using pg::test::findComponent;
using pg::test::findDesktopWindow;
using pg::ui::UiLanguage;

// The framework's own chooser window (no desktop dialog helper is installed
// here) and its overwrite question, opened from the editor in Chinese and Japanese.
class ChooserLanguage : public pg::test::DesktopPanelTest
{
protected:
    // Every caption of the window's labels and buttons.
    static juce::StringArray captionsOf (juce::Component& window)
    {
        juce::StringArray captions;
        pg::test::forEachComponent (window, [&captions] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                captions.add (label->getText());
            else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
                captions.add (button->getButtonText());
        });
        return captions;
    }

    void switchLanguage (UiLanguage language)
    {
        // The look already holds the new language when the panel is told of the change.
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);
    }
};

TEST_F (ChooserLanguage, ChooserAndOverwriteQuestionAreInTheInterfaceLanguage)
{
    const auto existing = base.getChildFile ("files").getChildFile ("mine.pvg");
    ASSERT_TRUE (existing.getParentDirectory().createDirectory());
    ASSERT_TRUE (existing.replaceWithText ("{}"));

    for (const auto language : { UiLanguage::simplifiedChinese, UiLanguage::japanese, UiLanguage::english })
    {
        SCOPED_TRACE ((int) language);
        // Each of these texts has a translation of its own in Chinese and Japanese.
        const auto tr = [language] (const char* text)
        {
            // A text that came back unchanged would let the caption checks below pass on an
            // English window, so outside English the translation must differ from its source.
            const auto translated = pg::ui::translate (text, language);
            EXPECT_TRUE (language == UiLanguage::english || translated != text) << text;
            return translated;
        };
        // The language is set before the chooser opens, so the window is built with the new texts.
        switchLanguage (language);

        panel().onFactoryPresetClicked();
        panel().onBrowserSaveClicked();
        auto* box = findDesktopWindow<juce::FileChooserDialogBox>();
        ASSERT_NE (box, nullptr);

        // The check has to exist before the snapshot, since painting is what gives it texts to
        // judge. It serves the question's snapshot further down too.
        pg::test::TextFitCheck fit;
        pg::test::snapshot (*box);
        EXPECT_EQ (fit.takeFindings(), "");

        const auto captions = captionsOf (*box);
        for (const char* text : { "file:", "New Folder", "Cancel", "Save" })
            EXPECT_TRUE (captions.contains (tr (text))) << text << " in " << captions.joinIntoString (" | ");

        // Saving over an existing file asks first.
        auto* browser = dynamic_cast<juce::FileBrowserComponent*> (
            findComponent (*box, [] (juce::Component& c) { return dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr; }));
        ASSERT_NE (browser, nullptr);
        browser->setRoot (existing.getParentDirectory());
        browser->setFileName (existing.getFileName());
        // The button is looked up by its translated caption, so an untranslated Save ends the test
        // at the null check.
        auto* save = dynamic_cast<juce::Button*> (findComponent (*box, [&tr] (juce::Component& c)
        {
            auto* b = dynamic_cast<juce::TextButton*> (&c);
            return b != nullptr && b->getButtonText() == tr ("Save");
        }));
        ASSERT_NE (save, nullptr);
        ASSERT_TRUE (pg::test::runMessagesUntil ([save] { return save->isEnabled(); }));
        // triggerClick only posts the click; the question can open once messages have run.
        save->triggerClick();

        auto* alert = findDesktopWindow<juce::AlertWindow>();
        ASSERT_NE (alert, nullptr);
        EXPECT_EQ (alert->getName(), tr ("File already exists"));
        // The text is translated while it still holds FLNM and gets the path afterwards. With the
        // path put in first, the lookup would search for a text no translation table contains.
        EXPECT_TRUE (alert->getDescription().contains (tr ("There's already a file called: FLNM")
                                                           .replace ("FLNM", existing.getFullPathName())
                                                       + "\n\n" + tr ("Are you sure you want to overwrite it?")))
            << alert->getDescription();
        pg::test::snapshot (*alert);
        EXPECT_EQ (fit.takeFindings(), "");
        const auto questionCaptions = captionsOf (*alert);
        EXPECT_TRUE (questionCaptions.contains (tr ("Overwrite"))) << questionCaptions.joinIntoString (" | ");
        EXPECT_TRUE (questionCaptions.contains (tr ("Cancel"))) << questionCaptions.joinIntoString (" | ");

        // Cancel the question, then the chooser: the file stays as it was.
        EXPECT_TRUE (pg::test::dismiss (*alert));
        EXPECT_TRUE (pg::test::dismiss (*box));
        // The next pass opens a chooser of its own, so wait until the panel has let go of this
        // one.
        ASSERT_TRUE (pg::test::runMessagesUntil ([this] { return panel().getPresetChooser() == nullptr; }));
        panel().onBrowserClosed();
        EXPECT_EQ (existing.loadFileAsString(), "{}");
    }

    // The editor's own alerts, their longest messages in each language, keep their text above the buttons.
    for (const auto language : { UiLanguage::english, UiLanguage::simplifiedChinese, UiLanguage::japanese })
    {
        switchLanguage (language);

        for (const char* message : { "Could not save the preset file. Check the location and write permission.",
                                     "IR must be a WAV or AIFF file under 8 MiB." })
        {
            panel().showFailure ("Preset file", message);
            auto* alert = findDesktopWindow<juce::AlertWindow>();
            ASSERT_NE (alert, nullptr);
            pg::test::TextFitCheck fit;
            pg::test::snapshot (*alert);
            // No findings would also be the result if nothing had been drawn, so at least one text
            // must have been seen.
            EXPECT_GE (fit.getNumTextsSeen(), 1);
            EXPECT_EQ (fit.takeFindings(), "") << (int) language;
            // Dismissed before the next message, so that the search for an alert cannot find this
            // one again.
            EXPECT_TRUE (pg::test::dismiss (*alert));
        }
    }

    // The editor gone, the framework's texts are its own again.
    closeEditor();
    EXPECT_EQ (juce::LocalisedStrings::getCurrentMappings(), nullptr);
    // Without mappings juce::translate returns its argument.
    EXPECT_EQ (juce::translate ("Cancel"), "Cancel");
}

} // namespace
