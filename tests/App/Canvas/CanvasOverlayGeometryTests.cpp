/*
 * Checks the geometry drawn over the canvas and the sessions that edit through it, from node
 * markers and drags to outlines, density cells, the marquee, rulers and the four-click curve run.
 * Apart from the tooltip table, the tests work on a CanvasFixture, whose camera turns design
 * millimetres into view points. Results are compared as points, texts and levels, or as the
 * selection, objects and undo label left in the editor. View points are backing pixels divided by
 * the backing scale, so helpers convert before they feed a pointer position in. Steep tilts
 * produce positions that cannot be mapped, where shapes are skipped or a marquee is refused.
 */
#include <gtest/gtest.h>

#include <QLocale>

#include "App/Canvas/CanvasOverlayGeometry.h"
#include "App/Canvas/CurveRunDrawing.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// A run with a polyline path of three nodes.
DesignObject bentRun(std::uint64_t n)
{
    // The middle node, index 1 at (10, 0), is the one the drag tests press.
    return RunObject(test::base(n, "Bent"), test::line({{0, 0}, {10, 0}, {10, 10}}),
                     RunParameters(2.5, 1, false, false, 1.0));
}

TEST(NodeDrag, ClickWithoutMovementLeavesTheNode)
{
    CanvasFixture f(test::design({bentRun(1)}));
    f.editor->selectObject(test::id(1), false);
    const auto object = nodeEditedObject(*f.editor);
    ASSERT_TRUE(object);
    const auto markers = nodeMarkers(*object, f.canvas());
    ASSERT_EQ(markers.size(), 3u);
    // Press 4 points off the marker centre, inside the marker, and release without moving.
    const Float2 press{markers[1].center.x + 4, markers[1].center.y};
    NodeDragSession drag(markers[1].node, press);
    // The move repeats the press position, so the translation is zero. If the node were set to the
    // pointer instead, it would jump by the 4 points between the press and the marker centre.
    drag.moved(press, f.canvas(), *f.editor);
    drag.ended(*f.editor);
    // A drag that changed nothing must leave no undo step behind.
    EXPECT_FALSE(f.editor->undoLabel());
    EXPECT_EQ(geometryNodes(*f.editor->design().object(test::id(1)))[1].point, (FPoint{10, 0}));
}

TEST(NodeDrag, NodeMovesByTheDragTranslationOnly)
{
    CanvasFixture f(test::design({bentRun(1)}));
    f.editor->selectObject(test::id(1), false);
    const auto markers = nodeMarkers(*nodeEditedObject(*f.editor), f.canvas());
    const Float2 press{markers[1].center.x + 4, markers[1].center.y + 2};
    NodeDragSession drag(markers[1].node, press);
    // The camera scale counts backing pixels per millimetre; dividing by the backing scale gives
    // view points per millimetre.
    const float pointsPerMM = static_cast<float>(f.canvas().camera().scale() / f.canvas().backingScale());
    drag.moved({press.x + 2 * pointsPerMM, press.y}, f.canvas(), *f.editor);
    // Translations count from the press and do not add up over the moves: the node goes from (10,
    // 0) to (10 + 5, 0 - 3) = (15, -3), not to x = 17.
    drag.moved({press.x + 5 * pointsPerMM, press.y - 3 * pointsPerMM}, f.canvas(), *f.editor);
    drag.ended(*f.editor);
    EXPECT_EQ(f.editor->undoLabel(), "Move Node");
    const auto moved = geometryNodes(*f.editor->design().object(test::id(1)))[1].point;
    EXPECT_NEAR(moved.x, 15, 1e-3);
    EXPECT_NEAR(moved.y, -3, 1e-3);
}

