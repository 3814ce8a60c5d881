/*
 * Times writing a design of 500 objects to JSON text and reading it back. The same builder feeds
 * both directions: the encoder works on the design itself, the decoder on text encoded once before
 * its loop. Both report bytes processed, so their throughput can be compared for the same kind of
 * content.
 */
#include <benchmark/benchmark.h>

#include <cmath>

#include "Engine/Model/Design.h"
#include "Engine/Model/DesignJson.h"

using namespace qm;

namespace {

// `phase` moves the line along x as well as shifting the sine, so each object gets coordinates of
// its own.
Polyline wave(int n, double phase, bool closed)
{
    Polyline line;
    line.closed = closed;
    for (int i = 0; i < n; ++i)
        line.points.push_back(FPoint{i * 0.75 + phase, std::sin(i * 0.3 + phase) * 12.5});
    return line;
}

ObjectBase baseFor(int i)
{
    // The imported provenance falls on i % 9 == 8, which must stay in step with the default case
    // in sampleDesign, where the imported stitch blocks are made. Ids are random, so two sample
    // designs are never identical.
    return ObjectBase(Uuid::random(), "Object " + std::to_string(i), i % 6,
                      i % 9 == 8 ? Provenance::imported : Provenance::authored, true, false);
}

// A design of 500 objects of the kinds a digitized design holds, in a mixed order.
Design sampleDesign()
{
    std::vector<ColorStop> colors;
    for (int i = 0; i < 6; ++i)
        colors.push_back(ColorStop{RGB{static_cast<std::uint8_t>(40 * i), 90, 200}, "Colour", std::nullopt});
    Design design(Uuid::random(), "Benchmark", colors, {}, Hoop("130 x 180", 130, 180),
                  DesignMetadata("Bench", std::nullopt, Date{1'800'000'000'000}, std::nullopt, "cotton"));
    design.metadata.tiePolicy = TiePolicy::lockStitch;
    for (int i = 0; i < 500; ++i) {
        const double phase = i * 0.1;
        // A cycle of nine gives runs, satins and fills two places each and the other kinds one.
        // Over 500 objects that is 112 runs, 112 satins, 111 fills and 55 each of motifs,
        // letterings and stitch blocks.
        switch (i % 9) {
        case 0:
        case 1:
            design.append(RunObject(baseFor(i), wave(40, phase, false), RunParameters{}));
            break;
        case 2:
        case 3:
            design.append(SatinObject(baseFor(i), SatinRails(wave(30, phase, false), wave(30, phase + 3, false)),
                                      SatinParameters{}));
            break;
        case 4:
        case 5:
            design.append(FillObject(baseFor(i), wave(60, phase, true), {wave(12, phase + 5, true)}, FillParameters{}));
            break;
        case 6:
            design.append(MotifObject(baseFor(i), wave(25, phase, false), "heart", MotifParameters{}));
            break;
        case 7:
            design.append(LetteringObject(baseFor(i), "Name " + std::to_string(i), "sans", LetteringParameters{}));
            break;
        default: {
            // The block takes the same colour index that baseFor gives its object, so the two
            // agree.
            StitchBlock block(i % 6);
            for (int s = 0; s < 150; ++s)
                block.append(Stitch::stitchTo(Point{s * 7, (s % 5) * 11 - i}));
            design.append(ImportedStitchObject(baseFor(i), block));
            break;
        }
        }
    }
    return design;
}

void BM_EncodeDesignJson(benchmark::State& state)
{
    const Design design = sampleDesign();
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = designJsonText(design);
        // Each pass encodes the same design, so the size of the last text stands for all of them
        // when it is multiplied by the iterations below.
        bytes = text.size();
        benchmark::DoNotOptimize(text);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(bytes) * state.iterations());
}
BENCHMARK(BM_EncodeDesignJson)->Unit(benchmark::kMillisecond);

void BM_DecodeDesignJson(benchmark::State& state)
{
    // Encoding happens once and outside the loop. The decoder therefore reads exactly what the
    // current encoder writes, and a change of format alters this benchmark's input too.
    const std::string text = designJsonText(sampleDesign());
    for (auto _ : state) {
        DesignJsonContent content = readDesignJson(text);
        benchmark::DoNotOptimize(content);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_DecodeDesignJson)->Unit(benchmark::kMillisecond);

} // namespace
