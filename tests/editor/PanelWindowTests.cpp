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

// Counts the paints that reach the top of the panel, and where they painted.
struct PaintProbe : juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }

    void paint (juce::Graphics& g) override { painted = painted.getUnion (g.getClipBounds()); }

    juce::Rectangle<int> painted;
};

// A dismissed alert over the open preset browser: the area it covered is
// painted again, whether or not the window system asks, and however the
// panel's timer ticks: also when the alert goes before the timer ever saw it.
TEST_F (PanelWindows, TheAreaADismissedAlertCoveredIsRepainted)
{
    panel().onFactoryPresetClicked();
    PaintProbe probe;
    probe.setBounds (panel().getLocalBounds());
    panel().addAndMakeVisible (probe);
    // The browser's first paint has landed.
    ASSERT_TRUE (runMessagesUntil ([&probe] { return ! probe.painted.isEmpty(); }));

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
        probe.painted = {};

        c.dismiss (*alert);
        EXPECT_TRUE (runMessagesUntil ([&] { return probe.painted.contains (covered); }))
            << probe.painted.toString() << " / " << covered.toString();
        EXPECT_TRUE (desktopWindowsGone<juce::AlertWindow>());
    }

    // Nothing closes: once the timer has ticked a few times, nothing was repainted.
    probe.painted = {};
    pg::test::TickCounter ticks;
    ASSERT_TRUE (runMessagesUntil ([&ticks] { return ticks.count >= 3; }));
    for (int i = 0; i < 3; ++i)
        panel().timerCallback();
    runMessagesFor (100);
    EXPECT_TRUE (probe.painted.isEmpty()) << probe.painted.toString();
    panel().removeChildComponent (&probe);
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
