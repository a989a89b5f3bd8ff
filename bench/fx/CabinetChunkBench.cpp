// Message-thread cost of decoding responses whose metadata chunks are damaged
// or hostile: the slowest file of the test corpus (every metadata kind, cut at
// every byte and with every size at its extremes), a marker count of 65,535,
// and 8 MiB files made of nothing but tiny metadata chunks.

#include "engine/fx/ImpulseResponseNode.h"
#include "tests/support/WavBytes.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace
{
using namespace pg::test;

void decode (benchmark::State& state, const juce::MemoryBlock& bytes)
{
    for (auto _ : state)
    {
        pg::ImpulseResponseNodePtr node;
        benchmark::DoNotOptimize (pg::decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
    }
    state.SetBytesProcessed ((std::int64_t) state.iterations() * (std::int64_t) bytes.getSize());
}

// Times every corpus file once (the fastest of three tries) and keeps the slowest.
const juce::MemoryBlock& slowestCorpusFile (std::string& label)
{
    static std::string slowestLabel;
    static const juce::MemoryBlock slowest = [] {
        const ChunkCorpus corpus;
        double worst = -1.0;
        juce::MemoryBlock keep;
        for (const auto& c : corpus.cases())
        {
            const auto bytes = corpus.bytes (c);
            double best = 1e9;
            for (int attempt = 0; attempt < 3; ++attempt)
            {
                const auto t0 = std::chrono::steady_clock::now();
                pg::ImpulseResponseNodePtr node;
                benchmark::DoNotOptimize (pg::decodeImpulseResponse (bytes.getData(), bytes.getSize(), node).wasOk());
                best = std::min (best, std::chrono::duration<double> (std::chrono::steady_clock::now() - t0).count());
            }
            if (best > worst)
            {
                worst = best;
                keep = bytes;
                const auto& file = corpus.files()[(size_t) c.file];
                slowestLabel = std::string (corpus.metadata()[(size_t) file.kind].name) + (file.afterSound ? " after" : " before")
                             + (c.field >= 0 ? ", field " + std::to_string (c.field) + "=" + std::to_string (c.value) : std::string())
                             + ", " + std::to_string (c.cutTo) + " bytes";
            }
        }
        return keep;
    }();
    label = slowestLabel;
    return slowest;
}

void decodeSlowestCorpusFile (benchmark::State& state)
{
    std::string label;
    const auto& bytes = slowestCorpusFile (label);
    state.SetLabel (label);
    decode (state, bytes);
}

BENCHMARK (decodeSlowestCorpusFile)->Unit (benchmark::kMicrosecond);

// Two markers stored, 65,535 claimed.
void decodeManyMarkers (benchmark::State& state)
{
    MetadataKind mark {};
    for (const auto& k : metadataKinds())
        if (std::string (k.name) == "MARK")
            mark = k;
    auto file = makeMetadataFile (mark, true);
    setField (file.bytes, file.fields[file.fields.size() - 3], 0xffff);
    decode (state, file.bytes);
}

BENCHMARK (decodeManyMarkers)->Unit (benchmark::kMicrosecond);

// The sound, then empty metadata chunks to 8 MiB: about a million chunks for
// the walk, one for the reader. An empty AIFF marker chunk takes its count
// from the next chunk's type.
void decodeEightMiBOfEmptyMetadataChunks (benchmark::State& state)
{
    const bool aiff = state.range (0) != 0;
    auto file = plainSoundFile (aiff);
    std::vector<std::uint8_t> v ((const std::uint8_t*) file.bytes.getData(),
                                 (const std::uint8_t*) file.bytes.getData() + file.bytes.getSize());
    while (v.size() + 8 <= pg::ImpulseResponseLimits::maxFileBytes)
        v.insert (v.end(), { (std::uint8_t) (aiff ? 'M' : 'L'), (std::uint8_t) (aiff ? 'A' : 'I'), (std::uint8_t) (aiff ? 'R' : 'S'),
                             (std::uint8_t) (aiff ? 'K' : 'T'), 0, 0, 0, 0 });
    const auto formSize = (std::uint32_t) v.size() - 8;
    for (int i = 0; i < 4; ++i)
        v[4 + (size_t) i] = (std::uint8_t) (formSize >> (8 * (aiff ? 3 - i : i)));
    decode (state, juce::MemoryBlock (v.data(), v.size()));
}

BENCHMARK (decodeEightMiBOfEmptyMetadataChunks)->ArgName ("aiff")->Arg (0)->Arg (1)->Unit (benchmark::kMillisecond);

} // namespace
