#include "DecodeOutcome.h"
#include "StateTestSupport.h"
#include "WatchedChild.h"
#include "WavBytes.h"

#include "engine/fx/AudioChunkWalker.h"
#include "processor/ParameterTreeMigration.h"
#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>

namespace pg
{
namespace
{
using test::Body;
using test::Chunk;
using test::Container;

constexpr int frames = 24;

// A "fmt " that says 65 bits per sample, a rate of 0xFFFFFFFF and a byte rate
// of 0x80000000: for widths over 64 bits the WAV reader divides the byte rate
// by the rate as int, INT_MIN / -1, which traps.
test::WaveFormatFields trappingFields (std::uint16_t bits = 65)
{
    test::WaveFormatFields f;
    f.rate = 0xffffffffu;
    f.byteRate = 0x80000000u;
    f.blockAlign = 2;
    f.bits = bits;
    return f;
}

juce::MemoryBlock wave (Container container, const std::vector<Chunk>& chunks)
{
    return test::makeChunkFile (container, chunks).bytes;
}

// 960 zero bytes of sound behind a format.
juce::MemoryBlock silentWave (const Body& format, Container container = Container::riff)
{
    return wave (container, { { "fmt ", format }, { "data", Body().zeros (960), true } });
}

// The plain AIFF sound with its sound offset and chunk size set, and 64
// bytes of another chunk after it.
juce::MemoryBlock aiffWithSound (std::uint32_t offset, std::uint32_t soundSize)
{
    auto file = test::makeChunkFile (Container::aiff, { { "COMM", test::aiffFormat (frames, false) },
                                                        { "SSND", test::aiffSound (frames), true },
                                                        { "APPL", Body().tag ("pdos").zeros (60) } });
    test::setField (file.bytes, { file.soundStart, 4, true }, offset);
    test::setField (file.bytes, { file.soundStart - 4, 4, true }, soundSize);
    return file.bytes;
}

struct FieldCase
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    test::Outcome expected;
};

// Header fields the readers compute with, at values they cannot compute with:
// the first ones trap (SIGFPE), the others read samples that are not the
// sound's (or, for the mask, overflow std::abs) and were accepted.
const std::vector<FieldCase>& fieldCases()
{
    static const std::vector<FieldCase> cases {
        { "65 bits, rate 0xFFFFFFFF, byte rate 0x80000000", [] { return silentWave (test::waveFormat (trappingFields())); },
          test::refusedFormat },
        { "the same with 0xFFFF bits", [] { return silentWave (test::waveFormat (trappingFields (0xffff))); }, test::refusedFormat },
        { "the same with 0x8000 bits (negative as 16 bits)", [] { return silentWave (test::waveFormat (trappingFields (0x8000))); },
          test::refusedFormat },
        { "the same as 32-bit float", [] {
              auto f = trappingFields();
              f.format = 3;
              return silentWave (test::waveFormat (f)); },
          test::refusedFormat },
        { "the same as WAVE_FORMAT_EXTENSIBLE", [] { return silentWave (test::extensibleFormat (trappingFields(), 4)); },
          test::refusedFormat },
        { "the same in RF64", [] { return silentWave (test::waveFormat (trappingFields()), Container::rf64); }, test::refusedFormat },
        { "the same in a first format, a good one after it", [] {
              return wave (Container::riff, { { "fmt ", test::waveFormat (trappingFields()) }, { "fmt ", test::pcmFormat() },
                                              { "data", test::pcmSound (frames), true } }); },
          test::refusedFormat },
        { "channel mask 0x80000000", [] {
              return wave (Container::riff, { { "fmt ", test::extensibleFormat ({}, 0x80000000u) },
                                              { "data", test::pcmSound (frames), true } }); },
          test::refusedDecode },
        { "sound offset -8", [] { return aiffWithSound (0xfffffff8u, 8 + 2 * frames); }, test::refusedDecode },
        { "sound offset past its chunk", [] { return aiffWithSound (2 * frames + 8, 8 + 2 * frames); }, test::refusedDecode },
        { "sound chunk shorter than its offset and block size", [] { return aiffWithSound (0, 4); }, test::refusedDecode },
    };
    return cases;
}

std::string describe (const test::ChildReport& report)
{
    if (report.killed)
        return "the decoder never returned";
    if (report.signal != 0)
        return std::string ("crashed (") + strsignal (report.signal) + ")";
    return report.bytes.empty() ? "no result" : test::outcomeName (report.bytes[0]);
}
} // namespace

// Each file is decoded in a child process, so a decoder that traps fails this
// case instead of ending the tests.
TEST (CabinetFields, FieldsTheReadersCannotComputeWithAreRefused)
{
    for (const auto& c : fieldCases())
    {
        const auto report = test::runWatched ([&] (const test::ReportStep& step) { step (test::decodeOutcome (c.make())); });
        EXPECT_TRUE (report.finished && report.bytes.size() == 1 && report.bytes[0] == c.expected)
            << c.name << ": " << describe (report) << ", expected " << test::outcomeName (c.expected);
    }
}

