/*
 * Draws the fretboard with its strings, pickups and note markers, and turns pointer input into
 * editor notes or pickup moves. Geometry is worked out in a fixed design space; toDesign() brings
 * pointer positions into it and paint() scales it back out. updateHover() finds what lies under
 * the pointer, mouseDown() starts a note or a pickup drag from that result, mouseDrag() carries it
 * on, and every way of ending it goes through cancelGesture(). readDrawnState() and refresh()
 * compare the current state with the one last shown, so that only changed areas are repainted.
 */
#include "editor/StringArtwork.h"

#include "editor/EditorPalette.h"
#include "processor/ParameterIds.h"

#include <algorithm>
#include <cmath>

namespace pg::ui
{
namespace
{

// Maps 0..1 to 0..255, so 0.2 gives 51. Values outside the range are caught first, because
// converting them to eight bits would not saturate.
juce::uint8 alpha8 (float a) noexcept
{
    // Written as a negated test so that NaN also ends up as 0.
    if (! (a > 0.0f))
        return 0;
    if (a >= 1.0f)
        return 255;
    return (juce::uint8) juce::roundToInt (a * 255.0f);
}

juce::Colour withAlpha8 (juce::Colour c, float a) noexcept { return c.withAlpha (alpha8 (a)); }

void fillDisc (juce::Graphics& g, float cx, float cy, float diameter)
{
    g.fillEllipse (cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter);
}

void strokeRing (juce::Graphics& g, float cx, float cy, float diameter, float thickness)
{
    g.drawEllipse (cx - diameter * 0.5f, cy - diameter * 0.5f, diameter, diameter, thickness);
}

bool isInlayFret (int fret) noexcept
{
    static constexpr int inlays[] { 3, 5, 7, 9, 12, 15, 17, 19, 21, 24 };
    return std::find (std::begin (inlays), std::end (inlays), fret) != std::end (inlays);
}

// The parameters the board, the strings and the pickups are drawn from.
constexpr param::Index boardInputs[] {
    // A change in one of these values makes refresh() repaint the whole board. A parameter that
    // paint() starts to depend on must be added here, and boardInputCount raised with it, or the
    // drawing goes stale.
    param::stringCount, param::fretless, param::gaugeLow, param::gaugeHigh, param::scaleLength,
    param::pickup, param::pickupTypeBridge, param::pickupNeck, param::pickupTypeNeck, param::pickupBlend,
};

// Half the side of the square a marker's dot, halo or ring covers, with room for smoothing.
constexpr float markerReach = 10.0f;

} // namespace

std::atomic<std::uint64_t>& uiNoteIdCounter() noexcept
{
    // A function-local static is initialised once, even with concurrent first calls. Starting at 1
    // makes the first id handed out 1.
    static std::atomic<std::uint64_t> counter { 1 };
    return counter;
}

std::uint64_t nextUiNoteId() noexcept
{
    auto& counter = uiNoteIdCounter();
    // fetch_add returns the value before the increment as one atomic step, so two callers cannot
    // receive the same id short of a full wrap.
    auto id = counter.fetch_add (1);
    while (id == 0) // 0 means "no note": skip it after a wrap
        id = counter.fetch_add (1);
    return id;
}

//==============================================================================
StringArtwork::StringArtwork (PvmsProcessor& processorToUse) : processor (processorToUse)
{
    setName ("Guitar fretboard");
    setComponentID ("pg-fretboard");
    setMouseCursor (juce::MouseCursor::CrosshairCursor);
    // Holding the focus lets a focus change end a running gesture.
    setWantsKeyboardFocus (true);
    setMouseClickGrabsKeyboardFocus (true);
}

// Destroying the board in mid-gesture must still release the note and close the parameter gesture
// with the host.
StringArtwork::~StringArtwork() { cancelGesture(); }

// The lower bound keeps n - 1 from going negative in the geometry; the upper one keeps string
// indices inside the strum marker array.
int StringArtwork::stringCount() const { return std::clamp (processor.getStringCount(), 1, maxStrings); }

float StringArtwork::fretX (float fret) noexcept
{
    // Equal-tempered spacing: each 12 frets halve the distance left to the bridge. Fret 0 is at
    // 44, fret 12 at 44 + 438 = 482 and fret 24 at 701.
    return nutX + scaleUnits * (1.0f - std::pow (2.0f, -fret / 12.0f));
}

float StringArtwork::fretPositionFromX (float x) noexcept
{
    // Inverse of fretX(): x = 482 leaves 438 / 876 = 0.5 of the scale, which is fret 12. The clamp
    // keeps the logarithm's argument positive at and beyond the bridge, and limits the result to
    // -12..36.
    return -12.0f * std::log2 (std::clamp ((bridgeX - x) / scaleUnits, 0.125f, 2.0f));
}

float StringArtwork::fretPositionAt (float x) const
{
    auto f = fretPositionFromX (x);
    if (processor.getParameterValue (param::fretless) < 0.5f)
        f = std::ceil (f - 0.0001f); // between fret k - 1 and fret k the finger sounds fret k
    return std::clamp (f, 0.0f, (float) maxFretCount);
}

float StringArtwork::stringY (int stringIndex) const
{
    const int n = stringCount();
    // String 0 is the lowest on screen at 124 and the last one is at 44, so six strings lie 16
    // apart. A single string sits in the middle, which also avoids dividing by zero.
    return n == 1 ? 84.0f : 124.0f - (float) stringIndex * 80.0f / (float) (n - 1);
}

float StringArtwork::metresToDesign (float metres) const
{
    // The scale length is converted from inches to metres. At 25.5 inches (0.6477 m), 0.01 m
    // becomes about 13.5 design units; the 0.4 m floor bounds the magnification for very short
    // scales.
    const float length = processor.getParameterValue (param::scaleLength) * 0.0254f;
    return metres * scaleUnits / std::max (length, 0.4f);
}

param::Index StringArtwork::pickupPosition (int pickup) noexcept { return pickup == 0 ? param::pickup : param::pickupNeck; }

float StringArtwork::pickupX (int pickup) const
{
    // The position is a fraction of the scale length measured from the bridge, so 0.1 gives 920 -
    // 87.6 = 832.4.
    return bridgeX - processor.getParameterValue (pickupPosition (pickup)) * scaleUnits;
}

int StringArtwork::pickupType (int pickup) const
{
    const float t = processor.getParameterValue (pickup == 0 ? param::pickupTypeBridge : param::pickupTypeNeck);
    // The parameter arrives as a float; rounding and clamping make sure the result is a whole type
    // number from 0 to offType.
    return std::clamp (juce::roundToInt (t), 0, offType);
}

float StringArtwork::polePieceX (int pickup, int stringIndex) const
{
    const auto offset = (float) pickupCoilOffset (pickupType (pickup), stringIndex, stringCount());
    // Subtracting means a positive coil offset moves the pole toward the nut, the same direction
    // as a larger pickup position.
    return pickupX (pickup) - metresToDesign (offset);
}

float StringArtwork::pickupIntensity (int pickup) const
{
    const float blend = processor.getParameterValue (param::pickupBlend);
    const float w = std::clamp (pickup == 1 ? blend : 1.0f - blend, 0.0f, 1.0f);
    // The square root gives an equal-power style fade: blend 0 yields 0.95 for pickup 0 and 0.3
    // for pickup 1, while 0.5 yields about 0.76 for both. The 0.3 base keeps a silent pickup
    // visible.
    return 0.65f * std::sqrt (w) + 0.3f;
}

juce::Path StringArtwork::pickupOutline (int pickup) const
{
    const int n = stringCount();
    const int type = pickupType (pickup);
    // String 0 has the largest y, so the last string gives the top edge.
    const float top = stringY (n - 1), bottom = stringY (0), x0 = pickupX (pickup);
    juce::Path path;

    if (type == PickupType::splitCoil)
    {
        // Rounded up, so an odd count puts the extra string in the first half: five strings split
        // into 0-2 and 3-4.
        const int half = (n + 1) / 2;
        const float k = metresToDesign (0.005f) + 3.0f;

        for (int first : { 0, half })
        {
            if (first >= n) // a single string has no second half
                continue;
            const int last = std::min (first + half - 1, n - 1);
            // The whole half takes its x from its first string, so each half is one upright
            // rectangle.
            const float px = polePieceX (pickup, first);
            const float y1 = stringY (last) - 10.0f, y2 = stringY (first) + 10.0f;
            path.addRoundedRectangle (px - k, y1, 2.0f * k, y2 - y1, 3.0f);
        }
        return path;
    }

    float halfWidth = 0.0f, corner = 0.0f, y1 = top - 11.0f, y2 = bottom + 11.0f;

    if (type == PickupType::humbucker || type == PickupType::bassHumbucker)
    {
        halfWidth = metresToDesign (type == PickupType::humbucker ? 0.01225f : 0.01625f) + 3.0f;
        corner = 4.0f;
        y1 -= 2.0f;
        y2 += 2.0f;
    }
    else if (type == PickupType::dualSingleCoil)
    {
        halfWidth = metresToDesign (0.0035f) + 2.0f;
        corner = 3.5f;
    }
    else
    {
        // Every remaining type lands here, including the slanted one, which is sheared below, and
        // offType, which paint() and updateHover() filter out before asking for an outline. A
        // corner equal to the half width gives fully rounded ends.
        halfWidth = metresToDesign (0.00375f) + 2.0f;
        corner = halfWidth;
    }

    path.addRoundedRectangle (x0 - halfWidth, y1, 2.0f * halfWidth, y2 - y1, corner);

    if (type == PickupType::slantedSingleCoil)
    {
        // Slanted: the top end stays, the bottom end leans toward the bridge's side.
        if (bottom > top)
        {
            // The shear and the translation together give x + s * (y - top): no shift at the top
            // string and the full lean at the bottom one.
            const float s = -metresToDesign ((float) slantedCoilLean) / (bottom - top);
            path.applyTransform (juce::AffineTransform::shear (s, 0.0f).translated (-s * top, 0.0f));
        }
        else
        {
            // With one string the slope would divide by zero, so the shape is moved by half the
            // lean instead.
            path.applyTransform (juce::AffineTransform::translation (-metresToDesign ((float) (0.5 * slantedCoilLean)), 0.0f));
        }
    }

    return path;
}

juce::Point<float> StringArtwork::toDesign (juce::Point<float> local) const noexcept
{
    // The same size fallback as in paint(), so that pointer positions and drawing keep using one
    // mapping. It also avoids dividing by zero before the component has a size.
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    return { local.x * designWidth / w, local.y * designHeight / h };
}

float StringArtwork::strikeVelocity (bool touchOrPen, bool sourcePressureValid, float pressure) noexcept
{
    // A NaN pressure fails these comparisons and falls through to the fixed value. An accepted
    // pressure below 0.1 is raised to 0.1, so a light touch still sounds.
    if (touchOrPen && sourcePressureValid && pressure > 0.0f && pressure <= 1.0f)
        return std::clamp (pressure, 0.1f, 1.0f);
    return 0.78f;
}

//==============================================================================
void StringArtwork::paint (juce::Graphics& g)
{
    const float w = getWidth() < 2 ? 1.0f : (float) getWidth();
    const float h = getHeight() < 2 ? 1.0f : (float) getHeight();
    // From here on all coordinates are design units. Width and height scale separately, so circles
    // become ellipses when the component has other proportions than the design space.
    g.addTransform (juce::AffineTransform::scale (w / designWidth, h / designHeight));

    const int n = stringCount();
    const float lastFretX = fretX ((float) maxFretCount);
    const bool fretless = processor.getParameterValue (param::fretless) >= 0.5f;

    g.setColour (fieldColour.withAlpha ((juce::uint8) 0x8c));
    g.fillRoundedRectangle (nutX, 32.0f, lastFretX - nutX, 104.0f, 2.0f);
    g.setColour (fieldColour.withAlpha ((juce::uint8) 0x38));
    g.fillRect (lastFretX, 32.0f, bridgeX - lastFretX, 104.0f);

    const auto fretColour = lineColour.brighter (0.08f);

    for (int i = 0; i <= maxFretCount; ++i)
    {
        const float x = fretX ((float) i);

        if (i == 0)
        {
            g.setColour (textColour);
            g.drawLine (x, 33.0f, x, 135.0f, 2.4f);
        }
        else if (! fretless)
        {
            g.setColour (fretColour);
            g.drawLine (x, 33.0f, x, 135.0f, 0.8f);
        }

        if (i > 0 && isInlayFret (i))
        {
            // An inlay sits midway between its fret and the one before it, where the finger goes.
            // It is drawn on a fretless neck too.
            const float cx = 0.5f * (fretX ((float) (i - 1)) + x);
            g.setColour (mutedColour.withAlpha ((juce::uint8) 0x33));

            if (i == 12 || i == 24)
            {
                fillDisc (g, cx, 63.0f, 4.0f);
                fillDisc (g, cx, 103.0f, 4.0f);
            }
            else
            {
                fillDisc (g, cx, 84.0f, 4.0f);
            }
        }
    }

    g.setColour (textColour.withAlpha ((juce::uint8) 0x8c));
    g.drawLine (bridgeX, 33.0f, bridgeX, 135.0f, 2.4f);

    // Pickups are painted before the strings so that the strings run across them, and the markers
    // come last, on top of both.
    for (int p = 0; p < 2; ++p)
        if (pickupType (p) != offType)
            paintPickup (g, p);

    g.setColour (brightColour.withAlpha ((juce::uint8) 0x8c));
    for (int i = 0; i < n; ++i)
    {
        // A gauge of 0.046 gives 0.046 * 18 + 0.45 = 1.278; the limits keep thin strings visible
        // and thick ones apart.
        const float thickness = std::clamp (processor.getStringGauge (i) * 18.0f + 0.45f, 0.6f, 1.8f);
        g.drawLine (32.0f, stringY (i), bridgeX, stringY (i), thickness);
    }

    // The markers as last refreshed; a marker on a string beyond the count
    // waits for the refresh that the count's change brings.
    const auto& hover = shown.hover;
    if (hover.string >= 0 && hover.string < n)
    {
        const float x = fretX (hover.fret), y = stringY (hover.string);
        g.setColour (goldColour.withAlpha ((juce::uint8) 0x1f));
        fillDisc (g, x, y, 14.0f);
        g.setColour (goldColour);
        strokeRing (g, x, y, 12.0f, 0.8f);
    }

    g.setColour (cyanColour.withAlpha ((juce::uint8) 0xd9));
    for (const auto& strum : shown.strum)
        if (strum.string >= 0 && strum.string < n)
            strokeRing (g, fretX (strum.fret), stringY (strum.string), 12.0f, 1.2f);

    for (const auto& voice : shown.voices)
    {
        if (voice.string < 0 || voice.string >= n)
            continue;

        const auto colour = voice.held ? cyanColour : goldColour;
        const float x = fretX (voice.fret), y = stringY (voice.string);
        g.setColour (colour.withAlpha ((juce::uint8) 0x2e));
        fillDisc (g, x, y, 16.0f);
        g.setColour (colour);
        fillDisc (g, x, y, 8.0f);
    }
}

StringArtwork::DrawnState StringArtwork::readDrawnState() const
{
    // Ties the list of inputs to the array size in the header, so adding to one alone fails to
    // compile.
    static_assert (std::size (boardInputs) == boardInputCount);
    DrawnState state;

    for (size_t i = 0; i < state.boardValues.size(); ++i)
        state.boardValues[i] = processor.getParameterValue (boardInputs[i]);

    state.hoverPickup = hoverPickup;
    state.dragPickup = dragPickup;
    state.width = getWidth();
    state.height = getHeight();

    // A hovered pickup hides the string ring, since a press there would drag the pickup and not
    // play a note.
    if (hoverString >= 0 && hoverPickup < 0)
        state.hover = { hoverString, hoverFret, false };

    const int n = stringCount();

    if (processor.getParameterValue (param::strumMode) >= 0.5f)
    {
        for (int i = 0; i < n; ++i)
        {
            const int fret = processor.strumFrets[(size_t) i].load();
            // A strum fret outside 0..24 leaves the slot at string -1, which draws nothing.
            if (fret >= 0 && fret <= maxFretCount)
                state.strum[(size_t) i] = { i, (float) fret, false };
        }
    }

    // Each field is read on its own: a frame may mix two audio blocks.
    for (size_t v = 0; v < state.voices.size(); ++v)
    {
        const auto& voice = processor.voiceDisplays[v];
        // The negated comparison also drops a level that is NaN.
        if (voice.note.load() < 0 || ! (voice.level.load() >= 0.0001f))
            continue;
        const int s = voice.string.load();
        const float fret = voice.fretPosition.load();
        // The slot index stays that of the voice, so refresh() compares each voice with its own
        // previous marker. String and fret are checked because these values index and place the
        // drawing.
        if (s >= 0 && s < n && fret >= 0.0f && fret <= (float) maxFretCount)
            state.voices[v] = { s, fret, voice.held.load() };
    }

    return state;
}

juce::Rectangle<int> StringArtwork::markerArea (const Marker& marker) const
{
    if (marker.string < 0)
        return {};

    // Scales the marker's square to component pixels and rounds it outward. The largest marker is
    // the voice halo with a radius of 8, so a reach of 10 leaves 2 units for soft edges.
    const float sx = (float) getWidth() / designWidth, sy = (float) getHeight() / designHeight;
    const float x = fretX (marker.fret), y = stringY (marker.string);
    return juce::Rectangle<float> ((x - markerReach) * sx, (y - markerReach) * sy, 2.0f * markerReach * sx,
                                   2.0f * markerReach * sy)
        .getSmallestIntegerContainer();
}

void StringArtwork::refresh()
{
    const auto next = readDrawnState();

    if (next == shown)
        return;

    // Board inputs move or recolour things across the whole component, so marker areas would not
    // be enough. In the other branch the size and string count are unchanged, so old markers can
    // be located with the current geometry.
    if (! next.sameBoard (shown))
    {
        repaint();
    }
    else
    {
        const auto repaintChange = [this] (const Marker& before, const Marker& after)
        {
            if (before == after)
                return;
            // The old area must be repainted as well, or a marker that moved would leave its
            // former image behind.
            repaint (markerArea (before));
            repaint (markerArea (after));
        };

        repaintChange (shown.hover, next.hover);
        for (size_t i = 0; i < next.strum.size(); ++i)
            repaintChange (shown.strum[i], next.strum[i]);
        for (size_t v = 0; v < next.voices.size(); ++v)
            repaintChange (shown.voices[v], next.voices[v]);
    }

    // Must come after the comparisons above, which need the old markers. repaint() only marks
    // areas for later, so paint() will already see the new state.
    shown = next;
}

void StringArtwork::paintPickup (juce::Graphics& g, int p)
{
    const int n = stringCount();
    const int type = pickupType (p);
    const auto accent = p == 0 ? goldColour : cyanColour;
    const float f = pickupIntensity (p);
    // Highlighting covers both hover and drag, so the pickup stays lit when the pointer leaves it
    // during a drag.
    const bool highlighted = hoverPickup == p || dragPickup == p;
    const float x0 = pickupX (p);

    const auto outline = pickupOutline (p);
    // Filling with the field colour first covers the frets and inlays beneath the pickup.
    g.setColour (fieldColour);
    g.fillPath (outline);
    g.setColour (highlighted ? accent : withAlpha8 (accent, f));
    g.strokePath (outline, juce::PathStrokeType (highlighted ? 1.7f : 1.1f, juce::PathStrokeType::mitered,
                                                 juce::PathStrokeType::butt));

    // Decided by the coil offset and not by the type number: any type with a positive twin coil
    // offset gets two coil frames, placed at equal distances on both sides of the centre.
    const bool humbucker = twinCoilOffset (type) > 0.0;
    const float coilOffset = metresToDesign ((float) twinCoilOffset (type));

    if (humbucker)
    {
        const float k = metresToDesign (type == PickupType::humbucker ? 0.00325f : 0.00425f);
        const float y1 = stringY (n - 1) - 8.0f, y2 = stringY (0) + 8.0f;

        for (float side : { -1.0f, 1.0f })
        {
            const juce::Rectangle<float> coil (x0 + side * coilOffset - k - 1.0f, y1, 2.0f * k + 2.0f, y2 - y1);
            g.setColour (withAlpha8 (accent, 0.06f * f));
            g.fillRoundedRectangle (coil, 3.0f);
            g.setColour (withAlpha8 (accent, 0.45f * f));
            g.drawRoundedRectangle (coil, 3.0f, 0.7f);
        }
    }

    const auto poleColour = highlighted ? accent.withAlpha ((juce::uint8) 242) : withAlpha8 (accent, 0.85f * f);

    for (int i = 0; i < n; ++i)
    {
        const float x = polePieceX (p, i), y = stringY (i);
        g.setColour (poleColour);

        // The labels are the numbers pickupType() returns and must stay in step with PickupType.
        // Types 2 and 5 put a pole in each coil, types 3 and 4 put one on either side of the
        // string, and the rest have a single pole on it.
        switch (type)
        {
            case 2:
                fillDisc (g, x - coilOffset, y, 3.8f);
                fillDisc (g, x + coilOffset, y, 3.8f);
                g.setColour (fieldColour);
                g.drawLine (x + coilOffset - 1.4f, y, x + coilOffset + 1.4f, y, 0.7f);
                break;
            case 5:
                fillDisc (g, x - coilOffset, y, 5.0f);
                fillDisc (g, x + coilOffset, y, 5.0f);
                break;
            case 3:
            case 4:
                fillDisc (g, x, y - 2.6f, 3.1f);
                fillDisc (g, x, y + 2.6f, 3.1f);
                break;
            default:
                fillDisc (g, x, y, 4.2f);
                break;
        }
    }

    // The handle never drops below 0.55 opacity, so a pickup that is faded out by the blend can
    // still be found and dragged.
    g.setColour (highlighted ? accent : withAlpha8 (accent, std::max (f, 0.55f)));
    g.fillRoundedRectangle (x0 - 8.0f, handleY (p) - 3.0f, 16.0f, 6.0f, 2.0f);
}

//==============================================================================
void StringArtwork::updateHover (juce::Point<float> design)
{
    // Both results are cleared first, and each later test runs only while no pickup has been
    // found. The order sets the priority: handles, then pickup bodies, then strings.
    hoverString = -1;
    hoverPickup = -1;
    const float x = design.x, y = design.y;

    // The grab area is 20 by 14 units around a 16 by 6 handle, which makes it easier to hit.
    for (int p = 0; p < 2 && hoverPickup < 0; ++p)
        if (pickupType (p) != offType && std::abs (x - pickupX (p)) <= 10.0f && std::abs (y - handleY (p)) <= 7.0f)
            hoverPickup = p;

    if (hoverPickup < 0 && y >= 29.0f && y <= 139.0f)
    {
        float nearest = 0.0f;

        for (int p = 0; p < 2; ++p)
        {
            if (pickupType (p) == offType)
                continue;

            const auto outline = pickupOutline (p);
            juce::Path stroked;
            // A stroke 4 wide extends the hit area 2 units beyond the outline.
            juce::PathStrokeType (4.0f).createStrokedPath (stroked, outline);

            if (outline.contains (design) || stroked.contains (design))
            {
                const float distance = std::abs (pickupX (p) - x);
                // Where two pickups overlap, the one whose centre is nearer wins; on a tie the
                // first stays.
                if (hoverPickup < 0 || distance < nearest)
                {
                    hoverPickup = p;
                    nearest = distance;
                }
            }
        }
    }

    // The strings respond from just left of the nut to 5 units past fret 24, about x = 706. Left
    // of the nut the position clamps to the open string.
    if (hoverPickup < 0 && x >= 30.0f && x <= fretX ((float) maxFretCount) + 5.0f && y >= 34.0f && y <= 134.0f)
    {
        const int n = stringCount();
        // Inverse of stringY(), rounded to the nearest string: with six strings, y = 95 gives 29 *
        // 5 / 80 = 1.8, so string 2, which is drawn at 92.
        hoverString = n == 1 ? 0 : std::clamp (juce::roundToInt ((124.0f - y) * (float) (n - 1) / 80.0f), 0, n - 1);
        hoverFret = fretPositionAt (x);
    }

    setMouseCursor (hoverPickup >= 0 ? juce::MouseCursor::LeftRightResizeCursor : juce::MouseCursor::CrosshairCursor);
    refresh();
}

void StringArtwork::mouseMove (const juce::MouseEvent& e) { updateHover (toDesign (e.position)); }

void StringArtwork::mouseExit (const juce::MouseEvent&)
{
    // A drag may leave the component, and its highlight or ring should stay until the gesture
    // ends.
    if (isGestureRunning())
        return;
    hoverString = hoverPickup = -1;
    refresh();
}

void StringArtwork::mouseDown (const juce::MouseEvent& e)
{
    // One gesture at a time: a second finger or button cannot replace the note id or the parameter
    // that still has to be released.
    if (! e.mods.isLeftButtonDown() || isGestureRunning())
        return;

    const auto design = toDesign (e.position);
    // A touch can arrive without any earlier move, so the target is worked out again at the press
    // position.
    updateHover (design);
    gestureSource = e.source.getIndex();

    if (hoverPickup >= 0)
    {
        const auto position = pickupPosition (hoverPickup);
        dragParameter = processor.parameters.getParameter (parameterId (position));
        if (dragParameter == nullptr)
            return;
        dragPickup = hoverPickup;
        // Opens the gesture with the host; cancelGesture() makes the matching end call, guided by
        // dragParameter being set.
        dragParameter->beginChangeGesture();
        // Keeps the grabbed point under the pointer: a pickup at 832.4 pressed at 830 stores 2.4,
        // so it does not jump on the first drag event.
        dragOffset = pickupX (dragPickup) - design.x;
        dragStartValue = processor.getParameterValue (position);
        return;
    }

    if (hoverString >= 0)
    {
        activeString = hoverString;
        noteId = nextUiNoteId();
        const float velocity = strikeVelocity (e.source.isTouch() || e.source.isPen(),
                                               e.source.isPressureValid(), e.pressure);

        // When the strike is refused, the id is cleared so that no gesture counts as running and
        // no release is sent for a note that never started.
        if (! processor.strikeUiNote (noteId, activeString, hoverFret, velocity))
        {
            noteId = 0;
            activeString = -1;
        }
        refresh();
    }
}

void StringArtwork::mouseDrag (const juce::MouseEvent& e)
{
    // Only the pointer that began the gesture may move it.
    if (e.source.getIndex() != gestureSource)
        return;

    const float x = toDesign (e.position).x;

    if (dragParameter != nullptr)
    {
        const float bridge = processor.getParameterValue (param::pickup);
        const float neck = processor.getParameterValue (param::pickupNeck);
        // Positions run from 0.02 to 0.24, and two active pickups keep 0.025 between them: with
        // the neck at 0.15 the bridge pickup stops at 0.125. If the other pickup is off, the full
        // range is open.
        float lower = 0.02f, upper = 0.24f;

        if (dragPickup == 0)
            upper = pickupType (1) == offType ? 0.24f : std::max (neck - 0.025f, 0.02f);
        else
            lower = pickupType (0) == offType ? 0.02f : std::min (bridge + 0.025f, 0.24f);

        // A pickup already outside its range may stay where it was.
        const float position = std::clamp ((bridgeX - (x + dragOffset)) / scaleUnits,
                                           std::min (dragStartValue, lower), std::max (dragStartValue, upper));
        // Snapped to a legal parameter value first, then converted to the 0..1 form the host
        // expects.
        const float snapped = dragParameter->getNormalisableRange().snapToLegalValue (position);
        dragParameter->setValueNotifyingHost (dragParameter->convertTo0to1 (snapped));
    }
    else if (noteId != 0)
    {
        hoverString = activeString; // the note keeps its string whatever the pointer's height
        hoverFret = fretPositionAt (x);

        // A position that is not finite, or a slide the processor refuses, ends the note, so it
        // does not go on sounding at an old pitch.
        if (! std::isfinite (hoverFret) || ! processor.slideUiNote (noteId, hoverFret))
            cancelGesture();
    }

    refresh();
}

void StringArtwork::mouseUp (const juce::MouseEvent& e)
{
    if (e.source.getIndex() == gestureSource)
        cancelGesture();
    // Runs after the gesture has ended, because cancelGesture() clears the hover; this finds again
    // what lies under the pointer.
    updateHover (toDesign (e.position));
}

void StringArtwork::visibilityChanged()
{
    // isShowing() also takes the parents into account, so this ends the gesture when the board is
    // no longer on screen.
    if (! isShowing())
        cancelGesture();
}

void StringArtwork::parentHierarchyChanged()
{
    if (getParentComponent() == nullptr)
        cancelGesture();
}

void StringArtwork::focusLost (FocusChangeType) { cancelGesture(); }

// The single exit for both kinds of gesture. A repeated call finds noteId 0 and dragParameter
// null, so it sends nothing more and only clears the hover.
void StringArtwork::cancelGesture()
{
    if (noteId != 0)
    {
        // A release that cannot be queued drops every queued editor note instead.
        if (! processor.releaseUiNote (noteId))
            processor.stopAudition();
        noteId = 0;
        activeString = -1;
    }

    if (dragParameter != nullptr)
    {
        dragParameter->endChangeGesture();
        dragParameter = nullptr;
    }

    hoverPickup = dragPickup = hoverString = -1;
    refresh();
}

void StringArtwork::cancelGestureIfReleased()
{
    // Covers a mouse-up that never reached this component, which would otherwise leave the note
    // sounding or the parameter gesture open.
    if (isGestureRunning() && (! isShowing() || ! isMouseButtonDown()))
        cancelGesture();
}

} // namespace pg::ui
