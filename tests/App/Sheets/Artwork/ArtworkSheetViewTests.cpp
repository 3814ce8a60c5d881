// The artwork sheets driven as a user would: a picture imported and placed, prepared as fills
// and as photo stitches, dragged and turned on the canvas, and an appliqué traced over it;
// each one undo step. Screenshots go to QUILLMARSH_SCREENSHOT_DIR when it is set.

#include <gtest/gtest.h>

#include <cmath>

#include <map>
#include <memory>
#include <string>

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>

#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/RasterOperations.h"
#include "App/Kit/DialogService.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Kit/Appearance.h"
#include "App/Sheets/Artwork/AssistedTraceModel.h"
#include "App/Sheets/Artwork/RasterPreparationModel.h"
#include "App/Sheets/Artwork/Views/ArtworkPanel.h"
#include "App/Sheets/Artwork/Views/ArtworkTransformSheet.h"
#include "App/Sheets/Artwork/Views/AssistedTraceSheet.h"
#include "App/Sheets/Artwork/Views/RasterPreparationSheet.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Engine/Editing/DesignCommand.h"
#include "Engine/Editing/UndoStack.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/AppScreenshot.h"
#include "tests/App/Canvas/CanvasTestSupport.h"
#include "tests/App/Kit/ManualExecutor.h"

