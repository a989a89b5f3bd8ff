#pragma once

#include "processor/PvmsProcessor.h"
#include "ui/Style.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace pg::ui
{

// The decay and release envelopes of the string sound on one shared time axis,
// with a caption of both times. Message thread only.
class ResponsePlot : public juce::Component
{
public:
    ResponsePlot (PvmsProcessor& processorToUse, Style& styleToUse);

    // Rewrites the caption from the current decay and release (no notification).
    void refreshCaption();

    // Rewrites the caption, which repaints itself when its text changes, and
    // repaints the curves when the decay, the release or the size changed since
    // the last call. The panel's timer calls it every tick.
    void refresh();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The plot area in local pixels.
    juce::Rectangle<float> getPlotArea() const;

    // The level of the envelope t of its length in: 1 at 0, -60 dB at 1.
    static float envelopeLevel (float t) noexcept;

    // The decay and release curves for a point count; both start at the left of the area.
    struct Curves
    {
        juce::Path decay, release;
    };
    Curves makeCurves (juce::Rectangle<float> area, int pointCount) const;
    static int pointCountFor (float physicalScale, float plotWidth) noexcept;

    juce::Label& getCaptionLabel() noexcept { return captionLabel; }

private:
    // What the curves are drawn from.
    struct DrawnState
    {
        float decay = -1.0f, release = -1.0f;
        int width = 0, height = 0;

        bool operator== (const DrawnState& o) const
        {
            return decay == o.decay && release == o.release && width == o.width && height == o.height;
        }
    };

    DrawnState readDrawnState() const;

    PvmsProcessor& processor;
    Style* style = nullptr;
    juce::Label captionLabel;
    DrawnState shown;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ResponsePlot)
};

} // namespace pg::ui
