/*
 * Checks two separate parts: the arrangement that wraps children into rows, and the model for
 * reviewing duplicate designs. The layout tests are plain arithmetic on widths, heights and a
 * spacing of 4. The review tests put groups into a fake library and follow the flow of the model:
 * appearing may start a search, asking to trash only records a pending request, and confirming it
 * moves the files.
 */
#include <gtest/gtest.h>

#include "App/Gallery/DuplicateReviewModel.h"
#include "App/Kit/FlowArrangement.h"
#include "App/Kit/Formatting.h"
#include "GalleryTestSupport.h"

namespace qm {
namespace {

TEST(FlowArrangement, SizeThatFitsTable)
{
    struct Case {
        const char* name;
        std::optional<double> width;
        std::vector<QSizeF> children;
        QSizeF size;
    };
    // The spacing applies between children and between rows. 50 + 4 + 60 = 114 fits into 120, but
    // adding 4 + 70 makes 188, so the third child wraps and the height is 20 + 4 + 20 = 44. The
    // result has the offered width even if the rows are narrower or, as with the child of 150,
    // wider. A child too wide for the first row stays there, with no empty row above it.
    const std::vector<Case> cases = {
        {"no children", 120, {}, {120, 0}},
        {"three chips wrap the third", 120, {{50, 20}, {60, 20}, {70, 20}}, {120, 44}},
        {"exact fit stays in row", 114, {{50, 20}, {60, 20}}, {114, 20}},
        {"tallest child sets the row", 120, {{50, 10}, {60, 30}, {70, 20}}, {120, 54}},
        {"wide first child overflows, next wraps", 100, {{150, 20}, {10, 20}}, {100, 44}},
        {"unspecified width is 300", std::nullopt, {{200, 20}, {96, 20}, {10, 20}}, {300, 44}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FlowArrangement{4}.sizeThatFits(c.width, c.children), c.size) << c.name;
}

TEST(FlowArrangement, PlacesFromTheBoundsOrigin)
{
    // The second child starts at 10 + 50 + 4 = 64. The third wraps below the tallest of the row,
    // at 5 + 30 + 4 = 39. Children in a row share their top edge, whatever their heights.
    const auto origins = FlowArrangement{4}.place(QRectF(10, 5, 120, 100), {{50, 10}, {60, 30}, {70, 20}});
    EXPECT_EQ(origins, (std::vector<QPointF>{{10, 5}, {64, 5}, {10, 39}}));
    EXPECT_TRUE(FlowArrangement{4}.place(QRectF(0, 0, 10, 10), {}).empty());
}

// library comes before review because the initializer of review takes its address, and reverse
// destruction ends review first.
struct DuplicatesFixture : testing::Test {
    test::FakeGalleryLibrary library;
    DuplicateReviewModel review{&library};
    // Identical files are one design at several locations: a single member with three paths.
    // near() is the opposite, with two members and no locations.
    DuplicateGroup exact()
    {
        DuplicateGroup group;
        group.id = "exact-1";
        group.members = {test::design(1, "rose.pes")};
        for (const char* path : {"/d/a/rose.pes", "/d/b/rose.pes", "/d/c/rose copy.pes"})
            group.locations.push_back(DesignLocation{std::nullopt, 1, path, std::nullopt, {}});
        return group;
    }
    DuplicateGroup near()
    {
        DuplicateGroup group;
        group.id = "near-2";
        group.kind = DuplicateGroup::Kind::near;
        group.maxDistance = 4;
        group.members = {test::design(2, "leaf.dst", "dst", 999), test::design(3, "leaf big.dst", "dst", 1500)};
        return group;
    }
};

TEST_F(DuplicatesFixture, SearchStartsOnlyWithoutGroups)
{
    review.appear();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"find 4"}));
    // With groups listed, appearing again starts no search; the second "find 4" comes from
    // scanAgain, which searches regardless.
    library.groups = {exact()};
    review.appear();
    review.scanAgain();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"find 4", "find 4"}));
    library.finding = true;
    // Before the total is known the text shows the true 0/0, but progressTotal gives 1, so a
    // fraction built from it does not divide by zero.
    library.total = 0;
    EXPECT_EQ(review.progressText(), QStringLiteral("Hashing 0/0"));
    EXPECT_EQ(review.progressTotal(), 1);
}

