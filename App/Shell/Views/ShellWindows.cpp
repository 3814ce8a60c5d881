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
#include "App/Kit/Icons.h"
#include "App/Sessions/DesignDrop.h"
#include "App/Sessions/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/WorkspaceDesignTabs.h"
#include "App/Shell/Appearance.h"
#include "App/Shell/SessionLibrary.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Renderers/CPUStitchRenderer.h"

namespace qm {

namespace {

// Set on a design item once its thumbnail job has answered.
constexpr int thumbnailDoneRole = Qt::UserRole + 1;

QImage renderScene(const StitchScene& scene, QSize size)
{
    auto options = RenderOptions::defaults();
    options.background = RenderBackground::transparent();
    try {
        return CPUStitchRenderer().render(scene, QSizeF(size), options);
    } catch (const std::exception&) {
        return {};
    }
}

QColor canvasBackground(const QPalette& palette)
{
    return palette.color(QPalette::Window).lightness() < 128 ? neutralCanvasBackgroundDark()
                                                             : neutralCanvasBackgroundLight();
}

} // namespace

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

WorkspaceWindow::WorkspaceWindow(SessionLibrary& library, std::optional<std::filesystem::path> root,
                                 std::function<void(const std::filesystem::path&)> open, QWidget* parent)
    : GuardedWindow(&library, std::nullopt, parent), list_(new QListWidget(this))
{
    setObjectName("workspace");
    setWindowTitle("Quillmarsh[*]");
    focusScopeOf(this)->publish(FocusScope::Key::library, &library);
    list_->setObjectName("designList");
    list_->setViewMode(QListView::IconMode);
    list_->setIconSize(QSize(128, 128));
    list_->setGridSize(QSize(168, 172));
    list_->setResizeMode(QListView::Adjust);
    list_->setMovement(QListView::Static);
    list_->setWordWrap(true);
    list_->setAccessibleName("Designs");
    if (root) {
        // A plain tile until the thumbnail arrives, so every cell has its final size at once.
        QPixmap tile(128, 128);
        tile.fill(canvasBackground(palette()));
        const QIcon placeholder(tile);
        for (const auto& file : designFiles(*root, 10000)) {
            auto* item = new QListWidgetItem(placeholder, QString::fromStdString(file.filename().string()), list_);
            item->setData(Qt::UserRole, QString::fromStdString(file.string()));
            item->setToolTip(QString::fromStdString(file.string()));
        }
    }
    QWidget* libraryPage = list_;
    if (list_->count() == 0) {
        auto* empty = new QLabel(root ? "No designs in this folder yet." : "Open a design file with File › Open…", this);
        empty->setObjectName("emptyLibrary");
        empty->setAlignment(Qt::AlignCenter);
        libraryPage = empty;
        list_->hide();
    }
    // The library first, then the designs shown as tabs.
    tabs_ = new WorkspaceDesignTabs(library, libraryPage, nullptr, this);
    setCentralWidget(tabs_);
    connect(tabs_, &WorkspaceDesignTabs::frontChanged, this,
            [this] { setWindowTitle(tabs_->titleText() + "[*]"); });
    setWindowTitle(tabs_->titleText() + "[*]");
    open_ = std::move(open);
    connect(list_, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) {
        if (open_)
            open_(item->data(Qt::UserRole).toString().toStdString());
    });
    setAcceptDrops(true);
    resize(960, 640);
    loadThumbnails();
}

namespace {

std::vector<std::filesystem::path> droppedFiles(const QDropEvent& event)
{
    std::vector<std::filesystem::path> files;
    for (const auto& url : event.mimeData()->urls())
        if (url.isLocalFile())
            files.emplace_back(url.toLocalFile().toStdString());
    return files;
}

// Routes a drop on a window: artwork to `editor`; what it does not take opens through `open`
// once the drop has been answered, while the window still exists.
void routeDrop(QDropEvent* event, QWidget* window, DesignEditorModel* editor,
               std::function<void(const std::vector<std::filesystem::path>&)> open)
{
    QPointer<QWidget> guard(window);
    const bool accepted = handleDesignDrop(droppedFiles(*event), editor, [guard, open](auto items) {
        QTimer::singleShot(0, guard, [guard, open, items = std::move(items)] {
            if (guard && open)
                open(items);
        });
    });
    if (accepted)
        event->acceptProposedAction();
    else
        event->ignore();
}

} // namespace

