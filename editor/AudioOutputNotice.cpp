/*
 * Draws two lines of text through the shared style, each in its own half of the component.
 */
#include "editor/AudioOutputNotice.h"

#include "editor/EditorPalette.h"
#include "editor/EditorText.h"

namespace pg::ui
{

AudioOutputNotice::AudioOutputNotice (const Style& s) : style (s)
{
    setName ("Audio output notice");
    setComponentID ("pg-audio-output-notice");
    setInterceptsMouseClicks (false, false);
}

void AudioOutputNotice::paint (juce::Graphics& g)
{
    auto area = getLocalBounds().toFloat();
    // removeFromTop also cuts this strip off area, so the second line gets exactly the half that
    // is left.
    const auto top = area.removeFromTop (area.getHeight() * 0.5f);
    drawUiText (g, style, firstLine, top, firstLineHeight, goldColour, juce::Justification::centredRight);
    drawUiText (g, style, secondLine, area, secondLineHeight, textColour, juce::Justification::centredRight);
}

} // namespace pg::ui
