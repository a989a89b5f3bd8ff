/*
 * Finds embedded files by the end of their original name and turns their bytes into JSON or a
 * typeface; both loaders use the same search and give an empty result when it yields no bytes.
 */
#include "ui/Resources.h"

#include "processor/EmbeddedResources.h"

namespace pg::ui
{

const char* findResourceByFileName (const juce::String& fileName, int& outSize)
{
    outSize = 0;

    for (int i = 0; i < EmbeddedResources::namedResourceListSize; ++i)
    {
        const char* resourceName = EmbeddedResources::namedResourceList[i];
        const char* originalName = EmbeddedResources::getOriginalFilename (resourceName);

        // Has to come before the string is built, which would read through the null pointer.
        if (originalName == nullptr)
            continue;

        if (juce::String (juce::CharPointer_UTF8 (originalName)).endsWithIgnoreCase (fileName))
            return EmbeddedResources::getNamedResource (resourceName, outSize);
    }

    return nullptr;
}

juce::var parseJsonResource (const juce::String& fileName)
{
    int size = 0;
    const char* data = findResourceByFileName (fileName, size);

    if (data == nullptr || size <= 0)
        return {};

    // The size bounds the read, so the data needs no terminating zero.
    return juce::JSON::parse (juce::String::fromUTF8 (data, size));
}

juce::Typeface::Ptr loadTypefaceResource (const juce::String& fileName)
{
    int size = 0;
    const char* data = findResourceByFileName (fileName, size);

    if (data == nullptr || size <= 0)
        return {};

    return juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
}

} // namespace pg::ui
