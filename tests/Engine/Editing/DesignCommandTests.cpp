/*
 * Applies commands to small designs from the shared helpers and checks the outcome, the inverse
 * and the refusals. A command changes the design in place and hands back an Inverse; applying that
 * to the changed design must give the start again. Refusals are thrown, and the tests then compare
 * the design with a copy taken beforehand. Further tests cover JSON coding, hashing, the nesting
 * limit and the merge class strings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/DesignCommandError.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::makeLayer;
using test::makeRun;
using test::numberedID;
using C = DesignCommand;
using I = DesignCommand::Inverse;

DesignObject renamed(DesignObject object, std::string name)
{
    object.modifyBase([&](ObjectBase& base) { base.name = std::move(name); });
    return object;
}

// Every command kind, applied and then inverted, gives back the design it started from.
TEST(DesignCommand, ApplyThenInverseRestoresEveryKind)
{
    // Hoop and artwork are filled in because makeDesign sets neither: clearing or replacing them
    // then changes something the inverse has to bring back.
    const Design original = [] {
        Design d = makeDesign(4);
        d.hoop = Hoop("Hoop 100", 100, 100);
        d.artwork = {makeLayer(70, "assets/artwork/a.png")};
        return d;
    }();
    DesignMetadata metadata = original.metadata;
    metadata.author = "Ann";
    metadata.created = Date{1'800'000'000'123};
    // Insert accepts the count itself, so 4 appends to the four runs, while Move takes the final
    // position. The long batch turns 1 2 3 4 into 60 1 2 3 4, then 1 2 3 4 60, and ends with 2 3 4
    // 60, so later members act on what earlier ones left.
    const std::vector<std::pair<const char*, DesignCommand>> cases = {
        {"insert", C::Insert{makeRun(50), 2}},
        {"insert at end", C::Insert{makeRun(50), 4}},
        {"remove", C::Remove{numberedID(3)}},
        {"move", C::Move{numberedID(1), 3}},
        {"move to own place", C::Move{numberedID(2), 1}},
        {"replace", C::ReplaceObject{numberedID(2), renamed(makeRun(2), "Changed")}},
        {"rename", C::Rename{"Other"}},
        {"palette", C::SetPalette{{ColorStop{RGB(1, 2, 3), "one"}}}},
        {"clear hoop", C::SetHoop{std::nullopt}},
        {"artwork", C::SetArtwork{{makeLayer(71, "assets/artwork/b.png"), makeLayer(72, "assets/artwork/c.png")}}},
        {"metadata", C::SetMetadata{metadata}},
        {"empty batch", C::Batch{}},
        {"batch", C::Batch{{C::Insert{makeRun(60), 0}, C::ReplaceObject{numberedID(60), renamed(makeRun(60), "X")},
                            C::Move{numberedID(60), 4}, C::Remove{numberedID(1)}, C::Rename{"B"}}}},
        {"nested batch", C::Batch{{C::Batch{{C::Remove{numberedID(4)}}}, C::Batch{{C::Batch{{C::Rename{"N"}}}}}}}},
    };
    std::set<std::size_t> hashes;
    for (const auto& [name, command] : cases) {
        Design design = original;
        I inverse = command.apply(design);
        // Two booleans that must differ, so the design equals the original in just the two no-op
        // cases. "insert" compares false with true, "empty batch" true with false.
        EXPECT_NE(design == original, std::string(name) != "move to own place" && std::string(name) != "empty batch")
            << name;
        // Hashes agree with equality: copies made apart, through the stored coding, hash alike.
        const C decoded = C::fromJson(command.toJson());
        const I decodedInverse = I::fromJson(inverse.toJson());
        EXPECT_EQ(decoded, command) << name;
        EXPECT_EQ(std::hash<C>{}(decoded), std::hash<C>{}(command)) << name;
        EXPECT_EQ(decodedInverse, inverse) << name;
        EXPECT_EQ(std::hash<I>{}(decodedInverse), std::hash<I>{}(inverse)) << name;
        hashes.insert(std::hash<C>{}(command));
        inverse.apply(design);
        EXPECT_TRUE(design == original) << name;
    }
    // The set drops repeated values, so the sizes match only if the commands all hash differently.
    // A new case with the same command as another would fail here.
    EXPECT_EQ(hashes.size(), cases.size());
}

// 0.0 and -0.0 compare equal but differ in their bits, so a hash over raw bits would break the
// rule that equal values hash alike.
TEST(DesignCommand, EqualHoopsHashAlike)
{
    const C zero = C::SetHoop{Hoop("Hoop", 0.0, 100)};
    const C negativeZero = C::SetHoop{Hoop("Hoop", -0.0, 100)};
    ASSERT_EQ(zero, negativeZero);
    EXPECT_EQ(std::hash<C>{}(zero), std::hash<C>{}(negativeZero));
    EXPECT_NE(std::hash<C>{}(zero), std::hash<C>{}(C::SetHoop{Hoop("Hoop", 100, 0.0)}));
}

TEST(DesignCommand, InversesCarryWhatWasThere)
{
    Design design = makeDesign(3);
    const Design before = design;
    // Each command here works on the design left by the one before. The ids go 1 2 3, then 1 2 3
    // 9, then 1 3 9, so moving 3 to the front records its old index 1 and repeating the move
    // records 0. Reordering these lines would change the expected indexes.
    EXPECT_EQ(C(C::Insert{makeRun(9), 3}).apply(design), I(I::RemoveInserted{numberedID(9)}));
    EXPECT_EQ(C(C::Remove{numberedID(2)}).apply(design), I(I::Reinsert{before.objects[1], 1}));
    EXPECT_EQ(C(C::Move{numberedID(3), 0}).apply(design), I(I::MoveBack{numberedID(3), 1}));
    EXPECT_EQ(C(C::Move{numberedID(3), 0}).apply(design), I(I::MoveBack{numberedID(3), 0}));
    EXPECT_EQ(C(C::Rename{"New"}).apply(design), I(C::Rename{"Test"}));
    EXPECT_EQ(C(C::SetHoop{Hoop("H", 1, 2)}).apply(design), I(C::SetHoop{std::nullopt}));
    EXPECT_EQ(C(C::SetHoop{std::nullopt}).apply(design), I(C::SetHoop{Hoop("H", 1, 2)}));
    EXPECT_FALSE(design.hoop.has_value());

    // A batch of an insert and a replace of the inserted object: restore first, then remove.
    Design start = makeDesign(1);
    Design d = start;
    // The inverse batch lists its members in command order and runs them from the back. Run from
    // the front, the removal would leave no object 5 to restore.
    I inverse = C(C::Batch{{C::Insert{makeRun(5), 1}, C::ReplaceObject{numberedID(5), renamed(makeRun(5), "R")}}}).apply(d);
    EXPECT_EQ(inverse, I(I::Batch{{I::RemoveInserted{numberedID(5)}, I::RestoreObject{numberedID(5), makeRun(5)}}}));
    inverse.apply(d);
    EXPECT_EQ(d, start);
}

// Wraps an expected error so that one table can hold different error classes. The pointer form of
// dynamic_cast yields null for another type, so a wrong class is a mismatch; expected is captured
// by copy because the check outlives this call.
template <class E>
std::function<bool(const std::exception&)> is(E expected)
{
    return [expected](const std::exception& e) {
        const auto* typed = dynamic_cast<const E*>(&e);
        return typed && *typed == expected;
    };
}

// Refusals: the expected error, and the design exactly as it was.
TEST(DesignCommand, RefusalsLeaveTheDesignUnchanged)
{
    struct Case {
        const char* name;
        DesignCommand command;
        std::function<bool(const std::exception&)> matches;
    };
    const Uuid missing = numberedID(77);
    // With three objects, insertion accepts 0 to 3 and a move 0 to 2, so 4 and 3 are the first
    // positions past the end. An unknown id with index 99 must report the id, which fixes the
    // order of those checks. The path with ".." starts in the right folder, so a prefix test alone
    // would accept it.
    const std::vector<Case> cases = {
        {"insert at -1", C::Insert{makeRun(50), -1}, is(Design::Error::indexOutOfRange(-1))},
        {"insert past end", C::Insert{makeRun(50), 4}, is(Design::Error::indexOutOfRange(4))},
        {"insert repeated id", C::Insert{makeRun(2), 0}, is(Design::Error::duplicateObject(numberedID(2)))},
        {"remove unknown", C::Remove{missing}, is(Design::Error::unknownObject(missing))},
        {"move unknown first", C::Move{missing, 99}, is(Design::Error::unknownObject(missing))},
        {"move to count", C::Move{numberedID(1), 3}, is(Design::Error::indexOutOfRange(3))},
        {"replace unknown", C::ReplaceObject{missing, makeRun(77)}, is(Design::Error::unknownObject(missing))},
        {"replace with another id", C::ReplaceObject{numberedID(1), makeRun(2)},
         is(DesignCommandError::objectIDMismatch(numberedID(1), numberedID(2)))},
        {"artwork outside folder",
         C::SetArtwork{{makeLayer(1, "assets/artwork/a.png"), makeLayer(2, "assets/other/b.png")}},
         is(RasterArtwork::Error::unsafePath())},
        {"artwork escaping", C::SetArtwork{{makeLayer(1, "assets/artwork/../../x.png")}},
         is(RasterArtwork::Error::unsafePath())},
        {"artwork vector source escaping",
         C::SetArtwork{{[] {
             auto layer = makeLayer(1, "assets/artwork/a.png");
             layer.vectorSourcePath = "../x.svg";
             return layer;
         }()}},
         is(RasterArtwork::Error::unsafePath())},
        {"artwork flat", C::SetArtwork{{[] {
             auto layer = makeLayer(1, "assets/artwork/a.png");
             layer.d = 0;
             return layer;
         }()}},
         is(RasterArtwork::Error::invalidLayer())},
        {"artwork repeating a layer id",
         C::SetArtwork{{makeLayer(1, "assets/artwork/a.png"), makeLayer(1, "assets/artwork/b.png")}},
         is(RasterArtwork::Error::invalidLayer())},
        {"artwork over the layer limit", C::SetArtwork{[] {
             std::vector<ArtworkLayer> layers;
             // Ids and paths all differ, because a repeated id raises the same error. That leaves
             // the count, one over maxLayers, as the cause.
             for (std::uint64_t n = 1; n <= RasterArtwork::maxLayers + 1; ++n)
                 layers.push_back(makeLayer(n, "assets/artwork/" + std::to_string(n) + ".png"));
             return layers;
         }()},
         is(RasterArtwork::Error::invalidLayer())},
        {"batch second member fails", C::Batch{{C::Rename{"Changed"}, C::Remove{missing}, C::Rename{"Again"}}},
         is(Design::Error::unknownObject(missing))},
        {"batch fails after members of every kind",
         C::Batch{{C::Insert{makeRun(50), 1}, C::Remove{numberedID(2)}, C::Move{numberedID(1), 2},
                   C::ReplaceObject{numberedID(3), renamed(makeRun(3), "Changed")},
                   C::TransformObject{numberedID(50), AffineTransformMM{1, 0, 0, 1, 2, 0}},
                   C::SetArtwork{{makeLayer(1, "assets/artwork/a.png")}}, C::SetHoop{Hoop("Hoop 100", 100, 100)},
                   C::Batch{{C::Rename{"Inner"}, C::Move{numberedID(50), 0}}}, C::Remove{missing}}},
         is(Design::Error::unknownObject(missing))},
        {"nested batch fails after its first member",
         C::Batch{{C::Rename{"Outer"}, C::Batch{{C::Remove{numberedID(1)}, C::Insert{makeRun(2), 0}}}}},
         is(Design::Error::duplicateObject(numberedID(2)))},
    };
    for (const auto& c : cases) {
        Design design = makeDesign(3);
        const Design before = design;
        try {
            (void)c.command.apply(design);
            ADD_FAILURE() << c.name << ": applied";
        } catch (const std::exception& e) {
            EXPECT_TRUE(c.matches(e)) << c.name << ": " << e.what();
        }
        // For batches this checks the rollback: in the nested case the outer rename and the
        // removal of object 1 have already run when the repeated id 2 is refused.
        EXPECT_EQ(design, before) << c.name;
    }

    // A failing batch puts back even artwork layers that no command could set now.
    Design loaded = makeDesign(2);
    // Written straight to the field, since SetArtwork refuses this path. The batch clears the
    // layers and then fails, so the rollback has to restore them without the path check that an
    // ordinary inverse goes through.
    loaded.artwork = {makeLayer(1, "/etc/passwd")};
    const Design held = loaded;
    EXPECT_THROW((void)C(C::Batch{{C::SetArtwork{{}}, C::Remove{missing}}}).apply(loaded), Design::Error);
    EXPECT_EQ(loaded, held);
}

TEST(DesignCommand, InverseRefusals)
{
    Design design = makeDesign(2);
    I removeInserted = C(C::Insert{makeRun(9), 0}).apply(design);
    // Object 9 is taken out by hand, so RemoveInserted no longer finds its target.
    design.objects.erase(design.objects.begin());
    const Design before = design;
    EXPECT_THROW(removeInserted.apply(design), Design::Error);
    // A stored inverse could carry another object's id; undo never touches another object.
    EXPECT_THROW(I(I::RestoreObject{numberedID(1), makeRun(2)}).apply(design), DesignCommandError);
    EXPECT_THROW(I(I::Reinsert{makeRun(1), 0}).apply(design), Design::Error);
    EXPECT_THROW(I(C::SetArtwork{{makeLayer(1, "/etc/passwd")}}).apply(design), RasterArtwork::Error);
    EXPECT_THROW(I(C::SetArtwork{{makeLayer(1, "assets/artwork/a.png"), makeLayer(1, "assets/artwork/a.png")}}).apply(design),
                 RasterArtwork::Error);
    // Inverse batches run from the back, so the missing object 42 is met before the rename.
    EXPECT_THROW(I(I::Batch{{C::Rename{"x"}, I::RemoveInserted{numberedID(42)}}}).apply(design), Design::Error);
    EXPECT_EQ(design, before);
}

// Wraps a rename in the given number of batches: 0 gives the bare rename, 2 gives a batch holding
// a batch holding the rename.
DesignCommand nestedCommand(int depth)
{
    DesignCommand command = C::Rename{"deep"};
    for (int i = 0; i < depth; ++i)
        command = C::Batch{{std::move(command)}};
    return command;
}

I nestedInverse(int depth)
{
    I inverse = C::Rename{"deep"};
    for (int i = 0; i < depth; ++i)
        inverse = I::Batch{{std::move(inverse)}};
    return inverse;
}

// The limit itself is allowed and one level more is refused, for commands and inverses alike.
TEST(DesignCommand, NestingIsCapped)
{
    Design design = makeDesign(1);
    EXPECT_EQ(nestedCommand(0).nestingDepth(), 0);
    EXPECT_EQ(nestedCommand(3).nestingDepth(), 3);
    (void)nestedCommand(DesignCommand::maxNestingDepth).apply(design);
    EXPECT_EQ(design.name, "deep");
    // Set back so that a refused command that still reached its inner rename would show as "deep".
    design.name = "flat";
    EXPECT_THROW((void)nestedCommand(DesignCommand::maxNestingDepth + 1).apply(design), DesignCommandError);
    EXPECT_THROW(nestedInverse(DesignCommand::maxNestingDepth + 1).apply(design), DesignCommandError);
    EXPECT_EQ(design.name, "flat");
    // The count stops one past the limit, which is enough to refuse, so 500 levels report no more
    // than maxNestingDepth + 1.
    EXPECT_EQ(nestedCommand(500).nestingDepth(), DesignCommand::maxNestingDepth + 1);
}

// The class of a replacement holds the target id in upper case and nothing of the new object, so
// replacing the same id with run 1 or run 2 gives one string. The other non-structural kinds use a
// fixed word.
TEST(DesignCommand, MergeClasses)
{
    const Uuid id = Uuid::fromString("0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(C(C::ReplaceObject{id, makeRun(1)}).mergeClass(), "replace:0F8FAD5B-D9CB-469F-A165-70867728950E");
    EXPECT_EQ(C(C::ReplaceObject{id, makeRun(2)}).mergeClass(), C(C::ReplaceObject{id, makeRun(1)}).mergeClass());
    EXPECT_EQ(C(C::Rename{"a"}).mergeClass(), "rename");
    EXPECT_EQ(C(C::SetPalette{}).mergeClass(), "palette");
    EXPECT_EQ(C(C::SetHoop{}).mergeClass(), "hoop");
    EXPECT_EQ(C(C::SetMetadata{}).mergeClass(), "metadata");
    for (const DesignCommand& structural :
         {C(C::Insert{makeRun(1), 0}), C(C::Remove{id}), C(C::Move{id, 0}), C(C::SetArtwork{}), C(C::Batch{})}) {
        // The 36 characters after the prefix are the length of a UUID in text form. Asking the
        // same command twice gives two different strings, so structural edits do not compare as
        // the same class.
        const std::string first = structural.mergeClass();
        EXPECT_TRUE(first.starts_with("structural:")) << first;
        EXPECT_EQ(first.size(), std::string("structural:").size() + 36);
        EXPECT_NE(first, structural.mergeClass());
    }
}

} // namespace
} // namespace qm
