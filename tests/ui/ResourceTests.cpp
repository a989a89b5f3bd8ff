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
        int size = -1;
        EXPECT_EQ (pg::ui::findResourceByFileName (name, size), expected) << name;
        EXPECT_EQ (size, expectedSize) << name;
    }

    int arimoSize = 0;
    const char* arimo = EmbeddedResources::getNamedResource ("ArimoRegular_ttf", arimoSize);
    int size = -1;
    EXPECT_EQ (pg::ui::findResourceByFileName ("", size), arimo);
    EXPECT_EQ (size, arimoSize);

    int layoutSize = 0, upperSize = 0;
    EXPECT_EQ (pg::ui::findResourceByFileName ("dornuitranslations.JSON", upperSize),
               pg::ui::findResourceByFileName ("DornUiTranslations.json", layoutSize));
    EXPECT_GT (upperSize, 0);
    EXPECT_EQ (upperSize, layoutSize);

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
    EXPECT_EQ (juce::JSON::toString (table["languages"], true), "[\"en\", \"zh-CN\", \"ja\"]");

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

    for (int language : { 0, 3, -1, 1000 })
        EXPECT_EQ (pg::ui::translate (about, (UiLanguage) language), about) << language;

    for (int language : { 0, 1, 2 })
    {
        EXPECT_EQ (pg::ui::translate ({}, (UiLanguage) language), juce::String());
        EXPECT_EQ (pg::ui::translate ("No such interface text", (UiLanguage) language), "No such interface text");
    }
}

// Texts the interface passes for translation: the About panel, the preset
// browser, the file and impulse-response messages and the editor's own words.
// Each must have both translations, or it would show in English.
TEST (Translations, EveryInterfaceTextHasBothTranslations)
{
    const char* texts[] = {
        "About", "Version", "Project & use", "Close", "Preset info", "CONFIRM", "CANCEL",
        "Save preset (.pvg)", "Open preset (.pvg)", "Preset file", "Cabinet IR", "Save preset", "Open preset",
        "Load cabinet IR", "Factory preset", "Presets", "Wound", "Plain",
        "Double-click the value to type.", "Accepts ms or s; a number without units uses the displayed unit.",
        "IR must be a WAV or AIFF file under 8 MiB.", "Cannot read this IR file.",
        "IR must be a WAV or AIFF file of at most 8 MiB.", "Cannot decode the WAV or AIFF impulse response.",
        "IR must contain 1 or 2 channels, 8–192 kHz, and no more than 2 seconds.",
        "The impulse response audio is incomplete.", "The impulse response contains non-finite samples.",
        "This is not a valid .pvg preset file.", "Unsupported or damaged .pvg preset file.",
        "The preset is missing its parameter data.", "The preset contains invalid parameter values.",
        "Missing, unknown or invalid parameter data.", "Could not save the preset file. Check the location and write permission.",
        "The .pvg target already exists. Select that exact file to confirm replacement.",
        "BASIC", "STRING", "PERFORMANCE", "FX & CAB", "Performance", "Keys / Techniques",
        "Drive", "Mod", "Delay", "Reverb", "Cab", "Output", "Guitar model", "Guitar type", "String count",
        "String allocation", "Polyphony", "Bridge pickup", "Neck pickup", "String character",
        "Articulation mode", "Drive type", "Modulation type", "Legato", "Strum", "Fretless", "Lock seed",
        "Slap / Pop", "Held techniques", "New seed", "Load IR", "Reset IR", "Pickup blend", "Bridge", "Neck",
        "Light mute", "Medium mute", "Heavy mute", "Legato / slide", "Slide in", "Slide out", "Muted slap",
        "Force slap", "Force pop", "Normal pick", "Strum time", "Velocity speed", "Slap velocity",
        "Pop velocity", "Split note", "Decay", "Release", "Brightness", "Stiffness", "Pluck min", "Pluck max",
        "Variation", "Pre-pick", "Pick noise", "Fret noise", "Mute noise", "Thickest", "Thinnest",
        "Scale length", "Mix", "Rate", "Depth", "Time", "Feedback", "Size", "Damping", "Low cut", "High cut",
        "%", "s", "ms", "in", "Hz", "dB",
    };

    const juce::var ui = pg::ui::parseJsonResource ("DornUiTranslations.json")["ui"];

    for (const char* text : texts)
    {
        const juce::String key (juce::CharPointer_UTF8 { text });
        const auto* pair = ui[juce::Identifier (key)].getArray();
        ASSERT_NE (pair, nullptr) << text;
        ASSERT_EQ (pair->size(), 2) << text;
        EXPECT_TRUE ((*pair)[0].toString().isNotEmpty() && (*pair)[1].toString().isNotEmpty()) << text;
    }
}

// The embedded Chinese/Japanese face is a subset: every character of every
// translation must be in it, or that character would draw as a box.
TEST (Translations, EveryTranslatedCharacterHasAGlyph)
{
    const auto cjk = pg::ui::GlyphCoverage::forResource ("NotoSansSCMedium.ttf");
    ASSERT_NE (cjk, nullptr);
    ASSERT_TRUE (cjk->isValid());
    EXPECT_FALSE (cjk->covers (0x10FFFF));

    const juce::var table = pg::ui::parseJsonResource ("DornUiTranslations.json");
    auto* ui = table["ui"].getDynamicObject();
    ASSERT_NE (ui, nullptr);

    for (const auto& property : ui->getProperties())
        for (const auto& translation : *property.value.getArray())
            for (auto p = translation.toString().getCharPointer(); ! p.isEmpty();)
            {
                const auto c = p.getAndAdvance();
                EXPECT_TRUE (cjk->covers (c)) << property.name.toString() << " U+" << juce::String::toHexString ((int) c);
            }
}

} // namespace