namespace qm {
namespace {

using namespace test;

// A photograph-like picture: a sky fading to the horizon, a shaded ball, a hill and a tree.
QImage photoPicture()
{
    // The gradients supply the continuous shading that photo mode is tried on. The 4:3 size
    // matters elsewhere: a 100 mm wide import has to come out 75 mm high, and the trace test aims
    // at the tree crown by its position in mm.
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // The gradient ends at y = 150, and its last colour carries on below that, so the fill leaves
    // no pixel of the new image unset.
    QLinearGradient sky(0, 0, 0, 150);
    sky.setColorAt(0, QColor(40, 90, 170));
    sky.setColorAt(1, QColor(190, 215, 240));
    p.fillRect(image.rect(), sky);
    QRadialGradient ball(QPointF(205, 75), 55, QPointF(185, 55));
    ball.setColorAt(0, QColor(255, 240, 180));
    ball.setColorAt(0.6, QColor(240, 150, 40));
    ball.setColorAt(1, QColor(150, 60, 20));
    p.setPen(Qt::NoPen);
    p.setBrush(ball);
    p.drawEllipse(QPointF(205, 75), 48, 48);
    QLinearGradient hill(0, 140, 0, 240);
    hill.setColorAt(0, QColor(90, 160, 60));
    hill.setColorAt(1, QColor(30, 70, 25));
    QPainterPath ground;
    ground.moveTo(0, 160);
    ground.cubicTo(90, 120, 200, 190, 320, 150);
    ground.lineTo(320, 240);
    ground.lineTo(0, 240);
    p.fillPath(ground, hill);
    p.setBrush(QColor(90, 55, 30));
    p.drawRect(60, 110, 12, 60);
    QRadialGradient crown(QPointF(66, 95), 40);
    crown.setColorAt(0, QColor(70, 140, 50));
    crown.setColorAt(1, QColor(20, 70, 20));
    p.setBrush(crown);
    p.drawEllipse(QPointF(66, 95), 36, 32);
    return image;
}

// A flat logo: a ring (with its hole) around a bold letter and a bar, on transparent ground.
QImage logoPicture()
{
    QImage image(240, 240, QImage::Format_RGBA8888);
    // A new QImage holds undefined pixels, so it has to be cleared before anything is painted with
    // smoothed edges.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath ring;
    // Both ellipses go into one path. Under the default odd-even rule the inner one is a hole,
    // which leaves a band between radius 80 and radius 110.
    ring.addEllipse(QPointF(120, 120), 110, 110);
    ring.addEllipse(QPointF(120, 120), 80, 80);
    p.fillPath(ring, QColor(20, 60, 160));
    QFont font("DejaVu Sans", 90, QFont::Black);
    QPainterPath letter;
    // The point is the left end of the text's baseline, not its top corner. As a path, the letter
    // is filled like the other shapes.
    letter.addText(QPointF(82, 150), font, "Q");
    p.fillPath(letter, QColor(200, 30, 40));
    p.fillRect(QRectF(70, 170, 100, 14), QColor(240, 170, 20));
    return image;
}

// The suffix of the name selects the file format. The file lives inside the temporary folder, so
// that folder has to outlive whatever reads the returned path. A failed save fails the test but
// still returns the path.
std::filesystem::path savedPicture(const QTemporaryDir& folder, const QImage& image, const char* name)
{
    const auto path = folder.filePath(name);
    EXPECT_TRUE(image.save(path));
    return path.toStdString();
}

void shootArtworkSheet(QWidget& widget, const QString& name)
{
    EXPECT_TRUE(test::screenshot(&widget, name)) << name.toStdString();
}

// The source picture beside the stitches the design now holds, written as one picture.
void shootStitchesBeside(const DesignEditorModel& editor, const QImage& source, const QString& name)
{
    const auto folder = qEnvironmentVariable("QUILLMARSH_SCREENSHOT_DIR");
    // A failed ASSERT returns from this helper only; the calling test is marked as failed and
    // carries on.
    ASSERT_TRUE(editor.scene());
    const QImage stitches = CPUStitchRenderer().render(*editor.scene(), QSizeF(480, 480));
    QImage side(960, 480, QImage::Format_ARGB32_Premultiplied);
    side.fill(Qt::white);
    QPainter p(&side);
    // The source is fitted into a 460 pixel box with a 10 pixel margin and centred there. The 320
    // by 240 photo becomes 460 by 345, so it starts at y = 10 + 115 / 2 = 67.5.
    const QImage shown = source.scaled(460, 460, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    p.drawImage(QPointF(10 + (460 - shown.width()) / 2.0, 10 + (460 - shown.height()) / 2.0), shown);
    p.drawImage(QPointF(480, 0), stitches);
    // Painting has to end before the image is saved.
    p.end();
    // Without the variable the picture is still rendered and composed, only not written, so the
    // renderer is exercised on an ordinary run too.
    if (!folder.isEmpty()) {
        QDir().mkpath(folder);
        side.save(QDir(folder).filePath(name + ".png"));
    }
}

// Types a number into a field as a user would and commits it with `key`.
void typeNumber(QLineEdit* field, const QString& text, Qt::Key key = Qt::Key_Return)
{
    // ASSERT needs a function that returns void, which is why the helper reports nothing back to
    // its caller.
    ASSERT_NE(field, nullptr);
    field->setFocus();
    // Selecting the old text makes the first key replace it; otherwise the digits would be added
    // to the number already there.
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, key);
}

// Waits with the event loop running, so queued results can arrive. Returns false if regeneration
// is still going on after 60 seconds, so callers have to check the result.
bool stitchesSettled(DesignEditorModel& editor)
{
    return QTest::qWaitFor([&] { return !editor.isRegenerating(); }, 60000);
}

// The palette belongs to the whole application. Restoring it in a destructor also covers a test
// that an ASSERT leaves early, so a dark pass can't leak into later tests.
struct ThemeRestore {
    ~ThemeRestore() { QApplication::setPalette(lightPalette()); }
};

// Each theme gets a fresh editor. The logo goes through the fills sheet first, then the photo goes
// through a second sheet on the same design, so the undo check at the end can tell the two steps
// apart by object count.
TEST(ArtworkSheets, PrepareAPictureAsFillsAndAsPhotoStitches)
{
    QTemporaryDir folder;
    ThemeRestore themes;
    const auto picture = photoPicture();
    const auto logoImage = logoPicture();
    const auto logoFile = savedPicture(folder, logoImage, "logo.png");
    const auto photoFile = savedPicture(folder, picture, "photo.png");

    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        const QString theme = dark ? "dark" : "light";
        auto editor = test::editor(design({}));
        auto dialogs = std::make_shared<ScriptedDialogService>();
        // The answer has to be scripted before the click, because the button asks the dialog
        // service for a file.
        dialogs->answerOpen({logoFile});
        auto* sheet = RasterPreparationSheet::make(*editor, dialogs, nullptr);
        sheet->show();
        EXPECT_EQ(sheet->findChild<QPushButton*>("createRasterObjects")->isEnabled(), false);
        // The empty placeholder: its symbol, title and description.
        auto* symbol = sheet->findChild<QLabel*>("rasterPlaceholderSymbol");
        ASSERT_NE(symbol, nullptr);
        // isVisible is true only if the whole chain of parents is shown, so this check depends on
        // the show() above.
        EXPECT_TRUE(symbol->isVisible());
        EXPECT_EQ(symbol->property("symbol").toString(), "photo");
        EXPECT_FALSE(symbol->pixmap().isNull());
        shootArtworkSheet(*sheet, "raster-empty-" + theme);
        QTest::mouseClick(sheet->findChild<QPushButton*>("chooseArtwork"), Qt::LeftButton);
        auto* model = sheet->model();
        // While it prepares, the working words show and the preview column is drawn at half
        // opacity.
        if (model->busy()) {
            // This state is brief, so it is examined straight after the click and before any call
            // that runs the event loop. Waiting first would let the preparation finish.
            auto* working = sheet->findChild<QLabel*>("rasterWorking");
            ASSERT_NE(working, nullptr);
            EXPECT_TRUE(working->isVisible());
            EXPECT_EQ(working->text(), "Preparing regions…");
            // The fade is an effect on the parent widget, so the working words and everything else
            // in that column dim together. A missing effect makes the cast null, which the ASSERT
            // below catches before it is used.
            auto* faded = qobject_cast<QGraphicsOpacityEffect*>(working->parentWidget()->graphicsEffect());
            ASSERT_NE(faded, nullptr);
            EXPECT_DOUBLE_EQ(faded->opacity(), 0.5);
            EXPECT_FALSE(symbol->isVisible());
        } else {
            ADD_FAILURE() << "the preparation ended before the sheet could be looked at";
        }
        // The wait is bounded at 60 seconds, and a failure prints the model's own message as the
        // reason.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->phase() == RasterPreparationModel::Phase::prepared; }, 60000))
            << model->message().value_or("");
        auto* create = sheet->findChild<QPushButton*>("createRasterObjects");
        EXPECT_EQ(create->text(), "Create Fills");
        EXPECT_TRUE(create->isEnabled());
        shootArtworkSheet(*sheet, "raster-fills-" + theme);

        // A row angle beyond a full turn passes the input check; Create Fills then fails with the
        // editor's sentence and the sheet stays open with its result.
        auto* angle = sheet->findChild<QLineEdit*>();
        // The field is picked by its accessible name, because the sheet holds several line edits
        // and the first one found need not be the angle.
        for (auto* field : sheet->findChildren<QLineEdit*>())
            if (field->accessibleName() == "Raster fill angle in degrees")
                angle = field;
        // The automatic angle is switched off first, so that the typed number is the one used for
        // the fills.
        model->setAutoAngle(false);
        typeNumber(angle, "400");
        ASSERT_TRUE(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        // The refusal arrives later than the click, so the test waits for the error to appear
        // instead of reading it at once.
        ASSERT_TRUE(QTest::qWaitFor([&] { return model->error().has_value(); }, 60000));
        EXPECT_TRUE(sheet->isVisible());
        EXPECT_EQ(*model->error(), rasterOperations::fillsStaleRefusal);
        // The same sentence has to reach the visible label, not just the model.
        EXPECT_EQ(sheet->findChild<QLabel*>("rasterPreparationError")->text().toStdString(),
                  rasterOperations::fillsStaleRefusal);
        // The same sheet is used again after the failure. A valid angle and a new width have to be
        // enough for the second attempt, without choosing the picture again.
        typeNumber(angle, "30", Qt::Key_Tab);
        model->setWidthMM(60);
        ASSERT_TRUE(create->isEnabled());
        QTest::mouseClick(create, Qt::LeftButton);
        // Success is seen by the sheet closing itself. If it stays open, the model's error is
        // printed.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !sheet->isVisible(); }, 60000)) << model->error().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Digitize Artwork");
        // Kept as the baseline for the undo check after the photo step. The logo has three
        // separate shapes, the ring, the letter and the bar, hence more than two objects.
        const auto fills = editor->design().objects.size();
        EXPECT_GT(fills, 2u);
        // The stitches are regenerated in the background. The picture below would show an
        // unfinished scene without this wait.
        ASSERT_TRUE(stitchesSettled(*editor));
        if (!dark)
            shootStitchesBeside(*editor, logoImage, "stitches-logo");

        // The photo as shaded layers: one more step.
        EditorScreenModel::of(*editor).setPendingRaster(EditorScreenModel::PendingRaster{"photo.png", Bytes()});
        {
            QFile file(QString::fromStdString(photoFile.string()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const auto bytes = file.readAll();
            // The pending picture stands in for the file dialog: no file is chosen in the second
            // sheet, which takes its bytes from the editor's screen model. It therefore has to be
            // set before the sheet is made.
            EditorScreenModel::of(*editor).setPendingRaster(EditorScreenModel::PendingRaster{"photo.png", Bytes(bytes.begin(), bytes.end())});
        }
        auto* photoSheet = RasterPreparationSheet::make(*editor, dialogs, nullptr);
        photoSheet->show();
        // The mode and the width are both set before the wait, so that the prepared result belongs
        // to these settings.
        QTest::mouseClick(photoSheet->findChild<QPushButton*>("photoMode"), Qt::LeftButton);
        auto* photoModel = photoSheet->model();
        photoModel->setWidthMM(80);
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return photoModel->phase() == RasterPreparationModel::Phase::prepared; }, 60000))
            << photoModel->message().value_or("");
        auto* createPhoto = photoSheet->findChild<QPushButton*>("createRasterObjects");
        EXPECT_EQ(createPhoto->text(), "Create Photo Stitches");
        shootArtworkSheet(*photoSheet, "raster-photo-" + theme);
        QTest::mouseClick(createPhoto, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !photoSheet->isVisible(); }, 60000))
            << photoModel->error().value_or("");
        EXPECT_EQ(editor->undoLabel(), "Photo Fills");
        // The pending picture must be used up, or the next sheet opened would start with it again.
        EXPECT_FALSE(EditorScreenModel::of(*editor).pendingRaster());
        // One undo has to bring the count back to exactly the fills, which shows that all the
        // photo layers were recorded as one step and that the earlier step was left alone.
        editor->undo();
        EXPECT_EQ(editor->design().objects.size(), fills);
        if (!dark) {
            editor->redo();
            editor->undo();
            // The photo on its own beside its source.
            auto alone = test::editor(design({}));
            QFile file(QString::fromStdString(photoFile.string()));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const auto bytes = file.readAll();
            EditorScreenModel::of(*alone).setPendingRaster(EditorScreenModel::PendingRaster{"photo.png", Bytes(bytes.begin(), bytes.end())});
            // This time the model is driven without a sheet. The order is the one a sheet's user
            // follows: load, choose the mode, set the width, wait for the plan, create.
            RasterPreparationModel plan(alone.get());
            plan.loadPendingRaster();
            plan.setPhotoMode(true);
            plan.setWidthMM(80);
            ASSERT_TRUE(QTest::qWaitFor([&] { return plan.photo().has_value(); }, 60000)) << plan.message().value_or("");
            bool closed = false;
            // Connected before the creation starts, so the signal can't be missed. Nothing closes
            // here, because there is no sheet; the flag only marks the end.
            QObject::connect(&plan, &RasterPreparationModel::closeRequested, [&] { closed = true; });
            plan.createPhotoStitches();
            ASSERT_TRUE(QTest::qWaitFor([&] { return closed; }, 60000));
            ASSERT_TRUE(stitchesSettled(*alone));
            shootStitchesBeside(*alone, picture, "stitches-photo");
        }
        // Both sheets were made without a parent, so the test deletes them, and does so while the
        // editor they were given still exists.
        delete sheet;
        delete photoSheet;
    }
}

