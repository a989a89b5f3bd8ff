#pragma once

#include "ui/LanguageSetting.h"

#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace juce
{
// The Linux message loop's single step; the test binary has no modal loops.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace pg::test
{

// How long a wait for an event of the message loop may take before the test
// gives up: generous, as the sanitizer build on a loaded machine is many times
// slower. A wait ends as soon as its event has happened.
constexpr double messageWaitCapMs = 20000.0;

// Runs the message loop (posted messages, timers and window events) until the
// condition holds or the cap has passed; whether it holds.
inline bool runMessagesUntil (const std::function<bool()>& condition, double capMs = messageWaitCapMs)
{
    const auto until = juce::Time::getMillisecondCounterHiRes() + capMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= until)
            return false;

        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }

    return true;
}

// Runs the message loop for a while: for a check that something does NOT
// happen, after a wait for an event that shows the machinery ran.
inline void runMessagesFor (double milliseconds)
{
    runMessagesUntil ([] { return false; }, milliseconds);
}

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