TEST(NodeMarkers, ClassesBadgesAndMenus)
{
    using Kind = GeometryNode::Path::Kind;
    struct Row {
        Kind kind;
        std::int64_t index;
        NodeClass expected;
    };
    // Curve points repeat as anchor, handle, handle, so index 3 is an anchor again. Entry and exit
    // points and outline nodes have classes of their own.
    const Row rows[] = {{Kind::curve, 0, NodeClass::curveAnchor},   {Kind::curve, 1, NodeClass::controlHandle},
                        {Kind::curve, 2, NodeClass::controlHandle}, {Kind::curve, 3, NodeClass::curveAnchor},
                        {Kind::entry, 0, NodeClass::sewingPoint},   {Kind::exit, 0, NodeClass::sewingPoint},
                        {Kind::outline, 4, NodeClass::plain}};
    for (const auto& row : rows)
        EXPECT_EQ(nodeClass(GeometryNode::ID{test::id(1), GeometryNode::Path::of(row.kind), row.index}), row.expected);

    CanvasFixture f(test::design({test::run(1)}));
    // Nothing is selected by hand afterwards, so the new run itself has to become the object whose
    // nodes are edited, ahead of the run already in the design.
    addCurveRun(*f.editor, {FPoint{-20, 0}, FPoint{-20, -20}, FPoint{20, -20}, FPoint{20, 0}});
    const auto curve = nodeEditedObject(*f.editor);
    ASSERT_TRUE(curve);
    const auto markers = nodeMarkers(*curve, f.canvas());
    ASSERT_EQ(markers.size(), 4u);
    std::vector<std::string> handleTitles;
    for (const auto& row : nodeMenuRows(*curve, markers[1].node))
        handleTitles.push_back(row.title);
    EXPECT_EQ(handleTitles, (std::vector<std::string>{"Insert Node After", "Delete Node"}));
    const auto anchorRows = nodeMenuRows(*curve, markers[0].node);
    ASSERT_EQ(anchorRows.size(), 4u);
    // Only the anchor's menu, with four rows against the handle's two, offers the corner choice.
    EXPECT_EQ(anchorRows[2], (NodeMenuRow{"Make Corner", true}));
    const auto& run = std::get<RunObject>(curve->payload());
    // Four points are one cubic segment: two anchors with two handles between them.
    EXPECT_EQ(curveCage(*run.curve, f.canvas()).size(), 1u);
}

TEST(NodeMarkers, LockedOrHiddenObjectsShowNothing)
{
    auto locked = test::run(1);
    // auto makes a copy, so the lock reaches the object only through setBase below.
    auto base = locked.base();
    base.locked = true;
    locked.setBase(base);
    CanvasFixture f(test::design({locked}));
    f.editor->setSelectedObjectID(test::id(1));
    EXPECT_FALSE(nodeEditedObject(*f.editor));
}

TEST(OverlayGeometry, TiltedRectanglesAreProjectedQuadrilaterals)
{
    CanvasFixture f(test::design({}));
    f.canvas().setTilt(40);
    const auto quad = projectedRectangle(f.canvas(), FBounds{-10, -10, 10, 10});
    ASSERT_TRUE(quad);
    // The far (upper) edge is narrower than the near one.
    EXPECT_LT((*quad)[1].x - (*quad)[0].x, (*quad)[2].x - (*quad)[3].x);
    // The corners run from upper left to upper right, lower right and lower left: x is 10 for
    // corners 1 and 2, y is 10 for corners 2 and 3.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*quad)[i], *f.canvas().viewPoint({i == 1 || i == 2 ? 10.f : -10.f, i >= 2 ? 10.f : -10.f}));
    EXPECT_TRUE(selectionOutlines(f.canvas(), {}).empty());
}

TEST(OverlayGeometry, ShapesThroughPointsBehindTheEyeAreSkipped)
{
    CanvasFixture f(test::design({}));
    f.canvas().setTilt(75);
    f.canvas().setZoom(2000);
    // The second rectangle reaches y = 600, which this tilt and zoom put behind the eye. It is
    // dropped as a whole and not clipped, and the first one is still drawn.
    const std::vector<FBounds> bounds{{-1, -1, 1, 1}, {-1, 0, 1, 600}};
    EXPECT_EQ(selectionOutlines(f.canvas(), bounds).size(), 1u);
    DensityGrid grid;
    grid.cellSizeMM = 2;
    // Cells are keyed by index, not by millimetres: row 300 at 2 mm a cell starts at y = 600, the
    // same far distance as above.
    grid.cells = DensityGrid::CellMap({{{0, 0}, {1, 1}}, {{0, 300}, {1, 1}}});
    EXPECT_EQ(heatCells(grid, f.canvas(), FabricPreset::named(std::nullopt)).size(), 1u);
}

