/*
 * Exercises palette edits that return a new design and leave the one passed in unchanged. Objects
 * refer to colours by position, so merging, moving or removing an entry must also renumber the
 * indices held by objects, including the second index inside an imported stitch block. The helpers
 * build small designs with known names and indices, and the tests read both lists back after an
 * edit. Refused edits are caught as error cases and compared in tables.
 */
#include <gtest/gtest.h>

#include "Engine/Model/ImportedStitchObject.h"
#include "Engine/Model/PaletteEditing.h"
#include "Engine/Model/RunObject.h"

using namespace qm;

namespace {

ColorStop stop(std::uint8_t r, const char* name)
{
    return ColorStop{RGB{r, 0, 0}, name, std::nullopt};
}

// The id is random, so two calls never give equal objects. Tests that compare whole designs start
// from a copy instead of building the design twice.
DesignObject run(std::int64_t colorIndex, bool locked = false)
{
    RunObject object;
    object.base = ObjectBase(Uuid::random(), "Run", colorIndex, Provenance::authored, true, locked);
    return object;
}

// Takes two colour indices because the object's base and its stitch block each hold one, and tests
// set them apart to see that both are honoured.
DesignObject imported(std::int64_t baseIndex, std::int64_t blockIndex, bool locked = false)
{
    return ImportedStitchObject(ObjectBase(Uuid::random(), "Stitches", baseIndex, Provenance::imported, true, locked),
                                StitchBlock(blockIndex, {Stitch{Stitch::Kind::stitch, Point{1, 2}}}));
}

// Entries are named A, B, C and so on, with red rising by 10, so a reordered palette can be read
// from its names. There are five names, so paletteSize must not exceed 5.
Design design(std::vector<DesignObject> objects, int paletteSize = 4)
{
    Design d;
    d.name = "Sample";
    const char* names[] = {"A", "B", "C", "D", "E"};
    for (int i = 0; i < paletteSize; ++i)
        d.colors.push_back(stop(std::uint8_t(10 * i), names[i]));
    d.objects = std::move(objects);
    return d;
}

std::vector<std::int64_t> baseIndices(const Design& d)
{
    std::vector<std::int64_t> out;
    for (const auto& o : d.objects)
        out.push_back(o.base().colorIndex);
    return out;
}

std::vector<std::string> paletteNames(const Design& d)
{
    std::vector<std::string> out;
    for (const auto& c : d.colors)
        out.push_back(c.name.value_or("?"));
    return out;
}

// Returns the error case thrown by the call, or nothing when it succeeds. Other exception types
// pass through and fail the test.
template <class F>
std::optional<PaletteEditing::Error::Case> failure(F&& f)
{
    try {
        f();
    } catch (const PaletteEditing::Error& e) {
        return e.errorCase();
    }
    return std::nullopt;
}

} // namespace

TEST(PaletteEditing, ErrorTexts)
{
    using Case = PaletteEditing::Error::Case;
    EXPECT_EQ(PaletteEditing::Error(Case::invalidIndex).errorDescription(), "Choose valid, distinct palette entries.");
    EXPECT_EQ(PaletteEditing::Error(Case::colorInUse).errorDescription(),
              "This color is still used. Merge it into another color before removing it.");
    EXPECT_EQ(PaletteEditing::Error(Case::lockedObject).errorDescription(),
              "Unlock objects using this color before recoloring or merging it.");
    EXPECT_EQ(PaletteEditing::Error(Case::lockedObject).caseText(), "lockedObject");
}

TEST(PaletteEditing, UsesCountsBaseAndBlockIndex)
{
    // Base index 1 and block index 3 differ, so each check can only succeed through its own index.
    auto object = imported(1, 3);
    EXPECT_TRUE(PaletteEditing::uses(1, object));
    EXPECT_TRUE(PaletteEditing::uses(3, object));
    EXPECT_FALSE(PaletteEditing::uses(2, object));
    EXPECT_TRUE(PaletteEditing::uses(0, run(0)));
    EXPECT_FALSE(PaletteEditing::uses(1, run(0)));
}

