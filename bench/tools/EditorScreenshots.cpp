// Renders the real editor, created through the processor, to PNG files at
// 1x: the BASIC page in each interface language and every other page and
// section in English. Usage: editor_screenshots <output folder>
#include "editor/PvmsEditor.h"
#include "processor/PvmsProcessor.h"
#include "ui/LanguageSetting.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <iostream>
#include <memory>

namespace
{

// One picture to take: the file it goes to, the language to show, and the indices handed to the
// panel's click handlers for main tab, sub-tab and FX section.
struct Shot
{
    const char* fileName;
    pg::ui::UiLanguage language;
    int tab, subTab, section;
};

// Each entry needs its own file name: a repeated one would replace the earlier picture, because
// the old file is deleted before writing.
const Shot shots[] {
    { "editor-basic-en.png", pg::ui::UiLanguage::english, 0, 0, 0 },
    { "editor-basic-zh.png", pg::ui::UiLanguage::simplifiedChinese, 0, 0, 0 },
    { "editor-basic-ja.png", pg::ui::UiLanguage::japanese, 0, 0, 0 },
    { "editor-string.png", pg::ui::UiLanguage::english, 1, 0, 0 },
    { "editor-performance.png", pg::ui::UiLanguage::english, 2, 0, 0 },
    { "editor-keys.png", pg::ui::UiLanguage::english, 2, 1, 0 },
    { "editor-fx-drive.png", pg::ui::UiLanguage::english, 3, 0, 0 },
    { "editor-fx-mod.png", pg::ui::UiLanguage::english, 3, 0, 1 },
    { "editor-fx-delay.png", pg::ui::UiLanguage::english, 3, 0, 2 },
    { "editor-fx-reverb.png", pg::ui::UiLanguage::english, 3, 0, 3 },
    { "editor-fx-cab.png", pg::ui::UiLanguage::english, 3, 0, 4 },
    { "editor-fx-output.png", pg::ui::UiLanguage::english, 3, 0, 5 },
};

} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
    {
        // Exit codes: 2 for wrong usage, 1 when at least one picture could not be written, 0
        // otherwise.
        std::cerr << "usage: editor_screenshots <output folder>\n";
        return 2;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    // A relative argument is resolved against the working directory, while an absolute path is
    // taken as it is.
    const juce::File out = juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]);
    out.createDirectory();

    // The language is switched for the pictures only: the user's settings file stays untouched.
    const auto settings = juce::File::createTempFile ("pg-screenshots");
    pg::ui::setUiSettingsBaseFolder (settings);

    int failures = 0;
    {
        // The inner block ends the editor's life first and then the processor's, both before the
        // temporary settings folder is removed below.
        pg::PvmsProcessor processor;
        processor.prepareToPlay (48000.0, 256);
        std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
        // Casting to a reference throws std::bad_cast if the processor returns another kind of
        // editor, so no wrong page is ever pictured.
        auto& panel = dynamic_cast<pg::ui::PvmsEditor&> (*editor).getPanel();

        for (const auto& shot : shots)
        {
            // Language, page, sub-tab and section are all set for every shot, so nothing has to be
            // carried over from the shot before.
            panel.lookAndFeel.setLanguage (shot.language);
            panel.refreshLanguage();
            panel.onMainTabClicked (shot.tab);
            panel.onPerformanceSubTabClicked (shot.subTab);
            panel.onFxSectionClicked (shot.section);

            // The editor is painted straight into an image at scale 1, so it needs no window on
            // the desktop.
            const auto image = editor->createComponentSnapshot (editor->getLocalBounds(), true, 1.0f);
            const auto file = out.getChildFile (shot.fileName);
            // A FileOutputStream appends to an existing file; without the delete, a second run
            // would leave the new PNG behind the old data.
            file.deleteFile();
            juce::FileOutputStream stream (file);
            juce::PNGImageFormat png;

            if (! stream.openedOk() || ! png.writeImageToStream (image, stream))
            {
                // A failed picture is counted and the loop goes on, so one bad file does not cost
                // the others.
                std::cerr << "cannot write " << file.getFullPathName() << "\n";
                ++failures;
            }
        }

        // JUCE expects this call while the editor still exists; the unique_ptr deletes it at the
        // end of the block.
        processor.editorBeingDeleted (editor.get());
    }

    pg::ui::setUiSettingsBaseFolder ({});
    settings.deleteRecursively();
    return failures == 0 ? 0 : 1;
}
