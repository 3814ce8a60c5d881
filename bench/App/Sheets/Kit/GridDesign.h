/*
 * Builds the same layout of stitch objects on each call, while the object ids are drawn afresh.
 * gridDesign() lays down three colour stops, then gives each number a grid cell and a kind, with
 * gridBase() supplying the part common to all kinds. Both functions take n % 3, so kind and colour
 * go together: runs use stop 0, satins stop 1 and fills stop 2.
 */
#pragma once

// The design the sheet benchmarks work on.

#include <string>

#include "Engine/Model/Design.h"

namespace qm::bench {

inline ObjectBase gridBase(int n, const char* kind)
{
    // The colour index runs from 0 to 2, so the design needs at least three colour stops.
    return ObjectBase(Uuid::random(), std::string(kind) + " " + std::to_string(n), n % 3, Provenance::authored, true,
                      false);
}

// 500 objects on a 25 × 20 grid: runs, satins and small fills in turn.
inline Design gridDesign()
{
    Design design;
    design.name = "Bench";
    for (const RGB& rgb : {RGB(30, 58, 138), RGB(200, 30, 30), RGB(20, 160, 60)})
        design.colors.push_back(ColorStop{rgb});
    for (int n = 0; n < 500; ++n) {
        // Integer division picks the row. Object 250 lands at (0, 80) and, as 250 % 3 is 1, is a
        // satin. Shapes reach at most 6 into a cell of 8.
        const double x = (n % 25) * 8.0, y = (n / 25) * 8.0;
        switch (n % 3) {
        case 0:
            design.objects.emplace_back(RunObject(gridBase(n, "Run"), Polyline{{{x, y}, {x + 6, y + 6}}, false},
                                                  RunParameters(2.5, 1, false, false, 1.0)));
            break;
        case 1:
            design.objects.emplace_back(SatinObject(
                gridBase(n, "Satin"),
                SatinRails(Polyline{{{x, y}, {x, y + 6}}, false}, Polyline{{{x + 3, y}, {x + 3, y + 6}}, false}),
                SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0)));
            break;
        default:
            design.objects.emplace_back(FillObject(
                gridBase(n, "Fill"), Polyline{{{x, y}, {x + 6, y}, {x + 6, y + 6}, {x, y + 6}}, true}, {}, FillParameters()));
            break;
        }
    }
    return design;
}

} // namespace qm::bench
