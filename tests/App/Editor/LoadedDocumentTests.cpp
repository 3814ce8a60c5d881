/*
 * Tests how an editor takes over a loaded document: which path it may save to, which undo history
 * it starts with, when it reports unsaved changes, and what it shows when the document is
 * read-only. A document carries its design together with an optional serialized history and an
 * optional stitch cache. The editor reads these on construction, so each test fills the document
 * first and builds the editor last. The state at opening counts as saved, and later edits, undos
 * and redos are measured against it.
 */
#include <gtest/gtest.h>

#include "App/Editor/DesignEditorModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Foundation/Json.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Renames a working copy to Name 0, Name 1 and so on, so the caller's design keeps its own name.
// The returned stack stands after its last step, and a design that belongs to it must be named
// after that step.
UndoStack historyOf(const Design& start, int steps, std::optional<std::int64_t> budget)
{
    UndoStack stack(budget);
    Design working = start;
    for (int i = 0; i < steps; ++i)
        stack.perform(DesignCommand::Rename{"Name " + std::to_string(i)}, "Rename", working);
    return stack;
}

TEST(LoadedDocument, TheSaveTargetIsANativeFileOnly)
{
    struct Case {
        const char* path;
        bool bound;
    };
    // The extension is compared without regard to case. A machine format gives the editor no save
    // path, so saving cannot overwrite the imported file.
    const std::vector<Case> cases = {{"/tmp/Rose.QMDESIGN", true}, {"/tmp/rose.qmdesign", true},
                                     {"/tmp/rose.dst", false},     {"/tmp/rose.pes", false}};
    for (const auto& c : cases) {
        DesignEditorModel editor(QMDesignDocument(design({run(1)})), c.path, std::nullopt, environment());
        EXPECT_EQ(editor.filePath().has_value(), c.bound) << c.path;
        // The displayed name comes from the path even where that path is not kept as the save
        // target.
        EXPECT_EQ(editor.sourceName(), std::filesystem::path(c.path).filename().string());
    }
    DesignEditorModel named(QMDesignDocument(design({})), "/tmp/x.qmdesign", std::string("Recovered Rose"),
                            environment());
    // A name that is passed in wins over the file name.
    EXPECT_EQ(named.sourceName(), "Recovered Rose");
}

TEST(LoadedDocument, TheStoredHistoryBecomesTheEditorsWithItsBudget)
{
    QMDesignDocument empty(design({run(1)}));
    DesignEditorModel fresh(empty, "/tmp/a.qmdesign", std::nullopt, environment());
    EXPECT_TRUE(fresh.undoStack().steps.empty());
    EXPECT_EQ(fresh.undoStack().cursor, 0);
    EXPECT_FALSE(fresh.hasUnsavedChanges());
    EXPECT_EQ(fresh.recoveryRevision(), 2u);

    Design start = design({run(1)});
    // Three renames, Name 0 to Name 2. The undo below takes back the last, which leaves one step
    // to redo.
    UndoStack stored = historyOf(start, 3, 1'000'000);
    // Set by hand, because a history this short drops nothing itself and the count has to survive
    // loading.
    stored.droppedSteps = 2;
    stored.undo(start); // any cursor inside the steps
    Design current = design({run(1)});
    // The design has to match the history's cursor: with Name 2 undone, the current name is Name
    // 1.
    current.name = "Name 1";
    QMDesignDocument document(current);
    setUndoStack(document, stored);
    DesignEditorModel editor(document, "/tmp/a.qmdesign", std::nullopt, environment());
    EXPECT_EQ(editor.undoStack().maxEstimatedBytes, 1'000'000);
    EXPECT_EQ(editor.undoStack().steps, stored.steps);
    EXPECT_EQ(editor.undoStack().cursor, stored.cursor);
    EXPECT_EQ(editor.undoStack().droppedSteps, 2);
    // The loaded stack also becomes the saved reference point, cursor included, so the editor
    // opens without unsaved changes.
    EXPECT_EQ(editor.savedUndo(), editor.undoStack());
    EXPECT_FALSE(editor.hasUnsavedChanges());
}