// The edge-smoothing slider tells a screen reader its value in plain C notation, whatever the
// locale the label beside it uses.
TEST(ArtworkSheets, EdgeSmoothingSliderSpeaksItsValue)
{
    struct GermanLocale {
        // The member is initialised before the constructor's body runs, so it holds the default
        // locale from before the switch to German.
        QLocale before;
        GermanLocale() { QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany)); }
        ~GermanLocale() { QLocale::setDefault(before); }
    } german;
    auto editor = test::editor(design({}));
    // Built after the locale switch, so that the label's first text is already formatted the
    // German way.
    std::unique_ptr<RasterPreparationSheet> sheet(
        RasterPreparationSheet::make(*editor, std::make_shared<ScriptedDialogService>(), nullptr));
    auto* slider = sheet->findChild<QSlider*>("edgeSmoothing");
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(slider->accessibleName(), "Edge smoothing in pixels");
    // Finds the value label by its ending, since it has no name to look up here. The search runs
    // anew on each call, and an empty string means that no such label exists.
    const auto shownValue = [&] {
        for (auto* label : sheet->findChildren<QLabel*>())
            if (label->text().endsWith(" px"))
                return label->text().toStdString();
        return std::string();
    };
    // The starting value shows the split: six decimals and a point for the screen reader, a
    // decimal comma and no trailing zeros for the eye.
    EXPECT_EQ(slider->accessibleDescription().toStdString(), "0.750000 pixels");
    EXPECT_EQ(shownValue(), "0,75 px");
    struct Case {
        int step;
        std::string spoken;
        std::string shown;
    };
    // One step of the slider is a quarter of a pixel: step 5 gives 5 * 0.25 = 1.25. Both ends are
    // tried as well, 0 and the maximum of 2 pixels.
    for (const auto& c : {Case{slider->maximum(), "2.000000 pixels", "2 px"}, Case{0, "0.000000 pixels", "0 px"},
                          Case{5, "1.250000 pixels", "1,25 px"}}) {
        slider->setValue(c.step);
        EXPECT_EQ(slider->accessibleDescription().toStdString(), c.spoken) << c.step;
        EXPECT_EQ(shownValue(), c.shown) << c.step;
    }
    // Relies on the case order above: step 5 comes last, so the model has to hold 1.25.
    EXPECT_DOUBLE_EQ(sheet->model()->smoothing(), 1.25);
}

