#include "PanelTestSupport.h"
#include "VisibleTextGlyphCheck.h"

#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "processor/StateTestSupport.h"

#include <csignal>
#include <cstdlib>

// The standalone program's application object (processor/StandaloneApp.cpp).
juce::JUCEApplicationBase* juce_CreateApplication();

namespace
{

using pg::test::findComponent;
using pg::test::findDesktopWindow;
using pg::test::runMessagesUntil;

// The standalone program's application run in the test process, in a
// scratch home folder where it keeps its settings file: started, then ended
// one way or another, as its event loop would end it.
class StandaloneProgram : public pg::test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        home.createDirectory();
        savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

        // The program plays to a device of the test's own: the audio library's
        // configuration is this file alone, whose default device takes every
        // sample and drops it, so the machine's own (a sound server's plug-in
        // on a desktop) is never opened, nor scanned.
        const auto audioConfig = base.getChildFile ("asound.conf");
        ASSERT_TRUE (audioConfig.replaceWithText ("pcm.!default { type null }\n"));
        savedAudioConfig = juce::SystemStats::getEnvironmentVariable ("ALSA_CONFIG_PATH", {});
        setenv ("ALSA_CONFIG_PATH", audioConfig.getFullPathName().toRawUTF8(), 1);
    }

    void TearDown() override
    {
        if (app != nullptr)
            end();
        setenv ("HOME", savedHome.toRawUTF8(), 1);
        if (savedAudioConfig.isEmpty())
            unsetenv ("ALSA_CONFIG_PATH");
        else
            setenv ("ALSA_CONFIG_PATH", savedAudioConfig.toRawUTF8(), 1);
        EditorTest::TearDown();
    }

    void start()
    {
        app.reset (juce_CreateApplication());
        app->initialise ({});
        window = findDesktopWindow<juce::DocumentWindow>();
        ASSERT_NE (window, nullptr);
        editor = dynamic_cast<pg::ui::PvmsEditor*> (findComponent (*window, [] (juce::Component& c)
            { return dynamic_cast<pg::ui::PvmsEditor*> (&c) != nullptr; }));
        ASSERT_NE (editor, nullptr);
        processor = dynamic_cast<pg::PvmsProcessor*> (editor->getAudioProcessor());
        ASSERT_TRUE (runMessagesUntil ([this] { return editor->isShowing(); }));
    }

    // What the event loop does once a quit was asked for.
    void end()
    {
        app->shutdown();
        app.reset();
        window = nullptr;
        editor = nullptr;
        processor = nullptr;
    }

    // The instrument state in the settings file, as the next start reads it.
    juce::MemoryBlock savedState() const
    {
        juce::PropertiesFile::Options options;
        options.applicationName = "Palvern Guitar";
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        juce::PropertiesFile settings (options);
        juce::MemoryBlock state;
        state.fromBase64Encoding (settings.getValue ("filterState"));
        return state;
    }

    juce::File settingsFile() const { return home.getChildFile (".config/Palvern Guitar.settings"); }

    // A settings file holding the given state, as an earlier run would leave it.
    void writeSettingsWithState (const juce::MemoryBlock& state) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory());
        juce::PropertiesFile settings (settingsFile(), juce::PropertiesFile::Options());
        settings.setValue ("filterState", state.toBase64Encoding());
        ASSERT_TRUE (settings.save());
    }

    pg::ui::PvmsPanel& panel() { return editor->getPanel(); }

    const juce::File home = base.getChildFile ("home");
    juce::String savedHome, savedAudioConfig;
    std::unique_ptr<juce::JUCEApplicationBase> app;
    juce::DocumentWindow* window = nullptr;
    pg::ui::PvmsEditor* editor = nullptr;
    pg::PvmsProcessor* processor = nullptr;
};

