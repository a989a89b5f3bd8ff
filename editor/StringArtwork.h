#pragma once

#include "processor/PvmsProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <atomic>
#include <cstdint>

namespace pg::ui
{

// The process-wide source of editor note ids, shared by every fretboard.
std::atomic<std::uint64_t>& uiNoteIdCounter() noexcept;

// The next editor note id; never 0, even after the counter wraps.
std::uint64_t nextUiNoteId() noexcept;

// The neck seen from above, drawn in a 940 x 180 design space scaled onto the
// component. Pressing a string auditions it through the processor's editor note
// queue, dragging along it slides the note and releasing stops it; a pickup
// drags along the neck as one parameter change gesture. Message thread only.
class StringArtwork : public juce::Component
{
public:
    static constexpr float designWidth = 940.0f, designHeight = 180.0f;
    static constexpr float nutX = 44.0f, bridgeX = 920.0f, scaleUnits = 876.0f;
    static constexpr int maxFretCount = 24;
    static constexpr int offType = PickupType::off;

    explicit StringArtwork (PvmsProcessor& processorToUse);
    ~StringArtwork() override;

    void paint (juce::Graphics& g) override;
    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;
    void focusLost (FocusChangeType cause) override;

    // Repaints what changed since the last call: the whole board when one of
    // its inputs changed (strings, gauges, scale, pickups and their highlight,
    // fretless, size), else only the areas of the markers (sounding voices,
    // strum frets, hover ring) that moved, came or went; nothing when nothing
    // changed. The panel's timer calls it every tick, the mouse handlers after
    // each change they make.
    void refresh();

    // Ends the running note or pickup gesture, if any.
    void cancelGesture();
    // Ends a gesture that no longer has a held mouse button behind it.
    void cancelGestureIfReleased();

    // Geometry in design units.
    static float fretX (float fret) noexcept;
    static float fretPositionFromX (float x) noexcept;
    float fretPositionAt (float x) const;
    float stringY (int stringIndex) const;
    float metresToDesign (float metres) const;
    float pickupX (int pickup) const;
    int pickupType (int pickup) const;
    float polePieceX (int pickup, int stringIndex) const;
    float pickupIntensity (int pickup) const;
    juce::Path pickupOutline (int pickup) const;
    juce::Point<float> toDesign (juce::Point<float> local) const noexcept;

    // The strike velocity of a press: the pen or touch pressure when the source
    // reports a valid one, else a fixed mouse velocity.
    static float strikeVelocity (bool touchOrPen, bool sourcePressureValid, float pressure) noexcept;

    // State, for the panel and for inspection.
    std::uint64_t getNoteId() const noexcept { return noteId; }
    int getActiveString() const noexcept { return activeString; }
    int getHoverString() const noexcept { return hoverString; }
    int getHoverPickup() const noexcept { return hoverPickup; }
    int getDragPickup() const noexcept { return dragPickup; }
    float getHoverFret() const noexcept { return hoverFret; }
    bool isGestureRunning() const noexcept { return noteId != 0 || dragParameter != nullptr; }

private:
    // One ring or dot on a string: a sounding voice, a strum fret or the hover;
    // string -1 is none.
    struct Marker
    {
        int string = -1;
        float fret = 0.0f;
        bool held = false;

        bool operator== (const Marker& o) const { return string == o.string && fret == o.fret && held == o.held; }
        bool operator!= (const Marker& o) const { return ! (*this == o); }
    };

    static constexpr int boardInputCount = 10;

    // Everything paint draws. The markers are drawn from the state last
    // refreshed, so a repaint of one marker's area never leaves another behind.
    struct DrawnState
    {
        std::array<float, boardInputCount> boardValues {};
        int hoverPickup = -1, dragPickup = -1, width = 0, height = 0;
        Marker hover;
        std::array<Marker, maxStrings> strum;
        std::array<Marker, PvmsProcessor::numDisplayedVoices> voices;

        bool sameBoard (const DrawnState& o) const
        {
            return boardValues == o.boardValues && hoverPickup == o.hoverPickup && dragPickup == o.dragPickup
                   && width == o.width && height == o.height;
        }

        bool operator== (const DrawnState& o) const
        {
            return sameBoard (o) && hover == o.hover && strum == o.strum && voices == o.voices;
        }
    };

    DrawnState readDrawnState() const;
    juce::Rectangle<int> markerArea (const Marker& marker) const;
    void updateHover (juce::Point<float> design);
    void paintPickup (juce::Graphics& g, int pickup);
    static param::Index pickupPosition (int pickup) noexcept;
    static float handleY (int pickup) noexcept { return pickup == 0 ? 21.0f : 145.0f; }
    int stringCount() const;

    PvmsProcessor& processor;
    juce::RangedAudioParameter* dragParameter = nullptr;
    std::uint64_t noteId = 0;
    int gestureSource = 0;
    int activeString = -1;
    int hoverString = -1;
    int hoverPickup = -1;
    int dragPickup = -1;
    float hoverFret = 0.0f;
    float dragOffset = 0.0f;
    float dragStartValue = 0.0f;
    DrawnState shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StringArtwork)
};

} // namespace pg::ui
