#include "ui/LanguageSetting.h"
#include "ui/Resources.h"
#include "ui/Style.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{

using pg::ui::UiLanguage;

// Texts the framework's own file chooser and its questions pass through its
// localisation (juce_FileBrowserComponent.cpp, juce_FileChooserDialogBox.cpp,
// juce_AlertWindow.cpp, and the text editor's menu in the file-name box).
const char* const frameworkTexts[] {
    "file:", "Save", "Open", "Choose", "Cancel", "OK", "Yes", "No", "New Folder", "Go up to parent directory",
    "Home folder", "Desktop", "File already exists", "There's already a file called: FLNM",
    "Are you sure you want to overwrite it?", "Overwrite", "Please enter the name for the folder", "Create Folder",
    "Couldn't create the folder!", "Cut", "Copy", "Paste", "Delete", "Select All", "Undo", "Redo",
};

// The framework files that draw the standalone program's window, its Options
// menu, its state choosers and their errors, and its Audio/MIDI Settings dialog.
const char* const standaloneSources[] {
    "juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h",
    "juce_audio_utils/gui/juce_AudioDeviceSelectorComponent.cpp",
};

// Every text those files pass through the framework's localisation, and the
// Options button's caption, which the editor's look translates as it draws it.
const char* const standaloneTexts[] {
    "Options", "Audio/MIDI Settings...", "Save current state...", "Load a saved state...", "Reset to default state",
    "Audio/MIDI Settings", "Save current state", "Load a saved state", "Error whilst saving",
    "Couldn't write to the specified file!", "Error whilst loading", "Couldn't read from the specified file!",
    "none", "Show advanced settings...", "Error when trying to open audio device!", "(no audio output channels found)",
    "Active output channels:", "(no audio input channels found)", "Active input channels:", "Control Panel",
    "Opens the device's own control panel", "Reset Device",
    "Resets the audio interface - sometimes needed after changing a device's properties in its custom control panel",
    "Output:", "Device:", "Test", "Plays a test tone", "Input:", "Sample rate:", "Audio buffer size:",
    "Audio device type:", "No MIDI inputs available", "Active MIDI inputs:", "Bluetooth MIDI",
    "Scan for bluetooth MIDI devices", "MIDI Output:",
};

class FrameworkTranslation : public ::testing::Test
{
protected:
    void SetUp() override
    {
        pg::ui::setUiSettingsBaseFolder (base.getFile());
        juce::LocalisedStrings::setCurrentMappings (nullptr);
    }

    void TearDown() override
    {
        juce::LocalisedStrings::setCurrentMappings (nullptr);
        pg::ui::setUiSettingsBaseFolder ({});
    }

    pg::test::ScratchFolder base;
};

TEST_F (FrameworkTranslation, TheTableTranslatesEveryFrameworkText)
{
    const juce::var ui = pg::ui::parseJsonResource ("DornUiTranslations.json")["ui"];
    std::vector<const char*> texts (std::begin (frameworkTexts), std::end (frameworkTexts));
    texts.insert (texts.end(), std::begin (standaloneTexts), std::end (standaloneTexts));

    for (const char* text : texts)
    {
        const auto* pair = ui[text].getArray();
        ASSERT_NE (pair, nullptr) << text;
        ASSERT_EQ (pair->size(), 2) << text;
        EXPECT_TRUE ((*pair)[0].toString().isNotEmpty() && (*pair)[1].toString().isNotEmpty()) << text;
        EXPECT_NE ((*pair)[0].toString(), text) << text;
    }

    // The path goes where the framework puts it.
    EXPECT_TRUE (pg::ui::translate ("There's already a file called: FLNM", UiLanguage::japanese).contains ("FLNM"));
    EXPECT_TRUE (pg::ui::translate ("There's already a file called: FLNM", UiLanguage::simplifiedChinese).contains ("FLNM"));
}