// Each field the readers compute with, at the edges of what it may hold, as
// the walk judges it before any reader sees the file.
TEST (CabinetFields, EachFieldIsCheckedAtItsEdges)
{
    using Fault = AudioChunkWalker::Fault;
    constexpr auto ok = Fault::none, outside = Fault::outsideLimits, unreadable = Fault::unreadable;
    struct Case
    {
        const char* seed;
        const char* field;
        std::uint64_t value;
        Fault expected;
    };
    const Case cases[] = {
        { "PCM", "channels", 2, ok }, { "PCM", "channels", 3, outside }, { "PCM", "channels", 0, outside },
        { "PCM", "channels", 0xffff, outside },
        { "PCM", "rate", 8000, ok }, { "PCM", "rate", 7999, outside }, { "PCM", "rate", 192000, ok },
        { "PCM", "rate", 192001, outside }, { "PCM", "rate", 0, outside }, { "PCM", "rate", 0xffffffff, outside },
        { "width from the byte rate", "rate", 0xffffffff, outside },
        { "extensible", "channel mask", 0x80000000, unreadable }, { "extensible", "channel mask", 0x80000001, ok },
        { "extensible", "channel mask", 0x7fffffff, ok }, { "extensible", "channel mask", 0, ok },
        { "RF64", "RF64 data size", 1ull << 62, ok }, { "RF64", "RF64 data size", (1ull << 62) + 1, unreadable },
        { "RF64", "RF64 data size", 1ull << 63, unreadable }, { "RF64", "RF64 data size", 0, ok },
        { "AIFF", "COMM channels", 2, ok }, { "AIFF", "COMM channels", 3, outside }, { "AIFF", "COMM channels", 0xffff, outside },
        { "AIFF", "COMM frames", 1, ok }, { "AIFF", "COMM frames", 0, outside }, { "AIFF", "COMM frames", 0x80000000, outside },
        { "AIFF", "COMM frames", 0x7fffffff, ok },
        { "AIFF", "COMM bits", 8, ok }, { "AIFF", "COMM bits", 32, ok }, { "AIFF", "COMM bits", 0, unreadable },
        { "AIFF", "COMM bits", 12, unreadable }, { "AIFF", "COMM bits", 40, unreadable }, { "AIFF", "COMM bits", 0xfff8, unreadable },
        // The seed's exponent shifts the mantissa's top 32 bits right by 16.
        { "AIFF", "rate mantissa", 8000u << 16, ok }, { "AIFF", "rate mantissa", (8000u << 16) - 1, outside },
        { "AIFF", "rate exponent", 0x4010, ok }, { "AIFF", "rate exponent", 0x4011, outside }, // 192 and 384 kHz
        { "AIFF", "sound offset", 48, ok }, { "AIFF", "sound offset", 49, unreadable }, { "AIFF", "sound offset", 0xfffffff8, unreadable },
        { "AIFF", "SSND size", 7, unreadable },
    };
    for (const auto& c : cases)
    {
        const auto seed = test::seedNamed (c.seed);
        const auto* field = test::fieldOf (seed, c.field);
        ASSERT_NE (field, nullptr) << c.seed << ", " << c.field;
        auto bytes = seed.bytes;
        test::setField (bytes, field->at, c.value);
        EXPECT_EQ (AudioChunkWalker (bytes.getData(), bytes.getSize(), ImpulseResponseLimits::fieldLimits).getFault(), c.expected)
            << c.seed << ", " << c.field << " = " << c.value;
    }
}

// Files with sane fields in each layout the checks read load with the samples
// the framework's reader reads from them (the same as the plain file's).
TEST (CabinetFields, SaneFieldsLoadAsTheFrameworkReadsThem)
{
    test::WaveFormatFields derived; // over 64 bits: the reader takes 3 bytes a frame from the byte rate
    derived.bits = 65;
    const std::pair<const char*, juce::MemoryBlock> files[] = {
        { "PCM", wave (Container::riff, { { "fmt ", test::pcmFormat() }, { "data", test::pcmSound (frames), true } }) },
        { "width from the byte rate", wave (Container::riff, { { "fmt ", test::waveFormat (derived) }, { "data", test::pcmSound (frames), true } }) },
        { "extensible", wave (Container::riff, { { "fmt ", test::extensibleFormat ({}, 4) }, { "data", test::pcmSound (frames), true } }) },
        { "extensible, mask 0xFFFFFFFF", wave (Container::riff, { { "fmt ", test::extensibleFormat ({}, 0xffffffffu) }, { "data", test::pcmSound (frames), true } }) },
        { "RF64", wave (Container::rf64, { { "fmt ", test::pcmFormat() }, { "data", test::pcmSound (frames), true } }) },
        { "AIFF", test::plainSoundFile (true, frames).bytes },
        { "AIFF, sound offset at the end of its chunk", aiffWithSound (2 * frames, 8 + 2 * frames) },
    };
    const auto plain = test::plainSoundFile (false, frames).bytes;
    for (const auto& [name, bytes] : files)
    {
        ImpulseResponseNodePtr node;
        const auto result = decodeImpulseResponse (bytes.getData(), bytes.getSize(), node);
        ASSERT_TRUE (result.wasOk()) << name << ": " << result.getErrorMessage();
        EXPECT_TRUE (test::sameResponse (*node, *test::readDirectly (bytes))) << name;
        if (juce::String (name).startsWith ("AIFF"))
            continue;
        EXPECT_TRUE (test::sameResponse (*node, *test::readDirectly (plain))) << name;
    }
}

