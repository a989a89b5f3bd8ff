#pragma once

#include "processor/PvmsProcessor.h"
#include "ui/Style.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace pg::ui
{

// The slider behind a knob: it takes drags, double clicks and the parameter
// attachment, while the knob draws the face.
class InvisibleRotary : public juce::Slider
{
public:
    void paint (juce::Graphics&) override {}
};

// A drawn rotary knob for one continuous parameter, with a caption and a value
// text. Drag vertically to change it, double-click (or Alt-click) the face for
// the default, double-click the value text to type a value with or without a unit.
class DornKnob : public juce::Component
{
public:
    DornKnob (PvmsProcessor& processor, const Style* style, const juce::String& parameterId,
              const juce::String& caption, const juce::String& unit, juce::Colour accent,
              const juce::String& tooltip);
    ~DornKnob() override;

    void setCompact (bool shouldBeCompact);
    bool isCompact() const noexcept { return compact; }

    // Rewrites the caption (in the interface language) and, unless it is being
    // edited, the value text from the parameter's current value.
    void refreshText();

    void paint (juce::Graphics& g) override;
    void resized() override;

    // The value text of a value in the knob's unit.
    static juce::String formatValue (double value, const juce::String& unit, const juce::String& parameterId);

    InvisibleRotary& getRotary() noexcept { return rotary; }
    juce::Label& getValueLabel() noexcept { return valueLabel; }
    juce::Label& getCaptionLabel() noexcept { return captionLabel; }

private:
    void onSliderValueChanged();
    void onValueTextEdited();
    double currentValue() const;
    float normalisedValue() const;

    InvisibleRotary rotary;
    PvmsProcessor& processor;
    const Style* style;
    juce::String parameterId;
    juce::String caption;
    juce::String unit;
    juce::Colour accent;
    juce::Label valueLabel;
    juce::Label captionLabel;
    bool compact = false;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DornKnob)
};

} // namespace pg::ui
