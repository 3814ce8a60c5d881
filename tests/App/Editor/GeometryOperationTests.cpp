/*
 * Tests how a satin blend, a knife cut and a change of fill geometry reach the editor. The result
 * is computed from a design first and then handed over with a revision, and the editor applies it
 * as one undo step or refuses it with a message and leaves the design alone. The helpers at the
 * top make the calls for the fill tests and build the satin pair, so a test varies the target, the
 * geometry or the revision. Expected messages are compared as text, so a change of wording has to
 * be made here too.
 */
#include <gtest/gtest.h>

#include <functional>

#include "App/Editor/ConversionOperations.h"
#include "App/Editor/EditingOperations.h"
#include "Engine/Generation/SatinBlend.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;
namespace ops = editingOperations;

// The knife and the fill geometry as the canvas and the sheet commit them.
bool knife(DesignEditorModel& e, std::uint64_t target, FPoint from, FPoint to, std::uint64_t revision)
{
    // cutFill runs as an argument, so the cut is worked out on the present design before perform
    // gets to compare the revision.
    return ops::perform(e, revision, ops::knifeFillLabel, ops::cutFill(e.design(), id(target), from, to),
                        ops::fillGeometryStale, id(target));
}

bool knife(DesignEditorModel& e, std::uint64_t target, const Polyline& stroke, std::uint64_t revision)
{
    // Takes the same route as the two-point cut, but a stale stroke asks for a new drawing instead
    // of reopening the sheet.
    return ops::perform(e, revision, ops::knifeFillLabel, ops::cutFill(e.design(), id(target), stroke),
                        ops::strokeCutStale, id(target));
}

bool fillGeometry(DesignEditorModel& e, PolygonGeometry::Operation operation, std::uint64_t target,
                  std::optional<std::uint64_t> other, double offsetMM)
{
    const auto otherID = other ? std::optional<Uuid>(id(*other)) : std::nullopt;
    // Reads the revision at the moment of the call, so an old revision cannot be the cause of a
    // refusal here.
    return ops::perform(e, e.revision(), ops::fillGeometryLabel,
                        ops::applyFillGeometry(e.design(), operation, id(target), otherID, offsetMM,
                                               PolygonGeometry::Join::miter),
                        ops::fillGeometryStale, id(target));
}

std::vector<DesignObject> blendOf(const Design& design, std::uint64_t satinNumber, std::int64_t secondColor = 1,
                                  std::uint64_t secondNumber = 50)
{
    // satinNumber must name a satin, since the result of as is dereferenced. With the defaults the
    // pair has colours 0 and 1 and its second object gets id 50, which the designs here do not
    // use. An unknown number gives an empty list.
    for (const auto& object : design.objects)
        if (object.id() == id(satinNumber))
            return SatinBlend::make(*object.as<SatinObject>(), secondColor, id(secondNumber), 1.0, 0.0);
    return {};
}

