/*
 * Times filling stitch blocks and turning a sequence into JSON and back. The JSON work takes two
 * routes over the same seeded data: through a Json tree with toJson, dumpJson, parseJson and
 * fromJson, and straight between sequence and text with jsonText and fromJsonText. Building,
 * dumping and parsing the tree are also timed alone, so a change in a combined figure can be
 * traced to its stage. The JSON benchmarks prepare their input before the measured loop, and
 * results pass through DoNotOptimize so that the work cannot be dropped.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "Engine/Stitches/StitchSequence.h"

using namespace qm;

namespace {

// One million records in 100 colour blocks: mostly stitches, a jump and a trim now and then.
StitchSequence makeSequence(std::size_t recordCount = 1'000'000, std::size_t blockCount = 100)
{
    // The fixed seed gives equal arguments equal records, so both JSON routes and separate runs
    // work on the same data.
    std::mt19937 random(7);
    StitchSequence sequence;
    for (std::size_t b = 0; b < blockCount; ++b) {
        sequence.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(b), 10, 20), "Colour", ThreadRef{"Brand", "1000"}});
        StitchBlock block(static_cast<std::int64_t>(b));
        block.reserve(recordCount / blockCount);
        // Integer division drops a remainder: 1,000,050 records in 100 blocks would still give
        // 10,000 per block.
        for (std::size_t i = 0; i < recordCount / blockCount; ++i) {
            Point p(static_cast<std::int32_t>(random() % 4000) - 2000, static_cast<std::int32_t>(random() % 4000) - 2000);
            // A block of 10,000 gets 20 trims (499, 999, ...), 100 jumps (0, 100, ...) and 9,880
            // stitches; no index meets both tests. A trim still uses up the random numbers drawn
            // for p.
            if (i % 500 == 499)
                block.append(Stitch::trim);
            else if (i % 100 == 0)
                block.append(Stitch::jumpTo(p));
            else
                block.append(Stitch::stitchTo(p));
        }
        sequence.blocks.push_back(std::move(block));
    }
    return sequence;
}

void BM_AppendStitches(benchmark::State& state)
{
    const auto count = static_cast<std::int32_t>(state.range(0));
    for (auto _ : state) {
        // There is no reserve call here, unlike in makeSequence, so whatever growth costs is part
        // of the figure.
        StitchBlock block(0);
        // The point comes from the counter by bit operations, which keeps random number generation
        // out of the timing: i = 2500 gives x = 452 and y = 2.
        for (std::int32_t i = 0; i < count; ++i)
            block.append(Stitch::stitchTo(Point(i & 1023, i >> 10)));
        benchmark::DoNotOptimize(block.threadLength());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_AppendStitches)->Arg(1'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond);

// Building a block from a whole record list (what readers do once per decoded block): the
// statistics pass over 160,000 cached records, copied from a reused buffer.
void BM_BlockFromRecords(benchmark::State& state)
{
    const std::vector<Stitch> records = makeSequence(160'000, 1).blocks.front().stitches();
    for (auto _ : state) {
        // Allocating and filling the fresh vector is timed together with the constructor.
        StitchBlock block(0, std::vector<Stitch>(records.begin(), records.end()));
        benchmark::DoNotOptimize(block.threadLength());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(BM_BlockFromRecords)->Unit(benchmark::kMillisecond);

void BM_EncodeSequenceJson(benchmark::State& state)
{
    const StitchSequence sequence = makeSequence();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = dumpJson(sequence.toJson());
        // Each round encodes the same sequence, so the last length times the iterations gives the
        // total bytes.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    // This must equal the record total of makeSequence's default arguments; change both together.
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_EncodeSequenceJson)->Unit(benchmark::kMillisecond);

void BM_DecodeSequenceJson(benchmark::State& state)
{
    const std::string text = dumpJson(makeSequence().toJson());
    for (auto _ : state) {
        // Parsing, conversion and the release of both the tree and the sequence fall within the
        // timed round.
        StitchSequence decoded = StitchSequence::fromJson(parseJson(text));
        benchmark::DoNotOptimize(decoded.blocks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_DecodeSequenceJson)->Unit(benchmark::kMillisecond);

void BM_EncodeSequenceJsonPretty(benchmark::State& state)
{
    const StitchSequence sequence = makeSequence();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = dumpJsonPretty(sequence.toJson());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    // The rate counts the pretty text's own bytes, whitespace included, so compare times rather
    // than byte rates with the compact form.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_EncodeSequenceJsonPretty)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

void BM_SequenceToJsonTree(benchmark::State& state)
{
    const StitchSequence sequence = makeSequence();
    for (auto _ : state) {
        // The tree is destroyed at the end of the round, so its release is timed too.
        Json json = sequence.toJson();
        benchmark::DoNotOptimize(json.size());
    }
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_SequenceToJsonTree)->Unit(benchmark::kMillisecond);

void BM_DumpJsonTree(benchmark::State& state)
{
    const Json json = makeSequence().toJson();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = dumpJson(json);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_DumpJsonTree)->Unit(benchmark::kMillisecond);

void BM_ParseJsonText(benchmark::State& state)
{
    const std::string text = dumpJson(makeSequence().toJson());
    for (auto _ : state) {
        Json json = parseJson(text);
        benchmark::DoNotOptimize(json.size());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseJsonText)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// The direct text coding that large stitch data goes through.
void BM_EncodeSequenceJsonText(benchmark::State& state)
{
    const StitchSequence sequence = makeSequence();
    // The argument picks the layout: 0 for compact text, 1 for pretty.
    const bool pretty = state.range(0) != 0;
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = sequence.jsonText(pretty);
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_EncodeSequenceJsonText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_DecodeSequenceJsonText(benchmark::State& state)
{
    // The layout affects only this untimed step; the loop decodes whichever text results.
    const std::string text = makeSequence().jsonText(state.range(0) != 0);
    for (auto _ : state) {
        StitchSequence decoded = StitchSequence::fromJsonText(text);
        benchmark::DoNotOptimize(decoded.blocks.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetItemsProcessed(state.iterations() * 1'000'000);
}
BENCHMARK(BM_DecodeSequenceJsonText)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
