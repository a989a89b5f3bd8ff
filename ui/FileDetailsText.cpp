#include "ui/FileDetailsText.h"

namespace pg::ui
{
namespace
{

struct FileDetailWords
{
    const char* byte;       // after a size of one byte
    const char* bytes;      // after any other size below a kilobyte
    const char* timeFormat; // juce::Time::formatted
};

// By UiLanguage: English as the framework's own file list, then Chinese and Japanese.
const FileDetailWords fileDetailWords[] {
    { " byte", " bytes", "%d %b '%y %H:%M" },
    { " 字节", " 字节", "%Y/%m/%d %H:%M" },
    { " バイト", " バイト", "%Y/%m/%d %H:%M" },
};

const FileDetailWords& wordsFor (UiLanguage language)
{
    const auto index = (size_t) language;
    return index < std::size (fileDetailWords) ? fileDetailWords[index] : fileDetailWords[0];
}

} // namespace

juce::String describeFileSize (juce::int64 bytes, UiLanguage language)
{
    const auto& words = wordsFor (language);

    if (bytes == 1)
        return "1" + juce::String (juce::CharPointer_UTF8 (words.byte));

    if (bytes < 1024)
        return juce::String (bytes) + juce::String (juce::CharPointer_UTF8 (words.bytes));

    // The framework's larger units read the same in every language.
    return juce::File::descriptionOfSizeInBytes (bytes);
}

juce::String describeFileTime (juce::Time time, UiLanguage language)
{
    return time.formatted (wordsFor (language).timeFormat);
}

} // namespace pg::ui
