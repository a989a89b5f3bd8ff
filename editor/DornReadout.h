#pragma once

#include "processor/PvmsProcessor.h"
#include "ui/Style.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace pg::ui
{

// A compact field for a whole-number parameter: a caption above a value the
// user can type after a double click. With allowOff, 128 is shown and typed as "Off".
class DornReadout : public juce::Component
{
public:
    DornReadout (PvmsProcessor& processor, const Style* style, const juce::String& parameterId,
                 const juce::String& caption, bool allowOff, const juce::String& unit, const juce::String& tooltip);
    ~DornReadout() override;

    // The tooltips a readout takes when given none: with Off, and without.
    static const char* const offTooltip;
    static const char* const splitTooltip;

    // Rewrites the value text from the parameter, unless it is being edited.
    void refreshValueText();

    void paint (juce::Graphics& g) override;
    void resized() override;

    juce::Label& getValueLabel() noexcept { return valueLabel; }

private:
    void onParameterChanged (float);
    void onValueTextEdited();
    double currentValue() const;

    PvmsProcessor& processor;
    const Style* style;
    juce::String parameterId;
    juce::String caption;
    juce::String unit;
    bool allowOff;
    juce::Label valueLabel;
    UiLanguage captionLanguage = UiLanguage::english;
    std::unique_ptr<juce::ParameterAttachment> attachment;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DornReadout)
};

} // namespace pg::ui
