/*
 * Checks the two conversions that start from a run: laying a parallel copy beside it, and turning
 * it into a satin or a fill. Both are called with the current revision and an object id, and
 * return whether they succeeded. Success does not always mean a change, because a conversion that
 * leaves the path a run succeeds without an undo step.
 */
#include <gtest/gtest.h>

#include "App/Editor/ConversionOperations.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// The copy goes in directly after its run, so it lands at index 1 and pushes the satin to index 2.
TEST(ParallelRun, CopiesSewAfterTheRunAndUndoAsOne)
{
    auto editor = test::editor(design({run(1), satin(2, 40)}));
    const Design before = editor->design();
    ASSERT_TRUE(conversionOperations::addParallelRun(*editor, editor->revision(), id(1), ParallelOffset::Side::left, 2.0)) << editor->lastError().value_or("");
    ASSERT_EQ(editor->design().objects.size(), 3u);
    const auto& copy = editor->design().objects[1];
    EXPECT_EQ(copy.base().name, "Run 1 parallel");
    // The run starts at y 0 and heads towards larger x, so an offset of 2.0 to its left puts the
    // copy at y 2.
    EXPECT_EQ(copy.as<RunObject>()->path.points.front().y, 2.0);
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{copy.id()});
    EXPECT_EQ(editor->undoLabel(), "Parallel Run");
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

TEST(ParallelRun, Refusals)
{
    auto closed = run(1);
    closed.as<RunObject>()->path.closed = true;
    struct Case {
        std::string name;
        DesignObject object;
        double distance;
        // Absent means a refusal without a sentence, as for the satin, which is not a run at all.
        std::optional<std::string> error;
    };
    const std::vector<Case> cases = {
        {"closed run", closed, 2.0,
         "A closed run has an inside and an outside rather than two sides. Use Fill Geometry's offset on a fill instead."},
        {"zero distance", run(1), 0.0,
         "Could not offset this run: the distance must be above 0 and at most 1,000 mm, on a path of at most 2,048 points."},
        {"not a run", satin(1), 2.0, std::nullopt},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design({c.object}));
        EXPECT_FALSE(conversionOperations::addParallelRun(*editor, editor->revision(), id(1), ParallelOffset::Side::right, c.distance)) << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
        EXPECT_EQ(editor->design().objects.size(), 1u) << c.name;
    }
}

TEST(PathConversion, ByMappingAndWidth)
{
    using Mapping = VectorPathConversion::Mapping;
    using Kind = DesignObject::Kind;
    struct Case {
        Mapping mapping;
        double width;
        std::optional<Kind> becomes; // none: the run stays, no step
    };
    // Automatic decides by width: 0.5 keeps the run, while 3.0 gives a satin. The other mappings
    // state the result themselves.
    const std::vector<Case> cases = {
        {Mapping::run, 2.0, std::nullopt},
        {Mapping::automatic, 0.5, std::nullopt},
        {Mapping::automatic, 3.0, Kind::satin},
        {Mapping::satin, 3.0, Kind::satin},
        {Mapping::fill, 12.0, Kind::fill},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design({run(1), satin(2, 40)}));
        // An old error is planted so that the check below shows it being cleared, even when the
        // conversion changes nothing.
        editor->setError(std::string("earlier"));
        const Design before = editor->design();
        ASSERT_TRUE(conversionOperations::convertPath(*editor, editor->revision(), id(1), c.mapping, c.width,
                                                      PolygonGeometry::Join::round, PolygonGeometry::Cap::round))
            << editor->lastError().value_or("");
        EXPECT_FALSE(editor->lastError());
        if (!c.becomes) {
            EXPECT_EQ(editor->design(), before);
            EXPECT_FALSE(editor->undoStack().canUndo());
            continue;
        }
        const auto& converted = editor->design().objects[0];
        EXPECT_EQ(converted.kind(), *c.becomes);
        EXPECT_EQ(converted.id(), id(1));
        // Applying the design's preset again has no effect, which proves the converted object
        // already carries its values.
        EXPECT_EQ(converted, FabricPreset::named(before.metadata.fabricPresetID).applying(converted));
        EXPECT_EQ(editor->undoLabel(), "Convert Path");
        EXPECT_EQ(editor->selectedObjectID(), id(1));
    }

    // A wrong target and an impossible width fail differently. The satin gets the general reopen
    // message although the revision is current, while a width of 500 on a real run reports why the
    // conversion failed.
    auto editor = test::editor(design({run(1), satin(2, 40)}));
    EXPECT_FALSE(conversionOperations::convertPath(*editor, editor->revision(), id(2), Mapping::satin, 3.0,
                                                   PolygonGeometry::Join::round, PolygonGeometry::Cap::round));
    EXPECT_EQ(editor->lastError(), "The design changed or is read-only. Reopen Convert Path.");
    EXPECT_FALSE(conversionOperations::convertPath(*editor, editor->revision(), id(1), Mapping::satin, 500.0,
                                                   PolygonGeometry::Join::round, PolygonGeometry::Cap::round));
    EXPECT_TRUE(editor->lastError()->starts_with("Could not convert path: "));
}

} // namespace
} // namespace qm
