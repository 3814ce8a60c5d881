/*
 * Builds model objects and designs in memory for the checks to work on. The object builders get
 * their shared part from makeBase, and makeDesign then moves the finished objects into a design.
 * Outlines, rails and paths are in millimetres, while stitch records count tenths, so 160 in a
 * record is 16 mm.
 */
#pragma once

// Small fixtures shared by the production tests: objects and designs in a few lines.

#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::productiontest {

// The id is random, so a test must take it from the object it built and cannot hard-code it.
inline ObjectBase makeBase(const std::string& name, std::int64_t colorIndex = 0)
{
    ObjectBase base;
    base.id = Uuid::random();
    base.name = name;
    base.colorIndex = colorIndex;
    return base;
}

inline Polyline rectangle(double minX, double minY, double maxX, double maxY)
{
    // The outline is marked closed, so the first corner is not repeated at the end.
    return Polyline{{{minX, minY}, {maxX, minY}, {maxX, maxY}, {minX, maxY}}, true};
}

inline SatinObject makeSatin(const std::string& name, double x0, double x1, double width, double y = 0,
                             std::int64_t color = 0)
{
    SatinObject satin;
    satin.base = makeBase(name, color);
    // The rails run level and parallel, so the column has one width throughout: x from 0 to 20
    // with width 3 gives 20 mm by 3 mm.
    satin.rails = SatinRails(Polyline{{{x0, y}, {x1, y}}, false}, Polyline{{{x0, y + width}, {x1, y + width}}, false});
    return satin;
}

inline FillObject makeFill(const std::string& name, Polyline outline, std::int64_t color = 0)
{
    FillObject fill;
    fill.base = makeBase(name, color);
    fill.outline = std::move(outline);
    return fill;
}

inline RunObject makeRun(const std::string& name, std::vector<FPoint> points, std::int64_t color = 0)
{
    RunObject run;
    run.base = makeBase(name, color);
    run.path = Polyline{std::move(points), false};
    return run;
}

// Stitch records from (kind, x, y) triples in tenths of a millimetre.
struct R {
    Stitch::Kind kind;
    std::int32_t x;
    std::int32_t y;
};
inline StitchBlock block(std::int64_t color, std::initializer_list<R> records)
{
    StitchBlock result(color);
    for (const auto& r : records)
        result.append(Stitch(r.kind, Point{r.x, r.y}));
    return result;
}

inline ImportedStitchObject makeImported(const std::string& name, StitchBlock stitches)
{
    ImportedStitchObject imported;
    // The colour must be read here, before the block is moved away below.
    imported.base = makeBase(name, stitches.colorIndex);
    imported.base.provenance = Provenance::imported;
    imported.block = std::move(stitches);
    return imported;
}

inline Design makeDesign(std::vector<DesignObject> objects, std::optional<std::string> fabric = std::nullopt)
{
    Design design;
    design.id = Uuid::random();
    design.name = "Test";
    // Three stops give colour indexes 0 to 2 an entry each.
    design.colors = {ColorStop{}, ColorStop{}, ColorStop{}};
    design.objects = std::move(objects);
    design.metadata.fabricPresetID = std::move(fabric);
    return design;
}

constexpr auto S = Stitch::Kind::stitch;
constexpr auto J = Stitch::Kind::jump;
constexpr auto T = Stitch::Kind::trim;

} // namespace qm::productiontest
