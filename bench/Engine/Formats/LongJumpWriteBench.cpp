// Writing a 200,000-stitch design with a jump beyond every format's reach every 500 stitches.
// Goal: every writer at 60 million stitches a second or more (the "stitches/s" counter).

#include <benchmark/benchmark.h>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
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

void writeLongJumps(benchmark::State& state, const FormatCodec& codec)
{
    const auto& sequence = longJumpSequence();
    for (auto _ : state) {
        auto result = codec.write(sequence);
        benchmark::DoNotOptimize(result.data.data());
    }
    state.counters["stitches/s"] = benchmark::Counter(
        static_cast<double>(sequence.totalStitchCount()) * static_cast<double>(state.iterations()),
        benchmark::Counter::kIsRate);
}

void BM_DSTWriteLongJumps200k(benchmark::State& state)
{
    writeLongJumps(state, DSTCodec());
}
BENCHMARK(BM_DSTWriteLongJumps200k)->Unit(benchmark::kMillisecond);

void BM_EXPWriteLongJumps200k(benchmark::State& state)
{
    writeLongJumps(state, EXPCodec());
}
BENCHMARK(BM_EXPWriteLongJumps200k)->Unit(benchmark::kMillisecond);

void BM_JEFWriteLongJumps200k(benchmark::State& state)
{
    writeLongJumps(state, JEFCodec());
}
BENCHMARK(BM_JEFWriteLongJumps200k)->Unit(benchmark::kMillisecond);

} // namespace
