#include "DecodeOutcome.h"
#include "WaitUntil.h"
#include "WatchedChild.h"
#include "WavBytes.h"
#include "engine/fx/AudioChunkWalker.h"
#include "engine/fx/EffectsRack.h"
#include "processor/PvmsProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <iostream>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>
#include <thread>
#include <vector>

using namespace pg;

namespace
{
// Ten shards of 10000 make 100000 files. With 100 accepted files rendered per shard at two rates,
// that is up to 2000 renders.
constexpr int shards = 10;
constexpr int filesPerShard = 10000;
constexpr int rendersPerShard = 100;

// Valid files to start from: WAV in 24-bit PCM and 32-bit float, mono and
// stereo, and AIFF written by the framework's own writer.
std::vector<juce::MemoryBlock> seedFiles()
{
    std::vector<juce::MemoryBlock> files;
    for (const bool floatSamples : { false, true })
        for (const int channels : { 1, 2 })
        {
            test::WavRecipe w;
            w.floatSamples = floatSamples;
            w.channels = channels;
            // The two rates match those the test renders at, so an undamaged seed plays once at
            // its own rate and once resampled.
            w.sampleRate = channels == 1 ? 44100.0 : 96000.0;
            w.frames = 300;
            w.sample = [] (int c, int f) { return 0.6f * std::exp (-(float) f / 60.0f) * (float) std::cos (0.7 * f + c); };
            files.push_back (test::makeWav (w));
        }

    for (const int bits : { 16, 24 })
    {
        juce::MemoryBlock bytes;
        juce::AiffAudioFormat aiff;
        // The writer owns the stream, which writes into bytes, so bytes must outlive the writer.
        std::unique_ptr<juce::AudioFormatWriter> writer (
            aiff.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, bits, {}, 0));
        juce::AudioBuffer<float> samples (2, 300);
        for (int c = 0; c < 2; ++c)
            for (int f = 0; f < 300; ++f)
                samples.setSample (c, f, 0.5f * std::exp (-(float) f / 50.0f) * (f % 2 == 0 ? 1.0f : -1.0f));
        writer->writeFromAudioSampleBuffer (samples, 0, 300);
        writer.reset(); // writes the final sizes
        files.push_back (bytes);
    }
    return files;
}

// Seeded mutations: header fields set to edge values, random bytes, cuts,
// appended garbage, and (in the float files) samples set to huge, tiny or
// non-finite values.
class Mutator
{
public:
    explicit Mutator (juce::int64 seed) : rng (seed) {}

    juce::MemoryBlock mutate (const juce::MemoryBlock& seed)
    {
        // Works on a copy, because the same seed file is used again for later mutations.
        std::vector<std::uint8_t> v ((const std::uint8_t*) seed.getData(),
                                     (const std::uint8_t*) seed.getData() + seed.getSize());
        const int rounds = 1 + rng.nextInt (3);
        for (int r = 0; r < rounds; ++r)
            mutateOnce (v);
        return juce::MemoryBlock (v.data(), v.size());
    }

private:
    void mutateOnce (std::vector<std::uint8_t>& v)
    {
        // An earlier cut in the same call can leave no bytes, and nextInt needs a range of at
        // least one.
        if (v.empty())
            return;
        // Draws 4 and 5 both land in the default case, so sample values are changed twice as often
        // as any other kind of damage.
        switch (rng.nextInt (6))
        {
            case 0: // a 32-bit header field (sizes, rate, format, channels)
            {
                static const std::uint32_t edges[] = { 0u, 1u, 2u, 3u, 8u, 16u, 0x7fffffffu, 0x80000000u, 0xffffffffu,
                                                       7999u, 8000u, 192000u, 192001u, 384000u, 65534u };
                // Picks an even offset within the first 60 bytes, since the header fields aimed at
                // start on even offsets. In a full-size file that gives 0 to 58.
                const auto at = (size_t) rng.nextInt ((int) std::min<size_t> (v.size(), 60)) & ~(size_t) 1;
                const std::uint32_t x = rng.nextBool() ? edges[rng.nextInt ((int) std::size (edges))]
                                                      : (std::uint32_t) rng.nextInt();
                // Writes two or four bytes, but never past the end: with 59 bytes left in the file
                // and an offset of 58, only one is written.
                const auto n = std::min<size_t> (rng.nextBool() ? 4 : 2, v.size() - at);
                std::memcpy (v.data() + at, &x, n);
                break;
            }
            case 1: // random bytes anywhere
                for (int k = 1 + rng.nextInt (4); k > 0; --k)
                    v[(size_t) rng.nextInt ((int) v.size())] = (std::uint8_t) rng.nextInt (256);
                break;
            case 2: // cut
                // The new length is 0 to size - 1, so at least one byte goes.
                v.resize ((size_t) rng.nextInt ((int) v.size()));
                break;
            case 3: // garbage appended
                for (int k = rng.nextInt (200); k > 0; --k)
                    v.push_back ((std::uint8_t) rng.nextInt (256));
                break;
            default: // sample values, as 32-bit floats in the data
            {
                static const float values[] = { 3.0e38f, -3.0e38f, std::numeric_limits<float>::max(), 1.0e20f, 1.0e18f,
                                                1.0e-40f, -1.0e-40f, std::numeric_limits<float>::denorm_min(), 0.0f,
                                                std::numeric_limits<float>::quiet_NaN(),
                                                std::numeric_limits<float>::infinity() };
                const bool everySample = rng.nextInt (4) == 0; // a whole response at one extreme
                // When every sample gets the same value, the last two entries, NaN and infinity,
                // are left out of the draw. Such a file stays finite and can be accepted, which
                // takes the extreme values into the rendering. The non-finite entries must
                // therefore stay at the end of the array.
                const float x = values[rng.nextInt ((int) std::size (values) - (everySample ? 2 : 0))];
                // Starts at byte 64 to leave the start of the file alone. In a file of 16 or
                // 24-bit samples the same writes just produce other sample values.
                for (size_t at = 64; at + 4 <= v.size(); at += 4)
                    if (everySample || rng.nextInt (40) == 0)
                        std::memcpy (v.data() + at, &x, 4);
                break;
            }
        }
    }

