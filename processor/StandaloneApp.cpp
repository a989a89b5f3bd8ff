// The standalone program's application class. It behaves as the framework's
// stock one, except that the settings file is checked before anything reads it
// (see StandaloneSettingsGuard.h), a saved state that cannot be restored is
// kept aside before anything saves over it, the state is saved after the editor
// has closed, on every way out, and the window around the editor is filled with
// the editor's own background.
#include <juce_core/system/juce_TargetPlatform.h>

#if JucePlugin_Build_Standalone && JUCE_USE_CUSTOM_PLUGIN_STANDALONE_APP

#include "processor/PvmsProcessor.h"
#include "processor/QuitSignalWatcher.h"
#include "processor/StandaloneSettingsGuard.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

// The framework's standalone window header expects its namespace in scope, as
// the framework's own wrapper file provides.
using namespace juce;
#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

namespace pg
{

class StandaloneApp final : public juce::JUCEApplication
{
public:
    StandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.osxLibrarySubFolder = "Application Support";
       #if JUCE_LINUX || JUCE_BSD
        options.folderName = "~/.config";
       #else
        options.folderName = "";
       #endif
        settingsFile = options.getDefaultFile();
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return juce::CharPointer_UTF8 (JucePlugin_Name); }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }
    void anotherInstanceStarted (const juce::String&) override {}

    void initialise (const juce::String&) override
    {
        quitSignals = std::make_unique<QuitSignalWatcher> ([this] { systemRequestedQuit(); });

        const auto logLine = setAsideUnsafeSettingsFile (settingsFile);
        if (logLine.isNotEmpty())
            juce::Logger::writeToLog (logLine);

        // A file that could not be moved aside is never opened: this run keeps
        // its settings in memory.
        juce::PropertySet* settings = nullptr;
        if (isSettingsFileSafeToRead (settingsFile))
            settings = appProperties.getUserSettings();
        else
            settings = &unsavedSettings;

        mainWindow = std::make_unique<juce::StandaloneFilterWindow> (
            getApplicationName(),
            juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
            settings, false);

        // A window made larger than the editor can be (by the window manager)
        // shows the editor's background around it, not the framework's.
        if (auto* editor = mainWindow->getAudioProcessor()->getActiveEditor())
            mainWindow->setBackgroundColour (editor->findColour (juce::ResizableWindow::backgroundColourId));

        keepRefusedSavedState();
        mainWindow->setVisible (true);
    }

    // Every way out ends here: the close button, a quit request, and the
    // signals that ask the program to end (SIGINT through the framework, the
    // others through the watcher).
    void shutdown() override
    {
        quitSignals = nullptr;

        if (mainWindow != nullptr)
        {
            // The editor closes first: closing it while the preset browser is
            // open puts back the state from before browsing, and that is the
            // state to keep. (The framework's close button saved before.)
            mainWindow->clearContentComponent();
            mainWindow->pluginHolder->savePluginState();
        }

        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
        {
            juce::Timer::callAfterDelay (100, [] {
                if (auto* app = juce::JUCEApplicationBase::getInstance())
                    app->systemRequestedQuit();
            });
        }
        else
        {
            quit();
        }
    }

private:
    // The window's processor has restored the saved state by now. One it
    // refused would be replaced by the default sound at the next save, so the
    // settings file holding it is moved aside first (the settings themselves
    // are in memory and are written again), and the editor says where it went.
    // Nothing has saved the settings yet: that waits for the event loop.
    void keepRefusedSavedState()
    {
        auto* processor = dynamic_cast<PvmsProcessor*> (mainWindow->getAudioProcessor());
        if (processor == nullptr)
            return;

        const auto refusal = processor->getStateRefusal();
        if (! refusal.has_value() || ! settingsFile.existsAsFile())
            return;

        const auto aside = setAsideRefusedSettingsFile (settingsFile, refusal->reason);
        juce::Logger::writeToLog (aside.logLine);
        processor->setStateRefusalCopy (aside.copy);
    }

    juce::File settingsFile;
    juce::ApplicationProperties appProperties;
    juce::PropertySet unsavedSettings;
    std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
    std::unique_ptr<QuitSignalWatcher> quitSignals;
};

} // namespace pg

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new pg::StandaloneApp(); }

#endif
