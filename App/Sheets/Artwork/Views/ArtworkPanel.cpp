/*
 * Builds the background artwork panel, with one card per artwork layer of the design, and the
 * popup that shows it at the canvas. A card changes a copy of its layer and hands it to
 * artworkOperations; the editor's changed signal then brings the design's own values back through
 * ArtworkPanel::refresh and ArtworkLayerControls::show. Import failures appear in the panel, or in
 * the editor's error when the panel closed during an SVG import. attachArtworkPanel ties the
 * popup's life to the canvas's showArtwork flag.
 */
#include "App/Sheets/Artwork/Views/ArtworkPanel.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorSupport.h"
#include "App/Inspector/NumberRow.h"
#include "App/Kit/DialogService.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Sheets/Artwork/Views/ArtworkTransformSheet.h"
#include "App/Sheets/Kit/Views/SheetKit.h"
#include "App/Help/HelpTopic.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "Engine/Editing/UndoStack.h"
#include "Render/Renderers/RasterRenderLayer.h"

namespace qm {

namespace {

QLabel* panelCaption(const QString& text)
{
    return sheetKit::note(text, true);
}

QPushButton* panelButton(const QString& title, const QString& name)
{
    auto* b = new QPushButton(title);
    b->setObjectName(name);
    // In a dialog, an auto-default button is pressed by Return, so committing a typed position
    // with Return could otherwise trigger one of these buttons.
    b->setAutoDefault(false);
    return b;
}

QString panelMillimetres(double value)
{
    // Six significant digits, for display only: 123.456789 reads as 123.457 in an English locale.
    return QLocale().toString(value, 'g', 6) + " mm";
}

QString panelNumber(double value)
{
    // The shortest text that still identifies the double. These fields are written back when left,
    // so 12.3456789 must be shown whole; rounded to 12.3457 it would move the layer without any
    // typing.
    return QLocale().toString(value, 'g', QLocale::FloatingPointShortest);
}

// A number field in the user's locale that hands its value over when the user commits it
// (Return or leaving the field), so a typed position is one step, not one per keystroke.
QLineEdit* positionField(const QString& accessibleName, const QString& placeholder, std::function<void(double)> write)
{
    auto* field = new QLineEdit;
    field->setFixedWidth(100);
    field->setAccessibleName(accessibleName);
    field->setPlaceholderText(placeholder);
    QObject::connect(field, &QLineEdit::editingFinished, field, [field, write] {
        // Text that is not a number writes nothing and stays in the field until the card is shown
        // again.
        if (const auto value = numberRow::parseField(field->text()))
            write(*value);
    });
    return field;
}

} // namespace

// ---- Layer card ----------------------------------------------------------------------------

ArtworkLayerControls::ArtworkLayerControls(DesignEditorModel& editor, std::function<void()> onAdjust, QWidget* parent)
    : QWidget(parent), editor_(&editor), onAdjust_(std::move(onAdjust))
{
    setObjectName("artworkLayerCard");
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::AlternateBase);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 10, 10, 10);
    column->setSpacing(8);
    name_ = new QLabel;
    QFont bold = name_->font();
    bold.setBold(true);
    name_->setFont(bold);
    column->addWidget(name_);
    svgNote_ = panelCaption("Original SVG retained · preview may soften at high zoom");
    column->addWidget(svgNote_);

    auto* toggles = new QHBoxLayout;
    visible_ = new QCheckBox("Visible");
    visible_->setObjectName("artworkVisible");
    connect(visible_, &QCheckBox::toggled, this, [this](bool on) { edit([on](ArtworkLayer& l) { l.visible = on; }); });
    toggles->addWidget(visible_);
    locked_ = new QCheckBox("Locked");
    locked_->setObjectName("artworkLocked");
    // Locking has its own operation instead of going through edit(). This is the one control of
    // the card that stays enabled on a locked layer, since it is the way to unlock it.
    connect(locked_, &QCheckBox::toggled, this, [this](bool on) {
        if (editor_)
            artworkOperations::setArtworkLocked(*editor_, layer_.id, on);
    });
    toggles->addWidget(locked_);
    toggles->addStretch(1);
    delete_ = panelButton("Delete Artwork", "deleteArtwork");
    connect(delete_, &QPushButton::clicked, this, [this] {
        if (editor_)
            artworkOperations::deleteArtwork(*editor_, layer_.id);
    });
    toggles->addWidget(delete_);
    column->addLayout(toggles);

    // The position and size cells share one widget, so show() can disable them together with their
    // labels in one call.
    grid_ = new QWidget;
    auto* grid = new QGridLayout(grid_);
    grid->setContentsMargins(0, 0, 0, 0);
    // Writes tx alone; edit() takes the rest of the layer from the copy last shown.
    x_ = positionField("Artwork X mm", "X mm", [this](double v) { edit([v](ArtworkLayer& l) { l.tx = v; }); });
    x_->setObjectName("artworkX");
    y_ = positionField("Artwork Y mm", "Y mm", [this](double v) { edit([v](ArtworkLayer& l) { l.ty = v; }); });
    y_->setObjectName("artworkY");
    grid->addWidget(new QLabel("X"), 0, 0);
    grid->addWidget(x_, 0, 1);
    grid->addWidget(new QLabel("Y"), 0, 2);
    grid->addWidget(y_, 0, 3);
    // Width and height are labels, not fields: the size changes on the canvas or in the size and
    // rotation sheet, and show() writes the result here.
    width_ = new QLabel;
    height_ = new QLabel;
    grid->addWidget(new QLabel("Width"), 1, 0);
    grid->addWidget(width_, 1, 1);
    grid->addWidget(new QLabel("Height"), 1, 2);
    grid->addWidget(height_, 1, 3);
    column->addWidget(grid_);

    auto* buttons = new QHBoxLayout;
    adjust_ = panelButton("Adjust on Canvas", "adjustArtwork");
    adjust_->setToolTip("Show handles on the canvas: drag the image to move it, a corner to resize, the round handle "
                        "to rotate. Click empty fabric when done.");
    connect(adjust_, &QPushButton::clicked, this, [this] {
        if (!editor_)
            return;
        // Selected before the callback runs, because the callback may close the popup this card
        // lives in.
        editor_->selectArtwork(layer_.id);
        if (onAdjust_)
            onAdjust_();
    });
    buttons->addWidget(adjust_);
    // The doubled ampersand shows as a single one; alone it would mark a keyboard shortcut.
    sizeRotation_ = panelButton("Size && Rotation…", "artworkSizeRotation");
    sizeRotation_->setToolTip(
        "Resize proportionally and rotate the reference image around its center in one undoable step.");
    connect(sizeRotation_, &QPushButton::clicked, this, [this] {
        if (!editor_)
            return;
        // Takes the picture the editor has already rendered for this layer. If none is found the
        // sheet gets a null image.
        QImage image;
        for (const auto& rendered : editor_->artworkRenderLayers())
            if (rendered.layer.id == layer_.id) {
                image = rendered.image;
                break;
            }
        auto* sheet = new ArtworkTransformSheet(*editor_, layer_, image, window());
        // open() returns at once and nothing here keeps the pointer, so the sheet deletes itself
        // when closed.
        sheet->setAttribute(Qt::WA_DeleteOnClose);
        sheet->open();
    });
    buttons->addWidget(sizeRotation_);
    buttons->addStretch(1);
    column->addLayout(buttons);

    // A widget of its own, so the label, slider and percentage are disabled together on a locked
    // layer.
    opacityRow_ = new QWidget;
    auto* opacity = new QHBoxLayout(opacityRow_);
    opacity->setContentsMargins(0, 0, 0, 0);
    opacity->addWidget(new QLabel("Opacity"));
    opacity_ = new QSlider(Qt::Horizontal);
    opacity_->setObjectName("artworkOpacity");
    // Twenty steps of 5 %: position 13 writes an opacity of 0.65, and show() turns it back into 13
    // by multiplying by 20 and rounding.
    opacity_->setRange(0, 20);
    opacity_->setAccessibleName("Artwork opacity");
    connect(opacity_, &QSlider::valueChanged, this,
            [this](int v) { edit([v](ArtworkLayer& l) { l.opacity = v * 0.05; }); });
    opacity->addWidget(opacity_, 1);
    opacityText_ = new QLabel;
    opacityText_->setFixedWidth(40);
    opacity->addWidget(opacityText_);
    column->addWidget(opacityRow_);
}

