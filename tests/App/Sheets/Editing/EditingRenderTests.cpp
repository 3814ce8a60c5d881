// Pictures of the stitches before and after the object editing operations, to be looked at:
// written into QM_RENDER_DIR when it is set, skipped otherwise. Threads as the canvas draws
// them, jumps dashed, every trim as a blue cross, and frames (sections, footprints) in pink.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QImage>
#include <QPainter>
#include <QPen>

#include "App/Editor/EditingOperations.h"
#include "App/Sheets/Editing/CurveJoinModel.h"
#include "App/Sheets/Editing/CurveRunPropertiesModel.h"
#include "App/Sheets/Editing/FootprintPropertiesModel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/HoopSplit/HoopSplitting.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/CurveTestSupport.h"

namespace qm {
namespace {

using namespace test;
namespace ops = editingOperations;

// Returns an empty string when the variable is unset, which the fixture below takes as the sign to
// skip.
std::string lookDir()
{
    const char* dir = std::getenv("QM_RENDER_DIR");
    return dir ? dir : "";
}

// The sequence drawn at 900 pixels on its longer side over `frameUnits` (the sequence's own
// bounds and the frames when empty), with the rings given as frames, saved as <name>.png.
void drawLook(const std::string& name, const StitchSequence& sequence, Bounds frameUnits = Bounds::empty,
              const std::vector<Polyline>& frames = {})
{
    const StitchScene scene(sequence);
    // Remembered before frameUnits is filled in below, after which it would no longer tell whether
    // the caller gave bounds.
    const bool fitAll = frameUnits.isEmpty();
    if (fitAll)
        frameUnits = scene.bounds();
    // Frames widen the picture just when no bounds were given; given bounds stay fixed so that
    // pictures of a pair keep the same scale. Ring points are in mm and bounds in tenths of a mm,
    // hence the factor of 10.
    for (const auto& ring : fitAll ? frames : std::vector<Polyline>{})
        for (const auto& p : ring.points)
            frameUnits = Bounds(std::min<std::int32_t>(frameUnits.minX, std::int32_t(p.x * 10)),
                                std::min<std::int32_t>(frameUnits.minY, std::int32_t(p.y * 10)),
                                std::max<std::int32_t>(frameUnits.maxX, std::int32_t(p.x * 10)),
                                std::max<std::int32_t>(frameUnits.maxY, std::int32_t(p.y * 10)));
    // The + 1 keeps the division valid for a sequence without width, such as a vertical run. A
    // design of 400 by 300 units gives 301 / 401, about 0.75, and so a picture of 900 by 675
    // pixels.
    const double aspect = double(frameUnits.maxY - frameUnits.minY + 1) / double(frameUnits.maxX - frameUnits.minX + 1);
    const int width = aspect > 1 ? int(900 / aspect) : 900;
    const int height = aspect > 1 ? 900 : int(900 * aspect);
    // The renderer and toPixels() below share this viewport; with separate ones the frames and
    // crosses would not sit on the stitches.
    const auto viewport = Viewport::fitting(frameUnits, width, height, 0.04);
    RenderOptions options = RenderOptions::defaults();
    options.showJumps = true;
    options.threadWidthMM = 0.4f;
    QImage image = CPUStitchRenderer().render(scene, QSizeF(width, height), options, viewport);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    auto toPixels = [&](double xMM, double yMM) {
        const auto p = viewport.toPixels(Float2{float(xMM), float(yMM)});
        return QPointF(p.x, p.y);
    };
    painter.setPen(QPen(QColor(230, 40, 160), 1.5, Qt::DashLine));
    for (const auto& ring : frames) {
        QPolygonF polygon;
        for (const auto& p : ring.points)
            polygon << toPixels(p.x, p.y);
        painter.drawPolygon(polygon);
    }
    painter.setPen(QPen(QColor(0, 90, 255), 2));
    for (const auto& block : sequence.blocks)
        for (const auto& record : block.stitches())
            if (record.kind == Stitch::Kind::trim) {
                // Stitch records are in tenths of a mm while toPixels() takes mm. The arms of the
                // cross are in pixels, so a trim looks the same size in a close-up.
                const QPointF c = toPixels(record.point.x / 10.0, record.point.y / 10.0);
                painter.drawLine(c + QPointF(-5, -5), c + QPointF(5, 5));
                painter.drawLine(c + QPointF(-5, 5), c + QPointF(5, -5));
            }
    painter.end();
    std::filesystem::create_directories(lookDir());
    image.save(QString::fromStdString(lookDir() + "/" + name + ".png"));
}

// Generates the stitches anew with a fresh default context on each call, so a design can be
// recoloured between two pictures without old results showing up.
StitchSequence sewnDesign(const Design& design)
{
    return generateDetailedSequence(design, GenerationContext{}).sequence;
}

void drawDesign(const std::string& name, const Design& design, Bounds frame = Bounds::empty,
                const std::vector<Polyline>& frames = {})
{
    drawLook(name, sewnDesign(design), frame, frames);
}

// The frame of both pictures of a pair, so that before and after line up.
Bounds frameOf(const Design& before, const Design& after)
{
    // Takes the outer edge of both: x from 0 to 400 before and from 5 to 410 after gives 0 to 410.
    // Recolouring an object later does not move its stitches, so the frame can be worked out
    // first.
    auto a = sewnDesign(before).bounds(), b = sewnDesign(after).bounds();
    return Bounds(std::min(a.minX, b.minX), std::min(a.minY, b.minY), std::max(a.maxX, b.maxX),
                  std::max(a.maxY, b.maxY));
}

// The outline is closed here and the fill parameters are the defaults, so callers pass corners
// and, if needed, closed holes.
DesignObject polygonFill(std::uint64_t n, std::vector<FPoint> points, std::int64_t colorIndex = 0,
                         std::vector<Polyline> holes = {})
{
    return FillObject(base(n, "Fill " + std::to_string(n), colorIndex), line(std::move(points), true),
                      std::move(holes), FillParameters());
}

// Prints every jump longer than 5 mm with whether a trim came before it.
void reportLongJumps(const std::string& name, const StitchSequence& sequence)
{
    int untrimmed = 0, trimmed = 0;
    for (const auto& block : sequence.blocks) {
        Point at;
        // Starts true in each block, so a jump ahead of the block's first stitch counts as
        // trimmed.
        bool cut = true;
        for (const auto& record : block.stitches()) {
            if (record.kind == Stitch::Kind::trim)
                cut = true;
            if (record.kind == Stitch::Kind::jump) {
                // Measured from the previous record, in mm: a move of 30 by 40 units is 5.0 mm and
                // not yet long. A long way made of several short jump records is not reported.
                const double length = std::hypot(record.point.x - at.x, record.point.y - at.y) / 10.0;
                if (length > 5) {
                    ++(cut ? trimmed : untrimmed);
                    if (!cut)
                        std::printf("%s: untrimmed jump %.1f mm from %.1f,%.1f to %.1f,%.1f\n", name.c_str(), length,
                                    at.x / 10.0, at.y / 10.0, record.point.x / 10.0, record.point.y / 10.0);
                }
            }
            // A stitch is what ends the trimmed state. Several jumps in a row after one trim
            // therefore all count as trimmed.
            if (record.kind == Stitch::Kind::stitch)
                cut = false;
            // A trim does not become the starting point of the next jump; other records do.
            if (record.kind != Stitch::Kind::trim)
                at = record.point;
        }
    }
    std::printf("%s: %d jumps over 5 mm after a trim, %d without\n", name.c_str(), trimmed, untrimmed);
}

class EditingRenders : public ::testing::Test {
protected:
    // GTEST_SKIP() in SetUp() keeps the test body from running, so drawLook() is not reached
    // without a folder to write to.
    void SetUp() override
    {
        if (lookDir().empty())
            GTEST_SKIP() << "set QM_RENDER_DIR to write the pictures";
    }
};

TEST_F(EditingRenders, KnifeCut)
{
    // A 40 × 30 mm fill with a round-ish hole, cut along a slanted line through the hole.
    auto editor = test::editor(design({polygonFill(
        1, {{0, 0}, {40, 0}, {40, 30}, {0, 30}}, 0,
        {line({{16, 11}, {24, 11}, {26, 15}, {24, 19}, {16, 19}, {14, 15}}, true)})}));
    const Design before = editor->design();
    // The cut runs from 12, -5 to 28, 35. It passes through the hole's centre at 20, 15 and ends
    // outside the fill on both sides, crossing the edges at x 14 and x 26. The edit is worked out
    // from the current design and handed over with the current revision.
    ASSERT_TRUE(ops::perform(*editor, editor->revision(), ops::knifeFillLabel,
                             ops::cutFill(editor->design(), id(1), FPoint{12, -5}, FPoint{28, 35}),
                             ops::fillGeometryStale, id(1)))
        << editor->lastError().value_or("");
    ASSERT_EQ(editor->design().objects.size(), 2u);
    auto after = editor->design();
    // Recolours a copy, so that the two pieces can be told apart while the editor's design stays
    // as the cut left it.
    after.objects[1].modifyBase([](ObjectBase& b) { b.colorIndex = 1; });
    const auto frame = frameOf(before, after);
    drawDesign("knife-before", before, frame);
    drawDesign("knife-after", after, frame);
}

TEST_F(EditingRenders, BooleanDifference)
{
    // The neighbour must match the fill's settings and thread; it is drawn in another
    // colour before only to tell the two apart.
    auto editor = test::editor(design({fill(1, 0, 0, 30), fill(2, 18, 12, 24)}));
    // A copy that is not const, because its second fill gets another colour further down, after
    // the operation has run on the matching originals.
    Design before = editor->design();
    ASSERT_TRUE(ops::perform(*editor, editor->revision(), ops::fillGeometryLabel,
                             ops::applyFillGeometry(editor->design(), PolygonGeometry::Operation::difference, id(1),
                                                    id(2), 0, PolygonGeometry::Join::miter),
                             ops::fillGeometryStale, id(1)))
        << editor->lastError().value_or("");
    const auto frame = frameOf(before, editor->design());
    before.objects[1].modifyBase([](ObjectBase& b) { b.colorIndex = 1; });
    drawDesign("difference-before", before, frame);
    drawDesign("difference-after", editor->design(), frame);
}

TEST_F(EditingRenders, BreakAndJoinCurves)
{
    {
        const auto object = curveRun(1, {{0, 0}, {20, 0}, {40, 10}, {60, 0}});
        auto editor = test::editor(design({object}));
        // breakHere() works on the selected object, so this has to come before it.
        editor->setSelectedObjectID(id(1));
        const Design before = editor->design();
        CurveRunPropertiesModel model(editor.get(), object);
        // rows: start anchor, its controls, then the second anchor
        const auto rows = model.rows();
        ASSERT_GT(rows.size(), 3u);
        // Row 3 is the end of the first segment, the anchor at 20, 0.
        ASSERT_TRUE(model.breakHere(rows[3].node.id)) << model.failure().value_or("");
        auto after = editor->design();
        ASSERT_EQ(after.objects.size(), 2u);
        const auto frame = frameOf(before, after);
        // Drawn before the second piece is recoloured, to show how the two runs sew when they
        // share a thread.
        drawDesign("break-after-one-thread", after, frame);
        after.objects[1].modifyBase([](ObjectBase& b) { b.colorIndex = 1; });
        drawDesign("break-before", before, frame);
        drawDesign("break-after", after, frame);
    }
    for (const auto connection : {CurveJoinModel::Connection::move, CurveJoinModel::Connection::bridge}) {
        // A new editor for each connection, since a join changes the design. The facing ends are
        // at 20, 0 and 24, 3, which is a gap of 5 mm, so both connections have something to close.
        auto editor = test::editor(
            design({curveRun(1, {{0, 0}, {20, 0}}), curveRun(2, {{24, 3}, {44, 3}, {60, 12}}, false, 0)}));
        // Selected before the model is built, because the selected curve is the first half of the
        // join.
        editor->setSelectedObjectID(id(1));
        auto before = editor->design();
        CurveJoinModel model(editor.get());
        model.setSecondID(id(2));
        model.setConnection(connection);
        ASSERT_TRUE(model.join()) << model.error().value_or("");
        const std::string name = connection == CurveJoinModel::Connection::move ? "join-move" : "join-bridge";
        const auto frame = frameOf(before, editor->design());
        before.objects[1].modifyBase([](ObjectBase& b) { b.colorIndex = 1; });
        drawDesign(name + "-before", before, frame);
        drawDesign(name + "-after", editor->design(), frame);
    }
}

TEST_F(EditingRenders, Applique)
{
    // A 40 mm shield-like shape, converted into an appliqué with the starter settings.
    auto editor = test::editor(design({polygonFill(1, {{0, 0}, {40, 0}, {40, 25}, {20, 40}, {0, 25}})}));
    const Design before = editor->design();
    ASSERT_TRUE(ops::perform(*editor, editor->revision(), "Convert",
                             ops::convertFillToApplique(editor->design(), editor->design().objects[0]),
                             ops::appliqueChanged, id(1)))
        << editor->lastError().value_or("");
    const auto sewn = sewnDesign(editor->design());
    drawLook("applique-all", sewn);
    // Each step between the stops in a colour of its own: placement, tack-down, cover.
    StitchSequence steps;
    // The order matters: flush() gives the blocks the indexes 0, 1 and 2 in turn.
    steps.colors = {ColorStop{RGB(20, 160, 60), "placement"}, ColorStop{RGB(200, 30, 30), "tack-down"},
                    ColorStop{RGB(30, 58, 138), "cover"}};
    std::vector<Stitch> part;
    // Turns the records gathered so far into one block. Its colour index is the number of blocks
    // already stored, so the first becomes 0, the next 1. An empty part adds no block and so does
    // not shift the colours of those after it.
    auto flush = [&] {
        StitchBlock block(std::int64_t(steps.blocks.size()) % 3);
        for (const auto& s : part)
            block.append(s);
        if (!part.empty())
            steps.blocks.push_back(block);
        part.clear();
    };
    // The parts are cut at stops and not at block ends, so a step that runs over several blocks
    // stays in one piece.
    for (const auto& block : sewn.blocks)
        for (const auto& record : block.stitches()) {
            if (record.kind == Stitch::Kind::stop) {
                flush();
                // The stop is replaced by a jump to the same place, so the next part begins where
                // the needle was. A stop as the very last record would leave a block with nothing
                // but this jump and raise the count below to 4.
                part.push_back(Stitch::jumpTo(record.point));
                continue;
            }
            part.push_back(record);
        }
    // The last step has no stop behind it and would be lost without this call.
    flush();
    EXPECT_EQ(steps.blocks.size(), 3u);
    for (std::size_t i = 0; i < steps.blocks.size(); ++i) {
        StitchSequence one;
        // All three colours are kept, because the block's colour index still refers to the full
        // list.
        one.colors = steps.colors;
        one.blocks = {steps.blocks[i]};
        drawLook("applique-step" + std::to_string(i + 1), one, sewn.bounds());
    }
    drawLook("applique-steps", steps);
    // Close-ups of the corners: does the cover hide the fabric's cut edge there?
    const std::pair<const char*, FPoint> corners[] = {
        {"square", {0, 0}}, {"obtuse", {0, 25}}, {"point", {20, 40}}};
    // Each window is 10 by 10 mm around the corner: for the point at 20, 40 that is 150 to 250 by
    // 350 to 450 units. The ring drawn over it is the outline of the fill before conversion.
    for (const auto& [name, at] : corners)
        drawLook(std::string("applique-corner-") + name, steps,
                 Bounds(std::int32_t(at.x * 10 - 50), std::int32_t(at.y * 10 - 50), std::int32_t(at.x * 10 + 50),
                        std::int32_t(at.y * 10 + 50)),
                 {line({{0, 0}, {40, 0}, {40, 25}, {20, 40}, {0, 25}}, true)});
}

TEST_F(EditingRenders, Footprints)
{
    const auto source = fill(1, 0, 0, 50);
    for (const auto mode : {FootprintObject::Mode::knockdown, FootprintObject::Mode::border}) {
        // Built with the same two numbers that are stored in the footprint below, so that its
        // contours and its settings agree.
        const auto contours = FootprintPropertiesModel::buildContours({source}, 0.4, 0.02);
        FootprintObject footprint(base(2, "Footprint", 1), contours, {id(1)}, 0.4, 0.02, mode);
        footprint.base.provenance = Provenance::recoveredFromStitches;
        Design after = design({source});
        // The place in the list is the place in the sewing order: the knockdown goes under the
        // fill, the border comes after it.
        if (mode == FootprintObject::Mode::knockdown)
            after.objects.insert(after.objects.begin(), DesignObject(footprint));
        else
            after.objects.push_back(DesignObject(footprint));
        const std::string name = mode == FootprintObject::Mode::knockdown ? "knockdown" : "border";
        const auto frame = frameOf(design({source}), after);
        drawDesign(name + "-before", design({source}), frame);
        drawDesign(name + "-after", after, frame, contours);
        // The footprint still names object 1 as its source, although this design does not contain
        // it.
        Design alone = design({DesignObject(footprint)});
        drawDesign(name + "-alone", alone, frame, contours);
        // Without the offset, close up on the fill's left edge: the outline as sewn.
        footprint.offsetMM = 0;
        Design tight = design({source, DesignObject(footprint)});
        // A window from -3 to 7 mm across and 15 to 25 mm down. `after` holds its own copy of the
        // footprint, so setting the offset to 0 affects this picture alone.
        drawDesign(name + "-tight-edge", tight, Bounds(-30, 150, 70, 250), contours);
    }
}

TEST_F(EditingRenders, HoopSplitSections)
{
    // A 300 × 200 mm design: a background fill with a hole, satin columns and runs across
    // the section seams.
    std::vector<DesignObject> objects;
    // The hole takes up x 120 to 180 and y 70 to 130, in the middle of the fill.
    objects.push_back(polygonFill(1, {{0, 0}, {300, 0}, {300, 200}, {0, 200}}, 0,
                                  {line({{120, 70}, {180, 70}, {180, 130}, {120, 130}}, true)}));
    for (int i = 0; i < 5; ++i) {
        SatinParameters parameters(0.4, 0.2, Underlay({UnderlayKind::centerRun}, 2.0, 0.3), CornerStyle::miter, 10.0);
        // The columns start at x 20, 80, 140, 200 and 260. Each is 5 mm wide and leans 30 mm to
        // the right, so the last one ends at x 295, still inside the fill.
        const double x = 20 + i * 60.0;
        objects.push_back(SatinObject(base(10 + i, "Satin", 1),
                                      SatinRails(line({{x, 20}, {x + 30, 180}}), line({{x + 5, 20}, {x + 35, 180}})),
                                      parameters));
    }
    // This run and the next cross at 150, 100, inside the hole of the background fill.
    objects.push_back(RunObject(base(20, "Run", 2), line({{5, 100}, {295, 100}}), RunParameters(2.5, 1, false, false, 1.0)));
    objects.push_back(RunObject(base(21, "Run", 2), line({{150, 5}, {150, 195}}), RunParameters(2.5, 1, false, false, 1.0)));
    const Design source = design(std::move(objects), 3);
    // The design is 300 by 200 mm, so it does not fit this hoop in either direction and has to be
    // divided.
    const Hoop hoop{"130 × 180 mm", 130, 180};
    const auto plan = HoopSplitting::autoSplit(source, hoop, 10, true, true);
    // Kept in the order of plan.sections, because rects[i] is drawn below as the frame of the
    // design at the same index.
    std::vector<Polyline> rects;
    for (const auto& section : plan.sections)
        rects.push_back(HoopSplitting::sectionRing(section.rectMM.minX, section.rectMM.minY, section.rectMM.maxX,
                                                   section.rectMM.maxY));
    const auto sourceSequence = sewnDesign(source);
    drawLook("split-source", sourceSequence, Bounds::empty, rects);
    // The hole with 10 mm around it, in tenths of a mm.
    drawLook("split-source-hole", sourceSequence, Bounds(1100, 600, 1900, 1400), rects);
    reportLongJumps("source", sourceSequence);
    const auto sections = HoopSplitting::preparedDesigns(source, plan, true);
    StitchSequence seam;
    for (std::size_t i = 0; i < sections.size(); ++i) {
        const auto sewn = sewnDesign(sections[i]);
        // The casts match %lld, since a 64-bit count is not a long long on every platform.
        std::printf("section %zu: %lld stitches, %lld jumps, %lld trims\n", i + 1,
                    static_cast<long long>(sewn.totalStitchCount()), static_cast<long long>(sewn.totalJumpCount()),
                    static_cast<long long>(sewn.totalTrimCount()));
        reportLongJumps("section " + std::to_string(i + 1), sewn);
        // Drawn twice: here in the place it has within the whole design, then fitted to its own
        // bounds for detail.
        drawLook("split-section" + std::to_string(i + 1), sewn, sourceSequence.bounds(), {rects[i]});
        drawLook("split-section" + std::to_string(i + 1) + "-own", sewn);
        // Gathers the stitches of the first two sections into one sequence for the seam picture.
        // The blocks are copied behind each other, and the colour list is the one of the section
        // read last.
        if (i < 2) {
            seam.colors = sewn.colors;
            for (auto block : sewn.blocks)
                seam.blocks.push_back(block);
        }
    }
    // Where the first two sections meet: do their stitches meet, and how do their rows end?
    if (!plan.sections.empty()) {
        // Centred 5 mm inside the right edge of the first section. With that edge at 130 mm the
        // window runs from 117 to 133 mm across; it is 16 mm high, from y 40 to 56.
        const auto seamX = std::int32_t(plan.sections[0].rectMM.maxX * 10 - 50);
        drawLook("split-seam", seam, Bounds(seamX - 80, 400, seamX + 80, 560), rects);
    }
}

} // namespace
} // namespace qm