TEST(LoadedDocument, UndoingBackToTheOpenedStateClearsTheUnsavedMark)
{
    // A machine file opens without history, a native one with its stored history; either way
    // the opened state is the saved one.
    for (const char* path : {"/tmp/rose.dst", "/tmp/rose.qmdesign"}) {
        const bool native = std::string(path).ends_with(".qmdesign");
        Design start = design({run(1)});
        // The stored history of two renames ends at Name 1, so the native design must carry that
        // name.
        if (native)
            start.name = "Name 1";
        QMDesignDocument document(start);
        if (native)
            setUndoStack(document, historyOf(design({run(1)}), 2, UndoStack::defaultMaxEstimatedBytes));
        DesignEditorModel editor(document, path, std::nullopt, environment());
        ASSERT_FALSE(editor.hasUnsavedChanges()) << path;
        // Only the native file brings steps from before it was opened.
        ASSERT_EQ(editor.undoStack().canUndo(), native) << path;

        editor.perform(DesignCommand::Rename{"Edited"}, "Rename");
        EXPECT_TRUE(editor.hasUnsavedChanges()) << path;
        editor.undo();
        EXPECT_FALSE(editor.hasUnsavedChanges()) << path;
        editor.redo();
        EXPECT_TRUE(editor.hasUnsavedChanges()) << path;
        editor.undo();
        EXPECT_FALSE(editor.hasUnsavedChanges()) << path;

        // The editor is back at the opened state here, so steps that can still be undone are the
        // stored ones. The machine file has none and skips this part.
        if (editor.undoStack().canUndo()) {
            // Stepping before the opened state is a change too.
            editor.undo();
            EXPECT_TRUE(editor.hasUnsavedChanges()) << path;
            editor.redo();
            EXPECT_FALSE(editor.hasUnsavedChanges()) << path;
        }
        // An edit that replaces the undone one is no way back.
        editor.perform(DesignCommand::Rename{"Other"}, "Rename");
        // The design now has the opened name again, yet it was reached by new steps. The unsaved
        // mark follows the position in the history and not a comparison of the designs.
        editor.perform(DesignCommand::Rename{start.name}, "Rename");
        EXPECT_TRUE(editor.hasUnsavedChanges()) << path;
    }
}

TEST(LoadedDocument, AHistoryWhoseCursorLiesOutsideItsStepsIsDroppedWithAWarning)
{
    // The design itself always opens; only the history that cannot be trusted is left out.
    Design start = design({run(1)});
    Json json = historyOf(start, 2, std::nullopt).toJson();
    // With two steps the cursor may lie from 0 to 2, so 3 is the first value past the end.
    json["cursor"] = 3;
    QMDesignDocument document(start);
    const std::string text = json.dump();
    // The bytes are written straight into the document, because the altered cursor exists only in
    // the JSON and not in a stack.
    document.history = Bytes(text.begin(), text.end());
    DesignEditorModel editor(document, "/tmp/a.qmdesign", std::nullopt, environment());
    EXPECT_EQ(editor.design(), start);
    EXPECT_TRUE(editor.undoStack().steps.empty());
    // The history is removed from the document as well as from the editor, and the warning is what
    // remains of it.
    EXPECT_FALSE(editor.document().history.has_value());
    EXPECT_TRUE(editor.document().warnings.contains(QMDesignDocument::Warning::discardedHistory()));
    EXPECT_FALSE(editor.hasUnsavedChanges());
}

TEST(LoadedDocument, ReadOnlyDocumentsShowTheirStitchCache)
{
    // One jump and two stitches, which the scene shows as 2 segments. Stitches generated from the
    // run give 9, so the count alone tells which source was drawn.
    StitchSequence cache;
    cache.colors = {ColorStop{RGB(1, 2, 3)}};
    StitchBlock block(0);
    block.append(Stitch::jumpTo(Point{0, 0}));
    block.append(Stitch::stitchTo(Point{100, 0}));
    block.append(Stitch::stitchTo(Point{100, 100}));
    block.append(Stitch::end);
    cache.blocks.push_back(block);

    DesignObject broken = brokenRun(2);
    // An object of a kind the program does not know. Its presence is enough to make the document
    // read-only.
    QMDesignDocument::ForeignObject foreign{1, "hologram", "{}"};

    struct Case {
        const char* name;
        bool readerFlag;
        bool foreignObject;
        std::vector<DesignObject> objects;
        bool withCache;
        bool readOnly;
        std::size_t segments; // what the scene shows
    };
    // A writable document generates its stitches and ignores the cache. A read-only one prefers
    // the cache and generates only without it. A failed generation also makes the document
    // read-only, and with no cache either the scene stays empty.
    const std::vector<Case> cases = {
        {"writable", false, false, {run(1)}, true, false, 9},
        {"reader flag with cache", true, false, {run(1)}, true, true, 2},
        {"reader flag without cache", true, false, {run(1)}, false, true, 9},
        {"foreign object", false, true, {run(1)}, true, true, 2},
        {"generation fails, cache", false, false, {broken}, true, true, 2},
        {"generation fails, no cache", false, false, {broken}, false, true, 0},
    };
    for (const auto& c : cases) {
        QMDesignDocument document(design(c.objects));
        document.isReadOnly = c.readerFlag;
        if (c.foreignObject)
            document.foreignObjects.push_back(foreign);
        if (c.withCache)
            document.cachedStitches = cache;
        DesignEditorModel editor(document, "/tmp/a.qmdesign", std::nullopt, environment());
        EXPECT_EQ(editor.isReadOnly(), c.readOnly) << c.name;
        EXPECT_EQ(editor.scene()->segments().size(), c.segments) << c.name;
        // Opening stays silent even when generation fails. The read-only message appears only once
        // an edit is tried.
        EXPECT_FALSE(editor.lastError()) << c.name;
        if (c.readOnly) {
            editor.perform(DesignCommand::Rename{"X"}, "Rename");
            EXPECT_EQ(editor.lastError(), std::string(DesignEditorModel::readOnlyMessage)) << c.name;
        }
    }
}

} // namespace
} // namespace qm
