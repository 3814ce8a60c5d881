/*
 * Checks the hoop split preview first as computed geometry and then as painted pixels. The first
 * test passes a hand-built plan to HoopSplitOverlay::of and compares labels, colours, rings and
 * dots. The second splits a design with HoopSplitting::autoSplit, hands the plan to the editor's
 * screen model and grabs the overlay before and after the preview is removed. Both find a
 * section's place through the canvas's viewPoint mapping.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "App/Canvas/HoopSplitOverlay.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Sessions/EditorScreenModel.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// Nine 20 mm sections in a row, the first with a clipped sewing boundary, and two marks.
HoopSplitPlan ninePlan()
{
    // Nine sections are enough to see the section colours start over.
    HoopSplitPlan plan;
    plan.hoop = Hoop{"H", 30, 30};
    for (int i = 0; i < 9; ++i)
        plan.sections.emplace_back(i, FBounds{20.0 * i, 0, 20.0 * i + 20, 20}, std::vector<Uuid>{}, std::nullopt,
                                   std::nullopt);
    // One ring has three points and one has none, to show that only the first reaches the drawing.
    // The other sections keep no clip at all.
    SewingClip clip;
    clip.rings = {test::line({{0, 0}, {20, 0}, {20, 20}}, false), Polyline{}};
    plan.sections[0].sewingClip = clip;
    // The same point is given twice on purpose: marks are not merged, so two dots are expected.
    plan.alignmentPointsMM = {FPoint{20, 10}, FPoint{20, 10}};
    return plan;
}

TEST(HoopSplitOverlay, DrawsFramesLabelsBoundariesAndMarks)
{
    CanvasFixture f(test::design({test::run(1, 0, 0)}));
    const auto& canvas = f.canvas();
    const auto drawing = HoopSplitOverlay::of(ninePlan(), canvas);
    ASSERT_EQ(drawing.sections.size(), 9u);
    // Labels count from 1 while sections count from 0, so the section at index 8 is labelled 9.
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(drawing.sections[i].label, std::to_string(i + 1));
    EXPECT_EQ(drawing.sections[8].colour, HoopSplitOverlay::sectionColours()[0]) << "the ninth is orange again";
    EXPECT_EQ(drawing.sections[1].colour, HoopSplitOverlay::sectionColours()[1]);
    // The frame spans the two mapped corners; the label sits 14 points inside its top-left corner.
    const auto a = *canvas.viewPoint({20, 0}), b = *canvas.viewPoint({40, 20});
    // This section covers x from 20 to 40 and y from 0 to 20 mm, the two corners mapped above.
    const auto& second = drawing.sections[1];
    // Taking the smaller coordinate and the absolute height keeps the check independent of the
    // direction in which the view's axes run.
    EXPECT_FLOAT_EQ(second.origin.x, std::min(a.x, b.x));
    EXPECT_FLOAT_EQ(second.size.y, std::fabs(b.y - a.y));
    EXPECT_FLOAT_EQ(second.labelCentre.x, second.origin.x + 14);
    // Rings with points are drawn (closed by the painter); empty ones add nothing.
    ASSERT_EQ(drawing.sections[0].rings.size(), 1u);
    EXPECT_EQ(drawing.sections[0].rings[0].size(), 3u);
    EXPECT_TRUE(second.rings.empty());
    EXPECT_EQ(drawing.dots.size(), 2u) << "coinciding marks give one dot each";
}

TEST(HoopSplitOverlay, ShowsThePreviewOnBothCanvasViews)
{
    for (const auto kind : {CanvasSurfaceKind::cpu, CanvasSurfaceKind::gpu}) {
        CanvasFixture f(test::design({test::run(1, 0, 0), test::fill(2, 20, 5, 80)}));
        DesignCanvasWidget widget(f.model.get(), kind);
        if (widget.surfaceKind() != kind)
            continue; // no OpenGL renderer on this display
        if (widget.cpuView())
            widget.cpuView()->setSynchronous(true);
        widget.resize(800, 600);
        widget.show();
        QApplication::processEvents();
        auto plan = HoopSplitting::autoSplit(f.editor->design(), Hoop{"H", 60, 60}, 10, false, true);
        // The split has to yield several sections, or there would be no real split to preview.
        ASSERT_GE(plan.sections.size(), 2u);
        EditorScreenModel::of(*f.editor).setHoopSplitPreview(plan);
        QApplication::processEvents();
        const auto& first = plan.sections[0].rectMM;
        // Opposite corners are mapped separately, and the smaller x and y then give the frame's
        // top-left corner on screen.
        const auto corner = *f.canvas().viewPoint({float(first.minX), float(first.minY)});
        const auto other = *f.canvas().viewPoint({float(first.maxX), float(first.maxY)});
        // Grabs the overlay alone, without the canvas view, so that an unpainted spot is
        // transparent in the picture.
        const QImage picture = widget.overlay()->grab().toImage();
        // The label disc of section 1 in orange at 14 points inside the frame's corner.
        const QPoint label(int(std::min(corner.x, other.x) + 14), int(std::min(corner.y, other.y) + 14));
        // The label is in view points but the picture is in device pixels: at a ratio of 2, point
        // 14 is pixel 28.
        const QColor seen = picture.pixelColor(label * picture.devicePixelRatio());
        // Only the red channel is tested, which leaves the exact shade open.
        EXPECT_GT(seen.red(), 200) << (kind == CanvasSurfaceKind::cpu ? "cpu" : "gl");
        test::screenshot(&widget, kind == CanvasSurfaceKind::cpu ? "hoop-split-overlay-cpu" : "hoop-split-overlay-gl");
        EditorScreenModel::of(*f.editor).setHoopSplitPreview(std::nullopt);
        QApplication::processEvents();
        const QImage cleared = widget.overlay()->grab().toImage();
        // Zero alpha at the same spot means that the overlay paints nothing there any more.
        EXPECT_EQ(cleared.pixelColor(label * cleared.devicePixelRatio()).alpha(), 0);
    }
}

} // namespace
} // namespace qm
