/*
 * Decides whether the settings file may be opened and moves it aside when it may not, or when the
 * state in it was refused. The check goes from cheap to costly: file type and size, the raw XML,
 * then XML stored inside values. The two functions that move files return text for the log.
 */
#include "processor/StandaloneSettingsGuard.h"

#include "processor/StoredDataGuards.h"

namespace pg
{

namespace
{
// Leading white space is skipped, so indented XML is recognised too.
bool looksLikeXml (const juce::String& text) { return text.trimStart().startsWithChar ('<'); }
} // namespace

bool isSettingsFileSafeToRead (const juce::File& file)
{
    if (! file.exists())
        return true;
    // A folder at this path exists but isn't a file, so it is refused. The size is checked before
    // anything is loaded.
    if (! file.existsAsFile() || file.getSize() > maxSettingsFileBytes)
        return false;

    juce::MemoryBlock bytes;
    if (! file.loadFileAsData (bytes))
        return false;
    if (bytes.isEmpty())
        return true; // the framework starts with defaults

    const auto* text = static_cast<const char*> (bytes.getData());
    if (! isXmlSafeToParse (text, bytes.getSize()))
        return false;

    // Safe to parse now. Values stored as text are parsed again when the
    // program reads them as XML (the audio device setup), so they are checked too.
    const auto xml = juce::parseXML (juce::String::fromUTF8 (text, (int) bytes.getSize()));
    if (xml == nullptr)
        return false;
    for (const auto* value : xml->getChildIterator())
    {
        const auto stored = value->getStringAttribute ("val");
        // Plain values such as numbers skip the check; only text starting with a bracket is
        // examined.
        if (looksLikeXml (stored) && ! isXmlSafeToParse (stored.toRawUTF8(), stored.getNumBytesAsUTF8()))
            return false;
    }
    return true;
}

juce::String setAsideUnsafeSettingsFile (const juce::File& file)
{
    // Empty text tells the caller that nothing was moved and there is nothing to log.
    if (isSettingsFileSafeToRead (file))
        return {};

    const juce::File aside (file.getFullPathName() + ".bad");
    // Clears the way for the move, so only the latest .bad file is kept. The recursive form also
    // removes a folder of that name.
    aside.deleteRecursively();
    if (! file.moveFileTo (aside))
        return "Could not read the settings file " + file.getFullPathName().quoted()
             + " safely and could not move it aside; starting with default settings that are not saved.";
    return "Could not read the settings file " + file.getFullPathName().quoted() + "; moved it to "
         + aside.getFullPathName().quoted() + " and started with default settings.";
}

SetAsideSettings setAsideRefusedSettingsFile (const juce::File& file, const juce::String& reason)
{
    // Picks an unused name, so states refused earlier are kept as well.
    const auto aside = juce::File (file.getFullPathName() + ".refused").getNonexistentSibling();
    const auto refused = "Could not restore the saved state in " + file.getFullPathName().quoted() + ": " + reason;
    // An empty file in the result marks that no copy was set aside.
    if (! file.moveFileTo (aside))
        return { {}, refused + " Could not move the file aside; started with the default sound." };
    return { aside, refused + " Moved the file to " + aside.getFullPathName().quoted()
                        + " and started with the default sound." };
}

} // namespace pg
