/*
 * Takes the pointer, wheel and key input of the canvas and paints the layers above the stitch
 * surface, from the heat map to the tooltip. A press picks one Gesture from the tool and from what
 * lies under the pointer; moves and the release then go to the helper of that gesture until
 * gesture_ returns to none. Helpers such as stroke_, knife_, nodeDrag_ and artworkDrag_ hold the
 * state of an unfinished drag, and the paint methods draw from them and from the model. The
 * model's signals bring input_, the offset handle and the cursor up to date and drop drags whose
 * subject has gone. input_ works in device pixels, everything else here in view points, and
 * pixel() converts between them. The accessibility classes at the top present the painted handles
 * as children of the widget.
 */
#include "App/Canvas/Views/CanvasOverlayView.h"

#include <array>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QToolTip>
#include <QWheelEvent>

#include "App/Canvas/CanvasTexts.h"
#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/HoopSplitOverlay.h"
#include "App/Canvas/Views/FootprintOffsetHandle.h"
#include "App/Sessions/EditorScreenModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Views/OverlayPartAccessible.h"
#include "Engine/Model/RunObject.h"
#include "Engine/Production/Checks/FabricPreset.h"
#include "Render/Scene/StitchScene.h"

namespace qm {

namespace {

QPointF qp(Float2 p)
{
    return {p.x, p.y};
}

QPolygonF polygon(const Quad& quad)
{
    // The first corner is repeated at the end because addPolygon() in paintSelection() does not
    // close a path by itself.
    return QPolygonF({qp(quad[0]), qp(quad[1]), qp(quad[2]), qp(quad[3]), qp(quad[0])});
}

QPen pen(const QColor& colour, double width, std::initializer_list<double> dash = {})
{
    QPen p(colour, width, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    p.setMiterLimit(10);
    if (dash.size()) {
        // Qt measures dashes in pen widths.
        QList<qreal> pattern;
        // Callers give dashes in view points. A dash of 5 with a pen 2 wide becomes 2.5 pen
        // widths, so the length on screen does not depend on the width.
        for (double d : dash)
            pattern << d / width;
        p.setDashPattern(pattern);
    }
    return p;
}

// A translucent rounded panel like the platform's regular material.
void panel(QPainter& p, const QRectF& rect, bool dark, double radius)
{
    // Saved and restored so that callers keep their own pen and brush.
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(dark ? QColor(40, 40, 44, 225) : QColor(246, 246, 246, 230));
    p.drawRoundedRect(rect, radius, radius);
    p.restore();
}

// Where a part of the artwork overlay takes hits, in view points: a handle's square, the rotate
// handle's circle, or the body's bounds.
QRectF artworkPartArea(const ArtworkOverlayGeometry& geometry, std::optional<SelectionHandle> handle)
{
    // No handle means the body. For a rotated layer the bounding box is larger than the outline.
    if (!handle) {
        QPolygonF body;
        for (const auto& corner : geometry.corners)
            body << qp(corner);
        return body.boundingRect();
    }
    // Handled before the array lookup below, because the rotate handle has a field of its own and
    // no place in handles.
    if (*handle == SelectionHandle::rotate) {
        const float r = ArtworkOverlayGeometry::rotateReach;
        return QRectF(geometry.rotate.x - r, geometry.rotate.y - r, 2 * r, 2 * r);
    }
    const auto index = static_cast<std::size_t>(*handle);
    const float r = ArtworkOverlayGeometry::handleReach;
    return QRectF(geometry.handles[index].x - r, geometry.handles[index].y - r, 2 * r, 2 * r);
}

// One part of the artwork overlay as the accessibility tree sees it: the body (move) or a
// handle, named by its label, with its help.
class ArtworkPartAccessible final : public OverlayPartAccessible {
public:
    ArtworkPartAccessible(CanvasOverlayView* overlay, std::optional<SelectionHandle> handle)
        : OverlayPartAccessible(overlay), overlay_(overlay), handle_(handle)
    {
    }

protected:
    QString name() const override
    {
        if (handle_)
            return QString::fromStdString(artworkHandleLabel(*handle_));
        // Read at each call, so the name follows the layer being adjusted; without a layer the
        // label is made from an empty name.
        const auto layer = overlay_ ? overlay_->adjustedArtwork() : std::nullopt;
        return QString::fromStdString(artworkBodyLabel(layer ? layer->name : std::string()));
    }
    QString help() const override
    {
        return handle_ ? QString::fromStdString(artworkHandleHelp(*handle_))
                       : QString::fromUtf8(artworkBodyHint.data(), qsizetype(artworkBodyHint.size()));
    }
    std::optional<QRect> localRect() const override
    {
        const auto geometry = overlay_->artworkGeometry();
        return geometry ? std::optional(artworkPartArea(*geometry, handle_).toAlignedRect()) : std::nullopt;
    }
    bool shown() const override { return bool(overlay_->artworkGeometry()); }

private:
    QPointer<CanvasOverlayView> overlay_;
    std::optional<SelectionHandle> handle_;
};

// One node handle of the nodes overlay, named by its node ("Start anchor", "First control", …)
// with the help of its kind; the index is its place among the handles drawn now.
class NodeHandleAccessible final : public OverlayPartAccessible {
public:
    NodeHandleAccessible(CanvasOverlayView* overlay, std::size_t index)
        : OverlayPartAccessible(overlay), overlay_(overlay), index_(index)
    {
    }

protected:
    QString name() const override
    {
        const auto marker = current();
        return marker ? QString::fromStdString(nodeDisplayName(marker->node.id)) : QString();
    }
    QString help() const override
    {
        const auto marker = current();
        return marker ? QString::fromStdString(nodeHelpText(marker->nodeClass)) : QString();
    }
    std::optional<QRect> localRect() const override
    {
        const auto marker = current();
        if (!marker)
            return std::nullopt;
        // The square around the disc of radius 6 that paintNodes() draws.
        return QRectF(marker->center.x - 6, marker->center.y - 6, 12, 12).toAlignedRect();
    }
    bool shown() const override { return current().has_value(); }

private:
    std::optional<NodeMarker> current() const
    {
        if (!overlay_)
            return std::nullopt;
        // Looked up afresh at each call, so the object follows whichever node now has this place.
        // When the list has become shorter, the handle counts as not shown.
        const auto markers = overlay_->shownNodeMarkers();
        return index_ < markers.size() ? std::optional(markers[index_]) : std::nullopt;
    }

    QPointer<CanvasOverlayView> overlay_;
    std::size_t index_;
};

// The overlay with its own child widgets, then, while the artwork handles show, the body and
// the nine handles in drawing order, then the node handles that show.
class OverlayAccessible final : public QAccessibleWidget {
public:
    explicit OverlayAccessible(CanvasOverlayView* overlay) : QAccessibleWidget(overlay) {}
    ~OverlayAccessible() override
    {
        // The registry owns the interfaces registered in child(), so they are deleted through it
        // by their id. A part that was never asked for is still null.
        for (auto* made : parts_)
            if (made)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
        for (auto* made : nodes_)
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }
    int childCount() const override { return nodesStart() + int(overlay()->shownNodeMarkers().size()); }
    QAccessibleInterface* child(int index) const override
    {
        const int own = QAccessibleWidget::childCount();
        if (index < own)
            return QAccessibleWidget::child(index);
        // Node indexes come last, so this test must precede the one for the artwork parts. The
        // index is checked against the markers shown now, since nodes_ keeps entries made when
        // there were more.
        if (index >= nodesStart()) {
            const auto node = static_cast<std::size_t>(index - nodesStart());
            if (node >= overlay()->shownNodeMarkers().size())
                return nullptr;
            // Fills the gaps as well, so that entry i stands for marker i. Asking first for node 3
            // makes nodes 0 to 3.
            while (nodes_.size() <= node) {
                nodes_.push_back(new NodeHandleAccessible(overlay(), nodes_.size()));
                QAccessible::registerAccessibleInterface(nodes_.back());
            }
            return nodes_[node];
        }
        const auto part = static_cast<std::size_t>(index - own);
        if (part >= parts_.size() || !overlay()->artworkGeometry())
            return nullptr;
        // A reference to the slot: the interface made below is kept there and returned the next
        // time, so its identity stays the same.
        auto*& made = parts_[part];
        if (!made) {
            // Part 0 is the body, part 1 the first entry of allSelectionHandles, and so on.
            made = new ArtworkPartAccessible(overlay(), part == 0 ? std::nullopt
                                                                  : std::optional(allSelectionHandles[part - 1]));
            QAccessible::registerAccessibleInterface(made);
        }
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < parts_.size(); ++i)
            if (parts_[i] == child)
                return QAccessibleWidget::childCount() + int(i);
        // A node that was made earlier but is no longer shown has no index, hence -1.
        for (std::size_t i = 0; i < nodes_.size(); ++i)
            if (nodes_[i] == child)
                return i < overlay()->shownNodeMarkers().size() ? nodesStart() + int(i) : -1;
        return QAccessibleWidget::indexOfChild(child);
    }

private:
    CanvasOverlayView* overlay() const { return static_cast<CanvasOverlayView*>(widget()); }
    int nodesStart() const
    {
        // The artwork parts take up indexes only while they show. With two child widgets the nodes
        // begin at 12 beside the ten parts, and at 2 without them. childCount(), child() and
        // indexOfChild() share this figure and so agree on the order.
        return QAccessibleWidget::childCount() + (overlay()->artworkGeometry() ? int(parts_.size()) : 0);
    }
    mutable std::array<QAccessibleInterface*, 1 + allSelectionHandles.size()> parts_{};
    // Made as the handles are first asked for; a handle stands for its place in drawing order.
    mutable std::vector<QAccessibleInterface*> nodes_;
};

QAccessibleInterface* overlayAccessibleFactory(const QString& className, QObject* object)
{
    // The name has to match the class with its namespace; for other classes a null answer leaves
    // the choice to other factories.
    if (className == QLatin1String("qm::CanvasOverlayView") && object && object->isWidgetType())
        return new OverlayAccessible(static_cast<CanvasOverlayView*>(object));
    return nullptr;
}

} // namespace

QColor CanvasOverlayView::neutralColor(bool dark)
{
    return dark ? QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.75f) : QColor::fromRgbF(0.05f, 0.05f, 0.05f, 0.75f);
}