// The change is made on a copy, and layer_ keeps the design's values until show() is called with a
// new layer. After a refused edit the next one therefore still starts from what the design holds.
void ArtworkLayerControls::edit(const std::function<void(ArtworkLayer&)>& change)
{
    if (!editor_)
        return;
    ArtworkLayer edited = layer_;
    change(edited);
    artworkOperations::editArtwork(*editor_, edited);
}

void ArtworkLayerControls::show(const ArtworkLayer& layer)
{
    // Stored first, since the handlers of this card take the layer's id and values from here.
    layer_ = layer;
    name_->setText(QString::fromStdString(layer.name));
    svgNote_->setVisible(layer.vectorSourcePath.has_value());
    // Without the blockers, setting these widgets would run their handlers and write to the
    // design. An opacity of 0.33 lands on slider position 7, which would then be stored as 0.35
    // merely because the card was shown.
    const QSignalBlocker a(visible_), b(locked_), c(opacity_);
    visible_->setChecked(layer.visible);
    locked_->setChecked(layer.locked);
    opacity_->setValue(static_cast<int>(std::lround(layer.opacity * 20)));
    visible_->setEnabled(!layer.locked);
    delete_->setEnabled(!layer.locked);
    grid_->setEnabled(!layer.locked);
    adjust_->setEnabled(!layer.locked && layer.visible);
    sizeRotation_->setEnabled(!layer.locked);
    opacityRow_->setEnabled(!layer.locked);
    width_->setText(panelMillimetres(ArtworkPlacement::width(layer)));
    height_->setText(panelMillimetres(ArtworkPlacement::height(layer)));
    // Taken from the layer rather than the slider, so an opacity of 0.33 reads 33 % although the
    // slider stands at the 35 % step.
    opacityText_->setText(QLocale().toString(static_cast<int>(std::lround(layer.opacity * 100))) + QLocale().percent());
    // Covers the whole card. The children keep their own enabled states underneath, which apply
    // again once the card is enabled.
    setEnabled(editor_ && !editor_->isReadOnly());
    // A refused or unchanged value shows the layer's own again.
    x_->setText(panelNumber(layer.tx));
    // setText() does not emit editingFinished, so the position fields need no signal blocker.
    y_->setText(panelNumber(layer.ty));
}

