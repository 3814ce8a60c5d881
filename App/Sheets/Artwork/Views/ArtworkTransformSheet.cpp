/*
 * Lets the user retype an artwork layer's width, height and rotation, and writes the result to the
 * design only on Apply. Every control changes the draft and then calls refresh(), which asks the
 * draft for a proposal: either a finished layer or a refusal with a reason. That one answer
 * decides which messages show, whether the preview is visible and whether Apply is enabled. The
 * layer as it was at opening is kept beside the draft, as the baseline for Reset, for detecting
 * outside changes and for the final replacement.
 */
#include "App/Sheets/Artwork/Views/ArtworkTransformSheet.h"

#include <algorithm>
#include <cmath>

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Editor/ArtworkOperations.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

namespace qm {

namespace {

constexpr const char* placementLimitsSentence =
    "This placement exceeds the artwork limits. Reduce the size or move the image closer to the design origin.";
constexpr const char* placementStaleSentence =
    "This artwork changed while the dialog was open. Close and reopen it to review the current image.";

// The label is created without a parent; adding it to the sheet's layout gives it one, and with it
// an owner.
QLabel* placementLine(QColor color)
{
    auto* label = new QLabel;
    label->setWordWrap(true);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
    return label;
}

// Draws the image at the proposed placement, fitted into the widget about its centre.
class PlacementPreview final : public QWidget {
public:
    // Borrows both pointers, so the image and draft must stay at the same address while the widget
    // can paint. The sheet passes its own members and resets the draft by assignment, which keeps
    // the address valid.
    PlacementPreview(const QImage* image, const ArtworkPlacementDraft* draft) : image_(image), draft_(draft)
    {
        setFixedHeight(190);
        setAccessibleName("Reference artwork preview at the proposed size and rotation");
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        QColor back = palette().color(QPalette::Mid);
        back.setAlphaF(0.3);
        p.fillRect(rect(), back);
        // The proposal is worked out again on each paint, so no copy of the placement is held here
        // that could fall behind the draft.
        const auto proposal = draft_->proposal();
        const auto* layer = std::get_if<ArtworkLayer>(&proposal);
        if (!layer || image_->isNull())
            return;
        // The layer maps the unit square into the design: (a, b) is the image's width edge, (c, d)
        // its height edge and (tx, ty) the corner they share. Adding neither, one or both edges
        // gives the four corners, whose extremes are the bounding box even when rotated or
        // sheared.
        const double xs[] = {layer->tx, layer->tx + layer->a, layer->tx + layer->c, layer->tx + layer->a + layer->c};
        const double ys[] = {layer->ty, layer->ty + layer->b, layer->ty + layer->d, layer->ty + layer->b + layer->d};
        const double spanX = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
        const double spanY = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
        const double w = width(), h = height();
        // The tighter direction sets the scale, and 0.85 leaves a margin. An unrotated 100 by 50
        // layer in a 500 by 190 widget gives min(5, 3.8) * 0.85 = 3.23, so it is drawn 323 by
        // 161.5. The 0.01 floor avoids dividing by a zero span.
        const double s = std::min(w / std::max(spanX, 0.01), h / std::max(spanY, 0.01)) * 0.85;
        // The offset puts the unit square's middle (0.5, 0.5) at the widget's centre. The layer's
        // own tx and ty are left out, so moving the artwork in the design does not shift the
        // preview.
        const QTransform unit(layer->a * s, layer->b * s, layer->c * s, layer->d * s,
                              w / 2 - (layer->a + layer->c) / 2 * s, h / 2 - (layer->b + layer->d) / 2 * s);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // Qt applies the left factor first: pixels shrink to the unit square, then the unit square
        // goes to the widget. The null image check above keeps these divisions from meeting a zero
        // size.
        p.setTransform(QTransform::fromScale(1.0 / image_->width(), 1.0 / image_->height()) * unit);
        p.drawImage(QPointF(0, 0), *image_);
    }

private:
    const QImage* image_;
    const ArtworkPlacementDraft* draft_;
};

} // namespace

ArtworkTransformSheet::ArtworkTransformSheet(DesignEditorModel& editor, const ArtworkLayer& layer, QImage image,
                                             QWidget* parent)
    : QDialog(parent), editor_(&editor), original_(layer), image_(std::move(image)), draft_(layer)
{
    setObjectName("ArtworkTransformSheet");
    auto* column = sheetKit::frame(this, "Artwork Size & Rotation", HelpTopic::artwork, 540, 14);
    auto* name = sheetKit::heading(QString::fromStdString(original_.name));
    name->setWordWrap(true);
    column->addWidget(name);

    // Only the content scrolls; the button row is added to the outer column, so Apply and Cancel
    // stay in reach.
    auto* scroll = new QScrollArea;
    scroll->setFixedHeight(390);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 8, 0);
    inner->setSpacing(14);
    auto* grid = new QGridLayout;
    const auto field = [this](const char* accessible, const char* placeholder, auto read, auto write) {
        auto* edit = sheetKit::numberField(accessible, read, write);
        edit->setPlaceholderText(placeholder);
        edit->setFixedWidth(130);
        return edit;
    };
    width_ = field("Artwork width in millimeters", "Width", [this] { return draft_.width; }, [this](double v) {
        draft_.setWidth(v);
        refresh();
    });
    height_ = field("Artwork height in millimeters", "Height", [this] { return draft_.height; }, [this](double v) {
        draft_.setHeight(v);
        refresh();
    });
    angle_ = field("Artwork rotation in degrees clockwise", "Rotation", [this] { return draft_.angle; },
                   [this](double v) {
                       draft_.angle = v;
                       refresh();
                   });
    width_->setObjectName("artworkWidth");
    height_->setObjectName("artworkHeight");
    angle_->setObjectName("artworkRotation");
    grid->addWidget(new QLabel("Width (mm)"), 0, 0);
    grid->addWidget(width_, 0, 1);
    grid->addWidget(new QLabel("Height (mm)"), 1, 0);
    grid->addWidget(height_, 1, 1);
    grid->addWidget(new QLabel("Rotation (°)"), 2, 0);
    grid->addWidget(angle_, 2, 1);
    grid->setColumnStretch(2, 1);
    inner->addLayout(grid);
    auto* turns = new QHBoxLayout;
    const auto turn = [this, turns](const char* title, const char* objectName, auto action) {
        auto* b = new QPushButton(title);
        b->setObjectName(objectName);
        // Dialog buttons are auto-default unless told otherwise, and Enter could then press a turn
        // button instead of Apply.
        b->setAutoDefault(false);
        // The action is captured by value because the helper's parameters are gone by the time the
        // button is clicked.
        connect(b, &QPushButton::clicked, this, [this, action] {
            action(draft_);
            refresh();
        });
        turns->addWidget(b);
    };
    turn("Rotate Left 90°", "rotateLeft", [](ArtworkPlacementDraft& d) { d.rotateLeft(); });
    turn("Rotate Right 90°", "rotateRight", [](ArtworkPlacementDraft& d) { d.rotateRight(); });
    turn("Set to 0°", "resetAngle", [](ArtworkPlacementDraft& d) { d.resetAngle(); });
    turns->addStretch(1);
    inner->addLayout(turns);
    linked_ = sheetKit::toggle("Preserve proportions", [this] { return draft_.linked; }, [this](bool on) {
        draft_.setLinked(on);
        refresh();
    });
    inner->addWidget(linked_);
    inner->addWidget(sheetKit::note("Dimensions follow the image edges, even when rotated. Positive rotation is "
                                    "clockwise. Apply keeps the image center fixed and preserves any existing shear "
                                    "or reflection. Linking dimensions preserves their current ratio."));
    preview_ = new PlacementPreview(&image_, &draft_);
    inner->addWidget(preview_);
    previewNote_ = sheetKit::note("Preview fitted to this panel at full opacity. Artwork does not produce stitches.");
    inner->addWidget(previewNote_);
    proposalLine_ = placementLine(QColor(230, 126, 0));
    proposalLine_->setObjectName("placementProblem");
    inner->addWidget(proposalLine_);
    staleLine_ = placementLine(QColor(230, 126, 0));
    staleLine_->setText(placementStaleSentence);
    inner->addWidget(staleLine_);
    errorLine_ = sheetKit::failureLine();
    inner->addWidget(errorLine_);
    inner->addStretch(1);
    scroll->setWidget(content);
    column->addWidget(scroll);

