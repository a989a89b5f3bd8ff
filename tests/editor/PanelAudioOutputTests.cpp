#include "PanelTestSupport.h"

#include "VisibleTextGlyphCheck.h"

namespace
{

// The editor of the standalone program's processor, which the program
// prepares only while an audio output is open; this one starts with none.
class StandaloneWithoutOutput : public pg::test::EditorTest
{
protected:
    void SetUp() override
    {
        EditorTest::SetUp();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Standalone);
        processor = std::make_unique<pg::PvmsProcessor>();
        juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
        editor.reset (dynamic_cast<pg::ui::PvmsEditor*> (processor->createEditor()));
        ASSERT_NE (editor, nullptr);
    }

    void TearDown() override
    {
        processor->editorBeingDeleted (editor.get());
        editor.reset();
        processor.reset();
        EditorTest::TearDown();
    }

    pg::ui::PvmsPanel& panel() { return editor->getPanel(); }

    std::unique_ptr<pg::PvmsProcessor> processor;
    std::unique_ptr<pg::ui::PvmsEditor> editor;
};

// The window says that no output is open, from the start and until one opens,
// in every language with every glyph.
TEST_F (StandaloneWithoutOutput, TheHeaderSaysThatNoOutputIsOpen)
{
    auto& notice = panel().getAudioOutputNotice();
    EXPECT_TRUE (notice.isVisible());
    EXPECT_TRUE (panel().getLocalBounds().contains (notice.getBounds()));

    for (const auto language : { pg::ui::UiLanguage::english, pg::ui::UiLanguage::simplifiedChinese,
                                 pg::ui::UiLanguage::japanese })
    {
        SCOPED_TRACE ((int) language);
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);
        const auto image = pg::test::snapshot (notice);
        EXPECT_TRUE (pg::test::hasInk (image, image.getBounds()));

        // Both lines are translated, fit the notice's width, and every
        // character has its glyph in the face that draws it.
        const auto& faces = panel().getEditorLook().getTextFaces();
        using Notice = pg::ui::AudioOutputNotice;
        for (const auto& [line, height] : { std::pair (Notice::firstLine, Notice::firstLineHeight),
                                            std::pair (Notice::secondLine, Notice::secondLineHeight) })
        {
            const auto text = panel().getEditorLook().translate (line);
            const auto font = panel().getEditorLook().getRegularFont (height);
            EXPECT_EQ (language == pg::ui::UiLanguage::english, text == line) << line;
            juce::GlyphArrangement glyphs;
            pg::ui::addLineOfRuns (glyphs, font, text, 0.0f, 0.0f, 1.0e10f, &faces);
            const auto width = glyphs.getBoundingBox (0, -1, true).getRight();
            EXPECT_LE (width, (float) notice.getWidth()) << text;
            for (const auto& run : pg::ui::splitIntoRuns (text, font, &faces))
                for (const auto c : run.text)
                    EXPECT_TRUE (juce::CharacterFunctions::isWhitespace (c)
                                 || pg::test::hasGlyph (run.font.getTypefacePtr(), c, faces))
                        << text << " " << (int) c;
        }
    }

    processor->prepareToPlay (48000.0, 256);
    panel().timerCallback();
    EXPECT_FALSE (notice.isVisible());
    processor->releaseResources();
    panel().timerCallback();
    EXPECT_TRUE (notice.isVisible());
}

// A preview asked for without an output ends at the next tick instead of
// showing as playing for ever; with an output it plays on.
TEST_F (StandaloneWithoutOutput, APreviewThatCannotPlayEnds)
{
    panel().onFactoryPresetClicked();
    panel().onBrowserPreview (2);
    EXPECT_TRUE (processor->isAuditionPlaying());
    panel().timerCallback();
    EXPECT_FALSE (processor->isAuditionPlaying());
    EXPECT_FALSE (panel().getPresetBrowser().previewPlaying);

    processor->prepareToPlay (48000.0, 256);
    panel().onBrowserPreview (2);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    processor->processBlock (buffer, midi);
    panel().timerCallback();
    EXPECT_TRUE (processor->isAuditionPlaying());
    EXPECT_TRUE (panel().getPresetBrowser().previewPlaying);
}

// In a plug-in host the window says nothing: the host has its own audio settings.
TEST (PanelAudioOutput, APluginEditorShowsNoNotice)
{
    pg::PvmsProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    EXPECT_FALSE (dynamic_cast<pg::ui::PvmsEditor&> (*editor).getPanel().getAudioOutputNotice().isVisible());
    processor.editorBeingDeleted (editor.get());
}

} // namespace