void WorkspaceWindow::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void WorkspaceWindow::dropEvent(QDropEvent* event)
{
    auto* screen = tabs_ ? tabs_->screen() : nullptr;
    routeDrop(event, this, screen ? screen->editor() : nullptr, [this](const auto& items) {
        for (const auto& item : items)
            if (open_)
                open_(item);
    });
}

std::vector<std::string> WorkspaceWindow::openableExtensions()
{
    auto extensions = DesignFileLoader::supportedExtensions(CodecRegistry::standard());
    for (const auto& extension : WilcomPreview::extensions())
        extensions.push_back(extension);
    return extensions;
}

std::vector<std::filesystem::path> WorkspaceWindow::designFiles(const std::filesystem::path& root, std::size_t limit)
{
    const auto extensions = openableExtensions();
    std::vector<std::filesystem::path> files;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(
             root, std::filesystem::directory_options::skip_permission_denied, error);
         !error && it != std::filesystem::recursive_directory_iterator() && files.size() < limit; it.increment(error)) {
        const auto name = it->path().filename().string();
        if (!name.empty() && name.front() == '.') {
            if (it->is_directory(error))
                it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(error))
            continue;
        const auto extension = DesignFileLoader::lowerExtension(name);
        if (std::find(extensions.begin(), extensions.end(), extension) != extensions.end())
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return a.filename().string() < b.filename().string(); });
    return files;
}

bool WorkspaceWindow::thumbnailsLoaded() const
{
    for (int row = 0; row < list_->count(); ++row)
        if (!list_->item(row)->data(thumbnailDoneRole).toBool())
            return false;
    return true;
}

void WorkspaceWindow::loadThumbnails()
{
    QPointer<QListWidget> list(list_);
    const QColor background = canvasBackground(palette());
    for (int row = 0; row < list_->count(); ++row) {
        const auto file = std::filesystem::path(list_->item(row)->data(Qt::UserRole).toString().toStdString());
        poolExecutor()->run([list, row, file, background] {
            QImage thumbnail(128, 128, QImage::Format_ARGB32_Premultiplied);
            thumbnail.fill(background);
            try {
                const auto loaded = DesignFileLoader::load(file, CodecRegistry::standard());
                const QImage drawn = renderScene(loaded.scene, QSize(120, 120));
                QPainter painter(&thumbnail);
                painter.drawImage(QPoint(4, 4), drawn);
            } catch (const std::exception&) {
                // Preview-only and unreadable files keep the plain tile.
            }
            postToMain(list.data(), [list, row, thumbnail] {
                if (list && row < list->count()) {
                    list->item(row)->setIcon(QIcon(QPixmap::fromImage(thumbnail)));
                    list->item(row)->setData(thumbnailDoneRole, true);
                }
            });
        });
    }
}

DesignWindow::DesignWindow(SessionLibrary& library, const Uuid& session, SettingsStore* settings, QWidget* parent)
    : GuardedWindow(&library, session, parent), library_(&library), session_(session)
{
    setObjectName("design");
    setMinimumSize(640, 480);
    setAcceptDrops(true);
    const auto* open = library.session(session);
    if (!open || !library.isDetached(session)) {
        // Not a design of its own window: shows nothing and goes.
        setCentralWidget(new QWidget(this));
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
    updateTitle();
    // Wide enough for the canvas's options and status bars without scrolling, within the screen.
    QSize size(1120, 760);
    if (auto* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.9);
    resize(size.expandedTo(QSize(640, 480)));
}

DesignWindow::~DesignWindow()
{
    if (library_ && screen_)
        library_->designWindowClosed(session_);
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
    return !screen_ || screen_->isReady();
}

void DesignWindow::followSession()
{
    if (dismissed_ || !library_)
        return;
    if (library_->session(session_) && library_->isDetached(session_))
        return;
    dismissed_ = true;
    QTimer::singleShot(0, this, [this] { closeUnguarded(); });
}

void DesignWindow::updateTitle()
{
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
    routeDrop(event, this, screen_ ? screen_->editor() : nullptr, [this](const auto& items) {
        if (openDropped_)
            openDropped_(items);
    });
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

bool ScrollPerfProbe::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Wheel:
        start();
        break;
    case QEvent::UpdateRequest:
        if (qobject_cast<QWindow*>(watched) && recorder_.isMeasuring()) {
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