    auto* row = new QHBoxLayout;
    auto* reset = new QPushButton("Reset");
    reset->setObjectName("resetPlacement");
    reset->setAutoDefault(false);
    connect(reset, &QPushButton::clicked, this, [this] {
        // Replaces the whole draft, the proportions link included, and leaves the design
        // untouched.
        draft_ = ArtworkPlacementDraft(original_);
        refresh();
    });
    row->addWidget(reset);
    row->addStretch(1);
    auto* cancel = new QPushButton("Cancel");
    cancel->setObjectName("sheetCancel");
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    row->addWidget(cancel);
    apply_ = new QPushButton("Apply");
    apply_->setObjectName("applyPlacement");
    apply_->setDefault(true);
    // The sheet closes only when the edit went through. Otherwise it stays open with the draft
    // intact, and refresh() shows the editor's last error.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (apply())
            accept();
        else
            refresh();
    });
    row->addWidget(apply_);
    column->addLayout(row);
    // The changed field is ignored, since an edit made elsewhere can make the layer stale or alter
    // whether Apply is allowed. Using the sheet as context ends the connection when it is
    // destroyed.
    connect(&editor, &DesignEditorModel::changed, this, [this](EditorField) { refresh(); });
    refresh();
    sheetKit::fit(this);
}

// Matches by id, then compares the whole layer, so edits to other layers do not count. A layer
// that has been deleted is stale too.
bool ArtworkTransformSheet::isStale(const Design& design, const ArtworkLayer& original)
{
    for (const auto& layer : design.artwork)
        if (layer.id == original.id)
            return !(layer == original);
    return true;
}

