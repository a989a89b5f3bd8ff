#include "DecodeOutcome.h"
#include "WatchedChild.h"
#include "WavBytes.h"

#include "processor/PvmsProcessor.h"

#include <gtest/gtest.h>

#include <functional>

namespace pg
{
namespace
{
using test::Body;
using test::Chunk;
using test::Container;

constexpr int frames = 24;

// The reference: the same sound in a file with no metadata at all.
ImpulseResponseNodePtr referenceResponse (bool aiff)
{
    const auto file = test::plainSoundFile (aiff, frames);
    ImpulseResponseNodePtr node;
    decodeImpulseResponse (file.bytes.getData(), file.bytes.getSize(), node);
    return node;
}

test::MetadataKind kind (const char* name)
{
    for (auto& k : test::metadataKinds())
        if (juce::String (k.name) == name)
            return k;
    return {};
}

juce::MemoryBlock cut (juce::MemoryBlock bytes, std::size_t shorterBy)
{
    bytes.setSize (bytes.getSize() - shorterBy);
    return bytes;
}

// The file with the size of its chunk of the given type set to size.
juce::MemoryBlock withChunkSize (test::ChunkFile file, const char* type, std::uint64_t size)
{
    const auto* b = static_cast<const char*> (file.bytes.getData());
    for (const auto& f : file.fields)
        if (f.offset >= 4 && std::memcmp (b + f.offset - 4, type, 4) == 0)
            test::setField (file.bytes, f, size);
    return file.bytes;
}

// A label list the writer did not pad: its one label holds 9 bytes, and
// neither the label nor the list nor the file has its pad byte.
juce::MemoryBlock unpaddedLabelList()
{
    auto file = test::plainSoundFile (false, frames);
    Body list;
    list.tag ("LIST").le (21, 4).tag ("adtl").tag ("labl").le (9, 4).le (1, 4).text (std::string ("room\0", 5));
    file.bytes.append (list.bytes.data(), list.bytes.size());
    const auto riffSize = (std::uint32_t) file.bytes.getSize() - 8;
    file.bytes.copyFrom (&riffSize, 4, 4);
    return file.bytes;
}

// An RF64 file whose data size wraps the reader's 64-bit position round to the
// start, and whose header, read there as a chunk, leads to the data again.
juce::MemoryBlock wrappingRf64()
{
    auto file = test::makeChunkFile (Container::rf64, { { "fmt ", test::pcmFormat() }, { "data", test::pcmSound (frames), true } });
    test::setField (file.bytes, file.fields[0], 4);                      // "RF64" read as a chunk of 4 bytes: to "ds64"
    test::setField (file.bytes, file.fields[1], 1ull << 40);             // the form size
    test::setField (file.bytes, file.fields[2], 0x7fffffffffffffffull); // the data size
    return file.bytes;
}

// Markers: a count of 65,535 in a chunk that holds two.
juce::MemoryBlock manyMarkers()
{
    auto file = test::makeMetadataFile (kind ("MARK"), true, frames);
    const auto countField = file.fields[file.fields.size() - 3]; // the count, then the two name lengths
    EXPECT_EQ (test::readField (file.bytes, countField), 2u);
    test::setField (file.bytes, countField, 0xffff);
    return file.bytes;
}

// A good format, then one the reader stops at (0: a rate it does not accept,
// 1: a compression it does not know, 2: a version it does not know), then the
// sound, which the reader never reaches.
juce::MemoryBlock aiffStoppingBeforeTheSound (int stop)
{
    auto bad = test::aiffFormat (frames, true);
    if (stop == 0)
        bad.bytes[8] = 0x41;
    if (stop == 1)
        std::memcpy (bad.bytes.data() + 18, "ulaw", 4);
    const Chunk stopper = stop == 2 ? Chunk { "FVER", Body().be (1, 4) } : Chunk { "COMM", bad };
    return test::makeChunkFile (Container::aifc, { { "COMM", test::aiffFormat (frames, true) }, stopper, kind ("MARK").chunk,
                                                    { "SSND", test::aiffSound (frames), true } }).bytes;
}

struct DamagedFile
{
    const char* name;
    std::function<juce::MemoryBlock()> make;
    test::Outcome expected;
    bool aiff = false;
};

const std::vector<DamagedFile>& damagedFiles()
{
    static const std::vector<DamagedFile> files {
        // The sound is whole in each of these: they load with it.
        { "label list 1 byte short", [] { return cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 1); }, test::acceptedAsExpected },
        { "label list 4 bytes short", [] { return cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 4); }, test::acceptedAsExpected },
        { "label list 12 bytes short", [] { return cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 12); }, test::acceptedAsExpected },
        { "label list 20 bytes short", [] { return cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 20); }, test::acceptedAsExpected },
        { "label list 30 bytes short", [] { return cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 30); }, test::acceptedAsExpected },
        { "label list without its pad byte", unpaddedLabelList, test::acceptedAsExpected },
        { "RF64 label list 1 byte short", [] { return cut (test::makeMetadataFile (kind ("RF64-LIST-adtl"), true, frames).bytes, 1); }, test::acceptedAsExpected },
        { "label list claiming 2 GB after the sound",
          [] { return withChunkSize (test::makeMetadataFile (kind ("LIST-adtl"), true, frames), "LIST", 0x80000000u); }, test::acceptedAsExpected },
        { "loop chunk claiming 4 GB after the sound",
          [] { return withChunkSize (test::makeMetadataFile (kind ("smpl"), true, frames), "smpl", 0xffffffffu); }, test::acceptedAsExpected },
        { "65,535 markers", manyMarkers, test::acceptedAsExpected, true },
        // A list claiming 4 GB before the sound holds the sound: there is none left.
        { "label list claiming 4 GB before the sound",
          [] { return withChunkSize (test::makeMetadataFile (kind ("LIST-adtl"), false, frames), "LIST", 0xffffffffu); }, test::refusedFormat },
        { "RF64 data size that wraps the position", wrappingRf64, test::refusedDecode },
        // A format chunk of 14 bytes: the reader takes the sample width from the
        // next chunk's type, which cannot be hidden then.
        { "format chunk running into a label list", [] {
              auto format = test::pcmFormat();
              format.bytes.resize (14);
              return test::makeChunkFile (Container::riff, { { "fmt ", format }, kind ("LIST-adtl").chunk,
                                                              { "data", test::pcmSound (frames), true } }).bytes; },
          test::refusedDecode },
        // The readers stop where they always stopped: the WAV reader at an
        // empty chunk it does not know, the AIFF reader at a chunk it does not
        // know once it has its version, format and sound.
        { "empty unknown chunk before the sound", [] {
              return test::makeChunkFile (Container::riff, { { "fmt ", test::pcmFormat() }, kind ("LIST-INFO").chunk,
                                                              { "junk", Body() }, { "data", test::pcmSound (frames), true } }).bytes; },
          test::refusedFormat },
        { "AIFF-C with a second format after a skipped chunk", [] {
              auto other = test::aiffFormat (frames, true);
              other.bytes[8] = 0x40; other.bytes[9] = 0x0d; // 24 kHz
              return test::makeChunkFile (Container::aifc, { { "FVER", Body().be (0xa2805140u, 4) }, { "COMM", test::aiffFormat (frames, true) },
                                                              { "SSND", test::aiffSound (frames), true }, { "APPL", Body().tag ("pdos") },
                                                              kind ("MARK").chunk, { "COMM", other } }).bytes; },
          test::acceptedAsExpected, true },
        // The AIFF reader would read these from memory it never set: the sound
        // from an unset position, the rate past the end.
        { "AIFF without a sound chunk",
          [] { return test::makeChunkFile (Container::aiff, { { "COMM", test::aiffFormat (frames, false) },
                                                              { "APPL", Body().tag ("pdos").zeros (200) } }).bytes; },
          test::refusedDecode, true },
        { "AIFF stopping at a bad rate before its sound", [] { return aiffStoppingBeforeTheSound (0); }, test::refusedDecode, true },
        { "AIFF stopping at an unknown compression before its sound", [] { return aiffStoppingBeforeTheSound (1); }, test::refusedDecode, true },
        { "AIFF stopping at an unknown version before its sound", [] { return aiffStoppingBeforeTheSound (2); }, test::refusedDecode, true },
        { "AIFF cut inside its rate", [] { return cut (test::plainSoundFile (true, frames).bytes, test::plainSoundFile (true, frames).bytes.getSize() - 33); },
          test::refusedDecode, true },
    };
    return files;
}
} // namespace

