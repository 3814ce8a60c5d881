/*
 * Puts small in-memory designs through the editor's commits, undo, redo, selection, saving and
 * queries, and checks the state left behind. The history tests turn on the revision number: a
 * commit passes the revision it was prepared against and is refused when the state has moved on.
 * The saving tests write to a temporary folder and load the result back, so they cover the stored
 * history as well as the design. The test environment runs background work inline, so results can
 * be checked right after the call that caused them.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include <QImage>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorDocument.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/FormatCodec.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

TEST(EditorState, ANewEditorOfAnEmptyDesignHasNothingSelectedAndNothingUnsaved)
{
    auto editor = test::editor(design({}));
    EXPECT_FALSE(editor->selectedObjectID());
    EXPECT_TRUE(editor->selectedObjectIDs().empty());
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_EQ(editor->recoveryRevision(), 0u);
    EXPECT_TRUE(editor->scene()->segments().empty());
    EXPECT_EQ(editor->scene()->objectRanges().size(), 0u);
    EXPECT_EQ(editor->undoStack().maxEstimatedBytes, UndoStack::defaultMaxEstimatedBytes);
    EXPECT_EQ(editor->sourceName(), "Untitled");
    EXPECT_EQ(editor->displayName(), "Untitled");
}

TEST(EditorState, ANewEditorSelectsTheFirstObjectInSewingOrder)
{
    // The first entry of the object list is the first sewn. A test that needs another selection
    // has to replace this default.
    auto editor = test::editor(design({run(1), run(2, 30)}));
    EXPECT_EQ(editor->selectedObjectID(), id(1));
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{id(1)});
    EXPECT_FALSE(editor->scene()->segments().empty());
    EXPECT_EQ(editor->firstSceneSegment(id(1)), 0);
    // An id that the scene does not hold gives the segment count, one past the last valid index.
    EXPECT_EQ(editor->firstSceneSegment(id(77)), static_cast<std::int64_t>(editor->scene()->segments().size()));
}

TEST(EditorState, AssigningAnEqualDesignNotifiesNoOneButAdvancesTheRevision)
{
    auto editor = test::editor(design({run(1)}));
    FieldSpy spy(*editor);
    DesignEditorModelAccess::assignDesign(*editor, editor->design());
    EXPECT_EQ(spy.count(EditorField::design), 0);
    // The recovery revision counts the assignment and goes from 0 to 1, even though listeners to
    // the design field hear nothing.
    EXPECT_EQ(spy.count(EditorField::recoveryRevision), 1);
    EXPECT_EQ(editor->recoveryRevision(), 1u);
}

TEST(EditorState, CommitsAtAnOlderRevisionAreRefusedAndTheRevisionNamesTheState)
{
    auto editor = test::editor(design({run(1)}));
    const auto opened = editor->revision();
    EXPECT_TRUE(editor->commit(opened, "Rename", DesignCommand::Rename{"A"}));
    const auto renamed = editor->revision();
    EXPECT_GT(renamed, opened);

    // A sheet that opened before the rename applies nothing.
    EXPECT_FALSE(editor->commit(opened, "Rename", DesignCommand::Rename{"B"}));
    EXPECT_EQ(editor->design().name, "A");
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(editor->revision(), renamed);

    // A command that changes nothing records nothing and keeps the revision.
    EXPECT_TRUE(editor->commit(renamed, "Rename", DesignCommand::Rename{"A"}));
    // The commit above returned true because its revision was current, so a true result does not
    // prove that a step was recorded.
    EXPECT_EQ(editor->undoStack().steps.size(), 1u);
    EXPECT_EQ(editor->revision(), renamed);

    // Undo and redo come back to the revisions of the states they reach.
    editor->undo();
    EXPECT_EQ(editor->revision(), opened);
    editor->redo();
    EXPECT_EQ(editor->revision(), renamed);
    EXPECT_EQ(editor->design().name, "A");

    // A new edit after an undo is a new state, at the same depth of the history as the one
    // it replaces.
    editor->undo();
    // The undo brought back the opened revision, so this commit counts as current and replaces the
    // redo step to "A".
    EXPECT_TRUE(editor->commit(opened, "Rename", DesignCommand::Rename{"B"}));
    const auto branched = editor->revision();
    // Both branches are one step deep. A revision taken from the depth alone would make branched
    // equal to renamed, and the commit of "C" below, prepared against the discarded state, would
    // then go through.
    EXPECT_NE(branched, opened);
    EXPECT_NE(branched, renamed);
    EXPECT_FALSE(editor->commit(renamed, "Rename", DesignCommand::Rename{"C"}));
    editor->undo();
    EXPECT_EQ(editor->revision(), opened);
    editor->redo();
    EXPECT_EQ(editor->revision(), branched);

    // A design replaced outside the history: no state keeps its revision.
    Design replaced = editor->design();
    replaced.name = "Replaced";
    DesignEditorModelAccess::assignDesign(*editor, replaced);
    EXPECT_NE(editor->revision(), branched);
    // The recorded Rename step did not end at the replaced design, so undoing it need not give the
    // opened one. Handing out the opened revision again could let a stale sheet commit.
    editor->undo();
    EXPECT_NE(editor->revision(), opened);
}

// The revisions of the states stay with their states while the history drops its oldest steps
// beyond its budget, and a redo onto a design other than the recorded one renames what follows.
TEST(EditorState, RevisionsFollowTheStatesThroughATrimmedHistory)
{
    EditorDocument document(design({run(1)}));
    // The budget is six times the estimate for one short Rename command. How many steps fit
    // depends on what a step stores, so the test reads the number afterwards instead of assuming
    // six.
    UndoStack small(UndoStack::estimatedSize(DesignCommand(DesignCommand::Rename{"Name 0"})) * 6);
    document.setLoadedHistory(small);
    // revisions[0] is the opened state and revisions[i] the state after "Name i", which makes
    // thirteen entries by the end of the loop.
    std::vector<std::uint64_t> revisions{document.revision()};
    for (int i = 1; i <= 12; ++i) {
        ASSERT_TRUE(document.commit(document.revision(), "Rename", DesignCommand::Rename{"Name " + std::to_string(i)}));
        revisions.push_back(document.revision());
    }
    const auto kept = document.history().steps.size();
    // Proves that trimming took place, and keeps the unsigned 12 - kept below from wrapping round.
    ASSERT_LT(kept, 12u);
    // Walks back through the steps that are left. With kept = 4, say, it checks revisions 12, 11,
    // 10 and 9 and ends at revisions[8], the oldest state still reachable.
    for (std::size_t i = 12; i > 12 - kept; --i) {
        EXPECT_EQ(document.revision(), revisions[i]) << i;
        document.undo();
    }
    EXPECT_EQ(document.revision(), revisions[12 - kept]);
    EXPECT_FALSE(document.history().canUndo());
    document.redo();
    EXPECT_EQ(document.revision(), revisions[13 - kept]);
    EXPECT_EQ(std::set<std::uint64_t>(revisions.begin(), revisions.end()).size(), revisions.size());
}

TEST(EditorState, SelectionSetterRules)
{
    auto editor = test::editor(design({run(1), run(2, 30)}));
    // With the marquee flag set, the primary selection does not collapse the set.
    editor->setSettingMarqueeSelection(true);
    // The order matters for a marquee: the whole set goes in first and the primary object second,
    // which would reduce the set to {2} without the flag.
    editor->setSelectedObjectIDs({id(1), id(2)});
    editor->setSelectedObjectID(id(2));
    EXPECT_EQ(editor->selectedObjectIDs(), (std::set<Uuid>{id(1), id(2)}));
    editor->setSettingMarqueeSelection(false);
    // The primary id is already 2, yet the set must still shrink, so the setter may not return
    // early on an unchanged id.
    editor->setSelectedObjectID(id(2));
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{id(2)});
    editor->setSelectedObjectID(std::nullopt);
    EXPECT_TRUE(editor->selectedObjectIDs().empty());

    // Object and artwork selection exclude each other; a new artwork id drops the preview,
    // the same id again keeps it.
    editor->setSelectedArtworkID(id(50));
    ArtworkLayer layer;
    layer.id = id(50);
    DesignEditorModelAccess::setArtworkPreview(*editor, layer);
    editor->setSelectedArtworkID(id(50));
    EXPECT_TRUE(editor->artworkPreview());
    editor->setSelectedArtworkID(id(51));
    EXPECT_FALSE(editor->artworkPreview());
    editor->setSelectedObjectID(id(1));
    EXPECT_FALSE(editor->selectedArtworkID());
}

// Google Test builds a new fixture for each test, so each has its own folder, which QTemporaryDir
// removes at the end.
class EditorSaving : public testing::Test {
protected:
    QTemporaryDir dir;
    std::filesystem::path file(const std::string& name) const { return std::filesystem::path(dir.path().toStdString()) / name; }
};

TEST_F(EditorSaving, TheTargetMustBeANativeDocumentInAnyCase)
{
    auto editor = test::editor(design({run(1)}));
    try {
        editor->save(file("shirt.pes"));
        FAIL() << "saved to a machine file";
    } catch (const QMDesignDocument::Error& error) {
        EXPECT_EQ(error.errorCase(), QMDesignDocument::Error::Case::writeFailed);
        EXPECT_EQ(error.payload(), "Choose a .qmdesign file to preserve editable objects and history.");
    }
    // A refused target may not become the editor's path, or the editor would claim a document that
    // was never written.
    EXPECT_FALSE(editor->filePath());
    EXPECT_FALSE(std::filesystem::exists(file("shirt.pes")));

    editor->save(file("Shirt.QMDESIGN"));
    EXPECT_EQ(editor->filePath(), file("Shirt.QMDESIGN"));
    EXPECT_EQ(editor->displayName(), "Shirt.QMDESIGN");
    EXPECT_TRUE(std::filesystem::exists(file("Shirt.QMDESIGN")));
}

TEST_F(EditorSaving, ASaveClearsEveryReasonForUnsavedChanges)
{
    auto editor = test::editor(design({run(1)}));
    // Sets up three separate reasons: the recovered flag, the initial-save flag and a design that
    // differs from the saved one.
    editor->setRecovered(true);
    editor->setRequiresInitialSave(true);
    editor->perform(DesignCommand::Rename{"Renamed"}, "Rename");
    ASSERT_TRUE(editor->hasUnsavedChanges());
    const auto revision = editor->recoveryRevision();
    editor->save(file("a.qmdesign"));
    EXPECT_FALSE(editor->hasUnsavedChanges());
    EXPECT_FALSE(editor->isRecovered());
    EXPECT_FALSE(editor->requiresInitialSave());
    EXPECT_EQ(editor->recoveryRevision(), revision);

    // An edit followed by its undo is back at the saved state; a different edit is not.
    editor->perform(DesignCommand::Rename{"Again"}, "Rename");
    editor->undo();
    EXPECT_EQ(editor->design(), editor->savedDesign());
    EXPECT_FALSE(editor->hasUnsavedChanges());
    // Goes past the save point: the name becomes "Test" while the file holds "Renamed", so the
    // design differs from savedDesign. The redo returns to "Renamed" and the two are equal again.
    editor->undo();
    EXPECT_TRUE(editor->hasUnsavedChanges());
    editor->redo();
    EXPECT_FALSE(editor->hasUnsavedChanges());
}

TEST_F(EditorSaving, AReadOnlyDocumentIsNotSaved)
{
    auto editor = readOnlyEditor(design({run(1)}));
    EXPECT_THROW(editor->save(file("a.qmdesign")), QMDesignDocument::Error);
    EXPECT_FALSE(std::filesystem::exists(file("a.qmdesign")));
}

TEST_F(EditorSaving, TheSavedDocumentReopensWithItsHistory)
{
    auto editor = test::editor(design({run(1), run(2, 30)}));
    editor->perform(DesignCommand::Remove{id(2)}, "Delete");
    editor->perform(DesignCommand::Rename{"Named"}, "Rename");
    // Leaves one step to undo, the delete, and one to redo, the rename, so the file has to carry
    // both sides of the history.
    editor->undo();
    editor->save(file("h.qmdesign"));

    auto document = DesignEditorModel::loadDocument(file("h.qmdesign"));
    DesignEditorModel reopened(document, file("h.qmdesign"), std::nullopt, environment());
    EXPECT_EQ(reopened.design(), editor->design());
    EXPECT_EQ(reopened.undoStack(), editor->undoStack());
    EXPECT_EQ(reopened.filePath(), file("h.qmdesign"));
    EXPECT_FALSE(reopened.hasUnsavedChanges());
    // The undo brings run 2 back, which makes two objects. The first redo deletes it again and the
    // second applies the rename that was undone before the save.
    reopened.undo();
    EXPECT_EQ(reopened.design().objects.size(), 2u);
    reopened.redo();
    reopened.redo();
    EXPECT_EQ(reopened.design().name, "Named");
}

TEST_F(EditorSaving, ArtworkThatNothingRefersToIsNotWritten)
{
    // Three stored pictures: one under a layer, one that only an undo step can bring back,
    // one that nothing refers to any more; and an entry of another kind.
    const Bytes png = pngBytes(Qt::red);
    const std::string kept = "assets/artwork/kept.raster";
    const std::string undoable = "assets/artwork/undoable.raster";
    const std::string orphan = "assets/artwork/orphan.raster";
    Design value = design({run(1)});
    value.artwork = {ArtworkLayer(id(30), kept, "Kept", 40, 40), ArtworkLayer(id(31), undoable, "Undoable", 40, 40)};
    QMDesignDocument document(value);
    for (const auto& name : {kept, undoable, orphan})
        document.extraEntries[name] = png;
    document.extraEntries["extensions/other.json"] = Bytes{'{', '}'};
    DesignEditorModel editor(document, file("art.qmdesign"), std::nullopt, environment());
    // Leaves the first layer alone in the design. The second now lives in the undo step, and its
    // bytes must stay or an undo would bring back a layer without a picture.
    editor.perform(DesignCommand::SetArtwork{{value.artwork[0]}}, "Delete Artwork");

    const auto snapshot = editor.recoverySnapshot().first;
    editor.save(file("art.qmdesign"));
    const auto reread = QMDesignDocument::read(file("art.qmdesign"));
    // The recovery snapshot and the saved file must keep and drop the same entries, so both go
    // through one set of checks.
    for (const auto* written : {&snapshot, &reread}) {
        EXPECT_TRUE(written->extraEntries.contains(kept));
        EXPECT_TRUE(written->extraEntries.contains(undoable));
        EXPECT_FALSE(written->extraEntries.contains(orphan));
        // The design does not refer to this entry either, but the pruning is for stored artwork
        // and must not touch other kinds.
        EXPECT_TRUE(written->extraEntries.contains("extensions/other.json"));
    }
    // Once no step can bring the deleted picture back, it is not written either.
    DesignEditorModel other(document, file("b.qmdesign"), std::nullopt, environment());
    other.perform(DesignCommand::SetArtwork{{value.artwork[0]}}, "Delete Artwork");
    other.undo();
    other.perform(DesignCommand::SetArtwork{{value.artwork[1]}}, "Delete Artwork");
    other.undo();
    other.perform(DesignCommand::Rename{"Cut the redo"}, "Rename");
    EXPECT_TRUE(other.recoverySnapshot().first.extraEntries.contains(undoable));
    other.perform(DesignCommand::SetArtwork{{value.artwork[0]}}, "Delete Artwork");
    EXPECT_TRUE(other.recoverySnapshot().first.extraEntries.contains(undoable));
    DesignEditorModel cleared(document, file("c.qmdesign"), std::nullopt, environment());
    Design without = cleared.design();
    without.artwork = {value.artwork[0]};
    QMDesignDocument trimmed = document;
    // The document still carries the bytes of the second picture, but its design lacks the layer
    // and no recorded step removed it, so neither the design nor the history names the entry.
    trimmed.design = without;
    DesignEditorModel reopened(trimmed, file("d.qmdesign"), std::nullopt, environment());
    EXPECT_FALSE(reopened.recoverySnapshot().first.extraEntries.contains(undoable));
}

TEST_F(EditorSaving, AMachineFileLoadsAsADesignNamedWithItsExtension)
{
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(10, 20, 30)}};
    StitchBlock block(0);
    block.append(Stitch::jumpTo(Point{0, 0}));
    // Twenty-nine stitches in a zigzag: x grows by 20 while y switches between 20 and 0, up to
    // (580, 20).
    for (int i = 1; i < 30; ++i)
        block.append(Stitch::stitchTo(Point{i * 20, (i % 2) * 20}));
    block.append(Stitch::end);
    sequence.blocks.push_back(block);
    const auto registry = CodecRegistry::standard();
    const auto codec = registry.codecForExtension("dst");
    ASSERT_TRUE(codec);
    const auto written = codec->write(sequence);
    const auto path = file("shirt.DST");
    {
        // The inner scope closes the stream, which flushes the bytes before loadDocument reads the
        // file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(written.data.data()), static_cast<std::streamsize>(written.data.size()));
    }
    const QMDesignDocument document = DesignEditorModel::loadDocument(path);
    EXPECT_EQ(document.design.name, "shirt.DST");
    EXPECT_FALSE(document.history);
    ASSERT_EQ(document.design.objects.size(), 1u);
    EXPECT_EQ(document.design.objects[0].kind(), DesignObject::Kind::importedStitches);

    DesignEditorModel editor(document, path, std::nullopt, environment());
    EXPECT_EQ(editor.sourceName(), "shirt.DST");
    // The path was passed in, yet filePath stays empty: the machine file gives the source name but
    // is not taken as the saved document.
    EXPECT_FALSE(editor.filePath());
    EXPECT_FALSE(editor.isReadOnly());
}

TEST(EditorQueries, ArtworkRenderLayersDecodeStoredPicturesAndShowThePreview)
{
    const Bytes png = pngBytes(Qt::blue, 6, 3);
    Design value = design({run(1)});
    value.artwork = {ArtworkLayer(id(30), "assets/artwork/a.raster", "Photo", 60, 30),
                     ArtworkLayer(id(31), "assets/artwork/broken.raster", "Broken", 10, 10),
                     ArtworkLayer(id(32), "assets/artwork/missing.raster", "Missing", 10, 10)};
    QMDesignDocument document(value);
    document.extraEntries["assets/artwork/a.raster"] = png;
    document.extraEntries["assets/artwork/broken.raster"] = Bytes{'n', 'o'};
    DesignEditorModel editor(document, "/tmp/art.qmdesign", std::nullopt, environment());

    auto layers = editor.artworkRenderLayers();
    // One layer decodes, one has bytes that are no picture and one has no entry. The last two are
    // left out, so the result can be shorter than the design's artwork list.
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layer, value.artwork[0]);
    EXPECT_EQ(layers[0].image.size(), QSize(6, 3));
    EXPECT_EQ(QColor(layers[0].image.pixel(2, 1)), QColor(Qt::blue));

    // A placement preview of the selected layer is drawn in its place.
    auto moved = value.artwork[0];
    moved.tx = 12;
    DesignEditorModelAccess::setArtworkPreview(editor, moved);
    layers = editor.artworkRenderLayers();
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0].layer, moved);
}

TEST(EditorQueries, CanvasAccessibilityValue)
{
    struct Case {
        const char* name;
        std::vector<DesignObject> objects;
        std::vector<Uuid> selection;
        std::string expected;
    };
    DesignObject hidden = run(1, 0, 0, 2);
    // A hidden object still counts as an object and its colour as used, but it adds nothing to the
    // extent.
    hidden.modifyBase([](ObjectBase& b) { b.visible = false; });
    // Take the three objects: the run spans x 0 to 20 at y 0, the fill 10 to 80 both ways and the
    // satin x 58 to 62, y -10 to 10. Together that is 80 wide and, from -10 to 80, 90 high. The
    // run and the satin share colour 0, which makes two colours.
    const std::vector<Case> cases = {
        {"one object, no selection", {run(1, 0, 0, 2)}, {},
         "1 object, 1 color, source extent 20.0 by 0.0 millimetres. Nothing selected."},
        {"hidden object has no extent", {hidden}, {}, "1 object, 1 color. Nothing selected."},
        {"three objects, one selected",
         {run(1, 0, 0, 0), fill(2, 10, 10, 70, 1), satin(3, 60, 0)},
         {id(3)},
         "3 objects, 2 colors, source extent 80.0 by 90.0 millimetres. Selected: Satin 3."},
        {"two selected", {run(1), run(2, 0, 5)}, {id(1), id(2)},
         "2 objects, 1 color, source extent 20.0 by 5.0 millimetres. 2 objects selected."},
        {"empty design", {}, {}, "0 objects, 0 colors. Nothing selected."},
    };
    for (const auto& c : cases) {
        // The palette has three entries in every case, so the expected counts show that colours in
        // use are counted, not palette entries.
        auto editor = test::editor(design(c.objects, 3));
        // A new editor has its first object selected, so an empty list is needed here to get
        // "Nothing selected".
        editor->selectObjects(c.selection);
        EXPECT_EQ(editor->canvasAccessibilityValue(), c.expected) << c.name;
    }
}

TEST(EditorQueries, UnthreadedColorsCountOnlyForImportedStitches)
{
    // Neither colour has a thread, but both objects are authored, so the count stays at 0.
    auto authored = test::editor(design({run(1, 0, 0, 0), run(2, 0, 5, 1)}));
    EXPECT_EQ(authored->unthreadedColorCount(), 0);

    Design mixed = design({imported(1, 0), run(2, 0, 5, 1)}, 3);
    mixed.colors[1].thread = ThreadRef{"Madeira", "1000"};
    auto editor = test::editor(mixed);
    // Entry 0 is used and unthreaded, 1 is threaded, 2 is unused.
    EXPECT_EQ(editor->unthreadedColorCount(), 1);
    EXPECT_TRUE(editor->colorNeedsThread(0));
    EXPECT_FALSE(editor->colorNeedsThread(1));
    EXPECT_FALSE(editor->colorNeedsThread(2));
    EXPECT_EQ(readOnlyEditor(mixed)->unthreadedColorCount(), 0);
}

TEST(EditorQueries, SelectedImportedBlockAndArtwork)
{
    Design value = design({imported(1), run(2)});
    ArtworkLayer locked(id(60), "assets/artwork/a.raster", "Locked", 10, 10);
    locked.locked = true;
    value.artwork = {ArtworkLayer(id(61), "assets/artwork/b.raster", "Open", 10, 10), locked};
    auto editor = test::editor(value);
    ASSERT_TRUE(editor->selectedImportedBlock());
    // Twelve stitches plus the jump that the helper puts before them.
    EXPECT_EQ(editor->selectedImportedBlock()->stitches().size(), 13u);
    editor->selectObjects({id(2)});
    EXPECT_FALSE(editor->selectedImportedBlock());

    editor->setSelectedArtworkID(id(61));
    ASSERT_TRUE(editor->selectedArtwork());
    EXPECT_EQ(editor->selectedArtwork()->name, "Open");
    editor->setSelectedArtworkID(id(60));
    // The locked layer is in the design and its id was just set, yet the query gives an empty
    // value, which callers have to expect.
    EXPECT_FALSE(editor->selectedArtwork());
}

} // namespace
} // namespace qm
