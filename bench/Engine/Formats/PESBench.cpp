/*
 * Times the PES codec directly, without going through the registry. Both directions share one
 * static sequence, and the read benchmark decodes bytes that the same codec encoded before its
 * loop.
 */
#include <benchmark/benchmark.h>

#include "Engine/Formats/Codecs/PESCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

// Reading and writing a PES file of 200,000 stitches in eight colours.

namespace {

const qm::StitchSequence& design()
{
    static const qm::StitchSequence sequence = qm::testing::largeSequence(200000);
    return sequence;
}

void BM_PESWrite200k(benchmark::State& state)
{
    const qm::PESCodec codec;
    for (auto _ : state) {
        qm::WriteResult result = codec.write(design(), qm::WriteOptions());
        benchmark::DoNotOptimize(result.data.data());
    }
    // The 200000 repeats the count passed in design(); change both together, or the reported item
    // rate will be wrong.
    state.SetItemsProcessed(state.iterations() * 200000);
}
BENCHMARK(BM_PESWrite200k)->Unit(benchmark::kMillisecond);

void BM_PESRead200k(benchmark::State& state)
{
    const qm::PESCodec codec;
    const qm::Bytes data = codec.write(design(), qm::WriteOptions()).data;
    for (auto _ : state) {
        qm::StitchSequence sequence = codec.read(data);
        benchmark::DoNotOptimize(sequence.blocks.data());
    }
    state.SetItemsProcessed(state.iterations() * 200000);
    // Bytes are those of the encoded file, so this rate stands beside the stitch rate for the same
    // reads.
    state.SetBytesProcessed(state.iterations() * std::int64_t(data.size()));
}
BENCHMARK(BM_PESRead200k)->Unit(benchmark::kMillisecond);

} // namespace