    juce::Random rng;
};

const std::set<juce::String>& refusalMessages()
{
    // The literal with the dash is split after \x93 because a hex escape takes in the digits that
    // follow it, and would swallow the 192.
    static const std::set<juce::String> messages {
        "IR must be a WAV or AIFF file of at most 8 MiB.",
        "Cannot decode the WAV or AIFF impulse response.",
        juce::String::fromUTF8 ("IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds."),
        "The impulse response audio is incomplete.",
        "The impulse response contains non-finite samples.",
    };
    return messages;
}

// Renders an accepted file through a fresh rack with the cabinet and every
// other section on, once the convolution has built it; true when every output
// sample is finite.
bool rendersFinite (const juce::MemoryBlock& bytes, double sampleRate)
{
    ImpulseResponseNodePtr node;
    if (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).failed())
        return false;
    const double ratio = node->sampleRate / sampleRate;
    const int expected = node->sampleRate == sampleRate
                           ? node->buffer.getNumSamples()
                           : juce::roundToInt (std::max (1.0, node->buffer.getNumSamples() / ratio));

    EffectsRackHandle rack;
    EffectSettings s;
    s.driveEnabled = s.modEnabled = s.delayEnabled = s.reverbEnabled = s.cabEnabled = true;
    rack.setSettings (s);
    if (rack.loadImpulseResponse (bytes.getData(), bytes.getSize()).failed())
        return false;
    rack.prepare (sampleRate, 512);
    test::waitUntil ([&rack, expected] { return rack.getRack().getCabinetResponseLength() == expected; });
    rack.prepare (sampleRate, 512);

    juce::AudioBuffer<float> buffer (2, 512);
    for (int block = 0; block < 4; ++block)
    {
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                buffer.setSample (c, i, (block == 0 && i == 0 ? 0.9f : 0.0f) + 0.3f * (float) std::sin (0.03 * (i + 512 * block)));
        rack.process (buffer);
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < 512; ++i)
                if (! std::isfinite (buffer.getSample (c, i)))
                    return false;
    }
    return true;
}

class CabinetFuzz : public ::testing::TestWithParam<int> {};
} // namespace

