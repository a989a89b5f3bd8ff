#include "PanelTestSupport.h"

#include "editor/PanelTables.h"
#include "VisibleTextGlyphCheck.h"
#include "WavBytes.h"

namespace
{

using pg::test::findComponent;
using pg::test::findDesktopWindow;
using pg::test::runMessagesUntil;
using pg::test::takeAlert;

// The preset and impulse-response dialogs, driven through JUCE's own chooser
// window (no desktop dialog helper is installed here), and the alerts their
// refusals show.
class PanelDialogs : public pg::test::DesktopPanelTest
{
protected:
    // The fixture below this one is set up first. createDirectory also makes missing parent
    // folders, so it does not matter whether base exists yet.
    void SetUp() override
    {
        DesktopPanelTest::SetUp();
        folder.createDirectory();
    }

    // Chooses a file in the open JUCE chooser window and confirms it; returns
    // once the panel has handled the choice (its chooser released).
    void choose (const juce::File& file)
    {
        auto* box = findDesktopWindow<juce::FileChooserDialogBox>();
        ASSERT_NE (box, nullptr);
        auto* browser = dynamic_cast<juce::FileBrowserComponent*> (
            findComponent (*box, [] (juce::Component& c) { return dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr; }));
        ASSERT_NE (browser, nullptr);
        browser->setRoot (file.getParentDirectory());
        browser->setFileName (file.getFileName());
        auto* ok = dynamic_cast<juce::Button*> (findComponent (*box, [] (juce::Component& c)
        {
            auto* b = dynamic_cast<juce::TextButton*> (&c);
            return b != nullptr && (b->getButtonText() == "Save" || b->getButtonText() == "Open");
        }));
        ASSERT_NE (ok, nullptr);
        ASSERT_TRUE (runMessagesUntil ([ok] { return ok->isEnabled(); }));
        const juce::Component::SafePointer<juce::Component> open (box);
        ok->triggerClick();
        ASSERT_TRUE (runMessagesUntil ([this, &open]
        {
            return (open == nullptr || ! open->isShowing()) && panel().getPresetChooser() == nullptr
                   && panel().getIrChooser() == nullptr;
        }));
    }

    // No alert shows (checked once the choice was handled: an alert opens as it is).
    static bool noAlert() { return pg::test::desktopWindow<juce::AlertWindow>() == nullptr; }


    const juce::File folder = base.getChildFile ("files");
};

TEST_F (PanelDialogs, SaveAndOpenAPresetFile)
{
    panel().onFactoryPresetClicked();
    ASSERT_TRUE (panel().getPresetBrowser().isVisible());
    EXPECT_FALSE (panel().getStateSnapshot().isEmpty());

    setParameter ("decay", 7.5f);
    panel().onBrowserSaveClicked();
    // Only one preset dialog at a time.
    auto* first = panel().getPresetChooser();
    panel().launchPresetChooser (false);
    EXPECT_EQ (panel().getPresetChooser(), first);
    // An IR dialog cannot open over a preset dialog.
    panel().onLoadIrClicked();
    EXPECT_EQ (panel().getIrChooser(), nullptr);

    choose (folder.getChildFile ("mine")); // typed without the extension
    EXPECT_TRUE (folder.getChildFile ("mine.pvg").existsAsFile());
    EXPECT_FALSE (folder.getChildFile ("mine").exists());
    // Saved: the browser closes and a later cancel has nothing to undo.
    EXPECT_FALSE (panel().getPresetBrowser().isVisible());
    EXPECT_TRUE (panel().getStateSnapshot().isEmpty());
    EXPECT_EQ (panel().getPresetChooser(), nullptr);
    EXPECT_FLOAT_EQ (processor->getParameterValue ("decay"), 7.5f);

    setParameter ("decay", 1.0f);
    panel().onBrowserOpenClicked();
    choose (folder.getChildFile ("mine.pvg"));
    EXPECT_NEAR (processor->getParameterValue ("decay"), 7.5f, 1e-4f);
    EXPECT_TRUE (noAlert());
}

TEST_F (PanelDialogs, RefusalsShowTheirMessage)
{
    const auto existing = folder.getChildFile ("taken.pvg");
    ASSERT_TRUE (processor->savePresetFile (existing).wasOk());
    const auto before = existing.loadFileAsString();

    panel().onFactoryPresetClicked();
    panel().onBrowserSaveClicked();
    choose (folder.getChildFile ("taken.txt"));
    EXPECT_EQ (takeAlert(), "Preset file. The .pvg target already exists. Select that exact file to confirm replacement.");
    EXPECT_FALSE (folder.getChildFile ("taken.txt").exists());
    EXPECT_EQ (existing.loadFileAsString(), before);
    // The browser stays open and unchanged.
    EXPECT_TRUE (panel().getPresetBrowser().isVisible());
    EXPECT_FALSE (panel().getStateSnapshot().isEmpty());

    // Each refusal of a chosen file shows the processor's message under its title.
    struct Refusal
    {
        const char* fileName;
        std::function<void (const juce::File&)> make;
        bool preset;
        const char* alert;
    };

    const Refusal refusals[] {
        { "junk.pvg", [] (const juce::File& f) { f.replaceWithText ("not a preset"); }, true,
          "Preset file. Unsupported or damaged .pvg preset file." },
        { "empty.wav", [] (const juce::File& f) { f.create(); }, false,
          "Cabinet IR. IR must be a WAV or AIFF file under 8 MiB." },
        { "huge.wav", [] (const juce::File& f)
          {
              juce::MemoryBlock bytes (8 * 1024 * 1024 + 1, true);
              f.replaceWithData (bytes.getData(), bytes.getSize());
          }, false, "Cabinet IR. IR must be a WAV or AIFF file under 8 MiB." },
        { "noise.wav", [] (const juce::File& f) { f.replaceWithText ("RIFF but not really a wave file"); }, false,
          "Cabinet IR. Cannot decode the WAV or AIFF impulse response." },
    };

    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE (refusal.fileName);
        const auto file = folder.getChildFile (refusal.fileName);
        refusal.make (file);
        const auto cabinet = processor->getCabinetName();

        if (refusal.preset)
            panel().onBrowserOpenClicked();
        else
            panel().onLoadIrClicked();

        choose (file);
        EXPECT_EQ (takeAlert(), juce::String (refusal.alert));
        EXPECT_EQ (processor->getCabinetName(), cabinet);
        EXPECT_TRUE (panel().getPresetBrowser().isVisible());
    }
}

