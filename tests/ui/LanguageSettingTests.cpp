#include "ui/LanguageSetting.h"
#include "ui/Style.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

using pg::ui::UiLanguage;

// Keeps each logged message in order, so a test can check both that a failure is reported once and
// that other cases stay silent.
class CollectingLogger : public juce::Logger
{
public:
    juce::StringArray lines;
    void logMessage (const juce::String& message) override { lines.add (message); }
};

// Points the settings path at a scratch folder for each test and listens to the logger.
class LanguageSetting : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before a test creates a Style or touches the file, or the real user's settings
        // would be read and overwritten.
        pg::ui::setUiSettingsBaseFolder (base.getFile());
        juce::Logger::setCurrentLogger (&logger);
    }

    void TearDown() override
    {
        // JUCE doesn't own the current logger, so it has to be detached before the fixture's
        // member is destroyed.
        juce::Logger::setCurrentLogger (nullptr);
        pg::ui::setUiSettingsBaseFolder ({});
    }

    juce::File settingsFile() const { return pg::ui::getUiSettingsFile(); }

    // A failed ASSERT here leaves only this helper. The test is marked as failed but carries on.
    void writeSettings (const juce::String& text) const
    {
        ASSERT_TRUE (settingsFile().getParentDirectory().createDirectory().wasOk());
        ASSERT_TRUE (settingsFile().replaceWithText (text));
    }

    // Raw bytes are needed because loadFileAsString drops a byte-order mark and so could not show
    // whether one was written.
    juce::MemoryBlock settingsBytes() const
    {
        juce::MemoryBlock bytes;
        settingsFile().loadFileAsData (bytes);
        return bytes;
    }

    pg::test::ScratchFolder base;
    CollectingLogger logger;
};

TEST_F (LanguageSetting, PathUnderTheBaseFolder)
{
    EXPECT_EQ (settingsFile(), base.getFile().getChildFile ("VORSIK Tonefield/Palvern Guitar/ui-settings.json"));

    // An empty File switches back to the default location, which TearDown relies on.
    pg::ui::setUiSettingsBaseFolder ({});
    EXPECT_EQ (pg::ui::getUiSettingsFile(),
               juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory)
                   .getChildFile ("VORSIK Tonefield/Palvern Guitar/ui-settings.json"));
}

TEST_F (LanguageSetting, ReadingAcceptsOnlyTheExactCodesOfAnObject)
{
    EXPECT_EQ (pg::ui::Style().getLanguage(), UiLanguage::english); // no file yet

    struct Case { const char* text; UiLanguage expected; };
    // Codes are matched by exact case and full length, so "ZH-cn" and "zh" both give English. So
    // do a number, an array, an object with no closing brace and an empty file.
    const Case cases[] = {
        { "{\"language\":\"ja\",\"keep\":{\"a\":1}}", UiLanguage::japanese },
        { "{\"language\":\"zh-CN\"}", UiLanguage::simplifiedChinese },
        { "{\"language\":\"en\"}", UiLanguage::english },
        { "{\"language\":\"ZH-cn\"}", UiLanguage::english },
        { "{\"language\":\"zh\"}", UiLanguage::english },
        { "{\"language\":2}", UiLanguage::english },
        { "[1,2]", UiLanguage::english },
        { "{\"language\":\"ja\"", UiLanguage::english },
        { "", UiLanguage::english },
    };

    for (const auto& c : cases)
    {
        writeSettings (c.text);
        EXPECT_EQ (pg::ui::readUiLanguageSetting(), c.expected) << c.text;
        EXPECT_EQ (pg::ui::Style().getLanguage(), c.expected) << c.text;
    }

    // A file past the size limit is not read, even when it would parse.
    writeSettings ("{\"language\":\"ja\"}" + juce::String::repeatedString (" ", 70 * 1024));
    // Trailing spaces are valid JSON, so only the size, over 70 KiB, can turn this "ja" into
    // English.
    EXPECT_EQ (pg::ui::readUiLanguageSetting(), UiLanguage::english);

    // Anything but a plain file reads as no setting; a FIFO would block a read.
    settingsFile().deleteFile();
    // mkfifo fails if the path exists, which is why the file is deleted first.
    ASSERT_EQ (::mkfifo (settingsFile().getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_EQ (pg::ui::readUiLanguageSetting(), UiLanguage::english);
    settingsFile().deleteFile();
    ASSERT_TRUE (settingsFile().createDirectory().wasOk());
    EXPECT_EQ (pg::ui::readUiLanguageSetting(), UiLanguage::english);
    EXPECT_TRUE (logger.lines.isEmpty());
}

// The framework's JSON parser recurses once per bracket without a limit, and
// every editor reads this file when it is built: a file of nothing but brackets,
// within the size the reader takes, must read as no setting and be replaced on
// the next save. Nesting of an ordinary depth is still kept.
TEST_F (LanguageSetting, DeeplyNestedFileReadsAsNoSettingAndIsReplacedOnSave)
{
    const juce::String deepFiles[] = {
        juce::String::repeatedString ("[", 65536),
        "{\"language\":\"ja\",\"x\":" + juce::String::repeatedString ("[", 65000),
    };
    for (const auto& text : deepFiles)
    {
        writeSettings (text);
        ASSERT_EQ (settingsFile().getSize(), (juce::int64) text.getNumBytesAsUTF8());
        ASSERT_LE (settingsFile().getSize(), 64 * 1024);

        pg::ui::Style style;
        EXPECT_EQ (style.getLanguage(), UiLanguage::english);
        style.setLanguage (UiLanguage::japanese);
        EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (settingsFile()), true), "{\"language\": \"ja\"}");
    }

    writeSettings ("{\"language\":\"zh-CN\",\"keep\":[[[[{\"a\":[1]}]]]]}");
    pg::ui::Style style;
    EXPECT_EQ (style.getLanguage(), UiLanguage::simplifiedChinese);
    style.setLanguage (UiLanguage::japanese);
    EXPECT_EQ (juce::JSON::toString (juce::JSON::parse (settingsFile())["keep"], true), "[[[[{\"a\": [1]}]]]]");
    EXPECT_TRUE (logger.lines.isEmpty());
}

