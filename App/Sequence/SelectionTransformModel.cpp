/*
 * Places the selection handles and turns drags on them into previews held by the editor. For
 * display, box() gives bounds in millimetres, viewRect maps and widens them, and handle centres,
 * hit areas and handleAt all derive from that rectangle. For a drag, dragChanged takes the
 * committed bounds once, converts both pointer positions back to millimetres and asks the editor
 * for a preview. The drag then finishes through dragEnded or cancelDrag, which clear the captured
 * state. readout compares the committed bounds with the previewed ones.
 */
#include "App/Sequence/SelectionTransformModel.h"

#include <algorithm>
#include <cmath>

#include "App/Canvas/CanvasViewModel.h"
#include "App/Editor/DesignEditorModel.h"
#include "Engine/Editing/ObjectTransforms.h"
#include "Engine/Editing/SelectionHandles.h"

namespace qm {

namespace {

// In millimetres. It absorbs floating-point noise when readout decides whether the size changed,
// and is far below the two decimals shown.
constexpr double sizeTolerance = 0.000001;

} // namespace

SelectionTransformModel::SelectionTransformModel(DesignEditorModel* editor, CanvasViewModel* canvas, QObject* parent)
    : QObject(parent), editor_(editor), canvas_(canvas)
{
}

// The sources are tried in order: the drag preview, then a live edit of one object, then the
// committed design. This makes the handles follow the pointer during a drag.
std::optional<FBounds> SelectionTransformModel::box() const
{
    if (!editor_)
        return std::nullopt;
    const auto& ids = editor_->selectedObjectIDs();
    if (const auto& preview = editor_->selectionDragPreview())
        return selectionBounds(*preview, ids);
    // Only a live edit of one object needs the displayed copy; otherwise the committed design
    // is what is shown, and copying it (on every redraw) is avoided.
    if (editor_->previewObject())
        return selectionBounds(editor_->displayedDesign(), ids);
    return selectionBounds(editor_->design(), ids);
}

std::optional<FBounds> SelectionTransformModel::committed() const
{
    if (!editor_)
        return std::nullopt;
    return selectionBounds(editor_->design(), editor_->selectedObjectIDs());
}

bool SelectionTransformModel::isShown() const
{
    // The view must be untilted because viewRect maps just two corners, which cannot describe a
    // tilted box. The bounds are computed last, after the cheaper tests have passed.
    return editor_ && canvas_ && canvas_->storedTilt() == 0 && !editor_->selectedObjectIDs().empty() &&
           editor_->canTransformSelection() && box().has_value();
}

std::optional<QRectF> SelectionTransformModel::viewRect() const
{
    const auto b = box();
    if (!b || !canvas_)
        return std::nullopt;
    const auto a = canvas_->viewPoint(Float2{static_cast<float>(b->minX), static_cast<float>(b->minY)});
    const auto c = canvas_->viewPoint(Float2{static_cast<float>(b->maxX), static_cast<float>(b->maxY)});
    if (!a || !c)
        return std::nullopt;
    // The mapping may flip an axis, so the smaller coordinate is taken as the origin. Corners
    // mapped to (100, 300) and (200, 250) give a rectangle at (100, 250), 100 by 50; with the
    // 7-point margin it becomes (93, 243), 114 by 64.
    const double x0 = std::min(a->x, c->x);
    const double y0 = std::min(a->y, c->y);
    const QRectF rect(x0, y0, std::abs(double(c->x) - a->x), std::abs(double(c->y) - a->y));
    return rect.adjusted(-margin, -margin, margin, margin);
}

QPointF SelectionTransformModel::handleCentre(SelectionHandle handle, const QRectF& r)
{
    const double midX = r.center().x();
    const double midY = r.center().y();
    switch (handle) {
    case SelectionHandle::topLeft:
        return QPointF(r.left(), r.top());
    case SelectionHandle::top:
        return QPointF(midX, r.top());
    case SelectionHandle::topRight:
        return QPointF(r.right(), r.top());
    case SelectionHandle::right:
        return QPointF(r.right(), midY);
    case SelectionHandle::bottomRight:
        return QPointF(r.right(), r.bottom());
    case SelectionHandle::bottom:
        return QPointF(midX, r.bottom());
    case SelectionHandle::bottomLeft:
        return QPointF(r.left(), r.bottom());
    case SelectionHandle::left:
        return QPointF(r.left(), midY);
    case SelectionHandle::rotate:
        // For a rectangle at (93, 243) that is 114 wide, the right edge is 207 and the rotate
        // handle is centred at (227, 223).
        return QPointF(r.right() + rotateOffset, r.top() - rotateOffset);
    }
    return r.center();
}

QRectF SelectionTransformModel::handleArea(SelectionHandle handle, const QRectF& r)
{
    const QPointF centre = handleCentre(handle, r);
    // Squares take hits in a larger area than their drawn side, 9.5 points to each side of the
    // centre; the rotate handle uses its drawn size.
    const double side = handle == SelectionHandle::rotate ? rotateSide : squareHitSide;
    return QRectF(centre.x() - side / 2, centre.y() - side / 2, side, side);
}

std::optional<QPointF> SelectionTransformModel::handleCentre(SelectionHandle handle) const
{
    const auto r = viewRect();
    return r ? std::optional<QPointF>(handleCentre(handle, *r)) : std::nullopt;
}

std::optional<QRectF> SelectionTransformModel::handleArea(SelectionHandle handle) const
{
    const auto r = viewRect();
    return r ? std::optional<QRectF>(handleArea(handle, *r)) : std::nullopt;
}

std::optional<SelectionHandle> SelectionTransformModel::handleAt(QPointF point) const
{
    const auto r = viewRect();
    if (!r)
        return std::nullopt;
    // Hit areas overlap on small boxes, so the order decides. A box of zero size still gives a 14
    // by 14 rectangle, where neighbouring handles are 7 points apart and each area reaches 9.5.
    for (auto it = allSelectionHandles.rbegin(); it != allSelectionHandles.rend(); ++it) {
        const auto area = handleArea(*it, *r);
        if (*it == SelectionHandle::rotate) {
            // The disc is what it draws.
            const QPointF d = point - area.center();
            // Squared distances avoid a root. The radius is 9, so an offset of (6, 6) hits with 72
            // against 81, while (8, 8) misses with 128 although it lies inside the square area.
            if (d.x() * d.x() + d.y() * d.y() <= (rotateSide / 2) * (rotateSide / 2))
                return *it;
        } else if (area.contains(point)) {
            return *it;
        }
    }
    return std::nullopt;
}

bool SelectionTransformModel::showsGroupOutline() const
{
    return editor_ && editor_->selectedObjectIDs().size() >= 2;
}

QString SelectionTransformModel::accessibilityLabel(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::topLeft:
        return QStringLiteral("Resize from top-left corner");
    case SelectionHandle::top:
        return QStringLiteral("Stretch from top edge");
    case SelectionHandle::topRight:
        return QStringLiteral("Resize from top-right corner");
    case SelectionHandle::right:
        return QStringLiteral("Stretch from right edge");
    case SelectionHandle::bottomRight:
        return QStringLiteral("Resize from bottom-right corner");
    case SelectionHandle::bottom:
        return QStringLiteral("Stretch from bottom edge");
    case SelectionHandle::bottomLeft:
        return QStringLiteral("Resize from bottom-left corner");
    case SelectionHandle::left:
        return QStringLiteral("Stretch from left edge");
    case SelectionHandle::rotate:
        return QStringLiteral("Rotate selection");
    }
    return {};
}

