/*
 * Exercises an undo history that is separate from the design it edits: the caller passes the
 * design to perform, undo and redo, and the steps fit a design in the state the last call left.
 * Steps below the cursor are applied, those from the cursor on can be redone. A step pairs a
 * command with the inverse found when it was applied, and its estimated size feeds a byte budget
 * that drops old steps. The tests cover merging by key, sharing between copies, loading from JSON,
 * size estimates and randomized replays.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "Engine/Editing/DesignCommandError.h"
#include "Engine/Editing/UndoStack.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::makeRun;
using test::numberedID;
using C = DesignCommand;
using I = DesignCommand::Inverse;

DesignObject renamed(DesignObject object, std::string name)
{
    object.modifyBase([&](ObjectBase& base) { base.name = std::move(name); });
    return object;
}

TEST(UndoStack, PerformUndoRedoAndLabels)
{
    Design design = makeDesign(2);
    const Design start = design;
    UndoStack stack(std::nullopt);
    EXPECT_FALSE(stack.canUndo());
    EXPECT_EQ(stack.undoLabel(), std::nullopt);
    stack.perform(C::Rename{"One"}, "Rename", design);
    EXPECT_EQ(stack.steps.size(), 1u);
    EXPECT_EQ(stack.cursor, 1);
    EXPECT_TRUE(stack.canUndo());
    EXPECT_FALSE(stack.canRedo());
    EXPECT_EQ(stack.undoLabel(), "Rename");
    stack.undo(design);
    EXPECT_EQ(design, start);
    EXPECT_EQ(stack.redoLabel(), "Rename");
    stack.redo(design);
    EXPECT_EQ(design.name, "One");
    try {
        stack.redo(design);
        FAIL();
    } catch (const UndoStack::Error& e) {
        EXPECT_EQ(e, UndoStack::Error(UndoStack::Error::Case::nothingToRedo));
    }
    stack.undo(design);
    try {
        stack.undo(design);
        FAIL();
    } catch (const UndoStack::Error& e) {
        EXPECT_EQ(e, UndoStack::Error(UndoStack::Error::Case::nothingToUndo));
    }
}

TEST(UndoStack, PerformAfterUndoDropsRedoStepsButFailureKeepsThem)
{
    Design design = makeDesign(1);
    UndoStack stack;
    for (int i = 0; i < 5; ++i)
        stack.perform(C::Rename{"N" + std::to_string(i)}, "Step " + std::to_string(i), design);
    stack.undo(design);
    stack.undo(design);
    const UndoStack beforeFailure = stack;
    const Design designBefore = design;
    // Object 50 does not exist, so the command throws. The redo steps may be dropped only after a
    // command has been applied, or a failed edit would cost the user the redo history.
    EXPECT_THROW(stack.perform(C::Remove{numberedID(50)}, "Fails", design), Design::Error);
    EXPECT_EQ(stack, beforeFailure);
    EXPECT_EQ(design, designBefore);

    stack.perform(C::Rename{"New"}, "New", design);
    // Two of the five steps were undone. The 3 applied ones stay, the 2 undone ones go and the new
    // one is added: 3 + 1 = 4.
    EXPECT_EQ(stack.steps.size(), 4u);
    EXPECT_EQ(stack.cursor, 4);
    EXPECT_EQ(stack.steps[3].label, "New");
    EXPECT_FALSE(stack.canRedo());
}

TEST(UndoStack, CoalescingReplacementsOfOneObject)
{
    Design design = makeDesign(2);
    const Design start = design;
    UndoStack stack;
    stack.perform(C::ReplaceObject{numberedID(1), renamed(makeRun(1), "A")}, "First", design, "drag");
    stack.perform(C::ReplaceObject{numberedID(1), renamed(makeRun(1), "B")}, "Second", design, "drag");
    ASSERT_EQ(stack.steps.size(), 1u);
    EXPECT_EQ(stack.steps[0].label, "Second");
    EXPECT_EQ(stack.steps[0].command, C(C::ReplaceObject{numberedID(1), renamed(makeRun(1), "B")}));
    // The merged step holds the newest command but the first inverse, so one undo passes over A
    // and B straight to the start.
    stack.undo(design);
    EXPECT_EQ(design, start);
    stack.redo(design);
    EXPECT_EQ(design.objects[0].base().name, "B");

    // Other objects, structural commands and missing keys never coalesce.
    UndoStack separate;
    Design d = makeDesign(2);
    separate.perform(C::ReplaceObject{numberedID(1), renamed(makeRun(1), "A")}, "a", d, "k");
    separate.perform(C::ReplaceObject{numberedID(2), renamed(makeRun(2), "B")}, "b", d, "k");
    separate.perform(C::Insert{makeRun(3), 0}, "c", d, "k");
    separate.perform(C::Insert{makeRun(4), 0}, "d", d, "k");
    separate.perform(C::Rename{"x"}, "e", d);
    separate.perform(C::Rename{"y"}, "f", d);
    EXPECT_EQ(separate.steps.size(), 6u);

    // After an undo, a perform with the last applied step's key and class merges into it.
    Design e = makeDesign(1);
    UndoStack merged;
    merged.perform(C::Rename{"a"}, "a", e, "name");
    merged.perform(C::Remove{numberedID(1)}, "b", e);
    merged.undo(e);
    // The cursor is back at 1, so the last applied step is the keyed rename to "a". The new rename
    // merges into it and the undone removal is dropped, which leaves one step whose inverse still
    // restores the first name.
    merged.perform(C::Rename{"c"}, "c", e, "name");
    ASSERT_EQ(merged.steps.size(), 1u);
    EXPECT_EQ(merged.cursor, 1);
    merged.undo(e);
    EXPECT_EQ(e.name, "Test");
}

TEST(UndoStack, CopiesShareTheirStepsAndNeitherChangesTheOther)
{
    Design design = makeDesign(2);
    UndoStack stack;
    stack.perform(C::Rename{"a"}, "a", design);
    stack.perform(C::Remove{numberedID(1)}, "Remove", design);
    const UndoStack copy = stack;
    ASSERT_EQ(copy, stack);
    // Comparing through shared tells whether both stacks hold one stored step; comparing the steps
    // themselves would also succeed for equal but separate ones.
    EXPECT_EQ(copy.steps.shared(0), stack.steps.shared(0));
    EXPECT_EQ(copy.steps.shared(1), stack.steps.shared(1));

    // Undoing and redoing where nothing changed meanwhile keeps the very same steps.
    stack.undo(design);
    stack.redo(design);
    EXPECT_EQ(copy.steps.shared(1), stack.steps.shared(1));

    // A new step after an undo leaves the copy's steps as they were.
    stack.undo(design);
    stack.perform(C::Rename{"b"}, "b", design);
    EXPECT_EQ(copy.steps.size(), 2u);
    EXPECT_EQ(copy.steps[1].label, "Remove");
    EXPECT_EQ(stack.steps[1].label, "b");
    EXPECT_EQ(copy.steps.shared(0), stack.steps.shared(0));
    EXPECT_NE(copy, stack);
}

TEST(UndoStack, BudgetDropsOldestSteps)
{
    // Sizes as stored; trimming follows the budget rule.
    UndoStack stack(450);
    Design design = makeDesign(1);
    for (std::int64_t size : {100, 200, 300}) {
        // Steps are pushed directly to give them chosen sizes, so the cursor has to be moved by
        // hand; trimming removes applied steps, and with a cursor of 0 it would find none.
        stack.steps.push_back(UndoStack::Step{"s", C::Rename{"x"}, C::Rename{"y"}, std::nullopt, size});
        stack.cursor = static_cast<std::int64_t>(stack.steps.size());
        stack.trimToBudget();
    }
    // 100 and 100 + 200 fit into 450. Adding 300 makes 600; dropping 100 leaves 500, still too
    // much, and dropping 200 leaves 300.
    ASSERT_EQ(stack.steps.size(), 1u);
    EXPECT_EQ(stack.steps[0].estimatedBytes, 300);
    EXPECT_EQ(stack.cursor, 1);
    EXPECT_EQ(stack.droppedSteps, 2);

    UndoStack zero(0);
    // The newest step stays even when it alone exceeds the budget, so the last edit can be undone.
    // Four performs therefore drop three steps, and one undo goes from "3" back to "2".
    for (int i = 0; i < 4; ++i) {
        zero.perform(C::Rename{std::to_string(i)}, "r", design);
        EXPECT_EQ(zero.steps.size(), 1u);
        EXPECT_EQ(zero.cursor, 1);
    }
    EXPECT_EQ(zero.droppedSteps, 3);
    zero.undo(design);
    EXPECT_EQ(design.name, "2");

    // Undone steps are not applied, so the cursor limits what goes.
    UndoStack limited(0);
    limited.perform(C::Rename{"a"}, "a", design);
    limited.perform(C::Rename{"b"}, "b", design);
    // The step for "a" was dropped when "b" came, so this undo puts the cursor at 0 with one
    // undone step left. Trimming must not remove it although the budget is 0.
    limited.undo(design);
    limited.maxEstimatedBytes = 0;
    limited.trimToBudget();
    EXPECT_EQ(limited.steps.size(), 1u);
}

TEST(UndoStack, CoalescedStepIsCountedWithTheInverseItKeeps)
{
    Design design = makeDesign(1);
    const std::string longName(3'000'000, 'n');
    design.name = longName;
    UndoStack stack(std::nullopt);
    // The inverse holds the name of 3,000,000 characters. Merging the second rename replaces the
    // command, but counting its own inverse, the rename to "a", would hide about 3 MB from the
    // budget.
    stack.perform(C::Rename{"a"}, "a", design, "name");
    stack.perform(C::Rename{"b"}, "b", design, "name");
    ASSERT_EQ(stack.steps.size(), 1u);
    EXPECT_EQ(stack.steps[0].inverse, I(C::Rename{longName}));
    EXPECT_EQ(stack.steps[0].estimatedBytes,
              UndoStack::estimatedSize(C(C::Rename{"b"})) + UndoStack::estimatedSize(I(C::Rename{longName})));
    EXPECT_GT(stack.estimatedBytes(), 3'000'000);
}

TEST(UndoStack, StoredSizesAndCountsAreNotTrusted)
{
    // The arguments are pasted in as raw text, which allows extreme and negative numbers; budget
    // brings its own leading comma, so an empty string leaves that field out.
    const auto stored = [](const std::string& estimated, const std::string& dropped, const std::string& budget) {
        return parseJson(R"({"cursor":1,"droppedSteps":)" + dropped + budget +
                         R"(,"steps":[{"command":{"rename":{"to":"b"}},"estimatedBytes":)" + estimated +
                         R"(,"inverse":{"rename":{"to":"a"}},"label":"L"}]})");
    };
    // Both one-letter renames take 59 bytes as written, so a step measures 118 bytes and two take
    // 236, more than the budgets of 100 and 0 in the cases below.
    const std::int64_t measured =
        UndoStack::estimatedSize(C(C::Rename{"b"})) + UndoStack::estimatedSize(I(C::Rename{"a"}));
    struct Case {
        const char* name;
        std::string estimated, dropped, budget;
        bool valid;
    };
    const std::vector<Case> cases = {
        {"plain", "10", "0", "", true},
        {"negative size", "-5000000000", "0", "", true},
        {"largest size", "9223372036854775807", "0", R"(,"maxEstimatedBytes":100)", true},
        {"largest dropped count", "1", "9223372036854775807", R"(,"maxEstimatedBytes":0)", true},
        {"negative dropped count", "1", "-1", "", false},
        {"negative budget", "1", "0", R"(,"maxEstimatedBytes":-1)", false},
    };
    for (const auto& c : cases) {
        if (!c.valid) {
            EXPECT_THROW((void)UndoStack::fromJson(stored(c.estimated, c.dropped, c.budget)), UndoStack::Error) << c.name;
            continue;
        }
        UndoStack stack = UndoStack::fromJson(stored(c.estimated, c.dropped, c.budget));
        ASSERT_EQ(stack.steps.size(), 1u) << c.name;
        EXPECT_EQ(stack.steps[0].estimatedBytes, measured) << c.name;
        // The budget still holds: a second step pushes the first out, and the count saturates.
        Design design = makeDesign(1);
        // The stored step counts as applied, with the cursor at 1, so the design must carry its
        // result, the name "b", before another step is added.
        design.name = "b";
        stack.perform(C::Rename{"c"}, "c", design);
        if (stack.maxEstimatedBytes && *stack.maxEstimatedBytes < 2 * measured) {
            EXPECT_EQ(stack.steps.size(), 1u) << c.name;
            EXPECT_GE(stack.droppedSteps, 1) << c.name;
        }
        EXPECT_GE(stack.droppedSteps, 0) << c.name;
    }
}

TEST(UndoStack, NewStacksAreBounded)
{
    EXPECT_EQ(UndoStack().maxEstimatedBytes, UndoStack::defaultMaxEstimatedBytes);
    EXPECT_EQ(UndoStack(std::nullopt).maxEstimatedBytes, std::nullopt);
    // A history of large steps stays within the default budget.
    Design design = makeDesign(1);
    UndoStack stack;
    DesignObject big = makeRun(1);
    // run points into big, so a name set through it is part of the object the next command takes.
    // Without a key the 40 edits stay separate steps.
    auto* run = big.as<RunObject>();
    for (int i = 0; i < 20000; ++i)
        run->path.points.push_back(FPoint{i * 0.1, 1});
    for (int i = 0; i < 40; ++i) {
        run->base.name = std::to_string(i);
        stack.perform(C::ReplaceObject{numberedID(1), big}, "edit", design);
    }
    EXPECT_LE(stack.estimatedBytes(), UndoStack::defaultMaxEstimatedBytes);
    // Shows that the history did reach its budget; otherwise the limit above would hold without
    // any trimming.
    EXPECT_GT(stack.droppedSteps, 0);
}

// The text of a value where it stands in a written history entry: its pretty text with
// every line after the first indented three levels deeper.
std::int64_t writtenInStep(const Json& json)
{
    const std::string text = dumpJsonPretty(json);
    // Three levels of two spaces add 6 bytes after each line break. The rename to "ab" is 36 bytes
    // on its own with 4 breaks, so it counts 36 + 24 = 60.
    return static_cast<std::int64_t>(text.size() + 6 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

TEST(UndoStack, SizeEstimate)
{
    // {"rename": {"to": "ab"}} pretty printed, three levels deep.
    EXPECT_EQ(UndoStack::estimatedSize(C(C::Rename{"ab"})),
              static_cast<std::int64_t>(std::string("{\n        \"rename\": {\n          \"to\": \"ab\"\n        }\n      }").size()));
    // Dates count as the text the history holds.
    DesignMetadata metadata;
    metadata.created = Date{978'307'200'000 + 1500};
    const std::string text = dumpJsonPretty(C(C::SetMetadata{metadata}).toJson());
    EXPECT_NE(text.find("\"created\": \"2001-01-01T00:00:01.500Z\""), std::string::npos) << text;
    EXPECT_EQ(UndoStack::estimatedSize(C(C::SetMetadata{metadata})), writtenInStep(C(C::SetMetadata{metadata}).toJson()));
    // A value that cannot be written counts 64.
    EXPECT_EQ(UndoStack::estimatedSize(C(C::SetHoop{Hoop("H", std::nan(""), 1)})), 64);
}

TEST(UndoStack, SizeOfImportedStitchesIsTheirWrittenSize)
{
    // Every record kind, negative and wide coordinates, an empty block, and nesting in batches:
    // the estimate equals the bytes of the text as the history holds it.
    StitchBlock block(3);
    const Stitch::Kind kinds[] = {Stitch::Kind::stitch, Stitch::Kind::jump, Stitch::Kind::trim,
                                  Stitch::Kind::stop,   Stitch::Kind::colorChange, Stitch::Kind::end};
    std::mt19937 random(7);
    for (int i = 0; i < 300; ++i) {
        // Shifting a 32-bit value right by 0 to 30 places gives x from one digit to ten, of both
        // signs, so the digit counting is tried at many widths. y lies between -99999 and 0.
        const std::int32_t x = static_cast<std::int32_t>(random()) >> (random() % 31);
        const std::int32_t y = -static_cast<std::int32_t>(random() % 100000);
        block.append(Stitch(kinds[i % 6], Point{x, y}));
    }
    block.append(Stitch(Stitch::Kind::stitch, Point{INT32_MIN, INT32_MAX}));
    const ObjectBase base(numberedID(9), "Imported \"x\"", 3, Provenance::imported, true, false);
    const DesignObject imported = ImportedStitchObject(base, block);
    const DesignObject empty = ImportedStitchObject(base, StitchBlock(3));

    const auto written = [](const auto& value) { return writtenInStep(value.toJson()); };
    const C commands[] = {
        C::Insert{imported, 2},
        C::Insert{empty, 0},
        C::ReplaceObject{numberedID(9), imported},
        C::Batch{{C::Insert{imported, 0}, C::Batch{{C::ReplaceObject{numberedID(9), imported}}}, C::Rename{"x"}}},
    };
    // In the nested batch the same block stands several levels deeper, and each extra level adds
    // indentation to its lines, so the estimate has to follow the depth.
    for (const auto& command : commands)
        EXPECT_EQ(UndoStack::estimatedSize(command), written(command)) << dumpJson(command.toJson()).substr(0, 80);
    // The bulk of a block is counted for what it is written as, not for its compact text.
    EXPECT_GT(UndoStack::estimatedSize(C(C::Insert{imported, 2})), 3 * block.compactRecordsTextSize());
    const I inverses[] = {
        I::Reinsert{imported, 1},
        I::RestoreObject{numberedID(9), imported},
        I::Batch{{I::Reinsert{empty, 0}, I::RestoreObject{numberedID(9), imported}}},
    };
    for (const auto& inverse : inverses)
        EXPECT_EQ(UndoStack::estimatedSize(inverse), written(inverse));
    // The records size covers just what the records add to the compact JSON: an empty block's text
    // plus the records gives the full length.
    EXPECT_EQ(block.compactRecordsTextSize() + static_cast<std::int64_t>(StitchBlock(3).jsonText().size()),
              static_cast<std::int64_t>(block.jsonText().size()));
}

TEST(UndoStack, UndoFailureKeepsCursorAndRedoRenewsInverse)
{
    Design design = makeDesign(2);
    UndoStack stack;
    stack.perform(C::Insert{makeRun(7), 0}, "Insert", design);
    // Taking object 7 out directly leaves the undo nothing to remove. The cursor must stay at 1,
    // since the step was not undone.
    design.objects.erase(design.objects.begin());
    EXPECT_THROW(stack.undo(design), Design::Error);
    EXPECT_EQ(stack.cursor, 1);

    Design d = makeDesign(3);
    UndoStack removal;
    removal.perform(C::Remove{numberedID(2)}, "Remove", d);
    removal.undo(d);
    d.objects[0] = renamed(d.objects[0], "changed meanwhile");
    removal.redo(d);
    EXPECT_EQ(removal.steps[0].inverse, I(I::Reinsert{makeRun(2, 24.0, 0), 1}));
    // The renewed inverse is counted as it now is.
    Design named = makeDesign(1);
    UndoStack renaming(std::nullopt);
    renaming.perform(C::Rename{"a"}, "Rename", named);
    renaming.undo(named);
    const std::string longName(10'000, 'n');
    // The name changes between undo and redo, so redo has to store this name in the inverse; the
    // first inverse would bring back the older, short one.
    named.name = longName;
    renaming.redo(named);
    EXPECT_EQ(renaming.steps[0].estimatedBytes,
              UndoStack::estimatedSize(C(C::Rename{"a"})) + UndoStack::estimatedSize(I(C::Rename{longName})));
    EXPECT_GT(renaming.estimatedBytes(), 10'000);
}

// Random command lists: perform, undo all, redo all reproduces replaying the commands, and
// undoing everything gives back the start.
TEST(UndoStack, RandomHistoriesReplayExactly)
{
    std::mt19937 random(12345);
    for (int round = 0; round < 40; ++round) {
        const Design start = makeDesign(5);
        Design design = start;
        Design replayed = start;
        UndoStack stack(std::nullopt);
        std::uint64_t nextID = 100;
        for (int n = 0; n < 25; ++n) {
            auto count = static_cast<std::int64_t>(design.objects.size());
            auto pick = [&] {
                return count ? design.objects[random() % design.objects.size()].id() : numberedID(1);
            };
            // The ranges reach past the valid ones, such as an insert index of up to count + 1,
            // and with an empty design pick names object 1, which is not there. Failing commands
            // are thus part of the mix.
            std::vector<DesignCommand> options = {
                C::Insert{makeRun(nextID, double(n)), static_cast<std::int64_t>(random() % (count + 2))},
                C::Remove{pick()},
                C::Move{pick(), static_cast<std::int64_t>(random() % (count + 1))},
                C::ReplaceObject{pick(), makeRun(nextID + 1)},
                C::Rename{"R" + std::to_string(n)},
                C::SetHoop{random() % 2 ? std::optional<Hoop>(Hoop("h", n, n)) : std::nullopt},
                C::SetPalette{{ColorStop{RGB(n, n, n)}}},
            };
            if (count) {
                DesignObject after = renamed(design.objects[0], "edited " + std::to_string(n));
                options.push_back(C::ReplaceObject{design.objects[0].id(), after});
                options.push_back(C::Batch{{C::Insert{makeRun(nextID + 2), 0}, C::Move{design.objects[0].id(), 0},
                                            C::Remove{numberedID(nextID + 2)}}});
            }
            const DesignCommand& command = options[random() % options.size()];
            // The options use the IDs from nextID to nextID + 2, so the counter moves on by 3 per
            // turn and no insert repeats an earlier ID.
            ++nextID;
            nextID += 2;
            const Design before = design;
            try {
                // perform goes first: if it throws, the replayed design is not touched and both
                // stay equal. About one call in three has the key, so some steps can merge.
                stack.perform(command, "step", design, random() % 3 ? std::nullopt : std::optional<std::string>("k"));
                (void)command.apply(replayed);
            } catch (const std::exception&) {
                EXPECT_EQ(design, before);
            }
            ASSERT_EQ(design, replayed);
            if (random() % 5 == 0 && stack.canUndo()) {
                stack.undo(design);
                stack.redo(design);
                ASSERT_EQ(design, replayed);
            }
        }
        // Hashes agree with equality, also for a stack rebuilt step by step from its stored form.
        UndoStack rebuilt(stack.maxEstimatedBytes);
        // Going through JSON gives separate step objects, so equality cannot rest on shared ones.
        // The cursor and the dropped count are not part of the steps and are set by hand.
        for (const auto& step : stack.steps)
            rebuilt.steps.push_back(UndoStack::Step::fromJson(step.toJson()));
        rebuilt.cursor = stack.cursor;
        rebuilt.droppedSteps = stack.droppedSteps;
        ASSERT_EQ(rebuilt, stack);
        EXPECT_EQ(std::hash<UndoStack>{}(rebuilt), std::hash<UndoStack>{}(stack));
        const Design end = design;
        // Merged steps kept just their last command and first inverse, yet undoing and redoing
        // everything must still reach both ends.
        while (stack.canUndo())
            stack.undo(design);
        EXPECT_EQ(design, start);
        while (stack.canRedo())
            stack.redo(design);
        EXPECT_EQ(design, end);
    }
}

} // namespace
} // namespace qm
