#include "PanelTestSupport.h"

#include "editor/StringArtwork.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{

using pg::test::RepaintLog;
using pg::ui::StringArtwork;

// The editor with the requests to repaint each of its components logged.
class EditorRepaints : public pg::test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        showPage (pg::ui::stringTab);

        pg::test::forEachComponent (*editor, [this] (juce::Component& c)
        {
            if (c.getCachedComponentImage() == nullptr)
                c.setCachedComponentImage (new RepaintLog (c, logs));
        });

        tickAndForget();
    }

    void TearDown() override
    {
        for (auto* log : std::vector<RepaintLog*> (logs))
            log->component.setCachedComponentImage (nullptr);

        PanelTest::TearDown();
    }

    StringArtwork& fretboard() { return panel().getFretboard(); }
    pg::ui::ResponsePlot& plot() { return dynamic_cast<pg::ui::ResponsePlot&> (control ("pg-response-plot")); }

    // A tick, and its requests forgotten.
    void tickAndForget()
    {
        panel().timerCallback();

        for (auto* log : logs)
            log->areas.clear();
    }

    // What of a component was asked to be repainted, in its own coordinates:
    // by a request to it, to a component around it or to one inside it.
    juce::RectangleList<int> repaintedAreas (juce::Component& target) const
    {
        juce::RectangleList<int> repainted;

        for (const auto* log : logs)
        {
            auto& source = log->component;

            if (&source != &target && ! source.isParentOf (&target) && ! target.isParentOf (&source))
                continue;

            for (const auto& area : log->areas)
                repainted.add (target.getLocalArea (&source, area).getIntersection (target.getLocalBounds()));
        }

        repainted.consolidate();
        return repainted;
    }

    bool isRepainted (juce::Component& target) const { return ! repaintedAreas (target).isEmpty(); }

    // Whether the curves are repainted, not only the caption under them.
    bool areCurvesRepainted() { return repaintedAreas (plot()).intersectsRectangle (plot().getPlotArea().toNearestInt()); }

    void sound (int slot, int string, float fret, float level)
    {
        auto& voice = processor->voiceDisplays[(size_t) slot];
        voice.note = 60;
        voice.string = string;
        voice.fretPosition = fret;
        voice.level = level;
    }

    // The pointer over a string at a fret, as the window reports it.
    void hoverAt (float fret)
    {
        auto& board = fretboard();
        const juce::Point<float> design (StringArtwork::fretX (fret) - 3.0f, 84.0f);
        const auto local = design * juce::Point<float> ((float) board.getWidth() / StringArtwork::designWidth,
                                                        (float) board.getHeight() / StringArtwork::designHeight);
        const auto now = juce::Time::getCurrentTime();
        board.mouseMove (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), local, {}, 1.0f, 0.0f,
                                           0.0f, 0.0f, 0.0f, &board, &board, now, local, now, 0, false));
    }

// The components that were asked to be repainted, by name; empty when none.
    std::string repaintedComponents() const
    {
        juce::StringArray names;

        for (const auto* log : logs)
            if (! log->areas.empty())
                names.add (log->component.getComponentID() + " " + log->component.getName());

        return names.joinIntoString (", ").toStdString();
    }

    std::vector<RepaintLog*> logs;
};

// On every page, ticks with nothing changed ask for no repaint of anything
// in the editor, nor do ticks while a chord rings at steady frets.
TEST_F (EditorRepaints, NothingIsRepaintedAtRest)
{
    struct Page
    {
        int tab, subTab, section;
    };

    std::vector<Page> pages { { pg::ui::basicTab, 0, 0 }, { pg::ui::stringTab, 0, 0 } };
    for (int subTab = 0; subTab < pg::ui::numPerformanceSubTabs; ++subTab)
        pages.push_back ({ pg::ui::performanceTab, subTab, 0 });
    for (int section = 0; section < pg::ui::numFxSections; ++section)
        pages.push_back ({ pg::ui::fxCabTab, 0, section });

    for (const auto& page : pages)
    {
        showPage (page.tab, page.subTab, page.section);
        tickAndForget();

        for (int i = 0; i < 5; ++i)
            panel().timerCallback();

        EXPECT_EQ (repaintedComponents(), "") << "tab " << page.tab << ", sub-tab " << page.subTab << ", section " << page.section;
    }

    showPage (pg::ui::stringTab);
    sound (0, 0, 3.0f, 0.5f);
    sound (1, 1, 5.0f, 0.5f);
    sound (2, 2, 5.0f, 0.5f);
    tickAndForget();

    for (int i = 0; i < 5; ++i)
    {
        for (int slot = 0; slot < 3; ++slot)
            processor->voiceDisplays[(size_t) slot].level = 0.4f - 0.05f * (float) i;
        panel().timerCallback();
    }

    EXPECT_EQ (repaintedComponents(), "");
}