TEST(ArtworkSheets, ImportPlaceAndRotateFromThePanel)
{
    QTemporaryDir folder;
    ThemeRestore themes;
    const auto file = savedPicture(folder, photoPicture(), "photo.png");
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        const QString theme = dark ? "dark" : "light";
        auto editor = test::editor(design({}));
        auto dialogs = std::make_shared<ScriptedDialogService>();
        ArtworkPanel panel(*editor, dialogs, {});
        panel.show();
        shootArtworkSheet(panel, "artwork-panel-empty-" + theme);

        // The folder exists but the file doesn't, so the import itself fails after a successful
        // choice in the dialog. No undo label afterwards means that nothing was recorded.
        dialogs->answerOpen({folder.filePath("missing.png").toStdString()});
        QTest::mouseClick(panel.findChild<QPushButton*>("importRasterArtwork"), Qt::LeftButton);
        ASSERT_TRUE(panel.failure());
        EXPECT_TRUE(panel.failure()->startsWith("Cannot import raster: "));
        EXPECT_FALSE(editor->undoLabel());

        dialogs->answerOpen({file});
        QTest::mouseClick(panel.findChild<QPushButton*>("importRasterArtwork"), Qt::LeftButton);
        // A successful import also clears the failure left by the attempt before it.
        EXPECT_FALSE(panel.failure());
        ASSERT_EQ(editor->design().artwork.size(), 1u);
        EXPECT_EQ(editor->undoLabel(), "Import Artwork");
        const auto layer = editor->design().artwork.front();
        // The 320 by 240 picture arrives 100 mm wide, and the height keeps its proportions: 100 *
        // 240 / 320 = 75.
        EXPECT_DOUBLE_EQ(ArtworkPlacement::width(layer), 100);
        EXPECT_DOUBLE_EQ(ArtworkPlacement::height(layer), 75);
        auto* card = panel.card(layer.id);
        ASSERT_NE(card, nullptr);
        shootArtworkSheet(panel, "artwork-panel-" + theme);

        // Lock and unlock: only "Locked" stays enabled while locked.
        QTest::mouseClick(card->findChild<QCheckBox*>("artworkLocked"), Qt::LeftButton);
        EXPECT_EQ(editor->undoLabel(), "Lock Artwork");
        // The card is looked up again by the layer's id after the edit instead of relying on the
        // earlier pointer.
        card = panel.card(layer.id);
        EXPECT_FALSE(card->findChild<QPushButton*>("deleteArtwork")->isEnabled());
        EXPECT_TRUE(card->findChild<QCheckBox*>("artworkLocked")->isEnabled());
        QTest::mouseClick(card->findChild<QCheckBox*>("artworkLocked"), Qt::LeftButton);
        EXPECT_EQ(editor->undoLabel(), "Unlock Artwork");

        // An X beyond the limits is refused with the editor's sentence; the layer stays.
        typeNumber(card->findChild<QLineEdit*>("artworkX"), "200000");
        // The label still names the step before, which shows that the refused number left no step
        // of its own.
        EXPECT_EQ(editor->undoLabel(), "Unlock Artwork");
        EXPECT_EQ(editor->lastError(), "This artwork layer has invalid settings. Import the original image again.");

        // Size & Rotation: 45° about the centre as one step.
        const auto before = editor->design().artwork.front();
        QImage image;
        // The design holds a single artwork layer, so the last image the loop leaves behind is
        // that layer's.
        for (const auto& rendered : editor->artworkRenderLayers())
            image = rendered.image;
        ArtworkTransformSheet sheet(*editor, before, image, nullptr);
        sheet.show();
        typeNumber(sheet.findChild<QLineEdit*>("artworkRotation"), "45", Qt::Key_Tab);
        // The proportions are linked from the start, so the height follows: 60 / (100 / 75) = 45.
        typeNumber(sheet.findChild<QLineEdit*>("artworkWidth"), "60", Qt::Key_Tab);
        EXPECT_DOUBLE_EQ(sheet.draft().height, 45);
        EXPECT_TRUE(sheet.findChild<QPushButton*>("applyPlacement")->isEnabled());
        shootArtworkSheet(sheet, "artwork-size-rotation-" + theme);
        QTest::mouseClick(sheet.findChild<QPushButton*>("applyPlacement"), Qt::LeftButton);
        EXPECT_EQ(editor->undoLabel(), "Size & Rotate Artwork");
        const auto turned = editor->design().artwork.front();
        // The turn has to go about the centre, so the centre stays put although both size and
        // angle changed.
        EXPECT_NEAR(ArtworkPlacement::angle(turned), 45, 1e-9);
        EXPECT_NEAR(ArtworkPlacement::center(turned).x, ArtworkPlacement::center(before).x, 1e-9);
        // A single undo has to restore the exact layer. Had size and rotation been recorded
        // separately, one of them would remain.
        editor->undo();
        EXPECT_EQ(editor->design().artwork.front(), before);
    }
}

// A photo imported into an empty design and selected for adjustment, under the canvas overlay.
struct AdjustedPhoto {
    // The member order matters. The overlay is built from the fixture's model, so the fixture
    // comes first, and since members are destroyed in reverse, the overlay is also gone before the
    // model.
    QTemporaryDir folder;
    CanvasFixture fixture{design({})};
    ArtworkLayer layer;
    CanvasOverlayView overlay{fixture.model.get()};

    AdjustedPhoto()
    {
        artworkOperations::importArtwork(*fixture.editor, savedPicture(folder, photoPicture(), "photo.png"));
        layer = fixture.editor->design().artwork.front();
        // The layer has to be selected before the overlay offers its handles, and the overlay
        // needs a size before view points mean anything. Tests can read geometry as soon as this
        // constructor ends.
        fixture.editor->selectArtwork(layer.id);
        overlay.resize(400, 300);
        overlay.show();
    }
};

