#pragma once

#include <juce_data_structures/juce_data_structures.h>

namespace pg
{

// The ".pvg" preset file: one line of JSON, format "PVGuitar", written as
// version 7 and read from versions 1 to 7.
namespace presetFile
{
constexpr int currentVersion = 7;
constexpr juce::int64 maxFileBytes = 16 * 1024 * 1024;

inline const char* const notAPresetFile = "This is not a valid .pvg preset file.";
inline const char* const damagedFile = "Unsupported or damaged .pvg preset file.";
inline const char* const missingParameters = "The preset is missing its parameter data.";
inline const char* const invalidValues = "The preset contains invalid parameter values.";
inline const char* const cannotCapture = "Cannot capture the current parameters.";
inline const char* const cannotSave = "Could not save the preset file. Check the location and write permission.";
inline const char* const nameTooLong = "Could not save the preset file. The file name is too long; choose a shorter name.";

// Parameters a file of this version holds (the first n of ParameterIds); 0 for an unknown version.
int parameterCountForVersion (int fileVersion) noexcept;

// Turns a file's text into a stored state tree (state version = file version + 4)
// named presetName, or fails with the message for the user.
juce::Result parse (const juce::String& text, const juce::String& presetName, juce::ValueTree& state);

// The file text for a normalised state tree and the captured cabinet properties.
juce::String write (const juce::ValueTree& normalisedState, const juce::String& name, const juce::var& cabinetName,
                    const juce::var& cabinetData);
} // namespace presetFile

} // namespace pg
