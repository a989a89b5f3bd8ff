/*
 * Checks how JSON documents turn into JUCE paths with bounds, and how those paths are drawn into a
 * target rectangle. Documents come from inline text or are loaded by resource name. Geometry is
 * compared as text through describe, while drawing is checked by reading pixels from a cleared
 * image. The tests share no state, so they can run in any order.
 */
#include "ui/Resources.h"
#include "ui/VectorArtwork.h"

#include <gtest/gtest.h>

namespace
{

using pg::ui::VectorArtwork;

// For inputs that must be valid JSON. The test of malformed documents calls the JUCE parser
// directly, because there a void result is expected.
juce::var parse (const char* json)
{
    const auto value = juce::JSON::parse (juce::String (json));
    // EXPECT rather than ASSERT, since GoogleTest's ASSERT macros need a function that returns
    // void.
    EXPECT_FALSE (value.isVoid()) << json;
    return value;
}

// The path's elements as text, e.g. "M 0 0 L 5 0 Z", so tests can compare whole segments.
juce::String describe (const juce::Path& path)
{
    juce::StringArray parts;
    juce::Path::Iterator it (path);
    auto point = [] (float x, float y) { return juce::String (x) + " " + juce::String (y); };

    while (it.next())
    {
        switch (it.elementType)
        {
            case juce::Path::Iterator::startNewSubPath: parts.add ("M " + point (it.x1, it.y1)); break;
            case juce::Path::Iterator::lineTo: parts.add ("L " + point (it.x1, it.y1)); break;
            // Written without coordinates, as no expected text here contains a quadratic; one
            // turning up makes the comparison fail.
            case juce::Path::Iterator::quadraticTo: parts.add ("Q"); break;
            case juce::Path::Iterator::cubicTo:
                // The two control points come first and the end point last, the order the expected
                // texts use.
                parts.add ("C " + point (it.x1, it.y1) + " " + point (it.x2, it.y2) + " " + point (it.x3, it.y3));
                break;
            case juce::Path::Iterator::closePath: parts.add ("Z"); break;
        }
    }
    return parts.joinIntoString (" ");
}

VectorArtwork oneContour (const char* nodesAndClosed)
{
    // The argument lands inside the contours array, so it may hold several contours separated by
    // commas, as the last segment case does.
    const auto json = juce::String (R"({"elements":[{"contours":[)") + nodesAndClosed + "]}]}";
    return pg::ui::makeVectorArtwork (juce::JSON::parse (json));
}

TEST (VectorArtwork, ShippedLogosLoadAsClosedFilledOutlines)
{
    // The third name repeats the first in other letter case, so the lookup must ignore case.
    for (const char* name : { "VorsikLogo.rvdui", "PalvernLabsLogo.rvdui", "vorsiklogo.RVDUI" })
    {
        SCOPED_TRACE (name);
        const auto artwork = pg::ui::loadVectorArtwork (name);
        EXPECT_GE (artwork.paths.size(), 10u);
        EXPECT_GT (artwork.bounds.getWidth(), 200.0f);
        EXPECT_GT (artwork.bounds.getHeight(), 20.0f);
        EXPECT_GT (artwork.bounds.getWidth(), 5.0f * artwork.bounds.getHeight());

        for (const auto& path : artwork.paths)
            EXPECT_TRUE (path.isUsingNonZeroWinding());

        // The file describes itself as native vector artwork that needs no SVG at run time.
        const auto document = pg::ui::parseJsonResource (name);
        EXPECT_EQ (document["format"].toString(), "RVDUI");
        EXPECT_EQ ((int) document["schemaVersion"], 1);
        EXPECT_EQ (document["runtimeFormat"].toString(), "JUCE_NATIVE_VECTOR");
        // The type is checked as well, because a missing key also converts to false and would pass
        // the second half alone.
        EXPECT_TRUE (document["allowSvgRuntime"].isBool() && ! (bool) document["allowSvgRuntime"]);
        // Hidden elements produce no path, so equal counts mean that the shipped files contain
        // none.
        EXPECT_EQ ((size_t) document["elements"].size(), artwork.paths.size());
    }

    // An unknown name gives empty artwork, with no error to handle.
    EXPECT_TRUE (pg::ui::loadVectorArtwork ("Missing.rvdui").paths.empty());
}

TEST (VectorArtwork, MalformedDocumentsGiveEmptyArtwork)
{
    // These texts either fail to parse or yield a value without an elements array. Each must end
    // as empty artwork with zero bounds.
    const char* const documents[] = {
        "", "{\"elements\": [", "[1, 2]", "{\"elements\": {}}", "{\"elements\": 3}", "{\"other\": []}", "7",
    };

    for (const char* text : documents)
    {
        SCOPED_TRACE (text);
        const auto artwork = pg::ui::makeVectorArtwork (juce::JSON::parse (juce::String (text)));
        EXPECT_TRUE (artwork.paths.empty());
        EXPECT_EQ (artwork.bounds, juce::Rectangle<float>());
    }
}

TEST (VectorArtwork, VisibilityFillRuleAndContourShapesFollowTheElementKeys)
{
    // Only an explicit false hides an element; null counts as visible. The fill rule is matched
    // with exact case, so "EvenOdd" falls back to non-zero winding. Contours that are no array,
    // nodes that are no array, and an element that is just a number all give an empty path.
    const auto artwork = pg::ui::makeVectorArtwork (parse (R"({"elements":[
        {"visible": false, "contours": [{"nodes": [{"x": 0, "y": 0}, {"x": 9, "y": 9}], "closed": true}]},
        {"visible": null, "fillRule": "evenodd", "contours": []},
        {"visible": true, "fillRule": "EvenOdd", "contours": {"nodes": []}},
        {"fillRule": "nonzero", "contours": [{"nodes": []}, {"nodes": "x"}]},
        {"fill": {"color": "#ff0000"}, "stroke": {"enabled": true},
         "contours": [{"nodes": [{"x": 1, "y": 2}, {"x": 5, "y": 2}, {"x": 5, "y": 7}], "closed": false}]},
        5
    ]})"));

