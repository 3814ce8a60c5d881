/*
 * Checks that an editor action taken from a review or an earlier read of the design is refused
 * once the design has moved on, and accepted when it has not. The first test splits an action in
 * two: opening captures the revision or starts the work, and finishing runs after a rename, with
 * or without an undo of it. Failures reach the test as plain sentences, by way of the editor's
 * last error, a thrown exception or a callback, so one loop can compare them all. The other two
 * tests pass the current revision directly, or an old one and then the current one to the same
 * editor.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>

#include <QTemporaryDir>

#include "App/Editor/ExportOperations.h"
#include "App/Editor/ConversionOperations.h"
#include "App/Editor/DesignSettingsOperations.h"
#include "App/Editor/EditorSupport.h"
#include "App/Editor/SequenceOperations.h"
#include "App/Editor/VectorImportOperations.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Generation/SatinBlend.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Engine/Production/Export/MachineExport.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// One SVG text serves two cases: it is written to disk for the reference import, which takes a
// path, and parsed from memory for the vector import, which takes a document.
constexpr const char* kSquare =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="40mm" height="20mm" viewBox="0 0 40 20">)"
    R"(<rect x="5" y="5" width="10" height="10" fill="#c81e1e"/></svg>)";

// The refusal sentence of a failure.
std::string sentence(std::exception_ptr failure)
{
    // A null pointer stands for success and falls through to the empty string. Rethrowing is the
    // way to get at the exception behind an exception_ptr; one not derived from std::exception
    // would leave this function.
    try {
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return qm::editor::describe(error);
    }
    return {};
}

// Every reviewed action proves it is not stale by the revision its sheet opened at: after an edit
// since then each refuses with its own sentence and changes nothing; once the edit is undone the
// design is in the state the review saw again, and each goes through.
TEST(StaleRevision, ReviewedActionsRefuseAfterAnInterveningEdit)
{
    registerLetteringGeneration();
    QTemporaryDir dir;
    const auto svgFile = std::filesystem::path(dir.path().toStdString()) / "logo.svg";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // a case can read the file.
    std::ofstream(svgFile) << kSquare;
    const auto document = VectorDocument::read(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(kSquare), std::strlen(kSquare)));

    // Each case opens its review on the editor and gives the step that finishes it, which
    // returns the refusal sentence (empty when it went through).
    using Finish = std::function<std::string()>;
    // The split into open and finish lets the loop put an edit between the two. `open` receives
    // the editor by reference and its closure keeps that reference, so a Finish must not outlive
    // the editor it was opened on.
    struct Case {
        std::string name;
        std::function<Finish(DesignEditorModel&, ManualExecutor&)> open;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"satin blend",
         [](DesignEditorModel& e, ManualExecutor&) -> Finish {
             e.setSelectedObjectID(id(2));
             const auto preview =
                 SatinBlend::make(*e.design().object(id(2))->as<SatinObject>(), 1, Uuid::random(), 1.0, 0.0);
             // The init-capture reads the revision while the closure is being built, before the
             // loop renames the design. Reading it inside the body instead would always give the
             // current revision and the refusal would never come.
             return [&e, preview, opened = e.revision()] {
                 return conversionOperations::applySatinBlend(e, opened, preview, id(2)) ? std::string()
                                                                                         : e.lastError().value_or("?");
             };
         },
         std::string(conversionOperations::satinBlendStale)},
        {"convert path",
         [](DesignEditorModel& e, ManualExecutor&) -> Finish {
             return [&e, opened = e.revision()] {
                 return conversionOperations::convertPath(e, opened, id(1), VectorPathConversion::Mapping::satin, 3.0,
                                                          PolygonGeometry::Join::round, PolygonGeometry::Cap::round)
                            ? std::string()
                            : e.lastError().value_or("?");
             };
         },
         std::string(conversionOperations::convertPathStale)},
        {"vector import",
         [&](DesignEditorModel& e, ManualExecutor&) -> Finish {
             return [&e, &document, opened = e.revision()] {
                 const vectorImportOperations::ImportChoices choices{{VectorPathMapping::fill}, {1.0}};
                 return vectorImportOperations::applyVectorImport(e, document, choices, opened)
                            ? std::string()
                            : e.lastError().value_or("?");
             };
         },
         std::string(vectorImportOperations::staleRefusal)},
        {"vector reference",
         [&](DesignEditorModel& e, ManualExecutor& executor) -> Finish {
             // The shared optional joins the callback, which writes it, to the finish step, which
             // reads it. It has three states: unset means the callback never ran and reads as "no
             // report", an empty string means success, and text is the refusal. Without the unset
             // state, an import that never reported would pass for one that went through.
             auto failure = std::make_shared<std::optional<std::string>>();
             // No revision is handed over here. The import is started before the rename, and the
             // finish step runs the executor after it, so the edit falls in the middle of the
             // operation.
             e.importVectorReference(svgFile, [failure](std::exception_ptr error) { *failure = sentence(error); });
             return [&executor, failure] {
                 executor.runAll();
                 return failure->value_or("no report");
             };
         },
         "The design or editing access changed during import. Import the reference again."},
        {"machine export",
         [&](DesignEditorModel& e, ManualExecutor&) -> Finish {
             // The export is prepared from the design as it was at opening. The shared pointer
             // lets copies of the std::function share that one prepared export.
             auto exported = std::make_shared<MachineExport>(MachineExport::prepare(
                 e.design(), "pes", WriteOptions::defaults(), std::nullopt, false, CodecRegistry::standard()));
             return [&e, &dir, exported, opened = e.revision()] {
                 // This operation reports a refusal by throwing, unlike the ones that return false
                 // and set the last error, so the exception is turned into the same kind of
                 // sentence here.
                 try {
                     const auto out = std::filesystem::path(dir.path().toStdString()) / "out.pes";
                     exportOperations::writeExport(e, *exported, out, opened);
                 } catch (...) {
                     return sentence(std::current_exception());
                 }
                 return std::string();
             };
         },
         "The design changed. Review export again."},
    };
    // Both passes of a case build their own editor and executor, so the edit, the error or the
    // queued work of one pass cannot reach the next.
    for (const auto& c : cases)
        for (const bool undone : {false, true}) {
            const std::string name = c.name + (undone ? " (edit undone)" : "");
            auto executor = std::make_shared<ManualExecutor>();
            EditorEnvironment env = environment();
            env.executor = executor;
            DesignEditorModel editor(design({run(1), satin(2, 30)}), "Untitled", env);
            // Runs whatever building the editor queued, so that a later runAll in a finish step
            // deals with work queued after this point.
            executor->runAll();
            // The review has to open before the rename; opened after it, it would hold the new
            // revision and nothing would be stale.
            const Finish finish = c.open(editor, *executor);
            editor.perform(DesignCommand::Rename{"Changed"}, "Rename");
            if (undone)
                editor.undo();
            // Taken after the rename and the possible undo, so the comparisons below measure what
            // the finish step did and not the intervening edit.
            const Design before = editor.design();
            const auto revision = editor.revision();
            const std::string refusal = finish();
            // Here the action is meant to go through and change the design, so the unchanged-state
            // checks below do not apply and only the empty sentence is expected.
            if (undone) {
                EXPECT_EQ(refusal, "") << name;
                continue;
            }
            EXPECT_EQ(refusal, c.refusal) << name;
            EXPECT_EQ(editor.design(), before) << name;
            EXPECT_EQ(editor.revision(), revision) << name;
        }
    // An empty refusal alone would not show that a file was written. The temporary directory lives
    // until the end of the test, so the file can still be looked for after the loop.
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(dir.path().toStdString()) / "out.pes"));
}

// Without an edit in between, the same reviews go through.
TEST(StaleRevision, ReviewedActionsApplyAtTheRevisionTheyOpenedAt)
{
    auto editor = test::editor(design({run(1), satin(2, 30)}));
    editor->setSelectedObjectID(id(2));
    const auto preview =
        SatinBlend::make(*editor->design().object(id(2))->as<SatinObject>(), 1, Uuid::random(), 1.0, 0.0);
    EXPECT_TRUE(conversionOperations::applySatinBlend(*editor, editor->revision(), preview, id(2)))
        << editor->lastError().value_or("");
    // The revision is read again because the blend has just changed the design; the one passed to
    // the blend would be stale by now.
    EXPECT_TRUE(conversionOperations::convertPath(*editor, editor->revision(), id(1),
                                                  VectorPathConversion::Mapping::satin, 3.0,
                                                  PolygonGeometry::Join::round, PolygonGeometry::Cap::round))
        << editor->lastError().value_or("");
    // The design starts with two objects, and the two actions together must bring it to three.
    EXPECT_EQ(editor->design().objects.size(), 3u);
}

// The order and settings operations commit at the revision their caller read the design at; a
// revision the document has moved on from is refused with the operation's stale sentence.
TEST(StaleRevision, OrderAndSettingsOperationsCommitOnlyAtTheirRevision)
{
    using Operation = std::function<void(DesignEditorModel&, std::uint64_t)>;
    const std::string order(sequenceOperations::staleRefusal);
    const std::string settings(designSettingsOperations::staleRefusal);
    struct Case {
        std::string name;
        Operation operation;
        std::string refusal;
    };
    const std::vector<Case> cases = {
        {"reorder", [](auto& e, auto at) { sequenceOperations::moveObject(e, at, id(1), 1); }, order},
        {"hide", [](auto& e, auto at) { sequenceOperations::setObjectVisibility(e, at, id(1), false); }, order},
        {"ties", [](auto& e, auto at) { sequenceOperations::setTieMode(e, at, TiePolicy::automatic); }, order},
        {"travel", [](auto& e, auto at) { sequenceOperations::setHiddenTravel(e, at, true); }, order},
        {"regroup", [](auto& e, auto at) { sequenceOperations::regroupByColor(e, at, "Regroup"); }, order},
        {"fabric",
         [](auto& e, auto at) { designSettingsOperations::applyFabricPreset(e, at, FabricPreset::all().back()); },
         settings},
        {"machine", [](auto& e, auto at) { designSettingsOperations::setMachineProfile(e, at, "generic-multi"); },
         settings},
    };
    // One editor takes the operation twice: first with the revision from before the rename, which
    // must be refused, then with the current one, which must succeed. The second call shows that
    // the refusal came from the revision and not from the arguments.
    for (const auto& c : cases) {
        auto editor = test::editor(design({run(1), satin(2, 30, 1), run(3, 60)}));
        const auto opened = editor->revision();
        editor->perform(DesignCommand::Rename{"Changed"}, "Rename");
        const Design before = editor->design();
        c.operation(*editor, opened);
        EXPECT_EQ(editor->lastError(), c.refusal) << c.name;
        EXPECT_EQ(editor->design(), before) << c.name;
        // Cleared so that the check after the second call sees only what that call reports, not
        // the stale sentence left by the first.
        editor->setError(std::nullopt);
        c.operation(*editor, editor->revision());
        EXPECT_FALSE(editor->lastError()) << c.name;
        // Catches an operation that reports no error but does nothing. It also means each case
        // needs arguments that really alter this design: regrouping, for instance, would fail here
        // if the objects were already in grouped order.
        EXPECT_NE(editor->design(), before) << c.name;
    }
}

} // namespace
} // namespace qm
