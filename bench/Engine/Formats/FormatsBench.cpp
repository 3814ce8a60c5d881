// Reading and writing large designs, and sniffing many files.
//
// PES runs through the registry and reports an error while no PES codec is registered.

#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;

namespace {

const StitchSequence& bigSequence()
{
    static const StitchSequence sequence = testing::largeSequence(200000, 12, 100);
    return sequence;
}

void writeWith(benchmark::State& state, const FormatCodec& codec)
{
    const auto& sequence = bigSequence();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto result = codec.write(sequence);
        bytes = result.data.size();
        benchmark::DoNotOptimize(result.data.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.counters["stitches"] = static_cast<double>(sequence.totalStitchCount());
}

void readWith(benchmark::State& state, const FormatCodec& codec)
{
    const Bytes data = codec.write(bigSequence()).data;
    for (auto _ : state) {
        auto sequence = codec.read(data);
        benchmark::DoNotOptimize(sequence.blocks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size()));
}

void BM_DSTWrite200k(benchmark::State& state)
{
    writeWith(state, DSTCodec());
}
BENCHMARK(BM_DSTWrite200k)->Unit(benchmark::kMillisecond);

void BM_DSTRead200k(benchmark::State& state)
{
    readWith(state, DSTCodec());
}
BENCHMARK(BM_DSTRead200k)->Unit(benchmark::kMillisecond);

void BM_EXPWrite200k(benchmark::State& state)
{
    writeWith(state, EXPCodec());
}
BENCHMARK(BM_EXPWrite200k)->Unit(benchmark::kMillisecond);

void BM_EXPRead200k(benchmark::State& state)
{
    readWith(state, EXPCodec());
}
BENCHMARK(BM_EXPRead200k)->Unit(benchmark::kMillisecond);

void BM_PESRoundTrip200k(benchmark::State& state)
{
    auto codec = CodecRegistry::standard().codecForFormatID("pes");
    if (!codec) {
        state.SkipWithError("PES codec not registered");
        return;
    }
    const Bytes data = codec->write(bigSequence()).data;
    for (auto _ : state) {
        auto written = codec->write(bigSequence());
        auto sequence = codec->read(data);
        benchmark::DoNotOptimize(written.data.data());
        benchmark::DoNotOptimize(sequence.blocks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * data.size() * 2));
}
BENCHMARK(BM_PESRoundTrip200k)->Unit(benchmark::kMillisecond);

// Content detection of 1,000 files of every writable format (and a few that match nothing).
void BM_Sniff1000Files(benchmark::State& state)
{
    const auto registry = CodecRegistry::standard();
    std::vector<Bytes> files;
    const auto formats = registry.writableFormats();
    const auto small = testing::largeSequence(2000, 4, 50);
    for (std::size_t i = 0; files.size() < 1000; ++i) {
        const auto& format = formats[i % formats.size()];
        try {
            files.push_back(registry.codecForFormatID(format.id)->write(small).data);
        } catch (const CodecError&) {
            files.push_back(Bytes(4000, static_cast<std::uint8_t>(i)));
        }
    }
    for (auto _ : state) {
        std::size_t found = 0;
        for (const auto& file : files)
            found += registry.sniff(file) ? 1 : 0;
        benchmark::DoNotOptimize(found);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * files.size()));
}
BENCHMARK(BM_Sniff1000Files)->Unit(benchmark::kMillisecond);

// Every writable codec on one 2,000,000-stitch design, in stitches per second (items):
// BM_Write2M/<id> writes it, BM_Read2M/<id> reads back what the codec wrote. Formats whose
// count fields hold fewer records write the design cut at their limit.
const StitchSequence& hugeSequence()
{
    static const StitchSequence sequence = testing::largeSequence(2000000, 12, 100);
    return sequence;
}

WriteOptions truncating()
{
    WriteOptions options = WriteOptions::defaults();
    options.truncateToStitchLimit = true;
    return options;
}

// Writes the sequence once per iteration, reporting the stitches written a second; false (and
// the benchmark skipped) when the codec refuses it.
bool timeWrites(benchmark::State& state, const std::string& id, const StitchSequence& sequence,
                const WriteOptions& options)
{
    const auto codec = CodecRegistry::standard().codecForFormatID(id);
    try {
        codec->write(sequence, options);
    } catch (const CodecError& error) {
        state.SkipWithError(error.what());
        return false;
    }
    std::int64_t stitches = 0;
    for (auto _ : state) {
        auto result = codec->write(sequence, options);
        stitches = result.report.stitchesWritten;
        benchmark::DoNotOptimize(result.data.data());
    }
    state.SetItemsProcessed(state.iterations() * stitches);
    return true;
}

void BM_Write2M(benchmark::State& state, std::string id)
{
    if (!timeWrites(state, id, hugeSequence(), truncating()))
        return;
    // A format cut at its record limit still reads every record, to report what it cut.
    state.counters["records_read"] = benchmark::Counter(
        double(state.iterations()) * double(hugeSequence().totalStitchCount()), benchmark::Counter::kIsRate);
}

void BM_Read2M(benchmark::State& state, std::string id)
{
    const auto codec = CodecRegistry::standard().codecForFormatID(id);
    Bytes data;
    try {
        data = codec->write(hugeSequence(), truncating()).data;
    } catch (const CodecError& error) {
        state.SkipWithError(error.what());
        return;
    }
    std::int64_t stitches = 0;
    for (auto _ : state) {
        auto sequence = codec->read(data);
        stitches = sequence.totalStitchCount();
        benchmark::DoNotOptimize(sequence.blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * stitches);
}

// Formats with a record limit below the 2,000,000-stitch design, written on a design they hold
// whole: PCS (65,535 records) on 65,000 stitches, HUS and VIP (2,000,000 commands) on 1,900,000.
void BM_WriteWithinLimit(benchmark::State& state, std::string id, std::int64_t stitchCount)
{
    timeWrites(state, id, testing::largeSequence(stitchCount, 12, 100), WriteOptions::defaults());
}

const bool registered2M = [] {
    benchmark::RegisterBenchmark("BM_WriteWithinLimit/pcs", BM_WriteWithinLimit, std::string("pcs"), 65000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WriteWithinLimit/hus", BM_WriteWithinLimit, std::string("hus"), 1900000)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_WriteWithinLimit/vip", BM_WriteWithinLimit, std::string("vip"), 1900000)
        ->Unit(benchmark::kMillisecond);

    for (const auto& format : CodecRegistry::standard().writableFormats()) {
        benchmark::RegisterBenchmark(("BM_Write2M/" + format.id).c_str(), BM_Write2M, format.id)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("BM_Read2M/" + format.id).c_str(), BM_Read2M, format.id)
            ->Unit(benchmark::kMillisecond);
    }
    return true;
}();

} // namespace
