// Small packages that ask for a lot: what reading one for export (DesignFileReader::design) and
// generating its stitches cost. Aim: each under 5 s and 1 GB, or refused at once.

#include <benchmark/benchmark.h>

#include <cmath>
#include <ctime>
#include <filesystem>
#include <string>

#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/ZipArchive.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Model/DesignJson.h"

using namespace qm;

namespace {

// Makes a design whose weight lies either in the number of objects or in the length of their
// paths, as the two arguments choose.
Design runsDesign(std::size_t objects, std::size_t pointsEach)
{
    Design design;
    design.id = Uuid::random();
    design.name = "Hostile";
    design.colors = {ColorStop{RGB(30, 58, 138), "Navy"}};
    for (std::size_t i = 0; i < objects; ++i) {
        Polyline path;
        // Points run in rows of 1,000, 0.01 apart, and objects start in rows of 400, 0.5 apart.
        // Point 1,500 of object 401 is (5.0, 0.01) moved by (0.5, 0.5), so it falls on (5.5,
        // 0.51).
        for (std::size_t p = 0; p < pointsEach; ++p)
            path.points.push_back(FPoint{static_cast<double>(p % 1000) * 0.01 + static_cast<double>(i % 400) * 0.5,
                                         static_cast<double>(p / 1000) * 0.01 + static_cast<double>(i / 400) * 0.5});
        design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", 0, Provenance::authored, true, false),
                                           path, RunParameters(2.5, 1, false, false, 1.0)));
    }
    return design;
}

// The id comes from the design, so meta.json and design.json name the same one. The name is a
// literal and agrees with the one runsDesign() sets; change both together.
std::string metaJson(const Design& design)
{
    return "{\"formatVersion\":1,\"generator\":{\"app\":\"Quillmarsh\",\"appVersion\":\"1.0.0\",\"engineVersion\":"
           "\"0.3.0\",\"build\":\"1\"},\"minReaderVersion\":\"0.2.0\",\"created\":\"2026-12-01T10:00:00Z\","
           "\"modified\":\"2026-12-01T10:00:00Z\",\"designID\":\"" +
           design.id.string() + "\",\"name\":\"Hostile\",\"tags\":[]}";
}

Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// A package of the design's JSON with `padding` spaces before its closing brace, and a history
// entry of `historyBytes` spaces inside a list.
std::filesystem::path writePackage(const std::string& name, const Design& design, std::size_t padding,
                                   std::size_t historyBytes)
{
    std::string json = designJsonText(design);
    // Inserting before the last character turns {"a":1} with a padding of 2 into {"a":1  }. JSON
    // allows spaces there, so the text grows while the design it describes stays the same.
    json.insert(json.size() - 1, padding, ' ');
    ZipWriter zip;
    // A fixed time keeps the entries independent of the clock.
    const std::time_t when = 1'800'000'000;
    // Each ByteView looks into a temporary that lives until the end of its statement, so the view
    // must not be used after add() returns.
    zip.add("mimetype", ByteView(bytesOf("application/vnd.quillmarsh.design+zip")), false, when);
    zip.add("meta.json", ByteView(bytesOf(metaJson(design))), true, when);
    zip.add("design.json", ByteView(bytesOf(json)), true, when);
    // Brackets around nothing but spaces are still valid JSON, an empty list. With a size of 0 the
    // entry is left out.
    if (historyBytes > 0)
        zip.add("history.json", ByteView(bytesOf("[" + std::string(historyBytes, ' ') + "]")), true, when);
    const Bytes data = zip.finish();
    // The name is fixed for each benchmark, so a file left by an interrupted run is overwritten.
    // readAndGenerate() deletes it at the end.
    const auto file = std::filesystem::temp_directory_path() / ("qm-bench-hostile-" + name + ".qmdesign");
    FILE* out = std::fopen(file.c_str(), "wb");
    std::fwrite(data.data(), 1, data.size(), out);
    std::fclose(out);
    return file;
}

// Reads the package for export and generates its stitches, as `quillmarsh convert` does;
// reports whether it was refused, and the package size.
void readAndGenerate(benchmark::State& state, const std::filesystem::path& file)
{
    bool refused = false;
    for (auto _ : state) {
        // Reading and generating share one try, so an Error from either counts as a refusal and
        // the time up to it is still measured. Exceptions of other types are not caught here.
        try {
            const Design design = DesignFileReader::design(file, CodecRegistry::standard());
            benchmark::DoNotOptimize(generateDetailedSequence(design, GenerationContext{}).sequence);
        } catch (const Error&) {
            refused = true;
        }
    }
    // One refused pass is enough to report 1. The size has to be taken before the file is removed.
    state.counters["refused"] = refused ? 1 : 0;
    state.counters["packageKB"] = static_cast<double>(std::filesystem::file_size(file)) / 1e3;
    std::filesystem::remove(file);
}

void BM_HostileSpaces250MB(benchmark::State& state)
{
    // The package is written while the arguments are evaluated, before the timed loop. The design
    // itself is one run of two points, so the bulk is in the spaces.
    readAndGenerate(state, writePackage("spaces", runsDesign(1, 2), 250'000'000, 0));
}
BENCHMARK(BM_HostileSpaces250MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HostileHistory250MB(benchmark::State& state)
{
    // The same tiny design, with the bulk moved to history.json.
    readAndGenerate(state, writePackage("history", runsDesign(1, 2), 0, 250'000'000));
}
BENCHMARK(BM_HostileHistory250MB)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HostileTwoMillionPoints(benchmark::State& state)
{
    // All points belong to one object: 2,000 rows of 1,000.
    readAndGenerate(state, writePackage("points", runsDesign(1, 2'000'000), 0, 0));
}
BENCHMARK(BM_HostileTwoMillionPoints)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_HostileTwoHundredThousandObjects(benchmark::State& state)
{
    // The opposite shape: 400,000 points in all, but each pair with its own object, id and
    // parameters. The last object starts in row 499, at y = 249.5.
    readAndGenerate(state, writePackage("objects", runsDesign(200'000, 2), 0, 0));
}
BENCHMARK(BM_HostileTwoHundredThousandObjects)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
