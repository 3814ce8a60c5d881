// Library speed: folder scans (cold and unchanged), a filtered text query over a large
// catalogue, writing and first listing 100,000 designs, and near-duplicate grouping.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <thread>

#include <unistd.h>

#include "Engine/Formats/CodecRegistry.h"
#include "Library/LibraryScanner.h"
#include "Library/LibraryStore.h"
#include "Library/LibraryStoreSql.h"
#include "Library/PerceptualHash.h"

using namespace qm;

namespace {

// Writes three blocks of 2,000 random stitches, with coordinates from 0 to 899, through the
// registry's dst codec. The seed alone decides the points, so different seeds serve as different
// designs. The result is a string so that designFolder can append a suffix to it.
std::string dstBytes(int seed)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(200, 30, 30)}, ColorStop{RGB(20, 120, 40)}, ColorStop{RGB(20, 20, 160)}};
    std::mt19937 random(static_cast<unsigned>(seed));
    for (int b = 0; b < 3; ++b) {
        StitchBlock block(b);
        for (int i = 0; i < 2000; ++i)
            block.append(Stitch(Stitch::Kind::stitch, Point(static_cast<int>(random() % 900), static_cast<int>(random() % 900))));
        sequence.blocks.push_back(block);
    }
    const auto data = CodecRegistry::standard().codecForExtension("dst")->write(sequence).data;
    return std::string(data.begin(), data.end());
}

// A folder of 10,000 design files: distinct designs, some copies and some damaged files.
const std::filesystem::path& designFolder()
{
    // The lambda runs once per process, on the first call, and both scan benchmarks then share the
    // folder. They call designFolder before their loops, which keeps the file writing out of the
    // timings.
    static const std::filesystem::path folder = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-library-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable buffer, and the
        // pattern must end in those six characters.
        std::filesystem::path path = ::mkdtemp(pattern.data());
        std::vector<std::string> designs;
        for (int i = 0; i < 50; ++i)
            designs.push_back(dstBytes(i));
        // Files 20 and 70 both hold design 20 with no suffix and are exact copies, while 21 and 71
        // share design 21 but end in different digits. Exact copies therefore come from five
        // designs only: 0, 10, 20, 30 and 40.
        for (int i = 0; i < 10'000; ++i) {
            std::string bytes = designs[static_cast<std::size_t>(i % 50)];
            if (i % 10 != 0) // most files differ in a trailing byte, one in ten is an exact copy
                bytes += std::to_string(i);
            // This comes last because it overrides the choices above: 104 files are damaged, among
            // them 11, such as 0 and 970, that would have been exact copies.
            if (i % 97 == 0)
                bytes = "damaged";
            const auto sub = path / ("folder" + std::to_string(i % 20));
            // Repeated for each file; an existing directory is not an error. The 20 folders get
            // 500 files each.
            std::filesystem::create_directories(sub);
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the next one starts.
            std::ofstream(sub / ("design" + std::to_string(i) + ".dst"), std::ios::binary) << bytes;
        }
        return path;
    }();
    return folder;
}

