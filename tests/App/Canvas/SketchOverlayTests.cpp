/*
 * Feeds pointer drags to the drawn stroke and to the fill knife, then reads what the editor made
 * of them. A drag is a run of dragChanged calls followed by one dragEnded; the overlay gathers
 * samples during the drag, and the drop hands them to the editor. Results show up in the editor's
 * objects, selection, undo label and last error. The knife also depends on the selection and on
 * the design staying the same from the first move to the drop.
 */
#include <gtest/gtest.h>

#include "App/Canvas/FillKnifeOverlay.h"
#include "App/Canvas/SketchOverlay.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

using test::CanvasFixture;

// Turns a design point in millimetres into the view point a pointer event carries. The optional is
// dereferenced unchecked, so the point must be one the current view can show.
Float2 view(CanvasFixture& f, float x, float y)
{
    return *f.canvas().viewPoint({x, y});
}

TEST(SketchOverlay, ARunOrAFillFromTheStroke)
{
    for (bool closed : {false, true}) {
        CanvasFixture f(test::design({test::run(1, 40, 40)}));
        SketchOverlay stroke;
        // The start counts as a sample too: with five moves there are six candidates, and one
        // dropped leaves the five expected below.
        const Float2 start = view(f, 0, 0);
        for (auto [x, y] : {std::pair{5.f, 0.f}, {10.f, 0.f}, {10.005f, 0.f}, {10.f, 10.f}, {0.f, 10.f}})
            stroke.dragChanged(start, view(f, x, y), f.canvas());
        // The sample 0.005 mm from the one before is dropped.
        EXPECT_EQ(stroke.points().size(), 5u);
        stroke.dragEnded(view(f, 0, 5), f.canvas(), f.editor.get(), closed, 0.15);
        EXPECT_TRUE(stroke.points().empty());
        // The fixture's own run plus the new object make two. The streamed last error tells why if
        // the drawing was refused.
        ASSERT_EQ(f.editor->design().objects.size(), 2u) << f.editor->lastError().value_or("");
        const auto& added = f.editor->design().objects.back();
        EXPECT_EQ(added.base().name, closed ? "Drawn Fill" : "Drawn Run");
        EXPECT_EQ(added.kind(), closed ? DesignObject::Kind::fill : DesignObject::Kind::run);
        EXPECT_EQ(f.editor->selectedObjectID(), added.id());
    }
}

TEST(SketchOverlay, AStrokeOverTheLimitIsDroppedWithANotice)
{
    CanvasFixture f(test::design({test::run(1, 40, 40)}));
    SketchOverlay stroke;
    const Float2 start = view(f, -20, -20);
    // The loop makes maxSamples + 1 moves. Each goes 0.004 mm along x and flips 0.03 mm in y, so
    // neighbours lie about 0.03 mm apart, well over the 0.005 mm gap that is dropped as too small.
    for (std::size_t i = 0; i <= SketchOverlay::maxSamples; ++i)
        stroke.dragChanged(start, view(f, -20 + 0.004f * float(i), -20 + 0.003f * float(i % 2) * 10), f.canvas());
    EXPECT_TRUE(stroke.exceededLimit());
    stroke.dragEnded(view(f, 0, 0), f.canvas(), f.editor.get(), false, 0.15);
    // The whole stroke is discarded, not cut short at the limit, so just the original run remains.
    EXPECT_EQ(f.editor->design().objects.size(), 1u);
    EXPECT_TRUE(stroke.exceededLimit()); // the notice stays until the next stroke
    stroke.dragChanged(view(f, 0, 0), view(f, 5, 0), f.canvas());
    EXPECT_FALSE(stroke.exceededLimit());
}

// A drag that never meets the tilted design plane still ends at the editor, which says why
// nothing was drawn.
TEST(SketchOverlay, ADragOffTheDesignPlaneIsHandedToTheEditor)
{
    CanvasFixture f(test::design({test::run(1, 40, 40)}));
    f.canvas().setTilt(75);
    // These are raw view coordinates: view() starts from a design point and could not give a
    // position off the plane. The two assertions below make sure the tilt really leaves both
    // points without a scene point.
    const Float2 start{400, 2};
    const Float2 end{420, 3};
    ASSERT_FALSE(f.canvas().scenePointForViewPoint(start));
    ASSERT_FALSE(f.canvas().scenePointForViewPoint(end));
    SketchOverlay stroke;
    stroke.dragChanged(start, end, f.canvas());
    EXPECT_TRUE(stroke.points().empty());
    stroke.dragEnded(end, f.canvas(), f.editor.get(), false, 0.15);
    EXPECT_EQ(f.editor->lastError(), "Draw a path with distinct points.");
    EXPECT_EQ(f.editor->design().objects.size(), 1u);
}

