/*
 * Checks the session that shows a selection while it is dragged. A session holds the design as it
 * was at the press, and each update applies the whole drag to that start rather than to the last
 * result. During a scale, imported stitches are merely carried along, and resampling waits until
 * the outcome is asked for. The outcome must match what applyDrag gives, so its errors can appear
 * later than those of an update. A failed update leaves the session with the drag it had before.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/SelectionDragSession.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::numberedID;
using Drag = SelectionDrag;

// A block with two runs of 2 mm stitches that turn, joined by a trim and a jump.
DesignObject importedBlock(std::uint64_t n)
{
    ImportedStitchObject object;
    object.base = ObjectBase(numberedID(n), "Block", 0, Provenance::imported, true, false);
    object.block = StitchBlock(0);
    object.block.append(Stitch::jumpTo(Point{0, 0}));
    // Points are in tenths of a millimetre, so a step of 20 is 2 mm. From stitch 16 on, y climbs
    // along with x, which makes the corner.
    for (int i = 1; i <= 30; ++i)
        object.block.append(Stitch::stitchTo(Point{i * 20, i > 15 ? (i - 15) * 20 : 0}));
    object.block.append(Stitch::trim);
    object.block.append(Stitch::jumpTo(Point{0, 400}));
    // The y values alternate between 405 and 400, so this run changes direction at each stitch.
    for (int i = 1; i <= 20; ++i)
        object.block.append(Stitch::stitchTo(Point{i * 20, 400 + (i % 2) * 5}));
    return object;
}

// Three runs and a block, all selected except the last run.
struct Fixture {
    Design design = test::makeDesign(3);
    // The third run is left out, so the tests also cover an object that a drag must not touch.
    std::set<Uuid> ids{numberedID(1), numberedID(2), numberedID(7)};

    // Inserting at index 1 gives the order run 1, block 7, run 2, run 3. The tests below address
    // the block as object 1 and the second run as object 2.
    Fixture() { design.objects.insert(design.objects.begin() + 1, importedBlock(7)); }
};

// Takes the design by value, so the caller's copy stays the common starting point for every drag.
Design applied(Design design, const Drag& drag, const std::set<Uuid>& ids, std::optional<ResizeReport>* report)
{
    *report = applyDrag(design, drag, ids);
    return design;
}

TEST(SelectionDragSession, CommitsWhatApplyDragGivesAndShowsTheScaleWithoutResampling)
{
    const Fixture f;
    // One session through a sequence of pointer moves: each drag counts from the press.
    const std::vector<std::pair<std::string, Drag>> drags = {
        {"uniform scale", Drag{Drag::Scale{1.5, 1.5, {2, 3}}}},
        {"shrink", Drag{Drag::Scale{0.4, 0.4, {0, 0}}}},
        {"free scale", Drag{Drag::Scale{2, 0.75, {10, 0}}}},
        {"move", Drag{Drag::Move{3, -4}}},
        {"rotation", Drag{Drag::Rotate{30, {5, 5}}}},
        {"scale again", Drag{Drag::Scale{1.25, 1.25, {0, 0}}}},
    };
    // One session serves all the drags on purpose: if updates piled up, the second comparison with
    // a fresh applyDrag would already fail.
    SelectionDragSession session(f.design, f.ids);
    for (const auto& [name, drag] : drags) {
        SCOPED_TRACE(name);
        const Design shown = session.update(drag);
        std::optional<ResizeReport> report;
        const Design committed = applied(f.design, drag, f.ids, &report);
        EXPECT_EQ(session.outcome(), (SelectionDragSession::Outcome{committed, report}));
        const auto* scale = std::get_if<Drag::Scale>(&drag.value);
        // Moves and rotations need no resampling, so what is shown is already what will be
        // committed.
        if (!scale) {
            EXPECT_EQ(shown, committed);
            continue;
        }
        // Only the imported block differs from the commit: it is carried along, record for record.
        ASSERT_EQ(shown.objects.size(), committed.objects.size());
        for (std::size_t i = 0; i < shown.objects.size(); ++i) {
            if (i != 1) {
                EXPECT_EQ(shown.objects[i], committed.objects[i]) << i;
            }
        }
        const auto bounds = selectionBounds(f.design, f.ids);
        ASSERT_TRUE(bounds);
        // The transform depends on the bounds of the whole selection, so the expected block has to
        // be computed from those and not from its own.
        const auto transform = resizeTransform(scale->x, scale->y, scale->pivot, *bounds);
        EXPECT_EQ(shown.objects[1], transformed(f.design.objects[1], transform));
        // Guards the test itself: if resampling changed nothing, the comparisons above would prove
        // little.
        EXPECT_NE(shown.objects[1], committed.objects[1]);
    }
}

TEST(SelectionDragSession, WithoutADragNothingChanges)
{
    const Fixture f;
    SelectionDragSession session(f.design, f.ids);
    EXPECT_EQ(session.drag(), std::nullopt);
    EXPECT_EQ(session.outcome(), (SelectionDragSession::Outcome{f.design, std::nullopt}));
}

TEST(SelectionDragSession, AFailedDragIsNotTaken)
{
    Fixture f;
    f.design.objects[2].modifyBase([](ObjectBase& b) { b.locked = true; });
    const struct {
        const char* name;
        std::set<Uuid> ids;
        Drag drag;
        // Empty means that the drag fails with an exception other than ResizeError, as for a lock
        // or an unknown ID in a move.
        std::optional<ResizeError> resizeError;
    } failures[] = {
        {"too small", {numberedID(1)}, Drag{Drag::Scale{0.001, 1, {0, 0}}}, ResizeError::invalidScale()},
        {"no extent", {numberedID(99)}, Drag{Drag::Scale{2, 2, {0, 0}}}, ResizeError::unknownExtent()},
        {"nothing selected", {}, Drag{Drag::Scale{2, 2, {0, 0}}}, ResizeError::emptySelection()},
        {"locked", {numberedID(1), numberedID(2)}, Drag{Drag::Scale{2, 2, {0, 0}}}, std::nullopt},
        {"unknown", {numberedID(1), numberedID(99)}, Drag{Drag::Move{1, 1}}, std::nullopt},
    };
    for (const auto& c : failures) {
        // Each case gets a new session, so no earlier drag can hide what a first failure leaves
        // behind.
        SCOPED_TRACE(c.name);
        SelectionDragSession session(f.design, c.ids);
        try {
            (void)session.update(c.drag);
            ADD_FAILURE() << "expected a failure";
        } catch (const ResizeError& error) {
            // Reached with an unexpected ResizeError too. An empty expectation then compares
            // unequal and fails.
            EXPECT_EQ(c.resizeError, error);
        } catch (const std::exception&) {
            EXPECT_EQ(c.resizeError, std::nullopt);
        }
        // A failed first drag leaves the session as if it had never been updated.
        EXPECT_EQ(session.drag(), std::nullopt);
        EXPECT_EQ(session.outcome().design, f.design);
    }
    // After a failure the drag shown before stays current.
    SelectionDragSession session(f.design, {numberedID(1), numberedID(7)});
    const Drag move{Drag::Move{1, 0}};
    // Kept as a copy, to compare with the outcome after the failed update that follows.
    const Design shown = session.update(move);
    EXPECT_THROW((void)session.update(Drag{Drag::Scale{0.001, 1, {0, 0}}}), ResizeError);
    EXPECT_EQ(session.drag(), move);
    EXPECT_EQ(session.outcome().design, shown);
}

// Showing the scale adds no records, so it succeeds at a size where the commit must refuse.
// Callers have to expect an error from the outcome even after a successful update.
TEST(SelectionDragSession, ResamplingFailsOnlyAtTheOutcome)
{
    // 5,000 stitches of 1 mm in a line, enlarged 100 times, would need 500,000 records.
    ImportedStitchObject line;
    line.base = ObjectBase(numberedID(1), "Line", 0, Provenance::imported, true, false);
    line.block.append(Stitch::jumpTo(Point{0, 0}));
    for (int i = 1; i <= 5000; ++i)
        line.block.append(Stitch::stitchTo(Point{i * 10, 0}));
    Design design;
    design.objects.push_back(line);
    SelectionDragSession session(design, {numberedID(1)});
    const Design& shown = session.update(Drag{Drag::Scale{100, 100, {0, 0}}});
    // The last stitch was at 50,000 tenths of a millimetre, and 100 times that is 5,000,000.
    EXPECT_EQ(shown.objects[0].as<ImportedStitchObject>()->block.stitches().back().point, (Point{5'000'000, 0}));
    try {
        (void)session.outcome();
        FAIL() << "expected the record limit";
    } catch (const ResizeError& error) {
        EXPECT_EQ(error, ResizeError::recordLimit(400'000));
    }
}

} // namespace
} // namespace qm