// Each shard runs its own seeded files, so the shards run side by side.
TEST_P (CabinetFuzz, MutatedFilesAreRefusedWithTheirMessageOrAcceptedAndPlayFinite)
{
    const int shard = GetParam();
    const auto seeds = seedFiles();
    // Each shard has its own fixed seed. A file depends on all the draws before it, so repeating a
    // failure at index i means replaying the shard from its first file.
    Mutator mutator (0x5eed0000 + shard);
    // One processor serves the whole shard, so a refused file is tested against whatever response
    // was accepted last, not only against the default.
    PvmsProcessor p;
    int rendered = 0;

    for (int i = 0; i < filesPerShard; ++i)
    {
        const auto bytes = mutator.mutate (seeds[(size_t) (i % (int) seeds.size())]);
        const auto hashBefore = p.getCabinetHash();
        const auto result = p.loadCabinetData (bytes, "fuzz " + juce::String (i));

        if (result.failed())
        {
            // A new or reworded refusal in the loader has to be added to refusalMessages(), or
            // this fails.
            ASSERT_EQ (refusalMessages().count (result.getErrorMessage()), 1u)
                << "shard " << shard << ", file " << i << ": " << result.getErrorMessage();
            ASSERT_EQ (p.getCabinetHash(), hashBefore) << "shard " << shard << ", file " << i;
            continue;
        }

        ASSERT_TRUE (p.getCabinetData() == bytes) << "shard " << shard << ", file " << i;
        ASSERT_EQ (p.getCabinetName(), "fuzz " + juce::String (i));
        // Rendering is far slower than loading, so files beyond the cap get the loading checks
        // alone.
        if (rendered < rendersPerShard)
        {
            for (double rate : { 44100.0, 96000.0 })
                ASSERT_TRUE (rendersFinite (bytes, rate)) << "shard " << shard << ", file " << i << ", " << rate << " Hz";
            ++rendered;
        }
    }
    // The loop itself must reach the rendering for enough accepted files.
    EXPECT_EQ (rendered, rendersPerShard);
}

INSTANTIATE_TEST_SUITE_P (Shards, CabinetFuzz, ::testing::Range (0, shards));

//==============================================================================
namespace
{
class ChunkFuzz : public ::testing::TestWithParam<int> {};

std::string describe (const test::ChunkCorpus& corpus, const test::ChunkCorpus::Case& c)
{
    const auto& file = corpus.files()[(size_t) c.file];
    std::string s = std::string (corpus.metadata()[(size_t) file.kind].name) + (file.afterSound ? " after" : " before")
                  + " the sound";
    if (c.field >= 0)
        s += ", field at byte " + std::to_string (file.built.fields[(size_t) c.field].offset) + " = " + std::to_string (c.value);
    return s + ", " + std::to_string (c.cutTo) + " of " + std::to_string (file.built.bytes.getSize()) + " bytes";
}
} // namespace

