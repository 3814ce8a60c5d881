/*
 * Paints the resize and rotate handles around the selection and turns mouse input on the canvas
 * into drags of them. The overlay itself lets the mouse through; its event filter watches the
 * input widget instead, where a press on a handle starts a drag, moves go to the
 * SelectionTransformModel and the release ends it. Events that concern no handle go on to the
 * canvas. refresh follows the camera and the editor, setting size and visibility and dropping a
 * drag once the handles are hidden. Assistive tools see the handles as children of the overlay.
 */
#include "App/Sequence/Views/SelectionTransformOverlay.h"

#include <array>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QGuiApplication>
#include <QPointer>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Views/OverlayPartAccessible.h"
#include "App/Kit/Appearance.h"
#include "Engine/Editing/SelectionHandles.h"

namespace qm {

namespace {

// One handle as the accessibility tree sees it: a button named by its label.
class HandleAccessible final : public OverlayPartAccessible {
public:
    HandleAccessible(SelectionTransformOverlay* overlay, SelectionHandle handle)
        : OverlayPartAccessible(overlay), overlay_(overlay), handle_(handle)
    {
    }

protected:
    QString name() const override { return SelectionTransformModel::accessibilityLabel(handle_); }
    QString help() const override { return SelectionTransformModel::tooltip(handle_); }
    std::optional<QRect> localRect() const override
    {
        // Asked of the model at each call, so the rectangle follows the camera and the selection,
        // rounded to the whole pixels a QRect can hold.
        const auto area = overlay_->model().handleArea(handle_);
        return area ? std::optional(QRect(area->topLeft().toPoint(), area->size().toSize())) : std::nullopt;
    }
    bool shown() const override { return overlay_->model().isShown(); }

private:
    QPointer<SelectionTransformOverlay> overlay_;
    SelectionHandle handle_;
};

// The overlay with the nine handles as its children.
class OverlayAccessible final : public QAccessibleWidget {
public:
    explicit OverlayAccessible(SelectionTransformOverlay* overlay) : QAccessibleWidget(overlay, QAccessible::Grouping)
    {
    }
    int childCount() const override { return static_cast<int>(allSelectionHandles.size()); }
    QAccessibleInterface* child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // A reference into the cache, so the assignment below fills the slot. Each child is made
        // on first request and kept, because indexOfChild recognises children by their pointer.
        auto*& made = children_[static_cast<std::size_t>(index)];
        if (!made) {
            made = new HandleAccessible(static_cast<SelectionTransformOverlay*>(widget()),
                                        allSelectionHandles[static_cast<std::size_t>(index)]);
            // Registering hands the interface to Qt, so it has to be removed through
            // deleteAccessibleInterface and not with delete.
            QAccessible::registerAccessibleInterface(made);
        }
        return made;
    }
    int indexOfChild(const QAccessibleInterface* child) const override
    {
        for (std::size_t i = 0; i < children_.size(); ++i)
            if (children_[i] == child)
                return static_cast<int>(i);
        // Also the answer for a handle whose child was not requested yet, since its slot is still
        // null.
        return -1;
    }
    ~OverlayAccessible() override
    {
        for (auto* made : children_)
            if (made)
                QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
    }

private:
    // Needs a slot for every entry of allSelectionHandles: childCount goes by that list, while
    // child indexes this array. Mutable because child is const yet fills it.
    mutable std::array<QAccessibleInterface*, 9> children_{};
};

QAccessibleInterface* overlayAccessibleFactory(const QString& className, QObject* object)
{
    // Qt asks the factory about other classes too; null leaves those to other factories. The name
    // has to match the class name with its namespace.
    if (className == QLatin1String("qm::SelectionTransformOverlay") && object && object->isWidgetType())
        return new OverlayAccessible(static_cast<SelectionTransformOverlay*>(object));
    return nullptr;
}

Qt::CursorShape shapeOf(SelectionTransformModel::Cursor cursor)
{
    switch (cursor) {
    case SelectionTransformModel::Cursor::crosshair:
        return Qt::CrossCursor;
    case SelectionTransformModel::Cursor::resizeUpDown:
        return Qt::SizeVerCursor;
    case SelectionTransformModel::Cursor::resizeLeftRight:
        return Qt::SizeHorCursor;
    case SelectionTransformModel::Cursor::openHand:
        return Qt::OpenHandCursor;
    }
    return Qt::ArrowCursor;
}

} // namespace

