#include "PanelTestSupport.h"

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

} // namespace
