#pragma once

#include "ui/UiLanguage.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace pg::ui
{

// One factory preset as the interface shows it; program is the processor's
// program index, and name equals the processor's factory preset name of that index.
struct FactoryPresetEntry
{
    int program = 0;
    juce::String name;
    juce::String nameZh;
    juce::String description;
    juce::String descriptionZh;
    juce::String nameJa;
    juce::String descriptionJa;
    juce::String id;
};

struct FactoryPresetCategory
{
    juce::String name;
    juce::String nameZh;
    std::vector<FactoryPresetEntry> entries;
    juce::String nameJa;
};

// The seven categories holding all factory presets, in display order. Builds
// every string anew on each call; the caller owns the result.
std::vector<FactoryPresetCategory> makeFactoryPresetCatalogue();

// The catalogue text for a language: Chinese or Japanese when that text is not
// empty, English otherwise. Catalogue texts carry their own translations.
juce::String textForLanguage (const juce::String& english, const juce::String& chinese,
                              const juce::String& japanese, UiLanguage language);

} // namespace pg::ui
