/*
 * Checks the monogram gallery and the sheet model above it without opening a window. Gallery tests
 * either compute rows directly or drive a model whose jobs wait in a ManualExecutor until runAll,
 * so the state between queueing a pass and finishing it can be examined. Sheet tests build on one
 * fixture that shares an editor, settings and executor: they edit the request, call prepareNow,
 * run the jobs, then read the status or apply the selected row. The closing test checks the
 * arithmetic that fits preview paths into a square.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QTemporaryDir>

#include "App/Kit/SettingsStore.h"
#include "App/Editor/NewObjectOperations.h"
#include "App/Sheets/Lettering/MonogramGalleryModel.h"
#include "App/Sheets/Lettering/MonogramSheetModel.h"
#include "Engine/Editing/UndoStack.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Editor/SewingCheck.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;
using Request = MonogramGalleryModel::Request;
using Status = MonogramSheetModel::Status;

// Builds on the sheet's own initial request, so a test varies just the arrangement and height. Two
// calls with the same arguments give equal requests, which
// EqualRequestsKeepThePassAndChangesDropIt depends on.
Request request(Monogram::Arrangement arrangement = Monogram::Arrangement::traditional, double heightMM = 60)
{
    auto value = MonogramSheetModel::initialRequest(BuiltInFonts::satinSans());
    value.arrangement = arrangement;
    value.heightMM = heightMM;
    return value;
}

// Keeps the row order, so one comparison checks both which styles are present and how they are
// sorted.
std::vector<std::string> ids(const std::vector<MonogramGalleryModel::Row>& rows)
{
    std::vector<std::string> out;
    for (const auto& row : rows)
        out.push_back(row.style.id());
    return out;
}

TEST(MonogramGallery, RowsFollowTheCatalogueOrderOfTheArrangement)
{
    // The design has neither objects nor colours, so the rows depend on the request alone.
    const auto rows = MonogramGalleryModel::preparedRows(request(), design({}, 0));
    EXPECT_EQ(ids(rows),
              (std::vector<std::string>{"traditional-none", "traditional-circle", "traditional-doubleCircle",
                                        "traditional-oval", "traditional-diamond", "traditional-square",
                                        "traditional-scallop", "traditional-circle-applique",
                                        "traditional-oval-applique", "traditional-diamond-applique",
                                        "traditional-square-applique"}));
    for (const auto& row : rows) {
        EXPECT_TRUE(row.prepared) << row.style.id() << ": " << row.failure.value_or("");
        EXPECT_FALSE(row.failure);
    }
}

TEST(MonogramGallery, FailingRequestsGiveOneSentencePerStyle)
{
    // Each request is wrong in one respect, and the same sentence is expected on all eleven rows.
    struct Case {
        const char* name;
        Request request;
        std::string sentence;
    };
    auto twoLetters = request();
    twoLetters.first = "ab";
    auto emptyMiddle = request(Monogram::Arrangement::block);
    emptyMiddle.middle = "";
    const Case cases[] = {
        {"too small", request(Monogram::Arrangement::traditional, 5), "Choose a monogram height from 10 to 400 mm."},
        {"two letters", twoLetters, "Enter one letter for the first initial."},
        {"empty middle", emptyMiddle, "Enter one letter for the middle initial."},
    };
    for (const auto& c : cases) {
        const auto rows = MonogramGalleryModel::preparedRows(c.request, design({}, 0));
        // A bad request still yields a row per style instead of an empty list. The count is
        // asserted first because the loop below would pass without checking anything if there were
        // no rows.
        ASSERT_EQ(rows.size(), 11u) << c.name;
        for (const auto& row : rows) {
            EXPECT_FALSE(row.prepared) << c.name;
            // The failure is optional, and an empty optional never equals a string, so this also
            // catches a row that gives no sentence.
            EXPECT_EQ(row.failure, c.sentence) << c.name;
        }
    }
    // A lowercase initial is taken as its capital.
    auto lower = request(Monogram::Arrangement::single);
    // Three characters, yet one initial: the surrounding spaces do not count as letters. The
    // single arrangement takes its letter from the last initial.
    lower.last = " c ";
    EXPECT_TRUE(MonogramGalleryModel::preparedRows(lower, design({}, 0)).front().prepared);
    // The couple arrangement ignores the middle initial.
    auto couple = request(Monogram::Arrangement::couple);
    couple.middle = "";
    EXPECT_TRUE(MonogramGalleryModel::preparedRows(couple, design({}, 0)).front().prepared);
}

TEST(MonogramGallery, EqualRequestsKeepThePassAndChangesDropIt)
{
    auto executor = std::make_shared<ManualExecutor>();
    MonogramGalleryModel model(design({}, 0), request(), executor);
    model.prepare();
    // The job is queued but has not run, so the model stays in this state until runAll.
    EXPECT_TRUE(model.preparing());
    executor->runAll();
    ASSERT_EQ(model.rows().size(), 11u);
    EXPECT_FALSE(model.preparing());
    const auto revision = model.revision();

    // A newly built request with the same values must count as unchanged. Requests are compared by
    // content, and neither the rows nor the revision may move.
    model.setRequest(request());
    EXPECT_EQ(model.rows().size(), 11u);
    EXPECT_EQ(model.revision(), revision);

    // Going from 60 to 70 mm drops the rows at once. It does not start a new pass by itself, so
    // preparing stays false until prepare is called.
    model.setRequest(request(Monogram::Arrangement::traditional, 70));
    EXPECT_TRUE(model.rows().empty());
    EXPECT_FALSE(model.preparing());
    EXPECT_NE(model.revision(), revision);

    // A pass whose request changed while it ran publishes nothing.
    model.prepare();
    // The job for the traditional arrangement is still in the executor here. When runAll reaches
    // it, its rows no longer match the request and must be discarded.
    model.setRequest(request(Monogram::Arrangement::block, 70));
    executor->runAll();
    EXPECT_TRUE(model.rows().empty());
    EXPECT_FALSE(model.preparing());

    // Two passes: only the later one publishes.
    model.prepare();
    model.prepare();
    executor->runAll();
    // The request is still the block one set above, so its rows start with the frameless block
    // style.
    EXPECT_EQ(ids(model.rows()).front(), "block-none");

    // A cancelled pass publishes nothing and is no longer preparing.
    model.setRequest(request(Monogram::Arrangement::couple, 70));
    model.prepare();
    model.cancel();
    EXPECT_FALSE(model.preparing());
    // Running the executor after cancel shows that a job finishing late cannot bring its rows
    // back.
    executor->runAll();
    EXPECT_TRUE(model.rows().empty());
}

// Holds what a sheet needs to outlive it. Sheets receive plain pointers to the editor and
// settings, so a test must let go of its sheets before the fixture ends; declaring them after the
// fixture does that.
struct SheetFixture {
    QTemporaryDir folder;
    // Members are initialised in declaration order, so the folder must stay above this line for
    // its path to exist.
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<DesignEditorModel> editor;

    explicit SheetFixture(Design start = design({run(1)})) : editor(test::editor(std::move(start))) {}

    // Each call opens a new sheet on the same editor, settings and executor. Calling it twice is
    // how a test sees what one sheet leaves behind for the next.
    std::unique_ptr<MonogramSheetModel> open()
    {
        return std::make_unique<MonogramSheetModel>(editor.get(), settings.get(), executor);
    }
    // The settling pause is over and the pass has finished.
    static void prepared(MonogramSheetModel& sheet, ManualExecutor& jobs)
    {
        // Starts the pass without waiting for the pause. The job is then in the executor's queue,
        // so runAll must come second.
        sheet.prepareNow();
        jobs.runAll();
    }
};

TEST(MonogramSheet, OpensWithTheRememberedOrSelectedFont)
{
    SheetFixture fixture;
    auto first = fixture.open();
    // Nothing is stored and the selection offers no lettering font, so the sheet falls back to the
    // built-in satin font.
    EXPECT_EQ(first->request(), MonogramSheetModel::initialRequest(BuiltInFonts::satinSans()));
    EXPECT_EQ(first->selectedID(), "traditional-none");

    // After a monogram was added its font is remembered; every other field starts afresh.
    const auto runFont = BuiltInFonts::all()[1];
    first->useFont(runFont);
    // This letter must not come back: the second sheet is compared with a plain initial request
    // that differs in its font alone.
    first->editRequest([](Request& r) { r.first = "Q"; });
    SheetFixture::prepared(*first, *fixture.executor);
    ASSERT_TRUE(first->apply()) << first->failure().value_or("");
    auto second = fixture.open();
    EXPECT_EQ(second->request(), MonogramSheetModel::initialRequest(runFont));

    // A selected lettering's own font wins over the remembered one.
    auto lettering = satinLettering(7);
    auto custom = BuiltInFonts::satinSans();
    // Only the name differs from the built-in font, which is enough to tell the lettering's font
    // from both the default and the remembered one.
    custom.name = "Custom";
    lettering.embeddedFont = custom;
    SheetFixture withLettering(design({DesignObject(lettering)}));
    // This fixture has its own settings file, so the remembered font is copied over. Without it
    // the test would not show which of the two sources wins.
    withLettering.settings->setValue(MonogramSheetModel::fontDataKey, fixture.settings->value(MonogramSheetModel::fontDataKey));
    withLettering.editor->setSelectedObjectID(lettering.base.id);
    EXPECT_EQ(withLettering.open()->request().font.name, "Custom");

    // Stored data that does not decode is ignored.
    SheetFixture damaged;
    damaged.settings->setValue(MonogramSheetModel::fontDataKey, QByteArray("{not a font"));
    EXPECT_EQ(damaged.open()->request().font, BuiltInFonts::satinSans());
}

TEST(MonogramSheet, ReactionsToArrangementUseAndEdits)
{
    SheetFixture fixture;
    auto sheet = fixture.open();
    // Changing the arrangement swaps the first part of the style ID and keeps the frame and
    // appliqué parts: traditional-oval becomes block-oval. An ID that belongs to no style falls
    // back to the frameless style. The cases share one sheet, so their order matters: each starts
    // in the arrangement the one before it ended with.
    struct Case {
        const char* from;
        Monogram::Arrangement to;
        const char* expected;
    };
    const Case cases[] = {
        {"traditional-oval", Monogram::Arrangement::block, "block-oval"},
        {"block-square-applique", Monogram::Arrangement::stacked, "stacked-square-applique"},
        {"stacked-scallop", Monogram::Arrangement::single, "single-scallop"},
        {"single-none", Monogram::Arrangement::couple, "couple-none"},
        {"unknown", Monogram::Arrangement::traditional, "traditional-none"},
    };
    for (const auto& c : cases) {
        sheet->select(c.from);
        sheet->editRequest([&](Request& r) { r.arrangement = c.to; });
        EXPECT_EQ(sheet->selectedID(), c.expected) << c.from;
    }
    // A use sets its preset height, replacing one typed by hand.
    sheet->editRequest([](Request& r) { r.heightMM = 120; });
    sheet->editRequest([](Request& r) { r.use = Monogram::Use::cap; });
    // The typed 120 mm gives way to the preset of 45 mm, and the next change of use replaces that
    // with 50 mm.
    EXPECT_EQ(sheet->request().heightMM, 45);
    EXPECT_EQ(MonogramSheetModel::heightText(sheet->request().heightMM), "Height 45 mm");
    sheet->editRequest([](Request& r) { r.use = Monogram::Use::baby; });
    EXPECT_EQ(sheet->request().heightMM, 50);

    // Edits in quick succession lead to one preparation after the pause.
    EXPECT_TRUE(sheet->isWaiting());
    sheet->setInitial(MonogramSheetModel::InitialField::first, "J");
    sheet->setInitial(MonogramSheetModel::InitialField::first, "K");
    // While the pause lasts, no job reaches the executor, however many edits were made. prepareNow
    // then queues a single job for the latest request.
    EXPECT_EQ(fixture.executor->pending(), 0u);
    sheet->prepareNow();
    EXPECT_EQ(fixture.executor->pending(), 1u);
    fixture.executor->runAll();
    EXPECT_EQ(sheet->gallery().rows().size(), 11u);
    EXPECT_EQ(sheet->status().status, Status::none);

    // Fields of each arrangement.
    const auto couple = MonogramSheetModel::initialsFields(Monogram::Arrangement::couple);
    ASSERT_EQ(couple.size(), 3u);
    EXPECT_EQ(couple[1].label, "Shared last");
    EXPECT_EQ(MonogramSheetModel::initialsFields(Monogram::Arrangement::single).size(), 1u);
    // The caption names the frame and appliqué but leaves out the arrangement, here the couple
    // one.
    EXPECT_EQ(MonogramSheetModel::caption({Monogram::Arrangement::couple, Monogram::Frame::circle, true}),
              "Circle appliqué");
    EXPECT_EQ(MonogramSheetModel::caption({}), "No frame");
}

// Climbs the ranks from low to high on one sheet. Each trouble stays in place while the next is
// raised, so every check compares two competing messages. The read-only case at the end uses a
// sheet of its own.
TEST(MonogramSheet, StatusPrecedence)
{
    SheetFixture fixture;
    auto sheet = fixture.open();
    // Nothing prepared yet.
    EXPECT_EQ(sheet->status().status, Status::preparing);
    EXPECT_FALSE(sheet->canApply());
    // A failing row, selected.
    sheet->setInitial(MonogramSheetModel::InitialField::first, "ab");
    SheetFixture::prepared(*sheet, *fixture.executor);
    EXPECT_EQ(sheet->status(),
              (MonogramSheetModel::StatusLine{Status::rowFailure, "Enter one letter for the first initial."}));
    EXPECT_FALSE(sheet->canApply());
    // An import failure is shown over it.
    QTemporaryDir folder;
    const auto big = std::filesystem::path(folder.filePath("big.qmfont").toStdString());
    // The stream is a temporary, closed at the end of this statement, so the whole file is on disk
    // before the import reads it.
    std::ofstream(big) << std::string(2'000'002, ' ');
    const auto before = sheet->request().font;
    sheet->importFont(big);
    EXPECT_EQ(sheet->status(), (MonogramSheetModel::StatusLine{Status::failure, "Font files are limited to 2 MB."}));
    EXPECT_EQ(sheet->request().font, before);
    const auto justOver = std::filesystem::path(folder.filePath("over.qmfont").toStdString());
    // One byte over 2,000,000. A limit counted as 2 × 1024 × 1024 = 2,097,152 bytes would let this
    // file through to the decoder.
    std::ofstream(justOver) << std::string(2'000'001, ' ');
    sheet->importFont(justOver);
    EXPECT_EQ(sheet->failure(), "Font files are limited to 2 MB.");
    // A damaged font file: its sentence is shown and the font stays.
    const std::string whole = encodeFont(BuiltInFonts::runSans());
    const auto damaged = std::filesystem::path(folder.filePath("damaged.qmfont").toStdString());
    // Half of a valid encoding is small enough to pass the size check, so it reaches the decoder
    // and fails there with a different sentence.
    std::ofstream(damaged, std::ios::binary) << whole.substr(0, whole.size() / 2);
    sheet->importFont(damaged);
    EXPECT_EQ(sheet->status().status, Status::failure);
    EXPECT_EQ(sheet->status().text, "The data couldn’t be read because it isn’t in the correct format.");
    EXPECT_EQ(sheet->request().font, before);
    // A changed design outranks both.
    newObjectOperations::addStarter(*fixture.editor, fixture.editor->revision(), newObjectOperations::Starter::run);
    EXPECT_EQ(sheet->status().status, Status::designChanged);
    // A read-only document outranks everything.
    auto readOnly = readOnlyEditor(design({}));
    // Nothing is prepared here either, so readOnly has to win over preparing. The settings pointer
    // is null, which the model accepts.
    MonogramSheetModel readOnlySheet(readOnly.get(), nullptr, fixture.executor);
    EXPECT_EQ(readOnlySheet.status().status, Status::readOnly);
}

TEST(MonogramSheet, ThreeInitialsBecomeOneStepThatSews)
{
    SheetFixture fixture(design({}, 0));
    auto sheet = fixture.open();
    sheet->setInitial(MonogramSheetModel::InitialField::first, "j");
    sheet->setInitial(MonogramSheetModel::InitialField::middle, "M");
    sheet->setInitial(MonogramSheetModel::InitialField::last, "S");
    sheet->select("traditional-circle");
    SheetFixture::prepared(*sheet, *fixture.executor);
    ASSERT_TRUE(sheet->canApply()) << sheet->status().text;
    ASSERT_TRUE(sheet->apply());
    const auto& added = fixture.editor->design();
    // Applying must install the result that was prepared and previewed, not work out a new one.
    EXPECT_EQ(added, sheet->selectedRow()->prepared->result);
    EXPECT_EQ(fixture.editor->undoLabel(), "Add Monogram");
    // The objects and colours go in as one undo step, so the single undo below has to remove both.
    EXPECT_EQ(fixture.editor->undoStack().depth(), 1);
    // What is added is exactly the prepared result, and it sews cleanly.
    const auto faults = sewingFaults(added);
    // Guards the two checks after it, since a design without stitches would have no faults either.
    EXPECT_GT(faults.stitches, 100u);
    EXPECT_EQ(faults.shortStitches, 0u) << faults.where;
    EXPECT_EQ(faults.untrimmedJumps, 0u) << faults.where;
    fixture.editor->undo();
    EXPECT_TRUE(fixture.editor->design().objects.empty());
    EXPECT_TRUE(fixture.editor->design().colors.empty());
    // Undone, the design is the one the sheet opened on again; another edit makes it stale.
    EXPECT_NE(sheet->status().status, Status::designChanged);
    // The sheet's prepared rows belong to the design it opened on, so after this edit apply must
    // refuse and return false.
    newObjectOperations::addStarter(*fixture.editor, fixture.editor->revision(), newObjectOperations::Starter::run);
    EXPECT_FALSE(sheet->apply());
    EXPECT_EQ(sheet->status().status, Status::designChanged);
}

TEST(MonogramSheet, ClosingDropsThePassUnderWay)
{
    SheetFixture fixture;
    auto sheet = fixture.open();
    sheet->prepareNow();
    sheet->start();
    sheet->prepareNow();
    // The pass is queued and has not run, so close meets it unfinished.
    EXPECT_TRUE(sheet->gallery().preparing());
    sheet->close();
    // Lets the leftover job run after closing. It must publish nothing, and no settling pause may
    // remain that could start another pass.
    fixture.executor->runAll();
    EXPECT_TRUE(sheet->gallery().rows().empty());
    EXPECT_FALSE(sheet->gallery().preparing());
    EXPECT_FALSE(sheet->isWaiting());
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// Builds one preview path from its points. The frame flag makes no difference to the bounds: the
// tall case mixes both kinds.
MonogramPreparation::PreviewPath path(std::vector<FPoint> points, bool frame = false)
{
    return {Polyline{std::move(points), false}, frame};
}

TEST(MonogramPreview, FitMapping)
{
    using Fit = MonogramSheetModel::PreviewFit;
    // An empty expected value means that no mapping exists for the paths.
    struct Case {
        const char* name;
        std::vector<MonogramPreparation::PreviewPath> paths;
        std::optional<Fit> expected;
    };
    // In the tall case the bounds run from (-10, -20) to (10, 30), so 20 × 50 mm: the scale is
    // min(102 / 20, 102 / 50) = 2.04 and the centre (0, 5). The stray point widens the bounds to
    // 100 × 10, giving 102 / 100 = 1.02 around (50, 5). Bounds with no width or no height give no
    // fit, as do paths without points.
    const Case cases[] = {
        // 60 × 30 mm in 110 × 110: scale min(102 / 60, 102 / 30) = 1.7, centred.
        {"wide", {path({{0, 0}, {60, 30}})}, Fit{1.7, 30, 15}},
        {"tall", {path({{-10, -20}}), path({{10, 30}}, true)}, Fit{102.0 / 50, 0, 5}},
        // A lone far point counts for the bounds though it is not drawn.
        {"stray point", {path({{0, 0}, {10, 10}}), path({{100, 10}})}, Fit{1.02, 50, 5}},
        {"empty", {}, std::nullopt},
        {"no points", {path({}), path({})}, std::nullopt},
        {"vertical line", {path({{5, 0}, {5, 40}})}, std::nullopt},
        {"horizontal line", {path({{0, 5}, {40, 5}})}, std::nullopt},
    };
    for (const auto& c : cases) {
        const auto fit = MonogramSheetModel::previewFit(c.paths, 110, 110);
        // Settles whether a fit exists before either optional is read below.
        ASSERT_EQ(fit.has_value(), c.expected.has_value()) << c.name;
        if (!fit)
            continue;
        // The scale comes from a division, so it gets a small tolerance; the centres are compared
        // to within a few rounding steps.
        EXPECT_NEAR(fit->scale, c.expected->scale, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(fit->cx, c.expected->cx) << c.name;
        EXPECT_DOUBLE_EQ(fit->cy, c.expected->cy) << c.name;
    }
}

} // namespace
} // namespace qm
