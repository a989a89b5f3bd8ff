#include "StateTestSupport.h"
#include "processor/PresetFile.h"
#include "processor/StandaloneSettingsGuard.h"
#include "ui/ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace pg;
using pg::test::makeImpulseWav;
using pg::test::stateOf;

namespace
{

juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

std::string bytesOf (const juce::String& s) { return s.toStdString(); }

// The state as the standalone program keeps it: in its settings file, read
// back after the file passes the check made at every start.
void restoreThroughStandaloneSettings (PvmsProcessor& from, PvmsProcessor& to, const juce::File& file)
{
    {
        juce::PropertiesFile settings (file, {});
        settings.setValue ("filterState", stateOf (from).toBase64Encoding());
        ASSERT_TRUE (settings.save());
    }
    ASSERT_TRUE (isSettingsFileSafeToRead (file));
    juce::PropertiesFile settings (file, {});
    juce::MemoryBlock data;
    ASSERT_TRUE (data.fromBase64Encoding (settings.getValue ("filterState")));
    to.setStateInformation (data.getData(), (int) data.getSize());
}

// Cabinet and preset names keep every byte through the preset file, the host's
// state and the standalone program's settings, characters outside the Basic
// Multilingual Plane (which the JSON writer stores as escaped surrogate pairs)
// and the characters the stored forms escape included. The cabinet hash, made
// from the name, stays the same.
TEST (StoredNames, RoundTripByteForByteThroughEveryStoredForm)
{
    const juce::String names[] = {
        utf8 ("Amp \xf0\x9f\x8e\xb8"),                                 // U+1F3B8
        utf8 ("\xf0\x9d\x84\x9e clef \xf0\x9f\x98\x80\xf0\x9f\x8e\xb8"), // U+1D11E, two in a row
        utf8 ("\xe6\x97\xa5\xe6\x9c\xac \xe3\x82\xad\xe3\x83\xa3\xe3\x83\x93"),
        utf8 ("tab\tline\ncr\rone\x01 del\x7f nbsp\xc2\xa0 bom\xef\xbb\xbf fffe\xef\xbf\xbe"),
        utf8 ("quote \" backslash \\ \\ud83c <tag> & 'x' \xf4\x8f\xbf\xbf"), // U+10FFFF and a written-out escape
    };

    const pg::test::ScratchFolder folder;
    for (const auto& name : names)
    {
        SCOPED_TRACE (bytesOf (name));
        PvmsProcessor source;
        ASSERT_TRUE (source.loadCabinetData (makeImpulseWav(), name).wasOk());
        const auto hash = source.getCabinetHash();

        const auto file = folder.getFile().getChildFile (name + ".pvg");
        ASSERT_TRUE (source.savePresetFile (file).wasOk());
        PvmsProcessor fromFile;
        ASSERT_TRUE (fromFile.loadPresetFile (file).wasOk());
        EXPECT_EQ (bytesOf (fromFile.getCabinetName()), bytesOf (name));
        EXPECT_EQ (bytesOf (fromFile.getCurrentPresetName()), bytesOf (name));
        EXPECT_EQ (fromFile.getCabinetHash(), hash);
        EXPECT_FALSE (fromFile.isPresetModified());

        PvmsProcessor fromHost;
        const auto hostState = stateOf (fromFile);
        fromHost.setStateInformation (hostState.getData(), (int) hostState.getSize());
        EXPECT_EQ (bytesOf (fromHost.getCabinetName()), bytesOf (name));
        EXPECT_EQ (bytesOf (fromHost.getCurrentPresetName()), bytesOf (name));
        EXPECT_EQ (fromHost.getCabinetHash(), hash);

        PvmsProcessor fromStandalone;
        restoreThroughStandaloneSettings (fromFile, fromStandalone, folder.getFile().getChildFile ("app.settings"));
        EXPECT_EQ (bytesOf (fromStandalone.getCabinetName()), bytesOf (name));
        EXPECT_EQ (bytesOf (fromStandalone.getCurrentPresetName()), bytesOf (name));
        EXPECT_EQ (fromStandalone.getCabinetHash(), hash);
        EXPECT_TRUE (stateOf (fromStandalone) == hostState);
    }
}

// Escapes that a writer other than the framework's may leave: half a pair is
// no character and reads as U+FFFD; an escaped backslash before "u" is text.
TEST (StoredNames, LoneSurrogateEscapesReadAsReplacementCharacters)
{
    const pg::test::ScratchFolder folder;
    PvmsProcessor p;
    const auto saved = folder.getFile().getChildFile ("saved.pvg");
    ASSERT_TRUE (p.savePresetFile (saved).wasOk());
    const auto text = saved.loadFileAsString();
    const auto written = juce::JSON::toString (juce::var (p.getCabinetName()));

    struct Case { const char* escaped; const char* read; };
    const Case cases[] = {
        { "\"a\\ud83c b\"", "a\xef\xbf\xbd b" },
        { "\"\\udfb8\\ud83c\"", "\xef\xbf\xbd\xef\xbf\xbd" },
        { "\"\\ud83c\\u0041\"", "\xef\xbf\xbd" "A" },
        { "\"\\\\ud83c\\\\udfb8\"", "\\ud83c\\udfb8" },
        { "\"\\ud83c\\udfb8\\u00e9\"", "\xf0\x9f\x8e\xb8\xc3\xa9" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.escaped);
        const auto file = folder.getFile().getChildFile ("crafted.pvg");
        ASSERT_TRUE (file.replaceWithText (text.replace ("\"cabinetName\": " + written, "\"cabinetName\": " + juce::String (c.escaped))));
        PvmsProcessor q;
        ASSERT_TRUE (q.loadPresetFile (file).wasOk());
        EXPECT_EQ (bytesOf (q.getCabinetName()), std::string (c.read));
    }
}

// A preset saves under any name the file system can hold, however close to its
// limit (the temporary file beside it adds nothing to the name); a longer name
// gets the message that says so, and nothing changes.
TEST (PresetFileNames, AnyNameTheFileSystemHoldsSavesAndALongerOneSaysWhy)
{
    const pg::test::ScratchFolder folder;
    const auto limit = (int) pathconf (folder.getFile().getFullPathName().toRawUTF8(), _PC_NAME_MAX);
    ASSERT_GT (limit, 20);

    const auto ascii = [] (int bytes) { return juce::String::repeatedString ("n", bytes - 4) + ".pvg"; };
    const auto cjk = [] (int characters) { return juce::String::repeatedString (utf8 ("\xe6\xbc\xa2"), characters) + ".pvg"; };
    const int cjkFit = (limit - 4) / 3;

    const juce::String fits[] = { ascii (limit - 13), ascii (limit - 12), ascii (limit - 5), ascii (limit), cjk (81), cjk (cjkFit) };
    for (const auto& fileName : fits)
    {
        SCOPED_TRACE (fileName.getNumBytesAsUTF8());
        ASSERT_LE ((int) fileName.getNumBytesAsUTF8(), limit);
        const auto file = folder.getFile().getChildFile (fileName);
        PvmsProcessor p;
        p.setParameterValue ("decay", 3.0f);
        ASSERT_EQ (p.savePresetFile (file).getErrorMessage(), "");
        EXPECT_EQ (p.getCurrentPresetName(), file.getFileNameWithoutExtension());
        EXPECT_FALSE (p.isPresetModified());

        // Saving again replaces it; only the file itself is left in the folder.
        p.setParameterValue ("decay", 4.0f);
        ASSERT_TRUE (p.savePresetFile (file).wasOk());
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 1);

        PvmsProcessor q;
        ASSERT_TRUE (q.loadPresetFile (file).wasOk());
        EXPECT_FLOAT_EQ (q.getParameterValue ("decay"), 4.0f);
        ASSERT_TRUE (file.deleteFile());
    }

    const juce::String tooLong[] = { ascii (limit + 1), cjk (cjkFit + 1), ascii (limit + 45) };
    for (const auto& fileName : tooLong)
    {
        SCOPED_TRACE (fileName.getNumBytesAsUTF8());
        PvmsProcessor p;
        p.applyFactoryPreset (3);
        p.setParameterValue ("decay", 3.0f);
        const auto before = stateOf (p);
        EXPECT_EQ (p.savePresetFile (folder.getFile().getChildFile (fileName)).getErrorMessage(), presetFile::nameTooLong);
        EXPECT_TRUE (stateOf (p) == before);
        EXPECT_EQ (p.currentPresetIndex.load(), 3);
        EXPECT_TRUE (p.isPresetModified());
        EXPECT_EQ (folder.getFile().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*"), 0);
    }
}

} // namespace