// Every change either shows is asked for within one tick. A marker asks for
// its own area only, and an envelope value for the plot alone; changes the
// panel paints as well (the strum mode, the pickup blend, the strings, the
// size, the language) may repaint the whole page.
TEST_F (EditorRepaints, EachChangeIsRepaintedWithinOneTick)
{
    enum Expect
    {
        untouched,
        repainted,
        either
    };

    struct Case
    {
        const char* change;
        std::function<void()> make;
        Expect board, curves;
        bool markerOnly;
    };

    const Case cases[] {
        { "a voice sounds", [this] { sound (3, 2, 2.0f, 0.5f); }, repainted, untouched, true },
        { "the voice slides", [this] { processor->voiceDisplays[3].fretPosition = 2.5f; }, repainted, untouched, true },
        { "the voice is held", [this] { processor->voiceDisplays[3].held = true; }, repainted, untouched, true },
        { "the voice ends", [this] { processor->voiceDisplays[3].level = 0.0f; }, repainted, untouched, true },
        { "the strum mode", [this] { setParameter ("strumMode", 1.0f); }, either, either, false },
        { "a strum marker", [this] { processor->strumFrets[1] = 3; }, repainted, untouched, true },
        { "the strum marker moves", [this] { processor->strumFrets[1] = 1; }, repainted, untouched, true },
        { "hover", [this] { hoverAt (4.0f); }, repainted, untouched, true },
        { "hover moves", [this] { hoverAt (1.0f); }, repainted, untouched, true },
        { "a pickup moves", [this] { setParameter ("pickupNeck", 0.2f); }, repainted, untouched, false },
        { "a pickup type", [this] { setParameter ("pickupTypeBridge", 2.0f); }, repainted, either, false },
        { "the pickup blend", [this] { setParameter ("pickupBlend", 0.9f); }, repainted, either, false },
        { "the scale length", [this] { setParameter ("scaleLength", 30.0f); }, repainted, either, false },
        { "a gauge", [this] { setParameter ("gaugeLow", 0.012f); }, repainted, either, false },
        { "the string count", [this] { setParameter ("stringCount", 4.0f); }, repainted, either, false },
        { "fretless", [this] { setParameter ("fretless", 1.0f); }, repainted, either, false },
        { "the decay", [this] { setParameter ("decay", 2.0f); }, untouched, repainted, false },
        { "the release", [this] { setParameter ("release", 0.5f); }, untouched, repainted, false },
        { "the size", [this] { editor->setSize (1500, 990); }, repainted, repainted, false },
        { "the language",
          [this]
          {
              panel().getEditorLook().setLanguage (pg::ui::UiLanguage::japanese);
              panel().onAboutLanguageChanged (pg::ui::UiLanguage::japanese);
          },
          either, repainted, false },
    };

    const auto meets = [] (bool isRepainted, Expect expect) { return expect == either || isRepainted == (expect == repainted); };

    for (const auto& c : cases)
    {
        tickAndForget();
        c.make();
        panel().timerCallback();

        EXPECT_TRUE (meets (isRepainted (fretboard()), c.board)) << c.change;
        EXPECT_TRUE (meets (c.curves == repainted ? areCurvesRepainted() : isRepainted (plot()), c.curves)) << c.change;

        if (c.markerOnly)
        {
            // The markers above lie below the fifth fret; the far end of the board stays.
            const auto farEnd = fretboard().getLocalBounds().withLeft (
                juce::roundToInt (StringArtwork::fretX (7.0f) * (float) fretboard().getWidth() / StringArtwork::designWidth));
            EXPECT_FALSE (repaintedAreas (fretboard()).intersectsRectangle (farEnd)) << c.change;
        }
    }
}

} // namespace
