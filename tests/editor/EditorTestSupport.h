#pragma once

#include "RunMessages.h"
#include "ui/LanguageSetting.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace pg::test
{

// Counts the ticks of a timer of its own: that they came shows the message
// loop ran its timers (the panel's among them) that many times over.
struct TickCounter : private juce::Timer
{
    explicit TickCounter (int intervalMs = 33) { startTimer (intervalMs); }
    ~TickCounter() override { stopTimer(); }

    int count = 0;

private:
    void timerCallback() override { ++count; }
};

// The areas a component is asked to repaint: the framework invalidates a
// component's cached image for every repaint of it, at once, so a tick's
// requests can be read as soon as the tick returns. It paints as the
// component would without one. The component owns it; it leaves the list of
// logs when the component deletes it.
class RepaintLog : public juce::CachedComponentImage
{
public:
    RepaintLog (juce::Component& c, std::vector<RepaintLog*>& allLogs) : component (c), logs (allLogs)
    {
        logs.push_back (this);
    }

    ~RepaintLog() override { logs.erase (std::find (logs.begin(), logs.end(), this)); }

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

private:
    std::vector<RepaintLog*>& logs;
};

// The settings path points at a scratch folder of this test alone (a unique
// name, as tests run in parallel processes), so changing the language never
// touches the real settings file.
class EditorTest : public ::testing::Test
{
protected:
    void SetUp() override { pg::ui::setUiSettingsBaseFolder (base); }

    void TearDown() override
    {
        pg::ui::setUiSettingsBaseFolder ({});
        base.deleteRecursively();
    }

    const juce::File base = juce::File::getSpecialLocation (juce::File::tempDirectory)
                                .getChildFile ("pg-editor-test-" + juce::Uuid().toString());
};

inline juce::Image snapshot (juce::Component& c) { return c.createComponentSnapshot (c.getLocalBounds(), true, 1.0f); }

inline juce::Image drawInto (int w, int h, const std::function<void (juce::Graphics&)>& draw)
{
    juce::Image image (juce::Image::ARGB, w, h, true);
    juce::Graphics g (image);
    draw (g);
    return image;
}

// Whether any pixel of the area passes the test.
inline bool anyPixel (const juce::Image& image, juce::Rectangle<int> area, const std::function<bool (juce::Colour)>& test)
{
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (test (image.getPixelAt (x, y)))
                return true;

    return false;
}

inline bool hasInk (const juce::Image& image, juce::Rectangle<int> area)
{
    return anyPixel (image, area, [] (juce::Colour c) { return c.getAlpha() > 0; });
}

inline bool sameImage (const juce::Image& a, const juce::Image& b)
{
    if (a.getBounds() != b.getBounds())
        return false;

    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

inline bool isRow (const juce::Image& image, int y, juce::Colour colour)
{
    for (int x = 0; x < image.getWidth(); ++x)
        if (image.getPixelAt (x, y) != colour)
            return false;

    return true;
}

} // namespace pg::test