// Cold means a new store in each round, with no records from an earlier scan. The operating
// system's file cache is not cleared.
void BM_ScanCold(benchmark::State& state)
{
    const auto& folder = designFolder();
    for (auto _ : state) {
        LibraryStore store;
        // hardware_concurrency may return 0 when the number is unknown; max turns that, or a
        // single core, into 2. The literal is unsigned to match its type.
        LibraryScanner scanner(store, CodecRegistry::standard(),
                               static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
        const auto report = scanner.addRoot(folder);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
// A fixed iteration count replaces the library's own choice, which bounds the run time of this
// slow case.
BENCHMARK(BM_ScanCold)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ScanUnchanged(benchmark::State& state)
{
    const auto& folder = designFolder();
    LibraryStore store;
    LibraryScanner scanner(store, CodecRegistry::standard(),
                           static_cast<int>(std::max(2u, std::thread::hardware_concurrency())));
    // This untimed first scan fills the store and supplies the root's ID. The files stay as they
    // are afterwards, so each timed scan meets a folder it has already recorded.
    const auto first = scanner.addRoot(folder);
    for (auto _ : state) {
        const auto report = scanner.scan(first.rootID);
        benchmark::DoNotOptimize(report);
    }
    state.SetItemsProcessed(state.iterations() * 10'000);
}
BENCHMARK(BM_ScanUnchanged)->Unit(benchmark::kMillisecond)->Iterations(5);

LibraryStore& largeCatalogue()
{
    // Built on first use and kept for the process. The lambda returns a named local, so
    // LibraryStore has to stay movable.
    static LibraryStore store = [] {
        LibraryStore s;
        std::mt19937_64 random(11);
        const char* words[] = {"rose", "tulip", "heart", "star", "anchor", "lace", "leaf", "bird", "cat", "owl"};
        std::vector<DesignRecord> records;
        for (int i = 0; i < 100'000; ++i) {
            DesignRecord r;
            r.path = "/designs/" + std::to_string(i);
            r.bookmark = {1};
            // With two independent picks from ten words, about 19 names in 100 contain a given
            // word such as "rose": 1 - 0.9 × 0.9.
            r.fileName = std::string(words[random() % 10]) + "-" + words[random() % 10] + std::to_string(i) + ".dst";
            r.contentHash = std::to_string(i);
            r.fileSize = 1000;
            r.formatID = i % 3 == 0 ? "pes" : "dst";
            r.stitchCount = static_cast<std::int64_t>(random() % 50'000);
            r.colorCount = static_cast<std::int64_t>(random() % 12);
            r.widthMM = static_cast<double>(random() % 300);
            r.heightMM = static_cast<double>(random() % 300);
            r.rating = static_cast<std::int64_t>(random() % 6);
            r.notes = i % 5 == 0 ? "for the spring market" : "";
            records.push_back(r);
            // Records are saved only when a batch is full, so the total must be a multiple of
            // 5,000. Here 20 batches cover all 100,000; with 102,000 the last 2,000 would never be
            // stored.
            if (records.size() == 5000) {
                s.upsert(records);
                records.clear();
            }
        }
        return s;
    }();
    return store;
}

void BM_TextQueryWithTwoFilters(benchmark::State& state)
{
    // Fetched before the loop so that building the catalogue is not timed.
    auto& store = largeCatalogue();
    LibraryQuery query;
    query.text = "rose";
    // Two thirds of the records are dst, and about half have a rating from 3 to 5, so both filters
    // have much to reject.
    query.formats = {"dst"};
    query.minRating = 3;
    for (auto _ : state) {
        auto designs = store.designs(query, LibraryStore::SortField::name, true);
        benchmark::DoNotOptimize(designs);
    }
}
BENCHMARK(BM_TextQueryWithTwoFilters)->Unit(benchmark::kMillisecond);

// 100,000 designs as a library's records of new files: a path, a file name and a content each.
std::vector<DesignRecord> newDesigns()
{
    std::vector<DesignRecord> records;
    records.reserve(100'000);
    // Read once, so that the records share one modification time and their added dates step back
    // by exactly one second.
    const Date now = Date::now();
    for (int i = 0; i < 100'000; ++i) {
        DesignRecord r;
        r.path = "/home/user/designs/folder" + std::to_string(i % 100) + "/design" + std::to_string(i) + ".pes";
        r.bookmark = {1, 2, 3};
        r.fileName = "design" + std::to_string(i) + ".pes";
        // Spreads the numbers without repeats: 100,003 is prime and larger than the record count,
        // so each i gives its own value. For example, 12 gives 95,028 and 13 gives 2,944. The
        // largest product, about 792 million, still fits a 32-bit int.
        r.contentHash = "content-" + std::to_string(i * 7919 % 100'003);
        r.fileSize = 4000 + i % 1000;
        r.formatID = i % 3 == 0 ? "pes" : "dst";
        r.stitchCount = (37 * i) % 60'000 + 500;
        r.colorCount = i % 9 + 1;
        r.widthMM = static_cast<double>(i % 180 + 20);
        r.heightMM = static_cast<double>((7 * i) % 180 + 20);
        r.dateAdded = Date{now.millisecondsSince1970 - i * 1000};
        r.dateModified = now;
        r.lastSeenAt = now;
        records.push_back(std::move(r));
    }
    return records;
}

// A first scan's writes to an empty library: 100,000 new designs in the scanner's batches.
void BM_UpsertNewDesigns(benchmark::State& state)
{
    const auto records = newDesigns();
    for (auto _ : state) {
        state.PauseTiming();
        // Held by pointer so that the store can be destroyed while the clock is stopped; a plain
        // local would be destroyed after ResumeTiming and counted.
        auto store = std::make_unique<LibraryStore>();
        state.ResumeTiming();
        // The copy of each chunk into its own vector is part of the measured time.
        sql::forEachChunk(records, LibraryStore::chunkSize, [&](auto first, auto last) {
            benchmark::DoNotOptimize(store->upsert(std::vector<DesignRecord>(first, last)));
        });
        state.PauseTiming();
        store.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_UpsertNewDesigns)->Unit(benchmark::kMillisecond)->Iterations(3);

// Opening a library file of 100,000 designs and reading its first list, sorted by name.
void BM_FirstListOfLibraryFile(benchmark::State& state)
{
    static const std::filesystem::path file = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-bench-store-XXXXXX").string();
        const std::filesystem::path folder = ::mkdtemp(pattern.data());
        const auto path = folder / "library.sqlite";
        // This store is destroyed when the lambda returns, before the loop opens the same file.
        LibraryStore store(path);
        const auto records = newDesigns();
        sql::forEachChunk(records, 5000, [&](auto first, auto last) { store.upsert(std::vector<DesignRecord>(first, last)); });
        return path;
    }();
    for (auto _ : state) {
        // Opening and closing the store are timed along with the listing, since each round starts
        // from the file.
        LibraryStore store(file);
        const auto designs = store.designList(LibraryQuery(), LibraryStore::SortField::name, true);
        if (designs->size() != 100'000)
            state.SkipWithError("the list is incomplete");
    }
}
BENCHMARK(BM_FirstListOfLibraryFile)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_NearDuplicateGrouping(benchmark::State& state)
{
    // Independent 64-bit hashes differ in 32 bits on average, so near pairs are very rare and
    // grouping finds little to join.
    std::mt19937_64 random(3);
    std::vector<PerceptualHash::Entry> entries;
    for (std::int64_t i = 0; i < 100'000; ++i)
        entries.emplace_back(i, random());
    for (auto _ : state) {
        auto groups = PerceptualHash::groups(entries, 4, {});
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_NearDuplicateGrouping)->Unit(benchmark::kMillisecond);

// 100,000 hashes in 2,000 families of near copies (up to 3 bits from the family's hash),
// many of them equal: large buckets and many joins.
void BM_NearDuplicateGroupingFamilies(benchmark::State& state)
{
    std::mt19937_64 random(5);
    std::vector<std::uint64_t> families(2000);
    for (auto& family : families)
        family = random();
    std::vector<PerceptualHash::Entry> entries;
    for (std::int64_t i = 0; i < 100'000; ++i) {
        std::uint64_t hash = families[random() % families.size()];
        // Zero to three flips, so about a quarter of the hashes equal their family's. Repeating a
        // bit undoes it: two flips of bit 5 restore the hash. Two members can differ in up to 6
        // bits, three changed in each.
        for (int flips = static_cast<int>(random() % 4); flips > 0; --flips)
            hash ^= 1ULL << (random() % 64);
        entries.emplace_back(i, hash);
    }
    for (auto _ : state) {
        auto groups = PerceptualHash::groups(entries, 4, {});
        benchmark::DoNotOptimize(groups);
    }
    state.SetItemsProcessed(state.iterations() * 100'000);
}
BENCHMARK(BM_NearDuplicateGroupingFamilies)->Unit(benchmark::kMillisecond);

} // namespace