QColor CanvasOverlayView::orange()
{
    return QColor(255, 149, 0);
}

CanvasOverlayView::CanvasOverlayView(DesignCanvasModel* model, QWidget* parent)
    : QWidget(parent), model_(model), input_(&model->canvas(), &model->inspector()),
      offsetHandle_(new FootprintOffsetHandle(model, this)), cancelCurve_(new QPushButton("Cancel Curve", this))
{
    // Before anything asks for the overlay's accessibility interface (naming it does).
    static const bool factoryInstalled = [] {
        // The static initializer runs once in the program, so a second canvas does not install the
        // factory again.
        QAccessible::installFactory(overlayAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName("canvasOverlay");
    setAttribute(Qt::WA_TranslucentBackground);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Without tracking Qt sends moves only while a button is held, and neither the stitch tooltip
    // nor the artwork hover would work.
    setMouseTracking(true);
    // Keyboard focus is needed for the arrow and letter keys in keyPressEvent().
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName("Design canvas");
    cancelCurve_->setObjectName("cancelCurve");
    cancelCurve_->hide();
    connect(cancelCurve_, &QPushButton::clicked, this, [this] {
        curve_.cancel();
        update();
    });
    input_.setNeedsDisplay([this] { update(); });
    // A knife drag is about the fill selected when it began: another selection drops its preview.
    if (auto* editor = model_->editor())
        connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
            // With no samples there is no preview to drop, and the repaint is spared.
            if (field == EditorField::selectedObjectID && !knife_.samples().empty()) {
                knife_.reset();
                update();
            }
        });
    // The hoop split sheet's plan is drawn whenever it changes.
    if (auto* editor = model_->editor())
        connect(&EditorScreenModel::of(*editor), &EditorScreenModel::changed, this, [this](EditorScreenField field) {
            if (field == EditorScreenField::hoopSplitPreview)
                update();
        });
    connect(model_, &DesignCanvasModel::needsDisplay, this, [this] {
        // Input settings are renewed first, so the next pointer event works with the object drag
        // and the visible segments of the new state.
        syncInput();
        // The offset handle went away during its drag (nodes off, read-only): drop the preview.
        if (footprintOffset_.isDragging() && !showsFootprintHandle() && model_->editor())
            footprintOffset_.disappeared(*model_->editor());
        dropArtworkDragIfGone();
        // Follows the camera and the design; an empty point is passed when there is no handle to
        // show.
        offsetHandle_->place(footprintHandlePoint());
        update();
    });
    connect(model_, &DesignCanvasModel::changed, this, [this](DesignCanvasModel::Field field) {
        // Both fields change what a drag means, so a half-drawn curve, stroke or cut is thrown
        // away instead of passing into the next tool.
        if (field == DesignCanvasModel::Field::sketchTool || field == DesignCanvasModel::Field::knifeFreehand) {
            curve_.cancel();
            stroke_.reset();
            knife_.reset();
            nameGestureLayer();
        }
        dropArtworkDragIfGone();
        updateCursor();
    });
    // The same three steps as in the signal handlers, for the state the model already has at
    // construction.
    syncInput();
    offsetHandle_->place(footprintHandlePoint());
    nameGestureLayer();
}

void CanvasOverlayView::nameGestureLayer()
{
    const auto text = model_->editor() && !model_->editor()->isReadOnly() ? gestureLayerText(model_->sketchTool())
                                                                          : std::nullopt;
    // Set both ways, so leaving a drawing tool or turning read-only brings back the plain name and
    // takes the help away.
    setAccessibleName(text ? QString::fromStdString(text->name) : QStringLiteral("Design canvas"));
    setToolTip(text ? QString::fromStdString(text->help) : QString());
}

CanvasOverlayView::~CanvasOverlayView()
{
    // An uncommitted preview never outlives the handles.
    if (artworkDrag_ && model_ && model_->editor())
        artworkDrag_->cancel(*model_->editor());
}

void CanvasOverlayView::dropArtworkDragIfGone()
{
    // adjustedArtwork() is empty when the layer is switched off, the editor is missing or the
    // selection is cleared, so this one test covers these cases.
    if (!artworkDrag_ || adjustedArtwork())
        return;
    // Cancelling goes through the editor, so it has to come before the session is destroyed.
    if (model_->editor())
        artworkDrag_->cancel(*model_->editor());
    artworkDrag_.reset();
    artworkHover_.reset();
    // The button may still be down. With the gesture ended, further moves count as hovering and
    // the release finds no session to commit.
    if (gesture_ == Gesture::artwork)
        gesture_ = Gesture::none;
    updateCursor();
}

void CanvasOverlayView::setDark(bool dark)
{
    dark_ = dark;
    update();
}

void CanvasOverlayView::showMarquee(Float2 start, Float2 current)
{
    // Sets the rectangle without a press; gesture_ stays as it is, and paintMarquee() draws once
    // both corners are there.
    marqueeStart_ = start;
    marqueeCurrent_ = current;
    update();
}

void CanvasOverlayView::syncInput()
{
    const bool hasEditor = model_->editor() != nullptr;
    if (hasEditor) {
        // input_ keeps the handler, so the model is held by a guarded pointer and looked at again
        // on each click.
        QPointer<DesignCanvasModel> model(model_);
        input_.setOnClick([model](std::optional<Uuid> id, Qt::KeyboardModifiers modifiers, int count) {
            if (model)
                model->click(id, modifiers, count);
        });
    } else {
        // Takes out a handler set earlier, so that without an editor a click selects nothing.
        input_.setOnClick({});
    }
    input_.setObjectDrag(model_->objectDrag());
    // The same limit the renderer gets from renderOptions().
    input_.setVisibleSegments(model_->renderOptions(dark_).visibleSegments);
}

Float2 CanvasOverlayView::pixel(QPointF point) const
{
    // At a backing scale of 2 the view point (100, 50) becomes the pixel (200, 100). input_
    // expects this form; the measure, sketch, node and artwork helpers take the point unconverted.
    const auto s = static_cast<float>(model_->canvas().backingScale());
    return {float(point.x()) * s, float(point.y()) * s};
}

