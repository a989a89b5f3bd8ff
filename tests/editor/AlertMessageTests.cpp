#include "PanelTestSupport.h"

#include "ui/Translations.h"

namespace
{

using pg::test::takeAlert;

using AlertMessages = pg::test::DesktopPanelTest;

// A refusal's title and message reach the user in the interface language; a
// message the translations do not know is shown as the processor wrote it.
TEST_F (AlertMessages, MessagesAreTranslatedWhereTheTableKnowsThem)
{
    const auto japanese = pg::ui::UiLanguage::japanese;
    panel().getEditorLook().setLanguage (japanese);
    panel().onAboutLanguageChanged (japanese);

    const juce::String known ("IR must be a WAV or AIFF file under 8 MiB."), unknown ("The disk is on fire.");
    const auto title = pg::ui::translate ("Cabinet IR", japanese);
    ASSERT_NE (pg::ui::translate (known, japanese), known);
    ASSERT_NE (title, juce::String ("Cabinet IR"));

    panel().showFailure ("Cabinet IR", known);
    EXPECT_EQ (takeAlert(), title + ". " + pg::ui::translate (known, japanese));
    panel().showFailure ("Cabinet IR", unknown);
    EXPECT_EQ (takeAlert(), title + ". " + unknown);
}

} // namespace
