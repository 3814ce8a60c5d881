/*
 * Adds keyboard and assistive access to a handle that the overlay paints. Key presses and
 * accessibility actions both end in `FootprintOffsetHandle::step`, which changes the offset
 * through `FootprintOffsetOverlay` and then announces the new value. The widget keeps no copy of
 * the offset: `valueText` and `step` read it back from the model's editor. `place` decides where
 * the control lies and whether it shows at all.
 */
#include "App/Canvas/Views/FootprintOffsetHandle.h"

#include <cmath>

#include <QAccessible>
#include <QAccessibleWidget>
#include <QKeyEvent>
#include <QPainter>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/FootprintOffsetOverlay.h"

namespace qm {

namespace {

// The handle's diameter, as painted by the overlay with its ring.
constexpr int handleSize = 26;

// An adjustable control: its value is the offset text, and increase / decrease step it.
class HandleAccessible final : public QAccessibleWidget {
public:
    explicit HandleAccessible(FootprintOffsetHandle* handle) : QAccessibleWidget(handle, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return handle()->valueText();
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return {increaseAction(), decreaseAction()};
    }
    QString localizedActionDescription(const QString& name) const override
    {
        if (name == increaseAction())
            return QStringLiteral("Increase the offset by 0.5 mm");
        if (name == decreaseAction())
            return QStringLiteral("Decrease the offset by 0.5 mm");
        return QAccessibleWidget::localizedActionDescription(name);
    }
    void doAction(const QString& name) override
    {
        // The result of `step` is not needed here, since `step` itself raises the value change
        // event when the offset moved.
        if (name == increaseAction() || name == decreaseAction())
            handle()->step(name == increaseAction());
        else
            QAccessibleWidget::doAction(name);
    }

private:
    FootprintOffsetHandle* handle() const { return static_cast<FootprintOffsetHandle*>(widget()); }
};

// Qt passes the class name from the meta-object, so the string must keep its namespace and follow
// a rename of the class. The cast below relies on that match. Null leaves other objects to Qt's
// remaining factories.
QAccessibleInterface* handleAccessibleFactory(const QString& className, QObject* object)
{
    if (className == QLatin1String("qm::FootprintOffsetHandle") && object && object->isWidgetType())
        return new HandleAccessible(static_cast<FootprintOffsetHandle*>(object));
    return nullptr;
}

} // namespace

FootprintOffsetHandle::FootprintOffsetHandle(DesignCanvasModel* model, QWidget* overlay)
    : QWidget(overlay), model_(model)
{
    // The static initialiser runs at the first construction only, so further handles don't install
    // the factory again.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(handleAccessibleFactory);
        return true;
    }();
    (void)factoryInstalled;
    setObjectName("footprintOffsetHandle");
    setAccessibleName("Footprint offset");
    setToolTip(QString::fromUtf8(FootprintOffsetOverlay::toolTip));
    // Focus comes by Tab alone, never by a click.
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(handleSize, handleSize);
    hide();
}

void FootprintOffsetHandle::place(std::optional<QPointF> centre)
{
    if (!centre) {
        hide();
        return;
    }
    // `move` takes the top left corner, so half the size comes off the centre: x = 100.4 with a
    // width of 26 gives 87.4, rounded to 87.
    move(int(std::lround(centre->x() - width() / 2.0)), int(std::lround(centre->y() - height() / 2.0)));
    show();
}

QString FootprintOffsetHandle::valueText() const
{
    const auto* editor = model_->editor();
    const auto shown = editor ? FootprintOffsetOverlay::shown(*editor) : std::nullopt;
    return shown ? QString::fromStdString(FootprintOffsetOverlay::accessibleValue(shown->offsetMM)) : QString();
}

bool FootprintOffsetHandle::step(bool increment)
{
    auto* editor = model_->editor();
    if (!editor || !FootprintOffsetOverlay::step(*editor, increment))
        return false;
    // The offset is read again after the step, so the event carries what the editor now holds.
    if (const auto shown = FootprintOffsetOverlay::shown(*editor)) {
        QAccessibleValueChangeEvent event(this, shown->offsetMM);
        QAccessible::updateAccessibility(&event);
    }
    return true;
}

void FootprintOffsetHandle::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Plus:
    case Qt::Key_Equal:
        // The key is accepted even when `step` changes nothing, so it doesn't reach the overlay as
        // a canvas key.
        step(true);
        return event->accept();
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Minus:
        step(false);
        return event->accept();
    default:
        QWidget::keyPressEvent(event); // the canvas keys go on to the overlay
    }
}

// The overlay paints the handle; this adds the focus ring while the keyboard is on it.
void FootprintOffsetHandle::paintEvent(QPaintEvent*)
{
    if (!hasFocus())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(palette().color(QPalette::Highlight), 2));
    p.setBrush(Qt::NoBrush);
    // The pen is 2 wide and centred on its path, so an inset of 1 keeps the whole ring inside the
    // widget.
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace qm

#include "moc_FootprintOffsetHandle.cpp"