// ---- Panel ---------------------------------------------------------------------------------

ArtworkPanel::ArtworkPanel(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                           std::function<void()> onAdjust, QWidget* parent)
    : QWidget(parent), editor_(&editor), dialogs_(std::move(dialogs)), onAdjust_(std::move(onAdjust))
{
    setObjectName("ArtworkPanel");
    // The width is fixed; the height is worked out anew in refresh().
    setFixedWidth(430);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto* header = new QHBoxLayout;
    header->addWidget(sheetKit::heading("Background Artwork"));
    header->addWidget(sheetKit::helpButton(HelpTopic::artwork));
    header->addStretch(1);
    column->addLayout(header);
    // The two raster actions sit under the title: beside it they would squeeze it at this width.
    auto* rasterRow = new QHBoxLayout;
    rasterRow->addStretch(1);
    digitize_ = panelButton("Digitize Raster…", "digitizeRaster");
    digitize_->setToolTip("Turn a PNG, JPEG, TIFF or BMP into editable fills. Or drop the file onto the canvas.");
    // Only raises the flag of the raster preparation sheet; the panel does not create the sheet
    // itself.
    connect(digitize_, &QPushButton::clicked, this, [this] {
        if (editor_)
            EditorScreenModel::of(*editor_).setShowing(EditorSheet::rasterPreparation, true);
    });
    rasterRow->addWidget(digitize_);
    importRaster_ = panelButton("Import Raster…", "importRasterArtwork");
    connect(importRaster_, &QPushButton::clicked, this, &ArtworkPanel::importRaster);
    rasterRow->addWidget(importRaster_);
    column->addLayout(rasterRow);

    auto* svgRow = new QHBoxLayout;
    importVector_ = panelButton("Import SVG Reference…", "importVectorArtwork");
    connect(importVector_, &QPushButton::clicked, this, &ArtworkPanel::importVector);
    svgRow->addWidget(importVector_);
    preparing_ = new QProgressBar;
    // An empty range makes the bar a busy indicator without a percentage. refresh() shows it only
    // while an SVG import runs.
    preparing_->setRange(0, 0);
    preparing_->setFixedSize(40, 10);
    preparing_->setTextVisible(false);
    svgRow->addWidget(preparing_);
    preparingText_ = panelCaption("Preparing reference…");
    svgRow->addWidget(preparingText_);
    svgRow->addStretch(1);
    column->addLayout(svgRow);
    column->addWidget(panelCaption("SVG references retain their vector source and start locked. Unlock to move or "
                                   "resize; trace with the drawing tools. They add no stitches."));
    column->addWidget(panelCaption("PNG, JPEG, single-page TIFF, BMP, WebP, HEIC or GIF. GIF/WebP use the first "
                                   "frame; HEIC uses the primary image. Artwork is not sewn until explicitly "
                                   "digitized."));
    empty_ = sheetKit::note("No artwork. Import an image, then place it on the canvas or in millimetres.", false);
    column->addWidget(empty_);

    auto* scroll = new QScrollArea;
    scroll_ = scroll;
    scroll->setObjectName("artworkLayers");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Holds until the first refresh(), where setFixedHeight() replaces both the minimum and the
    // maximum.
    scroll->setMaximumHeight(420);
    auto* list = new QWidget;
    list_ = list;
    cards_ = new QVBoxLayout(list);
    cards_->setContentsMargins(0, 0, 0, 0);
    cards_->setSpacing(12);
    // The stretch must stay the last item: refresh() inserts the cards from index 0, so spare
    // height collects below them.
    cards_->addStretch(1);
    scroll->setWidget(list);
    column->addWidget(scroll);

    // Two separate lines: this one holds the failure of an import started from the panel, the next
    // the editor's last error, so neither overwrites the other.
    failureLine_ = sheetKit::failureLine();
    failureLine_->setObjectName("artworkImportFailure");
    column->addWidget(failureLine_);
    editorError_ = sheetKit::failureLine();
    editorError_->setObjectName("artworkEditorError");
    column->addWidget(editorError_);

    auto* footer = new QHBoxLayout;
    undo_ = panelButton("Undo", "artworkUndo");
    redo_ = panelButton("Redo", "artworkRedo");
    connect(undo_, &QPushButton::clicked, this, [this] {
        if (editor_)
            editor_->undo();
    });
    connect(redo_, &QPushButton::clicked, this, [this] {
        if (editor_)
            editor_->redo();
    });
    footer->addWidget(undo_);
    footer->addWidget(redo_);
    footer->addStretch(1);
    footer->addWidget(panelCaption("Image origin and edge size in mm"));
    column->addLayout(footer);

    // These four fields cover what refresh() reads from the editor: the layers, the undo stack,
    // the error and the read-only state. With the panel as context the connection ends with it.
    connect(&editor, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::design || field == EditorField::undo || field == EditorField::lastError ||
            field == EditorField::isReadOnly)
            refresh();
    });
    refresh();
}

