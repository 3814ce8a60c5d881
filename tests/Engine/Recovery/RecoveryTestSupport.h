#pragma once

// Helpers for the stitch recovery tests and benchmarks: blocks from millimetre points, authored
// and imported objects, and the round trip of a generated object through a DST file and the
// importer.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "Engine/Document/DesignImporter.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Recovery/StitchRecovery.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/SampleFiles.h"

namespace qm::test {

inline Point tenths(const FPoint& p)
{
    return p.quantized();
}

// A block whose first point is reached by a jump and the others by stitches.
inline StitchBlock blockFromPoints(const std::vector<FPoint>& points, std::int64_t colorIndex = 0)
{
    StitchBlock block(colorIndex);
    for (std::size_t i = 0; i < points.size(); ++i) {
        block.append(Stitch(i == 0 ? Stitch::Kind::jump : Stitch::Kind::stitch, tenths(points[i])));
    }
    return block;
}

// One block of rows, each entered by a jump.
inline StitchBlock blockFromRows(const std::vector<std::vector<FPoint>>& rows, std::int64_t colorIndex = 0)
{
    StitchBlock block(colorIndex);
    for (const auto& row : rows) {
        for (std::size_t i = 0; i < row.size(); ++i) {
            block.append(Stitch(i == 0 ? Stitch::Kind::jump : Stitch::Kind::stitch, tenths(row[i])));
        }
    }
    return block;
}

// The base of an authored object of colour 0, visible and unlocked.
inline ObjectBase authored(std::string name = "object")
{
    return ObjectBase(Uuid::random(), std::move(name), 0, Provenance::authored, true, false);
}

inline Polyline rectangle(double x0, double y0, double x1, double y1)
{
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
}

inline ObjectBase importedBase(std::int64_t colorIndex = 0, std::string name = "Imported")
{
    ObjectBase base(Uuid::random(), std::move(name), colorIndex, Provenance::imported, true, false);
    return base;
}

inline ImportedStitchObject imported(StitchBlock block, std::string name = "Imported")
{
    const std::int64_t colorIndex = block.colorIndex;
    return ImportedStitchObject(importedBase(colorIndex, std::move(name)), std::move(block));
}

// Evenly spaced points from a to b, both included.
inline std::vector<FPoint> line(FPoint a, FPoint b, int segments)
{
    std::vector<FPoint> points;
    for (int i = 0; i <= segments; ++i) {
        const double t = static_cast<double>(i) / segments;
        points.push_back(FPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return points;
}

// A jump-heavy block of `records` records: runs of 1 to `longestRun` stitches, each reached
// by a jump, wandering over a 100 mm field.
inline StitchBlock jumpHeavyBlock(std::int64_t records, std::uint32_t longestRun)
{
    StitchBlock block(0);
    block.reserve(static_cast<std::size_t>(records));
    std::uint32_t state = 99;
    auto next = [&state](std::uint32_t range) {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) % range;
    };
    std::int32_t x = 500, y = 500;
    while (static_cast<std::int64_t>(block.stitches().size()) < records) {
        x = std::clamp<std::int32_t>(x + static_cast<std::int32_t>(next(201)) - 100, 0, 1000);
        y = std::clamp<std::int32_t>(y + static_cast<std::int32_t>(next(201)) - 100, 0, 1000);
        block.append(Stitch::jumpTo(Point(x, y)));
        for (std::uint32_t k = 0, n = 1 + next(longestRun); k < n; ++k) {
            x = std::clamp<std::int32_t>(x + static_cast<std::int32_t>(next(41)) - 20, 0, 1000);
            y = std::clamp<std::int32_t>(y + static_cast<std::int32_t>(next(41)) - 20, 0, 1000);
            block.append(Stitch::stitchTo(Point(x, y)));
        }
    }
    return block;
}

// Blocks written as DST colour blocks, read back and imported: the
// imported stitch objects of the file (one per colour block).
inline std::vector<ImportedStitchObject> throughDST(const std::vector<StitchBlock>& blocks)
{
    StitchSequence sequence;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        sequence.colors.push_back(ColorStop{RGB(static_cast<std::uint8_t>(40 * i), 90, 160), std::nullopt, std::nullopt});
        // A machine file travels to an object's first stitch by jumps, as the design pipeline does.
        StitchBlock block(static_cast<std::int64_t>(i));
        const auto& records = blocks[i].stitches();
        if (!records.empty() && records.front().kind == Stitch::Kind::stitch) {
            block.append(Stitch::jumpTo(records.front().point));
        }
        for (const Stitch& record : records) {
            block.append(record);
        }
        sequence.blocks.push_back(std::move(block));
    }
    const DSTCodec codec;
    const auto written = codec.write(sequence);
    const StitchSequence read = codec.read(ByteView(written.data.data(), written.data.size()));
    const Design design = DesignImporter::design(read, "round trip");
    std::vector<ImportedStitchObject> result;
    for (const DesignObject& object : design.objects) {
        if (const auto* stitches = object.as<ImportedStitchObject>()) {
            result.push_back(*stitches);
        }
    }
    return result;
}

// The original stitches on the left and the recovered objects' stitches shifted to the right.
inline StitchSequence sideBySide(const ImportedStitchObject& original, const StitchRecovery::BlockRecovery& recovery)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(30, 60, 160), std::nullopt, std::nullopt},
                       ColorStop{RGB(200, 40, 40), std::nullopt, std::nullopt}};
    StitchBlock left = original.block;
    left.colorIndex = 0;
    sequence.blocks.push_back(left);
    const Bounds bounds = original.block.bounds();
    const std::int32_t shift = bounds.maxX - bounds.minX + 100;
    StitchBlock right(1);
    for (const DesignObject& object : recovery.objects()) {
        StitchBlock block = object.kind() == DesignObjectKind::importedStitches
                                ? object.as<ImportedStitchObject>()->block
                                : generateStitches(object, GenerationContext::defaultContext());
        bool first = true;
        for (const Stitch& record : block.stitches()) {
            if (!record.movesNeedle()) {
                continue;
            }
            const Point moved(record.point.x + shift, record.point.y);
            right.append(Stitch(first ? Stitch::Kind::jump : record.kind, moved));
            first = false;
        }
    }
    sequence.blocks.push_back(right);
    return sequence;
}

} // namespace qm::test
