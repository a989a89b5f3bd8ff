#pragma once

#include <juce_core/juce_core.h>

namespace pg
{

// The standalone program's settings file is read by the framework's XML parser,
// which recurses without a limit, at every start: one damaged or hostile file
// would crash every start. These checks run before the framework opens it.

// Largest settings file read at all (the saved state holds at most an 8 MiB
// cabinet response, about 11 MiB as text).
constexpr juce::int64 maxSettingsFileBytes = 64 * 1024 * 1024;

// True when the file is missing, or is XML that passes the strict scan and
// whose values hold no XML text that fails it. Nothing is changed.
bool isSettingsFileSafeToRead (const juce::File& file);

// When the file exists and is not safe to read, moves it aside to the same name
// with ".bad" appended (replacing an older one) and returns the line for the
// log; otherwise returns an empty string and leaves everything as it was. When
// the move fails the file stays, and isSettingsFileSafeToRead still says false.
juce::String setAsideUnsafeSettingsFile (const juce::File& file);

// A settings file kept aside, and the line for the log.
struct SetAsideSettings
{
    juce::File copy; // where the file now is; empty when it could not be moved
    juce::String logLine;
};

// The settings file holds a saved state the program refused for the given
// reason; the next save would write the defaults over it. Moves the file aside
// to the same name with ".refused" appended (numbered when that name is taken:
// an older copy is never replaced), so that it keeps its bytes for the user.
SetAsideSettings setAsideRefusedSettingsFile (const juce::File& file, const juce::String& reason);

} // namespace pg
