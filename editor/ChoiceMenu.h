#pragma once

#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace pg::ui
{

class DornChoice;

// The list a DornChoice opens: drawn in the editor's style, it lives as a
// child of the box's parent and slides and fades open above or below the box.
// It never deletes itself: when the closing animation ends it posts onClosed,
// and its owner deletes it from there.
class ChoiceMenu : public juce::Component, private juce::Timer
{
public:
    ChoiceMenu (Style& style, juce::StringArray items, std::function<void (int)> onItemChosen,
                std::function<void()> onClosed, int selectedIndex);
    ~ChoiceMenu() override;

    // Places the menu in the box's parent and starts opening it. A box
    // without a parent gets no menu shown.
    void showFor (DornChoice& box);

    // Starts the closing animation, unless it is already closing.
    void close();

    void startAnimation (bool closing);

    // One animation step at the given time on the high-resolution millisecond
    // counter; the timer calls it with the current time.
    void advanceAnimation (double nowMs);

    // The row under a point in menu coordinates, or -1.
    int rowAt (juce::Point<float> position) const;

    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void focusLost (FocusChangeType cause) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    float getOpenness() const noexcept { return openness; }
    bool isClosing() const noexcept { return closing; }
    bool isAnimating() const noexcept { return isTimerRunning(); }
    bool isOpenAbove() const noexcept { return opensAbove; }
    int getSelectedIndex() const noexcept { return selectedIndex; }
    int getHighlightedIndex() const noexcept { return highlightedIndex; }
    int getRowHeight() const noexcept { return rowHeight; }
    int getFullHeight() const noexcept { return fullHeight; }
    double getAnimationStartMs() const noexcept { return animationStartMs; }

    static constexpr double animationMs = 150.0;
    static constexpr int timerIntervalMs = 16;
    static constexpr float dragThreshold = 6.0f;
    static constexpr float clickableOpenness = 0.92f;

private:
    void timerCallback() override;
    int topOfRows() const noexcept;
    int numRows() const noexcept { return items.size(); }

    Style& style;
    juce::StringArray items;
    juce::Component::SafePointer<juce::Component> host;
    std::function<void (int)> onItemChosen;
    std::function<void()> onClosed;
    juce::Rectangle<int> comboBounds;
    juce::Point<float> pressPosition;
    int selectedIndex;
    int highlightedIndex = -1;
    int rowHeight = 29;
    int fullHeight = 1;
    int menuWidth = 118;
    int menuX = 0;
    float openness = 0.0f;
    float animationStartValue = 0.0f;
    double animationStartMs = 0.0;
    bool opensAbove = true;
    bool closing = false;
    bool pressed = false;
    bool pressMoved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChoiceMenu)
};

} // namespace pg::ui