// The null check must come first, as the later terms dereference the editor. A layer that was
// locked at opening can never be applied from this sheet.
bool ArtworkTransformSheet::canApply() const
{
    return editor_ && !isStale(editor_->design(), original_) && !editor_->isReadOnly() && !original_.locked &&
           std::holds_alternative<ArtworkLayer>(draft_.proposal());
}

bool ArtworkTransformSheet::apply()
{
    // Keep the proposal in a local: the layer pointer points into it and is used until the call
    // below.
    const auto proposal = draft_.proposal();
    const auto* layer = std::get_if<ArtworkLayer>(&proposal);
    if (!editor_ || !layer)
        return false;
    return artworkOperations::applyArtworkPlacement(*editor_, *layer, original_,
                                                    std::string(artworkOperations::sizeAndRotateLabel));
}

// Only reads the draft and the editor, so it can run after any change to either.
void ArtworkTransformSheet::refresh()
{
    const auto proposal = draft_.proposal();
    const auto* refusal = std::get_if<ArtworkPlacementDraft::Refusal>(&proposal);
    preview_->setVisible(!refusal && !image_.isNull());
    previewNote_->setVisible(!refusal && !image_.isNull());
    proposalLine_->setVisible(refusal != nullptr);
    // A limits refusal gets this sheet's fixed sentence; any other shows the text the draft
    // supplied.
    if (refusal)
        proposalLine_->setText(refusal->limits ? placementLimitsSentence : QString::fromStdString(refusal->sentence));
    staleLine_->setVisible(editor_ && isStale(editor_->design(), original_));
    const auto error = editor_ ? editor_->lastError() : std::nullopt;
    sheetKit::showFailure(errorLine_, error ? std::optional<QString>(QString::fromStdString(*error)) : std::nullopt);
    apply_->setEnabled(canApply());
    {
        // Without the blocker, setChecked would emit toggled, which could write the value back to
        // the draft and re-enter refresh().
        QSignalBlocker block(linked_);
        linked_->setChecked(draft_.linked);
    }
    sheetKit::refreshFields(this);
    // The preview gets no signal when the draft changes, so the repaint has to be requested here.
    preview_->update();
}

} // namespace qm
