// Renders the real editor, created through the processor, to PNG files at
// 1x: every page and section, the preset browser and the About panel, each in
// English, Simplified Chinese and Japanese ("editor-<view>-<en|zh|ja>.png").
// Usage: editor_screenshots <output folder>
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"
#include "ui/LanguageSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{

// A view of the editor: a page (tab, sub-tab, section) or an overlay on the BASIC page.
enum class Overlay { none, presetBrowser, about };

struct View
{
    // Becomes part of the file name, as in "editor-fx-cab-zh.png", so it must be unique: a
    // repeated name would replace the earlier picture.
    const char* name;
    int tab, subTab, section;
    Overlay overlay;
};

const View views[] {
    { "basic", 0, 0, 0, Overlay::none },
    { "string", 1, 0, 0, Overlay::none },
    { "performance", 2, 0, 0, Overlay::none },
    { "keys", 2, 1, 0, Overlay::none },
    { "fx-drive", 3, 0, 0, Overlay::none },
    { "fx-mod", 3, 0, 1, Overlay::none },
    { "fx-delay", 3, 0, 2, Overlay::none },
    { "fx-reverb", 3, 0, 3, Overlay::none },
    { "fx-cab", 3, 0, 4, Overlay::none },
    { "fx-output", 3, 0, 5, Overlay::none },
    { "browser", 0, 0, 0, Overlay::presetBrowser },
    { "about", 0, 0, 0, Overlay::about },
};

struct Language
{
    const char* suffix;
    pg::ui::UiLanguage language;
};

const Language languages[] { { "en", pg::ui::UiLanguage::english },
                             { "zh", pg::ui::UiLanguage::simplifiedChinese },
                             { "ja", pg::ui::UiLanguage::japanese } };

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: editor_screenshots <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory; an absolute one is used as it
    // is.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.createDirectory();

    // The language is switched for the pictures only: the user's settings file stays untouched.
    const auto settings = juce::File::createTempFile ("pg-screenshots");
    // Set before the processor and editor exist, so the redirection already holds when the loop
    // first switches language.
    pg::ui::setUiSettingsBaseFolder (settings);

    int failures = 0;
    {
        // The inner block destroys the editor and then the processor before the settings folder is
        // reset and deleted below.
        pg::PvmsProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        auto& panel = dynamic_cast<pg::ui::PvmsEditor&> (*editor).getPanel();

        // One editor serves all 36 pictures (3 languages by 12 views), so each pass must set its
        // whole state and undo its overlay.
        for (const auto& language : languages)
            for (const auto& view : views)
            {
                panel.getEditorLook().setLanguage (language.language);
                panel.refreshLanguage();
                // All three selections are made for every view, even where one has no bearing on
                // the page, so nothing carries over: "keys" leaves sub-tab 1, and "fx-drive" puts
                // it back to 0.
                panel.onMainTabClicked (view.tab);
                panel.onPerformanceSubTabClicked (view.subTab);
                panel.onFxSectionClicked (view.section);

                if (view.overlay == Overlay::presetBrowser)
                    panel.onFactoryPresetClicked();
                else if (view.overlay == Overlay::about)
                    panel.onAboutClicked();

                // Paints the component straight into an image, so the editor needs no window on
                // screen and no message loop has to run.
                const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);

                // Closes the overlay once the picture is taken; otherwise "browser" could still be
                // open under "about", and "about" in the next language's "basic".
                if (view.overlay == Overlay::presetBrowser)
                    panel.onBrowserClosed();
                else if (view.overlay == Overlay::about)
                    panel.getAboutPanel().hide();

                const auto file = out.getChildFile (juce::String ("editor-") + view.name + "-" + language.suffix + ".png");
                // FileOutputStream appends to an existing file, so a picture from an earlier run
                // has to go first or the new PNG data would land behind it.
                file.deleteFile();
                juce::FileOutputStream stream (file);
                juce::PNGImageFormat png;

                // A failed picture is reported and counted, and the rest are still attempted; a
                // single failure makes the exit status 1.
                if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
                {
                    std::cerr << "cannot write " << file.getFullPathName() << "\n";
                    ++failures;
                }
            }

        // Must run while the editor is still alive: the unique_ptr deletes it at the end of this
        // block, and the processor must not keep it as its active editor.
        processor.editorBeingDeleted (editor.get());
    }

    pg::ui::setUiSettingsBaseFolder ({});
    settings.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
