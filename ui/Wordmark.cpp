/*
 * Loads an embedded SVG as a drawable owned by the caller and paints it at full opacity, with an
 * optional hover background.
 */
#include "ui/Wordmark.h"

#include "ui/Resources.h"

namespace pg::ui
{

std::unique_ptr<juce::Drawable> loadWordmark()
{
    int size = 0;
    const char* data = findResourceByFileName ("PalvernGuitarWordmark.svg", size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::Drawable::createFromImageData (data, (size_t) size);
}

void drawWordmark (const juce::Drawable* wordmark, juce::Graphics& g, bool hovered)
{
    if (hovered)
    {
        // The strip is filled first so that the wordmark lies on top of it.
        g.setColour (juce::Colour (0xff27272bu));
        g.fillRect (juce::Rectangle<float> (0.0f, 0.0f, 259.0f, 58.0f));
    }

    if (wordmark != nullptr)
        wordmark->draw (g, 1.0f);
}

} // namespace pg::ui