TEST_F (LanguageSetting, SavingMergesIntoTheObjectAndRoundTrips)
{
    writeSettings ("{\"language\":\"ja\",\"keep\":{\"a\":1}}");

    pg::ui::Style style;
    ASSERT_EQ (style.getLanguage(), UiLanguage::japanese);
    style.setLanguage (UiLanguage::simplifiedChinese);
    EXPECT_EQ (style.getLanguage(), UiLanguage::simplifiedChinese);

    const juce::MemoryBlock bytes = settingsBytes();
    const juce::String text = settingsFile().loadFileAsString();
    // Guards the access to the first byte below.
    ASSERT_GT (bytes.getSize(), 3u);
    EXPECT_NE ((unsigned char) bytes[0], 0xef); // no byte-order mark
    // Removing CR LF pairs must give the same text as removing every CR and LF. A lone LF would
    // survive on the left side only.
    EXPECT_EQ (text.replace ("\r\n", ""), text.removeCharacters ("\r\n")); // every line break is CR LF
    EXPECT_TRUE (text.containsChar ('\n'));     // multi-line
    EXPECT_TRUE (text.contains ("\"language\": \"zh-CN\""));

    const juce::var saved = juce::JSON::parse (text);
    // Keys that the language setting knows nothing about survive the save, nested values included.
    EXPECT_EQ (juce::JSON::toString (saved["keep"], true), "{\"a\": 1}");
    EXPECT_EQ (pg::ui::Style().getLanguage(), UiLanguage::simplifiedChinese);

    // The same choice again still rewrites the file.
    writeSettings ("{\"language\":\"zh-CN\",\"other\":true}");
    style.setLanguage (UiLanguage::simplifiedChinese);
    // The hand-written text has no space after the colon, so finding one proves the file was
    // written again. The comma shows that "other" still follows.
    EXPECT_TRUE (settingsFile().loadFileAsString().contains ("\"language\": \"zh-CN\",\r\n"));

    // Any other value is stored as English.
    style.setLanguage ((UiLanguage) 7);
    EXPECT_EQ (juce::JSON::parse (settingsFile().loadFileAsString())["language"].toString(), "en");
    EXPECT_TRUE (logger.lines.isEmpty());
}

TEST_F (LanguageSetting, ContentThatIsNotAnObjectIsReplaced)
{
    for (const char* text : { "[1,2]", "42", "{broken", "" })
    {
        writeSettings (text);
        pg::ui::saveUiLanguageSetting (UiLanguage::japanese);

        const juce::var saved = juce::JSON::parse (settingsFile().loadFileAsString());
        ASSERT_NE (saved.getDynamicObject(), nullptr) << text;
        // A single property means nothing of the old content was carried over.
        EXPECT_EQ (saved.getDynamicObject()->getProperties().size(), 1) << text;
        EXPECT_EQ (saved["language"].toString(), "ja") << text;
    }

    // A missing folder is made with its ancestors.
    base.getFile().deleteRecursively();
    pg::ui::saveUiLanguageSetting (UiLanguage::japanese);
    EXPECT_EQ (pg::ui::readUiLanguageSetting(), UiLanguage::japanese);
}

TEST_F (LanguageSetting, AFolderThatCannotBeMadeIsSkippedSilently)
{
    // A plain file where the maker's folder should be.
    ASSERT_TRUE (base.getFile().createDirectory().wasOk());
    ASSERT_TRUE (base.getFile().getChildFile ("VORSIK Tonefield").replaceWithText ("x"));

    pg::ui::Style style;
    style.setLanguage (UiLanguage::japanese);

    // The choice holds for the running session even though it could not be stored.
    EXPECT_EQ (style.getLanguage(), UiLanguage::japanese);
    EXPECT_FALSE (settingsFile().exists());
    EXPECT_TRUE (logger.lines.isEmpty());
}

TEST_F (LanguageSetting, AFailedReplacementLogsOneLine)
{
    // A non-empty folder where the file should be cannot be replaced.
    ASSERT_TRUE (settingsFile().getChildFile ("inside").create().wasOk());

    pg::ui::Style style;
    style.setLanguage (UiLanguage::simplifiedChinese);

    EXPECT_EQ (style.getLanguage(), UiLanguage::simplifiedChinese);
    // Unlike a folder that can't be made, a failed replacement is reported, and only once.
    ASSERT_EQ (logger.lines.size(), 1);
    EXPECT_EQ (logger.lines[0], "Palvern Guitar: could not save UI language preference");
    EXPECT_TRUE (settingsFile().isDirectory());

    // No temporary file is left beside the target.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories
                                                                              | juce::File::ignoreHiddenFiles, "*"), 1);
    // The count above ignores hidden items and finds only the folder itself. This one includes
    // hidden files, so a leftover temporary file would show up in one or the other.
    EXPECT_EQ (settingsFile().getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "*"), 0);
}

} // namespace
