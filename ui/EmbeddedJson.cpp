/*
 * Scans the embedded resource table for the first original file name with the requested ending and
 * parses that entry's bytes as UTF-8 JSON.
 */
#include "ui/EmbeddedJson.h"

#include "processor/EmbeddedResources.h"

namespace pg::ui
{

juce::var parseEmbeddedJson (const juce::String& fileName)
{
    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
    {
        const char* resourceName = EmbeddedResources::namedResourceList[i];
        const char* original = EmbeddedResources::getOriginalFilename (resourceName);

        // The test is on the ending alone, so "a.json" also matches "data.json"; pass enough of
        // the name.
        if (original == nullptr || ! juce::String (juce::CharPointer_UTF8 (original)).endsWithIgnoreCase (fileName))
            continue;

        int size = 0;
        const auto* data = EmbeddedResources::getNamedResource (resourceName, size);
        if (data == nullptr || size <= 0)
            return {};

        return juce::JSON::parse (juce::String::fromUTF8 (data, size));
    }

    return {};
}

} // namespace pg::ui