    // The hidden element is skipped; every other one, empty or not, keeps its place.
    ASSERT_EQ (artwork.paths.size(), 5u);
    EXPECT_FALSE (artwork.paths[0].isUsingNonZeroWinding());
    EXPECT_TRUE (artwork.paths[1].isUsingNonZeroWinding());
    EXPECT_TRUE (artwork.paths[2].isUsingNonZeroWinding());
    // Path indexes are one below element indexes, because the first element is hidden: the bare 5,
    // element 5, is path 4.
    for (int i : { 0, 1, 2, 4 })
        EXPECT_TRUE (artwork.paths[(size_t) i].isEmpty()) << i;

    // The fill and stroke keys leave the outline alone, and an open contour gets neither a return
    // segment nor a Z.
    EXPECT_EQ (describe (artwork.paths[3]), "M 1 2 L 5 2 L 5 7");
    // From (1, 2) to (5, 7), so 4 x 5. The empty paths must not stretch the bounds to the origin.
    EXPECT_EQ (artwork.bounds, juce::Rectangle<float> (1.0f, 2.0f, 4.0f, 5.0f));
}

TEST (VectorArtwork, SegmentsAreCubicOnlyWithControlsAndFallBackPerCoordinate)
{
    struct Case { const char* contour; const char* path; };
    // A segment is cubic when its start has a numeric outX or its end a numeric inX; outY or inY
    // alone leaves it straight. A missing control coordinate takes the node's own value: with only
    // inX 5 on the end (4, 3), the controls are (0, 1) and (5, 3). Node coordinates that are
    // missing or not numbers read as 0. Closing adds a segment back to the first node before the
    // Z, even for a single node.
    const Case cases[] = {
        { R"({"nodes": [{"x": 0, "y": 1}, {"x": 4, "y": 3}]})", "M 0 1 L 4 3" },
        { R"({"nodes": [{"x": 0, "y": 1}, {"x": 4, "y": 3, "inX": 5}]})", "M 0 1 C 0 1 5 3 4 3" },
        { R"({"nodes": [{"x": 0, "y": 1, "outX": 2}, {"x": 4, "y": 3}]})", "M 0 1 C 2 1 4 3 4 3" },
        { R"({"nodes": [{"x": 0, "y": 1, "outY": 2}, {"x": 4, "y": 3, "inY": 8}]})", "M 0 1 L 4 3" },
        { R"({"nodes": [{"x": 0, "y": 1, "outX": null}, {"x": 4, "y": 3, "inX": null}]})", "M 0 1 L 4 3" },
        { R"({"nodes": [{"x": 0, "y": 1, "outX": 1.5, "outY": -2}, {"x": 4, "y": 3, "inX": 3, "inY": 6.25}]})",
          "M 0 1 C 1.5 -2 3 6.25 4 3" },
        { R"({"nodes": [{"x": "a", "y": 2}, {"y": 3}]})", "M 0 2 L 0 3" },
        { R"({"nodes": [{"x": 3, "y": 4}], "closed": true})", "M 3 4 L 3 4 Z" },
        { R"({"nodes": [{"x": 3, "y": 4, "inX": 6, "outX": 1}], "closed": true})", "M 3 4 C 1 4 6 4 3 4 Z" },
        { R"({"nodes": [{"x": 0, "y": 0}, {"x": 4, "y": 0}, {"x": 4, "y": 4}], "closed": true})",
          "M 0 0 L 4 0 L 4 4 L 0 0 Z" },
        { R"({"nodes": [{"x": 0, "y": 0}, {"x": 4, "y": 0}], "closed": false})", "M 0 0 L 4 0" },
        { R"({"nodes": []}, {"nodes": [{"x": 1, "y": 1}, {"x": 2, "y": 2}]})", "M 1 1 L 2 2" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.contour);
        const auto artwork = oneContour (c.contour);
        // Stops this case before paths[0] is read from an empty list.
        ASSERT_EQ (artwork.paths.size(), 1u);
        EXPECT_EQ (describe (artwork.paths[0]), c.path);
    }
}