TEST(OverlayGeometry, HeatCellLevels)
{
    FabricPreset preset = FabricPreset::named(std::nullopt);
    // Both limits are set here so that the rows do not depend on the values of the preset.
    preset.warningDensity = 1.4;
    preset.dangerDensity = 2.0;
    struct Row {
        double density;
        DensityLevel level;
    };
    // Each limit belongs to the level above it: 1.4 already warns and 2.0 is already danger, while
    // 1.99 still warns. NaN compares false with any limit and ends up low.
    const Row rows[] = {{0.9, DensityLevel::low},     {1.4, DensityLevel::warning}, {1.99, DensityLevel::warning},
                        {2.0, DensityLevel::danger},  {std::nan(""), DensityLevel::low}};
    for (const auto& row : rows)
        EXPECT_EQ(densityLevel(row.density, preset), row.level) << row.density;

    CanvasFixture f(test::design({}));
    DensityGrid grid;
    grid.cellSizeMM = 2;
    // The density is the first value over the cell area: 8.8 / (2 × 2) = 2.2, above the danger
    // limit of 2.0. Cell (-1, -2) has its first corner at (-2, -4) mm, so negative indexes work
    // the same way.
    grid.cells = DensityGrid::CellMap({{{-1, -2}, {4 * 2.2, 3}}});
    const auto cells = heatCells(grid, f.canvas(), preset);
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].level, DensityLevel::danger);
    EXPECT_EQ(cells[0].corners[0], *f.canvas().viewPoint({-2, -4}));
}

TEST(OverlayGeometry, NeedleMarker)
{
    CanvasFixture f(test::design({test::run(1)}));
    const auto& scene = *f.model->scene();
    const auto n = static_cast<std::int64_t>(scene.segments().size());
    // No needle is shown before the first stitch, at the end of the run, or when the count goes
    // past the segments of the scene.
    EXPECT_FALSE(needlePoint(scene, 0, n, f.canvas()));
    EXPECT_FALSE(needlePoint(scene, n, n, f.canvas()));
    EXPECT_FALSE(needlePoint(scene, n + 1, n + 5, f.canvas()));
    // With one segment done the needle stands at the end of segment 0, so a count of k looks at
    // segment k - 1.
    EXPECT_EQ(needlePoint(scene, 1, n, f.canvas()), f.canvas().viewPoint(scene.segments()[0].b));
}

// Across, the tooltip starts 16 right of the pointer, so 100 gives 116. It needs 246 to the right
// edge: 554 + 246 = 800 just fits, while 555 flips to 555 - 246 = 309.
TEST(OverlayGeometry, TooltipPlacement)
{
    struct Row {
        Float2 pointPx;
        float w, h;
        Float2 origin;
    };
    // Backing scale 2: the pointer in points is half the pixel position.
    const Row rows[] = {
        {{200, 400}, 800, 600, {116, 152}},
        {{2 * 554, 400}, 800, 600, {570, 152}},  // exactly W = px + 246 stays right
        {{2 * 555, 400}, 800, 600, {309, 152}},  // flips left
        {{200, 40}, 800, 600, {116, 4}},         // held below the top
        {{200, 1180}, 800, 600, {116, 500}},     // held at H − 100
        {{200, 100}, 800, 90, {116, -10}},       // a short area: the bottom rule wins
    };
    // Down, the tooltip starts 48 above the pointer: 200 gives 152. A pointer at 20 would give -28
    // and is held at 4; one at 590 would give 542 and is held at 600 - 100 = 500. The bottom limit
    // is applied last, so a height of 90 gives 90 - 100 = -10 despite the top limit.
    for (const auto& row : rows)
        EXPECT_EQ(tooltipOrigin(row.pointPx, 2, row.w, row.h), row.origin) << row.pointPx.x << "," << row.pointPx.y;
}