// Ending the program while the preset browser is open keeps the state from
// before browsing, whichever way it ends.
TEST_F (StandaloneProgram, EndingWhileBrowsingKeepsTheStateFromBefore)
{
    struct WayOut
    {
        const char* name;
        std::function<void()> take;
    };

    const WayOut waysOut[] {
        { "close button", [this] { window->closeButtonPressed(); } },
        { "quit request", [this] { app->systemRequestedQuit(); } },
        { "SIGTERM", []
          {
              std::raise (SIGTERM);
              EXPECT_TRUE (runMessagesUntil ([] { return juce::MessageManager::getInstance()->hasStopMessageBeenSent(); }));
          } },
    };

    for (const auto& way : waysOut)
    {
        SCOPED_TRACE (way.name);
        start();
        ASSERT_NE (processor, nullptr);
        processor->applyFactoryPreset (0);
        juce::MemoryBlock before;
        processor->getStateInformation (before);

        panel().onFactoryPresetClicked();
        ASSERT_TRUE (panel().getPresetBrowser().isVisible());
        for (int i = 0; i < 2; ++i)
            panel().getPresetBrowser().keyPressed (juce::KeyPress (juce::KeyPress::downKey));
        ASSERT_NE (processor->currentPresetIndex.load(), 0);

        way.take();
        end();
        EXPECT_EQ (savedState(), before);
    }
}

// A saved state the program refuses is kept: the settings file holding it is
// moved aside before anything saves over it (an older copy stays as it is),
// the editor tells why and where the copy is, and the log says so too. The
// defaults saved at the end restore at the next start, which tells nothing.
TEST_F (StandaloneProgram, ARefusedSavedStateIsKeptAsideAndToldOnce)
{
    {
        pg::PvmsProcessor source;
        writeSettingsWithState (pg::test::stateWith (source, "version", 12));
    }
    juce::MemoryBlock original;
    ASSERT_TRUE (settingsFile().loadFileAsData (original));
    const juce::File olderCopy (settingsFile().getFullPathName() + ".refused");
    ASSERT_TRUE (olderCopy.replaceWithText ("an older copy"));

    juce::StringArray log;
    struct Lines : juce::Logger
    {
        explicit Lines (juce::StringArray& l) : lines (l) {}
        void logMessage (const juce::String& m) override { lines.add (m); }
        juce::StringArray& lines;
    } logger (log);
    juce::Logger::setCurrentLogger (&logger);
    start();
    juce::Logger::setCurrentLogger (nullptr);

    const auto copies = settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused");
    ASSERT_EQ (copies.size(), 2);
    const auto copy = copies[0] == olderCopy ? copies[1] : copies[0];
    juce::MemoryBlock kept;
    EXPECT_TRUE (copy.loadFileAsData (kept) && kept == original);
    EXPECT_EQ (olderCopy.loadFileAsString(), "an older copy");
    EXPECT_TRUE (log.joinIntoString ("\n").contains ("Unsupported state version. Moved the file to "
                                                     + copy.getFullPathName().quoted()));

    panel().timerCallback(); // as the timer would, once the event loop runs
    const auto text = pg::test::takeAlert();
    for (const auto& shown : juce::StringArray { pg::ui::PvmsPanel::savedStateTitle, pg::ui::PvmsPanel::savedStateRefused,
                                                 "Unsupported state version.", pg::ui::PvmsPanel::refusedCopyKept,
                                                 copy.getFullPathName() })
        EXPECT_TRUE (text.contains (shown)) << text;

    end();
    juce::MemoryBlock keptAfterQuitting;
    EXPECT_TRUE (copy.loadFileAsData (keptAfterQuitting) && keptAfterQuitting == original);
    const auto saved = savedState();
    ASSERT_GT (saved.getSize(), 0u);
    pg::PvmsProcessor check;
    check.setStateInformation (saved.getData(), (int) saved.getSize());
    EXPECT_FALSE (check.getStateRefusal().has_value());

    start();
    panel().timerCallback();
    EXPECT_EQ (findDesktopWindow<juce::AlertWindow>(), nullptr);
    EXPECT_EQ (settingsFile().getParentDirectory().findChildFiles (juce::File::findFiles, false, "*.refused").size(), 2);
}

