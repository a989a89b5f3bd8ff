#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <functional>

namespace pg::test
{

// The X server's pointer, moved and pressed through the test extension as a
// user would; after each step the given function runs the message loop.
class ScreenPointer
{
public:
    explicit ScreenPointer (std::function<void (int milliseconds)> runMessages)
        : display (XOpenDisplay (nullptr)), run (std::move (runMessages))
    {
    }

    ~ScreenPointer()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isAvailable() const
    {
        int event = 0, error = 0, major = 0, minor = 0;
        return display != nullptr && XTestQueryExtension (display, &event, &error, &major, &minor);
    }

    void move (juce::Point<int> p)
    {
        XTestFakeMotionEvent (display, -1, p.x, p.y, CurrentTime);
        settle();
    }

    // A left-button drag from one screen point to another in small steps.
    void drag (juce::Point<int> from, juce::Point<int> to)
    {
        move (from);
        XTestFakeButtonEvent (display, 1, True, CurrentTime);
        settle();

        for (int step = 1; step <= 10; ++step)
            move (from + (to - from) * step / 10);

        XTestFakeButtonEvent (display, 1, False, CurrentTime);
        settle();
    }

private:
    void settle()
    {
        XSync (display, False); // the server has taken the event
        run (30);
    }

    Display* display;
    std::function<void (int)> run;
};

} // namespace pg::test