TEST(OverlayGeometry, MeasurementAndMarquee)
{
    CanvasFixture f(test::design({test::run(1, 0, 0), test::run(2, 0, 10), test::run(3, 0, 30)}));
    const float s = static_cast<float>(f.canvas().backingScale());
    // pixel gives backing pixels, while the overlay functions take view points.
    auto view = [&](float x, float y) {
        const auto p = f.pixel(x, y);
        return Float2{p.x / s, p.y / s};
    };
    // A drag of 30 by 40 mm is the 3-4-5 triangle, 50 mm long, and 50 / 25.4 = 1.97 in.
    const auto m = measurementFromDrag(f.canvas(), view(0, 0), view(30, 40));
    ASSERT_TRUE(m);
    EXPECT_EQ(measurementText(*m, MeasurementUnit::millimetres), "50.00 mm");
    EXPECT_EQ(measurementText(*m, MeasurementUnit::inches), "1.97 in");
    EXPECT_EQ(measurementText({{0, 0}, {0, 0}}, MeasurementUnit::millimetres), "0.00 mm");
    EXPECT_EQ(measurementLabelCenter({10, 20}, {30, 20}), (Float2{20, 32}));
    // x is halfway between the ends in both cases. Here y is 14 above the middle, 150 - 14 = 136;
    // near the top of the view the same step would give 6, and the label goes below the line to
    // 32.
    EXPECT_EQ(measurementLabelCenter({10, 200}, {30, 100}), (Float2{20, 136}));

    // Bottom-right to top-left selects what the other direction does; touching edges count.
    ASSERT_TRUE(applyMarquee(*f.editor, f.canvas(), view(25, 12), view(-5, -1)));
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(1), test::id(2)}));
    // A marquee over empty canvas is still applied, and clears the selection.
    ASSERT_TRUE(applyMarquee(*f.editor, f.canvas(), view(-5, 20), view(25, 25)));
    EXPECT_TRUE(f.editor->selectedObjectIDs().empty());

    f.canvas().setTilt(75);
    f.editor->selectObject(test::id(3), false);
    // A refused marquee returns false and keeps the selection, unlike an empty one, which clears
    // it.
    EXPECT_FALSE(applyMarquee(*f.editor, f.canvas(), {400, 2}, {10, 290}));
    EXPECT_EQ(f.editor->selectedObjectIDs(), (std::set<Uuid>{test::id(3)}));
}

TEST(OverlayGeometry, RulerTicksAndLabels)
{
    // A fixed locale, so that the grouping comma and the decimal point do not depend on the
    // machine.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Row {
        double mm;
        MeasurementUnit unit;
        const char* label;
    };
    // A tiny negative value from rounding must read 0 and not -0. Inch labels keep the decimals
    // they need: 3.175 / 25.4 = 0.125.
    const Row rows[] = {{0, MeasurementUnit::millimetres, "0"},      {-1e-9, MeasurementUnit::millimetres, "0"},
                        {12.5, MeasurementUnit::millimetres, "12.5"}, {1000, MeasurementUnit::millimetres, "1,000"},
                        {25.4, MeasurementUnit::inches, "1"},         {3.175, MeasurementUnit::inches, "0.125"}};
    for (const auto& row : rows)
        EXPECT_EQ(rulerTickLabel(row.mm, row.unit, english), row.label) << row.mm;

    CanvasFixture f(test::design({}));
    const auto layout = rulerLayout(f.canvas(), 400, 300, MeasurementUnit::millimetres, english);
    ASSERT_TRUE(layout.mapped);
    ASSERT_FALSE(layout.horizontal.empty());
    // Ticks start beyond the band of the other ruler, so the two do not overlap in the corner.
    for (const auto& tick : layout.horizontal)
        EXPECT_GT(tick.position, rulerLeftBand);
    for (const auto& tick : layout.vertical)
        EXPECT_GT(tick.position, rulerTopBand);
    EXPECT_EQ(layout.unitLabel, "mm");
}

TEST(CurveRunDrawing, FourClicksMakeACurve)
{
    CanvasFixture f(test::design({}));
    CurveRunDrawing drawing;
    EXPECT_EQ(drawing.promptText(), "Curve Run: Click start anchor");
    const float s = static_cast<float>(f.canvas().backingScale());
    auto view = [&](float x, float y) {
        const auto p = f.pixel(x, y);
        return Float2{p.x / s, p.y / s};
    };
    // The clicks give the start anchor, the first handle, the second handle and the end anchor, in
    // that order; the prompt names the one expected next.
    drawing.click(view(0, 0), f.canvas(), f.editor.get());
    drawing.click(view(0, -10), f.canvas(), f.editor.get());
    EXPECT_EQ(drawing.promptText(), "Curve Run: Click second control handle");
    drawing.click(view(10, -10), f.canvas(), f.editor.get());
    drawing.click(view(10, 0), f.canvas(), f.editor.get());
    // The fourth click adds the run to the design and empties the points, so the next click starts
    // a new curve.
    EXPECT_TRUE(drawing.points().empty());
    EXPECT_EQ(f.editor->design().objects.size(), 1u);
    drawing.click(view(1, 1), f.canvas(), f.editor.get());
    // One point is pending here. Cancel drops it and the prompt goes back to the start anchor.
    drawing.cancel();
    EXPECT_EQ(drawing.promptText(), "Curve Run: Click start anchor");
}

} // namespace
} // namespace qm
