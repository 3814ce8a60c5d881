#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "Engine/Document/DesignJsonPreservation.h"
#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Model/DesignJson.h"
#include "bench/Engine/Document/LargeDesign.h"

using namespace qm;

namespace {

// A design of 400 run objects with 60-point paths on six colours, its stitch cache made by
// a simple stand-in generation (one block per object), and a 1 MiB extra entry.
QMDesignDocument sampleDocument()
{
    std::vector<ColorStop> colors;
    for (int i = 0; i < 6; ++i)
        colors.push_back(ColorStop{RGB{static_cast<std::uint8_t>(40 * i), 90, 200}, "Colour", std::nullopt});
    Design design(Uuid::random(), "Benchmark", colors, {}, Hoop("130 x 180", 130, 180),
                  DesignMetadata("Bench", std::nullopt, Date{1'800'000'000'000}, std::nullopt, std::nullopt));
    for (int i = 0; i < 400; ++i) {
        Polyline path;
        for (int p = 0; p < 60; ++p)
            path.points.push_back(FPoint{p * 0.75, std::sin(p * 0.3 + i) * 12.5});
        design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run " + std::to_string(i), i % 6,
                                                      Provenance::authored, true, false),
                                           path, RunParameters{}));
    }
    QMDesignDocument document(design);
    document.extraEntries["extensions/blob.bin"] = Bytes(1 << 20, 0x5A);
    return document;
}

std::optional<StitchSequence> standInStitches(const Design& design)
{
    StitchSequence sequence;
    sequence.colors = design.colors;
    std::int32_t x = 0;
    for (const auto& object : design.objects) {
        std::vector<Stitch> stitches;
        for (int s = 0; s < 200; ++s)
            stitches.push_back(Stitch::stitchTo(Point{x + s * 5, (s % 7) * 10}));
        x += 3;
        sequence.blocks.emplace_back(object.base().colorIndex, std::move(stitches));
    }
    return sequence;
}

void BM_PackageWrite(benchmark::State& state)
{
    QMDesignDocument::setStitchGeneration(standInStitches);
    const QMDesignDocument document = sampleDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(PackageWriter::archiveBytes(document));
    QMDesignDocument::setStitchGeneration(nullptr);
}
BENCHMARK(BM_PackageWrite)->Unit(benchmark::kMillisecond);

