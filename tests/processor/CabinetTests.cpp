/*
 * Follows a cabinet impulse response from raw bytes, a file or the embedded resource table into
 * the processor. Blocks built by the WAV and AIFF helpers go either straight to
 * decodeImpulseResponse, where the decoded node can be inspected, or through loadCabinetData and
 * loadCabinetFile, where the processor's name, hash and data are read back. A refused load has to
 * return one exact message and leave those three values as they were. Later tests cover host
 * notification, name cutting, hash identity, allocation counts while blocks run, and resource
 * lookup.
 */
#include "AllocationCounter.h"
#include "WavBytes.h"

#include "engine/fx/ImpulseResponseNode.h"
#include "processor/CabinetHash.h"
#include "processor/EmbeddedResources.h"
#include "processor/PvmsProcessor.h"

#include <juce_audio_formats/juce_audio_formats.h>


#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

namespace pg
{
namespace
{
// 8388608 bytes. The limit is inclusive: this length loads, and one byte more is refused.
constexpr std::size_t eightMiB = 8u * 1024u * 1024u;

// Messages are compared as whole strings, so a change of wording in the decoder fails these tests.
// This one also answers an empty block and a null pointer.
const juce::String sizeMessage = "IR must be a WAV or AIFF file of at most 8 MiB.";
// Loading by file has its own wording, which covers a missing file and a directory too.
const juce::String fileSizeMessage = "IR must be a WAV or AIFF file under 8 MiB.";
const juce::String decodeMessage = "Cannot decode the WAV or AIFF impulse response.";
// The three escaped bytes are an en dash in UTF-8. The literal is split after them because a hex
// escape takes in every hex digit that follows, so the 1 of 192 would otherwise become part of the
// last escape.
const juce::String formatMessage = juce::String::fromUTF8 (
    "IR must contain 1 or 2 channels, 8\xe2\x80\x93" "192 kHz, and no more than 2 seconds.");
const juce::String incompleteMessage = "The impulse response audio is incomplete.";
const juce::String nonFiniteMessage = "The impulse response contains non-finite samples.";

// The unchanged recipe has to be one the decoder accepts, since the refusal cases start from it
// and alter just the fields under test.
juce::MemoryBlock wav (test::WavRecipe recipe = {}) { return test::makeWav (recipe); }

juce::MemoryBlock embeddedDefault()
{
    // The lookup fills in size, so it must be read after the call. The block then holds its own
    // copy of the bytes, ready to be compared with getCabinetData or hashed.
    int size = 0;
    const char* data = EmbeddedResources::getNamedResource ("TestCabinetIR_wav", size);
    return juce::MemoryBlock (data, (size_t) size);
}

// A directory that lives as long as the object. The destructor deletes it with its contents, so a
// file returned by write is usable only while the TempDir exists.
struct TempDir
{
    TempDir() { dir.createDirectory(); }
    ~TempDir() { dir.deleteRecursively(); }

    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes) const
    {
        auto f = dir.getChildFile (name);
        // EXPECT and not ASSERT: a fatal assertion can only be used in a function that returns
        // void.
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    // createTempFile only picks an unused name. The initialiser runs before the constructor body,
    // which then makes the directory.
    juce::File dir = juce::File::createTempFile ("cabinet-tests");
};

// Holds name, hash and bytes by value, so a snapshot taken before a load still has the old values
// afterwards.
struct CabinetState
{
    explicit CabinetState (const PvmsProcessor& p) : name (p.getCabinetName()), hash (p.getCabinetHash()), data (p.getCabinetData()) {}
    bool operator== (const CabinetState& o) const { return name == o.name && hash == o.hash && data == o.data; }
    juce::String name, hash;
    juce::MemoryBlock data;
};

//==============================================================================
TEST (CabinetHash, IsLowercaseFnv1a64HexColonName)
{
    // The sixteen digits are the hash of the three bytes abc alone. The name is not mixed into
    // them; it is appended after the colon.
    EXPECT_EQ (makeCabinetHash (juce::MemoryBlock ("abc", 3), "X"), "e71fa2190541574b:X");
    // Offset basis for no bytes.
    EXPECT_EQ (makeCabinetHash ({}, ""), "cbf29ce484222325:");
}

// A 16-bit stereo AIFF from the framework's own writer.
juce::MemoryBlock aiff()
{
    juce::MemoryBlock bytes;
    juce::AiffAudioFormat format;
    // A writer that was created owns the stream, and the stream writes into bytes by reference, so
    // bytes has to outlive the writer.
    std::unique_ptr<juce::AudioFormatWriter> writer (
        format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 48000.0, 2, 16, {}, 0));
    juce::AudioBuffer<float> samples (2, 64);
    samples.clear();
    samples.setSample (0, 0, 0.5f);
    writer->writeFromAudioSampleBuffer (samples, 0, 64);
    // Destroying the writer completes the header and lets the stream trim the block to the written
    // length. Returned before this, bytes would not be a finished file.
    writer.reset();
    return bytes;
}

// The file with the 16-bit sample-width field, offset bytes into the chunk's
// body, set to bits.
juce::MemoryBlock withSampleWidth (juce::MemoryBlock bytes, const char* chunk, int offset, bool bigEndian, int bits)
{
    // bytes was passed by value, so the caller's block keeps its original width field.
    auto* b = static_cast<char*> (bytes.getData());
    // The bound keeps the whole write inside the block: 4 bytes of chunk id, 4 of chunk length,
    // offset bytes of body and the 2-byte field. If the id does not occur, the block comes back
    // unchanged.
    for (size_t i = 0; i + 8 + (size_t) offset + 2 <= bytes.getSize(); ++i)
        if (std::memcmp (b + i, chunk, 4) == 0)
        {
            // The high byte goes first in AIFF and second in WAV. For 12 bits in a WAV, index 1
            // gets 12 >> 8 = 0 and index 0 gets 12.
            b[i + 8 + (size_t) offset + (bigEndian ? 0 : 1)] = (char) (bits >> 8);
            b[i + 8 + (size_t) offset + (bigEndian ? 1 : 0)] = (char) bits;
            // Only the first match is patched; later bytes that happen to spell the same id are
            // left alone.
            break;
        }
    return bytes;
}

struct BadBytes
{
    const char* name;
    // Called in the test body, not when the parameter is made, so the block of more than 8 MiB
    // exists only while its own case runs.
    std::function<juce::MemoryBlock()> make;
    // Points at one of the message constants above, which live as long as the program, so copies
    // of the parameter stay valid.
    const juce::String* message;
};

class BadResponse : public ::testing::TestWithParam<BadBytes> {};

TEST_P (BadResponse, FailsWithItsMessageAndChangesNothing)
{
    PvmsProcessor processor;
    // A new processor holds the embedded default, so a refusal has to leave that in place and not
    // an empty cabinet.
    const CabinetState before (processor);

    const auto result = processor.loadCabinetData (GetParam().make(), "bad");
    EXPECT_TRUE (result.failed());
    EXPECT_EQ (result.getErrorMessage(), *GetParam().message);
    // Name, hash and data must all be unchanged; taking over the name "bad" before the decode
    // failed would show up here.
    EXPECT_TRUE (CabinetState (processor) == before);
}

// Size and length are exceeded by the smallest possible step: 8 MiB plus one byte, and 192001
// frames at 96000 Hz, where 192000 frames would be exactly 2 seconds. The last argument turns each
// case's name into the test's name, so names must be unique and contain no spaces.
INSTANTIATE_TEST_SUITE_P (
    Messages, BadResponse,
    ::testing::Values (
        BadBytes { "Empty", [] { return juce::MemoryBlock(); }, &sizeMessage },
        BadBytes { "EightMiBPlusOne", [] { test::WavRecipe s; s.padToBytes = eightMiB + 1; return wav (s); }, &sizeMessage },
        BadBytes { "Garbage", [] { juce::MemoryBlock b (1000); b.fillWith (0x55); return b; }, &decodeMessage },
        // A sample width the readers cannot copy: 12 bits left samples unset; 65535
        // bits made the AIFF reader loop for ever.
        BadBytes { "TwelveBitWav", [] { return withSampleWidth (wav ({}), "fmt ", 14, false, 12); }, &decodeMessage },
        BadBytes { "HugeSampleWidthAiff", [] { return withSampleWidth (aiff(), "COMM", 6, true, 0xffff); }, &decodeMessage },
        BadBytes { "ThreeChannels", [] { test::WavRecipe s; s.channels = 3; return wav (s); }, &formatMessage },
        BadBytes { "FourKilohertz", [] { test::WavRecipe s; s.sampleRate = 4000; return wav (s); }, &formatMessage },
        BadBytes { "TwoHundredKilohertz", [] { test::WavRecipe s; s.sampleRate = 200000; return wav (s); }, &formatMessage },
        BadBytes { "OverTwoSeconds", [] { test::WavRecipe s; s.sampleRate = 96000; s.frames = 192001; return wav (s); }, &formatMessage },
        BadBytes { "ShortDataChunk", [] { test::WavRecipe s; s.frames = 100; s.dataBytesCut = 30; return wav (s); }, &incompleteMessage },
        BadBytes { "NaNSample", [] {
                      test::WavRecipe s;
                      // Integer PCM cannot store a NaN, so the file has to hold floats. One bad
                      // frame among ordinary ones must be enough for a refusal.
                      s.floatSamples = true;
                      s.sample = [] (int, int f) { return f == 17 ? std::numeric_limits<float>::quiet_NaN() : 0.1f; };
                      return wav (s); }, &nonFiniteMessage },
        BadBytes { "InfiniteSample", [] {
                      test::WavRecipe s;
                      s.floatSamples = true;
                      s.channels = 2;
                      // The infinity is negative and sits in the second channel, so a check of
                      // channel 0 alone, or of an upper bound alone, would miss it.
                      s.sample = [] (int c, int f) { return c == 1 && f == 60 ? -std::numeric_limits<float>::infinity() : 0.0f; };
                      return wav (s); }, &nonFiniteMessage }),
    [] (const auto& info) { return std::string (info.param.name); });

// Every sample width the readers copy decodes: 8, 16, 24 and 32 bits (WAV),
// the widths the framework writes as AIFF.
TEST (CabinetMessages, EveryWidthTheReadersCopyDecodes)
{
    for (const bool isAiff : { false, true })
        for (const int bits : { 8, 16, 24, 32 })
        {
            SCOPED_TRACE (testing::Message() << (isAiff ? "AIFF " : "WAV ") << bits << " bits");
            juce::MemoryBlock bytes;
            juce::WavAudioFormat wavFormat;
            juce::AiffAudioFormat aiffFormat;
            // Both sides are cast to the base class because the conditional operator needs one
            // common type.
            juce::AudioFormat& format = isAiff ? (juce::AudioFormat&) aiffFormat : (juce::AudioFormat&) wavFormat;
            // Only AIFF may skip a width its writer does not offer. A missing WAV width fails at
            // the null check on the writer.
            if (isAiff && ! format.getPossibleBitDepths().contains (bits))
                continue;
            std::unique_ptr<juce::AudioFormatWriter> writer (
                format.createWriterFor (new juce::MemoryOutputStream (bytes, false), 44100.0, 1, bits, {}, 0));
            ASSERT_NE (writer, nullptr);
            juce::AudioBuffer<float> samples (1, 32);
            samples.clear();
            samples.setSample (0, 0, 0.5f);
            samples.setSample (0, 5, -0.25f);
            writer->writeFromAudioSampleBuffer (samples, 0, 32);
            writer.reset();
            ImpulseResponseNodePtr node;
            ASSERT_TRUE (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
            EXPECT_EQ (node->buffer.getNumSamples(), 32);
            // The tolerance allows for the coarsest width: one step at 8 bits is 1/128, about
            // 0.0078.
            EXPECT_NEAR (node->buffer.getSample (0, 0), 0.5f, 0.01f);
            EXPECT_NEAR (node->buffer.getSample (0, 5), -0.25f, 0.01f);
        }
}

TEST (CabinetMessages, RateAndLengthLimitsAreInclusive)
{
    ImpulseResponseNodePtr node;
    // Meets the upper limits for channels, rate and length at once: 384000 frames / 192000 Hz is
    // exactly 2 seconds.
    test::WavRecipe longest;
    longest.channels = 2;
    longest.floatSamples = true;
    longest.sampleRate = 192000;
    longest.frames = 384000;
    const auto bytes = wav (longest);
    ASSERT_TRUE (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
    EXPECT_EQ (node->buffer.getNumChannels(), 2);
    EXPECT_EQ (node->buffer.getNumSamples(), 384000);
    EXPECT_EQ (node->sampleRate, 192000.0);

    test::WavRecipe slowest;
    slowest.sampleRate = 8000;
    const auto slow = wav (slowest);
    EXPECT_TRUE (decodeImpulseResponse (slow.getData(), slow.getSize(), node).wasOk());

    // A null pointer is refused as a size error even though the size given is 100.
    EXPECT_EQ (decodeImpulseResponse (nullptr, 100, node).getErrorMessage(), sizeMessage);
    // node still held the response from the successful decode before, so this shows that a failed
    // decode clears its output.
    EXPECT_EQ (node, nullptr);
}

TEST (CabinetMessages, DecodedSamplesAreKeptExactly)
{
    test::WavRecipe s;
    s.floatSamples = true;
    s.channels = 2;
    s.sampleRate = 44100;
    // The channels rise by 0.01 and 0.02 per frame, so swapped or mixed channels would be noticed.
    // At frame 10 they are about -0.2 and -0.1.
    s.sample = [] (int c, int f) { return (float) (c + 1) * 0.01f * (float) f - 0.3f; };
    const auto bytes = wav (s);
    ImpulseResponseNodePtr node;
    ASSERT_TRUE (decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
    EXPECT_EQ (node->sampleRate, 44100.0);
    // The file holds the floats themselves, so the comparison is exact: the decoder must not
    // scale, resample or normalise. ASSERT stops at the first mismatch and spares a report for
    // each frame.
    for (int c = 0; c < 2; ++c)
        for (int f = 0; f < s.frames; ++f)
            ASSERT_EQ (node->buffer.getSample (c, f), s.sample (c, f));
}

//==============================================================================
class CabinetFiles : public ::testing::Test
{
protected:
    // googletest builds a new fixture for each test, so each starts with the default cabinet and
    // its own directory.
    PvmsProcessor processor;
    TempDir temp;
};

TEST_F (CabinetFiles, FileChecksHaveTheirOwnMessage)
{
    const CabinetState before (processor);
    test::WavRecipe tooBig;
    tooBig.padToBytes = eightMiB + 1;

    // Four inputs that share one message: no such file, a directory, no bytes, and one byte too
    // many. Both writes happen while the array is built, before the loop loads anything.
    const juce::File cases[] = {
        temp.dir.getChildFile ("missing.wav"),
        temp.dir,
        temp.write ("empty.wav", {}),
        temp.write ("big.wav", wav (tooBig)),
    };
    for (const auto& f : cases)
        EXPECT_EQ (processor.loadCabinetFile (f).getErrorMessage(), fileSizeMessage) << f.getFullPathName();

    // Sixteen bytes pass the size check, so this file gets the decoder's message instead.
    juce::MemoryBlock text ("not audio at all", 16);
    EXPECT_EQ (processor.loadCabinetFile (temp.write ("x.wav", text)).getErrorMessage(), decodeMessage);
    EXPECT_TRUE (CabinetState (processor) == before);
}

TEST_F (CabinetFiles, ExactlyEightMiBPassesBothSizeChecks)
{
    test::WavRecipe s;
    s.padToBytes = eightMiB;
    const auto bytes = wav (s);
    // Guards the recipe: with padding of any other length, the load below would not test the
    // boundary.
    ASSERT_EQ (bytes.getSize(), eightMiB);

    const auto result = processor.loadCabinetFile (temp.write ("padded.wav", bytes));
    EXPECT_TRUE (result.wasOk()) << result.getErrorMessage();
    // The data kept is the whole file with its padding, not just the part that was decoded.
    EXPECT_EQ (processor.getCabinetData(), bytes);
}

TEST_F (CabinetFiles, NameIsTheFileNameWithoutItsLastExtension)
{
    const auto bytes = wav();
    // Only the last dot and what follows it are dropped, so the result is room.A and not room. The
    // hash is built from this shortened name too.
    ASSERT_TRUE (processor.loadCabinetFile (temp.write ("room.A.wav", bytes)).wasOk());
    EXPECT_EQ (processor.getCabinetName(), "room.A");
    EXPECT_EQ (processor.getCabinetHash(), makeCabinetHash (bytes, "room.A"));

    ASSERT_TRUE (processor.loadCabinetFile (temp.write ("plainname", bytes)).wasOk());
    EXPECT_EQ (processor.getCabinetName(), "plainname");
}

TEST_F (CabinetFiles, SuccessTellsTheHostAboutNonParameterState)
{
    struct Listener : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& d) override
        {
            // The cabinet is not a parameter, so this flag is what tells the host that there is
            // new state to save.
            nonParameterChanges += d.nonParameterStateChanged ? 1 : 0;
        }
        int nonParameterChanges = 0;
    } listener;
    processor.addListener (&listener);

    // 64 zero bytes pass the size check but hold no audio, so the load fails and the host must
    // hear nothing.
    EXPECT_TRUE (processor.loadCabinetFile (temp.write ("bad.wav", juce::MemoryBlock (64, true))).failed());
    EXPECT_EQ (listener.nonParameterChanges, 0);
    EXPECT_TRUE (processor.loadCabinetFile (temp.write ("good.wav", wav())).wasOk());
    // Read straight after the call, without a turn of the message loop, so the report has to be
    // sent synchronously.
    EXPECT_EQ (listener.nonParameterChanges, 1);
    processor.loadDefaultCabinet();
    EXPECT_EQ (listener.nonParameterChanges, 2);

    // The processor keeps a plain pointer to the listener, a local that is destroyed before the
    // fixture's processor.
    processor.removeListener (&listener);
}

//==============================================================================
TEST (CabinetData, NamesAreCutTo256CharactersBeforeHashing)
{
    PvmsProcessor processor;
    const auto bytes = wav();
    // 150 times two characters makes 300, so 44 are cut off.
    const auto longName = juce::String::repeatedString ("ab", 150);
    ASSERT_TRUE (processor.loadCabinetData (bytes, longName).wasOk());
    EXPECT_EQ (processor.getCabinetName(), longName.substring (0, 256));
    // The name can be read back only in its cut form; a hash made from the full name could not be
    // recomputed from what the processor holds.
    EXPECT_EQ (processor.getCabinetHash(), makeCabinetHash (bytes, longName.substring (0, 256)));
}

TEST (CabinetData, HashFollowsBytesAndName)
{
    PvmsProcessor processor;
    auto bytes = wav();
    ASSERT_TRUE (processor.loadCabinetData (bytes, "A").wasOk());
    const auto first = processor.getCabinetHash();
    // Loading the same pair again must give the same hash, so it cannot depend on the number or
    // time of loads.
    ASSERT_TRUE (processor.loadCabinetData (bytes, "A").wasOk());
    EXPECT_EQ (processor.getCabinetHash(), first);

    ASSERT_TRUE (processor.loadCabinetData (bytes, "B").wasOk());
    EXPECT_NE (processor.getCabinetHash(), first);

    static_cast<char*> (bytes.getData())[bytes.getSize() - 1] ^= 1; // last sample byte
    // The name is A again and the length is the same, so the flipped bit is the only thing that
    // can make the hash differ from first.
    ASSERT_TRUE (processor.loadCabinetData (bytes, "A").wasOk());
    EXPECT_NE (processor.getCabinetHash(), first);
}

TEST (CabinetData, ANewProcessorHoldsTheEmbeddedDefault)
{
    PvmsProcessor processor;
    const auto bytes = embeddedDefault();
    EXPECT_EQ (processor.getCabinetName(), defaultCabinetName);
    EXPECT_EQ (processor.getCabinetData(), bytes);
    EXPECT_EQ (processor.getCabinetHash(), makeCabinetHash (bytes, defaultCabinetName));

    // Going back to the default after another response restores the same identity.
    ASSERT_TRUE (processor.loadCabinetData (wav(), "other").wasOk());
    processor.loadDefaultCabinet();
    EXPECT_EQ (processor.getCabinetHash(), makeCabinetHash (bytes, defaultCabinetName));
}

TEST (CabinetData, TheEmbeddedDefaultPassesEveryCheck)
{
    const auto bytes = embeddedDefault();
    // A plain PCM WAV header takes 44 bytes, so the resource must hold more than that.
    ASSERT_GT (bytes.getSize(), 44u);
    ImpulseResponseNodePtr node;
    const auto result = decodeImpulseResponse (bytes.getData(), bytes.getSize(), node);
    ASSERT_TRUE (result.wasOk()) << result.getErrorMessage();
    EXPECT_EQ (node->buffer.getNumChannels(), 1);
    EXPECT_EQ (node->sampleRate, 44100.0);
    EXPECT_LE (node->buffer.getNumSamples(), 2 * 44100);
    // A silent file would pass the format checks, so the peak has to be above 0.1 as well.
    EXPECT_GT (node->buffer.getMagnitude (0, node->buffer.getNumSamples()), 0.1f);

    // PCM, 24 bits, with "bext" and "junk" chunks ahead of the data.
    juce::WavAudioFormat format;
    // The stream reads bytes in place, so the block must outlive the reader. The true argument has
    // the stream deleted if no reader can be made.
    std::unique_ptr<juce::AudioFormatReader> reader (
        format.createReaderFor (new juce::MemoryInputStream (bytes, false), true));
    ASSERT_NE (reader, nullptr);
    EXPECT_EQ (reader->bitsPerSample, 24u);
    EXPECT_FALSE (reader->usesFloatingPointData);

    const std::string raw (static_cast<const char*> (bytes.getData()), bytes.getSize());
    // find returns npos, the largest value, for a missing id. The less-than checks below therefore
    // fail when bext or junk is absent, not only when it comes after the data.
    const auto data = raw.find ("data");
    EXPECT_EQ (raw.compare (0, 4, "RIFF"), 0);
    EXPECT_LT (raw.find ("bext"), data);
    EXPECT_LT (raw.find ("junk"), data);
}

TEST (CabinetData, ProcessorBlocksAllocateNothingWhileANewResponseArrives)
{
    PvmsProcessor processor;
    processor.setParameterValue ("cabEnabled", 1.0f);
    processor.prepareToPlay (48000.0, 256);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    // One block runs before counting starts, so work done once on the first block is not counted.
    processor.processBlock (buffer, midi);

    test::WavRecipe s;
    s.frames = 4000;
    s.sample = [] (int, int f) { return std::exp (-0.002f * (float) f) * (f % 7 == 0 ? 0.5f : -0.2f); };
    // The load may allocate, so it stays outside the counted scope.
    ASSERT_TRUE (processor.loadCabinetData (wav (s), "live").wasOk());

    juce::MidiBuffer noteOn;
    // Adding an event makes the buffer allocate, so the note is prepared before counting starts.
    noteOn.addEvent (juce::MidiMessage::noteOn (1, 52, 0.8f), 10);

    std::size_t allocations = 0;
    {
        const test::ScopedAllocationCount counter;
        // 150 pauses of 2 ms give any work on other threads at least 300 ms to deliver the
        // response while blocks run. The note arrives in the second block, so blocks before and
        // after it are both measured.
        for (int i = 0; i < 150; ++i)
        {
            auto& events = i == 1 ? noteOn : midi;
            processor.processBlock (buffer, events);
            std::this_thread::sleep_for (std::chrono::milliseconds (2));
        }
        // Read inside the scope but checked outside it, which keeps the assertion's own
        // allocations out of the count.
        allocations = counter.count();
    }
    EXPECT_EQ (allocations, 0u);
}

//==============================================================================
TEST (EmbeddedResources, LookupByResourceName)
{
    int size = -1;
    const char* ir = EmbeddedResources::getNamedResource ("TestCabinetIR_wav", size);
    ASSERT_NE (ir, nullptr);
    EXPECT_GT (size, 0);
    EXPECT_EQ (std::memcmp (ir, "RIFF", 4), 0);

    // Only the identifier form matches: the original file name, an empty string and the wrong case
    // all miss.
    for (const char* wrong : { "TestCabinetIR.wav", "", "testcabinetir_wav" })
    {
        // Set to -1 again each time, so the 0 checked below was written by this lookup and not
        // left by the one before.
        size = -1;
        EXPECT_EQ (EmbeddedResources::getNamedResource (wrong, size), nullptr) << wrong;
        EXPECT_EQ (size, 0);
    }
    size = -1;
    EXPECT_EQ (EmbeddedResources::getNamedResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);

    // The lookup goes by the 31 * h + c hash alone: "UF" hashes as "Te" does.
    int collidingSize = 0;
    // U is 85 and F is 70, so 31 * 85 + 70 = 2705; T is 84 and e is 101, so 31 * 84 + 101 = 2705.
    // The rest of the name is the same, so the full hashes are equal too, and a non-null result
    // does not prove the name was spelled right.
    EXPECT_EQ (EmbeddedResources::getNamedResource ("UFstCabinetIR_wav", collidingSize), ir);
    EXPECT_EQ (collidingSize, EmbeddedResources::TestCabinetIR_wavSize);

    EXPECT_STREQ (EmbeddedResources::getOriginalFilename ("TestCabinetIR_wav"), "TestCabinetIR.wav");
    EXPECT_EQ (EmbeddedResources::getOriginalFilename ("testCabinetIR_wav"), nullptr);
    EXPECT_EQ (EmbeddedResources::getOriginalFilename (nullptr), nullptr);
}

TEST (EmbeddedResources, TableKeepsItsOrderAndNaming)
{
    // The interface entries (logos, wordmark, layout, translations) belong
    // between the fonts and the cabinet response.
    const char* const fonts[] = { "ArimoRegular.ttf", "NotoSansMedium.ttf", "NotoSansLight.ttf", "NotoSansSCMedium.ttf" };
    const int count = EmbeddedResources::namedResourceListSize;
    // Fatal, because the loops below index the first four entries without checking.
    ASSERT_GE (count, 5);
    for (int i = 0; i < 4; ++i)
        EXPECT_STREQ (EmbeddedResources::originalFilenames[i], fonts[i]);
    // Found through count, so entries added in the middle do not disturb this check.
    EXPECT_STREQ (EmbeddedResources::originalFilenames[count - 1], "TestCabinetIR.wav");

    for (int i = 0; i < count; ++i)
    {
        // NotoSansLight.ttf has to be listed as NotoSansLight_ttf. The two tables are parallel:
        // index i must mean the same resource in both.
        auto expected = juce::String (EmbeddedResources::originalFilenames[i]).replaceCharacter ('.', '_');
        EXPECT_EQ (juce::String (EmbeddedResources::namedResourceList[i]), expected);
        int size = 0;
        EXPECT_NE (EmbeddedResources::getNamedResource (EmbeddedResources::namedResourceList[i], size), nullptr);
        EXPECT_GT (size, 0);
    }

    // The fonts are usable typefaces.
    for (int i = 0; i < 4; ++i)
    {
        int size = 0;
        const char* data = EmbeddedResources::getNamedResource (EmbeddedResources::namedResourceList[i], size);
        // A pointer and a size do not show that the bytes are a font; building a typeface from
        // them does.
        EXPECT_NE (juce::Typeface::createSystemTypefaceFor (data, (size_t) size), nullptr) << fonts[i];
    }
}

} // namespace
} // namespace pg
