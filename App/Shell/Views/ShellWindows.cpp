#include "App/Shell/Views/ShellWindows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Executor.h"
#include "App/Kit/MainThread.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Shell/Appearance.h"
#include "App/Library/LibraryModel.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {


GuardedWindow::GuardedWindow(ShellLibrary* library, std::optional<Uuid> sessionID, QWidget* parent)
    : QMainWindow(parent), guard_(new EditorWindowGuard(library, std::move(sessionID), this))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModified(guard_->windowHasUnsavedChanges());
    connect(guard_, &EditorWindowGuard::unsavedChangesChanged, this, &QWidget::setWindowModified);
}

void GuardedWindow::closeUnguarded()
{
    unguarded_ = true;
    close();
}

void GuardedWindow::closeEvent(QCloseEvent* event)
{
    if (unguarded_ || guard_->shouldClose()) {
        event->accept();
        return;
    }
    event->ignore();
}

DesignWindow::DesignWindow(LibraryModel& library, const Uuid& session, SettingsStore* settings, QWidget* parent)
    : GuardedWindow(&library, session, parent), library_(&library), session_(session)
{
    setObjectName("design");
    auto* editor = library.editor(session);
    if (!editor) {
        setCentralWidget(new QWidget(this));
        return;
    }
    editor_ = editor;
    auto* scope = focusScopeOf(this);
    scope->publish(FocusScope::Key::editor, editor);
    scope->publish(FocusScope::Key::library, &library);
    scope->publishWindowSession(session);
    // The canvas works with the editor's own services, so its background jobs run where the
    // editor's do. Its model is the widget's last child: the views over it go first.
    const auto services = EditorEnvironment::standard();
    canvasModel_ = new DesignCanvasModel(editor, settings, services.executor ? services.executor : poolExecutor(),
                                         services.clock ? services.clock : systemClock());
    canvas_ = new DesignCanvasWidget(canvasModel_, DesignCanvasWidget::preferredSurface(settings), settings, this);
    canvasModel_->setParent(canvas_);
    canvas_->publish(*scope);
    setCentralWidget(canvas_);
    // Keys (nudges, tools, playback) go to the canvas once the window is active.
    canvas_->overlay()->setFocus(Qt::OtherFocusReason);
    followPalette();
    connect(editor, &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::fileURL)
            updateTitle();
    });
    // A closed session takes its window with it.
    connect(&library, &ShellLibrary::sessionsChanged, this, [this] {
        if (library_ && !library_->documents().session(session_))
            closeUnguarded();
    });
    updateTitle();
    // Wide enough for the canvas's options and status bars without scrolling, within the screen.
    QSize size(1120, 760);
    if (auto* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.9);
    resize(size.expandedTo(QSize(640, 480)));
}

DesignWindow::~DesignWindow()
{
    // A session whose window went away is a workspace tab again.
    if (library_)
        library_->forgetDetachedSession(session_);
}

bool DesignWindow::isReady() const
{
    if (editor_ && editor_->isRegenerating())
        return false;
    const auto* cpu = canvas_ ? canvas_->cpuView() : nullptr;
    return !cpu || !cpu->isRendering();
}

void DesignWindow::changeEvent(QEvent* event)
{
    GuardedWindow::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        followPalette();
}

void DesignWindow::followPalette()
{
    if (!canvas_)
        return;
    const bool dark = palette().color(QPalette::Window).lightness() < 128;
    if (dark != canvasDark_) {
        canvasDark_ = dark;
        canvas_->setDark(dark);
    }
}

void DesignWindow::updateTitle()
{
    if (editor_)
        setWindowTitle(QString::fromStdString(editor_->displayName()) + "[*]");
}

ScrollPerfProbe::ScrollPerfProbe(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    if (ScrollPerfRecorder::isEnabled(environment_))
        qApp->installEventFilter(this);
}

void ScrollPerfProbe::start()
{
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
