#pragma once

#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>

namespace pg::ui
{

// An invisible hot spot in the header ("About", "Factory preset"). The panel
// paints what lies under it. It clicks only on a plain left press released
// inside, less than 6 px from where it started, without a drag in between;
// the framework's button click machinery is not used.
class AboutButton : public juce::TextButton
{
public:
    explicit AboutButton (const juce::String& text);

    bool isHovered() const noexcept { return hovered; }

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseEnter (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    bool isInside (juce::Point<float> position) const;
    bool isEnabledHere() const;
    bool hasMovedFromPress (const juce::MouseEvent& e) const;
    void setHovered (bool newHovered);

    juce::Point<float> pressPosition;
    bool hovered = false;
    bool pressed = false;
    bool pressMoved = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutButton)
};

// The previous (0, points left) or next (1, points right) guitar-model arrow.
class ModelArrow : public juce::TextButton
{
public:
    explicit ModelArrow (std::uint8_t direction);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    std::uint8_t direction;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModelArrow)
};

// A sub-tab of a page, underlined; selected while its toggle state is on.
class SectionTab : public juce::Button
{
public:
    SectionTab (const juce::String& text, Style* style);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    Style* style;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SectionTab)
};

// A main tab along the bottom edge, with a cyan bar on top when selected.
class NavigationButton : public juce::TextButton
{
public:
    NavigationButton (const juce::String& text, Style* style);

    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    Style* style;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NavigationButton)
};

} // namespace pg::ui
