/*
 * Builds a top-level window around one detached session's editor screen and ties its lifetime to
 * that session. The constructor either fills the window and subscribes to the library, or, when
 * the session is not both open and detached, leaves it empty and schedules its closing. From then
 * on two library signals lead to followSession, which closes the window once the session no longer
 * qualifies. The library is held through a QPointer and the screen may be null, so the methods
 * that use them test them first. Destruction hands the session back to the library.
 */
#include "App/Shell/Views/ShellWindows.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include "App/Canvas/DesignCanvasModel.h"
#include "App/Canvas/Views/CPUCanvasView.h"
#include "App/Canvas/Views/CanvasOverlayView.h"
#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Kit/Clock.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Kit/Icons.h"
#include "App/Library/LibraryModel.h"
#include "App/Sessions/DesignDrop.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Kit/Appearance.h"

namespace qm {

DesignWindow::DesignWindow(LibraryModel& library, const Uuid& session, SettingsStore* settings, QWidget* parent)
    : GuardedWindow(&library, session, parent), library_(&library), session_(session)
{
    setObjectName("design");
    setMinimumSize(640, 480);
    setAcceptDrops(true);
    const auto* open = library.documents().session(session);
    if (!open || !library.isDetached(session)) {
        // Not a design of its own window: shows nothing and goes.
        setCentralWidget(new QWidget(this));
        // The close waits for the event loop, so the code creating the window still gets a
        // complete object. screen_ stays null, which is how the other methods recognize this case.
        QTimer::singleShot(0, this, [this] { closeUnguarded(); });
        dismissed_ = true;
        return;
    }
    screen_ = new DesignEditorScreen(&library, open->editor, settings, this);
    auto* scope = focusScopeOf(this);
    screen_->publish(*scope);
    scope->publish(FocusScope::Key::library, &library);
    scope->publishWindowSession(session);
    auto* showLibrary = new QAction(symbolIcon("chevron.left"), "Library", this);
    showLibrary->setObjectName("libraryButton");
    showLibrary->setToolTip("Show the library in the workspace window");
    connect(showLibrary, &QAction::triggered, this, [this] {
        if (library_)
            library_->showLibrary();
    });
    auto* toWorkspace = new QAction(symbolIcon("rectangle.stack"), "Move to Workspace", this);
    toWorkspace->setObjectName("moveToWorkspaceButton");
    toWorkspace->setToolTip("Move this design back into the workspace window as a tab");
    connect(toWorkspace, &QAction::triggered, this, [this] {
        if (library_)
            library_->moveSessionToWorkspace(session_);
        closeUnguarded();
    });
    screen_->addLeadingAction(showLibrary);
    screen_->addLeadingAction(toWorkspace);
    setCentralWidget(screen_);
    // Keys (nudges, tools, playback) go to the canvas once the window is active.
    canvas()->overlay()->setFocus(Qt::OtherFocusReason);
    connect(screen_, &DesignEditorScreen::titleChanged, this, &DesignWindow::updateTitle);
    // A session closed or moved back to the workspace takes its window with it.
    connect(&library, &ShellLibrary::sessionsChanged, this, &DesignWindow::followSession);
    // This signal reports changes of many library fields, so the others are filtered out here.
    connect(&library, &LibraryModel::changed, this, [this](LibraryField field) {
        if (field == LibraryField::detachedSessions)
            followSession();
    });
    updateTitle();
    // Wide enough for the canvas's options and status bars without scrolling, within the screen.
    QSize size(1120, 760);
    if (auto* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.9);
    // On a screen with 1280 by 720 available, the 90 % bound is 1152 by 648 and the window opens
    // at 1120 by 648. The expansion comes last so that a tiny screen cannot push the size below
    // the minimum.
    resize(size.expandedTo(QSize(640, 480)));
}

DesignWindow::~DesignWindow()
{
    // A session whose window went away is a workspace tab again.
    if (library_ && screen_)
        library_->forgetDetachedSession(session_);
}

DesignCanvasWidget* DesignWindow::canvas() const
{
    return screen_ ? screen_->canvas() : nullptr;
}

DesignCanvasModel* DesignWindow::canvasModel() const
{
    return screen_ ? screen_->canvasModel() : nullptr;
}

bool DesignWindow::isReady() const
{
    // A window without a screen has nothing to generate and counts as ready, so waiting for it
    // ends.
    return !screen_ || screen_->isReady();
}

void DesignWindow::followSession()
{
    // One change can arrive through both signals; the flag makes the close a single step.
    if (dismissed_ || !library_)
        return;
    if (library_->documents().session(session_) && library_->isDetached(session_))
        return;
    dismissed_ = true;
    // Deferred because this runs inside a signal from the library, which may still be notifying
    // others.
    QTimer::singleShot(0, this, [this] { closeUnguarded(); });
}

void DesignWindow::updateTitle()
{
    // Qt shows its unsaved-changes mark at "[*]" while windowModified is set and hides the
    // placeholder otherwise.
    if (screen_)
        setWindowTitle(screen_->windowTitleText() + "[*]");
}

void DesignWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void DesignWindow::dropEvent(QDropEvent* event)
{
    if (!library_)
        return event->ignore();
    answerDesignDrop(*event, screen_ ? screen_->editor() : nullptr, library_.data(),
                     [library = library_.data()](const auto& items) { library->openURLs(items); });
}

} // namespace qm

#include "moc_ShellWindows.cpp"
