// Stitch recovery benchmarks: a 20,000-stitch imported block, a 200,000-stitch design, how
// quickly a cancelled recovery returns, and the share of the golden designs' objects that
// come back as editable objects of their own kind after a round trip through DST.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/DesignJson.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "tests/Engine/Recovery/RecoveryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Generated fills, satins and runs of one colour, joined by trims, until `target` stitches.
StitchBlock mixedBlock(std::int64_t target, int seed)
{
    StitchBlock block(0);
    // The seed is the number of the first object, so it decides the kind, place and angle the
    // block begins with; blocks with neighbouring seeds share most of their objects.
    int index = seed;
    // The count is checked only between objects, so the block ends at or somewhat above `target`,
    // always with a whole object.
    while (block.stitchCount() < target) {
        // Places repeat after 36 objects on a 6 × 6 grid. Object 36 lies on object 0 and is a fill
        // as well, but at 72° instead of 0°.
        const double x = (index % 6) * 40.0;
        const double y = ((index / 6) % 6) * 35.0;
        std::optional<DesignObject> object;
        switch (index % 3) {
        case 0: {
            FillParameters parameters;
            // The angle changes from fill to fill: object 3 gets 111°, object 6 gets 222 - 180 =
            // 42°.
            parameters.angle = (index * 37) % 180;
            parameters.spacing = 0.45;
            parameters.underlay = Underlay({}, 2.0, 0.3);
            object = DesignObject(FillObject(authored(), rectangle(x, y, x + 30, y + 25), {}, parameters));
            break;
        }
        case 1: {
            SatinParameters parameters;
            parameters.underlay = Underlay({UnderlayKind::centerRun}, 2.0, 0.3);
            object = DesignObject(SatinObject(authored(),
                                              SatinRails(Polyline{{{x, y}, {x + 30, y + 10}}, false},
                                                         Polyline{{{x, y + 4}, {x + 30, y + 14}}, false}),
                                              parameters));
            break;
        }
        default:
            object = DesignObject(RunObject(authored(), Polyline{{{x, y}, {x + 15, y + 20}, {x + 30, y}}, false},
                                            RunParameters(2.5, 1, false, false, 1.0)));
            break;
        }
        const StitchBlock part = generateStitches(*object, GenerationContext::defaultContext());
        // The trim goes between objects only, never before the first, so the block does not open
        // with one.
        if (!block.isEmpty()) {
            block.append(Stitch::trim);
        }
        // Copies every record and not just the stitches, so whatever else the generator put
        // between them is kept.
        for (const Stitch& record : part.stitches()) {
            block.append(record);
        }
        ++index;
    }
    return block;
}

