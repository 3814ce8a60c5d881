/*
 * Checks that transforms of imported stitch blocks are undone exactly without a copy of the
 * records in the history where the transform can be reversed. Commands run through an UndoStack,
 * which keeps each command with its inverse: RestoreTransformed computes the records back from
 * those in the design, while RestoreObject holds a full copy. The stack is then coded to JSON,
 * stored in a document and read again, and undo must still give back the starting design. Further
 * tests compare the estimated step sizes with the bytes written and check how a history too large
 * for its room is shortened and reported.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>

#include "Engine/Document/PackageWriter.h"
#include "Engine/Editing/DesignCommandError.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/HistoryStepSize.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::makeRun;
using test::numberedID;
using C = DesignCommand;
using I = DesignCommand::Inverse;

// The tests that insert further blocks give them other numbers, because commands find their object
// by id.
constexpr std::uint64_t blockNumber = 40;

// Records of every kind at scattered points, some far from the origin.
StitchBlock scatteredBlock(std::size_t count, std::int64_t colorIndex = 1)
{
    const Stitch::Kind kinds[] = {Stitch::Kind::stitch, Stitch::Kind::stitch, Stitch::Kind::jump,
                                  Stitch::Kind::stitch, Stitch::Kind::trim,   Stitch::Kind::colorChange};
    // The fixed seed gives the same records in each run, so a failing case can be repeated.
    std::mt19937 random(11);
    std::vector<Stitch> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The range is -2000 to 2000, or 200 mm to either side; y reaches 1500 mm. The remainder
        // is taken while the number is still unsigned, so the subtraction alone decides the sign.
        const auto x = static_cast<std::int32_t>(random() % 4001) - 2000;
        const auto y = static_cast<std::int32_t>(random() % 30001) - 15000;
        records.push_back(Stitch(kinds[i % 6], Point{x, y}));
    }
    return StitchBlock(colorIndex, std::move(records));
}

DesignObject importedBlock(StitchBlock block, bool clipped = true)
{
    // The colour index is read here, before the block is moved into the object below.
    ObjectBase base(numberedID(blockNumber), "Imported", block.colorIndex, Provenance::imported, true, false);
    // The clip has corners in fractions of a millimetre. Undo has to bring these back exactly too,
    // not just the integer stitch points.
    if (clipped)
        base.sewingClip = SewingClip({Polyline{{FPoint{-190.3, -1400.7}, FPoint{190.1, -1400}, FPoint{0.3, 1490.9}}, true}},
                                     {});
    return ImportedStitchObject(std::move(base), std::move(block));
}

Design designWithBlock(StitchBlock block)
{
    Design design = makeDesign(2);
    // The block goes between the two runs, at index 1, where the tests look for it. Its place also
    // lets them tell sewing order from the order of ids.
    design.objects.insert(design.objects.begin() + 1, importedBlock(std::move(block)));
    return design;
}

// The text of the value where it stands in a written history entry: three levels deeper than
// its own pretty text.
std::int64_t sizeInStep(const Json& json)
{
    // Three levels at two spaces each add six bytes after each line break; the first line stands
    // behind its key and gets none. A value of three lines has two breaks and grows by 12 bytes.
    const std::string text = dumpJsonPretty(json);
    return static_cast<std::int64_t>(text.size() + 6 * static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')));
}

// The command or inverse text of the only step, cut out of the entry as written.
std::string writtenValue(const std::string& entry, const std::string& key)
{
    // The value ends at the first closing brace indented by exactly six spaces; nested braces
    // stand deeper and do not match. Four is added to the key length for two quotes, the colon and
    // the space, and 8 is the length of the end pattern, so that the brace is included. If either
    // pattern is missing, the empty result makes the size comparison fail.
    const auto start = entry.find("\"" + key + "\": ");
    const auto end = entry.find("\n      }", start);
    if (start == std::string::npos || end == std::string::npos)
        return {};
    const auto from = start + key.size() + 4;
    return entry.substr(from, end + 8 - from);
}

TEST(BlockTransformHistory, TransformsOfAnImportedBlockUndoAndRedoExactly)
{
    // Says which inverse a case must produce. With "either", rounding to whole units decides
    // whether the records can be computed back, so the test accepts both and checks the size that
    // goes with the one chosen.
    enum class Kept { transform, copy, either };
    struct Case {
        const char* name;
        AffineTransformMM transform;
        Kept kept;
    };
    // The transform can replace a copy only if rounding on the way back finds the old units again.
    // At 1.1 a rounding error of up to half a unit shrinks to 0.5 / 1.1 = 0.45 and disappears. At
    // 30 degrees the errors of both axes can add up to 0.5 * (0.87 + 0.5) = 0.68 and may move a
    // point to the next unit. Halving puts neighbouring points on the same unit, so a copy is
    // needed.
    const std::vector<Case> cases = {
        {"move by 1 mm", AffineTransformMM{1, 0, 0, 1, 1, 0}, Kept::transform},
        {"move by whole tenths", AffineTransformMM{1, 0, 0, 1, -0.3, 1234.5}, Kept::transform},
        {"move by half a tenth", AffineTransformMM{1, 0, 0, 1, -0.35, 0}, Kept::either},
        {"move by less than a unit", AffineTransformMM{1, 0, 0, 1, 0.0301, -0.04}, Kept::either},
        {"rotate 90 degrees", transformAround({10, -3}, {0, 0}, 90, 1, 1, 0, 0), Kept::transform},
        {"rotate 180 degrees", transformAround({0.5, 7.2}, {2, 0}, 180, 1, 1, 0, 0), Kept::transform},
        {"rotate 30 degrees", transformAround({3, 4}, {0, 0}, 30, 1, 1, 0, 0), Kept::either},
        {"scale up twice", transformAround({0, 0}, {0, 0}, 0, 2, 2, 0, 0), Kept::transform},
        {"scale up 10 percent", transformAround({12.3, -4}, {0, 0}, 0, 1.1, 1.1, 0, 0), Kept::transform},
        {"scale down by half", transformAround({0, 0}, {0, 0}, 0, 0.5, 0.5, 0, 0), Kept::copy},
        {"mirror left to right", transformAround({4.2, 0}, {0, 0}, 0, -1, 1, 0, 0), Kept::transform},
        {"mirror top to bottom and move", transformAround({0, 1}, {5, 5}, 0, 1, -1, 0, 0), Kept::transform},
    };
    const Design original = designWithBlock(scatteredBlock(3000));
    // The records' own text is a lower bound for a step that holds a copy of them.
    const auto copySize = static_cast<std::int64_t>(original.objects[1].as<ImportedStitchObject>()->block.compactRecordsTextSize());
    for (const auto& c : cases) {
        Design design = original;
        Design expected = original;
        // The same transform applied directly, without a command, gives the result the command has
        // to match.
        transformObjects(expected, {numberedID(blockNumber)}, c.transform);

        UndoStack stack(std::nullopt);
        stack.perform(C::TransformObject{numberedID(blockNumber), c.transform}, "Move", design);
        EXPECT_EQ(design, expected) << c.name;
        const I& inverse = stack.steps[0].inverse;
        const bool keptTransform = std::holds_alternative<I::RestoreTransformed>(inverse.value);
        if (c.kept == Kept::transform) {
            EXPECT_TRUE(keptTransform) << c.name;
        } else if (c.kept == Kept::copy) {
            EXPECT_TRUE(std::holds_alternative<I::RestoreObject>(inverse.value)) << c.name;
        }
        // No copy of the records when the transform is kept; one copy otherwise.
        if (keptTransform)
            EXPECT_LT(stack.estimatedBytes(), 3000) << c.name;
        else
            EXPECT_GT(stack.estimatedBytes(), copySize) << c.name;

        // Through the history coding, then undo and redo.
        UndoStack read = UndoStack::fromJson(parseJson(dumpJsonPretty(stack.toJson())));
        EXPECT_EQ(read, stack) << c.name;
        // Both the live stack and the one read back start from the transformed design. The second
        // undo shows that redo leaves a state from which the inverse works again.
        for (UndoStack* history : {&stack, &read}) {
            Design working = design;
            history->undo(working);
            EXPECT_EQ(working, original) << c.name;
            history->redo(working);
            EXPECT_EQ(working, expected) << c.name;
            history->undo(working);
            EXPECT_EQ(working, original) << c.name;
        }
    }
}

TEST(BlockTransformHistory, TransformCaseCodingAndRefusals)
{
    // Neither offset has a short decimal form. The text must carry enough digits to read back as
    // the same double, or a reopened history would compute slightly different points.
    const AffineTransformMM move{1, 0, 0, 1, 0.1 + 0.2, -1.0 / 3.0};
    const C command = C::TransformObject{numberedID(blockNumber), move};
    EXPECT_EQ(dumpJson(command.toJson()),
              R"({"transformObject":{"id":")" + numberedID(blockNumber).string() +
                  R"(","transform":{"a":1.0,"b":0.0,"c":0.0,"d":1.0,"tx":0.30000000000000004,"ty":-0.3333333333333333}}})");
    EXPECT_EQ(C::fromJson(command.toJson()), command);
    const I inverse = I::RestoreTransformed{numberedID(blockNumber), move, importedBlock(StitchBlock(2))};
    EXPECT_EQ(I::fromJson(parseJson(dumpJson(inverse.toJson()))), inverse);
    // The two commands share the id and differ only in the transform, so the hash has to include
    // it.
    EXPECT_NE(std::hash<C>{}(command), std::hash<C>{}(C::TransformObject{numberedID(blockNumber), AffineTransformMM{}}));

    Design design = designWithBlock(scatteredBlock(10));
    // Unknown object, locked object, transform that cannot be inverted: the design stays.
    const Design before = design;
    EXPECT_THROW((void)C(C::TransformObject{numberedID(77), move}).apply(design), Design::Error);
    EXPECT_THROW((void)C(C::TransformObject{numberedID(blockNumber), AffineTransformMM{0, 0, 0, 0, 0, 0}}).apply(design),
                 ObjectTransformError);
    // The lock is set on a copy, so that design can still be compared with its earlier state
    // below.
    Design locked = design;
    locked.objects[1].modifyBase([](ObjectBase& base) { base.locked = true; });
    EXPECT_THROW((void)C(C::TransformObject{numberedID(blockNumber), move}).apply(locked), ObjectTransformError);
    EXPECT_EQ(design, before);
    // An authored object is transformed too, and undone from a full copy.
    const I runInverse = C(C::TransformObject{numberedID(1), move}).apply(design);
    EXPECT_TRUE(std::holds_alternative<I::RestoreObject>(runInverse.value));
    runInverse.apply(design);
    EXPECT_EQ(design, before);
    // An altered history whose restored object is of another kind is refused.
    const I foreign = I::RestoreTransformed{numberedID(blockNumber), move, makeRun(blockNumber)};
    // The id matches the block in the design, so the kind of the stored object is what must be
    // checked, and this before anything changes.
    EXPECT_THROW(foreign.apply(design), DesignCommandError);
    EXPECT_EQ(design, before);
}

TEST(BlockTransformHistory, InvertedTransforms)
{
    EXPECT_EQ(invertedTransform(AffineTransformMM{1, 0, 0, 1, 0.3, -7}), (AffineTransformMM{1, 0, 0, 1, -0.3, 7}));
    // A matrix that maps the plane to one point has no inverse. A value that is not a number also
    // gives no result, rather than an inverse filled with such values.
    EXPECT_EQ(invertedTransform(AffineTransformMM{0, 0, 0, 0, 1, 1}), std::nullopt);
    EXPECT_EQ(invertedTransform(AffineTransformMM{1, 0, 0, 1, std::nan(""), 0}), std::nullopt);
    // Rotation, uneven scale and a mirroring factor are combined, so the determinant is negative.
    // The way there and back is subject to floating-point error, hence the small tolerance.
    const AffineTransformMM t = transformAround({3, 4}, {1, 2}, 37, 1.5, -0.7, 10, 0);
    const auto back = invertedTransform(t);
    ASSERT_TRUE(back);
    const FPoint p = back->applying(t.applying(FPoint{12.5, -3.25}));
    EXPECT_NEAR(p.x, 12.5, 1e-9);
    EXPECT_NEAR(p.y, -3.25, 1e-9);
}

// The editor's commands for a transform of a selection: transforms, not copies.
TEST(BlockTransformHistory, TransformCommandsOfASelection)
{
    const Design design = designWithBlock(scatteredBlock(500));
    const AffineTransformMM move{1, 0, 0, 1, 2, 0};
    // A set keeps the ids in its own order, so the order of the commands has to come from the
    // design.
    const std::set<Uuid> ids = {numberedID(1), numberedID(blockNumber), numberedID(2)};
    const auto commands = transformCommands(design, ids, move);
    ASSERT_EQ(commands.size(), 3u);
    // In sewing order.
    EXPECT_EQ(commands[0], C(C::TransformObject{numberedID(1), move}));
    EXPECT_EQ(commands[1], C(C::TransformObject{numberedID(blockNumber), move}));
    Design performed = design;
    UndoStack stack(std::nullopt);
    // One batch makes the whole selection a single undo step.
    stack.perform(C::Batch{commands}, "Nudge", performed);
    Design expected = design;
    transformObjects(expected, ids, move);
    EXPECT_EQ(performed, expected);
    // The two runs are undone from copies of themselves; the block's records are in no step.
    EXPECT_LT(stack.estimatedBytes(), 8000);
    // An unknown id is refused instead of skipped. The identity transform gives no commands, so
    // nothing would be put on the undo stack for it.
    EXPECT_THROW((void)transformCommands(design, {numberedID(77)}, move), Design::Error);
    EXPECT_TRUE(transformCommands(design, ids, AffineTransformMM{}).empty());

    // A gesture's outcome: the moved block is recognised as the transform; an object changed
    // otherwise (here a block with a record removed) is replaced; an unchanged one is left.
    std::vector<DesignObject> changed;
    for (auto& [index, object] : transformedObjects(design, {numberedID(blockNumber)}, move))
        changed.push_back(object);
    // The first object gets a new name, which no transform can produce, so it has to be replaced
    // whole.
    DesignObject edited = design.objects[0];
    edited.modifyBase([](ObjectBase& base) { base.name = "Edited"; });
    changed.push_back(edited);
    changed.push_back(design.objects[2]);
    const auto replacements = transformReplacements(design, changed, move);
    // Three objects go in and two commands come out, because the last object equals the one in the
    // design. The commands follow the order of the list passed in, not the sewing order: the block
    // comes first although it stands second in the design.
    ASSERT_EQ(replacements.size(), 2u);
    EXPECT_EQ(replacements[0], C(C::TransformObject{numberedID(blockNumber), move}));
    EXPECT_EQ(replacements[1], C(C::ReplaceObject{edited.id(), edited}));
    // Without a transform to compare with, the same moved block is replaced whole.
    EXPECT_EQ(transformReplacements(design, {changed[0]}, std::nullopt)[0], C(C::ReplaceObject{changed[0].id(), changed[0]}));
}

// Each step's command and inverse are counted with exactly the bytes they take in the entry.
TEST(BlockTransformHistory, EstimateIsTheWrittenSize)
{
    DesignMetadata metadata;
    metadata.author = "Ann";
    metadata.created = Date{1'800'000'000'123};
    // The extreme coordinates have the longest text a 32-bit number can take, and the colour index
    // is negative, so digits and signs must be counted correctly. The end record is a kind
    // scatteredBlock does not produce.
    StitchBlock wide(-3);
    wide.append(Stitch(Stitch::Kind::stitch, Point{INT32_MIN, INT32_MAX}));
    wide.append(Stitch(Stitch::Kind::end, Point{0, 0}));
    DesignObject block = importedBlock(scatteredBlock(700, 12), false);
    block.modifyBase([](ObjectBase& base) { base.id = numberedID(42); });
    DesignObject other = importedBlock(wide, true);
    other.modifyBase([](ObjectBase& base) { base.id = numberedID(41); });
    // The replacement has the id of the block it replaces but no clip, so the texts before and
    // after differ in length.
    DesignObject replacement = importedBlock(wide, false);
    replacement.modifyBase([](ObjectBase& base) { base.id = numberedID(41); });

    struct Case {
        const char* name;
        C command;
    };
    // The replace case first inserts the object that it then replaces, since id 41 is not in the
    // design. Nested batches push the records further in, so the estimate must depend on depth.
    // Scaling down and removing have a short command and an inverse with a full copy of the 900
    // records.
    const std::vector<Case> cases = {
        {"insert a block", C::Insert{block, 1}},
        {"replace a block", C::Batch{{C::Insert{other, 0}, C::ReplaceObject{numberedID(41), replacement}}}},
        {"nested batches", C::Batch{{C::Batch{{C::Insert{block, 0}, C::Insert{other, 3}}}, C::Rename{"x"}}}},
        {"move a block", C::TransformObject{numberedID(blockNumber), AffineTransformMM{1, 0, 0, 1, 1, 0}}},
        {"scale a block down", C::TransformObject{numberedID(blockNumber), AffineTransformMM{0.5, 0, 0, 0.5, 0, 0}}},
        {"metadata", C::SetMetadata{metadata}},
        {"remove a block", C::Remove{numberedID(blockNumber)}},
    };
    for (const auto& c : cases) {
        Design design = designWithBlock(scatteredBlock(900, 4));
        UndoStack stack(std::nullopt);
        stack.perform(c.command, "Step", design);
        const UndoStack::Step& step = stack.steps[0];
        // The estimate is checked in two ways: against the value formatted alone and shifted to
        // its depth, and below against the text cut from the real entry. The second would also
        // notice if the entry's layout changed.
        EXPECT_EQ(UndoStack::estimatedSize(step.command), sizeInStep(step.command.toJson())) << c.name;
        EXPECT_EQ(UndoStack::estimatedSize(step.inverse), sizeInStep(step.inverse.toJson())) << c.name;

        QMDesignDocument document(design);
        setUndoStack(document, stack);
        const std::string entry(document.history->begin(), document.history->end());
        EXPECT_EQ(static_cast<std::int64_t>(writtenValue(entry, "command").size()), UndoStack::estimatedSize(step.command))
            << c.name;
        EXPECT_EQ(static_cast<std::int64_t>(writtenValue(entry, "inverse").size()), UndoStack::estimatedSize(step.inverse))
            << c.name;
        // The rest of the entry is its frame and the step's label and keys.
        EXPECT_LT(static_cast<std::int64_t>(entry.size()) - stack.estimatedBytes(), 400) << c.name;
    }
    EXPECT_EQ(prettyRecordsExtraBytes(0, 5), 0);
}

// A history written before transforms were stored as such still reads and undoes.
TEST(BlockTransformHistory, EarlierHistoriesStillRead)
{
    Design before = designWithBlock(StitchBlock(0, {Stitch::stitchTo(Point{10, 20}), Stitch::jumpTo(Point{-5, 3})}));
    Design after = before;
    transformObjects(after, {numberedID(blockNumber)}, AffineTransformMM{1, 0, 0, 1, 1, 0});
    // Gives the text of the block, which stands at index 1 in both designs.
    const auto object = [](const Design& d) { return dumpJson(d.objects[1].toJson()); };
    const std::string id = numberedID(blockNumber).string();
    // Here both the command and its inverse carry the whole object, inside a batch. The cursor of
    // 1 says that the single step has been performed, so the document opened with this history
    // must hold the design after the move.
    const std::string json = R"({"cursor":1,"droppedSteps":0,"maxEstimatedBytes":33554432,"steps":[{"command":{"batch":{"_0":[{"replaceObject":{"after":)" +
                             object(after) + R"(,"id":")" + id + R"("}}]}},"estimatedBytes":900,"inverse":{"batch":{"_0":[{"restoreObject":{"before":)" +
                             object(before) + R"(,"id":")" + id + R"("}}]}},"label":"Nudge"}]})";
    QMDesignDocument document(after);
    document.history = Bytes(json.begin(), json.end());
    UndoStack stack = openedUndoStack(document);
    EXPECT_TRUE(document.warnings.empty());
    ASSERT_TRUE(stack.canUndo());
    Design working = after;
    stack.undo(working);
    EXPECT_EQ(working, before);
}

// Moving a block of 800,000 records by 1 mm: the step is the transform, the saved history
// holds it and the reopened document undoes it.
TEST(BlockTransformHistory, LargeBlockMoveSurvivesSaveAndReopen)
{
    const auto path = std::filesystem::temp_directory_path() / "qm-editing-large-move.qmdesign";
    std::vector<Stitch> records;
    records.reserve(800'000);
    // The coordinates stay within 90 mm of the origin, so the move cannot push a point out of
    // range.
    for (std::int32_t i = 0; i < 800'000; ++i)
        records.push_back(Stitch::stitchTo(Point{(i * 7) % 1800 - 900, (i / 900) % 1200 - 600}));
    Design design = makeDesign(1);
    design.objects.push_back(importedBlock(StitchBlock(0, std::move(records)), false));
    const Design original = design;

    // The stitch cache is not what this is about, and takes long for so many records.
    QMDesignDocument::setStitchGeneration([](const Design&) { return std::optional<StitchSequence>(); });
    UndoStack stack(std::nullopt);
    stack.perform(C::Batch{transformCommands(design, {numberedID(blockNumber)}, AffineTransformMM{1, 0, 0, 1, 1, 0})},
                  "Nudge", design);
    // The bound is far below one byte per record, so a copy of the records cannot be hidden in the
    // step.
    EXPECT_LT(stack.estimatedBytes(), 2000);
    QMDesignDocument document(design);
    EXPECT_EQ(writeDocument(document, stack, path), 0);
    ASSERT_TRUE(document.history);
    EXPECT_LT(document.history->size(), 4000u);
    EXPECT_TRUE(document.warnings.empty());

    QMDesignDocument reopened = QMDesignDocument::read(path);
    std::filesystem::remove(path);
    // The setting is static and would outlast this test, so the default is put back.
    QMDesignDocument::setStitchGeneration(nullptr);
    UndoStack read = openedUndoStack(reopened);
    EXPECT_TRUE(reopened.warnings.empty());
    EXPECT_EQ(historyNotice(reopened), std::nullopt);
    ASSERT_TRUE(read.canUndo());
    // The file holds the moved block. Undo has to compute the old position from it, as the history
    // has no records to restore.
    Design working = reopened.design;
    read.undo(working);
    EXPECT_EQ(working, original);
}

// A history too large for its room is shortened; the count is told when it is written and
// when the document opens again.
TEST(BlockTransformHistory, ShortenedHistoryIsTold)
{
    Design design = makeDesign(1);
    UndoStack stack(std::nullopt);
    // Each step holds the new name and, in its inverse, the one before. From the second step on
    // that makes a little over 10,000 bytes.
    for (int i = 0; i < 6; ++i)
        stack.perform(C::Rename{std::string(5000, static_cast<char>('a' + i))}, "Rename", design);
    std::int64_t leftOut = -1;
    const auto whole = fittedHistoryEntry(stack, std::nullopt, 1'000'000, &leftOut);
    ASSERT_TRUE(whole);
    EXPECT_EQ(leftOut, 0);
    // The key for left-out steps is written only when there is something to report.
    EXPECT_EQ(std::string(whole->begin(), whole->end()).find(historyLeftOutStepsKey), std::string::npos);

    // Two steps and the frame fit into 21,000 bytes, while a third large step would need more than
    // 30,000. Four of the six are therefore left out.
    const auto fitted = fittedHistoryEntry(stack, std::nullopt, 21'000, &leftOut);
    ASSERT_TRUE(fitted);
    EXPECT_EQ(leftOut, 4);
    QMDesignDocument document(design);
    document.history = fitted;
    const UndoStack read = openedUndoStack(document);
    EXPECT_EQ(read.steps.size(), 2u);
    EXPECT_TRUE(document.warnings.contains(QMDesignDocument::Warning::shortenedHistory(4)));
    EXPECT_EQ(historyNotice(document),
              "The undo history was too large to save in full: 4 steps were left out and cannot be undone.");

    // None fits: an empty history that says so.
    const auto none = fittedHistoryEntry(stack, std::nullopt, 300, &leftOut);
    ASSERT_TRUE(none);
    EXPECT_EQ(leftOut, 6);
    QMDesignDocument empty(design);
    empty.history = none;
    EXPECT_FALSE(openedUndoStack(empty).canUndo());
    EXPECT_TRUE(empty.warnings.contains(QMDesignDocument::Warning::shortenedHistory(6)));
    // There is no room here even for the empty history with its note, so no entry is made, but the
    // count is still reported.
    EXPECT_EQ(fittedHistoryEntry(stack, std::nullopt, 20, &leftOut), std::nullopt);
    EXPECT_EQ(leftOut, 6);

    // Written whole, the document loses an earlier note.
    const auto path = std::filesystem::temp_directory_path() / "qm-editing-shortened.qmdesign";
    document.warnings.insert(QMDesignDocument::Warning::shortenedHistory(4));
    EXPECT_EQ(writeDocument(document, stack, path), 0);
    std::filesystem::remove(path);
    EXPECT_FALSE(document.warnings.contains(QMDesignDocument::Warning::shortenedHistory(4)));

    // A history that could not be used at all has its own notice, without a count.
    QMDesignDocument discarded(design);
    discarded.warnings.insert(QMDesignDocument::Warning::discardedHistory());
    EXPECT_EQ(historyNotice(discarded),
              "The saved undo history could not be used and was left out; earlier edits cannot be undone.");
}

} // namespace
} // namespace qm