void CanvasOverlayView::updateCursor()
{
    // The part of the artwork overlay under the pointer, or the one being dragged.
    const auto artwork = gesture_ == Gesture::artwork && artworkDrag_ ? std::optional(artworkDrag_->hit())
                         : gesture_ == Gesture::none                 ? artworkHover_
                                                                     : std::nullopt;
    // The artwork part comes first, then the hand cursors of input_, then the cursor of the tool.
    // During a gesture other than an artwork drag the hover is ignored, so its cursor does not
    // flicker in.
    if (artwork) {
        setCursor(artworkCursor(*artwork) == ArtworkCursor::crosshair ? Qt::CrossCursor : Qt::OpenHandCursor);
        return;
    }
    switch (input_.cursor()) {
    case CanvasPointerInput::Cursor::openHand:
        setCursor(Qt::OpenHandCursor);
        return;
    case CanvasPointerInput::Cursor::closedHand:
        setCursor(Qt::ClosedHandCursor);
        return;
    case CanvasPointerInput::Cursor::arrow:
        break;
    }
    const auto tool = model_->currentTool();
    setCursor(tool == CanvasTool::measure || tool == CanvasTool::marquee || tool == CanvasTool::curve ||
                      tool == CanvasTool::run || tool == CanvasTool::fill || tool == CanvasTool::knife
                  ? Qt::CrossCursor
                  : Qt::ArrowCursor);
}

std::optional<ArtworkLayer> CanvasOverlayView::adjustedArtwork() const
{
    // Callers rely on this test: a result means that the model has an editor.
    if (!model_->hasLayer(CanvasLayer::artworkTransform) || !model_->editor())
        return std::nullopt;
    const auto* editor = model_->editor();
    const auto stored = editor->selectedArtwork();
    if (!stored)
        return std::nullopt;
    const auto& preview = editor->artworkPreview();
    // During a drag the preview stands in for the stored layer, so handles, hit areas and names
    // follow the pointer. A preview with another id is ignored.
    return preview && preview->id == stored->id ? *preview : *stored;
}

std::optional<ArtworkOverlayGeometry> CanvasOverlayView::artworkGeometry() const
{
    const auto layer = adjustedArtwork();
    return layer ? ArtworkOverlayGeometry::of(*layer, model_->canvas()) : std::nullopt;
}

std::optional<ArtworkHit> CanvasOverlayView::artworkHitAt(QPointF point) const
{
    const auto geometry = artworkGeometry();
    if (!geometry)
        return std::nullopt;
    return qm::artworkHitAt(*geometry, Float2{float(point.x()), float(point.y())});
}

std::optional<std::string> CanvasOverlayView::artworkReadout() const
{
    return artworkDrag_ ? artworkDrag_->readout() : std::nullopt;
}

std::vector<NodeMarker> CanvasOverlayView::shownNodeMarkers() const
{
    if (!model_->hasLayer(CanvasLayer::geometryNodes) || !model_->editor())
        return {};
    // Computed from the current object and camera at each call, in the same order in which
    // paintNodes() draws the markers.
    const auto object = nodeEditedObject(*model_->editor());
    return object ? nodeMarkers(*object, model_->canvas()) : std::vector<NodeMarker>{};
}

std::optional<NodeMarker> CanvasOverlayView::markerAt(QPointF point) const
{
    if (!model_->hasLayer(CanvasLayer::geometryNodes) || !model_->editor())
        return std::nullopt;
    const auto object = nodeEditedObject(*model_->editor());
    if (!object)
        return std::nullopt;
    const auto markers = nodeMarkers(*object, model_->canvas());
    // Later markers lie over earlier ones.
    for (auto it = markers.rbegin(); it != markers.rend(); ++it) {
        const QPointF d = point - qp(it->center);
        // 36 is the square of the disc's radius 6, which saves a root. An offset of (4, 4) gives
        // 32 and hits; (5, 4) gives 41 and misses.
        if (d.x() * d.x() + d.y() * d.y() <= 36)
            return *it;
    }
    return std::nullopt;
}

// ---- Input ---------------------------------------------------------------------------------

void CanvasOverlayView::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    // The middle button pans in every tool and never edits; not while another drag is on.
    if (event->button() == Qt::MiddleButton && gesture_ == Gesture::none) {
        gesture_ = Gesture::middlePan;
        // The second argument marks the press as a pan, whatever the tool.
        input_.pressed(pixel(event->position()), true);
        updateCursor();
        return;
    }
    // A left press during a middle-button pan is ignored, or it would replace the gesture before
    // the pan is released.
    if (event->button() != Qt::LeftButton || gesture_ == Gesture::middlePan)
        return;
    const QPointF point = event->position();
    // Kept for the whole gesture: the distance thresholds and the start of a drag are measured
    // from here.
    pressPoint_ = point;
    const auto tool = model_->currentTool();
    // The order of the tests is the priority. Drawing tools take the press before any handle; then
    // come the offset handle, the artwork, the nodes and finally the surface.
    if (tool == CanvasTool::measure) {
        gesture_ = Gesture::measure;
        // Start and end are the same point, so the press already replaces the earlier measurement,
        // provided the point can be mapped.
        if (auto m = measurementFromDrag(model_->canvas(), {float(point.x()), float(point.y())},
                                         {float(point.x()), float(point.y())}))
            model_->setMeasurement(m);
    } else if (model_->hasLayer(CanvasLayer::sketchOverlay) && model_->sketchTool() == SketchTool::marquee) {
        gesture_ = Gesture::marquee;
    } else if (model_->hasLayer(CanvasLayer::sketchOverlay) && model_->sketchTool() == SketchTool::curve) {
        // The press adds nothing; the point is placed on release, where the pointer is then.
        gesture_ = Gesture::curveClick;
    } else if (model_->hasLayer(CanvasLayer::sketchOverlay) &&
               (model_->sketchTool() == SketchTool::run || model_->sketchTool() == SketchTool::fill)) {
        gesture_ = Gesture::sketchStroke;
        // Set by the first move that goes far enough. Without such a move the release of a run or
        // fill stroke creates nothing.
        dragStarted_ = false;
    } else if (model_->hasLayer(CanvasLayer::sketchOverlay) && model_->sketchTool() == SketchTool::knife &&
               model_->editor()) {
        gesture_ = Gesture::knife;
        dragStarted_ = false;
    } else if (footprintHandleAt(point)) {
        gesture_ = Gesture::footprintOffset;
        dragStarted_ = false;
    } else if (auto hit = artworkHitAt(point)) {
        gesture_ = Gesture::artwork;
        const auto* editor = model_->editor();
        // The editor and the layer are there, because artworkHitAt() found geometry through
        // adjustedArtwork(), which requires both.
        const auto stored = editor->selectedArtwork();
        // Begins from the stored layer, with the press position as the reference for later moves.
        artworkDrag_ = std::make_unique<ArtworkDragSession>(*hit, *stored, Float2{float(point.x()), float(point.y())});
    } else if (auto marker = markerAt(point)) {
        gesture_ = Gesture::nodeDrag;
        // The session gets the node as it was at the press, and the editor only when the pointer
        // moves.
        nodeDrag_ = std::make_unique<NodeDragSession>(marker->node, Float2{float(point.x()), float(point.y())});
    } else {
        // Pressing beside the adjusted artwork ends its adjustment.
        if (model_->hasLayer(CanvasLayer::artworkTransform) && model_->editor())
            model_->editor()->setSelectedArtworkID(std::nullopt);
        gesture_ = Gesture::surface;
        // input_ decides for itself what a press on the surface becomes, and the click handler
        // from syncInput() receives a click.
        input_.pressed(pixel(point));
    }
    updateCursor();
}

