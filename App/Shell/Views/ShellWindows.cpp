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
    if (list_->count() == 0) {
        auto* empty = new QLabel(root ? "No designs in this folder yet." : "Open a design file with File › Open…", this);
        empty->setObjectName("emptyLibrary");
        empty->setAlignment(Qt::AlignCenter);
        setCentralWidget(empty);
        list_->hide();
    } else {
        setCentralWidget(list_);
    }
    connect(list_, &QListWidget::itemActivated, this, [open = std::move(open)](QListWidgetItem* item) {
        if (open)
            open(item->data(Qt::UserRole).toString().toStdString());
    });
    resize(960, 640);
    loadThumbnails();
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
    : GuardedWindow(&library, session, parent), session_(session)
{
    setObjectName("design");
    const auto* open = library.session(session);
    if (!open) {
        setCentralWidget(new QWidget(this));
        return;
    }
    editor_ = open->editor.get();
    auto* scope = focusScopeOf(this);
    scope->publish(FocusScope::Key::editor, open->editor.get());
    scope->publish(FocusScope::Key::library, &library);
    scope->publishWindowSession(session);
    // The canvas works with the editor's own services, so its background jobs run where the
    // editor's do. Its model is the widget's last child: the views over it go first.
    const auto services = EditorEnvironment::standard();
    canvasModel_ = new DesignCanvasModel(open->editor.get(), settings, services.executor ? services.executor : poolExecutor(),
                                         services.clock ? services.clock : systemClock());
    canvas_ = new DesignCanvasWidget(canvasModel_, DesignCanvasWidget::preferredSurface(settings), settings, this);
    canvasModel_->setParent(canvas_);
    canvas_->publish(*scope);
    setCentralWidget(canvas_);
    // Keys (nudges, tools, playback) go to the canvas once the window is active.
    canvas_->overlay()->setFocus(Qt::OtherFocusReason);
    followPalette();
    connect(open->editor.get(), &DesignEditorModel::changed, this, [this](EditorField field) {
        if (field == EditorField::fileURL)
            updateTitle();
    });
    // A closed session takes its window with it.
    connect(&library, &SessionLibrary::sessionClosed, this, [this](const Uuid& closed) {
        if (closed == session_)
            closeUnguarded();
    });
    updateTitle();
    // Wide enough for the canvas's options and status bars without scrolling, within the screen.
    QSize size(1120, 760);
    if (auto* shown = screen())
        size = size.boundedTo(shown->availableGeometry().size() * 0.9);
    resize(size.expandedTo(QSize(640, 480)));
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
