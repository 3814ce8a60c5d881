/*
 * Watches application events to time one stretch of scrolling. A wheel turn, or a mouse or key
 * press on a scroll bar, starts the recorder, window update requests feed it ticks, and a timer
 * finishes it after the configured duration. Events are observed and passed on.
 */
#include "App/Kit/Views/ScrollPerfProbe.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <QWindow>

namespace qm {

ScrollPerfProbe::ScrollPerfProbe(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    // Without the setting no filter is installed, so ordinary runs pay nothing per event.
    if (ScrollPerfRecorder::isEnabled(environment_))
        qApp->installEventFilter(this);
}

void ScrollPerfProbe::start()
{
    // Every wheel event calls this; when the recorder declines to start, no second timer is set.
    if (!recorder_.start())
        return;
    const auto seconds = ScrollPerfRecorder::durationSeconds(environment_);
    QPointer<ScrollPerfProbe> self(this);
    QTimer::singleShot(static_cast<int>(seconds * 1000), this, [self] {
        if (self)
            self->recorder_.finish(processEnvironment());
    });
}

bool ScrollPerfProbe::isFrame(QObject* watched)
{
    if (auto* widget = qobject_cast<QWidget*>(watched))
        return widget->isWindow();
    // A plain QWindow counts as a frame source, but a QWidgetWindow is skipped because its
    // top-level widget already counted.
    return qobject_cast<QWindow*>(watched) && !watched->inherits("QWidgetWindow");
}

bool ScrollPerfProbe::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        start();
        break;
    case QEvent::UpdateRequest:
        // A frame: a window's update request, which widget windows receive on their top-level
        // widget (their QWindow would count the same frame twice).
        if (recorder_.isMeasuring() && isFrame(watched)) {
            static QElapsedTimer clock;
            if (!clock.isValid())
                clock.start();
            // Seconds on a monotonic clock, shifted by one so that the first tick is never at
            // zero.
            const double now = static_cast<double>(clock.nsecsElapsed()) / 1e9 + 1.0;
            recorder_.tick(now, static_cast<double>(QDateTime::currentMSecsSinceEpoch()) / 1000.0);
        }
        break;
    default:
        if (auto* bar = qobject_cast<QScrollBar*>(watched);
            bar && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::KeyPress))
            start();
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace qm

#include "moc_ScrollPerfProbe.cpp"