TEST(PaletteEditing, ReplacingChangesOnlyThatEntry)
{
    const Design before = design({run(1), imported(2, 2), run(1)});
    const ColorStop replacement{RGB{1, 2, 3}, "New", ThreadRef{"Madeira", "1000"}};
    const Design after = PaletteEditing::replacing(1, replacement, before);
    // The expected design is a copy with one entry swapped, so the equality also proves that
    // objects, their ids and the other colours stayed as they were.
    Design expected = before;
    expected.colors[1] = replacement;
    EXPECT_EQ(after, expected);
}

TEST(PaletteEditing, ReplacingFailuresTable)
{
    using Case = PaletteEditing::Error::Case;
    struct Row {
        const char* label;
        Design design;
        std::int64_t index;
        std::optional<Case> expected;
    };
    // With four entries the valid indices are 0 to 3, which makes 4 the first one refused. A lock
    // blocks the edit only when the locked object uses the entry, through its base or its block.
    const Row rows[] = {
        {"negative", design({run(0)}), -1, Case::invalidIndex},
        {"palette size", design({run(0)}), 4, Case::invalidIndex},
        {"locked user", design({run(2), run(2, true)}), 2, Case::lockedObject},
        {"locked user through block", design({imported(0, 2, true)}), 2, Case::lockedObject},
        {"locked object of another entry", design({run(1, true), run(2)}), 2, std::nullopt},
        {"unused entry", design({}), 3, std::nullopt},
    };
    for (const auto& row : rows) {
        // Kept to show that the input design is the same after the call, whether it succeeded or
        // threw.
        const Design copy = row.design;
        EXPECT_EQ(failure([&] { PaletteEditing::replacing(row.index, stop(99, "X"), row.design); }), row.expected)
            << row.label;
        EXPECT_EQ(row.design, copy) << row.label;
    }
}

TEST(PaletteEditing, MergingRemapsObjects)
{
    struct Row {
        std::int64_t source, target;
        std::vector<std::int64_t> expectedIndices; // for objects of 0, 1, 2, 3
        std::vector<std::string> expectedPalette;
    };
    // Merging 2 into 0 sends index 2 to 0, then closes the gap, so 3 becomes 2. Merging 0 into 2
    // removes an entry in front of the target, so the target itself slides to 1 and the merged
    // object must follow it there.
    const Row rows[] = {
        {2, 0, {0, 1, 0, 2}, {"A", "B", "D"}},
        {0, 2, {1, 0, 1, 2}, {"B", "C", "D"}},
    };
    for (const auto& row : rows) {
        // The object on entry 3 is locked yet still gets renumbered. Its colour does not change,
        // only the position of that colour.
        const Design before = design({run(0), run(1), run(2), run(3, true)});
        const Design after = PaletteEditing::merging(row.source, row.target, before);
        EXPECT_EQ(baseIndices(after), row.expectedIndices);
        EXPECT_EQ(paletteNames(after), row.expectedPalette);
    }
}

TEST(PaletteEditing, MovingRemapsObjects)
{
    const Design before = design({run(0), run(1), run(2), run(3)});
    // The destination is the position after the move. A is taken out, leaving B, C, D, and goes
    // back in at 2. Objects on 0 therefore go to 2, those on 1 and 2 step down by one, and 3
    // stays.
    Design after = PaletteEditing::moving(0, 2, before);
    EXPECT_EQ(paletteNames(after), (std::vector<std::string>{"B", "C", "A", "D"}));
    EXPECT_EQ(baseIndices(after), (std::vector<std::int64_t>{2, 0, 1, 3}));

    // Moving towards the front shifts the entries in between the other way: D lands on 0 and
    // indices 0, 1 and 2 each go up by one.
    after = PaletteEditing::moving(3, 0, before);
    EXPECT_EQ(paletteNames(after), (std::vector<std::string>{"D", "A", "B", "C"}));
    EXPECT_EQ(baseIndices(after), (std::vector<std::int64_t>{1, 2, 3, 0}));

    EXPECT_EQ(PaletteEditing::moving(1, 1, before), before);
}