TEST(FillKnife, StraightAndFreehandCutsOfTheSelectedFill)
{
    for (bool freehand : {false, true}) {
        CanvasFixture f(test::design({test::run(1, 40, 40), test::fill(2, 0, 0, 20)}));
        // The knife works on the selected object, so the fill must be selected before the first
        // move.
        f.editor->setSelectedObjectID(test::id(2));
        FillKnifeOverlay knife;
        EXPECT_EQ(FillKnifeOverlay::hint(*f.editor, freehand).first,
                  freehand ? "Draw the cut across the selected fill. Its ends extend past the shape, so it severs even "
                             "if you stop inside."
                           : "Drag a straight cut across the selected fill. The line extends through the whole shape.");
        // Starting and ending inside the fill still severs it.
        const Float2 start = view(f, 10, 5);
        knife.dragChanged(start, view(f, 10.2f, 10), f.canvas(), *f.editor, freehand);
        knife.dragChanged(start, view(f, 10, 14), f.canvas(), *f.editor, freehand);
        // A freehand cut keeps the start and both moves, three samples. A straight cut replaces
        // its end with each move and keeps two.
        EXPECT_EQ(knife.samples().size(), freehand ? 3u : 2u);
        knife.dragEnded(view(f, 10, 15), f.canvas(), *f.editor, freehand, 0.15);
        EXPECT_TRUE(knife.samples().empty());
        // Run, fill and one extra piece make three objects. The selection stays on the id of the
        // fill that was cut.
        EXPECT_EQ(f.editor->design().objects.size(), 3u) << f.editor->lastError().value_or("");
        EXPECT_EQ(f.editor->undoLabel(), "Knife Fill");
        EXPECT_EQ(f.editor->selectedObjectID(), test::id(2));
    }
}

TEST(FillKnife, NothingIsCutWithoutAFillOrWhenTheSelectionChanged)
{
    CanvasFixture f(test::design({test::run(1, 40, 40), test::fill(2, 0, 0, 20), test::fill(3, 30, 0, 10)}));
    FillKnifeOverlay knife;
    // The selected object is a run, so the hint asks for a fill and the drag below gathers no
    // samples.
    f.editor->setSelectedObjectID(test::id(1));
    EXPECT_EQ(FillKnifeOverlay::hint(*f.editor, false).first, "Select a visible, unlocked fill to cut.");
    EXPECT_EQ(FillKnifeOverlay::hint(*f.editor, true).second,
              "Undo restores the original. A freehand cut removes a 0.1 mm sliver along the stroke.");
    knife.dragChanged(view(f, 10, -5), view(f, 10, 25), f.canvas(), *f.editor, false);
    EXPECT_TRUE(knife.samples().empty());

    f.editor->setSelectedObjectID(test::id(2));
    knife.dragChanged(view(f, 10, -5), view(f, 10, 25), f.canvas(), *f.editor, false);
    // The drag began on fill 2, but the drop finds fill 3 selected. The cut is given up silently,
    // with no new object and no error.
    f.editor->setSelectedObjectID(test::id(3));
    knife.dragEnded(view(f, 10, 25), f.canvas(), *f.editor, false, 0.15);
    EXPECT_EQ(f.editor->design().objects.size(), 3u);
    EXPECT_FALSE(f.editor->lastError());
}

TEST(FillKnife, AFreehandStrokeKeepsAsManySamplesAsASketchAndSaysWhyItCannotCut)
{
    CanvasFixture f(test::design({test::run(1, 40, 40), test::fill(2, 0, 0, 20)}));
    f.editor->setSelectedObjectID(test::id(2));
    const Design before = f.editor->design();
    FillKnifeOverlay knife;
    const Float2 start = view(f, -5, 10);
    // This sends 51 moves more than the limit. The knife stops gathering at maxSamples and keeps
    // the stroke, so the refusal comes from the editor at the drop.
    for (std::size_t i = 0; i <= SketchOverlay::maxSamples + 50; ++i)
        knife.dragChanged(start, view(f, -5 + 0.003f * float(i), 10 + 0.002f * float(i % 3)), f.canvas(), *f.editor,
                          true);
    EXPECT_EQ(knife.samples().size(), SketchOverlay::maxSamples);
    knife.dragEnded(view(f, 25, 10), f.canvas(), *f.editor, true, 0.15);
    EXPECT_EQ(f.editor->design(), before);
    EXPECT_EQ(f.editor->lastError(), "Use positive finite smoothing and at most 10,000 pointer samples.");

    // A stroke of one repeated point cannot be smoothed either.
    f.editor->setError(std::nullopt);
    knife.dragChanged(view(f, 5, 5), view(f, 5, 5), f.canvas(), *f.editor, true);
    knife.dragEnded(view(f, 5, 5), f.canvas(), *f.editor, true, 0.15);
    EXPECT_EQ(f.editor->lastError(), "Draw a path with distinct points.");
    EXPECT_EQ(f.editor->design(), before);
}

TEST(FillKnife, AnEditDuringTheDragRefusesTheCut)
{
    CanvasFixture f(test::design({test::run(1, 40, 40), test::fill(2, 0, 0, 20)}));
    f.editor->setSelectedObjectID(test::id(2));
    FillKnifeOverlay knife;
    knife.dragChanged(view(f, 10, -5), view(f, 10, 25), f.canvas(), *f.editor, false);
    // The removed run has nothing to do with the fill, yet its removal is enough to refuse the
    // cut: the drag is tied to the design as a whole.
    f.editor->perform(DesignCommand::Remove{test::id(1)}, "Delete");
    // Copied after the delete, so the comparison covers just what the drop does.
    const Design before = f.editor->design();
    knife.dragEnded(view(f, 10, 25), f.canvas(), *f.editor, false, 0.15);
    EXPECT_EQ(f.editor->design(), before);
    EXPECT_EQ(f.editor->lastError(), "The design changed or is read-only. Reopen Fill Geometry.");
}

} // namespace
} // namespace qm