// Closing the artwork popup while an SVG loads and starting another import from the reopened
// popup: the first import lands, and the second, started before the design changed, ends with
// its own sentence instead of silently replacing the first.
TEST(ArtworkSheets, SVGImportsStartedOneAfterAnotherEachEnd)
{
    // The same drawing is copied under two names, so the name of the layer that lands tells which
    // import won.
    const auto svg = std::filesystem::path(QM_SOURCE_DIR) / "Resources" / "Lessons" / "svg-to-stitches.svg";
    QTemporaryDir folder;
    const auto first = std::filesystem::path(folder.filePath("first.svg").toStdString());
    const auto second = std::filesystem::path(folder.filePath("second.svg").toStdString());
    std::filesystem::copy_file(svg, first);
    std::filesystem::copy_file(svg, second);
    // Queued work runs only when the test calls runAll, which fixes the moment at which both
    // imports are still waiting.
    auto executor = std::make_shared<test::ManualExecutor>();
    auto environment = test::environment();
    environment.executor = executor;
    registerLetteringGeneration();
    auto editor = std::make_unique<DesignEditorModel>(design({}), "Untitled", environment);
    // Clears the work queued while the editor was made, so that the later run concerns the
    // imports.
    executor->runAll();
    auto dialogs = std::make_shared<ScriptedDialogService>();
    {
        ArtworkPanel panel(*editor, dialogs, {});
        panel.show();
        dialogs->answerOpen({first});
        QTest::mouseClick(panel.findChild<QPushButton*>("importVectorArtwork"), Qt::LeftButton);
        // The button is off while its import is pending, so a second import can't be started from
        // the same panel. Leaving this scope then destroys the panel with the import still queued.
        EXPECT_FALSE(panel.findChild<QPushButton*>("importVectorArtwork")->isEnabled());
    }
    ArtworkPanel reopened(*editor, dialogs, {});
    reopened.show();
    dialogs->answerOpen({second});
    QTest::mouseClick(reopened.findChild<QPushButton*>("importVectorArtwork"), Qt::LeftButton);
    // Both imports finish here. The first one changes the design, so the second no longer matches
    // the state it started from and is refused.
    executor->runAll();
    ASSERT_EQ(editor->design().artwork.size(), 1u);
    EXPECT_EQ(editor->design().artwork.front().name, "first.svg");
    EXPECT_EQ(editor->undoLabel(), "Import SVG Reference");
    // The failure belongs to the reopened panel, which started the refused import. The first
    // import has no panel left to report to, yet its layer is in the design.
    ASSERT_TRUE(reopened.failure());
    EXPECT_EQ(*reopened.failure(), "Cannot import SVG reference: The design or editing access changed during import. "
                                   "Import the reference again.");
    // A refused import has to release the button, or the user could not follow the sentence's
    // advice to import again.
    EXPECT_TRUE(reopened.findChild<QPushButton*>("importVectorArtwork")->isEnabled());
}

TEST(ArtworkSheets, DragAndTurnOnTheCanvas)
{
    AdjustedPhoto adjusted;
    auto& fixture = adjusted.fixture;
    auto& editor = *fixture.editor;
    const auto layer = adjusted.layer;
    auto& overlay = adjusted.overlay;
    // Turns a position in mm into the whole view point that a mouse event needs. The rounding
    // moves the pointer by up to half a view point, which is where the tolerances below come from.
    const auto view = [&](double x, double y) {
        const auto p = fixture.canvas().viewPoint(Float2{float(x), float(y)});
        return QPoint(int(std::lround(p->x)), int(std::lround(p->y)));
    };
    const auto centre = ArtworkPlacement::center(layer);

    // Moving the body 10 mm right is one step "Move Artwork".
    QTest::mousePress(&overlay, Qt::LeftButton, {}, view(centre.x, centre.y));
    // Two moves lie between one press and one release, so a step recorded per move would show.
    QTest::mouseMove(&overlay, view(centre.x + 5, centre.y));
    QTest::mouseMove(&overlay, view(centre.x + 10, centre.y));
    ASSERT_TRUE(overlay.artworkReadout());
    // The pointer lands on whole view points, so the move is 10 mm within a view point's width.
    EXPECT_TRUE(overlay.artworkReadout()->ends_with(", +0.00 mm")) << *overlay.artworkReadout();
    // The first character is dropped so that std::stod starts at the number; it stops by itself at
    // the text that follows.
    EXPECT_NEAR(std::stod(overlay.artworkReadout()->substr(1)), 10, 0.2);
    // During the drag only the preview changes. The design stays equal to the starting layer until
    // the button is released, and the release below both commits the move and removes the preview.
    EXPECT_TRUE(editor.artworkPreview());
    EXPECT_EQ(editor.design().artwork.front(), layer);
    test::screenshot(&overlay, "artwork-overlay-drag");
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, view(centre.x + 10, centre.y));
    EXPECT_EQ(editor.undoLabel(), "Move Artwork");
    EXPECT_FALSE(editor.artworkPreview());
    const auto moved = editor.design().artwork.front();
    EXPECT_NEAR(moved.tx - layer.tx, 10, 0.2);

    // The round handle turns it about its centre: "Rotate Artwork".
    const auto geometry = ArtworkOverlayGeometry::of(moved, fixture.canvas());
    // The geometry is worked out from the moved layer, because the handles of the original
    // position are no longer where the press has to go.
    ASSERT_TRUE(geometry);
    const QPoint handle(int(std::lround(geometry->rotate.x)), int(std::lround(geometry->rotate.y)));
    const auto movedCentre = view(ArtworkPlacement::center(moved).x, ArtworkPlacement::center(moved).y);
    QTest::mousePress(&overlay, Qt::LeftButton, {}, handle);
    // A quarter turn clockwise about the centre.
    const QPoint arm = handle - movedCentre;
    // With y pointing down, (x, y) to (-y, x) is a quarter turn clockwise: an arm straight up, (0,
    // -40), becomes (40, 0), pointing right.
    QTest::mouseMove(&overlay, movedCentre + QPoint(-arm.y(), arm.x()));
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, movedCentre + QPoint(-arm.y(), arm.x()));
    EXPECT_EQ(editor.undoLabel(), "Rotate Artwork");
    // Whole view points on a short arm cost some accuracy, so the angle is allowed to be off by
    // 1.5°.
    EXPECT_NEAR(ArtworkPlacement::angle(editor.design().artwork.front()), 90, 1.5);

    // A press that does not move commits nothing.
    const auto steps = editor.undoStack().depth();
    // The turn kept the centre, so this point still lies on the artwork and the press does start
    // on its body.
    QTest::mousePress(&overlay, Qt::LeftButton, {}, movedCentre);
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, movedCentre);
    EXPECT_EQ(editor.undoStack().depth(), steps);
}

