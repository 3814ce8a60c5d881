// Speed goals: lint of a 500-object design (< 50 ms), density of a 200,000-stitch design
// (< 20 ms full, < 2 ms after one object changed), hoop split of a 300 × 300 mm design into
// a 2 × 2 grid (< 100 ms).
#include <benchmark/benchmark.h>

#include "Engine/Model/Design.h"
#include "Engine/Production/Checks/DensityGrid.h"
#include "Engine/Production/Checks/QualityLint.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"

using namespace qm;

namespace {

// Sets only the id, name and colour; the other fields keep their defaults, so densityDesign has to
// set the imported provenance itself.
ObjectBase base(const std::string& name, std::int64_t color)
{
    ObjectBase b;
    b.id = Uuid::random();
    b.name = name;
    b.colorIndex = color;
    return b;
}

Polyline rectangle(double x0, double y0, double x1, double y1)
{
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
}

// 500 objects on a 25 × 20 grid: satins, small fills and runs, three colours.
Design lintDesign()
{
    Design design;
    design.id = Uuid::random();
    // One stop for each colour index used below, 0 to 2.
    design.colors = {ColorStop{}, ColorStop{}, ColorStop{}};
    for (int i = 0; i < 500; ++i) {
        // Cells are 12 mm apart and shapes at most 8 mm wide, so neighbours never overlap. Object
        // 27 is a satin (27 % 3 = 0) at x = 24, y = 12.
        double x = (i % 25) * 12.0, y = (i / 25) * 12.0;
        switch (i % 3) {
        case 0: {
            SatinObject satin;
            satin.base = base("Satin", 0);
            satin.rails = SatinRails(Polyline{{{x, y}, {x + 8, y}}, false}, Polyline{{{x, y + 3}, {x + 8, y + 3}}, false});
            design.objects.emplace_back(satin);
            break;
        }
        case 1: {
            FillObject fill;
            fill.base = base("Fill", 1);
            fill.outline = rectangle(x, y, x + 8, y + 8);
            design.objects.emplace_back(fill);
            break;
        }
        default: {
            RunObject run;
            run.base = base("Run", 2);
            run.path = Polyline{{{x, y}, {x + 8, y + 8}, {x, y + 8}}, false};
            design.objects.emplace_back(run);
        }
        }
    }
    return design;
}

// Imported stitch blocks: 100 objects of 2,000 stitches each.
Design densityDesign()
{
    Design design;
    design.id = Uuid::random();
    design.colors = {ColorStop{}};
    for (int object = 0; object < 100; ++object) {
        StitchBlock block(0);
        // In tenths of a millimetre, each block swings 25 mm from side to side and moves up 0.1 mm
        // after every eight stitches, ending about 25 mm high. Blocks are 30 mm apart, so they do
        // not touch, and the needle points pile up along two edges of each.
        for (int i = 0; i < 2000; ++i)
            block.append(Stitch::stitchTo(Point{(object % 10) * 300 + (i % 2) * 250, (object / 10) * 300 + i / 8}));
        ImportedStitchObject imported(base("Block", 0), block);
        imported.base.provenance = Provenance::imported;
        design.objects.emplace_back(imported);
    }
    return design;
}

void BM_QualityLint500Objects(benchmark::State& state)
{
    Design design = lintDesign();
    for (auto _ : state)
        benchmark::DoNotOptimize(QualityLint::inspect(design));
}
BENCHMARK(BM_QualityLint500Objects)->Unit(benchmark::kMillisecond);

void BM_DensityFull200kStitches(benchmark::State& state)
{
    Design design = densityDesign();
    for (auto _ : state) {
        // A new accumulator in every iteration, so that nothing kept from an earlier analysis can
        // shorten the full one.
        DensityAccumulator accumulator;
        benchmark::DoNotOptimize(accumulator.analyze(design, 2));
    }
}
// Real time is used because the library's default CPU time covers only the benchmark's own thread.
BENCHMARK(BM_DensityFull200kStitches)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DensityOneObjectChanged(benchmark::State& state)
{
    Design design = densityDesign();
    DensityAccumulator accumulator;
    // This first analysis fills the accumulator before timing starts, so the loop measures only a
    // repeated analysis of a design it has already seen.
    accumulator.analyze(design, 2);
    int flip = 0;
    for (auto _ : state) {
        // The name alternates between "A" and "B", so object 0 really changes in every iteration
        // while its stitches and the other 99 objects stay the same. A fixed name would change
        // nothing after the first pass.
        design.objects[0].modifyBase([&](ObjectBase& b) { b.name = (++flip % 2) ? "A" : "B"; });
        benchmark::DoNotOptimize(accumulator.analyze(design, 2));
    }
}
BENCHMARK(BM_DensityOneObjectChanged)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_HoopSplit300mmInto2x2(benchmark::State& state)
{
    Design design;
    design.id = Uuid::random();
    design.colors = {ColorStop{}};
    FillObject fill;
    fill.base = base("Field", 0);
    fill.outline = rectangle(0, 0, 300, 300);
    fill.parameters.spacing = 2.0;
    design.objects.emplace_back(fill);
    // One hoop of 160 mm cannot hold the 300 mm field, but two side by side span 320 mm, which is
    // why the split comes to 2 × 2.
    Hoop hoop("Large", 160, 160);
    for (auto _ : state) {
        // Both steps are timed: finding the plan, then preparing the designs from it.
        auto plan = HoopSplitting::autoSplit(design, hoop, 10, false, true);
        benchmark::DoNotOptimize(HoopSplitting::preparedDesigns(design, plan, true));
    }
}
BENCHMARK(BM_HoopSplit300mmInto2x2)->Unit(benchmark::kMillisecond);

} // namespace