// Each file is decoded in a child process that reports its result: a decode
// that never returns is killed and named instead of hanging the run.
TEST (CabinetChunks, DamagedMetadataNeverStopsTheDecoder)
{
    for (const auto& f : damagedFiles())
    {
        const auto report = test::runWatched ([&] (const test::ReportStep& step) {
            step (test::decodeOutcome (f.make(), referenceResponse (f.aiff).get()));
        }, std::chrono::seconds (10));
        ASSERT_TRUE (report.finished || report.killed) << f.name << ": the child did not run";
        if (report.killed)
        {
            ADD_FAILURE() << f.name << ": the decoder did not return";
            continue;
        }
        ASSERT_EQ (report.bytes.size(), 1u) << f.name;
        EXPECT_EQ (report.bytes[0], f.expected)
            << f.name << ": " << test::outcomeName (report.bytes[0]) << ", expected " << test::outcomeName (f.expected);
    }
}

// The same file through every way a response reaches the processor: the
// file chooser, a preset file, a host's (or the standalone's) saved state.
TEST (CabinetChunks, EveryRouteLoadsAFileWithACutLabelList)
{
    const auto damaged = cut (test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes, 4);
    const auto good = test::makeMetadataFile (kind ("LIST-adtl"), true, frames).bytes;
    const auto dir = juce::File::createTempFile ("cabinet-routes");
    dir.createDirectory();

    enum Route : std::uint8_t { chooser, presetFile, hostState, numRoutes };
    const auto report = test::runWatched ([&] (const test::ReportStep& step) {
        // 1 when the route loaded the damaged response under its name.
        PvmsProcessor p;
        const auto loaded = [&p, &damaged] (const juce::String& name) {
            return (std::uint8_t) (p.getCabinetName() == name && p.getCabinetData() == damaged ? 1 : 0);
        };

        const auto file = dir.getChildFile ("cut room.wav");
        file.replaceWithData (damaged.getData(), damaged.getSize());
        p.loadCabinetFile (file);
        step (loaded ("cut room"));

        p.loadCabinetData (good, "from preset");
        const auto preset = dir.getChildFile ("room.pvg");
        p.savePresetFile (preset);
        p.loadDefaultCabinet();
        preset.replaceWithText (preset.loadFileAsString().replace (good.toBase64Encoding(), damaged.toBase64Encoding()));
        p.loadPresetFile (preset);
        step (loaded ("from preset"));

        p.loadCabinetData (good, "from state");
        juce::MemoryBlock state;
        p.getStateInformation (state);
        p.loadDefaultCabinet();
        auto xml = juce::AudioProcessor::getXmlFromBinary (state.getData(), (int) state.getSize());
        xml->setAttribute ("cabinetData", damaged.toBase64Encoding());
        juce::MemoryBlock damagedState;
        juce::AudioProcessor::copyXmlToBinary (*xml, damagedState);
        p.setStateInformation (damagedState.getData(), (int) damagedState.getSize());
        step (loaded ("from state"));
    });
    dir.deleteRecursively();

    const char* names[] = { "file chooser", "preset file", "saved state" };
    for (std::size_t i = 0; i < report.bytes.size(); ++i)
        EXPECT_EQ (report.bytes[i], 1) << names[i] << " did not load it";
    ASSERT_TRUE (report.finished) << names[std::min<std::size_t> (report.bytes.size(), numRoutes - 1)] << " never returned";
    EXPECT_EQ (report.bytes.size(), (std::size_t) numRoutes);
}

} // namespace pg

namespace pg
{
// Where the reader's samples run on past the sound into a chunk whose header is
// hidden from it (a later format with wider frames, a sound offset), they are
// the file's own bytes.
TEST (CabinetChunks, SamplesComeFromTheFileAsItIs)
{
    const auto stereo = test::pcmFormat (2);
    auto wave = test::makeChunkFile (Container::riff, { { "fmt ", test::pcmFormat() }, { "data", test::pcmSound (frames), true },
                                                              kind ("LIST-INFO").chunk, { "fmt ", stereo },
                                                              { "junk", Body().zeros (8) } });
    auto aiff = test::makeMetadataFile (kind ("MARK"), true, frames);
    test::setField (aiff.bytes, { aiff.soundStart, 4, true }, 8); // the sound starts 8 bytes on

    for (const auto* bytes : { &wave.bytes, &aiff.bytes })
    {
        const auto expected = test::readDirectly (*bytes);
        ImpulseResponseNodePtr node;
        ASSERT_TRUE (decodeImpulseResponse (bytes->getData(), bytes->getSize(), node).wasOk());
        EXPECT_TRUE (test::sameResponse (*node, *expected));
    }
}

} // namespace pg