// Stretching from the right edge: alone it moves that edge; with Alt, or with Ctrl where the
// window manager keeps Alt+drag, both edges move and the centre stays.
TEST(ArtworkSheets, EdgeDragStretchesFromTheCentreWithAltOrCtrl)
{
    struct Case {
        Qt::KeyboardModifiers modifiers;
        double widthGrowth;
        double centreShift;
    };
    // Dragging the right edge by 10 mm alone adds 10 to the width and shifts the centre by half of
    // that, 5. From the centre both edges move by 10, so the width grows by 20 and the centre
    // stays.
    for (const auto& c : {Case{{}, 10, 5}, Case{Qt::AltModifier, 20, 0}, Case{Qt::ControlModifier, 20, 0}}) {
        AdjustedPhoto adjusted;
        auto& fixture = adjusted.fixture;
        auto& overlay = adjusted.overlay;
        const auto layer = adjusted.layer;
        const auto geometry = overlay.artworkGeometry();
        ASSERT_TRUE(geometry);
        const auto edge = geometry->handles[std::size_t(SelectionHandle::right)];
        const QPoint from(int(std::lround(edge.x)), int(std::lround(edge.y)));
        // The start is read back from the rounded view point, not from the exact handle. The 10 mm
        // is then measured from where the press lands, and only the rounding of the target is left
        // as an error.
        const auto start = fixture.canvas().scenePointForViewPoint(Float2{float(from.x()), float(from.y())});
        ASSERT_TRUE(start);
        const auto target = fixture.canvas().viewPoint(Float2{start->x + 10, start->y});
        ASSERT_TRUE(target);
        const QPoint to(int(std::lround(target->x)), int(std::lround(target->y)));
        QTest::mousePress(&overlay, Qt::LeftButton, c.modifiers, from);
        // QTest's moves carry no modifiers: the drag with the key held is sent as it comes.
        QMouseEvent move(QEvent::MouseMove, QPointF(to), overlay.mapToGlobal(QPointF(to)), Qt::NoButton, Qt::LeftButton,
                         c.modifiers);
        // The event names no button as its cause but lists the left one as held down, which is how
        // Qt reports a move during a drag.
        QApplication::sendEvent(&overlay, &move);
        QTest::mouseRelease(&overlay, Qt::LeftButton, c.modifiers, to);
        const auto after = fixture.editor->design().artwork.front();
        // The layer is read after the release, since the design itself changes only then.
        EXPECT_NEAR(ArtworkPlacement::width(after) - ArtworkPlacement::width(layer), c.widthGrowth, 0.6) << c.modifiers;
        EXPECT_NEAR(ArtworkPlacement::center(after).x - ArtworkPlacement::center(layer).x, c.centreShift, 0.6)
            << c.modifiers;
    }
}

