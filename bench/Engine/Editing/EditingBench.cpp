/*
 * Times editing operations on generated designs: undo and redo, scaling a selection by dragging,
 * sizing undo steps and suggesting a sequence. Small builders produce a repeatable grid of runs,
 * and the drag and undo-size benchmarks add one very large stitch block behind it. Inputs are
 * built ahead of the timed loops, so their cost stays out of the results.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <set>

#include "Engine/Editing/SelectionDragSession.h"
#include "Engine/Editing/SelectionHandles.h"
#include "Engine/Editing/SequenceOptimizer.h"
#include "Engine/Editing/UndoStack.h"

using namespace qm;

namespace {

// Spreads n over the last eight bytes, highest byte first, so different numbers give different ids
// and a benchmark can name an object again by its number. For 9000 (0x2328), bytes 14 and 15
// become 0x23 and 0x28.
Uuid numbered(std::uint64_t n)
{
    Uuid id;
    for (int i = 0; i < 8; ++i)
        id.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    id.bytes[0] = 0xB2;
    return id;
}

// With the default 40 points a run is 19.5 wide and stays within 3 of y, so neighbours on the 30
// by 15 grid of designOf do not overlap.
DesignObject run(std::uint64_t n, double x, double y, std::int64_t color, int points = 40)
{
    Polyline path;
    for (int i = 0; i < points; ++i)
        path.points.push_back(FPoint{x + i * 0.5, y + std::sin(i * 0.4) * 3});
    return RunObject(ObjectBase(numbered(n), "Run " + std::to_string(n), color, Provenance::authored, true, false),
                     path, RunParameters());
}

Design designOf(int count, int colors)
{
    Design design;
    // The red value wraps at 256: with eight colours the last one is 7 * 40 = 280, stored as 24,
    // which still differs from the others.
    for (int c = 0; c < colors; ++c)
        design.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(c * 40), 80, 120)});
    // Rows hold 25 runs. With six colours, i = 26 gets id 27, position (30, 15) and colour 2. The
    // modulo needs colors to be above zero.
    for (int i = 0; i < count; ++i)
        design.objects.push_back(run(static_cast<std::uint64_t>(i + 1), (i % 25) * 30.0, (i / 25) * 15.0, i % colors));
    return design;
}

// Undo and redo of one object replacement in a 500-object design.
void UndoRedo500(benchmark::State& state)
{
    Design design = designOf(500, 6);
    UndoStack stack;
    DesignObject changed = design.objects[250];
    changed.modifyBase([](ObjectBase& b) { b.name = "changed"; });
    // Performed once before timing, so that the stack holds a step for the loop to undo.
    stack.perform(DesignCommand::ReplaceObject{changed.id(), changed}, "Edit", design);
    for (auto _ : state) {
        // The pair ends where it began, with the change applied, so every iteration starts from
        // the same state.
        stack.undo(design);
        stack.redo(design);
    }
    benchmark::DoNotOptimize(design);
}
BENCHMARK(UndoRedo500)->Unit(benchmark::kMicrosecond);

// 50 runs and an imported block of 200,000 stitches, all selected.
Design scaleDragDesign()
{
    Design design = designOf(50, 4);
    ImportedStitchObject imported;
    imported.base = ObjectBase(numbered(9000), "Imported", 0, Provenance::imported, true, false);
    imported.block = StitchBlock(0);
    imported.block.reserve(200'000);
    imported.block.append(Stitch::jumpTo(Point{0, 0}));
    // Fills rows of 400 points, 25 apart, with odd points raised by 3: i = 401 lands on (25, 7).
    // The jump above is record 0, so the block holds 200,000 records in all.
    for (int i = 1; i < 200'000; ++i)
        imported.block.append(Stitch::stitchTo(Point{(i % 400) * 25, (i / 400) * 4 + (i % 2) * 3}));
    design.objects.push_back(imported);
    return design;
}

std::set<Uuid> allIDs(const Design& design)
{
    std::set<Uuid> ids;
    for (const auto& object : design.objects)
        ids.insert(object.id());
    return ids;
}

// One pointer move of a scale drag on that selection: the shown design.
void ScaleDragMove50WithImportedBlock(benchmark::State& state)
{
    const Design design = scaleDragDesign();
    SelectionDragSession session(design, allIDs(design));
    int move = 0;
    for (auto _ : state) {
        // Cycles through 1.01 to 1.20 in steps of 0.01, so consecutive moves never ask for the
        // same scale.
        const double factor = 1.0 + 0.01 * (1 + move++ % 20);
        const Design& shown = session.update(SelectionDrag{SelectionDrag::Scale{factor, factor, FPoint{0, 0}}});
        benchmark::DoNotOptimize(&shown);
    }
}
BENCHMARK(ScaleDragMove50WithImportedBlock)->Unit(benchmark::kMillisecond);

// The end of that drag: the full resize with resampling and advisories.
void ScaleDragCommit50WithImportedBlock(benchmark::State& state)
{
    const Design design = scaleDragDesign();
    const std::set<Uuid> ids = allIDs(design);
    const auto drag = SelectionDrag{SelectionDrag::Scale{1.01, 1.01, FPoint{0, 0}}};
    for (auto _ : state) {
        // A fresh copy per iteration keeps the 1.01 scale from compounding. The copy is part of
        // the measured time.
        Design preview = design;
        auto report = applyDrag(preview, drag, ids);
        benchmark::DoNotOptimize(report);
    }
}
BENCHMARK(ScaleDragCommit50WithImportedBlock)->Unit(benchmark::kMillisecond);

// Measuring the undo step of deleting and of moving the 200,000-stitch block (goal: under 1 ms).
void UndoStepMeasureDeleteImportedBlock(benchmark::State& state)
{
    const Design design = scaleDragDesign();
    const DesignCommand command = DesignCommand::Remove{numbered(9000)};
    // The 50 is the block's index behind the 50 runs, which take 0 to 49. It has to follow the run
    // count in scaleDragDesign.
    const DesignCommand::Inverse inverse = DesignCommand::Inverse::Reinsert{design.objects.back(), 50};
    for (auto _ : state)
        benchmark::DoNotOptimize(UndoStack::estimatedSize(command) + UndoStack::estimatedSize(inverse));
}
BENCHMARK(UndoStepMeasureDeleteImportedBlock)->Unit(benchmark::kMillisecond);

void UndoStepMeasureMoveImportedBlock(benchmark::State& state)
{
    const Design design = scaleDragDesign();
    const DesignObject before = design.objects.back();
    // A reference into before, which must therefore outlive it. The cast holds because
    // scaleDragDesign puts the imported block last.
    const auto& source = *before.as<ImportedStitchObject>();
    StitchBlock moved(source.block.colorIndex);
    for (const Stitch& record : source.block.stitches())
        moved.append(Stitch(record.kind, Point{record.point.x + 50, record.point.y + 50}));
    const DesignObject after = ImportedStitchObject(source.base, moved);
    const DesignCommand command = DesignCommand::ReplaceObject{before.id(), after};
    const DesignCommand::Inverse inverse = DesignCommand::Inverse::RestoreObject{before.id(), before};
    // The command carries the moved block and the inverse the original one, so the sum covers two
    // blocks of 200,000 records.
    for (auto _ : state)
        benchmark::DoNotOptimize(UndoStack::estimatedSize(command) + UndoStack::estimatedSize(inverse));
}
BENCHMARK(UndoStepMeasureMoveImportedBlock)->Unit(benchmark::kMillisecond);

void Optimizer1000(benchmark::State& state)
{
    const Design design = designOf(1000, 8);
    for (auto _ : state) {
        auto proposal = SequenceOptimizer::suggest(design);
        benchmark::DoNotOptimize(proposal);
    }
}
BENCHMARK(Optimizer1000)->Unit(benchmark::kMillisecond);

} // namespace
