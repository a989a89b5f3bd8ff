/*
 * Hosts the panel at its fixed design size and fits it to the window with a single scale
 * transform, filling any uncovered area with the background colour.
 */
#include "editor/PvmsEditor.h"

namespace pg::ui
{

PvmsEditor::PvmsEditor (PvmsProcessor& processor)
    : juce::AudioProcessorEditor (processor), panel (std::make_unique<PvmsPanel> (processor))
{
    setColour (juce::ResizableWindow::backgroundColourId, juce::Colour (backgroundColour));
    addAndMakeVisible (*panel);
    setResizable (true, true);

    if (auto* constrainer = getConstrainer())
        constrainer->setFixedAspectRatio ((double) PvmsPanel::designWidth / (double) PvmsPanel::designHeight);

    setResizeLimits (minimumWidth, minimumHeight, maximumWidth, maximumHeight);
    // Comes last because setSize() calls resized(), which needs the panel.
    setSize (PvmsPanel::designWidth, PvmsPanel::designHeight);
}

PvmsEditor::~PvmsEditor() { panel.reset(); }

void PvmsEditor::paint (juce::Graphics& g) { g.fillAll (findColour (juce::ResizableWindow::backgroundColourId)); }

void PvmsEditor::resized()
{
    // The smaller ratio keeps the whole panel visible: 1500 x 660 gives min (1.0, 1.5) = 1.0,
    // leaving background on the right.
    const float scale = juce::jmin ((float) getHeight() / (float) PvmsPanel::designHeight,
                                    (float) getWidth() / (float) PvmsPanel::designWidth);
    panel->setTransform (juce::AffineTransform::scale (scale));
    panel->setBounds (0, 0, PvmsPanel::designWidth, PvmsPanel::designHeight);
}

} // namespace pg::ui
