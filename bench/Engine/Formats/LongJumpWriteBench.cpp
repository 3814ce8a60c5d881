// Writing a 200,000-stitch design with a jump beyond every format's reach every 500 stitches.
// Goal: every writer at 60 million stitches a second or more (the "stitches/s" counter).

#include <benchmark/benchmark.h>

#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;

namespace {

const StitchSequence& longJumpSequence()
{
    static const StitchSequence sequence = [] {
        StitchSequence s;
        s.colors.push_back(testing::namedColor(200, 30, 30));
        StitchBlock block(0);
        block.reserve(200000);
        std::int32_t x = 0;
        for (std::int32_t i = 0; i < 200000; ++i) {
            if (i % 500 == 499) {
                // 40 mm away and back on the next jump.
                x = x == 0 ? 400 : 0;
                block.append(Stitch::jumpTo(Point(x, 300)));
            } else {
                block.append(Stitch(Stitch::Kind::stitch, Point(x + (i % 2) * 25, (i % 3) * 20)));
            }
        }
        s.blocks.push_back(std::move(block));
        return s;
    }();
    return sequence;
}

// Every writable codec on the same design; formats holding fewer records (PCS) write it cut at
// their limit and are counted by the stitches they wrote.
void BM_WriteLongJumps200k(benchmark::State& state, std::string id)
{
    const auto codec = CodecRegistry::standard().codecForFormatID(id);
    WriteOptions options = WriteOptions::defaults();
    options.truncateToStitchLimit = true;
    const auto& sequence = longJumpSequence();
    std::int64_t stitches = 0;
    try {
        stitches = codec->write(sequence, options).report.stitchesWritten;
    } catch (const CodecError& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) {
        auto result = codec->write(sequence, options);
        benchmark::DoNotOptimize(result.data.data());
    }
    state.counters["stitches/s"] = benchmark::Counter(
        static_cast<double>(stitches) * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

const bool registered = [] {
    for (const auto& format : CodecRegistry::standard().writableFormats())
        benchmark::RegisterBenchmark(("BM_WriteLongJumps200k/" + format.id).c_str(), BM_WriteLongJumps200k,
                                     format.id)
            ->Unit(benchmark::kMillisecond);
    return true;
}();

} // namespace
