/*
 * Builds the preset list the interface shows by joining two constant tables. One holds the texts
 * of each preset at the position of its program index; the other, local to the builder, groups
 * those indices into categories and fixes the display order. The builder walks the categories,
 * looks up each listed index and copies the UTF-8 literals into juce::String values, in all three
 * languages at once. Choosing a language happens later, per string, through the separate fallback
 * function, so a language change needs no rebuild.
 */
#include "ui/FactoryPresetCatalogue.h"

#include <array>
#include <initializer_list>

namespace pg::ui
{
namespace
{

// The texts of one preset as pointers to UTF-8 literals. The table below fills it by position, so
// the field order is part of the data: three names, then three descriptions, each in the order
// English, Chinese, Japanese. Swapping two fields would still compile and would show the wrong
// language.
struct EntryText
{
    const char* name;
    const char* nameZh;
    const char* nameJa;
    const char* description;
    const char* descriptionZh;
    const char* descriptionJa;
};

// Texts by program index; the English names must stay equal to the processor's
// factory preset names of the same index.
const std::array<EntryText, 19> entryTexts { {
    { "S / Clean Steel", "S / 清亮钢弦", "S / クリーンスチール",
      "A clear, balanced single-coil starting point. Six-string allocation preserves ringing arpeggios, while short "
      "note overlaps can trigger hammer-ons and pull-offs.\n\nKeep the direct tone or shape it with the optional "
      "effects and cabinet.",
      "清晰均衡的单线圈起点。六弦分配保留琶音余韵，短暂重叠的音符可触发击弦与勾弦。\n\n可保留直接输出的音色，也可使用效果器与箱体塑形。",
      "明瞭でバランスの取れたシングルコイル。6 弦の割り当てでアルペジオの響きを保ち、短いノートの重なりでハンマリングとプリングを表現します。\n\n"
      "ダイレクトな音色を使うほか、エフェクトやキャビネットで調整できます。" },
    { "S / Soft Fingers", "S / 柔和指拨", "S / ソフトフィンガー",
      "A warmer single-coil tone with a softer attack and a plucking position farther from the bridge. Suits gentle "
      "picked melodies and open arpeggios.",
      "较温暖的单线圈音色，起音更柔和，拨弦位置更远离琴桥。适合轻柔旋律与开放的琶音。",
      "柔らかなアタックの温かいシングルコイル。ブリッジから離れた位置で弾く、穏やかなメロディーやアルペジオ向けの音色です。" },
    { "T / Bridge Pick", "T / 琴桥拨弦", "T / ブリッジピック",
      "A bright bridge-pickup sound with a close-to-bridge plucking point. The sharper attack brings out upper "
      "partials and rhythmic detail.",
      "明亮的琴桥拾音器音色，拨弦点靠近琴桥。鲜明的起音凸显高频泛音与节奏细节。",
      "ブリッジ寄りで弾く明るいブリッジピックアップの音色。鋭いアタックが高次倍音とリズムの細部を引き出します。" },
    { "LP / Bridge Dynamics", "LP / 琴桥动态", "LP / ブリッジ・ダイナミクス",
      "Bridge humbucker picking with a gentle touch, stronger attacks and ordinary hard-pick fret contact. Automatic "
      "Slap/Pop is off.",
      "琴桥双线圈拨弦，保留轻弹、重弹与极重弹的音头、张力变化及碰品细节。自动 Slap/Pop 关闭。",
      "ブリッジ・ハムバッカーでの弱いピッキングから強いアタック、通常奏法のフレット接触まで。自動 Slap/Pop はオフです。" },
    { "Palm Muted", "手掌制音", "パームミュート",
      "Short, damped notes with pronounced muting contact. Automatic legato is disabled so every note keeps its "
      "picked articulation.",
      "短促、受阻尼的音符，带有更明显的制音接触细节。关闭自动连奏，使每个音符保持独立拨弦。",
      "ミュートの接触音を伴う短い減衰音。自動レガートを無効にし、各ノートのピッキングを保ちます。" },
    { "Free / Layered Strings", "自由 / 层叠琴弦", "自由 / レイヤードストリングス",
      "Free polyphony, a long release and wider variation create layered string textures. This creative mode allows "
      "more voices than the active physical strings.",
      "自由复音、长释音与较大的细微变化形成层叠琴弦质感。此创作模式允许超出当前实体琴弦数量的同时发声。",
      "自由なポリフォニー、長いリリース、広めのばらつきで弦の響きを重ねます。使用中の物理弦数を超える同時発音を使う制作向けモードです。" },
    { "P / Fingered Bass", "P / 指弹贝斯", "P / フィンガーベース",
      "A single split-coil pickup and a soft finger release, adjusted against the supplied P-bass recordings. The "
      "second partial retains a natural long decay.",
      "单个分体拾音器与柔和的手指脱弦，参照提供的 P 贝斯录音校准，第二泛音保留较长余韵。",
      "提供された P ベース録音を参考に調整した、単一スプリットコイルと柔らかな指の離弦。第2倍音が長く余韻を保ちます。" },
    { "J / Bridge Fingers", "J / 琴桥指弹", "J / ブリッジ・フィンガー",
      "A J-style bass using only the bridge pickup, adjusted against the supplied bridge-only reference. Use the held "
      "Pop technique key for a pulled-string attack.",
      "只开启琴桥拾音器，参照提供的 J 贝斯录音调整。按住 Pop 技法键可演奏勾弦音头。",
      "提供された録音を参考に調整したブリッジ・ピックアップのみの J スタイル。Pop キーを押しながらノートを弾くと、弦を引き離す奏法になります。" },
    { "MM / Slap & Pop", "MM / 击弦与勾弦", "MM / スラップ＆ポップ",
      "An MM-style bass prepared for slap and pop articulations. Use the Performance page to select velocity "
      "thresholds or split-key control.",
      "面向击弦与勾弦技法的 MM 风格贝斯。可在演奏页选择力度阈值或键区控制。",
      "スラップとポップ向けの MM スタイル。演奏ページでベロシティのしきい値またはキー分割を選べます。" },
    { "MM / Five String", "MM / 五弦贝斯", "MM / 5 弦ベース",
      "A five-string MM-style bass with a low B string. Physical string allocation retains each string's ringing "
      "notes and fret positions.",
      "带有低 B 弦的五弦 MM 风格贝斯。实体选弦分配保留各弦的余韵与品位。",
      "低い B 弦を持つ 5 弦の MM スタイル。物理弦の割り当てで各弦の響きとフレット位置を保ちます。" },
    { "Short Scale / Muted Bass", "短弦长 / 闷音贝斯", "ショートスケール / ミュートベース",
      "A shorter-scale bass with damped, compact notes. String length changes tension and stiffness; muting shapes "
      "the final decay.",
      "短弦长贝斯，音符紧凑且带有制音。弦长改变张力与刚度，制音塑造最终衰减。",
      "短いスケールとミュートによるコンパクトなベース音。弦長が張力と剛性を変え、ミュートで減衰を整えます。" },
    { "Baritone / Clean", "上低音 / 清音", "バリトン / クリーン",
      "A clean baritone guitar tuned a fourth below standard guitar. A longer scale and heavier gauges retain clarity "
      "in the lower range.",
      "低于标准调弦纯四度的上低音清音音色。较长的弦长与较粗的弦径保留低音域的清晰度。",
      "標準ギターより完全4度低いクリーンなバリトン。長いスケールと太い弦で低域の明瞭さを保ちます。" },
    { "S / Middle Pickup", "S / 中间拾音器", "S / ミドル・ピックアップ",
      "A single middle pickup, with ordinary picking dynamics. Automatic Slap/Pop is off.",
      "单独开启中间拾音器，保留普通拨弦的力度动态。自动 Slap/Pop 关闭。",
      "ミドル・ピックアップのみを使う通常のピッキング。自動 Slap/Pop はオフです。" },
    { "J / Dual Pickup Dynamics", "J / 双拾音器动态", "J / デュアル・ピックアップ",
      "Both J-style pickups. Normal velocity gives fingered notes; velocity 115 and above gives Pop. The automatic "
      "Slap interval is disabled.",
      "同时开启两个 J 风格拾音器。普通力度为拨弦，力度达到 115 后为 Pop／勾弦；此预设关闭自动 Slap 区间。",
      "2基の J スタイル・ピックアップ。通常は指弾き、ベロシティ115以上でポップ奏法。自動スラップ区間は無効です。" },
    { "Bass / Bright Slap & Pop", "低音 / 明亮击弦与勾弦", "ベース / ブライト・スラップ＆ポップ",
      "A defined struck or pulled attack with a bright, sustained string tail. Slap starts at velocity 90; Pop starts "
      "at 115.",
      "清晰的击弦与勾弦音头，配合明亮且持续的琴弦余韵。力度 90 起为 Slap，115 起为 Pop。",
      "明瞭なアタックと明るく持続する弦の余韻。ベロシティ90からスラップ、115からポップ。" },
    { "Bass / Vintage Slap & Pop", "低音 / Vintage 击弦与勾弦", "ベース / ヴィンテージ・スラップ＆ポップ",
      "A defined impact with aged-string harmonic decay, 34-inch scale and bridge single coil. Slap starts at 90; "
      "Pop starts at 115.",
      "清晰的碰弦音头与旧弦式泛音衰减，34 英寸弦长、琴桥单线圈。力度 90 起为 Slap，115 起为 Pop。",
      "明瞭なアタックと古い弦の倍音減衰。34インチ、ブリッジ・シングルコイル。90からスラップ、115からポップ。" },
    { "S / Open Strums", "S / 开放和弦扫弦", "S / オープン・ストラム",
      "Hold chord notes; G6 sweeps down and F6 sweeps up. Stronger strokes travel faster while the strings retain "
      "their vibration.",
      "按住和弦音，G6 下扫、F6 上扫。重扫更快，重复扫弦保留原有余振。",
      "和音を押さえ、G6でダウン、F6でアップ。強いストロークは速く、弦の余韻を保ちます。" },
    { "LP / Warm Rhythm", "LP / 温暖节奏扫弦", "LP / ウォーム・リズム",
      "Humbuckers, a gentler top end and a relaxed 65 ms sweep, with velocity-controlled speed.",
      "双线圈、柔和高频与 65 ms 扫弦时间，力度控制扫弦速度。",
      "ハムバッカー、柔らかな高域、65msのストラム。強弱で速度が変わります。" },
    { "Baritone / Wide Strums", "上低音 / 宽幅扫弦", "バリトン / ワイド・ストラム",
      "A 27-inch baritone with a broad 90 ms sweep and pronounced velocity response.",
      "27 英寸上低音吉他，90 ms 宽幅扫弦，明显的力度速度响应。",
      "27インチのバリトン、90msの広いストラムと強弱に応じた速度。" },
} };

// One category heading in three languages with the program indices it shows, in display order. It
// is filled by position like EntryText.
struct CategoryText
{
    const char* name;
    const char* nameZh;
    const char* nameJa;
    // An initializer_list does not own its numbers; they live as long as the table object it was
    // initialised in. Keep such a list inside that table's scope and copy the numbers out if they
    // are needed longer.
    std::initializer_list<int> programs;
};

// Names the encoding explicitly. Building a juce::String straight from a char pointer expects
// plain ASCII, which would garble the Chinese and Japanese literals.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

} // namespace

std::vector<FactoryPresetCategory> makeFactoryPresetCatalogue()
{
    // Each index from 0 to 18 stands here exactly once, so every text has one place in the list.
    // The numbers are positions in entryTexts, not a running count: "S / Middle Pickup" is index
    // 12 yet is shown third under "S / Single coil". A new preset needs both its texts at the end
    // of entryTexts and its index in one of these lists; without the second it would not appear.
    const CategoryText categories[] = {
        { "S / Single coil", "S / 单线圈", "S / シングルコイル", { 0, 1, 12 } },
        { "T / Bridge", "T / 琴桥", "T / ブリッジ", { 2 } },
        { "LP / Humbucker", "LP / 双线圈", "LP / ハムバッカー", { 3 } },
        { "Performance", "演奏", "パフォーマンス", { 4, 5 } },
        { "Strumming", "扫弦", "ストラム", { 16, 17, 18 } },
        { "Bass", "低音", "ベース", { 6, 7, 8, 9, 10, 13, 14, 15 } },
        { "Baritone", "上低音", "バリトン", { 11 } },
    };

    std::vector<FactoryPresetCategory> catalogue;
    // One allocation is enough, because each row of the table yields exactly one category.
    catalogue.reserve (std::size (categories));

    for (const auto& category : categories)
    {
        FactoryPresetCategory made;
        made.name = utf8 (category.name);
        made.nameZh = utf8 (category.nameZh);
        made.nameJa = utf8 (category.nameJa);

        for (const int program : category.programs)
        {
            // The array's operator[] does not check its range, so the numbers in the categories
            // table must stay within 0 to 18.
            const auto& text = entryTexts[(size_t) program];
            FactoryPresetEntry entry;
            // The program travels with the entry because its place in the list does not give it:
            // the second entry of "Strumming" is program 17.
            entry.program = program;
            entry.name = utf8 (text.name);
            entry.nameZh = utf8 (text.nameZh);
            entry.description = utf8 (text.description);
            entry.descriptionZh = utf8 (text.descriptionZh);
            entry.nameJa = utf8 (text.nameJa);
            entry.descriptionJa = utf8 (text.descriptionJa);
            // The id depends on the program index alone, for example "pg-factory-17" for "LP /
            // Warm Rhythm". It stays the same across languages and when an entry moves to another
            // category, but renumbering the programs changes it.
            entry.id = "pg-factory-" + juce::String (program);
            // The strings are handed over instead of copied; the next pass starts with a fresh
            // entry, so the moved-from one is not read again.
            made.entries.push_back (std::move (entry));
        }

        // This comes after the inner loop, since the category is moved away together with the
        // entries collected in it.
        catalogue.push_back (std::move (made));
    }

    return catalogue;
}

juce::String textForLanguage (const juce::String& english, const juce::String& chinese,
                              const juce::String& japanese, UiLanguage language)
{
    // A missing translation falls straight back to English and not to the other translation: with
    // Japanese chosen and an empty Japanese text, a filled Chinese text is still ignored.
    if (language == UiLanguage::simplifiedChinese && chinese.isNotEmpty())
        return chinese;

    if (language == UiLanguage::japanese && japanese.isNotEmpty())
        return japanese;

    // English is returned as it is, even when empty, so a caller can still receive an empty
    // string.
    return english;
}

} // namespace pg::ui
