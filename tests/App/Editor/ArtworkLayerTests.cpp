/*
 * Takes artwork layers through import, editing, locking, placement, dragging and deletion. The
 * design holds the layers and changes in undoable steps, while the image bytes sit in the
 * document's extraEntries under each layer's assetPath and outlive an undo. Refusals differ by
 * operation: importArtwork throws, importVectorReference reports to its callback, and others set
 * lastError or do nothing at all. The tables of cases pin down which answer belongs to which
 * refusal.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/RasterOperations.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "Render/Renderers/RasterRenderLayer.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// The stream is closed when the function returns, so the bytes are on disk before the path is
// used. Binary mode keeps image data from being translated on the way.
std::filesystem::path writeFile(const QTemporaryDir& dir, const std::string& name, const Bytes& bytes)
{
    const std::filesystem::path path = dir.filePath(QString::fromStdString(name)).toStdString();
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

Bytes text(const std::string& value)
{
    return Bytes(value.begin(), value.end());
}

// The viewBox has the same numbers as the size in millimetres, so one SVG unit is one millimetre.
// The same text later serves as the expected content of the stored entry.
const std::string kSquareSVG = R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">)"
                               R"(<rect x="0" y="0" width="40" height="20" fill="#c03030"/></svg>)";

// An unlocked 20 × 10 mm layer whose image is a stored red PNG.
ArtworkLayer layer(std::uint64_t n, bool locked = false, bool visible = true)
{
    // Everything follows from the arguments: layer(1) has the path assets/artwork/layer1.raster.
    // Two calls with the same arguments give equal layers, which the tests rely on when they name
    // a stored layer by calling this again.
    ArtworkLayer value(id(n), "assets/artwork/layer" + std::to_string(n) + ".raster", "Layer " + std::to_string(n),
                       20, 10);
    value.locked = locked;
    value.visible = visible;
    return value;
}

// Starts from a document and not from a bare design, because the image entries and the read-only
// flag belong to the document. Each layer gets an entry under its own path, so it can be drawn.
std::unique_ptr<DesignEditorModel> artworkEditor(std::vector<ArtworkLayer> layers, bool readOnly = false)
{
    registerLetteringGeneration();
    QMDesignDocument document(design({run(1)}));
    for (const auto& l : layers)
        document.extraEntries[l.assetPath] = pngBytes(Qt::red);
    // The loop above has to come first, since it reads the layers that are moved away here.
    document.design.artwork = std::move(layers);
    document.isReadOnly = readOnly;
    return std::make_unique<DesignEditorModel>(std::move(document), "/tmp/artwork.qmdesign", std::nullopt,
                                               environment());
}

TEST(ArtworkLayers, RasterImportAddsACentredLayerAndKeepsItsEntryAcrossUndo)
{
    QTemporaryDir dir;
    const auto file = writeFile(dir, "photo.png", pngBytes(Qt::blue, 8, 4));
    auto editor = test::editor(design({run(1)}));
    artworkOperations::importArtwork(*editor, file);
    ASSERT_EQ(editor->design().artwork.size(), 1u);
    // A copy, because the undo below removes the layer while its path is still needed.
    const ArtworkLayer added = editor->design().artwork.front();
    EXPECT_EQ(added.name, "photo.png");
    // The 8 by 4 pixel picture keeps its 2:1 shape at 100 by 50 mm. The offsets are minus half of
    // each side, -50 and -25, which puts the centre on the origin.
    EXPECT_DOUBLE_EQ(added.a, 100);
    EXPECT_DOUBLE_EQ(added.d, 50);
    EXPECT_DOUBLE_EQ(added.tx, -50);
    EXPECT_DOUBLE_EQ(added.ty, -25);
    EXPECT_FALSE(added.locked);
    EXPECT_TRUE(added.assetPath.starts_with("assets/artwork/"));
    EXPECT_EQ(editor->undoLabel(), "Import Artwork");
    EXPECT_EQ(editor->artworkRenderLayers().size(), 1u);
    editor->undo();
    EXPECT_TRUE(editor->design().artwork.empty());
    // Undo takes back the layer but not its bytes. Without the entry, the redo below would bring
    // back a layer that has no image to draw.
    EXPECT_TRUE(editor->document().extraEntries.contains(added.assetPath));
    editor->redo();
    EXPECT_EQ(editor->artworkRenderLayers().size(), 1u);
}

TEST(ArtworkLayers, ImportRefusals)
{
    QTemporaryDir dir;
    const auto notAnImage = writeFile(dir, "broken.png", text("not a picture"));
    const auto picture = writeFile(dir, "photo.png", pngBytes(Qt::blue));
    struct Case {
        std::string name;
        bool readOnly;
        std::filesystem::path file;
    };
    // The read-only case uses a good picture, so the flag alone can be the cause of the refusal.
    const std::vector<Case> cases = {
        {"read-only", true, picture},
        {"undecodable", false, notAnImage},
        {"missing", false, dir.filePath("none.png").toStdString()},
    };
    for (const auto& c : cases) {
        auto editor = artworkEditor({}, c.readOnly);
        const auto before = editor->document();
        EXPECT_ANY_THROW(artworkOperations::importArtwork(*editor, c.file)) << c.name;
        // Comparing the whole document also catches an image entry left behind by an import that
        // failed halfway.
        EXPECT_EQ(editor->document(), before) << c.name;
        EXPECT_FALSE(editor->undoStack().canUndo()) << c.name;
    }
}

TEST(ArtworkLayers, SvgReferencesArriveLockedUnderFreshEntries)
{
    QTemporaryDir dir;
    const auto file = writeFile(dir, "logo.svg", text(kSquareSVG));
    auto editor = test::editor(design({run(1)}));
    int reports = 0;
    // Called once per import, with a null pointer on success. In this environment both reports are
    // in by the time the calls return, so the count can be checked at once.
    auto done = [&](std::exception_ptr failure) {
        ++reports;
        EXPECT_FALSE(failure);
    };
    editor->importVectorReference(file, done);
    // Importing the same file again must not share anything with the first layer: the id and both
    // entry paths are new.
    editor->importVectorReference(file, done);
    ASSERT_EQ(reports, 2);
    ASSERT_EQ(editor->design().artwork.size(), 2u);
    const auto& first = editor->design().artwork[0];
    const auto& second = editor->design().artwork[1];
    EXPECT_NE(first.id, second.id);
    EXPECT_NE(first.assetPath, second.assetPath);
    EXPECT_NE(first.vectorSourcePath, second.vectorSourcePath);
    EXPECT_TRUE(first.locked);
    EXPECT_EQ(first.name, "logo.svg");
    EXPECT_DOUBLE_EQ(first.opacity, 0.5);
    EXPECT_NEAR(first.tx, -first.a / 2, 1e-9);
    EXPECT_NEAR(first.ty, -first.d / 2, 1e-9);
    EXPECT_EQ(editor->document().extraEntries.at(*first.vectorSourcePath), text(kSquareSVG));
    EXPECT_EQ(editor->undoLabel(), "Import SVG Reference");

    // A locked reference cannot be moved until it is unlocked.
    ArtworkLayer moved = first;
    moved.tx += 5;
    EXPECT_FALSE(artworkOperations::applyArtworkPlacement(*editor, moved, first, "Move Artwork"));
    EXPECT_EQ(editor->lastError(), "Unlock the artwork before changing its placement.");
    artworkOperations::setArtworkLocked(*editor, first.id, false);
    EXPECT_EQ(editor->undoLabel(), "Unlock Artwork");
    ArtworkLayer unlocked = editor->design().artwork[0];
    // moved was copied from the locked layer and still carries its flag. It is cleared because the
    // stored layer is compared with moved as a whole.
    moved.locked = false;
    EXPECT_TRUE(artworkOperations::applyArtworkPlacement(*editor, moved, unlocked, "Move Artwork"));
    EXPECT_EQ(editor->design().artwork[0], moved);
    EXPECT_EQ(editor->undoLabel(), "Move Artwork");
}

TEST(ArtworkLayers, SvgReferenceRefusedWhenTheDesignChangedMeanwhile)
{
    registerLetteringGeneration();
    QTemporaryDir dir;
    const auto file = writeFile(dir, "logo.svg", text(kSquareSVG));
    auto executor = std::make_shared<ManualExecutor>();
    EditorEnvironment env = environment();
    // The executor must be in place before the editor is built, since the editor takes its
    // environment in the constructor.
    env.executor = executor;
    DesignEditorModel editor(design({run(1)}), "Untitled", env);
    // Finishes whatever the new editor has queued, so that the import is still waiting when the
    // design changes below.
    executor->runAll();
    std::optional<std::string> failure;
    editor.importVectorReference(file, [&](std::exception_ptr error) {
        // An exception_ptr cannot be read directly, so it is thrown again to get at the message.
        try {
            if (error)
                std::rethrow_exception(error);
        } catch (const std::exception& e) {
            failure = qm::editor::describe(e);
        }
    });
    // Changes the design between the start of the import and its completion, which is what the
    // import has to notice.
    newObjectOperations::addStarter(editor, editor.revision(), newObjectOperations::Starter::run);
    executor->runAll();
    EXPECT_EQ(failure, "The design or editing access changed during import. Import the reference again.");
    EXPECT_TRUE(editor.design().artwork.empty());
    // The refused import leaves no SVG or image bytes in the document either.
    EXPECT_TRUE(editor.document().extraEntries.empty());
}

TEST(ArtworkLayers, LayerEditsAndSilentRefusals)
{
    const Uuid locked = id(2);
    // Each case runs on a new editor with layer 1 unlocked and layer 2 locked. The field after is
    // the complete list of layers expected, not just the one touched.
    struct Case {
        std::string name;
        std::function<void(DesignEditorModel&)> act;
        std::optional<std::vector<ArtworkLayer>> after; // none: nothing changes
        std::optional<std::string> label;
    };
    ArtworkLayer renamed = layer(1);
    renamed.name = "Renamed";
    renamed.opacity = 0.8;
    // This layer and the vectorised one differ from the stored layer in a single path. Their
    // refusal shows that an edit may change a name or an opacity, but not where the layer's
    // content comes from.
    ArtworkLayer repointed = layer(1);
    repointed.assetPath = "assets/artwork/other.raster";
    ArtworkLayer vectorised = layer(1);
    vectorised.vectorSourcePath = "extensions/vector-artwork/x.svg";
    ArtworkLayer lockedEdit = layer(2, true);
    lockedEdit.name = "Changed";
    ArtworkLayer lockedNow = layer(1, true);
    // A locked layer refuses editing and deletion, and setArtworkLocked is the one operation here
    // that still works on it. Asking for the state a layer already has counts as no change and
    // adds no undo step.
    const std::vector<Case> cases = {
        {"edit", [&](auto& e) { artworkOperations::editArtwork(e, renamed); }, std::vector{renamed, layer(2, true)}, "Edit Artwork"},
        {"edit unchanged", [&](auto& e) { artworkOperations::editArtwork(e, layer(1)); }, std::nullopt, std::nullopt},
        {"edit other asset", [&](auto& e) { artworkOperations::editArtwork(e, repointed); }, std::nullopt, std::nullopt},
        {"edit adds a vector source", [&](auto& e) { artworkOperations::editArtwork(e, vectorised); }, std::nullopt, std::nullopt},
        {"edit locked", [&](auto& e) { artworkOperations::editArtwork(e, lockedEdit); }, std::nullopt, std::nullopt},
        {"edit unknown", [&](auto& e) { artworkOperations::editArtwork(e, layer(7)); }, std::nullopt, std::nullopt},
        {"lock", [&](auto& e) { artworkOperations::setArtworkLocked(e, id(1), true); }, std::vector{lockedNow, layer(2, true)},
         "Lock Artwork"},
        {"unlock", [&](auto& e) { artworkOperations::setArtworkLocked(e, locked, false); }, std::vector{layer(1), layer(2)},
         "Unlock Artwork"},
        {"lock unchanged", [&](auto& e) { artworkOperations::setArtworkLocked(e, locked, true); }, std::nullopt, std::nullopt},
        {"lock unknown", [&](auto& e) { artworkOperations::setArtworkLocked(e, id(7), true); }, std::nullopt, std::nullopt},
        {"delete", [&](auto& e) { artworkOperations::deleteArtwork(e, id(1)); }, std::vector{layer(2, true)}, "Delete Artwork"},
        {"delete locked", [&](auto& e) { artworkOperations::deleteArtwork(e, locked); }, std::nullopt, std::nullopt},
        {"delete unknown", [&](auto& e) { artworkOperations::deleteArtwork(e, id(7)); }, std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        auto editor = artworkEditor({layer(1), layer(2, true)});
        const Design before = editor->design();
        c.act(*editor);
        // No case may leave an error, not even a refused one: these operations ignore a request
        // they cannot carry out.
        EXPECT_FALSE(editor->lastError()) << c.name;
        EXPECT_EQ(editor->design().artwork, c.after.value_or(before.artwork)) << c.name;
        // A case without a label expects no undo label at all, which shows that a refused request
        // added no step.
        EXPECT_EQ(editor->undoLabel(), c.label) << c.name;
        if (c.after) {
            editor->undo();
            // One undo must bring back the complete design, so each edit is a single step.
            EXPECT_EQ(editor->design(), before) << c.name;
        }
    }
    // Deleting keeps the entries, so redo draws the layer again.
    auto editor = artworkEditor({layer(1)});
    artworkOperations::deleteArtwork(*editor, id(1));
    EXPECT_TRUE(editor->artworkRenderLayers().empty());
    editor->undo();
    EXPECT_EQ(editor->artworkRenderLayers().size(), 1u);
}

TEST(ArtworkLayers, EditsOfAReadOnlyDocumentAreRefusedByTheEditPath)
{
    // Unlike a locked or unknown layer, a read-only document is not passed over in silence: the
    // change is turned down with a message in lastError.
    auto editor = artworkEditor({layer(1)}, true);
    artworkOperations::setArtworkLocked(*editor, id(1), true);
    EXPECT_EQ(editor->lastError(), std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_FALSE(editor->design().artwork.front().locked);
}

TEST(ArtworkLayers, Placement)
{
    ArtworkLayer moved = layer(1);
    moved.tx = 12;
    ArtworkLayer stale = layer(1);
    stale.name = "Elsewhere";
    ArtworkLayer repointed = moved;
    repointed.assetPath = "assets/artwork/other.raster";
    ArtworkLayer degenerate = layer(1);
    // With a and d at zero the layer has neither width nor height.
    degenerate.a = 0;
    degenerate.d = 0;
    // placed is the layer wanted, and expected is the layer as the caller last saw it. applied is
    // the returned value, and step tells whether an undo step was added.
    struct Case {
        std::string name;
        bool readOnly;
        ArtworkLayer placed;
        ArtworkLayer expected;
        bool applied;
        std::optional<std::string> error;
        bool step;
    };
    // A true result means the design holds the wanted placement, so the unchanged case succeeds
    // without a step. The locked case is unchanged too and still fails, so the lock counts before
    // that shortcut. An unknown layer gets the same answer as a stale one, because neither matches
    // what the caller saw.
    const std::vector<Case> cases = {
        {"moved", false, moved, layer(1), true, std::nullopt, true},
        {"unchanged", false, layer(1), layer(1), true, std::nullopt, false},
        {"read-only", true, moved, layer(1), false, "This document is read-only.", false},
        {"stale", false, moved, stale, false, "The artwork changed. Reopen Size & Rotation to review it again.", false},
        {"unknown", false, layer(7), layer(7), false, "The artwork changed. Reopen Size & Rotation to review it again.",
         false},
        {"locked", false, layer(2, true), layer(2, true), false, "Unlock the artwork before changing its placement.",
         false},
        {"other entry", false, repointed, layer(1), false, "Unlock the artwork before changing its placement.", false},
    };
    for (const auto& c : cases) {
        auto editor = artworkEditor({layer(1), layer(2, true)}, c.readOnly);
        // The earlier error must be gone after a success and replaced after a refusal. A call that
        // left it alone would fail every case.
        editor->setError(std::string("earlier"));
        EXPECT_EQ(artworkOperations::applyArtworkPlacement(*editor, c.placed, c.expected, "Move Artwork"), c.applied) << c.name;
        EXPECT_EQ(editor->lastError(), c.error) << c.name;
        EXPECT_EQ(editor->undoStack().canUndo(), c.step) << c.name;
    }
    // A layer that cannot be drawn is refused with the check's sentence.
    auto editor = artworkEditor({layer(1)});
    EXPECT_FALSE(artworkOperations::applyArtworkPlacement(*editor, degenerate, layer(1), "Size Artwork"));
    EXPECT_TRUE(editor->lastError());
    EXPECT_EQ(editor->design().artwork.front(), layer(1));
}

TEST(ArtworkLayers, SelectionPreviewAndCommit)
{
    // Layer 2 is locked and layer 3 is hidden, so neither can be selected. Layer 1 is the only one
    // that can be picked and dragged.
    auto editor = artworkEditor({layer(1), layer(2, true), layer(3, false, false)});
    // An object is selected first to show that picking artwork clears the object selection.
    editor->selectObjects({id(1)});
    editor->selectArtwork(id(2));
    editor->selectArtwork(id(3));
    EXPECT_FALSE(editor->selectedArtworkID());
    editor->selectArtwork(id(1));
    EXPECT_EQ(editor->selectedArtworkID(), id(1));
    EXPECT_TRUE(editor->selectedObjectIDs().empty());

    ArtworkLayer other = layer(2, true);
    other.tx = 3;
    // Layer 2 is locked and is not the selected layer, so its preview is ignored.
    artworkOperations::previewArtwork(*editor, other);
    EXPECT_FALSE(editor->artworkPreview());
    ArtworkLayer dragged = layer(1);
    dragged.tx = 4;
    artworkOperations::previewArtwork(*editor, dragged);
    EXPECT_EQ(editor->artworkPreview(), dragged);
    // The stored layer is passed in and the dragged one comes back. This is how a drag is drawn
    // before the design changes.
    EXPECT_EQ(editor->renderLayer(layer(1))->layer, dragged);
    // The drop writes the preview to the design as one undo step and then clears it.
    EXPECT_TRUE(artworkOperations::commitArtworkPreview(*editor, "Move Artwork"));
    EXPECT_FALSE(editor->artworkPreview());
    EXPECT_EQ(editor->design().artwork.front(), dragged);
    EXPECT_EQ(editor->undoLabel(), "Move Artwork");

    // The dragged layer is deleted before the drop: nothing is applied.
    dragged.tx = 9;
    artworkOperations::previewArtwork(*editor, dragged);
    artworkOperations::deleteArtwork(*editor, id(1));
    EXPECT_FALSE(artworkOperations::commitArtworkPreview(*editor, "Move Artwork"));
    // The failed drop clears the preview as well. The second attempt below therefore has nothing
    // to commit and returns false.
    EXPECT_FALSE(editor->artworkPreview());
    EXPECT_FALSE(artworkOperations::commitArtworkPreview(*editor, "Move Artwork"));

    auto readOnly = artworkEditor({layer(1)}, true);
    readOnly->selectArtwork(id(1));
    // In a read-only document even an unlocked, visible layer cannot be selected.
    EXPECT_FALSE(readOnly->selectedArtworkID());
}

TEST(ArtworkLayers, RasterPreparationReadsRegularFilesUpToTheLimit)
{
    QTemporaryDir dir;
    // The limit is 20 × 1024 × 1024 = 20,971,520 bytes and is inclusive; the next file is one byte
    // longer. Both are filled with one repeated value and are no pictures, so reading does not
    // decode the image.
    const auto exact = writeFile(dir, "exact.png", Bytes(20'971'520, 7));
    const auto over = writeFile(dir, "over.png", Bytes(20'971'521, 7));
    const std::filesystem::path pipe = dir.filePath("pipe.png").toStdString();
    // Mode 0600 lets the owner read and write, so the refusal cannot come from missing permission.
    // Nothing ever writes to the pipe, and a plain blocking open for reading would hang the test.
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    struct Case {
        std::string name;
        std::filesystem::path file;
        bool readOnly;
        bool held;
        bool error;
    };
    // The read-only row returns nothing and sets no error, while the other refusals each leave a
    // message.
    const std::vector<Case> cases = {
        {"at the limit", exact, false, true, false},
        {"over the limit", over, false, false, true},
        // A pipe has no size: reading it could wait for ever or without end.
        {"pipe", pipe, false, false, true},
        {"directory", dir.path().toStdString(), false, false, true},
        {"missing", dir.filePath("none.png").toStdString(), false, false, true},
        {"read-only", exact, true, false, false},
    };
    for (const auto& c : cases) {
        // A new editor for each row keeps an error from one row out of the next.
        auto editor = artworkEditor({}, c.readOnly);
        EXPECT_EQ(rasterOperations::readRasterArtwork(*editor, c.file).has_value(), c.held) << c.name;
        EXPECT_EQ(editor->lastError().has_value(), c.error) << c.name;
    }
    auto editor = artworkEditor({});
    EXPECT_FALSE(rasterOperations::readRasterArtwork(*editor, over));
    EXPECT_EQ(editor->lastError(), "Artwork exceeds 20 MB.");
    // Runs on the editor that still holds the error from the oversized file, so an earlier refusal
    // does not block a later read. The name is the file name without its directory, and the data
    // has its full length.
    const auto read = rasterOperations::readRasterArtwork(*editor, exact);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->name, "exact.png");
    EXPECT_EQ(read->data.size(), 20'971'520u);
}

} // namespace
} // namespace qm