TEST(ArtworkSheets, CanvasHandlesShowTheirCursorHelpAndNames)
{
    AdjustedPhoto adjusted;
    auto& fixture = adjusted.fixture;
    auto& editor = *fixture.editor;
    const auto layer = adjusted.layer;
    auto& overlay = adjusted.overlay;
    const auto geometry = overlay.artworkGeometry();
    ASSERT_TRUE(geometry);
    const auto point = [](Float2 p) { return QPoint(int(std::lround(p.x)), int(std::lround(p.y))); };
    const auto handle = [&](SelectionHandle h) {
        // The round handle has a place of its own in the geometry; the others are found in the
        // array by their enumerator.
        return point(h == SelectionHandle::rotate ? geometry->rotate : geometry->handles[std::size_t(h)]);
    };
    // The mean of the four corners is the centre of the artwork in view points. Each corner adds a
    // quarter of its value.
    Float2 middle{0, 0};
    for (const auto& corner : geometry->corners)
        middle = Float2{middle.x + corner.x / 4, middle.y + corner.y / 4};
    const QPoint centre = point(middle);
    const QString cornerHelp =
        "Drag to resize the artwork; proportions are kept unless you hold Shift. Alt (or Ctrl) resizes from the center.";
    const QString edgeHelp = "Drag to stretch the artwork along this edge. Alt (or Ctrl) stretches from the center.";
    const QString rotateHelp =
        "Drag to rotate the artwork about its center; Shift snaps to 15°. Size & Rotation takes an exact angle.";
    const QString bodyHelp = "Drag to move the background artwork. Shift keeps to one axis.";
    struct Case {
        const char* name;
        QPoint at;
        Qt::CursorShape cursor;
        QString help;
    };
    const Case cases[] = {
        {"top-left corner", handle(SelectionHandle::topLeft), Qt::CrossCursor, cornerHelp},
        {"bottom edge", handle(SelectionHandle::bottom), Qt::CrossCursor, edgeHelp},
        {"rotate", handle(SelectionHandle::rotate), Qt::OpenHandCursor, rotateHelp},
        {"body", centre, Qt::OpenHandCursor, bodyHelp},
        {"beside it", QPoint(3, 3), Qt::ArrowCursor, QString()},
    };
    for (const auto& c : cases) {
        // The pointer only hovers, with no button pressed, so the cursor has to follow plain
        // moves.
        QTest::mouseMove(&overlay, c.at);
        EXPECT_EQ(overlay.cursor().shape(), c.cursor) << c.name;
        // Beside the artwork the canvas has no help of its own.
        QHelpEvent help(QEvent::ToolTip, c.at, overlay.mapToGlobal(c.at));
        // Both conditions are needed: the event has to be handled and left accepted before it
        // counts as help.
        const bool helped = QApplication::sendEvent(&overlay, &help) && help.isAccepted();
        EXPECT_EQ(helped, !c.help.isEmpty()) << c.name;
        if (helped) {
            EXPECT_EQ(QToolTip::text(), c.help) << c.name;
        }
    }
    // The tool tip is shared by the whole application, so the last one is taken down before the
    // test goes on.
    QToolTip::hideText();

    // The body and the nine handles are elements of their own, named and placed.
    auto* accessible = QAccessible::queryAccessibleInterface(&overlay);
    ASSERT_NE(accessible, nullptr);
    // The parts are collected by name, so the checks below don't depend on the order in which the
    // overlay lists them.
    std::map<QString, QAccessibleInterface*> parts;
    for (int i = 0; i < accessible->childCount(); ++i)
        if (auto* part = accessible->child(i))
            parts[part->text(QAccessible::Name)] = part;
    for (const char* name :
         {"Move photo.png", "Resize artwork from top-left corner", "Stretch artwork from top edge",
          "Resize artwork from top-right corner", "Stretch artwork from right edge",
          "Resize artwork from bottom-right corner", "Stretch artwork from bottom edge",
          "Resize artwork from bottom-left corner", "Stretch artwork from left edge", "Rotate artwork"})
        EXPECT_TRUE(parts.count(name)) << name;
    // Checked before the lookup, because operator[] on a missing name would insert a null pointer
    // and the next line would use it.
    ASSERT_TRUE(parts.count("Rotate artwork"));
    EXPECT_EQ(parts["Rotate artwork"]->text(QAccessible::Description), rotateHelp);
    EXPECT_EQ(parts["Move photo.png"]->text(QAccessible::Description), bodyHelp);
    ASSERT_TRUE(parts.count("Stretch artwork from left edge"));
    // Accessible rectangles are in screen coordinates, so the handle's position is mapped from the
    // overlay first.
    EXPECT_TRUE(parts["Stretch artwork from left edge"]->rect().contains(
        overlay.mapToGlobal(handle(SelectionHandle::left))));

    // Another tool in the middle of a drag: the preview goes, nothing is recorded.
    const auto steps = editor.undoStack().depth();
    QTest::mousePress(&overlay, Qt::LeftButton, {}, centre);
    QTest::mouseMove(&overlay, centre + QPoint(30, 0));
    ASSERT_TRUE(editor.artworkPreview());
    // Switching tools cancels the drag while the button is still down. The release that follows
    // then arrives without a drag and must not commit the 30 points already covered.
    fixture.model->setCurrentTool(CanvasTool::measure);
    EXPECT_FALSE(editor.artworkPreview());
    EXPECT_FALSE(overlay.artworkReadout());
    EXPECT_FALSE(overlay.artworkGeometry());
    QTest::mouseRelease(&overlay, Qt::LeftButton, {}, centre + QPoint(30, 0));
    EXPECT_EQ(editor.undoStack().depth(), steps);
    // The same layer and the same stack depth together rule out both a silent change and an empty
    // step.
    EXPECT_EQ(editor.design().artwork.front(), layer);
    // Its handles are no elements while they are away.
    for (int i = 0; i < accessible->childCount(); ++i)
        if (auto* part = accessible->child(i)) {
            EXPECT_NE(part->text(QAccessible::Name), "Rotate artwork");
        }
}

// The trace canvas places a point for a click only, draws the captured picture once per camera
// position rather than on every repaint, and tells assistive technology where objects are
// inspected.
TEST(ArtworkSheets, TraceCanvasTakesClicksAndDrawsThePictureOnce)
{
    // The picture is imported before the sheet is made, since the sheet draws the background as
    // captured.
    auto editor = test::editor(design({run(1), fill(2, 0, 0, 20)}));
    QTemporaryDir pictures;
    artworkOperations::importArtwork(*editor, savedPicture(pictures, photoPicture(), "photo.png"));
    auto dialogs = std::make_shared<ScriptedDialogService>();
    std::unique_ptr<AssistedTraceSheet> sheet(AssistedTraceSheet::make(*editor, dialogs, nullptr));
    sheet->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet.get()));
    auto* canvas = sheet->canvas();
    EXPECT_EQ(canvas->accessibleName(), "Place trace points on locked background");
    EXPECT_EQ(canvas->accessibleDescription(), "Use Sequence to inspect individual objects.");

    // A press dragged across the canvas and released elsewhere places nothing.
    const QPoint from = canvas->viewPoint(-20, -10).toPoint();
    // Both points come from scene positions through the canvas's own camera, so they stay on the
    // canvas whatever size the sheet was given.
    const QPoint to = canvas->viewPoint(10, 10).toPoint();
    QTest::mousePress(canvas, Qt::LeftButton, {}, from);
    QTest::mouseMove(canvas, (from + to) / 2);
    QTest::mouseMove(canvas, to);
    QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
    EXPECT_TRUE(sheet->model()->anchors().empty());
    // The click goes to the very point where the drag ended, so the difference lies in the gesture
    // and not in the place.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, to);
    EXPECT_EQ(sheet->model()->anchors().size(), 1u);

    // Repaints with the camera where it is reuse the picture; a zoom draws it again.
    canvas->repaint();
    // The count is taken after a forced repaint, so the first drawing of the picture is already in
    // it.
    const int renders = canvas->pictureRenders();
    EXPECT_GE(renders, 1);
    for (int i = 0; i < 3; ++i)
        canvas->repaint();
    // This click adds a second trace point, which changes what is drawn over the picture but must
    // not cause the picture itself to be rendered again.
    QTest::mouseClick(canvas, Qt::LeftButton, {}, from);
    canvas->repaint();
    EXPECT_EQ(canvas->pictureRenders(), renders);
    canvas->camera()->zoomStep(1);
    canvas->repaint();
    // Exactly one more: the new zoom makes the kept picture useless once, for the first repaint
    // after it.
    EXPECT_EQ(canvas->pictureRenders(), renders + 1);
}

