#include "PanelTestSupport.h"

#include "editor/StringArtwork.h"

#include <functional>
#include <vector>

namespace
{

using pg::ui::StringArtwork;

// The areas a component is asked to repaint: the framework invalidates a
// component's cached image for every repaint of it, at once, so a tick's
// requests can be read as soon as the tick returns. It paints as the
// component would without one.
class RepaintLog : public juce::CachedComponentImage
{
public:
    explicit RepaintLog (juce::Component& c) : component (c) {}

    void paint (juce::Graphics& g) override { component.paintEntireComponent (g, false); }

    bool invalidateAll() override
    {
        areas.push_back (component.getLocalBounds());
        return true;
    }

    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return true;
    }

    void releaseResources() override {}

    juce::Component& component;
    std::vector<juce::Rectangle<int>> areas;
};

// The editor with the requests to repaint it, its panel, the fretboard, the
// plot and the plot's caption logged.
class FretboardAndPlotRepaints : public pg::test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        showPage (pg::ui::stringTab);

        for (auto* c : { static_cast<juce::Component*> (editor.get()), static_cast<juce::Component*> (&panel()),
                         static_cast<juce::Component*> (&fretboard()), static_cast<juce::Component*> (&plot()),
                         static_cast<juce::Component*> (&plot().getCaptionLabel()) })
        {
            logs.push_back (new RepaintLog (*c));
            c->setCachedComponentImage (logs.back()); // the component owns it
        }

        tickAndForget();
    }

    void TearDown() override
    {
        for (auto* log : logs)
            log->component.setCachedComponentImage (nullptr);

        logs.clear();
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

    std::vector<RepaintLog*> logs;
};

// On every page, ticks with nothing changed ask for no repaint of the
// fretboard or the plot, nor do ticks while a chord rings at steady frets.
TEST_F (FretboardAndPlotRepaints, NothingIsRepaintedAtRest)
{
    const auto ticks = [this]
    {
        tickAndForget();
        for (int i = 0; i < 5; ++i)
            panel().timerCallback();
    };

    for (int tab = 0; tab < pg::ui::numMainTabs; ++tab)
    {
        showPage (tab);
        ticks();
        EXPECT_FALSE (isRepainted (fretboard())) << "tab " << tab;
        EXPECT_FALSE (isRepainted (plot())) << "tab " << tab;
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

    EXPECT_FALSE (isRepainted (fretboard()));
    EXPECT_FALSE (isRepainted (plot()));
}

// Every change either shows is asked for within one tick. A marker asks for
// its own area only, and an envelope value for the plot alone; changes the
// panel paints as well (the strum mode, the pickup blend, the strings, the
// size, the language) may repaint the whole page.
TEST_F (FretboardAndPlotRepaints, EachChangeIsRepaintedWithinOneTick)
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
