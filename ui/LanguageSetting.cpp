#include "ui/LanguageSetting.h"

#include "processor/StoredDataGuards.h"

#include <filesystem>

namespace pg::ui
{
namespace
{

juce::File& baseFolderOverride()
{
    static juce::File folder;
    return folder;
}

// The file is the user's: read it only when it is a plain file of a sane size,
// so a FIFO, a device or a huge file behaves like an unreadable one.
constexpr juce::int64 maximumSettingsBytes = 64 * 1024;

juce::var readSettingsFile (const juce::File& file)
{
    std::error_code error;
    const std::filesystem::path path (file.getFullPathName().toStdString());

    if (! std::filesystem::is_regular_file (path, error) || file.getSize() > maximumSettingsBytes)
        return {};

    // The framework's parser recurses without a limit, so the file goes through the stored-data checks.
    return parseStoredJson (file.loadFileAsString());
}

} // namespace

juce::File getUiSettingsFile()
{
    const juce::File base = baseFolderOverride() != juce::File()
                                ? baseFolderOverride()
                                : juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

    return base.getChildFile ("VORSIK Tonefield").getChildFile ("Palvern Guitar").getChildFile ("ui-settings.json");
}

void setUiSettingsBaseFolder (const juce::File& folder) { baseFolderOverride() = folder; }

UiLanguage readUiLanguageSetting()
{
    const juce::var settings = readSettingsFile (getUiSettingsFile());

    if (settings.getDynamicObject() == nullptr)
        return UiLanguage::english;

    return uiLanguageFromCode (settings["language"].toString());
}

void saveUiLanguageSetting (UiLanguage language)
{
    const juce::File file = getUiSettingsFile();

    if (file.getParentDirectory().createDirectory().failed())
        return;

    juce::var settings = readSettingsFile (file);

    // An array also counts as an object to juce::var; only a JSON object is kept.
    if (settings.getDynamicObject() == nullptr)
        settings = new juce::DynamicObject();

    settings.getDynamicObject()->setProperty ("language", getUiLanguageCode (language));

    // Written through a hidden temporary file beside the target, which then
    // replaces it: UTF-8 without a byte-order mark, CRLF line ends.
    if (! file.replaceWithText (juce::JSON::toString (settings), false, false, "\r\n"))
        juce::Logger::writeToLog ("Palvern Guitar: could not save UI language preference");
}

} // namespace pg::ui