QString ArtworkPanel::rasterFailure(const std::exception& error)
{
    // The closing full stop is added here, after the trimmed description.
    return "Cannot import raster: " + QString::fromStdString(editor::describeTrimmed(error)) +
           ". Use a supported raster within the 20 MB / 16 megapixel limits. TIFF must be single-page; normalized PNG "
           "must also fit the limits.";
}

// Runs the whole import before returning, unlike importVector(), so it needs no busy flag and no
// guard against the panel closing during the import.
void ArtworkPanel::importRaster()
{
    if (!editor_ || !dialogs_)
        return;
    const auto files = dialogs_->openFiles(
        {.title = "Raster reference only. Maximum 20 MB, 16 million pixels, 8192 pixels per side.",
         .filters = {{"Raster artwork", {"png", "jpg", "jpeg", "tif", "tiff", "bmp", "webp", "heic", "heif", "gif"}}},
         .multiple = false});
    // Cancelling the dialog leaves an earlier failure on display.
    if (files.empty())
        return;
    try {
        artworkOperations::importArtwork(*editor_, files.front());
        failure_.reset();
    } catch (const std::exception& error) {
        failure_ = rasterFailure(error);
    }
    // Called directly because a failed import need not change anything in the editor, and after a
    // successful one the editor's signal may have come before failure_ was cleared.
    refresh();
}