void CanvasOverlayView::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF point = event->position();
    const Float2 view{float(point.x()), float(point.y())};
    switch (gesture_) {
    case Gesture::none: {
        input_.pointerMoved(pixel(point));
        const auto hover = artworkHitAt(point);
        // The cursor is worked out anew only when the part under the pointer changes.
        if (hover != artworkHover_) {
            artworkHover_ = hover;
            updateCursor();
        }
        break;
    }
    case Gesture::surface:
    case Gesture::middlePan:
        // Both gestures go to input_, which learned at the press whether this is a pan.
        input_.dragged(pixel(point), event->modifiers());
        break;
    case Gesture::measure:
        // Measured from the press point each time. Where no measurement comes back, the last one
        // stays.
        if (auto m = measurementFromDrag(model_->canvas(), {float(pressPoint_.x()), float(pressPoint_.y())}, view))
            model_->setMeasurement(m);
        break;
    case Gesture::marquee:
        // Once begun, the rectangle follows the pointer even when it returns near the press point.
        if (marqueeStart_ || QLineF(pressPoint_, point).length() >= 2) {
            // The corner is the press point, not the place where the threshold was passed. From
            // (10, 10) a move to (11, 11) is 1.4 points and does nothing; at (12, 12) the
            // rectangle begins at (10, 10).
            if (!marqueeStart_)
                marqueeStart_ = Float2{float(pressPoint_.x()), float(pressPoint_.y())};
            marqueeCurrent_ = view;
        }
        break;
    case Gesture::curveClick:
        break;
    case Gesture::nodeDrag:
        if (nodeDrag_ && model_->editor())
            nodeDrag_->moved(view, model_->canvas(), *model_->editor());
        break;
    case Gesture::artwork:
        if (artworkDrag_ && model_->editor())
            // From the centre with Alt, or Ctrl where the window manager keeps Alt+drag, as the
            // selection handles do.
            artworkDrag_->moved(view, event->modifiers() & Qt::ShiftModifier,
                                event->modifiers() & (Qt::AltModifier | Qt::ControlModifier), model_->canvas(),
                                *model_->editor(), model_->measurementUnit());
        break;
    case Gesture::sketchStroke:
        // A stroke starts after 2 points of movement, a knife drag after 3.
        dragStarted_ = dragStarted_ || QLineF(pressPoint_, point).length() >= 2;
        // The flag stays set for the rest of the drag, so a stroke that comes back to its start
        // goes on. The stroke receives the press point too and begins there.
        if (dragStarted_)
            stroke_.dragChanged({float(pressPoint_.x()), float(pressPoint_.y())}, view, model_->canvas());
        break;
    case Gesture::footprintOffset:
        // One point is enough here, less than for the stroke, the marquee or the knife.
        dragStarted_ = dragStarted_ || QLineF(pressPoint_, point).length() >= 1;
        if (dragStarted_ && model_->editor())
            footprintOffset_.dragChanged({float(pressPoint_.x()), float(pressPoint_.y())}, view, model_->canvas(),
                                         *model_->editor());
        break;
    case Gesture::knife:
        dragStarted_ = dragStarted_ || QLineF(pressPoint_, point).length() >= 3;
        if (dragStarted_ && model_->editor())
            knife_.dragChanged({float(pressPoint_.x()), float(pressPoint_.y())}, view, model_->canvas(),
                               *model_->editor(), model_->knifeFreehand());
        break;
    }
    // Previews are drawn by this widget, so each move repaints it, whatever the gesture.
    update();
}

void CanvasOverlayView::mouseReleaseEvent(QMouseEvent* event)
{
    // The two tests must agree: the middle button ends the middle pan and nothing else, and other
    // buttons do not end that pan.
    if ((gesture_ == Gesture::middlePan) != (event->button() == Qt::MiddleButton))
        return;
    if (event->button() != Qt::LeftButton && event->button() != Qt::MiddleButton)
        return;
    const QPointF point = event->position();
    const Float2 view{float(point.x()), float(point.y())};
    switch (gesture_) {
    case Gesture::surface:
    case Gesture::middlePan:
        // The count tells a double click from a single one; it is 2 after mouseDoubleClickEvent()
        // and is set back below.
        input_.released(pixel(point), event->modifiers(), clickCount_);
        break;
    case Gesture::marquee:
        // Without a start corner the pointer moved less than 2 points, and such a press leaves the
        // selection alone.
        if (marqueeStart_ && model_->editor())
            applyMarquee(*model_->editor(), model_->canvas(), *marqueeStart_, view);
        // Cleared on either path, or paintMarquee() would go on drawing the old rectangle.
        marqueeStart_.reset();
        marqueeCurrent_.reset();
        break;
    case Gesture::curveClick:
        curve_.click(view, model_->canvas(), model_->editor());
        break;
    case Gesture::nodeDrag:
        if (nodeDrag_ && model_->editor())
            nodeDrag_->ended(*model_->editor());
        // The session is spent after one release, whether or not an editor was there to take the
        // result.
        nodeDrag_.reset();
        break;
    case Gesture::artwork:
        if (artworkDrag_ && model_->editor())
            artworkDrag_->released(*model_->editor());
        artworkDrag_.reset();
        break;
    case Gesture::sketchStroke:
        // Fill strokes are handed over as closed, run strokes as open. Without a real drag stroke_
        // got no points and needs no ending.
        if (dragStarted_)
            stroke_.dragEnded(view, model_->canvas(), model_->editor(), model_->sketchTool() == SketchTool::fill,
                              model_->sketchTolerance());
        break;
    case Gesture::footprintOffset:
        if (model_->editor())
            footprintOffset_.dragEnded(*model_->editor());
        break;
    case Gesture::knife:
        if (dragStarted_ && model_->editor())
            knife_.dragEnded(view, model_->canvas(), *model_->editor(), model_->knifeFreehand(),
                             model_->sketchTolerance());
        // Also clears the samples when the drag was not committed, so the dashed cut disappears.
        knife_.reset();
        break;
    default:
        break;
    }
    // Reset before updateCursor(), which looks at the artwork hover only when no gesture is on.
    gesture_ = Gesture::none;
    clickCount_ = 1;
    // The artwork may have moved under a pointer that now rests, so the hover is found again
    // without waiting for a move.
    artworkHover_ = artworkHitAt(point);
    updateCursor();
    update();
}

void CanvasOverlayView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // Qt reports the second press of a double click here; it counts as a press with count 2.
    clickCount_ = 2;
    // Runs the usual press, so a double click can start the same gestures as a single one. The
    // count stays 2 until the release has passed it on.
    mousePressEvent(event);
    clickCount_ = 2;
}

void CanvasOverlayView::wheelEvent(QWheelEvent* event)
{
    // Devices with fine scrolling report pixels, ordinary wheels angles. A wheel notch is 120
    // units, so an angle of 240 becomes 2 steps, and input_ is told which kind it gets.
    const bool precise = !event->pixelDelta().isNull();
    const QPointF delta = precise ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    input_.wheel(pixel(event->position()), {float(delta.x()), float(delta.y())}, precise, event->modifiers());
    event->accept();
}

void CanvasOverlayView::leaveEvent(QEvent*)
{
    // Tells input_ that the pointer is gone; the artwork hover is kept in this class and has to be
    // cleared separately.
    input_.pointerLeft();
    if (artworkHover_) {
        artworkHover_.reset();
        updateCursor();
    }
    update();
}

bool CanvasOverlayView::event(QEvent* event)
{
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The position anchors the pinch and the value is the change of scale since the last
            // event. Returning true keeps the event from QWidget.
            input_.pinch(pixel(gesture->position()), gesture->value());
            return true;
        }
    }
    // Another screen may have another pixel ratio. The event still goes on to QWidget below.
    if (event->type() == QEvent::ScreenChangeInternal)
        input_.refresh();
    // The help of the artwork handle or body under the pointer.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // The offset handle, above every other part, lets the pointer through to the drag here,
        // so its help is shown here.
        if (offsetHandle_->isVisible() && offsetHandle_->geometry().contains(help->pos())) {
            // Asked before the artwork, in the same order as mousePressEvent() gives out presses.
            QToolTip::showText(help->globalPos(), offsetHandle_->toolTip(), this);
            return true;
        }
        // Where neither handle nor body is hit, QWidget shows the tooltip that nameGestureLayer()
        // has set.
        if (const auto hit = artworkHitAt(help->pos())) {
            const QString text = hit->handle ? QString::fromStdString(artworkHandleHelp(*hit->handle))
                                             : QString::fromUtf8(artworkBodyHint.data(), qsizetype(artworkBodyHint.size()));
            QToolTip::showText(help->globalPos(), text, this);
            return true;
        }
    }
    return QWidget::event(event);
}

void CanvasOverlayView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Arrow keys may repeat while held. Letter keys below act once per press, because repeats are
    // filtered out.
    if (key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down) {
        if (model_->arrowKey(key, event->modifiers()))
            return event->accept();
    } else if (!event->text().isEmpty() && !event->isAutoRepeat()) {
        if (model_->letterKey(event->text(), event->modifiers()))
            return event->accept();
    }
    // Keys the model did not use go to the base class, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

void CanvasOverlayView::contextMenuEvent(QContextMenuEvent* event)
{
    const auto marker = markerAt(event->pos());
    auto* editor = model_->editor();
    // The menu exists for nodes only; a click beside them opens nothing.
    if (!marker || !editor)
        return;
    const auto object = nodeEditedObject(*editor);
    if (!object)
        return;
    QMenu menu(this);
    const GeometryNode node = marker->node;
    // exec() below runs its own event loop, in which the editor could be destroyed while the menu
    // is open.
    QPointer<DesignEditorModel> target(editor);
    for (const auto& row : nodeMenuRows(*object, node)) {
        QAction* action = menu.addAction(QString::fromStdString(row.title));
        action->setEnabled(row.enabled);
        // The handler tells the rows apart by this title. A row with a new or changed title would
        // fall through to shapeNode(), so the titles in nodeMenuRows() and here must change
        // together.
        const std::string title = row.title;
        connect(action, &QAction::triggered, this, [target, node, title] {
            if (!target)
                return;
            if (title == "Insert Node After")
                target->insertOrDeleteNode(node.id, true);
            else if (title == "Delete Node")
                target->insertOrDeleteNode(node.id, false);
            else
                target->shapeNode(node.id, title == "Make Smooth");
        });
    }
    menu.exec(event->globalPos());
}