TEST(PaletteEditing, ImportedBlockIndexIsRemappedToo)
{
    // Moving entry 3 to 0 pushes the base index from 1 to 2, while the block index follows the
    // moved entry from 3 to 0.
    const Design before = design({imported(1, 3)});
    const Design after = PaletteEditing::moving(3, 0, before);
    const auto* object = after.objects[0].as<ImportedStitchObject>();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->base.colorIndex, 2);
    EXPECT_EQ(object->block.colorIndex, 0);
    EXPECT_EQ(object->block.stitches(), before.objects[0].as<ImportedStitchObject>()->block.stitches());
}

TEST(PaletteEditing, RemovingUnused)
{
    // Entry 1 has no user. Once it is gone, the object on 3 must point at 2 to keep colour D.
    const Design before = design({run(0), run(3)});
    const Design after = PaletteEditing::removingUnused(1, before);
    EXPECT_EQ(paletteNames(after), (std::vector<std::string>{"A", "C", "D"}));
    EXPECT_EQ(baseIndices(after), (std::vector<std::int64_t>{0, 2}));
}

TEST(PaletteEditing, StructuralFailuresTable)
{
    using Case = PaletteEditing::Error::Case;
    struct Row {
        const char* label;
        std::function<void()> call;
        Case expected;
    };
    const Design plain = design({run(0), run(2)});
    // Index 7 lies outside the four entries. Such a design is refused even when the indices passed
    // to the edit are valid, as there is no entry to remap the object to.
    const Design outOfRange = design({run(0), run(7)});
    const Design lockedUser = design({run(2, true)});
    // The calls capture the designs above by reference, so those must outlive the table. Removing
    // an entry used only by a locked object reports colorInUse, not lockedObject.
    const Row rows[] = {
        {"merge into itself", [&] { PaletteEditing::merging(1, 1, plain); }, Case::invalidIndex},
        {"merge from -1", [&] { PaletteEditing::merging(-1, 1, plain); }, Case::invalidIndex},
        {"merge into palette size", [&] { PaletteEditing::merging(1, 4, plain); }, Case::invalidIndex},
        {"merge locked source", [&] { PaletteEditing::merging(2, 0, lockedUser); }, Case::lockedObject},
        {"move to palette size", [&] { PaletteEditing::moving(0, 4, plain); }, Case::invalidIndex},
        {"move from -1", [&] { PaletteEditing::moving(-1, 0, plain); }, Case::invalidIndex},
        {"remove palette size", [&] { PaletteEditing::removingUnused(4, plain); }, Case::invalidIndex},
        {"remove used", [&] { PaletteEditing::removingUnused(2, plain); }, Case::colorInUse},
        {"remove used by locked only", [&] { PaletteEditing::removingUnused(2, lockedUser); }, Case::colorInUse},
        {"object index already outside (move)", [&] { PaletteEditing::moving(0, 1, outOfRange); }, Case::invalidIndex},
        {"object index already outside (merge)", [&] { PaletteEditing::merging(1, 0, outOfRange); },
         Case::invalidIndex},
        {"object index already outside (remove)", [&] { PaletteEditing::removingUnused(1, outOfRange); },
         Case::invalidIndex},
    };
    for (const auto& row : rows)
        EXPECT_EQ(failure(row.call), row.expected) << row.label;
    // Merging with a locked user of the target is allowed; the locked object keeps its colour.
    const Design merged = PaletteEditing::merging(1, 2, design({run(2, true), run(1)}));
    // Removing entry 1 moves the target from 2 to 1, so the locked object and the merged one both
    // end up at 1.
    EXPECT_EQ(baseIndices(merged), (std::vector<std::int64_t>{1, 1}));
}
