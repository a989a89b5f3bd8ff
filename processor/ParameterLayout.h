#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace pg
{

// The 90 parameters in ParameterIds order.
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace pg