// Starts an import that reports back through a callback. importingVector_ is true from the start
// until the callback and refuses a second import meanwhile.
void ArtworkPanel::importVector()
{
    if (!editor_ || !dialogs_ || importingVector_)
        return;
    const auto files = dialogs_->openFiles({.title = "SVG reference, up to 2 MB. Convert text to outlines; gradients, "
                                                     "images and external resources are not supported.",
                                            .filters = {{"SVG", {"svg"}}},
                                            .multiple = false});
    if (files.empty())
        return;
    importingVector_ = true;
    // Shows the busy bar and disables the button before the loading starts.
    refresh();
    // The popup deletes the panel when it closes, which can happen before the callback runs. Both
    // pointers are guarded, so the callback can tell what still exists.
    QPointer<ArtworkPanel> self(this);
    QPointer<DesignEditorModel> editor(editor_);
    editor_->importVectorReference(files.front(), [self, editor](std::exception_ptr error) {
        std::optional<QString> sentence;
        if (error) {
            try {
                // A stored exception can be read only by throwing it again.
                std::rethrow_exception(error);
            } catch (const std::exception& failure) {
                sentence = "Cannot import SVG reference: " + QString::fromStdString(editor::describeTrimmed(failure)) + ".";
            }
        }
        if (!self) {
            // The panel closed while the file loaded: the design window's error line says why
            // the import did not land.
            if (sentence && editor)
                editor->setError(sentence->toStdString());
            return;
        }
        // On success there is no sentence, so this also clears the failure of an earlier attempt.
        // The flag below has to be lowered before refresh(), which reads it for the button and the
        // busy bar.
        self->failure_ = sentence;
        self->importingVector_ = false;
        self->refresh();
    });
}

// Returns null for an id without a card; refresh() takes that as the sign to create one.
ArtworkLayerControls* ArtworkPanel::card(const Uuid& id) const
{
    const auto it = cardsByID_.find(id);
    return it == cardsByID_.end() ? nullptr : it->second;
}

