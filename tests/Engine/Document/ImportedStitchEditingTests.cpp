/*
 * Builds small designs in memory, applies one edit to imported stitch objects and compares the
 * resulting objects, ids and stitch records with expected ones. Several tests start from the
 * five-object design of sample(), which is put together from the short stitch and object
 * factories. Ids are random, so a test captures them before the edit and names objects by their
 * old place. Refusals go through failure(), which turns the thrown Error into text and also checks
 * that the design did not change.
 */
#include "Engine/Document/ImportedStitchEditing.h"

#include <functional>

#include <gtest/gtest.h>

#include "Engine/Model/RunObject.h"

namespace qm {
namespace {

Stitch st(int x, int y) { return Stitch::stitchTo(Point(x, y)); }
Stitch jp(int x, int y) { return Stitch::jumpTo(Point(x, y)); }
// The point is only a placeholder: SetStitchKind puts such a trim between (30, 40) and (30, 50)
// and still expects the thread there to measure 10.
Stitch ctl(Stitch::Kind kind) { return Stitch(kind, Point::zero); }

// The colour goes into both the base and the block, so the two agree from the start.
DesignObject importedObject(const std::string& name, std::int64_t color, std::vector<Stitch> records,
                            Provenance provenance = Provenance::imported)
{
    ObjectBase base(Uuid::random(), name, color, provenance, true, false);
    return ImportedStitchObject(std::move(base), StitchBlock(color, std::move(records)));
}

// Stands for an object of another kind: merging and splitting must refuse it with notImported,
// while regrouping must move it like the rest.
DesignObject runObject(std::int64_t color)
{
    ObjectBase base(Uuid::random(), "Run", color, Provenance::authored, true, false);
    return RunObject(std::move(base), Polyline{{FPoint{0, 0}, FPoint{10, 0}}, false}, RunParameters());
}

// Throws instead of returning null, so a wrong kind ends the test at that place. The reference
// points into the design and should be read before the next edit.
const ImportedStitchObject& importedAt(const Design& design, std::size_t i)
{
    const auto* object = design.objects.at(i).as<ImportedStitchObject>();
    if (!object)
        throw std::logic_error("not an imported object");
    return *object;
}

// Five imported objects: colours 0, 0, 0, 1, 0.
Design sample()
{
    Design design;
    design.name = "sample";
    // Ten units are one millimetre. Block 1 ends at x = 20 and block 2 starts at 25, a gap of 0.5
    // mm; from 30 to 100 it is 70 units, or 7 mm.
    design.objects = {
        importedObject("Block 1", 0, {st(0, 0), st(10, 0), st(20, 0)}),
        importedObject("Block 2", 0, {st(25, 0), st(30, 0)}),  // starts within 1 mm of (20, 0)
        importedObject("Block 3", 0, {st(100, 0), st(110, 0)}), // starts 7 mm away
        importedObject("Block 4", 1, {st(0, 50), st(10, 50)}),
        importedObject("Block 5", 0, {st(0, 90)}),
    };
    return design;
}

std::vector<Uuid> idsOf(const Design& design)
{
    std::vector<Uuid> ids;
    for (const auto& object : design.objects)
        ids.push_back(object.id());
    return ids;
}

// The failure of an edit as its text form, and whether the design stayed as it was.
std::string failure(Design& design, const std::function<void(Design&)>& edit)
{
    // The copy must be taken before the edit runs, as it is the only record of the earlier state.
    const Design before = design;
    try {
        edit(design);
    } catch (const Error& error) {
        EXPECT_EQ(design, before) << "a failed edit changed the design";
        return error.caseText();
    }
    // An empty text means that no Error was thrown. Each expected text is non-empty, so the
    // comparison at the caller then fails.
    return "";
}

TEST(ImportedStitchEditing, MergeThreeConsecutive)
{
    Design design = sample();
    const auto ids = idsOf(design);
    // The copy keeps the same object ids, so both merges can take ids from one list and their
    // results can be compared as whole designs.
    Design reversed = design;
    Uuid result = mergeImported(design, {ids[0], ids[1], ids[2]});
    // The ids come as third, first, second, yet the result must match the ordered call: the place
    // in the design decides, not the order of the arguments.
    Uuid reversedResult = mergeImported(reversed, {ids[2], ids[0], ids[1]});
    EXPECT_EQ(result, ids[0]);
    EXPECT_EQ(reversedResult, ids[0]);
    EXPECT_EQ(design, reversed);

    ASSERT_EQ(design.objects.size(), 3u);
    // The merged object keeps the id and place of the first block; the ids of the two absorbed
    // blocks are gone.
    EXPECT_EQ(idsOf(design), (std::vector<Uuid>{ids[0], ids[3], ids[4]}));
    const auto& merged = importedAt(design, 0);
    EXPECT_EQ(merged.base.name, "Block 1");
    // 3 + 2 + 2 records and one jump before the third block, which starts 7 mm away.
    EXPECT_EQ(merged.block,
              StitchBlock(0, {st(0, 0), st(10, 0), st(20, 0), st(25, 0), st(30, 0), jp(100, 0), st(100, 0), st(110, 0)}));
}

TEST(ImportedStitchEditing, MergeProvenance)
{
    // first belongs to the object that stands earlier in the design. In these cases a mix with
    // imported or recoveredFromStitches gives recoveredFromStitches, while vectorImport with
    // authored gives authored.
    struct {
        Provenance first, second;
        Provenance merged;
    } cases[] = {
        {Provenance::imported, Provenance::imported, Provenance::imported},
        {Provenance::imported, Provenance::authored, Provenance::recoveredFromStitches},
        {Provenance::authored, Provenance::recoveredFromStitches, Provenance::recoveredFromStitches},
        {Provenance::vectorImport, Provenance::authored, Provenance::authored},
    };
    for (const auto& c : cases) {
        Design design;
        design.objects = {importedObject("a", 2, {st(0, 0)}, c.first), importedObject("b", 2, {st(1, 0)}, c.second)};
        // Only the first object gets these flags, so they show which of the two bases the merged
        // object took.
        design.objects[0].modifyBase([](ObjectBase& base) {
            base.locked = true;
            base.trimBefore = true;
        });
        const ObjectBase firstBase = design.objects[0].base();
        // The ids are passed back to front, so a merge that took the base from the first argument
        // would yield "b" without the flags.
        mergeImported(design, {design.objects[1].id(), design.objects[0].id()});
        ASSERT_EQ(design.objects.size(), 1u);
        // Apart from the provenance, each field must equal the first object's base.
        ObjectBase expected = firstBase;
        expected.provenance = c.merged;
        EXPECT_EQ(design.objects[0].base(), expected);
    }
}

TEST(ImportedStitchEditing, MergeRefusals)
{
    Design design = sample();
    const auto ids = idsOf(design);
    const Uuid stranger = Uuid::random();
    // The run object lands right after Block 5 and shares its colour 0, so in the "run object"
    // case its kind is the only reason to refuse.
    design.objects.push_back(runObject(0));
    const Uuid run = design.objects.back().id();

    // The cases also fix the order of checks. Ids are looked at in the order given, so {run,
    // stranger} reports the run object and never gets to the unknown id. Block 3 and Block 4 are
    // neighbours, which leaves colour as the only reason for differentColors.
    struct {
        const char* name;
        std::vector<Uuid> ids;
        std::string expected;
    } cases[] = {
        // Places 1 and 3 are not neighbours although place 2 is imported in the same colour.
        {"gap", {ids[0], ids[2]}, "notConsecutive"},
        {"gap over other colour", {ids[2], ids[4]}, "notConsecutive"},
        {"different colours", {ids[2], ids[3]}, "differentColors"},
        {"id twice", {ids[0], ids[0]}, "notConsecutive"},
        {"unknown id first", {stranger, ids[3]}, "unknownObject(" + stranger.string() + ")"},
        {"run object", {ids[4], run}, "notImported(" + run.string() + ")"},
        {"first failing id wins", {run, stranger}, "notImported(" + run.string() + ")"},
    };
    // The cases share one design, which works because a refused merge leaves it unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(failure(design, [&](Design& d) { mergeImported(d, c.ids); }), c.expected) << c.name;
}

TEST(ImportedStitchEditing, MergeOfFewerThanTwoIdsChangesNothing)
{
    Design design = sample();
    const Design before = design;
    const Uuid stranger = Uuid::random();
    // A single id is handed back without a lookup, so even an id that is not in the design raises
    // no error.
    EXPECT_EQ(mergeImported(design, {stranger}), stranger);
    EXPECT_EQ(mergeImported(design, {design.objects[1].id()}), design.objects[1].id());
    // With no ids there is nothing to hand back, so the result is a new id that is not nil and
    // belongs to no object.
    Uuid fresh = mergeImported(design, {});
    EXPECT_FALSE(fresh.isNil());
    EXPECT_FALSE(design.indexOf(fresh));
    EXPECT_EQ(design, before);
}

TEST(ImportedStitchEditing, Split)
{
    Design design = sample();
    const Uuid first = design.objects[0].id();
    // Both flags are set on the original so that the checks below can tell what the right part
    // inherits: it starts unlocked and without jumpBefore.
    design.objects[0].modifyBase([](ObjectBase& base) {
        base.locked = true;
        base.jumpBefore = true;
        base.name = "Block 2 \u00B7 Color 2";
    });
    // The index counts the records that stay on the left: 1 of 3 leaves st(0, 0) there and moves
    // the other two to the new object, placed directly after.
    Uuid second = splitImported(design, first, 1);
    ASSERT_EQ(design.objects.size(), 6u);
    EXPECT_EQ(design.objects[0].id(), first);
    EXPECT_EQ(design.objects[1].id(), second);
    EXPECT_EQ(importedAt(design, 0).block, StitchBlock(0, {st(0, 0)}));
    // The right part starts by a jump to the left part's last needle position.
    EXPECT_EQ(importedAt(design, 1).block, StitchBlock(0, {jp(0, 0), st(10, 0), st(20, 0)}));
    // This refers into design.objects, so it is read only before the next split inserts another
    // object.
    const ObjectBase& base = design.objects[1].base();
    EXPECT_EQ(base.name, "Block 2 \u00B7 Color 2 (2)");
    EXPECT_EQ(base.colorIndex, 0);
    EXPECT_EQ(base.provenance, Provenance::imported);
    EXPECT_TRUE(base.visible);
    EXPECT_FALSE(base.locked);
    EXPECT_FALSE(base.jumpBefore);
    EXPECT_TRUE(design.objects[0].base().locked);

    // The second object holds jp(0, 0), st(10, 0), st(20, 0). Split at 1, it keeps just the jump,
    // and the two stitches get a new jump to (0, 0), where the left part ends.
    Uuid third = splitImported(design, second, 1);
    EXPECT_EQ(design.objects[2].id(), third);
    EXPECT_EQ(design.objects[2].base().name, "Block 2 \u00B7 Color 2 (2) (2)");
    // A right part that starts with a jump gets no second jump.
    EXPECT_EQ(importedAt(design, 1).block, StitchBlock(0, {jp(0, 0)}));
    EXPECT_EQ(importedAt(design, 2).block, StitchBlock(0, {jp(0, 0), st(10, 0), st(20, 0)}));
}

TEST(ImportedStitchEditing, SplitRefusals)
{
    Design design = sample();
    const Uuid id = design.objects[1].id(); // two records
    design.objects.push_back(runObject(0));
    const Uuid run = design.objects.back().id();
    const Uuid stranger = Uuid::random();
    // Both parts need at least one record, so for two records 1 is the only valid index. The run
    // object and the stranger are tried with 1, which leaves the object as the only reason to
    // refuse.
    struct {
        Uuid id;
        std::int64_t at;
        std::string expected;
    } cases[] = {
        {id, 0, "badIndex"},
        {id, 2, "badIndex"},
        {id, -1, "badIndex"},
        {id, INT64_MAX, "badIndex"},
        {run, 1, "notImported(" + run.string() + ")"},
        {stranger, 1, "unknownObject(" + stranger.string() + ")"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(design, [&](Design& d) { splitImported(d, c.id, c.at); }), c.expected) << c.at;
}

TEST(ImportedStitchEditing, RegroupByColor)
{
    Design design;
    // Groups follow the first appearance of a colour, not its number: 1, then 0, then 2. With the
    // run object of colour 2 at the end, places 0 to 5 become 0, 2, 1, 4, 3, 5, and objects of one
    // colour keep their order.
    const std::int64_t colors[] = {1, 0, 1, 2, 0};
    for (std::int64_t color : colors)
        design.objects.push_back(importedObject("o", color, {st(0, 0)}));
    design.objects.push_back(runObject(2)); // every kind takes part
    const auto ids = idsOf(design);
    regroupByColor(design);
    EXPECT_EQ(idsOf(design), (std::vector<Uuid>{ids[0], ids[2], ids[1], ids[4], ids[3], ids[5]}));

    // A design that is already grouped must come out unchanged, so repeating the edit is harmless.
    const Design grouped = design;
    regroupByColor(design);
    EXPECT_EQ(design, grouped);
    Design empty;
    regroupByColor(empty);
    EXPECT_TRUE(empty.objects.empty());
}

TEST(ImportedStitchEditing, InsertControl)
{
    Design design = sample();
    const Uuid id = design.objects[0].id();
    // The block has three records, so index 3 appends. The calls go from back to front, which lets
    // each index still refer to the original records.
    insertControl(design, Stitch::Kind::trim, id, 3); // at the end
    insertControl(design, Stitch::Kind::stop, id, 1);
    insertControl(design, Stitch::Kind::trim, id, 0); // before any needle position
    const StitchBlock& block = importedAt(design, 0).block;
    // A control record takes the needle position before it: the stop sits at (0, 0) and the last
    // trim at (20, 0). The one at the front has none before it and gets (0, 0).
    EXPECT_EQ(block, StitchBlock(0, {Stitch(Stitch::Kind::trim, Point(0, 0)), st(0, 0), Stitch(Stitch::Kind::stop, Point(0, 0)),
                                     st(10, 0), st(20, 0), Stitch(Stitch::Kind::trim, Point(20, 0))}));
    EXPECT_EQ(block.stitches()[5].point, Point(20, 0));
    // The stop does not count as a trim, and the three control records add neither stitches nor
    // thread: 10 + 10 = 20.
    EXPECT_EQ(block.trimCount(), 2);
    EXPECT_EQ(block.stitchCount(), 3);
    EXPECT_EQ(block.threadLength(), 20.0);

    const Uuid stranger = Uuid::random();
    // Only trim and stop may be inserted; other kinds give badIndex even with a valid place. The
    // block now has six records, so 6 would still append and 7 is the first index too far.
    struct {
        Stitch::Kind kind;
        Uuid id;
        std::int64_t before;
        std::string expected;
    } cases[] = {
        {Stitch::Kind::jump, stranger, 0, "badIndex"}, // kind checked before the lookup
        {Stitch::Kind::colorChange, id, 0, "badIndex"},
        {Stitch::Kind::stitch, id, 0, "badIndex"},
        {Stitch::Kind::end, id, 0, "badIndex"},
        {Stitch::Kind::trim, stranger, 0, "unknownObject(" + stranger.string() + ")"},
        {Stitch::Kind::trim, id, 7, "badIndex"},
        {Stitch::Kind::stop, id, -1, "badIndex"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failure(design, [&](Design& d) { insertControl(d, c.kind, c.id, c.before); }), c.expected)
            << static_cast<int>(c.kind) << " " << c.before;
}

TEST(ImportedStitchEditing, SetStitchKind)
{
    Design design;
    design.objects = {importedObject("o", 0, {st(0, 0), st(30, 40), ctl(Stitch::Kind::trim), st(30, 50)})};
    const Uuid id = design.objects[0].id();

    // The stitch to (30, 40) is 50 units long, so turning it into a jump cuts the thread length
    // from 60 to 10.
    setStitchKind(design, Stitch::Kind::jump, id, 1);
    const StitchBlock& block = importedAt(design, 0).block;
    EXPECT_EQ(block.stitches()[1].kind, Stitch::Kind::jump);
    EXPECT_EQ(block.stitchCount(), 2);
    EXPECT_EQ(block.jumpCount(), 1);
    EXPECT_EQ(block.threadLength(), 10.0); // only the stitch from (30, 40) to (30, 50) counts

    const Design before = design;
    // Changes to or from a control record are ignored without an error, unlike an index out of
    // range.
    setStitchKind(design, Stitch::Kind::trim, id, 0);  // stitch to trim: nothing
    setStitchKind(design, Stitch::Kind::stitch, id, 2); // trim to stitch: nothing
    EXPECT_EQ(design, before);

    // Four records allow 0 to 3. The end index that insertControl accepts is refused here, as it
    // names no record.
    EXPECT_EQ(failure(design, [&](Design& d) { setStitchKind(d, Stitch::Kind::jump, id, 4); }), "badIndex");
    EXPECT_EQ(failure(design, [&](Design& d) { setStitchKind(d, Stitch::Kind::jump, id, -1); }), "badIndex");
}

TEST(ImportedStitchEditing, RemoveStitch)
{
    Design design;
    design.objects = {importedObject("o", 0, {st(0, 0), st(10, 0), Stitch(Stitch::Kind::trim, Point(10, 0)), st(20, 0)})};
    const Uuid id = design.objects[0].id();
    // Removing st(10, 0) takes away the position the trim was tied to, so its point has to be
    // worked out again.
    removeStitch(design, id, 1);
    // The trim moves to the needle position that now precedes it.
    EXPECT_EQ(importedAt(design, 0).block,
              StitchBlock(0, {st(0, 0), Stitch(Stitch::Kind::trim, Point(0, 0)), st(20, 0)}));
    EXPECT_EQ(importedAt(design, 0).block.stitches()[1].point, Point(0, 0));

    EXPECT_EQ(failure(design, [&](Design& d) { removeStitch(d, id, 3); }), "badIndex");
    // Later records move down after each removal, so index 0 three times empties the block of
    // three.
    removeStitch(design, id, 0);
    removeStitch(design, id, 0);
    removeStitch(design, id, 0);
    // An object without records stays in the design; removing the last one does not delete it.
    ASSERT_EQ(design.objects.size(), 1u);
    EXPECT_TRUE(importedAt(design, 0).block.isEmpty());
    EXPECT_EQ(failure(design, [&](Design& d) { removeStitch(d, id, 0); }), "badIndex");
}

TEST(ImportedStitchEditing, EditErrorTextAndHash)
{
    const Uuid id = Uuid::fromString("0A1B2C3D-0000-4000-8000-00000000ABCD");
    EXPECT_EQ(userFacingMessage(DesignEditError::notImported(id)), "notImported(0A1B2C3D-0000-4000-8000-00000000ABCD)");
    EXPECT_EQ(userFacingMessage(DesignEditError::badIndex()), "badIndex");
    EXPECT_EQ(DesignEditError::notImported(id), DesignEditError::notImported(id));
    // The id is part of the comparison, so two errors of the same case differ when they name
    // different objects.
    EXPECT_NE(DesignEditError::notImported(id), DesignEditError::notImported(Uuid::random()));
    std::hash<DesignEditError> hash;
    EXPECT_EQ(hash(DesignEditError::notConsecutive()), hash(DesignEditError::notConsecutive()));
    // std::hash only demands equal hashes for equal values; this asks for more, namely that these
    // two cases do not collide.
    EXPECT_NE(hash(DesignEditError::notConsecutive()), hash(DesignEditError::differentColors()));
}

} // namespace
} // namespace qm