TEST(ArtworkSheets, TraceAnApplique)
{
    ThemeRestore themes;
    for (const bool dark : {false, true}) {
        QApplication::setPalette(dark ? darkPalette() : lightPalette());
        auto editor = test::editor(design({run(1)}));
        // The picture to trace over: the photo's tree crown sits about (-30, -10) mm.
        QTemporaryDir pictures;
        // Imported before the sheet opens, so that the sheet has a background to trace over.
        artworkOperations::importArtwork(*editor, savedPicture(pictures, photoPicture(), "photo.png"));
        auto dialogs = std::make_shared<ScriptedDialogService>();
        auto* sheet = AssistedTraceSheet::make(*editor, dialogs, nullptr);
        sheet->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(sheet));
        auto* create = sheet->findChild<QPushButton*>("createApplique");
        // With no points there is nothing to create and nothing to take back.
        EXPECT_FALSE(create->isEnabled());
        EXPECT_FALSE(sheet->findChild<QPushButton*>("traceUndoPoint")->isEnabled());

        // Three points clicked on the canvas, one typed.
        auto* canvas = sheet->canvas();
        // Lets pending events run before view points are worked out from the canvas.
        QTest::qWait(10);
        // Together with the typed (-40, -6) these points run around the crown in order, so the
        // outline doesn't cross itself.
        for (const auto& [x, y] : {std::pair{-38.0, -20.0}, {-22.0, -20.0}, {-18.0, -8.0}}) {
            const QPointF at = canvas->viewPoint(x, y);
            QTest::mouseClick(canvas, Qt::LeftButton, {}, at.toPoint());
        }
        ASSERT_EQ(sheet->model()->anchors().size(), 3u);
        const auto fields = sheet->findChildren<QLineEdit*>();
        for (auto* field : fields) {
            // Both coordinates are committed before the point is added; typing alone must not add
            // one.
            if (field->accessibleName() == "Trace point X in mm" || field->accessibleName() == "Trace point Y in mm")
                typeNumber(field, field->accessibleName().contains("X") ? "-40" : "-6", Qt::Key_Tab);
        }
        QTest::mouseClick(sheet->findChild<QPushButton*>("traceAddPoint"), Qt::LeftButton);
        ASSERT_EQ(sheet->model()->anchors().size(), 4u);
        // A typed point skips the rounding to view points, so it has to match almost exactly,
        // unlike the clicked ones below.
        EXPECT_NEAR(sheet->model()->anchors().back().x, -40, 1e-12);
        // A click lands where it was aimed, within a view point.
        EXPECT_NEAR(sheet->model()->anchors().front().x, -38, 0.5);
        EXPECT_NEAR(sheet->model()->anchors().front().y, -20, 0.5);
        EXPECT_TRUE(sheet->model()->previewSucceeds());
        EXPECT_TRUE(create->isEnabled());
        EXPECT_EQ(sheet->findChild<QLabel*>("traceCount")->text(), "4 of 128 points");
        shootArtworkSheet(*sheet, QString("assisted-trace-%1").arg(dark ? "dark" : "light"));

        // Export writes the cut file and leaves the sheet open.
        QTemporaryDir folder;
        // The file goes into its own temporary folder, and the scripted answer has to be in place
        // before the export button asks for it.
        const auto cut = folder.filePath("Traced-Cut.svg").toStdString();
        dialogs->answerSave(cut);
        QTest::mouseClick(sheet->findChild<QPushButton*>("traceExportSVG"), Qt::LeftButton);
        EXPECT_TRUE(std::filesystem::exists(cut));
        EXPECT_TRUE(sheet->isVisible());

        QTest::mouseClick(create, Qt::LeftButton);
        // Creation is finished when the click returns, so no wait is needed here.
        EXPECT_FALSE(sheet->isVisible());
        EXPECT_EQ(editor->undoLabel(), "Add Traced Appliqué");
        EXPECT_EQ(editor->design().objects.back().base().name, "Traced Appliqué");
        editor->undo();
        // One undo takes away only the appliqué. The object that was there at the start and the
        // imported picture both remain.
        EXPECT_EQ(editor->design().objects.size(), 1u);
        EXPECT_EQ(editor->design().artwork.size(), 1u);
        delete sheet;
    }
}

TEST(ArtworkSheets, TraceRefusesAChangedDesignWithItsOwnSentence)
{
    auto editor = test::editor(design({run(1)}));
    // The model is made before the edit below, so the design it started from is out of date by the
    // time create is called.
    AssistedTraceModel model(editor.get());
    for (const auto& [x, y] : {std::pair{0.0, 0.0}, {10.0, 0.0}, {10.0, 10.0}})
        model.addAnchor(x, y);
    // Leaves an unrelated sentence in the editor, so the check below shows that the model reports
    // its own reason and doesn't pass on an old one.
    editor->setError(std::string("An earlier failure."));
    editor->perform(DesignCommand::SetPalette{{ColorStop{RGB(1, 2, 3), std::string("Edited")}}}, "Palette");
    EXPECT_FALSE(model.create());
    EXPECT_EQ(model.error(), "The design changed. Reopen Assisted Trace.");
    // The palette edit is still the latest step, so the refused trace recorded nothing.
    EXPECT_EQ(editor->undoLabel(), "Palette");

    // Points: a 129th is refused; Undo Point makes room again.
    AssistedTraceModel many(editor.get());
    // Alternating between y = 0 and y = 1 keeps neighbouring points apart. All 128 have to be
    // accepted, which puts the limit at exactly that number.
    for (int i = 0; i < 128; ++i)
        ASSERT_TRUE(many.addAnchor(i, i % 2));
    EXPECT_FALSE(many.addAnchor(0, 0));
    EXPECT_EQ(many.error(), "Use finite coordinates and at most 128 points.");
    many.undoPoint();
    // Taking a point back leaves the sentence standing; the next point that is accepted clears it.
    EXPECT_EQ(many.error(), "Use finite coordinates and at most 128 points.");
    EXPECT_TRUE(many.addAnchor(1, 1));
    EXPECT_FALSE(many.error());
    EXPECT_FALSE(many.addAnchor(std::nan(""), 1));
}

} // namespace
} // namespace qm