void BM_RecoverImportedBlock(benchmark::State& state)
{
    // Static, because the library may call this function several times while it settles the number
    // of iterations; generating the block and sending it through DST then happens once.
    static const std::vector<ImportedStitchObject> objects = throughDST({mixedBlock(20'000, 0)});
    for (auto _ : state) {
        benchmark::DoNotOptimize(StitchRecovery::recover(objects.front()));
    }
    state.counters["stitches"] = static_cast<double>(objects.front().block.stitchCount());
}
BENCHMARK(BM_RecoverImportedBlock)->Unit(benchmark::kMillisecond);

void BM_RecoverDesign(benchmark::State& state)
{
    static const std::vector<ImportedStitchObject> objects = [] {
        std::vector<StitchBlock> blocks;
        // Ten blocks of at least 20,000 stitches each, started from seeds 0 to 9 so that no two
        // begin with the same object.
        for (int colour = 0; colour < 10; ++colour) {
            blocks.push_back(mixedBlock(20'000, colour));
        }
        return throughDST(blocks);
    }();
    // Counted after the trip through DST, so the counter shows what recovery is really given, not
    // the target of the builder.
    std::int64_t stitches = 0;
    for (const auto& object : objects) {
        stitches += object.block.stitchCount();
    }
    for (auto _ : state) {
        for (const auto& object : objects) {
            benchmark::DoNotOptimize(StitchRecovery::recover(object));
        }
    }
    state.counters["stitches"] = static_cast<double>(stitches);
}
BENCHMARK(BM_RecoverDesign)->Unit(benchmark::kMillisecond);

// Runs of up to state.range(0) stitches (1: a jump after every stitch).
void BM_RecoverJumpHeavyBlock(benchmark::State& state)
{
    // Built anew on each call and not kept static, since the block depends on the argument.
    const ImportedStitchObject object =
        imported(jumpHeavyBlock(195'000, static_cast<std::uint32_t>(state.range(0))), "Jumps");
    for (auto _ : state) {
        benchmark::DoNotOptimize(StitchRecovery::recover(object));
    }
    // Counts all records, jumps included, unlike the stitch counters of the benchmarks above.
    state.counters["records"] = static_cast<double>(object.block.stitches().size());
}
BENCHMARK(BM_RecoverJumpHeavyBlock)->Arg(1)->Arg(3)->Arg(12)->Unit(benchmark::kMillisecond);

// Milliseconds from the stop request to the return of a recovery running on another thread,
// stopped 5 ms after it starts.
void cancelRecovery(benchmark::State& state, const ImportedStitchObject& object)
{
    double worst = 0;
    for (auto _ : state) {
        // A stop source cannot be reset once stop is requested, so each iteration needs its own.
        std::stop_source source;
        std::atomic<bool> done{false};
        // Written by the worker and read here after the join, which orders the two. It is declared
        // before the thread, so it outlives the lambda that refers to it.
        std::chrono::steady_clock::time_point finished;
        std::jthread worker([&] {
            // `recover` takes no token; the scope supplies it, so it has to be opened on the
            // worker's thread and stay open around the call.
            CancellationScope scope(source.get_token());
            benchmark::DoNotOptimize(StitchRecovery::recover(object));
            finished = std::chrono::steady_clock::now();
            done = true;
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Taken just before the request, so the measured time includes the request itself.
        const auto requested = std::chrono::steady_clock::now();
        source.request_stop();
        worker.join();
        // Negative if the recovery had already finished within the 5 ms; such a pass is reported
        // as 0 below and cannot raise `worst`.
        const double ms = std::chrono::duration<double, std::milli>(finished - requested).count();
        worst = std::max(worst, ms);
        // The library expects seconds, so 7 ms is passed as 0.007.
        state.SetIterationTime(std::max(ms, 0.0) / 1000.0);
    }
    state.counters["worstMs"] = worst;
}

void BM_CancelRecovery(benchmark::State& state)
{
    static const std::vector<ImportedStitchObject> objects = throughDST({mixedBlock(20'000, 1)});
    cancelRecovery(state, objects.front());
}
// Manual time leaves the thread's start and the 5 ms sleep out of the result. The fixed ten
// iterations matter too: judged by these short times, the library would choose many more, each
// costing the full wait.
BENCHMARK(BM_CancelRecovery)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// The same on 195,000 jump-heavy records and on one curve of 200,000 stitches.
void BM_CancelLargeRecovery(benchmark::State& state)
{
    // Both inputs are built on the first call, whichever argument it has, and are then shared by
    // the two cases.
    static const ImportedStitchObject jumps = imported(jumpHeavyBlock(195'000, 3), "Jumps");
    static const ImportedStitchObject curve = [] {
        StitchBlock block(0);
        // The differing frequencies and the slow drift in x keep the curve from simply retracing
        // itself. Steps are under one unit, so after the cast to whole numbers many neighbouring
        // stitches fall on the same point.
        for (int i = 0; i < 200'000; ++i)
            block.append(Stitch::stitchTo(Point(static_cast<std::int32_t>(500 + 400 * std::cos(i * 0.0013) + i * 0.002),
                                                static_cast<std::int32_t>(500 + 400 * std::sin(i * 0.0011)))));
        return imported(block, "Curve");
    }();
    cancelRecovery(state, state.range(0) == 0 ? jumps : curve);
}
BENCHMARK(BM_CancelLargeRecovery)->Arg(0)->Arg(1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);


std::string readWhole(const std::filesystem::path& path)
{
    // Binary mode keeps the bytes as they are on disk. A file that cannot be opened gives an empty
    // string, not an exception.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Tallies that narrow step by step: `whole` is at most `sameKind`, which is at most `anyPiece`,
// which is at most `objects`.
struct GoldenFigures {
    int objects = 0;
    int sameKind = 0;
    int whole = 0;
    int anyPiece = 0;
};

// Every run, satin and fill of the golden designs, generated alone, through DST and recovered.
GoldenFigures goldenFigures()
{
    GoldenFigures figures;
    const auto folder = std::filesystem::path(QM_SOURCE_DIR) / "tests" / "data" / "generation" / "golden";
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The ending has 12 characters. The length is tested first because size() - 12 would wrap
        // round for a shorter name and make substr throw.
        if (name.size() < 12 || name.substr(name.size() - 12) != ".design.json") {
            continue;
        }
        const Design design = readDesignJson(readWhole(entry.path())).design;
        for (const DesignObject& source : design.objects) {
            const auto kind = source.kind();
            if (kind != DesignObjectKind::run && kind != DesignObjectKind::satin && kind != DesignObjectKind::fill) {
                continue;
            }
            StitchBlock generated;
            try {
                generated = generateStitches(source, GenerationContext::defaultContext());
            } catch (const std::exception&) {
                // An object that cannot be generated, or gives no stitches, is left out before it
                // is counted and so does not lower the fractions.
                continue;
            }
            if (generated.stitchCount() == 0) {
                continue;
            }
            // Counted before the trip through DST, so anything lost from here on weighs against
            // recovery.
            ++figures.objects;
            const auto imported = throughDST({generated});
            if (imported.empty()) {
                continue;
            }
            std::optional<StitchRecovery::BlockRecovery> result;
            try {
                result = StitchRecovery::recover(imported.front());
            } catch (const std::exception&) {
            }
            // Also reached when `recover` threw, since the exception leaves the result empty; both
            // count as not recovered.
            if (!result) {
                continue;
            }
            ++figures.anyPiece;
            bool same = false;
            for (const auto& piece : result->pieces) {
                // One piece of the source's kind is enough, however many others there are; a piece
                // may have no proposal at all.
                if (piece.proposal() && piece.proposal()->object.kind() == kind) {
                    same = true;
                }
            }
            figures.sameKind += same ? 1 : 0;
            // Only a single piece of the right kind counts as whole. A satin that comes back as a
            // satin and a run adds to `sameKind` but not here.
            figures.whole += (same && result->pieces.size() == 1) ? 1 : 0;
        }
    }
    return figures;
}

void BM_GoldenDesignRecovery(benchmark::State& state)
{
    GoldenFigures figures;
    for (auto _ : state) {
        figures = goldenFigures();
    }
    // At least 1, so that a folder without usable objects gives fractions of 0 instead of dividing
    // by zero. Being a double, it also keeps the divisions below from being cut to whole numbers.
    const double total = std::max(figures.objects, 1);
    state.counters["objects"] = figures.objects;
    state.counters["sameKindFraction"] = figures.sameKind / total;
    state.counters["wholeFraction"] = figures.whole / total;
    state.counters["anyPieceFraction"] = figures.anyPiece / total;
    std::printf("Golden designs: %d of %d run, satin and fill objects recovered as their own kind (%d as one "
                "piece, %d with any recovered piece)\n",
                figures.sameKind, figures.objects, figures.whole, figures.anyPiece);
}
// The shares are the point here, not the time, so one pass over the golden designs is enough.
BENCHMARK(BM_GoldenDesignRecovery)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