// One metadata kind per shard, before and after the sound: the file whole, cut
// at every byte, and with each size and count field at each extreme, whole and
// cut at every byte. The decodes run in a child process that reports each
// result, so one that never returns is named instead of hanging the run. Every
// file gets one of the messages; a file whose bytes up to the end of its sound
// are intact loads with the sound of the same file without metadata; a cut
// inside the sound is "incomplete".
TEST_P (ChunkFuzz, EveryCutAndExtremeSizeGetsAResult)
{
    const test::ChunkCorpus corpus;
    const int kind = GetParam();
    std::vector<test::ChunkCorpus::Case> cases;
    for (const auto& c : corpus.cases())
        if (corpus.files()[(size_t) c.file].kind == kind)
            cases.push_back (c);
    const bool aiff = test::isAiff (corpus.metadata()[(size_t) kind].container);

    const auto report = test::runWatched ([&] (const test::ReportStep& step) {
        const auto plain = test::plainSoundFile (aiff).bytes;
        ImpulseResponseNodePtr reference;
        decodeImpulseResponse (plain.getData(), plain.getSize(), reference);
        for (const auto& c : cases)
            step (test::decodeOutcome (corpus.bytes (c), reference.get()));
    }, std::chrono::seconds (10));

    ASSERT_TRUE (report.finished) << "no result for " << describe (corpus, cases[std::min (report.bytes.size(), cases.size() - 1)]);
    ASSERT_EQ (report.bytes.size(), cases.size());

    std::array<int, test::numOutcomes> counts {};
    int truncations = 0;
    std::vector<std::string> wrong;
    for (std::size_t i = 0; i < cases.size(); ++i)
    {
        const auto& c = cases[i];
        const auto& file = corpus.files()[(size_t) c.file];
        const auto& built = file.built;
        const auto o = report.bytes[i];
        ++counts[o];
        truncations += c.cutTo < built.bytes.getSize() ? 1 : 0;

        const bool soundIntact = c.cutTo >= built.soundEnd
                              && (c.field < 0 || built.fields[(size_t) c.field].offset >= built.soundEnd);
        const bool cutInSound = c.field < 0 && c.cutTo >= built.soundStart + 8 && c.cutTo < built.soundEnd;
        const bool wholeAsBuilt = c.field < 0 && c.cutTo == built.bytes.getSize();
        int expected = -1;
        if ((file.afterSound && soundIntact) || wholeAsBuilt)
            expected = test::acceptedAsExpected;
        else if (cutInSound)
            expected = test::refusedIncomplete;

        if (o == test::refusedOtherwise || (expected >= 0 && o != expected))
            wrong.push_back (describe (corpus, c) + ": " + test::outcomeName (o));
    }

    std::cout << corpus.metadata()[(size_t) kind].name << ": " << cases.size() << " files, " << truncations << " cut short;";
    for (int o = 0; o < test::numOutcomes; ++o)
        if (counts[(size_t) o] > 0)
            std::cout << " " << test::outcomeName (o) << " " << counts[(size_t) o] << ";";
    std::cout << std::endl;

    for (std::size_t i = 0; i < std::min<std::size_t> (wrong.size(), 10); ++i)
        ADD_FAILURE() << wrong[i];
    EXPECT_EQ (wrong.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Kinds, ChunkFuzz, ::testing::Range (0, (int) test::metadataKinds().size()),
                          [] (const auto& kindInfo) {
                              auto name = std::string (test::metadataKinds()[(size_t) kindInfo.param].name);
                              std::replace (name.begin(), name.end(), '-', '_');
                              return name;
                          });

//==============================================================================
namespace
{
// 0, 1, 2, the largest positive, the smallest negative and all ones of the
// field's width, and their neighbours; 64-bit fields also take the 32-bit ones.
std::vector<std::uint64_t> fieldValues (int width)
{
    std::vector<std::uint64_t> values;
    for (const int bits : { 8 * width, width == 8 ? 32 : 8 * width })
    {
        const auto top = bits == 64 ? ~0ull : (1ull << bits) - 1;
        const auto half = 1ull << (bits - 1);
        for (const auto x : { 0ull, 1ull, 2ull, 3ull, half - 2, half - 1, half, half + 1, top - 1, top })
            values.push_back (x);
        if (bits == 32 && width == 8)
            values.push_back (top + 1);
    }
    std::sort (values.begin(), values.end());
    values.erase (std::unique (values.begin(), values.end()), values.end());
    return values;
}

// Up to three fields changed.
constexpr int maxChangedFields = 3;
struct FieldChange
{
    int count = 0;
    std::array<int, maxChangedFields> field {};
    std::array<std::uint64_t, maxChangedFields> value {};
};

// Every choice of `size` fields from `first` on, each at each of its values
// (other than the seed's); three at a time only within one chunk.
void addChanges (const test::FieldSeed& seed, const std::vector<std::vector<std::uint64_t>>& values, const FieldChange& c, int first,
                 int size, std::vector<FieldChange>& out)
{
    if (c.count == size)
    {
        out.push_back (c);
        return;
    }
    for (int f = first; f < (int) seed.fields.size(); ++f)
    {
        if (size == maxChangedFields && c.count > 0 && std::strcmp (seed.fields[(size_t) f].chunk, seed.fields[(size_t) c.field[0]].chunk) != 0)
            continue;
        for (const auto x : values[(size_t) f])
        {
            auto d = c;
            d.field[(size_t) d.count] = f;
            d.value[(size_t) d.count] = x;
            ++d.count;
            addChanges (seed, values, d, f + 1, size, out);
        }
    }
}

std::vector<FieldChange> fieldChanges (const test::FieldSeed& seed)
{
    std::vector<std::vector<std::uint64_t>> values;
    for (const auto& f : seed.fields)
    {
        values.push_back (fieldValues (f.at.width));
        auto& v = values.back();
        v.erase (std::remove (v.begin(), v.end(), test::readField (seed.bytes, f.at)), v.end());
    }
    std::vector<FieldChange> changes;
    for (int size = 1; size <= maxChangedFields; ++size)
        addChanges (seed, values, {}, 0, size, changes);
    return changes;
}

juce::MemoryBlock changed (const test::FieldSeed& seed, const FieldChange& c)
{
    auto bytes = seed.bytes;
    for (int i = 0; i < c.count; ++i)
        test::setField (bytes, seed.fields[(size_t) c.field[(size_t) i]].at, c.value[(size_t) i]);
    return bytes;
}

// The decoder's result; an accepted file without metadata to hide must hold
// the samples the framework's own reader reads from it.
std::uint8_t fieldOutcome (const juce::MemoryBlock& bytes)
{
    ImpulseResponseNodePtr node;
    auto o = test::outcomeOf (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node));
    if (o == test::acceptedAsExpected && AudioChunkWalker (bytes.getData(), bytes.getSize(), ImpulseResponseLimits::fieldLimits).getPatches().empty()
        && ! test::sameResponse (*node, *test::readDirectly (bytes)))
        o = test::acceptedDifferently;
    return o;
}

constexpr std::uint8_t crashed = test::numOutcomes, hung = test::numOutcomes + 1;

// Runs the changes in children, each reporting one outcome per change: one
// that traps or stops reporting is noted (crashed, hung) and the next child
// goes on after it.
std::vector<std::uint8_t> runInChildren (const test::FieldSeed& seed, const std::vector<FieldChange>& changes)
{
    std::vector<std::uint8_t> outcomes;
    while (outcomes.size() < changes.size())
    {
        const auto from = outcomes.size();
        const auto report = test::runWatched ([&] (const test::ReportStep& step) {
            for (auto i = from; i < changes.size(); ++i)
                step (fieldOutcome (changed (seed, changes[i])));
        }, std::chrono::seconds (20));
        outcomes.insert (outcomes.end(), report.bytes.begin(), report.bytes.end());
        if (! report.finished && outcomes.size() < changes.size())
            outcomes.push_back (report.killed ? hung : crashed);
    }
    return outcomes;
}

class FieldFuzz : public ::testing::TestWithParam<int> {};
} // namespace

