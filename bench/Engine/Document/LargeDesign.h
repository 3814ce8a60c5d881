/*
 * Builds in memory a design that pairs many small objects with one very large one, for benchmarks
 * that need a heavy document without reading a file.
 */
#pragma once

#include "Engine/Model/Design.h"

namespace qm::bench {

// A checkpoint's load: 499 straight runs and one imported block of a million stitches.
inline Design runsAndImportedMillion()
{
    Design design;
    design.id = Uuid::random();
    design.name = "Large";
    design.colors = {ColorStop{RGB(30, 58, 138), "Navy"}, ColorStop{RGB(200, 30, 30), "Red"}};
    for (std::uint64_t i = 0; i < 499; ++i) {
        // Runs stack 100 to a column, 20 long with columns 25 apart: run 250 goes from (50, 50) to
        // (70, 50).
        const double y = static_cast<double>(i % 100);
        const double x = static_cast<double>(i / 100) * 25.0;
        design.objects.push_back(RunObject(ObjectBase(Uuid::random(), "Run", static_cast<std::int64_t>(i % 2),
                                                      Provenance::authored, true, false),
                                           Polyline{{{x, y}, {x + 20, y}}, false},
                                           RunParameters(2.5, 1, false, false, 1.0)));
    }
    std::vector<Stitch> stitches;
    // One more than a million, to hold the opening jump.
    stitches.reserve(1'000'001);
    stitches.push_back(Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i <= 1'000'000; ++i)
        stitches.push_back(Stitch::stitchTo(Point{(i % 1000) * 2, (i / 1000) % 1000}));
    ObjectBase block(Uuid::random(), "Imported", 0, Provenance::imported, true, false);
    design.objects.push_back(ImportedStitchObject(block, StitchBlock(0, stitches)));
    return design;
}

} // namespace qm::bench