// A host state holding one of these responses changes nothing and reports
// the decoder's refusal; the same state with a sane response applies.
TEST (CabinetFields, AHostStateHoldingSuchAResponseChangesNothing)
{
    const auto stateHolding = [] (PvmsProcessor& p, const juce::MemoryBlock& response) {
        auto tree = test::stateTreeOf (p);
        test::setStored (tree, "decay", 3.0);
        tree.setProperty (stateIds::cabinetName, "from the host", nullptr);
        tree.setProperty (stateIds::cabinetData, response.toBase64Encoding(), nullptr);
        return tree;
    };
    const auto binary = [] (const juce::ValueTree& tree) {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    };

    {
        PvmsProcessor p;
        const auto state = binary (stateHolding (p, test::makeImpulseWav()));
        p.setStateInformation (state.getData(), (int) state.getSize());
        ASSERT_EQ (p.getCabinetName(), "from the host");
        ASSERT_NEAR (p.getParameterValue ("decay"), 3.0f, 1e-4f);
    }

    for (const auto& c : fieldCases())
    {
        // 1 when the state left the processor as it was, then the outcome of applying it.
        const auto report = test::runWatched ([&] (const test::ReportStep& step) {
            PvmsProcessor p;
            p.applyFactoryPreset (2);
            const auto before = test::stateOf (p);
            const auto tree = stateHolding (p, c.make());
            const auto state = binary (tree);
            p.setStateInformation (state.getData(), (int) state.getSize());
            step (test::stateOf (p) == before ? 1 : 0);
            step (test::outcomeOf (p.applyStateTree (tree)));
        });
        EXPECT_TRUE (report.finished && report.bytes.size() == 2 && report.bytes[0] == 1 && report.bytes[1] == c.expected)
            << c.name << ": " << (report.bytes.size() == 2 ? (report.bytes[0] == 1 ? test::outcomeName (report.bytes[1]) : "state changed")
                                                           : describe (report));
    }
}

// The trapping file through the other ways a response reaches the processor:
// the file chooser and a preset file refuse it and keep the current cabinet.
TEST (CabinetFields, TheFileChooserAndAPresetFileRefuseIt)
{
    const auto trapping = silentWave (test::waveFormat (trappingFields()));
    const auto dir = juce::File::createTempFile ("cabinet-fields");
    dir.createDirectory();

    const juce::String outsideLimits = juce::String::fromUTF8 ("IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds.");
    const auto report = test::runWatched ([&] (const test::ReportStep& step) {
        // 1 when the route refused it with the decoder's message and kept the cabinet.
        PvmsProcessor p;
        p.loadCabinetData (test::makeImpulseWav(), "kept");
        const auto refusedAndKept = [&p, &outsideLimits] (const juce::Result& r) {
            return (std::uint8_t) (r.getErrorMessage() == outsideLimits && p.getCabinetName() == "kept" ? 1 : 0);
        };

        const auto file = dir.getChildFile ("room.wav");
        file.replaceWithData (trapping.getData(), trapping.getSize());
        step (refusedAndKept (p.loadCabinetFile (file)));

        const auto preset = dir.getChildFile ("room.pvg");
        p.savePresetFile (preset);
        preset.replaceWithText (preset.loadFileAsString().replace (p.getCabinetData().toBase64Encoding(), trapping.toBase64Encoding()));
        const auto fromPreset = p.loadPresetFile (preset);
        step ((std::uint8_t) (fromPreset.failed() && p.getCabinetName() == "kept" ? 1 : 0));
    });
    dir.deleteRecursively();

    EXPECT_TRUE (report.finished) << describe (report);
    ASSERT_EQ (report.bytes.size(), 2u);
    EXPECT_EQ (report.bytes[0], 1) << "file chooser";
    EXPECT_EQ (report.bytes[1], 1) << "preset file";
}

} // namespace pg