// The window fills what the editor does not cover with the editor's own
// background: that is what shows around the editor when the window manager
// keeps the window larger than the editor can grow (the window itself then
// asks for its content's size, which a window manager may refuse; without
// one, as here, the request is granted, so the colour is what is checked).
TEST_F (StandaloneProgram, TheWindowAroundTheEditorHasTheEditorBackground)
{
    start();
    const juce::Colour background (pg::ui::PvmsEditor::backgroundColour);
    EXPECT_EQ (window->getBackgroundColour(), background);

    // Painted so: the window's own paint over an area larger than the editor's largest size.
    juce::Image image (juce::Image::ARGB, 2400, 1800, true);
    {
        juce::Graphics g (image);
        window->paint (g);
    }
    EXPECT_EQ (image.getPixelAt (2200, 1600), background);
    EXPECT_EQ (image.getPixelAt (1000, 1600), background);
}

// The Audio/MIDI Settings dialog follows the interface language: its title,
// and every label, button and box item the device selector shows, each
// fitting the room the framework gives it.
TEST_F (StandaloneProgram, TheAudioSettingsDialogIsInTheInterfaceLanguage)
{
    start();
    auto* holder = juce::StandalonePluginHolder::getInstance();
    ASSERT_NE (holder, nullptr);

    for (const auto language : { pg::ui::UiLanguage::simplifiedChinese, pg::ui::UiLanguage::japanese })
    {
        SCOPED_TRACE ((int) language);
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);

        holder->showAudioSettingsDialog();
        auto* dialog = findDesktopWindow<juce::DialogWindow>();
        ASSERT_NE (dialog, nullptr);
        EXPECT_EQ (dialog->getName(), pg::ui::translate ("Audio/MIDI Settings", language));

        // What the dialog shows: captions, and the items of its boxes.
        juce::StringArray shown;
        pg::test::forEachComponent (*dialog, [&shown] (juce::Component& c)
        {
            if (auto* label = dynamic_cast<juce::Label*> (&c))
                shown.add (label->getText());
            else if (auto* button = dynamic_cast<juce::TextButton*> (&c))
                shown.add (button->getButtonText());
            else if (auto* box = dynamic_cast<juce::ComboBox*> (&c))
                for (int i = 0; i < box->getNumItems(); ++i)
                    shown.add (box->getItemText (i));
        });
        EXPECT_GT (shown.size(), 2) << shown.joinIntoString (" | ");

        pg::test::TextFitCheck fit;
        pg::test::snapshot (*dialog);
        EXPECT_GE (fit.getNumTextsSeen(), 3);
        EXPECT_EQ (fit.takeFindings(), "");

        for (const char* english : { "Output:", "Device:", "Input:", "Sample rate:", "Audio buffer size:", "Test",
                                     "Audio device type:", "Active MIDI inputs:", "Active output channels:" })
            EXPECT_FALSE (shown.contains (english)) << english << " in " << shown.joinIntoString (" | ");
        for (const auto& text : shown)
            EXPECT_FALSE (text.contains ("none") || text.contains ("No MIDI")) << text;

        // Closed as its close button closes it, the dialog goes.
        // Waits until the window is deleted too: deleted later, at shutdown, it
        // would outlive the device manager it listens to.
        const juce::Component::SafePointer<juce::Component> closing (dialog);
        static_cast<juce::DocumentWindow*> (dialog)->closeButtonPressed();
        EXPECT_TRUE (runMessagesUntil ([&closing] { return closing == nullptr; }));
    }
}

// The window's own texts (its Options button) fit their room in every language.
TEST_F (StandaloneProgram, TheWindowsTextsFitInEveryLanguage)
{
    start();

    for (const auto language : { pg::ui::UiLanguage::english, pg::ui::UiLanguage::simplifiedChinese,
                                 pg::ui::UiLanguage::japanese })
    {
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);
        pg::test::TextFitCheck check;
        pg::test::snapshot (*window);
        EXPECT_GT (check.getNumTextsSeen(), 1) << (int) language;
        EXPECT_EQ (check.takeFindings(), "") << (int) language;
    }
}

} // namespace
