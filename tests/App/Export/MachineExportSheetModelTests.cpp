/*
 * Drives the model behind the export sheet from the first report to the file on disk. A test
 * builds an editor around a design, creates the model on it and calls start. A change to the
 * design, or to an option that matters for the format, gives a new request key and a new report,
 * which may need acknowledging before saveExport writes the reviewed bytes. Panels and alerts take
 * prepared answers, so an answer has to be set before the call that asks. Scripted exports reach
 * the same model through the editor's screen model and leave their outcome there.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "App/Editor/ExportOperations.h"
#include "App/Export/MachineExportSheetModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Generation/GenerationError.h"
#include "tests/App/Export/ExportTestSupport.h"
#include "tests/App/Sessions/SessionTestSupport.h"
#include "tests/SampleFiles.h"

namespace qm {
namespace {

using Outcome = EditorScreenModel::ScriptedExportOutcome;
using State = MachineExportSheetModel::State;

// The model follows the editor it was given, so a test that wants another design replaces editor
// before it calls sheet, and the editor has to outlive the model.
struct ExportSheet : testing::Test {
    test::ExportFixture fixture;
    std::unique_ptr<DesignEditorModel> editor = test::editor(test::runDesign(), "rose.qmdesign");

    // With the default inline executor the report is finished when the call that asked for it
    // returns. Pass a ManualExecutor to decide when the preparation runs.
    std::unique_ptr<MachineExportSheetModel> sheet(std::shared_ptr<Executor> executor = inlineExecutor())
    {
        return std::make_unique<MachineExportSheetModel>(*editor, fixture.services(std::move(executor)));
    }
    // Reduces a report to the order of its line kinds, so that a test can compare the layout
    // without fixing the wording.
    static std::vector<ReportLine::Kind> kinds(const std::vector<ReportLine>& lines)
    {
        std::vector<ReportLine::Kind> out;
        for (const auto& line : lines)
            out.push_back(line.kind);
        return out;
    }
};

TEST_F(ExportSheet, LosslessReportUnlocksExportWithoutReview)
{
    auto model = sheet();
    QSignalSpy announced(model.get(), &MachineExportSheetModel::announced);
    // Until start runs the model already counts as preparing, so the sheet has a waiting line to
    // show from the beginning.
    EXPECT_EQ(model->state(), State::preparing);
    EXPECT_EQ(model->statusLine(), std::string(MachineExportSheetModel::waitingStatus));
    model->start();
    ASSERT_TRUE(model->preview());
    EXPECT_EQ(model->state(), State::ready);
    EXPECT_TRUE(model->canExport());
    EXPECT_EQ(model->statusLine(), std::nullopt);
    EXPECT_EQ(model->formatID(), "pes");
    // The document's name is kept as it is here. The save panel later swaps the extension and
    // proposes rose.pes for this format.
    EXPECT_EQ(model->fileName(), "rose.qmdesign");
    using K = ReportLine::Kind;
    const auto lines = model->reportLines();
    EXPECT_EQ(kinds(lines), (std::vector<K>{K::title, K::counts, K::hoop, K::lossless, K::reminder}));
    EXPECT_EQ(lines[2].text, "Hoop fit has not been checked. Select your machine's hoop size before sewing.");
    // The check stops the test if nothing was announced, because the next line indexes the first
    // signal.
    ASSERT_EQ(announced.size(), 1);
    EXPECT_EQ(announced[0][0].toString(), "Compatibility report ready. No warnings. Hoop fit not checked.");
    EXPECT_EQ(model->hoopEntries().front().second, "No hoop selected");
}

// A 150 mm run is too long for hoop choice 1. That turns the hoop line into a warning, puts an
// acknowledgement line at the end of the report and keeps export locked until the box is ticked.
TEST_F(ExportSheet, OversizeDesignNeedsTheReviewCheckboxAndEveryNewReportUnticksIt)
{
    editor = test::editor(test::runDesign(150), "big.qmdesign");
    auto model = sheet();
    // Chosen before start, so that the first report is already made for this hoop. With no hoop
    // selected the fit is not checked at all and there would be nothing to acknowledge.
    model->setHoopChoice(1);
    model->start();
    ASSERT_TRUE(model->preview());
    EXPECT_TRUE(model->preview()->requiresAcknowledgment());
    EXPECT_FALSE(model->canExport());
    EXPECT_EQ(model->statusLine(), std::string(MachineExportSheetModel::reviewStatus));
    const auto lines = model->reportLines();
    const auto hoop = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.kind == ReportLine::Kind::hoop; });
    ASSERT_NE(hoop, lines.end());
    EXPECT_EQ(hoop->symbol, "exclamationmark.triangle");
    // The symbol shows the severity to the eye, and the label says it as a word for screen
    // readers.
    EXPECT_EQ(hoop->accessibilityLabel, "Warning: " + hoop->text);
    EXPECT_EQ(lines.back().kind, ReportLine::Kind::acknowledgement);
    model->setAcknowledged(true);
    EXPECT_EQ(model->state(), State::acknowledged);
    EXPECT_TRUE(model->canExport());
    // A tick holds only for the report it was given for. Another PES version means another report,
    // so the tick is cleared and export locks again.
    model->setPESVersion(1);
    EXPECT_FALSE(model->acknowledged());
    EXPECT_FALSE(model->canExport());
}

// A finished report is accepted only if the request it was made for is still the current one.
// Otherwise the sheet would show, and let the user export, a design that has since changed.
TEST_F(ExportSheet, AnEditWhileTheReportIsOnItsWayDropsTheStaleResult)
{
    auto executor = std::make_shared<test::ManualExecutor>();
    auto model = sheet(executor);
    model->start();
    const auto firstKey = model->requestKey();
    editor->perform(DesignCommand::Rename{"Renamed"}, "Rename");
    EXPECT_NE(model->requestKey(), firstKey);
    executor->runOne(); // the first design's report arrives late
    EXPECT_FALSE(model->preview());
    EXPECT_EQ(model->statusLine(), std::string(MachineExportSheetModel::waitingStatus));
    // Runs the preparation that the rename asked for. Its key is the current one, so this report
    // is taken and export unlocks.
    executor->runAll();
    ASSERT_TRUE(model->preview());
    EXPECT_EQ(model->preparedRequestID(), model->requestKey());
    EXPECT_TRUE(model->canExport());
}

// The switch is written to the settings whatever the format is, but it enters the request key only
// for EXP. Under PES the key therefore stays the same, while under EXP turning it off changes the
// key and takes the companions from two to none.
TEST_F(ExportSheet, BerninaSettingCountsOnlyForEXP)
{
    auto model = sheet();
    model->start();
    const auto pesKey = model->requestKey();
    model->setBerninaUSBSet(false);
    EXPECT_EQ(model->requestKey(), pesKey);
    EXPECT_FALSE(fixture.settings->value(MachineExportSheetModel::berninaKey).toBool());
    // Turned on again before the format changes, so that the EXP report starts out with its
    // companions.
    model->setBerninaUSBSet(true);
    model->setFormatID("exp");
    ASSERT_TRUE(model->preview());
    ASSERT_EQ(model->preview()->companions.size(), 2u);
    const auto lines = model->reportLines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [](auto& l) { return l.kind == ReportLine::Kind::companions &&
                                                l.text.find(".INF and .BMP") != std::string::npos; }),
              lines.end());
    const auto expKey = model->requestKey();
    model->setBerninaUSBSet(false);
    EXPECT_NE(model->requestKey(), expKey);
    EXPECT_TRUE(model->preview()->companions.empty());
}

TEST_F(ExportSheet, FailedPreparationShowsTheMessageInRed)
{
    auto model = sheet();
    // An unknown format is accepted here without complaint. The refusal arrives as the one line of
    // the report, so the user sees it in the sheet and export stays locked.
    model->setFormatID("nonexistent");
    model->start();
    EXPECT_EQ(model->state(), State::failed);
    EXPECT_EQ(model->statusLine(), std::string(MachineExportSheetModel::failedStatus));
    const auto lines = model->reportLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].text, "This format does not support export.");
    EXPECT_EQ(lines[0].accessibilityLabel, "Error: This format does not support export.");
    EXPECT_FALSE(model->canExport());
}

// Every writable format: the panel proposes the design's name with the format's extension,
// the file on disk is exactly the reviewed bytes and our own reader reads it back.
TEST_F(ExportSheet, ExportsEveryWritableFormatAsReviewed)
{
    auto model = sheet();
    model->start();
    const auto registry = CodecRegistry::standard();
    // One model goes through all the formats, so setFormatID has to replace the report and the
    // written state left by the one before.
    for (const auto& [id, label] : model->formatEntries()) {
        SCOPED_TRACE(id);
        model->setFormatID(id);
        if (!model->preview())
            continue; // a format that refuses this design reports why; nothing to write
        // The tick has to be set again for each format, since a new report clears it. Without it a
        // format that asks for review would not be written.
        if (model->preview()->requiresAcknowledgment())
            model->setAcknowledged(true);
        const auto extension = model->preview()->format().extensions.front();
        const auto destination = fixture.path("out-" + id + "." + extension);
        fixture.dialogs->answerSave(destination);
        // Marks the sheet as open first. Otherwise the later check that a successful export closes
        // it would pass for a sheet that was never showing.
        EditorScreenModel::of(*editor).setShowing(EditorSheet::exportMachineFile, true);
        model->saveExport();
        // Requests pile up over the loop, so the last one is the panel of this pass.
        const auto& request = std::get<SavePanelRequest>(fixture.dialogs->requests().back());
        EXPECT_EQ(request.suggestedName, "rose." + extension);
        EXPECT_EQ(request.filters.front().extensions, model->preview()->format().extensions);
        EXPECT_EQ(model->state(), State::written);
        EXPECT_FALSE(EditorScreenModel::of(*editor).isShowing(EditorSheet::exportMachineFile));
        const auto bytes = test::fileBytes(destination);
        EXPECT_EQ(bytes, model->preview()->data);
        const auto codec = registry.codecForFormatID(id);
        // For a codec that cannot read, the byte comparison above is the only check.
        if (codec->capabilities().read) {
            EXPECT_GT(codec->read(ByteView(bytes.data(), bytes.size())).totalStitchCount(), 0);
        }
    }
}

TEST_F(ExportSheet, WriteFailuresStayInTheSheet)
{
    // A read-only document still gets its report and canExport is true. The refusal comes only
    // from saveExport, which turns it into the failure sentence and leaves no file behind.
    editor = test::readOnlyEditor(test::runDesign());
    auto model = sheet();
    model->start();
    ASSERT_TRUE(model->canExport());
    fixture.dialogs->answerSave(fixture.path("rose.pes"));
    model->saveExport();
    EXPECT_EQ(model->failure(), "Couldn't export: This document is read-only in this version of Quillmarsh.");
    EXPECT_FALSE(std::filesystem::exists(fixture.path("rose.pes")));
    // A cancelled panel is no error.
    fixture.dialogs->answerSave(std::nullopt);
    // Cancelling adds no error and does not clear the earlier one either, hence the same sentence
    // again.
    model->saveExport();
    EXPECT_EQ(model->failure(), "Couldn't export: This document is read-only in this version of Quillmarsh.");
}

// Calls writeExport directly to check the editor's own guard, which works without the sheet: the
// revision passed in must equal the editor's current one, or nothing is written.
TEST_F(ExportSheet, EditorRefusesAnEditSinceTheReviewAndWritesAtTheReviewedRevision)
{
    auto model = sheet();
    model->start();
    const auto reviewed = editor->revision();
    // Copied, because the rename below makes the model replace its own preview.
    const auto exported = *model->preview();
    editor->perform(DesignCommand::Rename{"Changed"}, "Rename");
    try {
        exportOperations::writeExport(*editor, exported, fixture.path("a.pes"), reviewed);
        FAIL() << "wrote after an edit since the review";
    } catch (const GenerationError& error) {
        EXPECT_EQ(userFacingMessage(error), "The design changed. Review export again.");
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.path("a.pes")));
    // Undone, the design is in the state the review saw again.
    editor->undo();
    // Undo returns to the earlier revision rather than counting on to a new one, which is why the
    // reviewed export may be written again.
    EXPECT_EQ(editor->revision(), reviewed);
    // The extension is compared without regard to case, so a.PES is fine for a PES export. The
    // name a.dst is refused below even though the revision matches.
    exportOperations::writeExport(*editor, exported, fixture.path("a.PES"), reviewed);
    EXPECT_TRUE(std::filesystem::exists(fixture.path("a.PES")));
    EXPECT_THROW(exportOperations::writeExport(*editor, exported, fixture.path("a.dst"), editor->revision()),
                 MachineExport::Error);
}

TEST_F(ExportSheet, AnEditPreparesTheReportAgainAtTheNewRevision)
{
    auto model = sheet();
    model->start();
    ASSERT_TRUE(model->canExport());
    // Both changes happen while the sheet is open. The model must end up with a report whose
    // revision is the editor's current one, or the editor would refuse to write it as changed
    // since the review.
    editor->perform(DesignCommand::Rename{"Changed"}, "Rename");
    editor->undo();
    // The inline executor prepared the report again at once; it writes.
    ASSERT_TRUE(model->canExport());
    fixture.dialogs->answerSave(fixture.path("rose.pes"));
    model->saveExport();
    // The message is built only when the check fails, so the failure is dereferenced only when
    // there is one.
    EXPECT_FALSE(model->failure()) << *model->failure();
    EXPECT_TRUE(std::filesystem::exists(fixture.path("rose.pes")));
}

// The save panel is answered with rose.exp alone, so a companion that already exists has to be
// asked about in an alert of its own.
TEST_F(ExportSheet, ExistingCompanionsAreReplacedOnlyWhenTheUserSaysSo)
{
    auto model = sheet();
    model->start();
    model->setFormatID("exp");
    model->setAcknowledged(true); // EXP keeps no thread colours
    ASSERT_TRUE(model->canExport());
    // Recognisable contents, so that the checks below can tell an untouched file from a replaced
    // one.
    test::writeBytes(fixture.path("rose.inf"), {1, 2, 3});
    fixture.dialogs->answerSave(fixture.path("rose.exp"));
    fixture.dialogs->answerAlert("Cancel");
    model->saveExport();
    EXPECT_EQ(test::fileBytes(fixture.path("rose.inf")), (std::vector<std::uint8_t>{1, 2, 3}));
    // Refusing to replace one companion cancels the whole set. If the .exp were written anyway, it
    // would sit beside an .inf that belongs to something else.
    EXPECT_FALSE(std::filesystem::exists(fixture.path("rose.exp")));
    EXPECT_EQ(fixture.dialogs->alerts().back().title, "Replace existing companion file?");
    fixture.dialogs->answerSave(fixture.path("rose.exp"));
    fixture.dialogs->answerAlert("Replace");
    model->saveExport();
    EXPECT_EQ(model->state(), State::written);
    EXPECT_EQ(test::fileBytes(fixture.path("rose.inf")), model->preview()->companions[0].data);
}

TEST_F(ExportSheet, LessonSessionNotesTheExport)
{
    // Both flags start as false, so exported can only have become true through the export below.
    editor->setLessonSession(LessonSession{"first", false, false});
    auto model = sheet();
    model->start();
    fixture.dialogs->answerSave(fixture.path("rose.pes"));
    model->saveExport();
    ASSERT_TRUE(editor->lessonSession());
    EXPECT_TRUE(editor->lessonSession()->exported);
}

TEST_F(ExportSheet, SendToMachineHandsOverTheReviewedExport)
{
    auto model = sheet();
    // There is no report yet, so there is nothing to hand over and the transfer sheet must stay
    // closed.
    model->sendToMachine();
    EXPECT_FALSE(model->showTransfer());
    model->start();
    model->sendToMachine();
    EXPECT_TRUE(model->showTransfer());
    EXPECT_EQ(model->transferExport(), model->preview());
}

// ---- Scripted exports ---------------------------------------------------------------------

struct ScriptedExportCase {
    // Becomes the suffix of the test's name, so it has to be unique and may hold only letters,
    // digits and underscores.
    const char* name;
    // Length of the run in the design: 20 fits the 100 × 100 mm hoop and 150 does not.
    double lengthMM;
    const char* formatID;
    // Has to match the text of a hoop entry exactly, including the multiplication sign. Without a
    // value the request names no hoop.
    std::optional<std::string> hoopName;
    bool acknowledge;
    const char* file;
    std::optional<std::string> failure; // none: written
};

struct ScriptedExportTest : ExportSheet, testing::WithParamInterface<ScriptedExportCase> {};

// Sets a request on the screen model and expects it to be dealt with inside that call: the request
// is taken away and one outcome is published, for a refusal as well as for a written file.
TEST_P(ScriptedExportTest, AnswersTheRequestOnce)
{
    const auto& c = GetParam();
    editor = test::editor(test::runDesign(c.lengthMM), "rose.qmdesign");
    auto model = sheet();
    model->start();
    // Attached after start, so that only changes caused by the request are counted.
    test::ScreenFieldSpy spy(EditorScreenModel::of(*editor));
    const auto destination = fixture.path(c.file);
    EditorScreenModel::of(*editor).setScriptedExport(EditorScreenModel::ScriptedExport{c.formatID, c.hoopName, c.acknowledge, destination});
    EXPECT_FALSE(EditorScreenModel::of(*editor).scriptedExport());
    ASSERT_TRUE(EditorScreenModel::of(*editor).scriptedExportOutcome());
    EXPECT_EQ(spy.count(EditorScreenField::scriptedExportOutcome), 1);
    if (c.failure) {
        EXPECT_EQ(*EditorScreenModel::of(*editor).scriptedExportOutcome(), Outcome::failed(*c.failure));
        EXPECT_FALSE(std::filesystem::exists(destination));
    } else {
        EXPECT_EQ(*EditorScreenModel::of(*editor).scriptedExportOutcome(), Outcome::written(destination));
        EXPECT_EQ(test::fileBytes(destination), model->preview()->data);
        // The request's format stays selected in the sheet, also when it differs from the one the
        // sheet started with.
        EXPECT_EQ(model->formatID(), c.formatID);
    }
}

// The two oversize cases differ only in the acknowledge flag, which decides between a written file
// and a refusal. UnknownFormat fails while the report is prepared. WrongExtension gets its report,
// but then names rose.dst for a PES export and fails at the write, hence the "Couldn't export" in
// front of its sentence.
INSTANTIATE_TEST_SUITE_P(
    Requests, ScriptedExportTest,
    testing::Values(
        ScriptedExportCase{"OtherFormat", 20, "dst", std::nullopt, true, "rose.dst", std::nullopt},
        ScriptedExportCase{"AcknowledgedOversize", 150, "pes", "100 × 100 mm", true, "big.pes", std::nullopt},
        ScriptedExportCase{"UnacknowledgedOversize", 150, "pes", "100 × 100 mm", false, "big.pes",
                           std::string(MachineExportSheetModel::unacknowledgedScript)},
        ScriptedExportCase{"UnknownFormat", 20, "zzz", std::nullopt, false, "rose.zzz",
                           std::string("This format does not support export.")},
        ScriptedExportCase{"WrongExtension", 20, "pes", std::nullopt, false, "rose.dst",
                           std::string("Couldn't export: The filename must use the selected machine format's "
                                       "extension.")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ExportSheet, RequestsTheSheetCannotCarryOutFailAtOnce)
{
    auto model = sheet();
    model->start();
    // A request without a destination waits for one.
    EditorScreenModel::of(*editor).setScriptedExport(EditorScreenModel::ScriptedExport{"dst", std::nullopt, false, std::nullopt});
    // The format is applied while the destination is still open, and no outcome is published yet.
    EXPECT_EQ(model->formatID(), "dst");
    EXPECT_FALSE(EditorScreenModel::of(*editor).scriptedExportOutcome());

    // The first request spells the hoop with the letter x where the sheet uses ×, so no entry
    // matches. The second names a folder that was never created, and the sentence gives the full
    // path.
    const std::vector<std::pair<EditorScreenModel::ScriptedExport, std::string>> refused{
        {{"pes", "100 x 100 mm", true, fixture.path("rose.pes")},
         "The export sheet offers no hoop named “100 x 100 mm”."},
        {{"dst", std::nullopt, true, fixture.path("missing") / "rose.dst"},
         "The export destination “" + (fixture.path("missing") / "rose.dst").string() +
             "” is not in an existing folder."},
    };
    for (const auto& [request, sentence] : refused) {
        // Clears the outcome of the request before, so that the one found below can only come from
        // this request.
        EditorScreenModel::of(*editor).setScriptedExportOutcome(std::nullopt);
        EditorScreenModel::of(*editor).setScriptedExport(request);
        EXPECT_FALSE(EditorScreenModel::of(*editor).scriptedExport());
        ASSERT_TRUE(EditorScreenModel::of(*editor).scriptedExportOutcome());
        EXPECT_EQ(*EditorScreenModel::of(*editor).scriptedExportOutcome(), Outcome::failed(sentence));
    }
    EXPECT_FALSE(std::filesystem::exists(fixture.path("rose.pes")));
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A machine file, opened as the user opens it and exported to every format we write: each file
// reads back with our own codec to the stitches that were exported.
void expectEveryWritableFormatReadsBack(const std::filesystem::path& sample)
{
    test::ExportFixture fixture;
    registerLetteringGeneration();
    DesignEditorModel editor(DesignEditorModel::loadDocument(sample), sample, std::nullopt, test::environment());
    MachineExportSheetModel model(editor, fixture.services());
    model.start();
    const auto registry = CodecRegistry::standard();
    int written = 0;
    for (const auto& [id, label] : model.formatEntries()) {
        SCOPED_TRACE(id);
        model.setFormatID(id);
        if (!model.preview())
            continue;
        // Ticked for every format here, whether or not its report asks for it, because this test
        // is about the files and not about the review.
        model.setAcknowledged(true);
        const auto destination = fixture.path("export-" + id + "." + model.preview()->format().extensions.front());
        fixture.dialogs->answerSave(destination);
        // Copied before saving, so that the file is compared with what was reviewed even if the
        // model moves on.
        const auto exported = *model.preview();
        model.saveExport();
        // A failed ASSERT leaves only this function, which is why it returns void. The failure
        // text is added so that a refusal can be read from the test log.
        ASSERT_EQ(model.state(), MachineExportSheetModel::State::written) << model.failure().value_or("");
        ++written;
        const auto bytes = test::fileBytes(destination);
        ASSERT_EQ(bytes, exported.data);
        const auto codec = registry.codecForFormatID(id);
        if (!codec->capabilities().read)
            continue;
        const auto back = codec->read(ByteView(bytes.data(), bytes.size()));
        const auto expected = exported.sequence.totalStitchCount();
        // Formats add or fold a few records around colour changes, trims and the end.
        EXPECT_NEAR(double(back.totalStitchCount()), double(expected), 0.02 * double(expected) + 4);
        const auto a = back.bounds();
        const auto b = exported.sequence.bounds();
        // Width and height are compared rather than positions, so a format that moves the origin
        // still passes.
        EXPECT_NEAR(a.maxX - a.minX, b.maxX - b.minX, 2);
        EXPECT_NEAR(a.maxY - a.minY, b.maxY - b.minY, 2);
    }
    // Formats without a preview are skipped above, so without this minimum a run that wrote
    // nothing at all would pass.
    EXPECT_GE(written, 9);
}

TEST(ExportSheetSample, EveryWritableFormatReadsBackToTheExportedStitches)
{
    expectEveryWritableFormatReadsBack(test::ownDesign("showcase.dst"));
}

// The same for a real file of another program.
TEST(ExportSheetSample, AnotherProgramsFileReadsBackInEveryWritableFormat)
{
    const auto sample = test::otherProgramsFile("machine-files/shamrockin.dst");
    QM_SKIP_WITHOUT(sample);
    expectEveryWritableFormatReadsBack(sample);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A design check with a one-click fix: the fix goes through the editor's edit path as one
// undo step, and the new report of the fixed design no longer lists the finding.
TEST_F(ExportSheet, DesignCheckFixEditsTheDesignAndPreparesAgain)
{
    auto satin = test::satin(2);
    // This density makes the satin trip a design check that offers a fix. Without such a finding
    // the search below would end the test.
    satin.as<SatinObject>()->parameters.density = 2.5;
    editor = test::editor(test::design({satin}, 1), "rose.qmdesign");
    auto model = sheet();
    model->start();
    const auto lines = model->reportLines();
    const auto finding = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.fix.has_value(); });
    ASSERT_NE(finding, lines.end());
    EXPECT_EQ(finding->kind, ReportLine::Kind::issue);
    EXPECT_EQ(finding->accessibilityLabel, "Warning: " + finding->text);
    const auto heading = std::find_if(lines.begin(), lines.end(), [](auto& l) { return l.kind == ReportLine::Kind::checksHeading; });
    ASSERT_NE(heading, lines.end());
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix and leaves the rest of the heading open.
    EXPECT_EQ(heading->text.rfind("Design checks · ", 0), 0u);
    const auto keyBefore = model->requestKey();
    // The finding points into the local copy of the lines, so it stays usable after the fix has
    // made the model replace its report.
    model->applyFix(*finding->fix);
    EXPECT_EQ(editor->undoLabel(), finding->fix->title);
    EXPECT_NE(model->requestKey(), keyBefore);
    const auto after = model->reportLines();
    // The lines are compared by text, since the new report is a separate list and other findings
    // may remain in it.
    EXPECT_EQ(std::count_if(after.begin(), after.end(), [&](auto& l) { return l.text == finding->text; }), 0);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Starting defaults: the profile's format; its recommended hoop when the design has none and
// the hoop is one the sheet offers; the design's own hoop otherwise.
TEST_F(ExportSheet, StartsFromTheDesignsMachineProfile)
{
    struct Case {
        std::string profile;
        double lengthMM;
        bool ownHoop;
        std::string format;
        int hoopChoice;
    };
    // For janome-500e a 20 mm design gets hoop choice 1 and a 120 mm design choice 2, so the
    // recommendation depends on the design's size. The bernina design brings its own hoop and
    // stays at choice 0. An unknown profile falls back to PES, without a hoop and without a note.
    const std::vector<Case> cases{
        {"janome-500e", 20, false, "jef", 1},
        {"janome-500e", 120, false, "jef", 2},
        {"bernina", 120, true, "exp", 0},
        {"no-such-machine", 20, false, "pes", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.profile + " " + std::to_string(c.lengthMM));
        auto value = test::runDesign(c.lengthMM);
        value.metadata.machineProfileID = c.profile;
        if (c.ownHoop)
            value.hoop = Hoop("Own 160 × 260", 160, 260);
        editor = test::editor(value, "rose.qmdesign");
        // The defaults are in place as soon as the model is built, so start is not needed here.
        auto model = sheet();
        EXPECT_EQ(model->formatID(), c.format);
        EXPECT_EQ(model->hoopChoice(), c.hoopChoice);
        EXPECT_EQ(model->profileNote().has_value(), c.profile != "no-such-machine");
        // The first entry is the design's own hoop or the lack of one, which is what choice 0
        // stands for.
        EXPECT_EQ(model->hoopEntries().front().second, c.ownHoop ? "Document hoop: Own 160 × 260" : "No hoop selected");
    }
}

} // namespace
} // namespace qm