QString SelectionTransformModel::tooltip(SelectionHandle handle)
{
    // Rotate is tested before the corners; what remains after both tests are the four edges.
    if (handle == SelectionHandle::rotate)
        return QString::fromUtf8("Drag to rotate the selection; Shift snaps to 15°. Arrange ▸ Transform Objects takes "
                                 "an exact angle.");
    if (isCorner(handle))
        return QStringLiteral("Drag to resize; proportions are kept unless you hold Shift. Alt (or Ctrl) resizes "
                              "from the center. Stitch spacing is held.");
    return QStringLiteral(
        "Drag to stretch in one direction. Alt (or Ctrl) stretches from the center. Stitch spacing is held.");
}

SelectionTransformModel::Cursor SelectionTransformModel::cursor(SelectionHandle handle)
{
    switch (handle) {
    case SelectionHandle::top:
    case SelectionHandle::bottom:
        return Cursor::resizeUpDown;
    case SelectionHandle::left:
    case SelectionHandle::right:
        return Cursor::resizeLeftRight;
    case SelectionHandle::rotate:
        return Cursor::openHand;
    default:
        return Cursor::crosshair;
    }
}

bool SelectionTransformModel::dragChanged(SelectionHandle handle, QPointF start, QPointF current, bool shift,
                                          bool fromCentre)
{
    if (!editor_ || !canvas_)
        return false;
    // Captured from the committed design, not from the preview, and kept until the drag finishes.
    // From here on isDragging() is true, even if this change yields no preview.
    if (!dragStart_)
        dragStart_ = committed();
    if (!dragStart_)
        return false;
    const double scale = canvas_->backingScale();
    // Handle positions are in view points, so they are multiplied by the backing scale before the
    // scene lookup: at scale 2, (100, 50) is looked up as (200, 100). The lookup can fail, and
    // then the change is ignored.
    auto toMM = [&](QPointF p) -> std::optional<FPoint> {
        const auto mm =
            canvas_->scenePoint(Float2{static_cast<float>(p.x() * scale), static_cast<float>(p.y() * scale)});
        if (!mm)
            return std::nullopt;
        return FPoint{static_cast<double>(mm->x), static_cast<double>(mm->y)};
    };
    const auto from = toMM(start);
    const auto to = toMM(current);
    if (!from || !to)
        return false;
    std::optional<SelectionDrag> drag;
    if (handle == SelectionHandle::rotate) {
        // The same Shift flag means different things: it snaps a rotation, but frees the
        // proportions when scaling a corner.
        drag = SelectionDrag::rotate(*dragStart_, *from, *to, shift);
        // The angle is kept for readout, which cannot derive it from bounds.
        if (const auto* turn = std::get_if<SelectionDrag::Rotate>(&drag->value))
            rotation_ = turn->degrees;
    } else {
        drag = SelectionDrag::scale(handle, *dragStart_, *from, *to, shift, fromCentre);
    }
    // A change that gives no drag leaves any earlier preview and angle untouched.
    if (!drag)
        return false;
    return editor_->previewSelectionTransform(*drag);
}

