/*
 * Checks the embedded resources from the bottom up: finding one by file name, parsing it as JSON
 * or loading it as a typeface, and translating interface text from the parsed table. The last
 * tests join these parts, holding the editor's own texts against the table and the table's
 * characters against the embedded font. The tests share no fixture; each loads what it needs.
 */
#include "editor/PanelTables.h"
#include "processor/EmbeddedResources.h"
#include "ui/GlyphCoverage.h"
#include "ui/Resources.h"
#include "ui/Translations.h"

#include <gtest/gtest.h>

namespace
{

using pg::ui::UiLanguage;

TEST (ResourceLookup, MatchesFileNameEndingIgnoringCaseFirstEntryWins)
{
    int expectedSize = 0;
    const char* expected = EmbeddedResources::getNamedResource ("NotoSansMedium_ttf", expectedSize);
    ASSERT_NE (expected, nullptr);

    // The short suffix also ends "NotoSansSCMedium.ttf", listed later.
    for (const char* name : { "NotoSansMedium.ttf", "notosansmedium.TTF", "Medium.ttf" })
    {
        // Starting at -1 shows that the lookup itself writes the size. Comparing pointers proves
        // that the embedded data is returned, not a copy.
        int size = -1;
        EXPECT_EQ (pg::ui::findResourceByFileName (name, size), expected) << name;
        EXPECT_EQ (size, expectedSize) << name;
    }

    int arimoSize = 0;
    const char* arimo = EmbeddedResources::getNamedResource ("ArimoRegular_ttf", arimoSize);
    int size = -1;
    // An empty ending matches whatever comes first in the list, which is the Arimo face.
    EXPECT_EQ (pg::ui::findResourceByFileName ("", size), arimo);
    EXPECT_EQ (size, arimoSize);

    int layoutSize = 0, upperSize = 0;
    EXPECT_EQ (pg::ui::findResourceByFileName ("dornuitranslations.JSON", upperSize),
               pg::ui::findResourceByFileName ("DornUiTranslations.json", layoutSize));
    EXPECT_GT (upperSize, 0);
    EXPECT_EQ (upperSize, layoutSize);

    // A miss must also overwrite the caller's size: 123 becomes 0, so a stale size cannot be
    // paired with the null pointer.
    size = 123;
    EXPECT_EQ (pg::ui::findResourceByFileName ("x.bin", size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceLookup, JsonAndTypefaceResources)
{
    EXPECT_TRUE (pg::ui::parseJsonResource ("missing.json").isVoid());
    // A resource that is not JSON gives what the parser gives: nothing.
    EXPECT_TRUE (pg::ui::parseJsonResource ("TestCabinetIR.wav").isVoid());

    EXPECT_EQ (pg::ui::loadTypefaceResource ("missing.ttf"), nullptr);
    const auto face = pg::ui::loadTypefaceResource ("ArimoRegular.ttf");
    ASSERT_NE (face, nullptr);
    EXPECT_EQ (face->getName(), "Arimo");
}

TEST (Translations, TableShapeAndQuotedRows)
{
    const juce::var table = pg::ui::parseJsonResource ("DornUiTranslations.json");
    ASSERT_TRUE (table.isObject());
    EXPECT_EQ ((int) table["schemaVersion"], 1);
    // The order fixes the meaning of the pairs below: index 0 is Chinese and index 1 is Japanese,
    // with the English text as the key.
    EXPECT_EQ (juce::JSON::toString (table["languages"], true), "[\"en\", \"zh-CN\", \"ja\"]");

    // A plain pointer into the parsed table, so table must stay alive as long as ui is used.
    auto* ui = table["ui"].getDynamicObject();
    ASSERT_NE (ui, nullptr);
    EXPECT_GT (ui->getProperties().size(), 200);

    for (const auto& property : ui->getProperties())
    {
        const auto* pair = property.value.getArray();
        ASSERT_NE (pair, nullptr) << property.name.toString();
        ASSERT_EQ (pair->size(), 2) << property.name.toString();
        EXPECT_TRUE ((*pair)[0].isString() && (*pair)[0].toString().isNotEmpty()) << property.name.toString();
        EXPECT_TRUE ((*pair)[1].isString() && (*pair)[1].toString().isNotEmpty()) << property.name.toString();
    }

    struct Row { const char* english; const char* chinese; const char* japanese; };
    // The Japanese ms and both A4 Hz entries equal their English key, which is a valid
    // translation.
    const Row rows[] = {
        { "About", "关于", "このプラグインについて" },
        { "CONFIRM", "确认", "確定" },
        { "Strum", "扫弦", "ストラム" },
        { "ms", "毫秒", "ms" },
        { "s", "秒", "秒" },
        { "A4 Hz", "A4 Hz", "A4 Hz" },
    };

    for (const auto& row : rows)
    {
        // The wrapper marks the literals as UTF-8; a juce::String made from a bare char pointer
        // expects plain ASCII.
        EXPECT_EQ (pg::ui::translate (juce::CharPointer_UTF8 (row.english), UiLanguage::simplifiedChinese),
                   juce::String (juce::CharPointer_UTF8 (row.chinese)));
        EXPECT_EQ (pg::ui::translate (juce::CharPointer_UTF8 (row.english), UiLanguage::japanese),
                   juce::String (juce::CharPointer_UTF8 (row.japanese)));
    }
}

TEST (Translations, FallBackToTheEnglishText)
{
    const juce::String about ("About");

    EXPECT_EQ (pg::ui::translate (about, UiLanguage::japanese), juce::String (juce::CharPointer_UTF8 ("このプラグインについて")));

    // The key is the whole text, exactly: a trailing blank is another key.
    EXPECT_EQ (pg::ui::translate ("About ", UiLanguage::simplifiedChinese), "About ");

    // 0 is English; the other values name no language and must give the text back unchanged.
    for (int language : { 0, 3, -1, 1000 })
        EXPECT_EQ (pg::ui::translate (about, (UiLanguage) language), about) << language;

    for (int language : { 0, 1, 2 })
    {
        EXPECT_EQ (pg::ui::translate ({}, (UiLanguage) language), juce::String());
        EXPECT_EQ (pg::ui::translate ("No such interface text", (UiLanguage) language), "No such interface text");
    }
}

// Texts the interface passes for translation: every caption, item and tooltip
// of the editor's own tables, and the About panel's, the preset browser's and
// the processor's messages. Each must have both translations, or it would show
// in English. Texts without a letter (numbers) stay as they are.
TEST (Translations, EveryInterfaceTextHasBothTranslations)
{
    juce::StringArray texts = pg::ui::panelTextKeys();

    // These messages are listed by hand, so a new one needs an entry here to be checked. One
    // contains a non-ASCII dash, hence the UTF-8 wrapper.
    for (const char* text : {
             "Version", "Project & use", "Close", "Preset info", "CONFIRM", "CANCEL", "Save preset (.pvg)",
             "Open preset (.pvg)", "IR must be a WAV or AIFF file under 8 MiB.", "Cannot read this IR file.",
             "IR must be a WAV or AIFF file of at most 8 MiB.", "Cannot decode the WAV or AIFF impulse response.",
             "IR must contain 1 or 2 channels, 8–192 kHz, and no more than 2 seconds.",
             "The impulse response audio is incomplete.", "The impulse response contains non-finite samples.",
             "This is not a valid .pvg preset file.", "Unsupported or damaged .pvg preset file.",
             "The preset is missing its parameter data.", "The preset contains invalid parameter values.",
             "Missing, unknown or invalid parameter data.",
             "Could not save the preset file. Check the location and write permission.",
             "Could not save the preset file. The file name is too long; choose a shorter name." })
        texts.add (juce::String (juce::CharPointer_UTF8 { text }));

    // The editor's tables are the source: the guitar models and tooltips must be among them.
    for (const char* key : { "S-Style", "MM-Bass", "Modulation speed.", "Double-click the value to type." })
        EXPECT_TRUE (texts.contains (key)) << key;

    // Copying the var keeps the ui object alive after the parsed table, a temporary, is gone; a
    // reference in its place would dangle.
    const juce::var ui = pg::ui::parseJsonResource ("DornUiTranslations.json")["ui"];

    for (const auto& key : texts)
    {
        if (! key.containsAnyOf ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"))
            continue;

        // An unknown key yields a void var whose getArray() is null, so the assertion names the
        // missing text. The letter test above also keeps empty texts away from Identifier, which
        // does not accept them.
        const auto* pair = ui[juce::Identifier (key)].getArray();
        ASSERT_NE (pair, nullptr) << key;
        ASSERT_EQ (pair->size(), 2) << key;
        EXPECT_TRUE ((*pair)[0].toString().isNotEmpty() && (*pair)[1].toString().isNotEmpty()) << key;
    }
}

// The embedded Chinese/Japanese face is a subset: every character of every
// translation must be in it, or that character would draw as a box.
TEST (Translations, EveryTranslatedCharacterHasAGlyph)
{
    const auto cjk = pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf");
    ASSERT_NE (cjk, nullptr);
    ASSERT_TRUE (cjk->isValid());
    // The highest code point has no character, so a coverage check that answered yes to everything
    // would be caught here.
    EXPECT_FALSE (cjk->covers (0x10FFFF));

    const juce::var table = pg::ui::parseJsonResource ("DornUiTranslations.json");
    auto* ui = table["ui"].getDynamicObject();
    ASSERT_NE (ui, nullptr);

    // Relies on the array shape that TableShapeAndQuotedRows asserts. The character pointer stays
    // valid after the String from toString() goes, since that String shares its buffer with the
    // var in the table.
    for (const auto& property : ui->getProperties())
        for (const auto& translation : *property.value.getArray())
            for (auto p = translation.toString().getCharPointer(); ! p.isEmpty();)
            {
                // Advances by whole code points, not bytes, so a three-byte ideograph is looked up
                // once.
                const auto c = p.getAndAdvance();
                EXPECT_TRUE (cjk->covers (c)) << property.name.toString() << " U+" << juce::String::toHexString ((int) c);
            }
}

} // namespace
