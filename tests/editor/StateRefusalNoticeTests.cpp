#include "PanelTestSupport.h"

#include "processor/StateTestSupport.h"
#include "ui/Translations.h"

namespace
{

using pg::test::runMessagesFor;
using pg::test::stateOf;
using pg::test::stateWith;
using pg::test::takeAlert;
using pg::ui::PvmsPanel;
using pg::ui::UiLanguage;

class StateRefusalNotice : public pg::test::DesktopPanelTest
{
protected:
    void give (const juce::MemoryBlock& block) { processor->setStateInformation (block.getData(), (int) block.getSize()); }

    // One tick of the panel's timer: a box it opens shows at once.
    void tick() { panel().timerCallback(); }

    // Whether a warning box shows now.
    static bool alertShows() { return pg::test::desktopWindow<juce::AlertWindow>() != nullptr; }

    // A closed box goes with the message loop: true once none shows (within 10 s).
    static bool alertGone()
    {
        for (int i = 0; i < 1000 && alertShows(); ++i)
            runMessagesFor (10);
        return ! alertShows();
    }
};

// A state the host gave that was refused is told in the interface language:
// the host's title and sentence, then the reason applyStateTree gave. Once
// seen it is not told again.
TEST_F (StateRefusalNotice, TellsTheHostStateRefusalAndItsReasonInEachLanguage)
{
    struct Refusal
    {
        const char* property;
        int value;
        const char* reason;
    };
    const Refusal refusals[] = {
        { "version", 12, "Unsupported state version." },
        { "keySwitch1", 40, "Missing, unknown or invalid parameter data." },
    };

    for (const auto language : { UiLanguage::english, UiLanguage::simplifiedChinese, UiLanguage::japanese })
    {
        panel().getEditorLook().setLanguage (language);
        panel().onAboutLanguageChanged (language);

        for (const auto& [property, value, reason] : refusals)
        {
            SCOPED_TRACE (juce::String (property) + " " + juce::String ((int) language));
            give (stateWith (*processor, property, value));
            tick();
            const auto text = takeAlert();

            for (const auto* english : { PvmsPanel::hostStateTitle, PvmsPanel::hostStateRefused, reason })
            {
                const auto shown = pg::ui::translate (english, language);
                EXPECT_TRUE (language == UiLanguage::english || shown != juce::String (english)) << english;
                EXPECT_TRUE (text.contains (shown)) << text;
            }
            EXPECT_FALSE (text.contains (PvmsPanel::refusedCopyKept)) << text;

            ASSERT_TRUE (alertGone());
            tick();
            EXPECT_FALSE (alertShows());
        }
    }
}

// The box closes by itself when the sound changes or a state is applied; a
// state that restores opens none.
TEST_F (StateRefusalNotice, GoesWhenTheSoundChangesAndNeverShowsForAStateThatRestores)
{
    const auto good = stateOf (*processor);
    const std::pair<const char*, std::function<void()>> waysOn[] = {
        { "a parameter edit", [this] { processor->setParameterValue ("brightness", 0.2f); } },
        { "a preset", [this] { processor->applyFactoryPreset (7); } },
        { "a restored state", [this, good] { give (good); } },
    };

    for (const auto& [name, take] : waysOn)
    {
        SCOPED_TRACE (name);
        give (stateWith (*processor, "version", 12));
        tick();
        ASSERT_TRUE (alertShows());
        take();
        tick();
        EXPECT_FALSE (alertShows());
    }

    give (good);
    tick();
    EXPECT_FALSE (alertShows());
}

// An editor opened after the refusal tells of it; closing the editor without
// dismissing the box leaves it to tell again, dismissing it does not.
TEST_F (StateRefusalNotice, AnEditorOpenedLaterTellsOfARefusalNotYetDismissed)
{
    closeEditor();
    give (stateWith (*processor, "version", 12));

    for (const bool dismiss : { false, true })
    {
        openEditor();
        editor->addToDesktop (0);
        editor->setVisible (true);
        tick();
        ASSERT_TRUE (alertShows());
        if (dismiss)
            takeAlert();
        closeEditor();
        ASSERT_TRUE (alertGone());
    }

    openEditor();
    editor->addToDesktop (0);
    editor->setVisible (true);
    tick();
    EXPECT_FALSE (alertShows());
}

} // namespace
