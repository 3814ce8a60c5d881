#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Model/Design.h"
#include "Engine/Model/RunObject.h"

namespace qm::test {

// A deterministic id: the number in the last twelve hex digits.
inline Uuid numberedID(std::uint64_t n)
{
    Uuid id;
    for (int i = 0; i < 8; ++i)
        id.bytes[15 - i] = static_cast<std::uint8_t>(n >> (8 * i));
    id.bytes[0] = 0xA1;
    return id;
}

// A straight two-point run from (x, 0) to (x + 10, 5).
inline DesignObject makeRun(std::uint64_t n, double x = 0, std::int64_t colorIndex = 0)
{
    ObjectBase base(numberedID(n), "Run " + std::to_string(n), colorIndex, Provenance::authored, true, false);
    Polyline path{{FPoint{x, 0}, FPoint{x + 10, 5}}, false};
    return RunObject(base, path, RunParameters());
}

// A design with `count` runs numbered 1…count and a two-colour palette.
inline Design makeDesign(int count)
{
    Design design;
    design.id = numberedID(9999);
    design.name = "Test";
    design.colors = {ColorStop{RGB(200, 10, 10)}, ColorStop{RGB(10, 10, 200)}};
    for (int i = 1; i <= count; ++i)
        design.objects.push_back(makeRun(static_cast<std::uint64_t>(i), i * 12.0, i % 2));
    return design;
}

inline ArtworkLayer makeLayer(std::uint64_t n, std::string assetPath)
{
    return ArtworkLayer(numberedID(n), std::move(assetPath), "Layer", 100, 50);
}

} // namespace qm::test