// ---- Painting ------------------------------------------------------------------------------

void CanvasOverlayView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing goes from back to front: the heat map lies lowest, the tooltip and the legend on
    // top.
    const bool sketchCurve = model_->hasLayer(CanvasLayer::sketchOverlay) && model_->sketchTool() == SketchTool::curve;
    // The button is a child widget, so its visibility is brought in line here, and
    // paintCurveDrawing() places it.
    cancelCurve_->setVisible(sketchCurve);
    // Nothing to cancel before the first point.
    cancelCurve_->setEnabled(!curve_.points().empty());
    if (model_->hasLayer(CanvasLayer::densityHeatmap))
        paintHeatMap(p);
    if (model_->hasLayer(CanvasLayer::hoopSplit))
        paintHoopSplit(p);
    if (model_->hasLayer(CanvasLayer::geometryNodes))
        paintNodes(p);
    if (showsFootprintHandle())
        paintFootprintOffset(p);
    if (sketchCurve)
        paintCurveDrawing(p);
    if (model_->hasLayer(CanvasLayer::sketchOverlay) &&
        (model_->sketchTool() == SketchTool::run || model_->sketchTool() == SketchTool::fill))
        paintSketchStroke(p);
    if (model_->hasLayer(CanvasLayer::sketchOverlay) && model_->sketchTool() == SketchTool::knife && model_->editor())
        paintKnife(p);
    // Called without a layer test, like the measurement, needle and tooltip; these return by
    // themselves when they have nothing to show.
    paintMarquee(p);
    if (model_->hasLayer(CanvasLayer::selectionHighlight))
        paintSelection(p);
    if (model_->hasLayer(CanvasLayer::artworkTransform))
        paintArtworkTransform(p);
    paintMeasurement(p);
    if (model_->hasLayer(CanvasLayer::rulers))
        paintRulers(p);
    paintNeedle(p);
    paintTooltip(p);
    if (model_->workspace().showDensity())
        paintLegend(p);
}

void CanvasOverlayView::paintArtworkTransform(QPainter& p)
{
    const auto layer = adjustedArtwork();
    if (!layer)
        return;
    // Empty when the layer cannot be laid out in the view; then neither outline nor handles are
    // drawn.
    const auto geometry = ArtworkOverlayGeometry::of(*layer, model_->canvas());
    if (!geometry)
        return;
    const QColor accent = palette().color(QPalette::Highlight);
    QPolygonF body;
    for (const auto& corner : geometry->corners)
        body << qp(corner);
    QColor wash = accent;
    wash.setAlphaF(0.06);
    p.setPen(Qt::NoPen);
    p.setBrush(wash);
    p.drawPolygon(body);
    QPen outline(accent, 1.5, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    // Dashes of 5 and gaps of 3 points, divided by the pen width of 1.5 because Qt counts in pen
    // widths.
    outline.setDashPattern({5 / 1.5, 3 / 1.5});
    outline.setMiterLimit(10);
    p.setPen(outline);
    p.setBrush(Qt::NoBrush);
    p.drawPolygon(body);
    p.setPen(QPen(accent, 1));
    // The stem that ties the rotate handle to the outline, drawn before the discs so that they
    // cover its end.
    p.drawLine(qp(geometry->corners[1]), qp(geometry->rotate));
    const QColor neutral = neutralColor(dark_);
    // A white disc with an accent edge, then a neutral ring 1.5 points further out that keeps it
    // visible on thread of the accent's colour.
    const auto ringed = [&](QPointF centre, double radius) {
        p.setPen(QPen(accent, 1.5));
        p.setBrush(Qt::white);
        p.drawEllipse(centre, radius, radius);
        p.setPen(QPen(neutral, 1));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(centre, radius + 1.5, radius + 1.5);
    };
    for (const auto& handle : geometry->handles)
        ringed(qp(handle), 4.5);
    const QPointF rotate = qp(geometry->rotate);
    ringed(rotate, 9);
    // A clockwise arrow: an open arc with its head.
    p.setPen(QPen(accent, 1.6, Qt::SolidLine, Qt::RoundCap));
    const QRectF arc(rotate.x() - 4.5, rotate.y() - 4.5, 9, 9);
    // Qt counts arc angles in sixteenths of a degree, and a negative sweep runs clockwise. From
    // 100 degrees over 280 the arc ends at the left side, leaving a gap of 80 degrees.
    p.drawArc(arc, 100 * 16, -280 * 16);
    const QPointF tip(rotate.x() - 0.8, rotate.y() - 4.5);
    p.drawLine(tip, tip + QPointF(-2.6, -2.2));
    p.drawLine(tip, tip + QPointF(-2.6, 2.2));
    // There is a readout only during an artwork drag, and only once the session has something to
    // say.
    if (const auto text = artworkReadout()) {
        const QString readout = QString::fromStdString(*text);
        QFont font = p.font();
        font.setPointSizeF(font.pointSizeF() - 1);
        font.setStyleHint(QFont::Monospace);
        p.setFont(font);
        const QFontMetricsF metrics(font);
        const QSizeF size(metrics.horizontalAdvance(readout) + 12, metrics.height() + 4);
        // Centred on the readout point; the padding is 6 points at each side and 2 above and
        // below.
        const QRectF box(geometry->readout.x - size.width() / 2, geometry->readout.y - size.height() / 2,
                         size.width(), size.height());
        p.setPen(Qt::NoPen);
        p.setBrush(palette().color(QPalette::Window));
        p.drawRoundedRect(box, box.height() / 2, box.height() / 2);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(box, Qt::AlignCenter, readout);
    }
}

void CanvasOverlayView::paintHeatMap(QPainter& p)
{
    const auto& grid = model_->densityGrid();
    // Without a grid nothing is painted here; paintLegend() reports a running or failed
    // calculation.
    if (!grid)
        return;
    std::optional<std::string> presetID;
    if (auto* editor = model_->editor())
        presetID = editor->design().metadata.fabricPresetID;
    // Levels are judged against the fabric of the design, so the same grid can be coloured
    // differently for another fabric. The legend takes the same preset. Without an editor the id
    // is empty.
    const auto& preset = FabricPreset::named(presetID);
    p.save();
    p.setPen(Qt::NoPen);
    for (const auto& cell : heatCells(*grid, model_->canvas(), preset)) {
        QColor colour;
        switch (cell.level) {
        // The opacity grows with the level, from 0.16 over 0.4 to 0.55, so dense spots stand out
        // while the stitches stay visible beneath low ones.
        case DensityLevel::danger:
            colour = QColor(255, 59, 48);
            colour.setAlphaF(0.55f);
            break;
        case DensityLevel::warning:
            colour = orange();
            colour.setAlphaF(0.4f);
            break;
        case DensityLevel::low:
            colour = QColor(52, 199, 89);
            colour.setAlphaF(0.16f);
            break;
        }
        p.setBrush(colour);
        p.drawPolygon(polygon(cell.corners));
    }
    p.restore();
}

void CanvasOverlayView::paintNodes(QPainter& p)
{
    auto* editor = model_->editor();
    if (!editor)
        return;
    const auto object = nodeEditedObject(*editor);
    if (!object)
        return;
    const auto& canvas = model_->canvas();
    // Only a run that has a curve gets the cage of curve and handle lines; other objects show
    // their markers alone.
    if (const auto* run = std::get_if<RunObject>(&object->payload()); run && run->curve) {
        QPainterPath curvePath, handles;
        for (const auto& s : curveCage(*run->curve, canvas)) {
            curvePath.moveTo(qp(s.start));
            curvePath.cubicTo(qp(s.control1), qp(s.control2), qp(s.end));
            // Each control point is joined to the end of the segment it shapes: the first to the
            // start, the second to the end.
            handles.moveTo(qp(s.start));
            handles.lineTo(qp(s.control1));
            handles.moveTo(qp(s.end));
            handles.lineTo(qp(s.control2));
        }
        p.strokePath(curvePath, pen(orange(), 1));
        QColor faded = orange();
        faded.setAlphaF(0.7f);
        p.strokePath(handles, pen(faded, 1, {4, 3}));
    }
    const QColor accent = palette().color(QPalette::Highlight);
    // Later markers cover earlier ones, which is why markerAt() searches from the back. A change
    // of order here has to be made there too.
    for (const auto& marker : nodeMarkers(*object, canvas)) {
        const QPointF c = qp(marker.center);
        p.setPen(Qt::NoPen);
        p.setBrush(marker.nodeClass == NodeClass::controlHandle ? orange() : QColor(Qt::white));
        // The radius is the reach that markerAt() tests, and the square in NodeHandleAccessible is
        // built on it as well.
        p.drawEllipse(c, 6, 6);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(accent, 2));
        p.drawEllipse(c, 6, 6);
        p.setPen(pen(neutralColor(dark_), 1));
        p.drawEllipse(c, 7.5, 7.5);
        if (!marker.badge.empty()) {
            QFont font = p.font();
            font.setPointSizeF(10);
            font.setBold(true);
            p.setFont(font);
            const QString text = QString::fromStdString(marker.badge);
            const QRectF textRect = QFontMetricsF(font).boundingRect(text);
            // The badge begins 23 points above the centre, which is 17 above the disc's upper
            // edge, and is as wide as its text plus 3 points at each side.
            const QRectF badge(c.x() - textRect.width() / 2 - 3, c.y() - 6 - 17, textRect.width() + 6,
                               textRect.height() + 2);
            panel(p, badge, dark_, badge.height() / 2);
            p.setPen(palette().color(QPalette::WindowText));
            p.drawText(badge, Qt::AlignCenter, text);
        }
    }
}