TEST (VectorArtwork, FlatArtworkHasNoBoundsAndDrawsNothing)
{
    // Two elements, each one horizontal line: neither path has a height, so neither counts.
    const auto artwork = pg::ui::makeVectorArtwork (parse (R"({"elements":[
        {"contours": [{"nodes": [{"x": 0, "y": 5}, {"x": 40, "y": 5}], "closed": true}]},
        {"contours": [{"nodes": [{"x": 3, "y": 9}, {"x": 8, "y": 9}]}]}]})"));
    ASSERT_EQ (artwork.paths.size(), 2u);
    EXPECT_EQ (artwork.bounds, juce::Rectangle<float>());

    juce::Image image (juce::Image::ARGB, 50, 20, true);
    {
        juce::Graphics g (image);
        // Zero bounds give no size to scale from, so the call must leave every pixel untouched.
        artwork.drawWithin (g, { 0.0f, 0.0f, 50.0f, 20.0f });
    }
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            ASSERT_EQ (image.getPixelAt (x, y).getARGB(), 0u) << x << "," << y;
}

TEST (VectorArtwork, DrawingFitsTheArtworkCentredInItsOwnColour)
{
    // A 100 x 10 red rectangle from 20 to 120, drawn into a target four times as wide as its aspect.
    const auto artwork = pg::ui::makeVectorArtwork (parse (R"({"elements":[{"fill": {"color": "#ff0000"},
        "contours": [{"nodes": [{"x": 20, "y": 30}, {"x": 120, "y": 30}, {"x": 120, "y": 40}, {"x": 20, "y": 40}],
                      "closed": true}]}]})"));
    ASSERT_EQ (artwork.bounds, juce::Rectangle<float> (20.0f, 30.0f, 100.0f, 10.0f));

    // The scale is the smaller of 400 / 100 and 10 / 10, so 1. The artwork stays 100 wide and is
    // centred from x 150 to 250, which makes 249 the last ink pixel.
    juce::Image image (juce::Image::ARGB, 400, 10, true);
    {
        juce::Graphics g (image);
        artwork.drawWithin (g, { 0.0f, 0.0f, 400.0f, 10.0f });
    }

    int firstInk = -1, lastInk = -1;
    for (int x = 0; x < 400; ++x)
    {
        // Counts a pixel as ink when it is at least about half covered, so a faint edge does not
        // move the result.
        if (image.getPixelAt (x, 5).getAlpha() > 127)
        {
            lastInk = x;
            if (firstInk < 0)
                firstInk = x;
        }
    }

    EXPECT_NEAR (firstInk, 150, 1);
    EXPECT_NEAR (lastInk, 249, 1);
    // The element asks for red, but the drawing uses the one artwork colour.
    EXPECT_EQ (image.getPixelAt (200, 5).getARGB(), pg::ui::artworkColour);
    // Ink in the top row shows that the artwork fills the full height of the target.
    EXPECT_EQ (image.getPixelAt (200, 0).getARGB(), pg::ui::artworkColour);
    EXPECT_EQ (image.getPixelAt (100, 5).getARGB(), 0u);
    EXPECT_EQ (image.getPixelAt (300, 5).getARGB(), 0u);
}

TEST (VectorArtwork, ShippedLogoDrawsInkInsideItsTarget)
{
    const auto artwork = pg::ui::loadVectorArtwork ("PalvernLabsLogo.rvdui");
    juce::Image image (juce::Image::ARGB, 600, 120, true);
    {
        juce::Graphics g (image);
        // The target spans x 100 to 490 and y 40 to about 72.8, with clear space on every side
        // where stray ink would show.
        artwork.drawWithin (g, { 100.0f, 40.0f, 390.0f, 32.77083f });
    }

    int inkPixels = 0;
    bool inkOutside = false;
    for (int y = 0; y < image.getHeight(); ++y)
    {
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt (x, y);
            // Untouched pixels are skipped, so the position test below looks at ink only, however
            // faint.
            if (pixel.getAlpha() == 0)
                continue;
            inkOutside = inkOutside || x < 100 || x > 490 || y < 40 || y > 73;
            // Antialiased edge pixels differ from the exact colour, so this counts solid ink
            // alone.
            if (pixel.getARGB() == pg::ui::artworkColour)
                ++inkPixels;
        }
    }

    EXPECT_FALSE (inkOutside);
    EXPECT_GT (inkPixels, 1000);
}

TEST (VectorArtwork, ReadRectangleReadsNumbersAndZeroForMissingOnes)
{
    EXPECT_EQ (pg::ui::readRectangle (parse (R"({"x": 545, "y": 557.76522, "width": 390, "height": 32.77083})")),
               juce::Rectangle<float> (545.0f, 557.76522f, 390.0f, 32.77083f));
    // Missing keys and null both read as 0.
    EXPECT_EQ (pg::ui::readRectangle (parse (R"({"x": 3, "height": null})")), juce::Rectangle<float> (3.0f, 0.0f, 0.0f, 0.0f));
    // A void value, as from a missing key, gives an empty rectangle.
    EXPECT_EQ (pg::ui::readRectangle (juce::var()), juce::Rectangle<float>());
}

} // namespace