TEST_F (PanelDialogs, LoadAnImpulseResponse)
{
    const auto wav = folder.getChildFile ("Room.wav");
    const auto bytes = pg::test::makeWav ({});
    ASSERT_TRUE (wav.replaceWithData (bytes.getData(), bytes.getSize()));

    panel().onLoadIrClicked();
    choose (wav);
    EXPECT_TRUE (noAlert());
    EXPECT_EQ (processor->getCabinetName(), "Room");

    panel().onResetIrClicked();
    EXPECT_NE (processor->getCabinetName(), "Room");
}

// The alerts are drawn in the editor's look.
TEST_F (PanelDialogs, AlertsUseTheEditorLook)
{
    panel().showFailure ("Cabinet IR", "Cannot read this IR file.");
    auto* alert = findDesktopWindow<juce::AlertWindow>();
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (&alert->getLookAndFeel(), &panel().getEditorLook());
    takeAlert();
}

// JUCE's own chooser window draws in the editor's look, so a Chinese title,
// buttons and file names show real glyphs.
TEST_F (PanelDialogs, TheChooserWindowDrawsInTheEditorLook)
{
    panel().getEditorLook().setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    panel().onAboutLanguageChanged (pg::ui::UiLanguage::simplifiedChinese);
    folder.getChildFile (juce::String (juce::CharPointer_UTF8 ("\xe5\xbc\xa6.pvg"))).replaceWithText ("x"); // 弦.pvg

    panel().launchPresetChooser (false);
    auto* box = findDesktopWindow<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (&box->getLookAndFeel(), &panel().getEditorLook());

    auto* browser = dynamic_cast<juce::FileBrowserComponent*> (
        findComponent (*box, [] (juce::Component& c) { return dynamic_cast<juce::FileBrowserComponent*> (&c) != nullptr; }));
    ASSERT_NE (browser, nullptr);
    browser->setRoot (folder);

    // The Chinese file name is among the rows checked, once the folder is read and listed.
    auto* list = dynamic_cast<juce::FileListComponent*> (findComponent (*box, [] (juce::Component& c)
    { return dynamic_cast<juce::FileListComponent*> (&c) != nullptr; }));
    ASSERT_NE (list, nullptr);
    ASSERT_TRUE (runMessagesUntil ([list]
    { return ! list->directoryContentsList.isStillLoading() && list->getComponentForRowNumber (0) != nullptr; }));
    EXPECT_EQ (list->directoryContentsList.getNumFiles(), 1);

    EXPECT_EQ (pg::test::findTextsWithoutGlyphsOnDesktop (panel().getEditorLook().getTextFaces()).joinIntoString ("\n"), "");
}

// The chooser window and the alerts draw every character in Chinese and Japanese too.
TEST_F (PanelDialogs, DialogTextsHaveTheirGlyphs)
{
    const auto& faces = panel().getEditorLook().getTextFaces();

    for (const auto language : { pg::ui::UiLanguage::simplifiedChinese, pg::ui::UiLanguage::japanese })
    {
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);

        panel().onLoadIrClicked();
        ASSERT_NE (findDesktopWindow<juce::FileChooserDialogBox>(), nullptr);
        EXPECT_EQ (pg::test::findTextsWithoutGlyphsOnDesktop (faces).joinIntoString ("\n"), "") << (int) language;
        EXPECT_TRUE (pg::test::dismiss (*findDesktopWindow<juce::FileChooserDialogBox>()));
        ASSERT_TRUE (runMessagesUntil ([this] { return panel().getIrChooser() == nullptr; }));

        panel().showFailure ("Cabinet IR", "IR must be a WAV or AIFF file under 8 MiB.");
        ASSERT_NE (findDesktopWindow<juce::AlertWindow>(), nullptr);
        EXPECT_EQ (pg::test::findTextsWithoutGlyphsOnDesktop (faces).joinIntoString ("\n"), "") << (int) language;
        EXPECT_TRUE (takeAlert().startsWith (pg::ui::translate ("Cabinet IR", language)));
    }
}

// Closing the editor with a dialog open drops the dialog and its choice.
TEST_F (PanelDialogs, ClosingTheEditorDropsAnOpenDialog)
{
    panel().onFactoryPresetClicked();
    panel().onBrowserSaveClicked();
    ASSERT_NE (findDesktopWindow<juce::FileChooserDialogBox>(), nullptr);
    closeEditor();
    EXPECT_TRUE (runMessagesUntil ([] { return juce::Desktop::getInstance().getNumComponents() == 0; }));
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles), 0);
}

} // namespace