void CanvasOverlayView::paintCurveDrawing(QPainter& p)
{
    const auto& canvas = model_->canvas();
    QPainterPath band;
    std::vector<QPointF> points;
    // A point that has no place in the view is left out, and the dashed line joins its neighbours.
    for (const auto& mm : curve_.points())
        if (auto v = canvas.viewPoint({float(mm.x), float(mm.y)}))
            points.push_back(qp(*v));
    for (std::size_t i = 0; i < points.size(); ++i)
        i == 0 ? band.moveTo(points[i]) : band.lineTo(points[i]);
    p.strokePath(band, pen(orange(), 1, {4, 3}));
    p.setPen(Qt::NoPen);
    p.setBrush(orange());
    for (const auto& point : points)
        p.drawEllipse(point, 5, 5);
    const QString prompt = QString::fromStdString(curve_.promptText());
    const QFontMetricsF metrics(font());
    const QSizeF button = cancelCurve_->sizeHint();
    // Prompt, a gap of 8, the button and margins of 8 at both ends. A prompt of 120 and a button
    // of 90 make a bar of 234.
    const double w = metrics.horizontalAdvance(prompt) + 8 + button.width() + 16;
    const double h = std::max(metrics.height(), button.height()) + 16;
    // Below the rulers when they are shown, so neither hides the other.
    const bool rulers = model_->hasLayer(CanvasLayer::rulers);
    const double left = rulers ? rulerLeftBand + 8 : 8;
    const double top = rulers ? rulerTopBand + 8 : 8;
    const QRectF bar(left, top, w, h);
    panel(p, bar, dark_, 6);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(left + 8, top, metrics.horizontalAdvance(prompt) + 2, h), Qt::AlignVCenter, prompt);
    // Positioned while painting, since the place depends on the prompt's width and on the rulers.
    // It uses the same offsets as the bar above.
    cancelCurve_->move(int(left + 8 + metrics.horizontalAdvance(prompt) + 8), int(top + (h - button.height()) / 2));
}

QPainterPath CanvasOverlayView::viewPath(const std::vector<FPoint>& points) const
{
    QPainterPath path;
    bool first = true;
    for (const auto& mm : points) {
        const auto v = model_->canvas().viewPoint({float(mm.x), float(mm.y)});
        // Points without a place in the view are skipped, so the path runs straight on from the
        // last visible one.
        if (!v)
            continue;
        // The first point that can be mapped opens the path, which need not be the first of the
        // list.
        first ? path.moveTo(qp(*v)) : path.lineTo(qp(*v));
        first = false;
    }
    return path;
}

void CanvasOverlayView::paintSketchStroke(QPainter& p)
{
    QPainterPath path = viewPath(stroke_.points());
    const QColor green(52, 199, 89);
    if (!path.isEmpty()) {
        if (model_->sketchTool() == SketchTool::fill) {
            // Shows in advance the closing edge that the release of a fill stroke will add.
            path.closeSubpath();
            QColor wash = green;
            wash.setAlphaF(0.15f);
            p.fillPath(path, wash);
        }
        QPen stroke = pen(green, 2);
        stroke.setCapStyle(Qt::FlatCap);
        stroke.setJoinStyle(Qt::MiterJoin);
        stroke.setMiterLimit(10);
        p.strokePath(path, stroke);
    }
    // Outside the test for a path: the points are emptied on release, while the flag and so this
    // notice remain until the next stroke.
    if (stroke_.exceededLimit()) {
        const QString notice = QString::fromUtf8(SketchOverlay::limitNotice.data(),
                                                 qsizetype(SketchOverlay::limitNotice.size()));
        const QFontMetricsF metrics(font());
        const QRectF card(QPointF(0, 0), QSizeF(metrics.horizontalAdvance(notice) + 16, metrics.height() + 16));
        // Half of the space left over in each direction centres the card in the view.
        const QRectF placed = card.translated(QPointF(width() - card.width(), height() - card.height()) / 2);
        panel(p, placed, dark_, 6);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(placed, Qt::AlignCenter, notice);
    }
}

void CanvasOverlayView::paintHoopSplit(QPainter& p)
{
    const auto& plan = EditorScreenModel::of(*model_->editor()).hoopSplitPreview();
    if (!plan)
        return;
    const auto drawing = HoopSplitOverlay::of(*plan, model_->canvas());
    const auto colour = [](RGB c) { return QColor(c.r, c.g, c.b); };
    QFont font = this->font();
    // One point smaller than the widget's font, yet not below 8. A font of 8.5 points gives 8, one
    // of 12 gives 11.
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    font.setBold(true);
    const QFontMetricsF metrics(font);
    for (const auto& section : drawing.sections) {
        const QColor c = colour(section.colour);
        // Stroked inside the frame's edge.
        const double inset = HoopSplitOverlay::frameWidth / 2;
        QRectF frame(section.origin.x, section.origin.y, section.size.x, section.size.y);
        p.setBrush(Qt::NoBrush);
        p.setPen(pen(c, HoopSplitOverlay::frameWidth, {HoopSplitOverlay::frameDash[0], HoopSplitOverlay::frameDash[1]}));
        // Qt centres a stroke on its line, so moving the rectangle in by half the frame width
        // keeps the outer edge of the stroke on the frame.
        p.drawRect(frame.adjusted(inset, inset, -inset, -inset));
        if (!section.rings.empty()) {
            QPainterPath boundary;
            for (const auto& ring : section.rings) {
                // Needs a ring with at least one point, because front() is not defined for an
                // empty one.
                boundary.moveTo(ring.front().x, ring.front().y);
                for (std::size_t i = 1; i < ring.size(); ++i)
                    boundary.lineTo(ring[i].x, ring[i].y);
                boundary.closeSubpath();
            }
            p.setPen(pen(c, HoopSplitOverlay::frameWidth, {HoopSplitOverlay::ringDash[0], HoopSplitOverlay::ringDash[1]}));
            p.drawPath(boundary);
        }
        // The number on a disc of the section's colour.
        const QString label = QString::fromStdString(section.label);
        // The larger of text width and text height sets the diameter, so the disc stays round and
        // a label of two digits still fits.
        const double side = std::max(metrics.horizontalAdvance(label), metrics.height()) +
                            2 * HoopSplitOverlay::labelPadding;
        const QPointF centre(section.labelCentre.x, section.labelCentre.y);
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(centre, side / 2, side / 2);
        p.setPen(Qt::white);
        p.setFont(font);
        p.drawText(QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side), Qt::AlignCenter, label);
    }
    // Drawn after all sections, so a later section's frame or number disc does not cover a mark.
    p.setPen(Qt::NoPen);
    p.setBrush(colour(HoopSplitOverlay::markColour()));
    const double radius = HoopSplitOverlay::dotDiameter / 2;
    for (const auto& dot : drawing.dots)
        p.drawEllipse(QPointF(dot.x, dot.y), radius, radius);
}

