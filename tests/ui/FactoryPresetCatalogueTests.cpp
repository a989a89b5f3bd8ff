/*
 * Checks the catalogue from makeFactoryPresetCatalogue from three sides: its order and ids against
 * a fixed table, its English names against the processor's own name list, and its translations for
 * being present and really translated. The program number ties these together, since the catalogue
 * groups programs by category while the processor's list runs straight from 0. The last test
 * covers textForLanguage, which picks one of the three stored texts.
 */
#include "processor/FactoryPresetNames.h"
#include "ui/FactoryPresetCatalogue.h"

#include <gtest/gtest.h>

#include <set>

namespace
{

using pg::ui::UiLanguage;

// A juce::String built straight from a const char* expects ASCII, so the Chinese and Japanese
// literals must be marked as UTF-8 here or the comparisons would be made with garbled text.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

// Returns a pointer into the catalogue passed in, or nullptr when no entry has that program. The
// pointer lasts only as long as that vector, so callers keep the catalogue in a local variable and
// never pass a temporary.
const pg::ui::FactoryPresetEntry* findProgram (const std::vector<pg::ui::FactoryPresetCategory>& catalogue, int program)
{
    for (const auto& category : catalogue)
        for (const auto& entry : category.entries)
            if (entry.program == program)
                return &entry;
    return nullptr;
}

TEST (FactoryPresetCatalogue, CategoriesHoldTheProgramsInDisplayOrder)
{
    const auto catalogue = pg::ui::makeFactoryPresetCatalogue();

    struct Expected { const char* name; const char* zh; const char* ja; std::vector<int> programs; };
    const Expected expected[] = {
        { "S / Single coil", "S / 单线圈", "S / シングルコイル", { 0, 1, 12 } },
        { "T / Bridge", "T / 琴桥", "T / ブリッジ", { 2 } },
        { "LP / Humbucker", "LP / 双线圈", "LP / ハムバッカー", { 3 } },
        { "Performance", "演奏", "パフォーマンス", { 4, 5 } },
        { "Strumming", "扫弦", "ストラム", { 16, 17, 18 } },
        { "Bass", "低音", "ベース", { 6, 7, 8, 9, 10, 13, 14, 15 } },
        { "Baritone", "上低音", "バリトン", { 11 } },
    };

    // Fatal on purpose: the loop below indexes expected by the catalogue's size and would read
    // past the table if there were more categories.
    ASSERT_EQ (catalogue.size(), std::size (expected));
    std::set<int> seen;
    size_t entryCount = 0;

    for (size_t c = 0; c < catalogue.size(); ++c)
    {
        SCOPED_TRACE (expected[c].name);
        EXPECT_EQ (catalogue[c].name, utf8 (expected[c].name));
        EXPECT_EQ (catalogue[c].nameZh, utf8 (expected[c].zh));
        EXPECT_EQ (catalogue[c].nameJa, utf8 (expected[c].ja));

        std::vector<int> programs;
        for (const auto& entry : catalogue[c].entries)
        {
            programs.push_back (entry.program);
            seen.insert (entry.program);
            EXPECT_EQ (entry.id, "pg-factory-" + juce::String (entry.program));
        }
        EXPECT_EQ (programs, expected[c].programs);
        entryCount += catalogue[c].entries.size();
    }

    // 19 entries, 19 distinct numbers, lowest 0 and highest 18 together prove that each program
    // from 0 to 18 appears exactly once.
    EXPECT_EQ (entryCount, 19u);
    EXPECT_EQ (seen.size(), 19u);
    EXPECT_EQ (*seen.begin(), 0);
    EXPECT_EQ (*seen.rbegin(), 18);
    // The id follows the program number, not the position: the third entry of the first category
    // is program 12.
    EXPECT_EQ (catalogue[0].entries[2].id, "pg-factory-12");
}

TEST (FactoryPresetCatalogue, EnglishNamesEqualTheProcessorsPresetNames)
{
    const auto catalogue = pg::ui::makeFactoryPresetCatalogue();
    const auto& names = pg::getFactoryPresetNames();

    for (int program = 0; program < pg::numFactoryPresets; ++program)
    {
        const auto* entry = findProgram (catalogue, program);
        // Stops the test before the dereference below if a program has no entry.
        ASSERT_NE (entry, nullptr) << program;
        EXPECT_EQ (entry->name, juce::String (names[(size_t) program])) << program;
    }
}

TEST (FactoryPresetCatalogue, EveryEntryHasAllThreeLanguages)
{
    for (const auto& category : pg::ui::makeFactoryPresetCatalogue())
    {
        for (const auto& entry : category.entries)
        {
            SCOPED_TRACE (entry.name);
            for (const auto* text : { &entry.name, &entry.nameZh, &entry.nameJa, &entry.description,
                                      &entry.descriptionZh, &entry.descriptionJa })
                EXPECT_TRUE (text->isNotEmpty());

            // Only the first preset's descriptions hold two paragraphs.
            for (const auto* text : { &entry.description, &entry.descriptionZh, &entry.descriptionJa })
            {
                EXPECT_EQ (text->contains ("\n\n"), entry.program == 0);
                // For every other program this also rules out a single line break, which the check
                // above would let through.
                EXPECT_EQ (text->indexOfChar ('\n') >= 0, entry.program == 0);
            }

            // The translations are not English copies: each holds a character beyond ASCII.
            for (const auto* text : { &entry.nameZh, &entry.nameJa, &entry.descriptionZh, &entry.descriptionJa })
                EXPECT_FALSE (text->containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 /&.,;:-'\n"));
        }
    }

    const auto catalogue = pg::ui::makeFactoryPresetCatalogue();
    EXPECT_EQ (findProgram (catalogue, 15)->nameZh, utf8 ("低音 / Vintage 击弦与勾弦"));
    EXPECT_EQ (findProgram (catalogue, 8)->nameJa, utf8 ("MM / スラップ\xef\xbc\x86ポップ"));
    // Compares only the second paragraph, the text after the first blank line.
    EXPECT_EQ (findProgram (catalogue, 0)->descriptionZh.fromFirstOccurrenceOf ("\n\n", false, false),
               utf8 ("可保留直接输出的音色，也可使用效果器与箱体塑形。"));
}

TEST (FactoryPresetCatalogue, TextForLanguagePicksATranslationOrFallsBackToEnglish)
{
    const juce::String en ("Bass"), zh (utf8 ("低音")), ja (utf8 ("ベース"));

    EXPECT_EQ (pg::ui::textForLanguage (en, zh, ja, UiLanguage::english), en);
    EXPECT_EQ (pg::ui::textForLanguage (en, zh, ja, UiLanguage::simplifiedChinese), zh);
    EXPECT_EQ (pg::ui::textForLanguage (en, zh, ja, UiLanguage::japanese), ja);
    // An empty translation falls back to English even though its language was asked for.
    EXPECT_EQ (pg::ui::textForLanguage (en, {}, ja, UiLanguage::simplifiedChinese), en);
    EXPECT_EQ (pg::ui::textForLanguage (en, zh, {}, UiLanguage::japanese), en);
    // 3 and -1 lie on either side of the three languages tested above, so out-of-range values must
    // end in English too.
    EXPECT_EQ (pg::ui::textForLanguage (en, zh, ja, static_cast<UiLanguage> (3)), en);
    EXPECT_EQ (pg::ui::textForLanguage (en, zh, ja, static_cast<UiLanguage> (-1)), en);
}

} // namespace
