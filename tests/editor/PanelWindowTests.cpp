#include "PanelTestSupport.h"

#include <cstdlib>

namespace
{

using pg::test::desktopWindowsGone;
using pg::test::findComponent;
using pg::test::findDesktopWindow;
using pg::test::runMessagesFor;
using pg::test::runMessagesUntil;

// The windows the panel opens over itself: its warning boxes and the file
// choosers (JUCE's own chooser window, as no desktop dialog helper is installed).
class PanelWindows : public pg::test::DesktopPanelTest
{
protected:
    void TearDown() override
    {
        if (savedHome.isNotEmpty())
            setenv ("HOME", savedHome.toRawUTF8(), 1);
        DesktopPanelTest::TearDown();
    }

    juce::AlertWindow* openAlert()
    {
        panel().showFailure ("Preset file", "Unsupported or damaged .pvg preset file.");
        return findDesktopWindow<juce::AlertWindow>();
    }

    // Dismisses an alert with its button, as a click on it does.
    static void pressOk (juce::AlertWindow& alert)
    {
        auto* ok = dynamic_cast<juce::Button*> (
            findComponent (alert, [] (juce::Component& c) { return dynamic_cast<juce::TextButton*> (&c) != nullptr; }));
        ASSERT_NE (ok, nullptr);
        ok->triggerClick();
    }

    // A scratch home folder with no Documents folder in it.
    juce::File useHomeWithoutDocuments()
    {
        const auto home = base.getChildFile ("home");
        home.createDirectory();
        savedHome = juce::SystemStats::getEnvironmentVariable ("HOME", {});
        setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);
        return home;
    }

    juce::String savedHome;
};

// A dismissed alert over the open preset browser: the panel itself asks for
// the area it covered to be repainted, however its timer ticks (also when
// the alert goes before the timer ever saw it), whether or not the window
// system sends an exposure of its own. The panel's repaint requests (its own
// and its children's) are read, not paints, so a window system that does
// expose the area cannot hide a panel that would leave a ghost.
TEST_F (PanelWindows, TheAreaADismissedAlertCoveredIsRepainted)
{
    panel().onFactoryPresetClicked();
    std::vector<pg::test::RepaintLog*> logs;
    auto* log = new pg::test::RepaintLog (panel(), logs);
    panel().setCachedComponentImage (log); // the panel owns it
    const auto requested = [log]
    {
        juce::RectangleList<int> areas;
        for (const auto& area : log->areas)
            areas.add (area);
        return areas;
    };

    struct Case
    {
        const char* name;
        bool ticksFirst; // the timer ticks while the alert shows
        std::function<void (juce::AlertWindow&)> dismiss;
    };

    const Case cases[] {
        { "OK pressed", true, [] (juce::AlertWindow& alert) { pressOk (alert); } },
        { "OK pressed again", true, [] (juce::AlertWindow& alert) { pressOk (alert); } },
        { "closed before any tick", false, [] (juce::AlertWindow& alert) { delete &alert; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* alert = openAlert();
        ASSERT_NE (alert, nullptr);
        if (c.ticksFirst)
        {
            pg::test::TickCounter ticks;
            ASSERT_TRUE (runMessagesUntil ([&ticks] { return ticks.count >= 3; }));
        }
        const auto covered = panel().getLocalArea (nullptr, alert->getScreenBounds());
        log->areas.clear();

        c.dismiss (*alert);
        EXPECT_TRUE (runMessagesUntil ([&] { return requested().containsRectangle (covered); }))
            << requested().getBounds().toString() << " / " << covered.toString();
        EXPECT_TRUE (desktopWindowsGone<juce::AlertWindow>());
    }

    // Nothing closes: once the timer has ticked a few times, nothing was
    // asked to be repainted.
    log->areas.clear();
    pg::test::TickCounter ticks;
    ASSERT_TRUE (runMessagesUntil ([&ticks] { return ticks.count >= 3; }));
    for (int i = 0; i < 3; ++i)
        panel().timerCallback();
    EXPECT_TRUE (requested().isEmpty()) << requested().getBounds().toString();
    panel().setCachedComponentImage (nullptr);
}

// An alert still open when the editor closes goes with it (drawn without the
// editor's look, its Chinese text would turn to boxes).
TEST_F (PanelWindows, AnOpenAlertClosesWithTheEditor)
{
    panel().getEditorLook().setLanguage (pg::ui::UiLanguage::simplifiedChinese);
    panel().onAboutLanguageChanged (pg::ui::UiLanguage::simplifiedChinese);
    ASSERT_NE (openAlert(), nullptr);
    ASSERT_NE (openAlert(), nullptr); // a second one over the first

    closeEditor();
    EXPECT_TRUE (desktopWindowsGone<juce::AlertWindow>());
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), 0);
}

// Without a Documents folder the choosers open in the home folder, the preset
// chooser with its default file name.
TEST_F (PanelWindows, ChoosersFallBackToTheHomeFolder)
{
    const auto home = useHomeWithoutDocuments();
    ASSERT_FALSE (juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).isDirectory());

    struct Case
    {
        const char* name;
        std::function<void()> open;
        juce::File expected;
    };

    const Case cases[] {
        { "save preset", [this] { panel().launchPresetChooser (true); }, home.getChildFile ("Palvern Guitar.pvg") },
        { "open preset", [this] { panel().launchPresetChooser (false); }, home.getChildFile ("Palvern Guitar.pvg") },
        { "load IR", [this] { panel().onLoadIrClicked(); }, home },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        c.open();
        auto* box = findDesktopWindow<juce::FileChooserDialogBox>();
        ASSERT_NE (box, nullptr);
        auto* browser = dynamic_cast<juce::FileBrowserComponent*> (findComponent (*box, [] (juce::Component& component)
            { return dynamic_cast<juce::FileBrowserComponent*> (&component) != nullptr; }));
        ASSERT_NE (browser, nullptr);
        EXPECT_EQ (browser->getRoot().getFullPathName(), home.getFullPathName());
        EXPECT_EQ (browser->getSelectedFile (0).getFullPathName(), c.expected.getFullPathName());
        EXPECT_TRUE (pg::test::dismiss (*box));
    }
}

} // namespace