TEST_F(DuplicatesFixture, Texts)
{
    EXPECT_EQ(DuplicateReviewModel::groupTitle(exact()), QStringLiteral("Identical files"));
    // The count comes from the locations for identical files, 3 here, and from the members for
    // look-alikes, 2 here.
    EXPECT_EQ(DuplicateReviewModel::groupCount(exact()), QStringLiteral("3 copies of the same bytes"));
    EXPECT_EQ(DuplicateReviewModel::groupTitle(near()), QStringLiteral("Look alike"));
    EXPECT_EQ(DuplicateReviewModel::groupCount(near()), QStringLiteral("2 designs"));
    auto record = test::design(5, "x.pes", "pes", 12000);
    record.fileSize = 12000;
    // The expected size is built with formatByteCount itself, so this fixes the order and
    // separators of the caption but not the wording of the size.
    EXPECT_EQ(DuplicateReviewModel::memberCaption(record), QStringLiteral("PES · 12k · ") + formatByteCount(12000));
    EXPECT_FALSE(review.showsList());
    library.groups = {exact(), near()};
    EXPECT_EQ(review.accessibilityValue(), QStringLiteral("2 groups"));
}

TEST_F(DuplicatesFixture, TrashOneCopyAsksFirst)
{
    library.groups = {exact()};
    review.askTrash("/d/b/rose.pes");
    EXPECT_EQ(review.confirmationMessage(),
              QStringLiteral("“rose.pes” will be moved to the Trash. You can put it back from there."));
    // Cancelling drops the request without touching a file, so the same path has to be asked for
    // again before confirmTrash can move it.
    review.cancelTrash();
    EXPECT_FALSE(review.pendingTrash());
    EXPECT_TRUE(library.trashed.empty());
    review.askTrash("/d/b/rose.pes");
    review.confirmTrash();
    EXPECT_FALSE(review.pendingTrash());
    EXPECT_EQ(library.trashed, (std::vector<std::string>{"/d/b/rose.pes"}));
    // A member whose file is gone asks nothing.
    auto gone = near().members[0];
    gone.isMissing = true;
    review.askTrashMember(gone);
    EXPECT_FALSE(review.pendingTrash());
}

// Trashing the copies of a group asks once for all of them, and a copy that could not be
// moved stays listed with the reason.
TEST_F(DuplicatesFixture, TrashCopiesAsksOnceAndKeepsFailuresListed)
{
    library.groups = {exact()};
    library.trashFailures["/d/c/rose copy.pes"] = "Permission denied";
    review.askTrashCopies(library.groups[0]);
    ASSERT_TRUE(review.pendingTrash());
    // Three locations give two files: the first, /d/a/rose.pes, is kept and does not appear among
    // the trash calls.
    EXPECT_EQ(review.pendingTrash()->files.size(), 2u);
    EXPECT_EQ(review.confirmationMessage(),
              QStringLiteral("2 copies will be moved to the Trash. You can put them back from there."));
    review.confirmTrash();
    EXPECT_EQ(library.calls, (std::vector<std::string>{"trash /d/b/rose.pes", "trash /d/c/rose copy.pes"}));
    ASSERT_EQ(review.groups().size(), 1u);
    // Three locations less the one that was moved leaves two: the kept file and the copy that
    // failed. The refusal did not stop the other copy from being moved, and the reason is stored
    // under the path that failed.
    EXPECT_EQ(review.groups()[0].locations.size(), 2u);
    EXPECT_EQ(review.trashFailure("/d/c/rose copy.pes"), QStringLiteral("Permission denied"));
    EXPECT_EQ(review.trashFailure("/d/a/rose.pes"), std::nullopt);
}

TEST_F(DuplicatesFixture, NotDuplicatesAndReveal)
{
    library.groups = {near()};
    // The pair is passed on by its design IDs, 2 and 3, not by the group's own ID.
    review.notDuplicates(library.groups[0]);
    EXPECT_EQ(library.calls, (std::vector<std::string>{"ignore 2,3"}));
    // The group has no locations, so the path of a member comes from its record, while reveal()
    // takes a path as given.
    review.revealMember(library.groups[0].members[1]);
    review.reveal("/d/a/rose.pes");
    EXPECT_EQ(library.revealed, (std::vector<std::filesystem::path>{"/designs/leaf big.dst", "/d/a/rose.pes"}));
}

} // namespace
} // namespace qm