// The standalone texts above are all the framework files pass through its
// localisation: none is left in English.
TEST_F (FrameworkTranslation, TheStandaloneTextsAreEveryTranslatedTextOfTheirFiles)
{
    const std::set<std::string> listed (std::begin (standaloneTexts), std::end (standaloneTexts));
    const std::regex translated (R"re(TRANS\s*\(\s*"((?:[^"\\]|\\.)*)"\s*\))re");
    int found = 0;

    for (const char* path : standaloneSources)
    {
        const auto file = juce::File (PG_JUCE_MODULES_DIR).getChildFile (path);
        ASSERT_TRUE (file.existsAsFile()) << file.getFullPathName();
        const auto source = file.loadFileAsString().toStdString();

        for (std::sregex_iterator i (source.begin(), source.end(), translated), end; i != end; ++i, ++found)
            EXPECT_EQ (listed.count ((*i)[1].str()), 1u) << (*i)[1].str() << " in " << path;
    }

    EXPECT_EQ (found, (int) listed.size() - 1); // all but the button caption
}

// The framework's texts follow the style's language, both at construction
// (the stored setting) and on every change, and English gives them back.
TEST_F (FrameworkTranslation, FrameworkTextsFollowTheStyleLanguage)
{
    pg::ui::Style stored;
    stored.setLanguage (UiLanguage::japanese);
    juce::LocalisedStrings::setCurrentMappings (nullptr);

    pg::ui::Style style; // reads the stored Japanese

    for (const auto language : { UiLanguage::japanese, UiLanguage::simplifiedChinese, UiLanguage::english })
    {
        if (language != UiLanguage::japanese)
            style.setLanguage (language);

        for (const char* text : frameworkTexts)
            EXPECT_EQ (juce::translate (text), pg::ui::translate (text, language)) << text << " in " << (int) language;
        for (const char* text : standaloneTexts)
            EXPECT_EQ (juce::translate (text), pg::ui::translate (text, language)) << text << " in " << (int) language;

        EXPECT_EQ (juce::translate ("Save") == "Save", language == UiLanguage::english) << (int) language;
    }

    // A text outside the table stays as it is.
    style.setLanguage (UiLanguage::japanese);
    EXPECT_EQ (juce::translate ("Not in the table"), "Not in the table");
}

// With two styles (two editor windows) the newest decides; when the last goes,
// the mappings from before come back, and so they do in English.
TEST_F (FrameworkTranslation, NewestStyleDecidesAndTheLastRestoresThePrevious)
{
    juce::LocalisedStrings::setCurrentMappings (new juce::LocalisedStrings ("\"Cancel\" = \"Host cancel\"\n", false));

    auto older = std::make_unique<pg::ui::Style>();
    EXPECT_EQ (juce::translate ("Cancel"), "Host cancel");
    older->setLanguage (UiLanguage::japanese);
    EXPECT_EQ (juce::translate ("Cancel"), pg::ui::translate ("Cancel", UiLanguage::japanese));

    auto newer = std::make_unique<pg::ui::Style>();
    newer->setLanguage (UiLanguage::simplifiedChinese);
    older->setLanguage (UiLanguage::japanese); // not the newest: no effect
    EXPECT_EQ (juce::translate ("Cancel"), pg::ui::translate ("Cancel", UiLanguage::simplifiedChinese));

    // The older one going leaves the newer one's language.
    older.reset();
    EXPECT_EQ (juce::translate ("Cancel"), pg::ui::translate ("Cancel", UiLanguage::simplifiedChinese));

    older = std::make_unique<pg::ui::Style>();
    older->setLanguage (UiLanguage::japanese);
    older.reset();
    EXPECT_EQ (juce::translate ("Cancel"), pg::ui::translate ("Cancel", UiLanguage::simplifiedChinese));

    newer->setLanguage (UiLanguage::english);
    EXPECT_EQ (juce::translate ("Cancel"), "Host cancel");
    newer->setLanguage (UiLanguage::japanese);
    newer.reset();
    EXPECT_EQ (juce::translate ("Cancel"), "Host cancel");
}

} // namespace
