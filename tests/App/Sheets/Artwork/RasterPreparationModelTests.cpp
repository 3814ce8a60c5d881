/*
 * Drives the artwork preparation sheet from a pending picture to new objects in the design.
 * Loading or changing settings hands a job to a ManualExecutor, which holds it until the test runs
 * it, so the state between request and result can be checked. A request ID tells whether a change
 * started preparation again. The model shares one editor with the test: it reads the pending
 * picture from the editor's screen model, compares the design with the one it saw, and creates
 * objects through it. Loading comes first, then draining, then creating.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include <QImage>
#include <QTest>

#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Artwork/RasterPreparationModel.h"
#include "Engine/Editing/DesignCommand.h"
#include "tests/App/Editor/EditorTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"
#include "tests/App/Sheets/Kit/SheetTestSupport.h"

namespace qm {
namespace {

using namespace test;
using Phase = RasterPreparationModel::Phase;

// Runs every job the model handed over, delivering each result.
void drainJobs(ManualExecutor& executor)
{
    // The count is read again before each job, so work queued while an earlier result is delivered
    // is run as well.
    while (executor.pending() > 0)
        executor.runOne();
}

// The model holds a plain pointer to the editor, so it is declared last: members are destroyed in
// reverse order, and the model goes before the editor it points to.
struct RasterFixture {
    std::shared_ptr<ManualExecutor> executor = std::make_shared<ManualExecutor>();
    std::unique_ptr<DesignEditorModel> editor = test::editor(design({run(1)}));
    std::unique_ptr<RasterPreparationModel> model;

    RasterFixture()
    {
        // Leaving a picture pending does not load it. The model stays empty until a test calls
        // loadPendingRaster, which lets the empty state be checked first.
        EditorScreenModel::of(*editor).setPendingRaster(EditorScreenModel::PendingRaster{"blocks.png", blocksPicture()});
        model = std::make_unique<RasterPreparationModel>(editor.get(), executor);
    }
};

TEST(RasterPreparationCycle, StatesFromEmptyToPrepared)
{
    RasterFixture f;
    EXPECT_EQ(f.model->phase(), Phase::empty);
    EXPECT_EQ(f.model->name(), "No artwork selected");
    EXPECT_FALSE(f.model->canCreate());
    EXPECT_FALSE(f.model->message());

    f.model->loadPendingRaster();
    EXPECT_EQ(f.model->name(), "blocks.png");
    // The job is still waiting in the executor here, so the preparing state can be seen without a
    // race.
    EXPECT_EQ(f.model->phase(), Phase::preparing);
    EXPECT_TRUE(f.model->busy());
    EXPECT_FALSE(f.model->canCreate());

    drainJobs(*f.executor);
    EXPECT_EQ(f.model->phase(), Phase::prepared);
    ASSERT_TRUE(f.model->result());
    EXPECT_EQ(f.model->preview().size(), QSize(40, 30));
    EXPECT_GE(f.model->result()->regions.size(), 2u);
    EXPECT_TRUE(f.model->canCreate());

    // Loading again while a source is there reloads nothing.
    const auto request = f.model->requestID();
    f.model->loadPendingRaster();
    // An unchanged ID means that no new request was started; a second preparation of the same
    // picture would have raised it.
    EXPECT_EQ(f.model->requestID(), request);

    // Photo mode plans again from the same bytes and drops the colour result.
    f.model->setPhotoMode(true);
    // The colour result goes as soon as the mode changes, before the photo job has run, so the two
    // modes never show each other's outcome here.
    EXPECT_FALSE(f.model->result());
    EXPECT_EQ(f.model->phase(), Phase::preparing);
    drainJobs(*f.executor);
    EXPECT_EQ(f.model->phase(), Phase::prepared);
    ASSERT_TRUE(f.model->photo());
    // In photo mode the preview follows the width of the photo plan, so it is compared with the
    // plan and not with the 40 pixels of the colour preview.
    EXPECT_EQ(f.model->preview().width(), f.model->photo()->width);
}

TEST(RasterPreparationCycle, OnlyTheCurrentRequestLands)
{
    RasterFixture f;
    f.model->loadPendingRaster();
    const auto first = f.model->requestID();
    auto settings = f.model->settings();
    settings.colorCount = 2;
    // The request from loading has not run yet, so two are now waiting. Draining works through
    // both, and a palette of at most two colours shows that the later settings are the ones that
    // landed.
    f.model->setSettings(settings);
    EXPECT_GT(f.model->requestID(), first);
    drainJobs(*f.executor);
    ASSERT_TRUE(f.model->result());
    EXPECT_LE(f.model->result()->palette.size(), 2u);

    // Taken off screen while a request runs: its outcome is dropped.
    settings.colorCount = 3;
    f.model->setSettings(settings);
    f.model->stopPreparation();
    drainJobs(*f.executor);
    // The two-colour result from before must not come back either: stopping leaves the sheet with
    // no result at all.
    EXPECT_FALSE(f.model->result());
    EXPECT_FALSE(f.model->busy());

    // A superseded request that finished anyway changes nothing.
    f.model->schedulePreparation();
    // The order matters: the first job finishes, the second schedule supersedes it, and only then
    // does processEvents give the old outcome its chance to arrive. The sheet must still be busy
    // afterwards, waiting for the second job.
    f.executor->runNext();
    f.model->schedulePreparation();
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.model->busy());
    EXPECT_FALSE(f.model->result());
    drainJobs(*f.executor);
    EXPECT_TRUE(f.model->result());
}

TEST(RasterPreparationCycle, WhatRerunsPreparation)
{
    RasterFixture f;
    f.model->loadPendingRaster();
    drainJobs(*f.executor);
    // The rows share one model and run in order, so each starts from the state the rows above left
    // behind.
    struct Case {
        const char* name;
        std::function<void(RasterPreparationModel&)> change;
        bool reruns;
    };
    // Width and angle appear twice because the mode decides their effect: in colour mode they
    // leave the prepared regions alone, while after the photo mode row they start a new plan. The
    // values differ each time (60 then 80, 30 then 10), so the later calls are real changes.
    const Case cases[] = {
        {"width in colour mode", [](auto& m) { m.setWidthMM(60); }, false},
        {"angle in colour mode", [](auto& m) { m.setAngle(30); }, false},
        {"contour", [](auto& m) { m.setContour(true); }, false},
        {"smoothing", [](auto& m) { m.setSmoothing(1.5); }, false},
        {"auto angle", [](auto& m) { m.setAutoAngle(false); }, false},
        {"satin strips", [](auto& m) { m.setSatinNarrow(false); }, false},
        {"merge off", [](auto& m) { m.setMergeSimilar(false); }, true},
        {"palette lock", [](auto& m) { m.setLockPalette(true); }, true},
        {"photo mode", [](auto& m) { m.setPhotoMode(true); }, true},
        {"width in photo mode", [](auto& m) { m.setWidthMM(80); }, true},
        {"angle in photo mode", [](auto& m) { m.setAngle(10); }, true},
        {"fabric", [](auto& m) { m.setFabricIndex(1); }, true},
    };
    for (const auto& c : cases) {
        const auto request = f.model->requestID();
        c.change(*f.model);
        EXPECT_EQ(f.model->requestID() != request, c.reruns) << c.name;
        // Draining ends this row's request before the next ID is read, so no row inherits a
        // running job.
        drainJobs(*f.executor);
    }
    EXPECT_EQ(f.model->fabricIndex(), 1);
    // Switching merging off in the seventh row is stored as zero in both settings, and the later
    // mode and fabric changes leave them so.
    EXPECT_EQ(f.model->settings().mergeSimilarDeltaE, 0);
    EXPECT_EQ(f.model->settings().foldEdgeShadesAbove, 0);
}

TEST(RasterPreparationInput, Check)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An empty message means the input is accepted; otherwise the sentence must match exactly.
    struct Case {
        const char* name;
        bool photo;
        double width;
        double angle;
        std::optional<std::string> message;
    };
    // The mode sets the width limits: 5 mm lies within 0.1 to 1,000 for colour but under the photo
    // minimum of 10. The upper photo limit of 400 is itself allowed.
    const Case cases[] = {
        {"colour defaults", false, 100, 45, std::nullopt},
        {"colour width low", false, 0.05, 45, "Enter an artwork width from 0.1 to 1,000 mm."},
        {"colour width 5 is fine", false, 5, 45, std::nullopt},
        {"colour width high", false, 1000.5, 45, "Enter an artwork width from 0.1 to 1,000 mm."},
        {"colour width not a number", false, nan, 45, "Enter an artwork width from 0.1 to 1,000 mm."},
        {"colour angle 360", false, 100, 360, std::nullopt},
        {"colour angle -360", false, 100, -360, std::nullopt},
        // Beyond a full turn passes the check; Create Fills then refuses it.
        {"colour angle 400", false, 100, 400, std::nullopt},
        {"colour angle -361", false, 100, -361, std::nullopt},
        {"colour angle not a number", false, 100, nan, "Enter a finite row angle in degrees."},
        {"photo width 5", true, 5, 45, "Enter a photo width from 10 to 400 mm."},
        {"photo width 400", true, 400, 45, std::nullopt},
        {"photo angle infinite", true, 50, std::numeric_limits<double>::infinity(),
         "Enter a finite row angle in degrees."},
    };
    for (const auto& c : cases) {
        // A fresh sheet for each row keeps a refused value or a mode from reaching the next one.
        RasterFixture f;
        f.model->loadPendingRaster();
        f.model->setPhotoMode(c.photo);
        f.model->setWidthMM(c.width);
        f.model->setAngle(c.angle);
        drainJobs(*f.executor);
        EXPECT_EQ(f.model->validationMessage(), c.message) << c.name;
        EXPECT_EQ(f.model->message(), c.message) << c.name;
        EXPECT_EQ(f.model->canCreate(), !c.message) << c.name;
        // Colour mode still prepares regions under a message; photo mode plans nothing.
        if (c.photo && c.message) {
            EXPECT_EQ(f.model->phase(), Phase::blocked) << c.name;
            EXPECT_FALSE(f.model->busy()) << c.name;
        } else {
            EXPECT_EQ(f.model->phase(), Phase::prepared) << c.name;
        }
    }

    // A design changed elsewhere blocks both create buttons; the preview stays.
    RasterFixture f;
    f.model->loadPendingRaster();
    drainJobs(*f.executor);
    // The edit goes through the editor and not the sheet, so the sheet has to notice by itself
    // that the design is no longer the one it opened on.
    f.editor->perform(DesignCommand::SetPalette{{ColorStop{RGB(1, 2, 3), std::string("Edited")}}}, "Palette");
    EXPECT_EQ(f.model->validationMessage(), "The design changed. Close and reopen artwork preparation.");
    EXPECT_FALSE(f.model->canCreate());
    EXPECT_FALSE(f.model->preview().isNull());
}

TEST(RasterPreparationCreate, FillsAndPhotoAreOneStepAndRefusalsAreTheirOwn)
{
    RasterFixture f;
    f.model->loadPendingRaster();
    drainJobs(*f.executor);
    // No draining is needed after this: in colour mode a new width keeps the prepared regions.
    f.model->setWidthMM(40);
    bool closed = false;
    QObject::connect(f.model.get(), &RasterPreparationModel::closeRequested, [&] { closed = true; });
    f.model->createFills();
    // Creating is switched off as soon as it starts, so a second click cannot begin another.
    EXPECT_FALSE(f.model->canCreate());
    // The wait runs the event loop until the sheet asks to close, for at most 60,000 ms; on
    // failure the model's error is printed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000)) << f.model->error().value_or("");
    EXPECT_EQ(f.editor->undoLabel(), "Digitize Artwork");
    EXPECT_GT(f.editor->design().objects.size(), 1u);
    // A successful create uses up the pending picture, which is why it has to be set again for the
    // second sheet.
    EXPECT_FALSE(EditorScreenModel::of(*f.editor).pendingRaster());

    // A second sheet over a design that moves on: the refusal is the create's own sentence,
    // not the error an earlier operation left in the editor.
    EditorScreenModel::of(*f.editor).setPendingRaster(EditorScreenModel::PendingRaster{"blocks.png", blocksPicture()});
    RasterPreparationModel photo(f.editor.get(), f.executor);
    photo.loadPendingRaster();
    photo.setPhotoMode(true);
    photo.setWidthMM(30);
    drainJobs(*f.executor);
    ASSERT_TRUE(photo.photo()) << photo.error().value_or("");
    // The design moves on while the stitches are checked.
    f.editor->setError(std::string("An earlier failure."));
    photo.createPhotoStitches();
    EXPECT_TRUE(photo.creating());
    EXPECT_FALSE(photo.canCreate());
    // Undo takes the fills back out while the check is running, so the stitches would land in a
    // design other than the one they were made for.
    f.editor->undo();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !photo.creating(); }, 60000));
    EXPECT_EQ(photo.error(), "The design changed. Reopen raster preparation.");
    // The undone fills can still be redone, so the refused create put no step of its own in their
    // place.
    EXPECT_EQ(f.editor->redoLabel(), "Digitize Artwork");
    // A create is refused before it starts while the design differs from the one the sheet saw.
    photo.createPhotoStitches();
    EXPECT_FALSE(photo.creating());
    EXPECT_FALSE(photo.canCreate());
}

// The menu opens the sheet on a read-only document too: it prepares and previews the picture
// but never offers to create, and a create reached anyway changes nothing.
TEST(RasterPreparationCreate, ReadOnlyPreviewsButNeverCreates)
{
    auto executor = std::make_shared<ManualExecutor>();
    auto editor = readOnlyEditor(design({run(1)}));
    EditorScreenModel::of(*editor).setPendingRaster(EditorScreenModel::PendingRaster{"blocks.png", blocksPicture()});
    RasterPreparationModel model(editor.get(), executor);
    model.loadPendingRaster();
    drainJobs(*executor);
    EXPECT_EQ(model.phase(), Phase::prepared);
    EXPECT_TRUE(model.result());
    EXPECT_FALSE(model.canCreate());
    // This calls create directly although canCreate is false, so the refusal must come from the
    // model and not from a disabled button.
    model.createFills();
    drainJobs(*executor);
    EXPECT_FALSE(model.creating());
    EXPECT_EQ(editor->design().objects.size(), 1u);
    EXPECT_FALSE(editor->undoLabel());
}

TEST(RasterPreparationPreview, Image)
{
    // Colours are read row by row: index 1 lands at x 1, y 0 and index 2 at x 0, y 1. A missing
    // colour becomes a fully transparent pixel.
    const std::vector<std::optional<RGB>> colors{RGB(10, 20, 30), std::nullopt, RGB(200, 100, 0), RGB(1, 2, 3)};
    const auto image = RasterPreparationModel::makePreviewImage(colors, 2, 2);
    ASSERT_EQ(image.size(), QSize(2, 2));
    EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30, 255));
    EXPECT_EQ(image.pixelColor(1, 0).alpha(), 0);
    EXPECT_EQ(image.pixelColor(0, 1), QColor(200, 100, 0, 255));
    // Four colours cannot fill 3 × 2 = 6 pixels, so the result is a null image and not a partly
    // filled one.
    EXPECT_TRUE(RasterPreparationModel::makePreviewImage(colors, 3, 2).isNull());
    EXPECT_TRUE(RasterPreparationModel::makePreviewImage(colors, 0, 4).isNull());
    // Here the count does match, as -1 × 0 = 0 and there are no colours, so the null image comes
    // from the dimensions themselves.
    EXPECT_TRUE(RasterPreparationModel::makePreviewImage({}, -1, 0).isNull());
}

} // namespace
} // namespace qm
