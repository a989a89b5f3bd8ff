/*
 * Tests how held notes are laid out on strings and how the scheduler turns trigger notes into
 * strums. In strum mode held notes make no events; note 91 strums from string 0 upwards and note
 * 89 from the last string down. Each strum queues a strumStrike per sounding string and, with a
 * pre-pick time, a strumNoise one lead before it, both with the same tag, and stopTag events end
 * them later. Tests look at pending events with queued(), move time on with playUntil() and take
 * everything out with drain(). Strum timing uses a seeded random state, so reset() comes after a
 * change of settings.
 */
#include "engine/common/Articulation.h"
#include "engine/performance/ChordShape.h"
#include "engine/performance/PerformanceScheduler.h"
#include "engine/common/RandomHelpers.h"

#include "AllocationCounter.h"
#include "SchedulerFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace pg
{
namespace
{

using Type = PerformanceEvent::Type;
// Open notes by string, lowest first. The entries past the sixth string are -1 because the arrays
// have room for maxStrings.
constexpr int standardOpen[maxStrings] { 40, 45, 50, 55, 59, 64, -1, -1 };
// One lookahead: 20 ms at 48 kHz. A strike sounds this long after its trigger.
constexpr int latency = 960;
// A shape holds one note per string and -1 for a string that is not played. Minus the open notes,
// this one is frets 3, 2, 0, 1, 0 on strings 1 to 5.
const ChordShape cMajor { -1, 48, 52, 55, 60, 64, -1, -1 };
const ChordShape eMajor { 40, 47, 52, 56, 59, 64, -1, -1 };

//==============================================================================
struct HeldNote
{
    int note;
    // -1 leaves the choice of string to the layout search.
    int string = -1;
};

struct LayoutCase
{
    const char* name;
    std::vector<HeldNote> held; // in press order
    ChordShape shape;
    // The costs below fit 8 f^2 + 3 f for a searched note at fret f: 11, 38, 81, 140 and 215 for
    // frets 1 to 5, and 0 for an open string. OpenC is 81 + 38 + 11 = 130. Notes on an explicit
    // string add nothing: 50 on string 1 is fret 5, yet its case costs 0.
    int cost;
};

class ChordLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P (ChordLayout, HeldNotesAreLaidOnStrings)
{
    // The three arrays are indexed by MIDI note. A higher serial means a later press, which
    // decides between two notes that ask for the same string.
    std::uint8_t counts[128] {};
    int strings[128];
    std::uint64_t serials[128] {};
    std::fill (std::begin (strings), std::end (strings), -1);
    std::uint64_t serial = 0;
    for (const auto& h : GetParam().held)
    {
        counts[h.note] = 1;
        strings[h.note] = h.string;
        serials[h.note] = ++serial;
    }

    // Starts at -1 so that the cases with cost 0, the empty chord among them, show that the
    // function really writes it.
    int cost = -1;
    EXPECT_EQ (assignChordToStrings (standardOpen, 6, counts, strings, serials, &cost), GetParam().shape);
    EXPECT_EQ (cost, GetParam().cost);
}

// A note that finds no place is dropped and the others are still laid out: 90 is out of reach, and
// the seventh note has no string left. An explicit string is binding, so 45 on string 3, whose
// open note is 55, is left out although string 1 could play it. The older of two notes on one
// explicit string is dropped as well, not moved.
INSTANTIATE_TEST_SUITE_P (
    SixStrings, ChordLayout,
    ::testing::Values (
        LayoutCase { "OpenC", { { 48 }, { 52 }, { 55 }, { 60 }, { 64 } }, cMajor, 130 },
        LayoutCase { "Triad", { { 52 }, { 55 }, { 59 } }, { -1, -1, 52, 55, 59, -1, -1, -1 }, 38 },
        LayoutCase { "OpenE", { { 40 }, { 47 }, { 52 }, { 56 }, { 59 }, { 64 } }, eMajor, 87 },
        // More strings beat lower frets: 50 moves off its open string to make room for 53.
        LayoutCase { "MinorThird", { { 50 }, { 53 } }, { -1, 50, 53, -1, -1, -1, -1, -1 }, 296 },
        LayoutCase { "TooManyNotes", { { 40 }, { 45 }, { 50 }, { 55 }, { 59 }, { 64 }, { 69 } },
                     { 40, 45, 50, 55, 59, 64, -1, -1 }, 0 },
        LayoutCase { "OutOfReach", { { 64 }, { 90 } }, { -1, -1, -1, -1, -1, 64, -1, -1 }, 0 },
        LayoutCase { "Empty", {}, { -1, -1, -1, -1, -1, -1, -1, -1 }, 0 },
        LayoutCase { "ExplicitLowestString", { { 40, 0 }, { 52 } }, { 40, -1, 52, -1, -1, -1, -1, -1 }, 38 },
        LayoutCase { "NewestWinsAnExplicitString", { { 55, 1 }, { 50, 1 } }, { -1, 50, -1, -1, -1, -1, -1, -1 }, 0 },
        LayoutCase { "NewestWinsEitherOrder", { { 50, 1 }, { 55, 1 } }, { -1, 55, -1, -1, -1, -1, -1, -1 }, 0 },
        LayoutCase { "ExplicitStringMustFit", { { 45, 3 }, { 60 } }, { -1, -1, -1, -1, 60, -1, -1, -1 }, 11 },
        // The explicit note keeps its string; the searched note goes elsewhere.
        LayoutCase { "ExplicitStringBlocksTheSearch", { { 59, 4 }, { 60 } }, { -1, -1, -1, 60, 59, -1, -1, -1 },
                     215 }),
    [] (const auto& info) { return std::string (info.param.name); });

TEST (ChordLayoutLimits, StringCountIsClampedAndBoundsTheLayout)
{
    std::uint8_t counts[128] {};
    int strings[128];
    std::uint64_t serials[128] {};
    std::fill (std::begin (strings), std::end (strings), -1);
    // 40 is open on string 0 and costs nothing, while 45 would be fret 5 and cost 215, so 40 is
    // the one that stays.
    counts[40] = counts[45] = 1;

    // One string: only one note sounds, the cheaper one.
    EXPECT_EQ (assignChordToStrings (standardOpen, 1, counts, strings, serials),
               (ChordShape { 40, -1, -1, -1, -1, -1, -1, -1 }));
    // A string count of 0 is raised to 1 and gives the same layout.
    EXPECT_EQ (assignChordToStrings (standardOpen, 0, counts, strings, serials),
               (ChordShape { 40, -1, -1, -1, -1, -1, -1, -1 }));

    // Eight strings: every note of a wide chord finds a string.
    int eightOpen[maxStrings];
    openStringNotes (eightOpen, 0, 8);
    std::fill (std::begin (counts), std::end (counts), std::uint8_t (0));
    ChordShape expected;
    for (int s = 0; s < maxStrings; ++s)
    {
        // Each note lies at fret 2 of its own string, cost 38, so the full layout costs 8 x 38 =
        // 304.
        counts[eightOpen[s] + 2] = 1;
        expected[(std::size_t) s] = eightOpen[s] + 2;
    }
    int cost = 0;
    EXPECT_EQ (assignChordToStrings (eightOpen, 8, counts, strings, serials, &cost), expected);
    EXPECT_EQ (cost, 8 * 38);
}

//==============================================================================
// The scheduler in strum mode: 40 ms strums, a locked seed, dynamics 0.5.
class StrumTest : public test::SchedulerFixture
{
protected:
    // The base SetUp has to run first because it provides the scheduler. The reset comes last so
    // that the locked seed sets the random state.
    void SetUp() override
    {
        SchedulerFixture::SetUp();
        test::setStrumSettings (*s, true, 40.0f, 4242u, true, 0.5f);
        s->reset();
    }

    // ASSERT_TRUE leaves this helper when a note is refused, but the test that called it runs on.
    void hold (const std::vector<int>& notes, int channel = 1)
    {
        for (int n : notes)
            ASSERT_TRUE (on (n, 0, 0.8f, -1, channel));
    }
    void holdCMajor() { hold ({ 48, 52, 55, 60, 64 }); }
};

TEST_F (StrumTest, HeldNotesShowAsChordFretsAndReleasesReshapeIt)
{
    holdCMajor();
    EXPECT_EQ (s->getChordFrets (1), (std::array<int, maxStrings> { -1, 3, 2, 0, 1, 0, -1, -1 }));
    // Holding a chord queues nothing; sound starts with a trigger note.
    EXPECT_TRUE (s->isEmpty());

    ASSERT_TRUE (off (60));
    EXPECT_EQ (s->getChordFrets (1), (std::array<int, maxStrings> { -1, 3, 2, 0, -1, 0, -1, -1 }));

    // A note held on an explicit string keeps it; the other channels are untouched.
    ASSERT_TRUE (on (57, 0, 0.8f, 2));
    EXPECT_EQ (s->getChordFrets (1)[2], 7);
    for (int fret : s->getChordFrets (2))
        EXPECT_EQ (fret, -1);
}

struct RangeCase
{
    int note;
    int string;
    // Whether the note joins the chord. The neck ends at fret 24, so 88 fits on string 5 (64 + 24)
    // and 64 on string 0 (40 + 24), but 65 on string 0 does not.
    bool held;
};

class StrumRange : public StrumTest, public ::testing::WithParamInterface<RangeCase> {};

TEST_P (StrumRange, OnlyNotesWithinTheInstrumentJoinTheChord)
{
    // The call succeeds even for a note that is refused. Whether it joined the chord shows in the
    // held count alone.
    ASSERT_TRUE (on (GetParam().note, 0, 0.8f, GetParam().string));
    EXPECT_EQ (s->getHeldCount (1, GetParam().note), GetParam().held ? 1 : 0);
    EXPECT_TRUE (s->isEmpty());
}

INSTANTIATE_TEST_SUITE_P (Cases, StrumRange,
                          ::testing::Values (RangeCase { 40, -1, true }, RangeCase { 39, -1, false },
                                             RangeCase { 88, -1, true }, RangeCase { 90, -1, false },
                                             RangeCase { 88, 5, true }, RangeCase { 45, 5, false },
                                             RangeCase { 64, 0, true }, RangeCase { 65, 0, false },
                                             RangeCase { 50, 6, false }));

//==============================================================================
TEST_F (StrumTest, UpStrumStrikesStringsInOrderOverTheStrumTime)
{
    hold ({ 40, 47, 52, 56, 59, 64 });
    const std::uint64_t now = 300;
    // Read before the trigger, so that the draws made by this strum can be replayed at the end of
    // the test.
    const auto before = s->getStrumRandom();
    ASSERT_TRUE (on (91, (int) now, 0.5f));

    const auto events = drain();
    const auto strikes = ofType (events, Type::strumStrike);
    const auto noises = ofType (events, Type::strumNoise);
    ASSERT_EQ (strikes.size(), 6u);
    ASSERT_EQ (noises.size(), 6u);
    EXPECT_TRUE (ofType (events, Type::stopTag).empty());

    // Span 1920 samples at 40 ms: the last string lands there within the ±0.6 % jitter.
    EXPECT_EQ (strikes.front().time, now + latency);
    EXPECT_NEAR ((double) strikes.back().time, (double) (now + latency + 1920), 11.52);
    const double span = 1920.0;
    for (int i = 0; i < 6; ++i)
    {
        const auto& e = strikes[(size_t) i];
        EXPECT_EQ (e.string, i);
        EXPECT_EQ (e.note, eMajor[(size_t) i]);
        EXPECT_EQ (e.fretPosition, (float) (eMajor[(size_t) i] - standardOpen[i]));
        EXPECT_EQ (e.channel, 1);
        EXPECT_EQ (e.articulation, Articulation::normalPick);
        EXPECT_FALSE (e.legato);
        EXPECT_EQ (e.tag & auditionTagBits, strumTagBit) << "strum tags carry bit 62 alone";
        const double j = i / 5.0;
        // The sweep speeds up slightly in position, starting at 0.82 of the average pace. The
        // second string has j = 0.2 and lands at (0.0072 + 0.164) x 1920 = 329 samples. The extra
        // 0.5 allows for rounding to whole samples.
        const double nominal = (0.18 * j * j + 0.82 * j) * span;
        EXPECT_NEAR ((double) (e.time - now - latency), nominal, 0.006 * span + 0.5);
        // Velocities fall across the strum by 5.5 % with ±1.75 % of jitter.
        EXPECT_NEAR (e.amount, (0.985 - 0.055 * j) * 0.5, 0.0175 * 0.5 + 1e-6);
        if (i > 0)
        {
            // Strikes must fall on different samples and have different tags, because stops find
            // their note by tag.
            EXPECT_GT (e.time, strikes[(size_t) i - 1].time);
            EXPECT_NE (e.tag, strikes[(size_t) i - 1].tag);
        }

        // Each strike's pick noise starts one lead earlier with the same tag and values.
        const auto& noise = noises[(size_t) i];
        EXPECT_EQ (noise.tag, e.tag);
        EXPECT_EQ (noise.lead, latency);
        EXPECT_EQ (noise.time + latency, e.time);
        EXPECT_EQ (noise.string, e.string);
        EXPECT_EQ (noise.amount, e.amount);

        // Entries are stored by string, not by order of striking. The two agree here because an up
        // strum over six sounding strings starts at string 0.
        const auto& entry = s->getStrumEntry (1, i);
        EXPECT_EQ (entry.tag, e.tag);
        EXPECT_EQ (entry.strikeTime, e.time);
        EXPECT_EQ (entry.note, e.note);
    }

    // Two draws per string, the first string included.
    auto expected = before;
    for (int i = 0; i < 12; ++i)
        expected = xorshift32 (expected);
    EXPECT_EQ (s->getStrumRandom(), expected);
}

TEST_F (StrumTest, DownStrumStartsFromTheLastStringAndSkipsEmptyStrings)
{
    holdCMajor();
    ASSERT_TRUE (on (89, 0, 0.5f));
    const auto strikes = ofType (drain(), Type::strumStrike);
    ASSERT_EQ (strikes.size(), 5u);
    // String 0 is not part of the chord, so the strum ends at string 1 after five strikes.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ (strikes[(size_t) i].string, 5 - i);
    EXPECT_EQ (strikes.front().time, (std::uint64_t) latency);
    // The sweep is measured over the string count, so the fifth of six positions lands near 0.8 of it.
    const double j = 0.8;
    EXPECT_NEAR ((double) strikes.back().time - latency, (0.18 * j * j + 0.82 * j) * 1920.0, 11.52 + 0.5);
}

TEST_F (StrumTest, ZeroPrePickMakesNoNoises)
{
    // Set before the notes are sent, so the strum runs with a pre-pick time of zero: the strikes
    // stay, but there is no time left in which a noise could lead them.
    prePickMs = 0.0f;
    holdCMajor();
    ASSERT_TRUE (on (91, 0, 0.5f));
    const auto events = drain();
    EXPECT_EQ (ofType (events, Type::strumStrike).size(), 5u);
    EXPECT_TRUE (ofType (events, Type::strumNoise).empty());
}

struct DynamicsCase
{
    float dynamics;
    float velocity;
    // Distance in samples from the first strike to the last. It is 1920 x 2^(2 x dynamics x (0.5 -
    // velocity)): at dynamics 1, velocity 1 halves it to 960, and velocity 1 / 127 nearly doubles
    // it to about 3798.
    double span;
    float strumVelocity; // the velocity the strum plays at
};

class StrumDynamics : public StrumTest, public ::testing::WithParamInterface<DynamicsCase> {};

TEST_P (StrumDynamics, VelocityShapesTheSpanAndTheStrikes)
{
    const auto c = GetParam();
    test::setStrumSettings (*s, true, 40.0f, 4242u, true, c.dynamics);
    hold ({ 40, 47, 52, 56, 59, 64 });
    ASSERT_TRUE (on (91, 0, c.velocity));
    const auto strikes = ofType (drain(), Type::strumStrike);
    ASSERT_EQ (strikes.size(), 6u);
    EXPECT_NEAR ((double) (strikes.back().time - strikes.front().time), c.span, 0.006 * c.span + 0.5);
    // Per-string velocities never fall below the softest MIDI velocity.
    const float tolerance = 0.0175f * c.strumVelocity + 1e-6f;
    // At velocity 1 / 127 the factors 0.985 and 0.93 would fall below the softest velocity, so the
    // floor decides. A velocity of 0 is raised to 1 / 127, 3.0 is lowered to 1, and NaN plays as
    // 0.7.
    EXPECT_NEAR (strikes.front().amount, std::max (0.985f * c.strumVelocity, 1.0f / 127.0f), tolerance);
    EXPECT_NEAR (strikes.back().amount, std::max (0.93f * c.strumVelocity, 1.0f / 127.0f), tolerance);
}

INSTANTIATE_TEST_SUITE_P (
    Cases, StrumDynamics,
    ::testing::Values (DynamicsCase { 0.5f, 0.5f, 1920.0, 0.5f },
                       DynamicsCase { 0.0f, 1.0f, 1920.0, 1.0f }, // dynamics 0 keeps the set time
                       DynamicsCase { 1.0f, 1.0f, 960.0, 1.0f },  // loud strums halve it
                       DynamicsCase { 1.0f, 1.0f / 127.0f, 1920.0 * std::exp2 (1.0 - 2.0 / 127.0), 1.0f / 127.0f },
                       DynamicsCase { 1.0f, 0.0f, 1920.0 * std::exp2 (1.0 - 2.0 / 127.0), 1.0f / 127.0f },
                       DynamicsCase { 0.5f, std::numeric_limits<float>::quiet_NaN(), 1920.0 * std::exp2 (-0.2), 0.7f },
                       DynamicsCase { 0.5f, 3.0f, 1920.0 * std::exp2 (-0.5), 1.0f }));

//==============================================================================
// Every strike's time and velocity from the strum's law, draw by draw, with
// the random state read before the strum. With ch = the trigger's channel and
// u = now + lookahead: span B = 2^(dynamics x 2 x (0.5 - v)) x strumTime x
// (F x 0.001), jitter span C = 0.012 B; per sounding string at position i
// (the first sounding one at "first"): two xorshift32 draws r1, r2, J = (i -
// first) / max (strings - 1, 1), K = (0.18 J^2 + 0.82 J) B, offset = max
// (round (K + (u1 - 0.5) C), 0) (the first string: round K), at least the
// previous offset + 1; velocity w = clamp ((0.985 - 0.055 J + (u2 - 0.5) x
// 0.035) x v, 1/127, 1) in single precision; the pick noise one lead =
// min (ceil (prePick x F x 0.001), lookahead) earlier.
struct StrumLawCase
{
    double rate;
    int strings;
    float strumTime, dynamics, velocity, prePickMs;
    std::uint32_t seed;
    std::vector<int> held;
    ChordShape shape; // the layout of the held notes (all -1: a muted strum of the open strings)
    bool down;
};

class StrumLaw : public test::SchedulerFixture, public ::testing::WithParamInterface<StrumLawCase> {};

TEST_P (StrumLaw, StrikeTimesAndVelocitiesFollowTheSweep)
{
    const auto& c = GetParam();
    EngineParameters parameters;
    parameters.prePickMs = c.prePickMs;
    parameters.stringCount = c.strings;
    parameters.seed = c.seed;
    parameters.seedLock = true;
    Instrument::PerformanceSettings settings;
    settings.strumMode = true;
    settings.strumTime = c.strumTime;
    settings.strumDynamics = c.dynamics;
    instrument->prepare (c.rate, parameters, settings);
    // The pointer is taken again after prepare, and the fixture's prePickMs is set to match the
    // parameters just given.
    s = &instrument->schedulerForTesting();
    prePickMs = c.prePickMs;
    for (int n : c.held)
        ASSERT_TRUE (on (n, 0));
    // With no note in the shape, the strum plays the open strings muted instead of staying silent.
    const bool muted = std::none_of (c.shape.begin(), c.shape.begin() + c.strings, [] (int n) { return n >= 0; });

    const std::uint64_t now = 777;
    // The state has to be read after the held notes and before the trigger, since the loop below
    // repeats the strum's draws from here.
    std::uint32_t random = s->getStrumRandom();
    ASSERT_TRUE (on (c.down ? 89 : 91, (int) now, c.velocity));
    const auto events = drain();
    const auto strikes = ofType (events, Type::strumStrike);
    const auto noises = ofType (events, Type::strumNoise);

    // The pre-pick time sets both the lookahead and the pick noise's lead.
    const int latency = (int) std::ceil ((double) c.prePickMs * c.rate * 0.001);
    const int lead = std::min ((int) std::ceil ((double) c.prePickMs * c.rate * 0.001), latency);
    const float v = std::isfinite (c.velocity) ? std::clamp (c.velocity, 1.0f / 127.0f, 1.0f) : 0.7f;
    // For 44.1 kHz, 8 ms and full dynamics at velocity 1 this is 0.5 x 8 x 44.1 = 176.4 samples,
    // and the jitter span is then about 2.1 samples.
    const double B = std::exp2 ((double) c.dynamics * 2.0 * (0.5 - (double) v)) * (double) c.strumTime * (c.rate * 0.001);
    const double C = 0.012 * B;
    int first = -1, k = 0;
    long long previous = -1;
    for (int i = 0; i < c.strings; ++i)
    {
        const int string = c.down ? c.strings - 1 - i : i;
        // -2 stands for an open string in a muted strum. It differs from -1, so no string is
        // skipped below.
        const int note = muted ? -2 : c.shape[(std::size_t) string];
        // A silent string is skipped before the draws, so it uses up no random numbers but still
        // counts as a position in the sweep.
        if (note == -1)
            continue;
        SCOPED_TRACE (testing::Message() << "string " << string);
        const std::uint32_t r1 = xorshift32 (random), r2 = xorshift32 (r1);
        // Both draws are used up for the first string too, although its time ignores the first
        // one. Otherwise the sequence for the later strings would shift.
        random = r2;
        // The top 24 bits divided by 2^24 give a value from 0 up to, but not including, 1.
        const double u1 = (double) (r1 >> 8) / 16777216.0, u2 = (double) (r2 >> 8) / 16777216.0;
        if (first < 0)
            first = i;
        // Position counts from the first sounding string but is divided by the full string count.
        // For a triad on strings 2 to 4 J is 0, 0.2 and 0.4, so the strum takes about 0.36 of the
        // span. The max keeps a single string from dividing by zero.
        const double J = (double) (i - first) / std::max (c.strings - 1, 1);
        const double K = (0.18 * J * J + 0.82 * J) * B;
        long long offset = std::max (std::llround (i == first ? K : K + (u1 - 0.5) * C), 0LL);
        // Rounding and jitter could put two strikes on one sample or swap them. This forces them
        // at least one sample apart, and previous starts at -1 so that the first offset may be 0.
        offset = std::max (offset, previous + 1);
        previous = offset;
        const float w = std::clamp ((0.985f - 0.055f * (float) J + ((float) u2 - 0.5f) * 0.035f) * v, 1.0f / 127.0f, 1.0f);

        ASSERT_LT ((size_t) k, strikes.size());
        const auto& e = strikes[(size_t) k];
        EXPECT_EQ (e.string, string);
        EXPECT_EQ (e.time, now + (std::uint64_t) latency + (std::uint64_t) offset);
        EXPECT_NEAR (e.amount, w, 1e-6f);
        // With a pre-pick time of 0 the lead is 0 and no noises are queued, which the size check
        // after the loop confirms.
        if (lead >= 1)
        {
            ASSERT_LT ((size_t) k, noises.size());
            EXPECT_EQ (noises[(size_t) k].time, e.time - (std::uint64_t) lead);
            EXPECT_EQ (noises[(size_t) k].lead, lead);
        }
        ++k;
    }
    EXPECT_EQ (strikes.size(), (size_t) k);
    EXPECT_EQ (noises.size(), lead >= 1 ? (size_t) k : 0u);
    // Equal states prove that the strum made exactly two draws per sounding string and none
    // besides.
    EXPECT_EQ (s->getStrumRandom(), random);
}

// The shape for a trigger without held notes, which gives the muted strum of open strings.
const ChordShape noChord { -1, -1, -1, -1, -1, -1, -1, -1 };

INSTANTIATE_TEST_SUITE_P (
    Cases, StrumLaw,
    ::testing::Values (
        StrumLawCase { 48000.0, 6, 40.0f, 0.5f, 0.5f, 20.0f, 4242u, { 40, 47, 52, 56, 59, 64 }, eMajor, false },
        StrumLawCase { 48000.0, 6, 40.0f, 0.5f, 0.5f, 20.0f, 4242u, { 40, 47, 52, 56, 59, 64 }, eMajor, true },
        // Loud and fast with full dynamics: jitter of a short span, offsets pushed apart.
        StrumLawCase { 44100.0, 6, 8.0f, 1.0f, 1.0f, 5.0f, 99u, { 48, 52, 55, 60, 64 }, cMajor, false },
        // Soft and slow: a long sweep whose velocities reach the floor.
        StrumLawCase { 96000.0, 6, 160.0f, 1.0f, 0.008f, 3.0f, 7u, { 48, 52, 55, 60, 64 }, cMajor, true },
        StrumLawCase { 48000.0, 6, 120.0f, 0.0f, 0.9f, 40.0f, 31337u, { 52, 55, 59 },
                       { -1, -1, 52, 55, 59, -1, -1, -1 }, false },
        StrumLawCase { 48000.0, 4, 60.0f, 0.3f, std::numeric_limits<float>::quiet_NaN(), 20.0f, 5u, {}, noChord, false },
        StrumLawCase { 48000.0, 6, 25.0f, 0.8f, 0.75f, 0.0f, 12345u, {}, noChord, true }));

TEST_F (StrumTest, LockedSeedRepeatsTheStrumAfterEveryReset)
{
    auto strumTimes = [this] {
        // The reset returns the random state to its start and clears the held notes, so the chord
        // is pressed again each time.
        s->reset();
        hold ({ 40, 47, 52, 56, 59, 64 });
        // The lambda returns a value, and ASSERT_TRUE needs a function returning void, so this is
        // an EXPECT.
        EXPECT_TRUE (on (91, 0, 0.5f));
        std::vector<std::uint64_t> times;
        for (const auto& e : ofType (drain(), Type::strumStrike))
            times.push_back (e.time);
        return times;
    };

    const auto first = strumTimes();
    EXPECT_EQ (strumTimes(), first);

    // The new seed takes effect at the reset inside strumTimes.
    test::setStrumSettings (*s, true, 40.0f, 7u, true, 0.5f);
    const auto otherSeed = strumTimes();
    EXPECT_NE (otherSeed, first);
    EXPECT_EQ (strumTimes(), otherSeed);

    // Unlocked, every reset draws a fresh sequence.
    test::setStrumSettings (*s, true, 40.0f, 7u, false, 0.5f);
    const auto unlocked = strumTimes();
    EXPECT_NE (strumTimes(), unlocked);
}

TEST_F (StrumTest, TechniqueKeyAndTriggerArticulationApplyToTheStrikes)
{
    holdCMajor();
    ASSERT_TRUE (on (15, 0)); // force slap
    ASSERT_TRUE (on (91, 0, 0.5f));
    for (const auto& e : ofType (drain(), Type::strumStrike))
        EXPECT_EQ (e.articulation, Articulation::slap);

    // The technique key 15 is still held, so this checks the priority: an articulation carried by
    // the trigger itself wins over the held key.
    PerformanceEvent trigger;
    trigger.note = 91;
    trigger.amount = 0.5f;
    trigger.articulation = Articulation::lightMute;
    ASSERT_TRUE (schedule (trigger, 0));
    for (const auto& e : ofType (drain(), Type::strumStrike))
        EXPECT_EQ (e.articulation, Articulation::lightMute);
}

//==============================================================================
class MutedStrum : public StrumTest, public ::testing::WithParamInterface<std::pair<float, std::uint64_t>> {};

TEST_P (MutedStrum, OpenStringsAreStruckMutedAndStoppedSoon)
{
    // The samples from strike to stop grow with velocity as 1680 + 720 v: 2040 at 0.5, 2400 at 1
    // and 1685.7, rounded to 1686, at 1 / 127. At 48 kHz that is 35 to 50 ms.
    const auto [velocity, hold] = GetParam();
    ASSERT_TRUE (on (15, 0)); // a held technique key does not unmute an empty chord
    ASSERT_TRUE (on (89, 0, velocity));
    const auto events = drain();
    const auto strikes = ofType (events, Type::strumStrike);
    const auto stops = ofType (events, Type::stopTag);
    ASSERT_EQ (strikes.size(), 6u);
    ASSERT_EQ (stops.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ (strikes[i].string, 5 - (int) i);
        EXPECT_EQ (strikes[i].note, standardOpen[5 - i]);
        EXPECT_EQ (strikes[i].articulation, Articulation::heavyMute);
        EXPECT_EQ (strikes[i].fretPosition, 0.0f);
        EXPECT_EQ (stops[i].tag, strikes[i].tag);
        EXPECT_EQ (stops[i].note, strikes[i].note);
        // The delay is the same for each string, so the stops come in the order of the strikes and
        // can be compared index by index.
        EXPECT_EQ (stops[i].time, strikes[i].time + hold);
    }
}

INSTANTIATE_TEST_SUITE_P (Velocities, MutedStrum,
                          ::testing::Values (std::make_pair (0.5f, std::uint64_t (2040)),
                                             std::make_pair (1.0f / 127.0f, std::uint64_t (1686)),
                                             std::make_pair (1.0f, std::uint64_t (2400))));

TEST_F (StrumTest, RestrikeStopsTheOldNoteRightAfterTheNewStrike)
{
    holdCMajor();
    ASSERT_TRUE (on (91, 0, 0.5f));
    // The strikes are read without removing them, since they are still to be played and their tags
    // are needed later.
    const auto firstStrikes = ofType (queued(), Type::strumStrike);
    playUntil (10000);

    // Same chord but the top string changes note: that one is stopped before its strike.
    ASSERT_TRUE (off (64, 0));
    playUntil (12000);
    ASSERT_TRUE (on (65, 0));
    ASSERT_TRUE (on (91, 0, 0.5f));
    const auto events = drain();
    ASSERT_EQ (ofType (events, Type::strumStrike).size(), 5u);

    for (const auto& old : firstStrikes)
    {
        size_t k = 0;
        while (k < events.size() && ! (events[k].type == Type::strumStrike && events[k].string == old.string))
            ++k;
        ASSERT_LT (k, events.size());
        const auto& strike = events[k];
        if (old.string == 5)
        {
            // The released 64 was stopped at its release; the new 65 needs no further stop.
            EXPECT_EQ (strike.note, 65);
            continue;
        }
        ASSERT_LT (k + 1, events.size());
        // For an unchanged note the stop of the old tag comes directly after the new strike and on
        // the same sample, so the order in the queue matters as well as the time.
        EXPECT_EQ (events[k + 1].type, Type::stopTag);
        EXPECT_EQ (events[k + 1].tag, old.tag);
        EXPECT_EQ (events[k + 1].time, strike.time);
    }
}

TEST_F (StrumTest, AChangedNoteIsStoppedBeforeItsStringIsStruck)
{
    hold ({ 59 }); // alone on the open B string
    ASSERT_TRUE (on (91, 0, 0.5f));
    // This has to be a copy, because the next strum overwrites the entry for string 4.
    const auto old = s->getStrumEntry (1, 4);
    ASSERT_EQ (old.note, 59);
    playUntil (10000);

    // With 60 added, 59 moves down a string and 60 takes the B string (cost 140 + 11).
    ASSERT_TRUE (on (60, 0));
    EXPECT_EQ (s->getChordFrets (1), (std::array<int, maxStrings> { -1, -1, -1, 4, 1, -1, -1, -1 }));
    ASSERT_TRUE (on (91, 0, 0.5f));

    const auto events = drain();
    size_t k = 0;
    while (k < events.size() && ! (events[k].type == Type::strumStrike && events[k].string == 4))
        ++k;
    ASSERT_LT (k, events.size());
    // There must be an event before the strike, or events[k - 1] would read outside the list.
    ASSERT_GE (k, 1u);
    // The old 59 is stopped just before the new strike of 60, at the same sample.
    const auto& stop = events[k - 1];
    EXPECT_EQ (stop.type, Type::stopTag);
    EXPECT_EQ (stop.tag, old.tag);
    EXPECT_EQ (stop.note, 59);
    EXPECT_EQ (stop.time, s->getStrumEntry (1, 4).strikeTime);
    EXPECT_EQ (s->getStrumEntry (1, 4).note, 60);
    EXPECT_EQ (s->getStrumEntry (1, 3).note, 59);
    // The old 59 needs one stop. Its new place, string 3, had nothing sounding.
    EXPECT_EQ (ofType (events, Type::stopTag).size(), 1u);
}

TEST_F (StrumTest, ANewStrumWithdrawsStrikesStillBeyondTheLookahead)
{
    // The second strum comes at 400 (strikes at or after 1360 are still
    // pending), then exactly one lookahead before the third string's strike,
    // which counts as pending too.
    for (const int round : { 0, 1 })
    {
        SCOPED_TRACE (round);
        s->reset();
        holdCMajor();
        ASSERT_TRUE (on (91, 0, 0.5f));
        // Copies, since the second strum replaces the entries. Entry 0 stays unused because the
        // chord leaves string 0 out.
        StrumEntry first[6];
        for (int i = 0; i < 6; ++i)
            first[i] = s->getStrumEntry (1, i);
        // The first strikes lie near 960, 1289, 1645, 2029 and 2441. At 400 the limit is 1360, so
        // three are withdrawn. In the second round the limit falls exactly on string 2's strike,
        // which then counts too and makes four.
        const std::uint64_t now = round == 0 ? 400 : first[2].strikeTime - latency;
        ASSERT_TRUE (on (89, (int) now, 0.5f));

        const auto events = queued();
        int withdrawn = 0;
        for (int i = 1; i < 6; ++i)
        {
            int stopsAtNow = 0, others = 0;
            for (const auto& e : events)
                if (e.tag == first[i].tag)
                    (e.type == Type::stopTag && e.time == now ? stopsAtNow : others) += 1;
            // A pick noise starts one lookahead before its strike, so for these strikes it has not
            // been played yet. Strike and noise can both be removed, leaving a single stop at the
            // time of the new strum. A nearer strike has already begun and must stay.
            if (first[i].strikeTime >= now + latency)
            {
                ++withdrawn;
                EXPECT_EQ (stopsAtNow, 1) << "string " << i;
                EXPECT_EQ (others, 0) << "string " << i;
            }
            else
            {
                EXPECT_EQ (stopsAtNow, 0) << "string " << i;
                EXPECT_GE (others, 1) << "string " << i;
            }
        }
        EXPECT_EQ (withdrawn, round == 0 ? 3 : 4);
        // Five new strikes plus the old ones that stayed: 7 in the first round and 6 in the
        // second.
        EXPECT_EQ (ofType (events, Type::strumStrike).size(), 5u + (size_t) (5 - withdrawn));
        drain();
    }
}

//==============================================================================
TEST_F (StrumTest, ReleasingAChordNoteStopsItsStrumNote)
{
    holdCMajor();
    ASSERT_TRUE (on (91, 0, 0.5f));
    const auto low = s->getStrumEntry (1, 1);  // 48, struck at 960
    const auto high = s->getStrumEntry (1, 5); // 64, struck near 960 + 1536

    // 48's strike is within the lookahead: it sounds and stops one lookahead later.
    const std::uint64_t now = 200;
    // 48 strikes at 960, before 200 + 960 = 1160, so it can no longer be withdrawn. Its stop at
    // 1160 comes after the strike.
    ASSERT_TRUE (off (48, (int) now));
    EXPECT_EQ (s->getStrumEntry (1, 1).tag, 0u);
    EXPECT_EQ (s->getChordFrets (1)[1], -1);
    int stops = 0;
    for (const auto& e : queued())
        if (e.tag == low.tag && e.type == Type::stopTag)
        {
            ++stops;
            EXPECT_EQ (e.time, now + latency);
        }
    EXPECT_EQ (stops, 1);

    // 64's strike is still beyond it: withdrawn with its noise, and stopped now.
    ASSERT_TRUE (off (64, (int) now));
    std::vector<PerformanceEvent> ofHigh;
    for (const auto& e : queued())
        if (e.tag == high.tag)
            ofHigh.push_back (e);
    // Strike and noise are both gone, so the stop is the one event left with this tag.
    ASSERT_EQ (ofHigh.size(), 1u);
    EXPECT_EQ (ofHigh[0].type, Type::stopTag);
    EXPECT_EQ (ofHigh[0].time, now);
    EXPECT_EQ (ofHigh[0].note, 64);

    EXPECT_EQ (ofType (queued(), Type::strumStrike).size(), 4u);
    // A released chord note is ended by its tag and must not also reach the engine as a note-off.
    EXPECT_TRUE (ofType (queued(), Type::noteOff).empty());
}

TEST_F (StrumTest, ReleaseBringsLaterStopsOfThatNoteForward)
{
    hold ({ 55 });
    ASSERT_TRUE (on (91, 0, 0.5f));
    playUntil (5000);
    // Adds a stop far in the future. The release must move it to 5000 + 960 = 5960 instead of
    // leaving the note to ring until 90000.
    ASSERT_TRUE (s->pushStopEvent (s->getStrumEntry (1, 3).tag, 90000, 1, 55));
    ASSERT_TRUE (off (55, 0));
    for (const auto& e : queued())
        EXPECT_EQ (e.time, 5000u + latency);
}

class ChannelStop : public StrumTest, public ::testing::WithParamInterface<int> {};

TEST_P (ChannelStop, StopsEveryStrumNoteOfTheChannelAndForgetsItsChord)
{
    holdCMajor();
    hold ({ 52 }, 2);
    ASSERT_TRUE (on (91, 0, 0.5f));
    ASSERT_TRUE (on (91, 0, 0.5f, -1, 2));
    ASSERT_TRUE (off (48, 0)); // leaves a stop for 48 at 960
    // Plays past 48's strike and its stop, both due at 960.
    playUntil (1000);
    ASSERT_TRUE (on (89, 0, 0.5f)); // a second strum, its strikes all pending
    const auto pendingStrikes = ofType (queued(), Type::strumStrike).size();

    const std::uint64_t now = 1100;
    // Offsets count from the time played so far, so an offset of 100 after playUntil (1000) means
    // 1100.
    ASSERT_TRUE (send (GetParam(), 60, (int) (now - 1000), 0.0f));

    // Channel 1: only strikes already within the lookahead still sound, and every
    // stop falls due by one lookahead from now.
    int channelOneStops = 0;
    for (const auto& e : queued())
    {
        if (e.channel != 1)
            continue;
        // The limit is 1100 + 960 = 2060. The second strum's first strike at 1960 stays, and its
        // later ones, from about 2289 on, are withdrawn.
        if (e.type == Type::strumStrike || e.type == Type::strumNoise)
            EXPECT_LT (e.time, now + latency);
        if (e.type == Type::stopTag)
        {
            ++channelOneStops;
            EXPECT_LE (e.time, now + latency);
        }
    }
    EXPECT_GE (channelOneStops, 5);
    EXPECT_GT (pendingStrikes, ofType (queued(), Type::strumStrike).size());
    // The controller event itself is still queued as well, once, so it is passed on after the
    // scheduler has acted on it.
    EXPECT_EQ (ofType (queued(), GetParam()).size(), 1u);
    for (int i = 0; i < maxStrings; ++i)
        EXPECT_EQ (s->getStrumEntry (1, i).tag, 0u);
    for (int fret : s->getChordFrets (1))
        EXPECT_EQ (fret, -1);
    EXPECT_EQ (s->getHeldCount (1, 52), 0);

    // Channel 2 carries on.
    EXPECT_EQ (s->getChordFrets (2)[2], 2);
    EXPECT_EQ (s->getHeldCount (2, 52), 1);
    EXPECT_NE (s->getStrumEntry (2, 2).tag, 0u);

    // A strum right after plays muted open strings.
    ASSERT_TRUE (on (91, (int) (now - 1000), 0.5f));
    int muted = 0;
    // The time limit separates the new strum from strikes that were already within the lookahead
    // at the stop. Its six heavy mutes show that the chord has been forgotten.
    for (const auto& e : ofType (queued(), Type::strumStrike))
        if (e.channel == 1 && e.time >= now + latency)
        {
            ++muted;
            EXPECT_EQ (e.articulation, Articulation::heavyMute);
        }
    EXPECT_EQ (muted, 6);
}

INSTANTIATE_TEST_SUITE_P (Controllers, ChannelStop,
                          ::testing::Values ((int) Type::allNotesOff, (int) Type::allSoundOff,
                                             (int) Type::resetControllers));

TEST_F (StrumTest, CancelPullsAMutedStrumsStopsForward)
{
    // At velocity 1 the strum spans about 1358 samples, with strikes near 960, 1192, 1444, 1716,
    // 2007 and 2318. With the limit at 1960 the last two are withdrawn, and the other four have
    // their stops pulled from 3360 and later to 1960.
    ASSERT_TRUE (on (91, 0, 1.0f)); // muted: stops 2400 samples after each strike
    playUntil (1000);
    ASSERT_TRUE (send (Type::allNotesOff, 60, 0, 0.0f));
    // Withdrawn strikes are stopped at once, started ones one lookahead later.
    const auto stops = ofType (queued(), Type::stopTag);
    ASSERT_FALSE (stops.empty());
    int later = 0;
    for (const auto& e : stops)
    {
        EXPECT_TRUE (e.time == 1000u || e.time == 1000u + latency) << e.time;
        later += e.time == 1000u + latency ? 1 : 0;
    }
    // Without this check the test would also pass if each stop had landed at 1000, cutting off
    // notes that had already begun.
    EXPECT_GT (later, 0);
}

TEST_F (StrumTest, FullQueueDuringAStrumResetsAndReportsIt)
{
    holdCMajor();
    PerformanceEvent filler;
    filler.type = Type::sustain;
    filler.time = 1u << 30;
    // Held notes take no room in the queue, so three places stay free, while five strings need ten
    // events: a noise and a strike each.
    for (int i = 0; i < PerformanceScheduler::queueCapacity - 3; ++i)
        ASSERT_TRUE (s->push (filler));
    // The strum must not be queued in part. The call reports failure, and the reset leaves an
    // empty queue, no held chord and the tag counter back at 0.
    EXPECT_FALSE (on (91, 0, 0.5f));
    EXPECT_TRUE (s->isEmpty());
    EXPECT_EQ (s->getNextNoteTag(), 0u);
    for (int fret : s->getChordFrets (1))
        EXPECT_EQ (fret, -1);
}

TEST_F (StrumTest, StrummingAllocatesNothing)
{
    // Seven notes are more than the strings can take, so the layout also has to drop one. The
    // vector is built before counting starts.
    const std::vector<int> chord { 48, 52, 55, 60, 64, 67, 72 };
    std::size_t allocations = 0;
    {
        const test::ScopedAllocationCount counter;
        // Each round covers the paths with the most bookkeeping: a strum cut short by another, a
        // chord note released, a channel stop and then a muted strum, since the stop has cleared
        // the chord.
        for (int round = 0; round < 20; ++round)
        {
            for (int n : chord)
                on (n, 0);
            on (round % 2 == 0 ? 89 : 91, 10, 0.6f);
            on (91, 200, 0.9f);
            off (52, 300);
            off (89, 300);
            send (Type::allNotesOff, 60, 400, 0.0f);
            on (89, 500, 0.3f);
            playUntil (s->getCurrentTime() + 4000);
        }
        // Stored inside the counted scope and compared outside it, so that the test framework's
        // own allocations are not included.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

} // namespace
} // namespace pg
