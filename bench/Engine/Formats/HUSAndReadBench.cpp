// HUS stream compression of a large design, and the read throughput of every writable codec
// on one and the same design.

#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/HUSCompression.h"
#include "Engine/Formats/Codecs/HUSStitchStreams.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;

namespace {

// Built on the first call and then shared by the benchmarks here, so they work on identical
// stitches.
const StitchSequence& design()
{
    static const StitchSequence sequence = testing::largeSequence(200000, 8, 100);
    return sequence;
}

const HUSStitchStreams& streams()
{
    static const HUSStitchStreams s(design(), 0x88);
    return s;
}

void BM_HUSCompress200k(benchmark::State& state)
{
    // Only the command stream is compressed, not the whole set of streams. The reference stays
    // valid because streams() returns a static object.
    const Bytes& commands = streams().commands;
    for (auto _ : state) {
        Bytes out = HUSCompression::compress(commands);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * commands.size()));
}
BENCHMARK(BM_HUSCompress200k)->Unit(benchmark::kMillisecond);

void BM_HUSDecompress200k(benchmark::State& state)
{
    const Bytes& commands = streams().commands;
    // Packed once ahead of the loop, so only unpacking is timed.
    const Bytes packed = HUSCompression::compress(commands);
    for (auto _ : state) {
        Bytes out = HUSCompression::decompress(packed, static_cast<std::int64_t>(commands.size()));
        benchmark::DoNotOptimize(out.data());
    }
    // Counts the unpacked size, as the compression benchmark does, so the two rates can be
    // compared directly.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * commands.size()));
}
BENCHMARK(BM_HUSDecompress200k)->Unit(benchmark::kMillisecond);

// Reads what the codec itself wrote of the 200,000-stitch design.
void BM_ReadEveryCodec(benchmark::State& state, std::string id)
{
    // Static, so the registry is built once and shared by the runs for all formats.
    static const CodecRegistry registry = CodecRegistry::standard();
    const auto codec = registry.codecForFormatID(id);
    WriteOptions options = WriteOptions::defaults();
    options.truncateToStitchLimit = true;
    // A format whose count fields cannot hold the whole design (PCS: 65,535 records) reads
    // a 60,000-stitch one instead.
    static const StitchSequence smaller = testing::largeSequence(60000, 8, 100);
    Bytes data;
    try {
        data = codec->write(design(), options).data;
    } catch (const CodecError&) {
        // Tried only when the codec refuses the large design. If it refuses the smaller one too,
        // the benchmark is marked as skipped with the codec's message, and the return keeps the
        // loop from running.
        try {
            data = codec->write(smaller, options).data;
        } catch (const CodecError& error) {
            state.SkipWithError(error.what());
            return;
        }
    }
    for (auto _ : state) {
        auto sequence = codec->read(data);
        benchmark::DoNotOptimize(sequence.blocks.data());
    }
    // Uses the size of the encoded file, whichever design it came from. Formats that spend more
    // bytes on a stitch can thus show a higher byte rate at the same stitch speed.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

// The bool exists only so that its initialiser runs at start-up and registers one benchmark per
// writable format, named by its id, such as BM_Read200k/pes. A newly registered writable codec is
// picked up without a change here.
const bool registered = [] {
    for (const auto& format : CodecRegistry::standard().writableFormats())
        benchmark::RegisterBenchmark(("BM_Read200k/" + format.id).c_str(), BM_ReadEveryCodec, format.id)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