TEST(SatinBlendApply, CommitsTheReviewedPairAsOneStep)
{
    auto editor = test::editor(design({run(1), satin(2, 30), fill(3, 60)}));
    editor->setSelectedObjectID(id(2));
    const Design before = editor->design();
    const auto preview = blendOf(before, 2);
    ASSERT_EQ(preview.size(), 2u);

    const auto opened = editor->revision();
    ASSERT_TRUE(conversionOperations::applySatinBlend(*editor, opened, preview, id(2)))
        << editor->lastError().value_or("");
    // Two objects replace one, so three become four, and the pair stands in the satin's place
    // before the fill.
    ASSERT_EQ(editor->design().objects.size(), 4u);
    EXPECT_EQ(editor->design().objects[1], preview[0]);
    EXPECT_EQ(editor->design().objects[2], preview[1]);
    EXPECT_EQ(editor->selectedObjectID(), id(2));
    EXPECT_EQ(editor->undoLabel(), "Blend Satin");
    // Applying again finds the design changed.
    EXPECT_FALSE(conversionOperations::applySatinBlend(*editor, opened, preview, id(2)));
    EXPECT_EQ(editor->lastError(), "The design or selection changed. Reopen Blend Satin.");
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

TEST(SatinBlendApply, Refusals)
{
    const std::string stale = "The design or selection changed. Reopen Blend Satin.";
    const Design base = design({run(1), satin(2, 30)});
    const auto preview = blendOf(base, 2);
    auto locked = base;
    locked.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    // This and the variants below each change one property of an accepted pair, so a refusal can
    // be traced to it.
    auto noProfile = preview;
    noProfile[0].as<SatinObject>()->parameters.blendProfile.reset();
    auto changedWeights = preview;
    changedWeights[0].as<SatinObject>()->parameters.blendProfile->startWeight = 0.5;
    auto sameColor = preview;
    sameColor[1].modifyBase([](ObjectBase& b) { b.colorIndex = 0; });
    auto usedID = preview;
    usedID[1].modifyBase([](ObjectBase& b) { b.id = id(1); });

    struct Case {
        std::string name;
        Design design;
        std::vector<DesignObject> preview;
        std::optional<std::uint64_t> selected;
        std::string error;
    };
    // The first six cases share the message about a changed design or selection, while changed
    // weights and equal colours each have their own.
    const std::vector<Case> cases = {
        {"other selection", base, preview, 1, stale},
        {"no selection", base, preview, std::nullopt, stale},
        {"locked source", locked, blendOf(base, 2), 2, stale},
        {"one object", base, {preview[0]}, 2, stale},
        {"no profile", base, noProfile, 2, stale},
        {"second id in use", base, usedID, 2, stale},
        {"weights changed", base, changedWeights, 2, "The blend preview changed. Review it again before applying."},
        {"equal colours", base, sameColor, 2, "Choose two different thread colors for the satin blend."},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(c.design);
        editor->setSelectedObjectID(c.selected ? std::optional<Uuid>(id(*c.selected)) : std::nullopt);
        // The revision is current, so the refusal has to come from the selection, the lock or the
        // pair itself.
        EXPECT_FALSE(conversionOperations::applySatinBlend(*editor, editor->revision(), c.preview, id(2))) << c.name;
        EXPECT_EQ(editor->design(), c.design) << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
    }
    auto readOnly = readOnlyEditor(base);
    readOnly->setSelectedObjectID(id(2));
    EXPECT_FALSE(conversionOperations::applySatinBlend(*readOnly, readOnly->revision(), preview, id(2)));
    EXPECT_EQ(readOnly->lastError(), stale);
}

TEST(FillKnife, CutsIntoPiecesThatSewAfterTheFill)
{
    auto editor = test::editor(design({run(1), fill(2, 0, 0, 20), satin(3, 40)}));
    const Design before = editor->design();
    // The fill spans 0 to 20 both ways. The line at x = 10 runs from y -5 to 25, past both edges,
    // and leaves two halves 10 wide.
    ASSERT_TRUE(knife(*editor, 2, FPoint{10, -5}, FPoint{10, 25}, editor->revision()))
        << editor->lastError().value_or("");
    const auto& objects = editor->design().objects;
    ASSERT_EQ(objects.size(), 4u);
    // One piece keeps the id of the fill and the new one follows it, ahead of the satin, so the
    // other objects stay in order.
    EXPECT_EQ(objects[1].id(), id(2));
    EXPECT_EQ(objects[2].kind(), DesignObject::Kind::fill);
    EXPECT_EQ(objects[3].id(), id(3));
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{id(2)});
    EXPECT_EQ(editor->undoLabel(), "Knife Fill");
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    // A drawn stroke across the fill cuts it the same way.
    ASSERT_TRUE(knife(*editor, 2, line({{-5, 10}, {10, 12}, {25, 10}}), editor->revision()));
    EXPECT_EQ(editor->design().objects.size(), 4u);
}