// Brings the widgets in line with the editor: first the buttons, then the cards by layer id, their
// order, the height of the list and the error lines. With no editor left the panel stays as it
// was.
void ArtworkPanel::refresh()
{
    if (!editor_)
        return;
    const bool writable = !editor_->isReadOnly();
    digitize_->setEnabled(writable);
    importRaster_->setEnabled(writable);
    importVector_->setEnabled(writable && !importingVector_);
    preparing_->setVisible(importingVector_);
    preparingText_->setVisible(importingVector_);
    const auto& layers = editor_->design().artwork;
    empty_->setVisible(layers.empty());
    // Cards are kept by layer id, so a card whose slider or field is in use is never rebuilt.
    std::map<Uuid, ArtworkLayerControls*> kept;
    for (const auto& layer : layers) {
        auto* card = this->card(layer.id);
        if (!card)
            card = new ArtworkLayerControls(*editor_, onAdjust_);
        // The card has no parent yet; inserting it into the layout below hands it to the list
        // widget, which then owns it.
        kept[layer.id] = card;
        card->show(layer);
    }
    for (const auto& [id, card] : cardsByID_)
        if (!kept.count(id)) {
            cards_->removeWidget(card);
            // Deletion is put off because this may run inside the card's own click: its delete
            // button changes the design, and the editor's signal leads straight here. Deleting at
            // once would destroy the button while it is still handling the click.
            card->deleteLater();
        }
    cardsByID_ = std::move(kept);
    int index = 0;
    for (const auto& layer : layers) {
        auto* card = cardsByID_[layer.id];
        // Taking each card out and putting it back at its index makes the order follow the design.
        // When A, B, C becomes C, A, B they land at 0, 1 and 2, with the stretch still behind
        // them.
        cards_->removeWidget(card);
        cards_->insertWidget(index++, card);
    }
    // The list is as tall as its cards, up to 420 points; beyond that it scrolls.
    cards_->activate();
    // Read after activate(), so that the hint counts the cards just added and removed: a hint of
    // 300 gives a height of 300, one of 510 gives 420.
    scroll_->setFixedHeight(std::min(list_->sizeHint().height(), 420));
    scroll_->setVisible(!layers.empty());
    sheetKit::showFailure(failureLine_, failure_);
    const auto error = editor_->lastError();
    sheetKit::showFailure(editorError_, error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
    // Undo and redo act on the whole design, not only on artwork, so they follow the editor's
    // stack and are off while it is read-only.
    undo_->setEnabled(writable && editor_->undoStack().canUndo());
    redo_->setEnabled(writable && editor_->undoStack().canRedo());
    // The popup (or window) follows the panel's height as cards come and go.
    adjustSize();
    // When the panel is itself the window, the call above has already resized it.
    if (window() != this)
        window()->adjustSize();
}

// ---- The canvas's popup --------------------------------------------------------------------

namespace {

// The popup frame: lowering the canvas's flag when it closes.
class ArtworkPopup final : public QFrame {
public:
    ArtworkPopup(DesignCanvasModel* canvas, QWidget* anchor) : QFrame(anchor, Qt::Popup), canvas_(canvas)
    {
        setObjectName("artworkPopover");
        setFrameShape(QFrame::StyledPanel);
    }

protected:
    // A click outside closes a popup window without going through the canvas model, so the flag is
    // lowered here, where that way of closing arrives as well. Otherwise the flag would stay up
    // with no popup on screen.
    void hideEvent(QHideEvent* event) override
    {
        QFrame::hideEvent(event);
        if (canvas_)
            canvas_->setShowArtwork(false);
    }

private:
    QPointer<DesignCanvasModel> canvas_;
};

} // namespace

// Only connects; the popup is built when the flag goes up. Without a canvas, its editor or an
// anchor nothing is connected. The anchor is the connection's context, so the handler goes with
// it.
void attachArtworkPanel(DesignCanvasModel* canvas, QWidget* anchor, std::shared_ptr<DialogService> dialogs)
{
    if (!canvas || !canvas->editor() || !anchor)
        return;
    QPointer<QWidget> at(anchor);
    QPointer<DesignCanvasModel> model(canvas);
    QObject::connect(canvas, &DesignCanvasModel::changed, anchor, [model, at, dialogs](DesignCanvasModel::Field field) {
        if (field != DesignCanvasModel::Field::showArtwork || !model || !at)
            return;
        auto* popup = at->findChild<ArtworkPopup*>(QString(), Qt::FindDirectChildrenOnly);
        if (!model->showArtwork()) {
            if (popup)
                popup->deleteLater();
            return;
        }
        if (popup || !model->editor())
            return;
        // The anchor is the parent and therefore owns the popup, which also deletes itself on
        // closing.
        popup = new ArtworkPopup(model, at);
        popup->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(0, 0, 0, 0);
        // The panel and its cards keep the callback below, so it holds a guarded pointer rather
        // than a bare one. It runs after a card has selected its layer and closes the popup, which
        // would otherwise keep taking the mouse input meant for the handles on the canvas.
        QPointer<QWidget> closing(popup);
        layout->addWidget(new ArtworkPanel(*model->editor(), dialogs, [closing] {
            if (closing)
                closing->close();
        }));
        popup->adjustSize();
        // Puts the popup's top left corner at the anchor's bottom left one, in screen coordinates
        // because a popup is a window of its own.
        popup->move(at->mapToGlobal(QPoint(0, at->height())));
        popup->show();
    });
}

} // namespace qm