void CanvasOverlayView::paintKnife(QPainter& p)
{
    // One sample makes no line. The hint below is shown all the same, from the moment the tool is
    // chosen.
    if (knife_.samples().size() >= 2) {
        const QPainterPath path = viewPath(knife_.samples());
        QPen cut = pen(orange(), 2, {6, 3});
        cut.setCapStyle(Qt::FlatCap);
        cut.setJoinStyle(Qt::MiterJoin);
        cut.setMiterLimit(10);
        p.strokePath(path, cut);
    }
    const auto [title, detail] = FillKnifeOverlay::hint(*model_->editor(), model_->knifeFreehand());
    QFont small = font();
    small.setPointSizeF(font().pointSizeF() * 0.85);
    const QFontMetricsF big(font()), little(small);
    const QString a = QString::fromStdString(title), b = QString::fromStdString(detail);
    const double w = std::max(big.horizontalAdvance(a), little.horizontalAdvance(b)) + 16;
    // Two lines of text with 4 points between them and 8 above and below; the two drawText() calls
    // place the lines by the same figures.
    const double h = big.height() + 4 + little.height() + 16;
    const bool rulers = model_->hasLayer(CanvasLayer::rulers);
    const QRectF card(rulers ? rulerLeftBand + 8 : 8, rulers ? rulerTopBand + 8 : 8, w, h);
    panel(p, card, dark_, 6);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRectF(card.left() + 8, card.top() + 8, w - 16, big.height()), Qt::AlignLeft | Qt::AlignVCenter, a);
    p.setFont(small);
    p.drawText(QRectF(card.left() + 8, card.top() + 8 + big.height() + 4, w - 16, little.height()),
               Qt::AlignLeft | Qt::AlignVCenter, b);
    // The painter gets the widget's font back, because the artwork readout and the measurement
    // label derive theirs from the painter's current font.
    p.setFont(font());
}

bool CanvasOverlayView::showsFootprintHandle() const
{
    // Callers rely on this test before they dereference the editor, so the editor check must stay
    // part of it.
    return model_->hasLayer(CanvasLayer::geometryNodes) && model_->editor() && !model_->editor()->isReadOnly();
}

std::optional<QPointF> CanvasOverlayView::footprintHandlePoint() const
{
    if (!showsFootprintHandle())
        return std::nullopt;
    const auto handle = FootprintOffsetOverlay::handle(*model_->editor());
    if (!handle)
        return std::nullopt;
    const auto view = model_->canvas().viewPoint({float(handle->handle.x), float(handle->handle.y)});
    // The handle has no place in the view, so it can be neither pressed nor placed.
    if (!view)
        return std::nullopt;
    return QPointF(view->x, view->y);
}

bool CanvasOverlayView::footprintHandleAt(QPointF point) const
{
    // The circle inscribed in the handle's symbol.
    const auto handle = footprintHandlePoint();
    // 11 is the radius of the orange disc in paintFootprintOffset(); the neutral ring around it
    // takes no presses.
    return handle && QLineF(*handle, point).length() <= 11;
}