void BM_PackageRead(benchmark::State& state)
{
    QMDesignDocument::setStitchGeneration(standInStitches);
    const Bytes package = PackageWriter::archiveBytes(sampleDocument());
    QMDesignDocument::setStitchGeneration(nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(PackageReader::read(ByteView(package)));
}
BENCHMARK(BM_PackageRead)->Unit(benchmark::kMillisecond);

// A save the size of a busy design: 500 objects and a stitch cache of 1,000,000 stitches
// (2,000 per object), as recovery copies write it every few seconds. Reports the package size.
std::optional<StitchSequence> millionStitches(const Design& design)
{
    StitchSequence sequence;
    sequence.colors = design.colors;
    std::uint32_t state = 12345;
    std::int32_t x = 0, y = 0;
    for (const auto& object : design.objects) {
        std::vector<Stitch> stitches;
        stitches.reserve(2000);
        for (int s = 0; s < 2000; ++s) {
            state = state * 1664525u + 1013904223u;
            x = std::clamp(x + static_cast<std::int32_t>((state >> 8) % 61) - 30, -1500, 1500);
            state = state * 1664525u + 1013904223u;
            y = std::clamp(y + static_cast<std::int32_t>((state >> 8) % 61) - 30, -1500, 1500);
            stitches.push_back(s % 97 == 96 ? Stitch::jumpTo(Point{x, y}) : Stitch::stitchTo(Point{x, y}));
        }
        sequence.blocks.emplace_back(object.base().colorIndex, std::move(stitches));
    }
    return sequence;
}

// Writes the package on every pass and reports its size.
void writePackages(benchmark::State& state, const QMDesignDocument& document)
{
    std::size_t size = 0;
    for (auto _ : state) {
        const Bytes package = PackageWriter::archiveBytes(document);
        size = package.size();
        benchmark::DoNotOptimize(package.data());
    }
    state.counters["packageMB"] = static_cast<double>(size) / 1e6;
}

void BM_PackageWrite500Objects1MStitches(benchmark::State& state)
{
    QMDesignDocument::setStitchGeneration(millionStitches);
    QMDesignDocument document = sampleDocument();
    document.extraEntries.clear();
    auto& objects = document.design.objects;
    while (objects.size() < 500)
        objects.push_back(objects[objects.size() % 400]);
    writePackages(state, document);
    QMDesignDocument::setStitchGeneration(nullptr);
}
BENCHMARK(BM_PackageWrite500Objects1MStitches)->Unit(benchmark::kMillisecond);

// A recovery copy's load: an imported block of a million stitch records coded into
// design.json, and into the stitch cache by the real generation.
QMDesignDocument importedBlockDocument()
{
    return QMDesignDocument(bench::runsAndImportedMillion());
}

void BM_PackageWriteImportedMillion(benchmark::State& state)
{
    writePackages(state, importedBlockDocument());
}
BENCHMARK(BM_PackageWriteImportedMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same design opened from a package, as the program holds it: saved again, its stored
// design.json is merged back. Argument 0: the package this version writes; 1: one whose
// design.json is pretty-printed throughout, as earlier versions wrote it.
QMDesignDocument openedImportedMillion(bool prettyStored)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("qm-bench-" + Uuid::random().string() + ".qmdesign");
    PackageWriter::write(importedBlockDocument(), file);
    if (prettyStored)
        PackageWriter::replaceEntry(file, QMDesignDocument::designEntry, [](const Bytes& text) {
            const std::string pretty = dumpJsonPretty(parseJson(std::string_view(
                reinterpret_cast<const char*>(text.data()), text.size())));
            return Bytes(pretty.begin(), pretty.end());
        });
    QMDesignDocument opened = PackageReader::read(file);
    std::filesystem::remove(file);
    return opened;
}

void BM_PackageWriteOpenedImportedMillion(benchmark::State& state)
{
    writePackages(state, openedImportedMillion(state.range(0) != 0));
}
BENCHMARK(BM_PackageWriteOpenedImportedMillion)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

// The largest design a reader takes: 2,000,000 imported records in one block, written and read
// back (pretty-printed throughout, its design.json would not fit in a document).
void BM_PackageRoundTripImportedTwoMillion(benchmark::State& state)
{
    Design design = bench::runsAndImportedMillion();
    auto& imported = *design.objects.back().as<ImportedStitchObject>();
    std::vector<Stitch> records = imported.block.stitches();
    records.insert(records.end(), imported.block.stitches().begin(), imported.block.stitches().end() - 2);
    imported.block = StitchBlock(imported.block.colorIndex, std::move(records));
    const QMDesignDocument document(design);
    std::size_t designBytes = 0;
    for (auto _ : state) {
        const Bytes package = PackageWriter::archiveBytes(document);
        const QMDesignDocument read = PackageReader::read(ByteView(package));
        designBytes = read.originalDesignJSON->bytes().size();
        if (!(read.design == document.design))
            state.SkipWithError("the design did not read back equal");
    }
    state.counters["records"] = static_cast<double>(imported.block.stitches().size());
    state.counters["designMB"] = static_cast<double>(designBytes) / 1e6;
}
BENCHMARK(BM_PackageRoundTripImportedTwoMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

// For comparison: the merge of two whole pretty texts through JSON trees, the cost a save of
// an opened design had when every record went through the trees.
void BM_MergeWholeTextsImportedMillion(benchmark::State& state)
{
    const std::string text = dumpJsonPretty(toJson(importedBlockDocument().design));
    for (auto _ : state)
        benchmark::DoNotOptimize(DesignJsonPreservation::mergeDesignJSON(text, std::string_view(text), {}));
}
BENCHMARK(BM_MergeWholeTextsImportedMillion)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_DesignJsonTextImportedMillion(benchmark::State& state)
{
    const QMDesignDocument document = importedBlockDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(designJsonText(document.design));
}
BENCHMARK(BM_DesignJsonTextImportedMillion)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_MergeDesignJSON(benchmark::State& state)
{
    const QMDesignDocument document = sampleDocument();
    const std::string text = designJsonText(document.design);
    for (auto _ : state)
        benchmark::DoNotOptimize(DesignJsonPreservation::mergeDesignJSON(text, std::string_view(text), {}));
}
BENCHMARK(BM_MergeDesignJSON)->Unit(benchmark::kMillisecond);

} // namespace

namespace {

// For comparison with the merge: the plain encoding of the same design.
void BM_DesignJsonText(benchmark::State& state)
{
    const QMDesignDocument document = sampleDocument();
    for (auto _ : state)
        benchmark::DoNotOptimize(designJsonText(document.design));
}
BENCHMARK(BM_DesignJsonText)->Unit(benchmark::kMillisecond);

} // namespace