SelectionTransformOverlay::SelectionTransformOverlay(DesignCanvasModel* canvas, QWidget* input, QWidget* stack)
    : QWidget(stack), canvas_(canvas), input_(input),
      model_(new SelectionTransformModel(canvas->editor(), &canvas->canvas(), this))
{
    setObjectName("selectionTransformOverlay");
    setAccessibleName("Selection handles");
    // A function-local static, so the factory is installed once however many overlays are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(overlayAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    // The overlay covers the whole stack; without this it would take the mouse events meant for
    // the input widget, and the filter would not see them.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    input_->installEventFilter(this);
    // Without tracking, moves arrive only while a button is held, and the hover cursor could not
    // work.
    input_->setMouseTracking(true);
    // The stack's resize events tell the overlay to cover its new area.
    stack->installEventFilter(this);
    // Not on every redraw of the canvas (playback ticks): the handles follow the camera and the
    // editor only.
    connect(&canvas_->canvas(), &CanvasViewModel::changed, this, &SelectionTransformOverlay::refresh);
    if (auto* editor = canvas_->editor())
        connect(editor, &DesignEditorModel::changed, this, &SelectionTransformOverlay::refresh);
    refresh();
}

SelectionTransformOverlay::~SelectionTransformOverlay()
{
    // The override cursor applies to the whole application and would outlive the overlay.
    if (cursorPushed_)
        QGuiApplication::restoreOverrideCursor();
}

void SelectionTransformOverlay::refresh()
{
    if (parentWidget() && geometry() != parentWidget()->rect())
        setGeometry(parentWidget()->rect());
    const bool shown = model_->isShown();
    if (!shown) {
        // The overlay went away in the middle of a drag: nothing is recorded.
        model_->cancelDrag();
        dragging_.reset();
        setHovered(std::nullopt);
    }
    // A selection drag preview keeps the overlay visible without handles, because paintEvent can
    // still draw the readout then.
    setVisible(shown || (canvas_->editor() && canvas_->editor()->selectionDragPreview()));
    // Keeps the handles above sibling widgets in the stack.
    raise();
    update();
}

bool SelectionTransformOverlay::modifiersFromCentre(Qt::KeyboardModifiers modifiers) const
{
    // Alt is the usual key; many window managers take Alt+drag, so Ctrl does the same.
    return modifiers & (Qt::AltModifier | Qt::ControlModifier);
}

std::optional<SelectionHandle> SelectionTransformOverlay::handleAt(QPointF point) const
{
    const auto* canvas = qobject_cast<const CanvasOverlayView*>(input_);
    // Where a footprint handle of the canvas overlaps a selection handle, the footprint handle
    // wins and the event passes on to the canvas.
    if (canvas && canvas->footprintHandleAt(point))
        return std::nullopt;
    return model_->handleAt(point);
}

void SelectionTransformOverlay::setHovered(std::optional<SelectionHandle> handle)
{
    if (hovered_ == handle)
        return;
    hovered_ = handle;
    // Override cursors stack up, so the previous one is taken off before another is set. Going
    // straight from one handle to the next keeps just one pushed.
    if (cursorPushed_) {
        QGuiApplication::restoreOverrideCursor();
        cursorPushed_ = false;
    }
    if (handle) {
        QGuiApplication::setOverrideCursor(QCursor(shapeOf(SelectionTransformModel::cursor(*handle))));
        cursorPushed_ = true;
    }
}

bool SelectionTransformOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize) {
        refresh();
        // Only observed: returning false lets the stack handle its own resize.
        return false;
    }
    if (watched != input_ || !model_->isShown())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        const auto handle = handleAt(mouse->position());
        // Other buttons and presses beside the handles stay with the canvas.
        if (mouse->button() != Qt::LeftButton || !handle)
            return false;
        dragging_ = handle;
        dragStart_ = mouse->position();
        dragMoved_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (!dragging_) {
            // Hover is updated only outside a drag, so the cursor keeps its shape when the pointer
            // leaves the handle while dragging.
            setHovered(handleAt(mouse->position()));
            return false;
        }
        // A drag starts after one point of movement.
        if (!dragMoved_ && (mouse->position() - dragStart_).manhattanLength() < 1)
            return true;
        // Stays set until the next press, so moving back to the start still updates the drag. The
        // distance is the sum of both axes: 0.4 and 0.5 do not start it, 0.6 and 0.5 do.
        dragMoved_ = true;
        // Reads the keys as they are now, so pressing or releasing one during the drag counts from
        // the next move on.
        const auto modifiers = QGuiApplication::queryKeyboardModifiers();
        // Passes the fixed start point along with the current one, not the step since the last
        // move.
        model_->dragChanged(*dragging_, dragStart_, mouse->position(), modifiers & Qt::ShiftModifier,
                            modifiersFromCentre(modifiers));
        update();
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (!dragging_)
            return false;
        const auto handle = *dragging_;
        // Cleared before the model finishes, so a refresh caused by that finds no drag held here.
        // A press without movement ends here too, with no dragChanged before it.
        dragging_.reset();
        model_->dragEnded(handle);
        update();
        return true;
    }
    case QEvent::ToolTip: {
        auto* help = static_cast<QHelpEvent*>(event);
        if (const auto handle = handleAt(help->pos())) {
            QToolTip::showText(help->globalPos(), SelectionTransformModel::tooltip(*handle), input_);
            return true;
        }
        return false;
    }
    case QEvent::Leave:
        // No more moves arrive once the pointer has left, so the override cursor has to be dropped
        // here.
        setHovered(std::nullopt);
        return false;
    default:
        return false;
    }
}

void SelectionTransformOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor accent = palette().color(QPalette::Highlight);
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    const QColor ring = canvasNeutralColor(dark ? ColorScheme::dark : ColorScheme::light);
    const auto r = model_->viewRect();
    const bool shown = model_->isShown();
    // The rectangle can exist while the handles are hidden; then only the readout below is drawn.
    if (shown && r) {
        if (model_->showsGroupOutline()) {
            QColor outline = accent;
            outline.setAlphaF(0.6f);
            p.setPen(QPen(outline, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(*r);
        }
        p.setPen(QPen(accent, 1));
        // Runs diagonally from the top right corner, equally far right and up. Drawn before the
        // handles, so the rotate handle covers its end.
        p.drawLine(QPointF(r->right(), r->top()),
                   QPointF(r->right() + SelectionTransformModel::rotateOffset,
                           r->top() - SelectionTransformModel::rotateOffset));
        for (auto handle : allSelectionHandles) {
            const auto centre = SelectionTransformModel::handleCentre(handle, *r);
            if (handle == SelectionHandle::rotate) {
                const double radius = SelectionTransformModel::rotateSide / 2;
                p.setPen(QPen(ring, 1));
                p.setBrush(Qt::NoBrush);
                // A neutral ring just outside the handle sets it off from the design beneath.
                p.drawEllipse(centre, radius + 1.5, radius + 1.5);
                p.setPen(QPen(accent, 1.5));
                p.setBrush(Qt::white);
                // Half of the 1.5 wide pen is taken off the radius, so the outer edge of the
                // stroke lands exactly on it.
                p.drawEllipse(centre, radius - 0.75, radius - 0.75);
                // A clockwise arrow.
                QPainterPath arc;
                const QRectF box(centre.x() - 5, centre.y() - 5, 10, 10);
                arc.arcMoveTo(box, 90);
                // Qt measures angles counter-clockwise from three o'clock, so this starts at the
                // top and sweeps 300 degrees clockwise, leaving a gap of 60 degrees at the upper
                // left.
                arc.arcTo(box, 90, -300);
                p.setPen(QPen(accent, 2, Qt::SolidLine, Qt::RoundCap));
                p.setBrush(Qt::NoBrush);
                p.drawPath(arc);
                const QPointF tip = box.center() + QPointF(0, -5);
                p.drawLine(tip, tip + QPointF(-3, -2.5));
                p.drawLine(tip, tip + QPointF(-3, 2.5));
                // The rest of the loop draws the square handles only.
                continue;
            }
            const double half = SelectionTransformModel::squareSide / 2;
            const QRectF square(centre.x() - half, centre.y() - half, 2 * half, 2 * half);
            p.setPen(QPen(ring, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRect(square.adjusted(-2, -2, 2, 2));
            p.setPen(QPen(accent, 1.5));
            p.setBrush(Qt::white);
            // Moved in by half the pen width, so the stroke stays within squareSide.
            p.drawRect(square.adjusted(0.75, 0.75, -0.75, -0.75));
        }
    }
    if (!r)
        return;
    const auto text = model_->readout(canvas_->measurementUnit());
    if (!text)
        return;
    QFont font = this->font();
    // Scaled from the widget's own font, so a 10 point font gives 8.5.
    font.setPointSizeF(font.pointSizeF() * 0.85);
    font.setStyleHint(QFont::Monospace);
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const double width = metrics.horizontalAdvance(*text) + 12;
    const double height = metrics.height() + 4;
    // Centred 16 below the selection's bottom edge: a capsule 20 high begins 6 below it. The 12
    // added to the width leaves 6 on either side of the text.
    const QRectF capsule(r->center().x() - width / 2, r->bottom() + 16 - height / 2, width, height);
    QColor material = palette().color(QPalette::Window);
    material.setAlphaF(0.85f);
    p.setPen(Qt::NoPen);
    p.setBrush(material);
    // A radius of half the height makes the ends fully round.
    p.drawRoundedRect(capsule, height / 2, height / 2);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(capsule, Qt::AlignCenter, *text);
}

} // namespace qm

#include "moc_SelectionTransformOverlay.cpp"