TEST(FillKnife, RefusalsLeaveTheDesign)
{
    const Design base = design({run(1), fill(2, 0, 0, 20), fill(3, 30, 0, 10), fill(4, 50, 0, 10)});
    using Call = std::function<bool(DesignEditorModel&)>;
    struct Case {
        std::string name;
        Call call;
        std::string error; // the whole message, or its start when it ends with "…"
    };
    // The fills span x 0 to 20, 30 to 40 and 50 to 60. The line at x = 30 therefore misses fill 2,
    // and fill 3 lies between fills 2 and 4. The stale stroke passes a revision one too high, as
    // any mismatch will do. An offset of -15 takes 30 from a side of 20, so nothing is left.
    const std::vector<Case> cases = {
        {"missed line", [](auto& e) { return knife(e, 2, FPoint{30, -5}, FPoint{30, 25}, e.revision()); },
         "Could not cut fill: …. Choose a line crossing the filled area."},
        {"points closer than 0.001 mm", [](auto& e) { return knife(e, 2, FPoint{5, 5}, FPoint{5, 5.0005}, e.revision()); },
         "Could not cut fill: invalidKnife. Choose a line crossing the filled area."},
        {"target is a run", [](auto& e) { return knife(e, 1, FPoint{10, -5}, FPoint{10, 25}, e.revision()); },
         "The design changed or is read-only. Reopen Fill Geometry."},
        {"stale stroke", [](auto& e) { return knife(e, 2, line({{-5, 10}, {25, 10}}), e.revision() + 1); },
         "The design changed or is read-only. Draw the cut again."},
        {"union two apart",
         [](auto& e) { return fillGeometry(e, PolygonGeometry::Operation::union_, 2, 4, 0); },
         "Choose an adjacent fill with matching settings."},
        {"union with a run",
         [](auto& e) { return fillGeometry(e, PolygonGeometry::Operation::union_, 2, 1, 0); },
         "Choose an adjacent fill with matching settings."},
        {"offset beyond the limit",
         [](auto& e) { return fillGeometry(e, PolygonGeometry::Operation::offset, 2, std::nullopt, 1000.5); },
         "Could not apply fill geometry: …. Empty results leave source objects unchanged."},
        {"offset swallowing the fill",
         [](auto& e) { return fillGeometry(e, PolygonGeometry::Operation::offset, 2, std::nullopt, -15); },
         "Could not apply fill geometry: …. Empty results leave source objects unchanged."},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(base);
        EXPECT_FALSE(c.call(*editor)) << c.name;
        EXPECT_EQ(editor->design(), base) << c.name;
        ASSERT_TRUE(editor->lastError()) << c.name;
        const auto& message = *editor->lastError();
        const auto ellipsis = c.error.find("…");
        if (ellipsis == std::string::npos) {
            EXPECT_EQ(message, c.error) << c.name;
        } else {
            // The ellipsis stands for text that the test does not pin down. It takes three bytes
            // in UTF-8, hence the 3, and the parts before and after it must match the start and
            // the end of the message.
            const std::string head = c.error.substr(0, ellipsis), tail = c.error.substr(ellipsis + 3);
            EXPECT_EQ(message.substr(0, head.size()), head) << c.name << ": " << message;
            EXPECT_TRUE(message.size() >= tail.size() && message.ends_with(tail)) << c.name << ": " << message;
        }
    }
}

TEST(FillGeometry, AnOffsetAndAUnionWithTheFillBefore)
{
    auto editor = test::editor(design({fill(1, 0, 0, 20), fill(2, 10, 0, 20), run(3)}));
    const Design before = editor->design();
    ASSERT_TRUE(fillGeometry(*editor, PolygonGeometry::Operation::offset, 2, std::nullopt, 1.0))
        << editor->lastError().value_or("");
    EXPECT_EQ(editor->undoLabel(), "Edit Fill Geometry");
    // Puts fill 2 back to its 20 mm square, so the union starts from the original pair, which
    // overlap from x 10 to 20.
    editor->undo();
    ASSERT_TRUE(fillGeometry(*editor, PolygonGeometry::Operation::union_, 2, 1, 0))
        << editor->lastError().value_or("");
    // The two fills become one, which keeps the target's id 2 but stands at index 0, where fill 1
    // was.
    ASSERT_EQ(editor->design().objects.size(), 2u);
    EXPECT_EQ(editor->design().objects[0].id(), id(2));
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

} // namespace
} // namespace qm
