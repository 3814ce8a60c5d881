#pragma once

// A slab serif capital as a serif font converts it at a small size, for the lettering tests
// and benchmarks.

#include <vector>

#include "Engine/Model/DesignObject.h"
#include "Engine/Model/EmbroideryFont.h"

namespace qm::letteringtest {

// A slab serif "H" as a serif font converts it at 10 mm, in the font's order: 1.2 mm stems
// from 1.3 to 8.7 mm high, slab serifs of their own 0.45 mm clear of the stems' ends, each
// with a hairline tip sewn out and back at either end, and the 0.6 mm crossbar last. Fifteen
// pieces.
inline std::vector<EmbroideryFont::Component> slabSerifH()
{
    auto column = [](Polyline left, Polyline right) {
        return SatinObject(ObjectBase(Uuid::random(), "column", 0, Provenance::authored, true, false),
                           SatinRails(std::move(left), std::move(right)), SatinParameters());
    };
    auto tip = [](Polyline path) {
        return RunObject(ObjectBase(Uuid::random(), "hairline", 0, Provenance::authored, true, false),
                         std::move(path), RunParameters(2.0, 2, false, false, 1.0));
    };
    std::vector<EmbroideryFont::Component> out;
    auto serif = [&](double x, double y) {
        out.emplace_back(column({{{x - 0.8, y + 0.4}, {x + 0.8, y + 0.4}}, false},
                                {{{x - 0.8, y - 0.4}, {x + 0.8, y - 0.4}}, false}));
        out.emplace_back(tip({{{x - 0.8, y}, {x - 1.6, y + 0.1}}, false}));
        out.emplace_back(tip({{{x + 0.8, y}, {x + 1.6, y + 0.1}}, false}));
    };
    serif(2.4, -0.45);
    out.emplace_back(column({{{1.8, -1.3}, {1.8, -8.7}}, false}, {{{3.0, -1.3}, {3.0, -8.7}}, false}));
    serif(2.4, -9.55);
    serif(8.0, -9.55);
    out.emplace_back(column({{{8.6, -8.7}, {8.6, -1.3}}, false}, {{{7.4, -8.7}, {7.4, -1.3}}, false}));
    serif(8.0, -0.45);
    out.emplace_back(column({{{7.4, -4.7}, {3.0, -4.7}}, false}, {{{7.4, -5.3}, {3.0, -5.3}}, false}));
    return out;
}

} // namespace qm::letteringtest
