/*
 * Checks the editor operations that add, combine, import and recolour objects, by calling them on
 * small in-memory designs and comparing what the editor holds afterwards. Operations that take a
 * revision act only while it still matches the editor, so the tests read it immediately before the
 * call unless staleness is the point. A success shows in the design, the selection and the undo
 * label; a refusal leaves the design as it was and usually a sentence in lastError. The artwork
 * tests go through real temporary files and a scripted dialog, where choosing a file and reading
 * it are separate calls.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>

#include <sys/stat.h>

#include "App/Editor/SequenceOperations.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Editor/VectorImportOperations.h"
#include "App/Kit/DialogService.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "App/Editor/PaletteOperations.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/Render/PdfTestSupport.h"

namespace qm {
namespace {

using namespace test;

// The only existing object uses colour index 3, the last of the four palette entries, and is
// selected before the add. Each new object must take that index from the selection, since a
// default of 0 would fail the check.
TEST(NewObjects, StarterObjectsAreAddedSelectedAndNamed)
{
    using newObjectOperations::Starter;
    const std::vector<std::tuple<Starter, std::string, DesignObject::Kind>> cases = {
        {Starter::run, "Run", DesignObject::Kind::run},
        {Starter::satin, "Satin", DesignObject::Kind::satin},
        {Starter::fill, "Fill", DesignObject::Kind::fill},
        {Starter::crossStitchFill, "Cross-Stitch Fill", DesignObject::Kind::fill},
        {Starter::applique, "Appliqué", DesignObject::Kind::applique},
        {Starter::motifPath, "Motif Path", DesignObject::Kind::motif},
        {Starter::motifArea, "Motif Area", DesignObject::Kind::motif},
    };
    // Every starter gets its own editor, so the counts of two objects and one undo step hold for
    // each row.
    for (const auto& [starter, name, kind] : cases) {
        auto editor = test::editor(design({satin(1, 0, 3)}, 4));
        editor->setSelectedObjectID(id(1));
        // A stitch is selected beforehand so that the later check can show the add clearing it;
        // without this the index would be empty from the start.
        editor->setSelectedStitchIndex(5);
        newObjectOperations::addStarter(*editor, editor->revision(), starter);
        ASSERT_EQ(editor->design().objects.size(), 2u) << name << ": " << editor->lastError().value_or("");
        const auto& added = editor->design().objects.back();
        EXPECT_EQ(added.base().name, name);
        EXPECT_EQ(added.kind(), kind) << name;
        EXPECT_EQ(added.base().colorIndex, 3) << name;
        // Applying the default preset to an object that already carries its values changes
        // nothing, so equality here proves the preset was applied during the add. The same check
        // keeps working when the preset's numbers change.
        EXPECT_EQ(added, FabricPreset::named(std::nullopt).applying(added)) << name;
        EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{added.id()});
        EXPECT_FALSE(editor->selectedStitchIndex());
        EXPECT_EQ(editor->undoLabel(), "Add " + name);
        // Adding the object and applying the preset must be one step, so that a single undo
        // removes the object.
        EXPECT_EQ(editor->undoStack().steps.size(), 1u);
        EXPECT_FALSE(editor->lastError()) << name;
    }
}

// The stitch length has to come from the design's own fabric, so the test repeats the add under
// three presets and compares with each preset's value instead of a fixed number.
TEST(NewObjects, ACurveRunTakesTheFabricsRunLength)
{
    const std::vector<FPoint> arch{{-20, 0}, {-20, -20}, {20, -20}, {20, 0}};
    for (const std::string fabric : {"cotton", "toweling", "knit"}) {
        auto start = design({satin(1, 0, 1)});
        start.metadata.fabricPresetID = fabric;
        auto editor = test::editor(start);
        // The selected satin uses colour index 1, which is where the expected colour of the new
        // run comes from.
        editor->setSelectedObjectID(id(1));
        newObjectOperations::addCurveRun(*editor, editor->revision(), arch);
        ASSERT_EQ(editor->design().objects.size(), 2u) << fabric << ": " << editor->lastError().value_or("");
        const auto& added = editor->design().objects.back();
        const auto* run = added.as<RunObject>();
        // Both parts matter: the object must be a run, and it must still hold its curve and not
        // only the points sampled from it. The assertion also guards the dereference of run below.
        ASSERT_TRUE(run && run->curve) << fabric;
        EXPECT_EQ(run->parameters.stitchLength, FabricPreset::named(fabric).runLengthMM) << fabric;
        EXPECT_EQ(added.base().name, "Curve Run");
        EXPECT_EQ(added.base().colorIndex, 1);
        EXPECT_EQ(editor->selectedObjectID(), added.id());
        EXPECT_EQ(editor->undoLabel(), "Add Curve Run");
    }

    // One editor goes through two refusals and then a success, so the last add also shows that a
    // refused call leaves nothing behind that would block the next. Three points are too few for a
    // curve.
    auto editor = test::editor(design({}, 0));
    newObjectOperations::addCurveRun(*editor, editor->revision(), {{0, 0}, {1, 1}, {2, 2}});
    EXPECT_TRUE(editor->design().objects.empty());
    // Four points are enough, but one coordinate is not a number. This refusal has to come with an
    // error.
    newObjectOperations::addCurveRun(*editor, editor->revision(), {{0, 0}, {1, 1}, {std::nan(""), 2}, {3, 0}});
    EXPECT_TRUE(editor->design().objects.empty());
    EXPECT_TRUE(editor->lastError());
    newObjectOperations::addCurveRun(*editor, editor->revision(), arch);
    ASSERT_EQ(editor->design().objects.size(), 1u);
    EXPECT_EQ(editor->design().colors.size(), 1u); // an empty palette gets its first colour
    auto readOnly = readOnlyEditor(design({}));
    newObjectOperations::addCurveRun(*readOnly, readOnly->revision(), arch);
    EXPECT_TRUE(readOnly->design().objects.empty());
}


// The first add finds no colour and brings navy along; the second finds navy at index 0 and reuses
// it, so the palette ends with one entry and not two.
TEST(NewObjects, AnEmptyPaletteGetsNavyInTheSameStep)
{
    auto editor = test::editor(design({}, 0));
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::run);
    ASSERT_EQ(editor->design().objects.size(), 2u);
    EXPECT_EQ(editor->design().colors, (std::vector<ColorStop>{ColorStop{RGB(0x1E, 0x3A, 0x8A), "Navy"}}));
    EXPECT_EQ(editor->design().objects[0].base().colorIndex, 0);
    EXPECT_EQ(editor->design().objects[1].base().colorIndex, 0);
    // Two adds give two steps, not three, because the new colour is part of the first add. That is
    // why two undos are enough to empty both the palette and the object list.
    EXPECT_EQ(editor->undoStack().steps.size(), 2u);
    editor->undo();
    editor->undo();
    EXPECT_TRUE(editor->design().colors.empty());
    EXPECT_TRUE(editor->design().objects.empty());
}

// The object is selected first so that a refusal which cleared or moved the selection would be
// noticed.
TEST(NewObjects, AReadOnlyDocumentRefusesAndKeepsTheSelection)
{
    auto editor = readOnlyEditor(design({run(1)}));
    editor->setSelectedObjectID(id(1));
    newObjectOperations::addStarter(*editor, editor->revision(), newObjectOperations::Starter::satin);
    EXPECT_EQ(editor->design().objects.size(), 1u);
    EXPECT_EQ(editor->lastError(), std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_EQ(editor->selectedObjectID(), id(1));
}

// A revision works as a ticket for the design state the caller saw. The first add uses it up by
// changing the design, after which an add and an object change with the same value must both be
// refused.
TEST(NewObjects, AStaleRevisionRefusesTheAddAndTheChange)
{
    auto editor = test::editor(design({run(1)}));
    // This is a copy, so it keeps the old value while the editor moves on.
    const auto seen = editor->revision();
    newObjectOperations::addStarter(*editor, seen, newObjectOperations::Starter::run);
    ASSERT_EQ(editor->design().objects.size(), 2u);
    const auto added = editor->design().objects.back().id();
    // Both commits come at the revision read before the first add.
    newObjectOperations::addStarter(*editor, seen, newObjectOperations::Starter::fill);
    EXPECT_EQ(editor->design().objects.size(), 2u);
    EXPECT_EQ(editor->lastError(), std::string(newObjectOperations::staleRefusal));
    // The refused fill leaves the selection on the object from the first add.
    EXPECT_EQ(editor->selectedObjectID(), added);
    EXPECT_FALSE(objectOperations::applyObjectChange(*editor, seen, run(1, 5), "Move"));
    // The object keeps its original position, so the refusal happened before any part of the
    // change was applied.
    EXPECT_EQ(editor->design().objects.front(), run(1));
    EXPECT_EQ(editor->lastError(), std::string(objectOperations::objectChangedRefusal));
    // The identical change passes once the revision is read again, which shows that only the stale
    // value caused the refusal. The success also clears the earlier error.
    EXPECT_TRUE(objectOperations::applyObjectChange(*editor, editor->revision(), run(1, 5), "Move"));
    EXPECT_FALSE(editor->lastError());
    EXPECT_EQ(editor->undoLabel(), "Move");
}

// The run is used up: its path goes into the satin and the object itself disappears, all in one
// undo step.
TEST(SatinSplit, ARunBecomesTheSplitPathOfTheSatin)
{
    // The seam is a straight vertical line at x 0 from y -8 to 8, and it is a separate object with
    // its own id until the operation takes it.
    auto editor = test::editor(design({satin(1), RunObject(base(2, "Seam"), line({{0, -8}, {0, 8}}),
                                                            RunParameters(2.5, 1, false, false, 1.0))}));
    const Design before = editor->design();
    editor->selectObjects({id(1), id(2)});
    ASSERT_TRUE(sequenceOperations::canUseRunAsSatinSplit(*editor));
    sequenceOperations::useRunAsSatinSplit(*editor, editor->revision());
    // The streamed message is evaluated only when the assertion fails, which is when lastError
    // holds a value, so the dereference does not meet an empty optional.
    ASSERT_FALSE(editor->lastError()) << *editor->lastError();
    ASSERT_EQ(editor->design().objects.size(), 1u);
    // The remaining object must differ from the satin it started as. Without this check, an
    // operation that merely deleted the run would pass.
    EXPECT_NE(editor->design().objects[0], before.objects[0]);
    // The surviving object keeps the satin's id, so references to the satin stay valid and the
    // run's id drops out of the selection.
    EXPECT_EQ(editor->selectedObjectIDs(), std::set<Uuid>{id(1)});
    EXPECT_EQ(editor->undoLabel(), "Use Run as Satin Split");
    editor->undo();
    EXPECT_EQ(editor->design(), before);
}

// Only the first row qualifies. Each other row breaks one condition: the mix of kinds, the lock,
// or the number of objects.
TEST(SatinSplit, OnlyOneVisibleUnlockedRunAndSatin)
{
    auto lockedRun = run(2);
    lockedRun.modifyBase([](ObjectBase& b) { b.locked = true; });
    struct Case {
        const char* name;
        std::vector<DesignObject> objects;
        std::vector<Uuid> selection;
        bool expected;
    };
    const std::vector<Case> cases = {
        {"run and satin", {satin(1), run(2)}, {id(1), id(2)}, true},
        {"two runs", {run(1), run(2)}, {id(1), id(2)}, false},
        {"two satins", {satin(1), satin(2, 10)}, {id(1), id(2)}, false},
        {"locked run", {satin(1), lockedRun}, {id(1), id(2)}, false},
        {"one object", {satin(1)}, {id(1)}, false},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design(c.objects));
        editor->setSelectedObjectIDs(std::set<Uuid>(c.selection.begin(), c.selection.end()));
        EXPECT_EQ(sequenceOperations::canUseRunAsSatinSplit(*editor), c.expected) << c.name;
    }
    // The pair is the one accepted in the first row, so the read-only state alone explains the
    // refusal.
    auto readOnly = readOnlyEditor(design({satin(1), run(2)}));
    readOnly->setSelectedObjectIDs({id(1), id(2)});
    EXPECT_FALSE(sequenceOperations::canUseRunAsSatinSplit(*readOnly));
}

// Merging joins the selected block with the one sewn directly after it. Having nothing to merge
// with is a silent no-op, while a neighbour that cannot be merged is an error.
TEST(ImportedBlocks, MergeWithTheNextBlock)
{
    struct Case {
        const char* name;
        std::vector<DesignObject> objects;
        std::optional<Uuid> selected;
        std::size_t objectsAfter;
        // Separates the two ways of leaving the design alone. With the last block or no selection
        // the call does nothing quietly; with different colours or a plain run it reports why.
        bool error;
    };
    const std::vector<Case> cases = {
        {"two blocks of one colour", {imported(1), imported(2, 0, 12, 1)}, id(1), 1, false},
        {"the last block", {imported(1), imported(2, 0, 12, 1)}, id(2), 2, false},
        {"nothing selected", {imported(1), imported(2, 0, 12, 1)}, std::nullopt, 2, false},
        {"different colours", {imported(1), imported(2, 1, 12, 1)}, id(1), 2, true},
        {"not imported stitches", {run(1), imported(2)}, id(1), 2, true},
    };
    for (const auto& c : cases) {
        auto editor = test::editor(design(c.objects));
        editor->setSelectedObjectID(c.selected);
        sequenceOperations::mergeSelectedWithNext(*editor, editor->revision());
        EXPECT_EQ(editor->design().objects.size(), c.objectsAfter) << c.name;
        EXPECT_EQ(editor->lastError().has_value(), c.error) << c.name;
        // A merge leaves one object and a named step. In the other rows the label must be absent,
        // which shows that neither a no-op nor a refusal records a step.
        EXPECT_EQ(editor->undoLabel(), c.objectsAfter == 1 ? std::optional<std::string>("Merge Blocks") : std::nullopt)
            << c.name;
    }
}

// Follows the two stages in order: the dialog yields a path without looking into the file, and
// reading that path parses it. A bad file is therefore still chosen and fails only when read.
TEST(VectorArtwork, ChosenFileOpensTheImportSheet)
{
    QTemporaryDir dir;
    const std::filesystem::path svg = dir.filePath("shape.svg").toStdString();
    // The stream is a temporary that closes at the end of the statement, so the file is complete
    // on disk before anything reads it.
    std::ofstream(svg) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="20mm" viewBox="0 0 20 20">)"
                          R"(<rect x="2" y="2" width="10" height="10" fill="#ff0000"/></svg>)";
    const std::filesystem::path broken = dir.filePath("broken.svg").toStdString();
    std::ofstream(broken) << "not svg";

    // The test keeps its own pointer to the dialog service that the editor uses, so it can queue
    // answers and look at the requests afterwards.
    auto dialogs = std::make_shared<ScriptedDialogService>();
    auto env = environment();
    env.dialogs = dialogs;
    DesignEditorModel editor(design({}), "Untitled", env);

    // An empty answer stands for a cancelled panel, which yields no path.
    dialogs->answerOpen({});
    EXPECT_FALSE(vectorImportOperations::chooseVectorArtworkFile(editor));

    dialogs->answerOpen({broken});
    const auto chosenBroken = vectorImportOperations::chooseVectorArtworkFile(editor);
    ASSERT_EQ(chosenBroken, broken);
    EXPECT_FALSE(vectorImportOperations::readVectorArtwork(editor, *chosenBroken));
    EXPECT_TRUE(editor.lastError());

    dialogs->answerOpen({svg});
    const auto chosen = vectorImportOperations::chooseVectorArtworkFile(editor);
    ASSERT_EQ(chosen, svg);
    EXPECT_TRUE(vectorImportOperations::readVectorArtwork(editor, *chosen));
    // The requests are variants; std::get throws if the latest one is not an open panel, so this
    // line also checks the kind of dialog.
    const auto& request = std::get<OpenPanelRequest>(dialogs->requests().back());
    EXPECT_FALSE(request.multiple);
    EXPECT_EQ(request.title, "Choose SVG, PDF, Illustrator (PDF-compatible) or DXF artwork.");

    // The file is the one that was just read successfully, so only the read-only state can cause
    // this refusal.
    auto readOnly = readOnlyEditor(design({}));
    EXPECT_FALSE(vectorImportOperations::readVectorArtwork(*readOnly, svg));

    // A read-only document shows no file panel at all.
    QMDesignDocument locked(design({}));
    locked.isReadOnly = true;
    DesignEditorModel lockedEditor(locked, "/tmp/locked.qmdesign", std::nullopt, env);
    // The number of requests is taken before the call because the service already holds those from
    // earlier. An unchanged count proves that no panel opened, even though an answer was waiting.
    const auto asked = dialogs->requests().size();
    dialogs->answerOpen({svg});
    EXPECT_FALSE(vectorImportOperations::chooseVectorArtworkFile(lockedEditor));
    EXPECT_EQ(dialogs->requests().size(), asked);
}

// An edit is a function from the old design to a new one, but the editor takes over only part of
// its result. An empty return value means success, and a string is the refusal.
TEST(PaletteEdits, OnlyThePaletteAndRemappedObjectsAreCarriedOver)
{
    using namespace paletteOperations;
    // The run uses colour 0 and the satin colour 1, so a swap of the two entries has to change
    // both objects.
    auto editor = test::editor(design({run(1, 0, 0, 0), satin(2, 30, 1)}, 2));
    const Design before = editor->design();
    // Swapping the two entries remaps both objects; the rename the transform also made is dropped.
    ASSERT_EQ(applyPaletteEdit(*editor, "Reorder Palette",
                               [](const Design& d) {
                                   // The transform works on its own copy. After the swap, 1 -
                                   // index keeps each object on its colour: the run goes from 0 to
                                   // 1, where its old colour now is, and the satin from 1 to 0.
                                   Design changed = d;
                                   std::swap(changed.colors[0], changed.colors[1]);
                                   for (auto& object : changed.objects)
                                       object.modifyBase([](ObjectBase& b) { b.colorIndex = 1 - b.colorIndex; });
                                   changed.name = "Not carried";
                                   return changed;
                               }),
              std::nullopt);
    EXPECT_EQ(editor->design().colors[0], before.colors[1]);
    EXPECT_EQ(editor->design().objects[0].base().colorIndex, 1);
    EXPECT_EQ(editor->design().name, before.name);
    EXPECT_EQ(editor->undoLabel(), "Reorder Palette");

    ASSERT_EQ(appendPaletteColor(*editor, ColorStop{RGB(1, 2, 3), "Added"}, "Add Color"), std::nullopt);
    EXPECT_EQ(editor->design().colors.size(), 3u);
    const auto steps = editor->undoStack().steps.size();
    // A transform that returns the design unchanged succeeds but must not add an empty undo step.
    EXPECT_EQ(applyPaletteEdit(*editor, "Edit Color", [](const Design& d) { return d; }), std::nullopt);
    EXPECT_EQ(editor->undoStack().steps.size(), steps);
    // The return type is written out because the body only throws, and would otherwise be deduced
    // as void. The exception must come back as a refusal sentence and not escape to the caller.
    EXPECT_TRUE(applyPaletteEdit(*editor, "Edit Color", [](const Design&) -> Design {
        throw Design::Error::indexOutOfRange(7);
    }));
    EXPECT_EQ(editor->undoStack().steps.size(), steps);
    // Exactly two edits were recorded, the reorder and the added colour. If the unchanged or the
    // throwing edit had left a step, two undos would not reach the starting design.
    editor->undo();
    editor->undo();
    EXPECT_EQ(editor->design(), before);

    // A read-only document refuses with its sentence and records nothing.
    auto readOnly = readOnlyEditor(before);
    EXPECT_EQ(appendPaletteColor(*readOnly, ColorStop{RGB(1, 2, 3), "Added"}, "Add Color"),
              std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_EQ(readOnly->design(), before);
}

// A one-page PDF whose page strokes one line.
std::string onePagePDF()
{
    // The content stream sets a red stroke colour, moves to the origin, draws a line to x 72 and
    // strokes it. At 72 points to the inch the line is one inch long, which gives the reader one
    // shape to find.
    const Bytes pdf = PdfBuilder{{"1 0 0 RG 0 0 m 72 0 l S"}}.build();
    return std::string(pdf.begin(), pdf.end());
}

// Every vector format goes to its own reader, and a refusal names the file's own format.
TEST(VectorArtwork, EachFormatGoesToItsOwnReader)
{
    QTemporaryDir dir;
    // Writes the bytes and returns the path, so a table row can create its own file. Binary mode
    // keeps the bytes unchanged, which the size limits and the PDF offsets depend on.
    auto write = [&](const std::string& name, const std::string& bytes) {
        const std::filesystem::path file = dir.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    };
    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20mm" height="20mm" viewBox="0 0 20 20">)"
                            R"(<rect x="2" y="2" width="10" height="10" fill="#ff0000"/></svg>)";
    // DXF alternates a group code with its value. This is one LINE on layer 0, from 10/20 = (0, 0)
    // to 11/21 = (5, 0), inside the ENTITIES section.
    const std::string dxf = "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n";
    // A plain open of a named pipe for reading waits until someone opens it for writing, and
    // nobody does here. The reader has to refuse it as something other than a regular file, or the
    // test would hang.
    const std::filesystem::path pipe = dir.filePath("pipe.pdf").toStdString();
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);

    struct Case {
        std::filesystem::path file;
        std::optional<VectorDocument::Format> format; // absent: refused
        std::string error;                            // the start of the refusal
    };
    // The mixed-case names show that the extension is matched without regard to case, and an .ai
    // file is read as a PDF. The oversized files are one byte above their limits: 20,000,001 bytes
    // for PDF and DXF, 2,000,001 for SVG.
    const std::vector<Case> cases = {
        {write("logo.svg", svg), VectorDocument::Format::svg, ""},
        {write("logo.DXF", dxf), VectorDocument::Format::dxf, ""},
        {write("logo.pdf", onePagePDF()), VectorDocument::Format::pdf, ""},
        {write("logo.Ai", onePagePDF()), VectorDocument::Format::pdf, ""},
        {write("broken.pdf", "not a pdf"), std::nullopt, "PDF import: The file is not a readable PDF."},
        {write("flat.ai", "%!PS-Adobe-3.0\n"), std::nullopt, "PDF import: This Illustrator file has no PDF content."},
        {write("big.pdf", std::string(20'000'001, ' ')), std::nullopt, "PDF import: File exceeds 20 MB"},
        {write("big.dxf", std::string(20'000'001, ' ')), std::nullopt, "DXF import: File exceeds 20 MB"},
        {write("big.svg", std::string(2'000'001, ' ')), std::nullopt, "SVG import: File exceeds 2 MB"},
        {pipe, std::nullopt, ""},
    };
    // A new editor for each file keeps an error from one row from being taken for that of the
    // next.
    for (const auto& c : cases) {
        DesignEditorModel editor(design({}), "Untitled", environment());
        const auto read = vectorImportOperations::readVectorArtwork(editor, c.file);
        EXPECT_EQ(read.has_value(), c.format.has_value()) << c.file << ": " << editor.lastError().value_or("");
        if (c.format) {
            // The check above only records a failure and carries on, so this one stops the test
            // before an empty result is dereferenced.
            ASSERT_TRUE(read) << c.file;
            EXPECT_EQ(read->format, *c.format) << c.file;
            EXPECT_FALSE(read->shapes.empty()) << c.file;
        } else {
            ASSERT_TRUE(editor.lastError()) << c.file;
            // Only the beginning is compared, so details after it may vary. The pipe's row has an
            // empty text, which matches any error, and so requires only that there is one.
            EXPECT_EQ(editor.lastError()->substr(0, c.error.size()), c.error) << c.file;
        }
    }
}

} // namespace
} // namespace qm