void CanvasOverlayView::paintFootprintOffset(QPainter& p)
{
    // Needs an editor, which paintEvent() has made sure of through showsFootprintHandle().
    const auto handle = FootprintOffsetOverlay::handle(*model_->editor());
    if (!handle)
        return;
    const auto& canvas = model_->canvas();
    const auto anchor = canvas.viewPoint({float(handle->anchor.x), float(handle->anchor.y)});
    const auto centre = canvas.viewPoint({float(handle->handle.x), float(handle->handle.y)});
    // The line needs both ends, so if either is missing the handle is not drawn.
    if (!anchor || !centre)
        return;
    QPen line = pen(orange(), 2, {4, 3});
    line.setCapStyle(Qt::FlatCap);
    line.setJoinStyle(Qt::MiterJoin);
    line.setMiterLimit(10);
    p.setPen(line);
    p.drawLine(QPointF(anchor->x, anchor->y), QPointF(centre->x, centre->y));
    // The handle: an orange disc with a white double arrow, ringed in the neutral colour.
    const QPointF c(centre->x, centre->y);
    p.setPen(QPen(neutralColor(dark_), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, 12, 12);
    p.setPen(Qt::NoPen);
    // The disc is painted after the line and covers its end; the arrow then goes on top of the
    // disc.
    p.setBrush(orange());
    p.drawEllipse(c, 11, 11);
    QPen arrow(Qt::white, 1.8);
    arrow.setCapStyle(Qt::RoundCap);
    arrow.setJoinStyle(Qt::RoundJoin);
    p.setPen(arrow);
    p.setBrush(Qt::NoBrush);
    p.drawLine(c + QPointF(-6, 0), c + QPointF(6, 0));
    p.drawPolyline(QPolygonF({c + QPointF(-3, -3), c + QPointF(-6, 0), c + QPointF(-3, 3)}));
    p.drawPolyline(QPolygonF({c + QPointF(3, -3), c + QPointF(6, 0), c + QPointF(3, 3)}));
}

void CanvasOverlayView::paintMarquee(QPainter& p)
{
    if (!marqueeStart_ || !marqueeCurrent_)
        return;
    // A drag up or to the left would give a negative size. Normalized, a drag from (50, 40) to
    // (10, 20) covers 10 to 50 across and 20 to 40 down.
    const QRectF rect = QRectF(qp(*marqueeStart_), qp(*marqueeCurrent_)).normalized();
    QColor accent = palette().color(QPalette::Highlight);
    QColor fillColour = accent;
    fillColour.setAlphaF(0.15f);
    p.fillRect(rect, fillColour);
    p.setPen(pen(accent, 1, {4, 3}));
    p.setBrush(Qt::NoBrush);
    p.drawRect(rect);
}

void CanvasOverlayView::paintSelection(QPainter& p)
{
    QPainterPath path;
    for (const auto& quad : selectionOutlines(model_->canvas(), model_->selectionBounds()))
        path.addPolygon(polygon(quad));
    // The wide neutral line goes first and shows as a border on both sides of the narrow accent
    // line. pen() converts the dashes for each width, so 5 and 3 points come out alike and the two
    // patterns coincide.
    p.strokePath(path, pen(neutralColor(dark_), 3.5, {5, 3}));
    p.strokePath(path, pen(palette().color(QPalette::Highlight), 1.5, {5, 3}));
}

void CanvasOverlayView::paintMeasurement(QPainter& p)
{
    const auto& m = model_->measurement();
    if (!m)
        return;
    const auto& canvas = model_->canvas();
    const auto a = canvas.viewPoint({float(m->start.x), float(m->start.y)});
    const auto b = canvas.viewPoint({float(m->end.x), float(m->end.y)});
    // Both ends must lie in the view's mapping; a measurement with one end missing is not drawn at
    // all.
    if (!a || !b)
        return;
    p.setPen(pen(orange(), 2, {5, 3}));
    p.drawLine(qp(*a), qp(*b));
    p.setPen(Qt::NoPen);
    p.setBrush(orange());
    p.drawEllipse(qp(*a), 3.5, 3.5);
    p.drawEllipse(qp(*b), 3.5, 3.5);
    // Made from the stored millimetres in the model's current unit, so switching the unit changes
    // the text without a new drag.
    const QString text = QString::fromStdString(measurementText(*m, model_->measurementUnit()));
    QFont font = p.font();
    font.setPointSizeF(std::max(8.0, font.pointSizeF() - 1));
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const QSizeF size(metrics.horizontalAdvance(text) + 8, metrics.height() + 8);
    const Float2 c = measurementLabelCenter(*a, *b);
    const QRectF label(c.x - size.width() / 2, c.y - size.height() / 2, size.width(), size.height());
    panel(p, label, dark_, 4);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(label, Qt::AlignCenter, text);
}

void CanvasOverlayView::paintRulers(QPainter& p)
{
    const QColor band = dark_ ? QColor::fromRgbF(0.12f, 0.12f, 0.12f, 0.9f) : QColor::fromRgbF(1, 1, 1, 0.9f);
    const QColor ink = dark_ ? QColor::fromRgbF(0.9f, 0.9f, 0.9f) : QColor(Qt::black);
    const float w = float(width()), h = float(height());
    p.save();
    // Keeps the thin ticks crisp. The restore at the end turns smoothing on again for the needle
    // and the tooltip.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(QRectF(0, 0, w, rulerTopBand), band);
    p.fillRect(QRectF(0, 0, rulerLeftBand, h), band);
    const auto layout = rulerLayout(model_->canvas(), w, h, model_->measurementUnit(), QLocale());
    QFont font = p.font();
    // When the view has no usable mapping to the design, the bands stay but carry no ticks,
    // numbers or unit.
    if (layout.mapped) {
        p.setPen(QPen(ink, 1));
        font.setPointSizeF(7);
        p.setFont(font);
        for (const auto& tick : layout.horizontal) {
            p.drawLine(QPointF(tick.position, 17), QPointF(tick.position, 22));
            // The label box reaches 30 points to each side of the tick, so the number is centred
            // on it whatever its length.
            p.drawText(QRectF(tick.position - 30, 2, 60, 12), Qt::AlignCenter, QString::fromStdString(tick.label));
        }
        font.setPointSizeF(6.5);
        p.setFont(font);
        for (const auto& tick : layout.vertical) {
            p.drawLine(QPointF(25, tick.position), QPointF(30, tick.position));
            p.drawText(QRectF(0, tick.position - 6, 26, 12), Qt::AlignCenter, QString::fromStdString(tick.label));
        }
        font.setBold(true);
        font.setPointSizeF(7);
        p.setFont(font);
        // Written in the corner where the two bands meet.
        p.drawText(QRectF(0, 2, 30, 16), Qt::AlignCenter, QString::fromStdString(layout.unitLabel));
    }
    p.restore();
}

void CanvasOverlayView::paintNeedle(QPainter& p)
{
    const auto scene = model_->scene();
    if (!scene)
        return;
    const auto& playback = model_->workspace().playback();
    const auto point = needlePoint(*scene, playback.position(), playback.count(), model_->canvas());
    // No marker is drawn when the playback position yields no point in the view.
    if (!point)
        return;
    p.setBrush(Qt::NoBrush);
    // Three circles of one radius, from the widest pen to the narrowest: 5 neutral, 3 white, 1.5
    // accent. The wider ones remain visible as edges, so the marker stands out on light and dark
    // thread; in another order they would cover the narrow ones.
    p.setPen(pen(neutralColor(dark_), 5));
    p.drawEllipse(qp(*point), 7, 7);
    p.setPen(pen(Qt::white, 3));
    p.drawEllipse(qp(*point), 7, 7);
    p.setPen(pen(palette().color(QPalette::Highlight), 1.5));
    p.drawEllipse(qp(*point), 7, 7);
}

void CanvasOverlayView::paintTooltip(QPainter& p)
{
    const auto& hover = model_->inspector().hover();
    if (!hover)
        return;
    const auto& info = hover->info;
    // The hover point is in device pixels, so the backing scale goes along; the view's size goes
    // along too, because the origin depends on it.
    const Float2 origin = tooltipOrigin(hover->pointPx, model_->canvas().backingScale(), float(width()),
                                        float(height()));
    QFont bold = font();
    bold.setBold(true);
    QFont caption = font();
    caption.setPointSizeF(std::max(7.0, caption.pointSizeF() - 1.5));
    const QFontMetricsF boldMetrics(bold), captionMetrics(caption);
    // Indexes count from 0 and the text from 1, so a block of index 0 without a label of its own
    // reads "Block 1".
    const QString label = info.block.objectLabel ? QString::fromStdString(*info.block.objectLabel)
                                                 : QStringLiteral("Block %1").arg(info.blockIndex + 1);
    const QString number = QStringLiteral("#") + QLocale().toString(qlonglong(info.index + 1));
    const QString colourLine = stitchColorDescription(info.block.colorName, info.block.thread, info.block.hex);
    const QString measures = stitchMeasurementsText(info);
    const QString note = QString::fromStdString(info.densityNote);
    const double inner = tooltipWidth - 16;
    // Measured as wrapped to the inner width, so a long note makes the card taller, not wider.
    const QRectF noteRect = captionMetrics.boundingRect(QRectF(0, 0, inner, 200), Qt::TextWordWrap, note);
    // Adds up the same line heights and gaps by which y advances below: 3 after the title and 3
    // after each of the two caption lines. A line added there has to be added here.
    const double h = 8 + boldMetrics.height() + 3 + captionMetrics.height() * 2 + 6 + noteRect.height() + 8;
    const QRectF card(origin.x, origin.y, tooltipWidth, h);
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 50));
    // A soft shadow, shifted 2 points down and 1 point larger on each side, painted before the
    // panel that covers its middle.
    p.drawRoundedRect(card.translated(0, 2).adjusted(-1, -1, 1, 1), 9, 9);
    panel(p, card, dark_, 8);
    const RGB rgb = blockColor(info.block.hex);
    double y = card.top() + 8;
    p.setBrush(QColor(rgb.r, rgb.g, rgb.b));
    p.drawEllipse(QPointF(card.left() + 13, y + boldMetrics.height() / 2), 5, 5);
    const QColor text = palette().color(QPalette::WindowText);
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    p.setFont(bold);
    p.setPen(text);
    // The label gives up 70 points of the inner width to the stitch number at the right and is
    // shortened with an ellipsis beyond that.
    p.drawText(QRectF(card.left() + 24, y, inner - 70, boldMetrics.height()), Qt::AlignVCenter,
               boldMetrics.elidedText(label, Qt::ElideRight, inner - 70));
    p.setFont(font());
    p.setPen(secondary);
    p.drawText(QRectF(card.left() + 8, y, inner, boldMetrics.height()), Qt::AlignRight | Qt::AlignVCenter, number);
    y += boldMetrics.height() + 3;
    p.setFont(caption);
    p.setPen(text);
    p.drawText(QRectF(card.left() + 8, y, inner, captionMetrics.height()), Qt::AlignVCenter, colourLine);
    y += captionMetrics.height() + 3;
    p.drawText(QRectF(card.left() + 8, y, inner, captionMetrics.height()), Qt::AlignVCenter, measures);
    y += captionMetrics.height() + 3;
    p.setPen(secondary);
    p.drawText(QRectF(card.left() + 8, y, inner, noteRect.height()), Qt::TextWordWrap, note);
    p.restore();
}

void CanvasOverlayView::paintLegend(QPainter& p)
{
    std::optional<std::string> presetID;
    if (auto* editor = model_->editor())
        presetID = editor->design().metadata.fabricPresetID;
    // Takes the busy and error states as well as the grid, so the box has something to say while a
    // calculation runs or after it has failed.
    const auto legend = densityLegend(FabricPreset::named(presetID), model_->densityBusy(), model_->densityError(),
                                      model_->densityGrid());
    QFont caption = font();
    caption.setPointSizeF(std::max(7.0, caption.pointSizeF() - 1.5));
    QFont bold = caption;
    bold.setBold(true);
    const QFontMetricsF metrics(caption), boldMetrics(bold);
    std::vector<std::pair<QString, QColor>> rows;
    const QColor text = palette().color(QPalette::WindowText);
    // The lines of an error are red; the warning row added below keeps the normal text colour.
    for (const auto& line : legend.lines)
        rows.emplace_back(line, legend.isError ? QColor(255, 59, 48) : text);
    if (legend.warning)
        rows.emplace_back(*legend.warning, text);
    double w = boldMetrics.horizontalAdvance(legend.title);
    // The widest row decides, with the bold title as the starting value, so no row is cut off.
    for (const auto& [line, colour] : rows)
        w = std::max(w, metrics.horizontalAdvance(line));
    // Title and rows each take their height plus 3 points, except that the title's 3 are left to
    // the margin. With a title of 13 and three rows of 12 this is 16 + 13 + 45 = 74.
    const double h = 16 + boldMetrics.height() + rows.size() * (metrics.height() + 3);
    const double top = model_->hasLayer(CanvasLayer::rulers) ? rulerTopBand + 8 : 8;
    const double left = model_->hasLayer(CanvasLayer::rulers) ? rulerLeftBand + 8 : 8;
    const QRectF box(left, top, w + 16, h);
    panel(p, box, dark_, 8);
    p.setFont(bold);
    p.setPen(text);
    double y = box.top() + 8;
    p.drawText(QRectF(box.left() + 8, y, w + 2, boldMetrics.height()), Qt::AlignVCenter, legend.title);
    y += boldMetrics.height() + 3;
    p.setFont(caption);
    for (const auto& [line, colour] : rows) {
        p.setPen(colour);
        p.drawText(QRectF(box.left() + 8, y, w + 2, metrics.height()), Qt::AlignVCenter, line);
        // The same step as in the height above; the two must be changed together.
        y += metrics.height() + 3;
    }
}

} // namespace qm

#include "moc_CanvasOverlayView.cpp"