// One seed file per shard: each numeric field of its format, RF64 size and
// sound chunks set to each edge value, alone, with every other field at each
// edge value, and with every two other fields of its chunk at each edge value,
// decoded in child processes. None traps or hangs; each gets
// one of the messages, or loads with the samples the framework reads.
TEST_P (FieldFuzz, EveryFieldAtEveryEdgeGetsAResult)
{
    const auto seed = test::fieldSeeds()[(size_t) GetParam()];
    ASSERT_EQ (test::decodeOutcome (seed.bytes, test::readDirectly (seed.bytes).get()), test::acceptedAsExpected) << seed.name;
    const auto changes = fieldChanges (seed);
    const auto outcomes = runInChildren (seed, changes);
    ASSERT_EQ (outcomes.size(), changes.size());

    struct Figures { int run = 0, refused = 0, loaded = 0, crashes = 0, hangs = 0; };
    std::vector<Figures> perField (seed.fields.size());
    std::array<int, maxChangedFields> perCount {};
    std::vector<std::string> wrong;
    for (std::size_t i = 0; i < changes.size(); ++i)
    {
        const auto o = outcomes[i];
        const auto& c = changes[i];
        ++perCount[(size_t) c.count - 1];
        for (int k = 0; k < c.count; ++k)
        {
            auto& n = perField[(size_t) c.field[(size_t) k]];
            ++n.run;
            n.loaded += o == test::acceptedAsExpected ? 1 : 0;
            n.refused += o >= test::refusedSize && o < test::refusedOtherwise ? 1 : 0;
            n.crashes += o == crashed ? 1 : 0;
            n.hangs += o == hung ? 1 : 0;
        }
        if (o == crashed || o == hung || o == test::acceptedDifferently || o == test::refusedOtherwise)
        {
            std::string s;
            for (int k = 0; k < c.count; ++k)
                s += std::string (k > 0 ? ", " : "") + seed.fields[(size_t) c.field[(size_t) k]].name + " = "
                   + std::to_string (c.value[(size_t) k]);
            wrong.push_back (s + ": " + (o == crashed ? "crashed" : o == hung ? "hung" : test::outcomeName (o)));
        }
    }

    std::cout << seed.name << ": " << changes.size() << " files (" << perCount[0] << " with one field changed, " << perCount[1]
              << " with two, " << perCount[2] << " with three of one chunk); each field:\n";
    for (std::size_t f = 0; f < perField.size(); ++f)
    {
        const auto& n = perField[f];
        std::cout << "  " << seed.fields[f].name << ": " << n.run << " run, " << n.refused << " refused, " << n.loaded << " loaded, "
                  << n.crashes << " crashes, " << n.hangs << " hangs\n";
    }
    std::cout << std::flush;

    for (std::size_t i = 0; i < std::min<std::size_t> (wrong.size(), 10); ++i)
        ADD_FAILURE() << seed.name << ", " << wrong[i];
    EXPECT_EQ (wrong.size(), 0u);
}

INSTANTIATE_TEST_SUITE_P (Seeds, FieldFuzz, ::testing::Range (0, (int) test::fieldSeeds().size()),
                          [] (const auto& seedInfo) {
                              auto name = std::string (test::fieldSeeds()[(size_t) seedInfo.param].name);
                              std::replace_if (name.begin(), name.end(), [] (char ch) { return ! std::isalnum ((unsigned char) ch); }, '_');
                              return name;
                          });