// The handle only picks the step's name; what is committed is the preview the editor already
// holds. The local state is cleared even when the editor is gone, so the next drag captures new
// bounds.
void SelectionTransformModel::dragEnded(SelectionHandle handle)
{
    if (editor_)
        editor_->commitSelectionTransform(handle == SelectionHandle::rotate ? "Rotate" : "Resize");
    dragStart_.reset();
    rotation_.reset();
}

void SelectionTransformModel::cancelDrag()
{
    // Without a drag started here nothing is cancelled, so the call leaves a preview made
    // elsewhere alone and can be repeated.
    if (!dragStart_)
        return;
    if (editor_)
        editor_->cancelSelectionTransform();
    dragStart_.reset();
    rotation_.reset();
}

std::optional<QString> SelectionTransformModel::readout(MeasurementUnit unit) const
{
    if (!editor_ || !editor_->selectionDragPreview())
        return std::nullopt;
    // The angle comes first because turning usually changes the bounds too, which would otherwise
    // read as a resize.
    if (rotation_)
        return QString::asprintf("%.1f°", *rotation_);
    const auto was = committed();
    const auto now = box();
    if (!was || !now)
        return std::nullopt;
    const bool inches = unit == MeasurementUnit::inches;
    const double k = inches ? 1.0 / 25.4 : 1.0;
    const char* unitText = inches ? "in" : "mm";
    QString text;
    // An unchanged size means the selection was moved, so the signed offset of its minimum corner
    // is shown, such as "+2.50, -1.00 mm". Otherwise the new size is shown; a width of 25.4 mm
    // reads as 1.00 in inches.
    if (std::abs(now->width() - was->width()) < sizeTolerance && std::abs(now->height() - was->height()) < sizeTolerance)
        text = QString::asprintf("%+.2f, %+.2f %s", (now->minX - was->minX) * k, (now->minY - was->minY) * k, unitText);
    else
        text = QString::asprintf("%.2f × %.2f %s", now->width() * k, now->height() * k, unitText);
    if (const auto& report = editor_->selectionDragReport()) {
        for (const auto& advisory : report->advisories)
            if (advisory.kind == ResizeAdvisory::Kind::importedResampled) {
                text += QString::fromUtf8(" · imported stitches resampled");
                // Several objects may carry this advisory, but the note is added once.
                break;
            }
    }
    return text;
}

} // namespace qm

#include "moc_SelectionTransformModel.cpp"
