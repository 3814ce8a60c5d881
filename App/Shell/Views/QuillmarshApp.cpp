#include "App/Shell/Views/QuillmarshApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>

#include "App/Editor/DesignEditorModel.h"
#include "App/Editor/EditorCommands.h"
#include "App/Export/ExportServices.h"
#include "App/Export/Views/MachineExportSheet.h"
#include "App/Kit/Executor.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Kit/Clock.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Views/FileManager.h"
#include "App/Kit/Views/MenuBarController.h"
#include "App/Kit/Views/QtDialogService.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Shell/Appearance.h"
#include "App/Shell/DocumentApplicationDelegate.h"
#include "App/Shell/SessionLibrary.h"
#include "App/Shell/ShellCommands.h"
#include "App/Shell/UpdaterController.h"
#include "App/Shell/UsageReporter.h"
#include "App/Shell/Views/PreviewOnlySheet.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

QuillmarshApp::QuillmarshApp(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), systemPalette_(QApplication::palette())
{
    const auto& environment = options_.environment;
    if (!options_.dialogs)
        options_.dialogs = std::make_shared<QtDialogService>();
    settings_ = std::make_unique<SettingsStore>(environment.settingsFile());
    appearance_ = std::make_unique<AppearanceSetting>(*settings_, environment.variables());
    connect(appearance_.get(), &AppearanceSetting::changed, this, &QuillmarshApp::applyAppearance);
    applyAppearance();

    auto clock = systemClock();
    QUrl endpoint(settings_->value(HttpUsageTransport::endpointKey).toString());
    usageTransport_ = new HttpUsageTransport(endpoint.isEmpty() ? HttpUsageTransport::defaultEndpoint() : endpoint,
                                             this);
    usage_ = std::make_unique<UsageReporter>(*settings_, UsageReporter::isSilencedByEnvironment(environment.variables()),
                                             clock, usageTransport_->transport());
    fetcher_ = new HttpFetcher(this);
    updater_ = std::make_unique<UpdaterController>(
        *settings_, clock, options_.dialogs, fetcher_->function(),
        [](const QUrl& page) { QDesktopServices::openUrl(page); }, options_.version);

    library_ = std::make_unique<SessionLibrary>(options_.dialogs);
    library_->recordUsage = [this](const std::string& event) { usage_->record(event); };
    connect(library_.get(), &SessionLibrary::previewOnlyChanged, this, &QuillmarshApp::showPreviewOnly);
    connect(library_.get(), &SessionLibrary::openErrorChanged, this, &QuillmarshApp::showOpenError);

    delegate_ = std::make_unique<DocumentApplicationDelegate>(
        clock, DocumentApplicationDelegate::Hooks{
                   .hasVisibleMainWindow =
                       [] {
                           for (auto* widget : QApplication::topLevelWidgets())
                               if (widget->isVisible() && qobject_cast<QMainWindow*>(widget))
                                   return true;
                           return false;
                       },
                   .showWorkspaceWindow = [this] { showWorkspace(); },
                   .requestTerminate = [this] { quit(); },
               });
    // The library brings windows forward through this presenter: a design's own window or the
    // workspace window.
    library_->placement().setPresentWindow([this](const SessionPlacement::WindowTarget& target) {
        if (target.design)
            openDesignWindow(*target.design);
        else
            showWorkspace();
    });
    // The editor screens present the sheets registered here; menu items of sheets this build
    // does not have stay disabled.
    EditorSheetCatalog::add(EditorSheet::exportMachineFile, [this](const EditorSheetCatalog::Context& context) {
        return new MachineExportSheet(context.editor,
                                      ExportServices{.executor = poolExecutor(),
                                                     .dialogs = options_.dialogs,
                                                     .settings = settings_.get(),
                                                     .recordUsage = [this](const std::string& event) {
                                                         usage_->record(event);
                                                     }},
                                      context.parent);
    });
    setEditorSheetAvailability([](EditorSheet flag) { return EditorSheetCatalog::has(flag); });
    probe_ = new ScrollPerfProbe(environment.variables(), this);
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &QuillmarshApp::quit);
}

QuillmarshApp::~QuillmarshApp()
{
    library_->placement().setPresentWindow(nullptr);
    setEditorSheetAvailability(nullptr);
    EditorSheetCatalog::add(EditorSheet::exportMachineFile, nullptr);
    for (auto* window : designWindows())
        delete window;
    delete workspace_.data();
    delete settingsWindow_.data();
}

void QuillmarshApp::start()
{
    // Designs left unsaved by an earlier run come back as workspace tabs; test and automation
    // hosts have a recovery folder of their own.
    QPointer<QuillmarshApp> self(this);
    library_->store()
        .startRecovery(options_.environment.recoveryFolder().toStdString())
        ->whenFinished(this, [self] {
            // A design brought back is shown at once.
            if (const auto restored = self ? self->library_->store().activeSessionID() : std::nullopt)
                self->library_->placement().focusSession(*restored);
        });
    showWorkspace();
    delegate_->applicationDidFinishLaunching();
}

void QuillmarshApp::applyAppearance()
{
    QApplication::setPalette(paletteFor(appearance_->scheme(), systemPalette_));
}

void QuillmarshApp::installMenus(QMainWindow* window)
{
    ShellActions actions{
        .open =
            [this] {
                const auto files = options_.dialogs->openFiles(
                    {.title = "Open",
                     .filters = {{"Embroidery designs", WorkspaceWindow::openableExtensions()}},
                     .multiple = true});
                QStringList paths;
                for (const auto& file : files)
                    paths << QString::fromStdString(file.string());
                openFiles(paths);
            },
        .closeWindow =
            [] {
                if (auto* active = QApplication::activeWindow())
                    active->close();
            },
        .quit = [this] { quit(); },
        .showSettings = [this] { showSettings(); },
        .showWorkspace = [this] { showWorkspace(); },
        .about =
            [this] {
                options_.dialogs->alert({.title = "Quillmarsh " + options_.version,
                                         .message = "Machine embroidery design, library and conversion.",
                                         .style = AlertRequest::Style::informational});
            },
        .save =
            [this](DesignEditorModel* editor, bool saveAs) {
                for (const auto& session : library_->openSessions())
                    if (session.editor.get() == editor) {
                        library_->saveSession(session.id, saveAs);
                        return;
                    }
            },
        .updater = updater_.get(),
    };
    auto* scope = focusScopeOf(window);
    auto* controller = new MenuBarController(
        window->menuBar(),
        [actions, scope] {
            return composeMenuBar(shellStandardMenus(actions), shellCommandGroups(actions), scope->values());
        },
        window);
    controller->refreshOn(scope, &FocusScope::changed);
    controller->refreshOn(updater_.get(), &UpdaterController::canCheckForUpdatesChanged);
    controller->refreshOn(library_.get(), &SessionLibrary::sessionsChanged);
    // The editor items follow the focused editor's history, selection and design, so that
    // their shortcuts are enabled exactly when the items are.
    auto editorLink = std::make_shared<QMetaObject::Connection>();
    auto followEditor = [controller, scope, editorLink] {
        QObject::disconnect(*editorLink);
        if (auto* editor = qobject_cast<DesignEditorModel*>(scope->values().editor.data()))
            *editorLink = QObject::connect(editor, &DesignEditorModel::changed, controller,
                                           &MenuBarController::scheduleRefresh);
    };
    QObject::connect(scope, &FocusScope::changed, controller, followEditor);
    followEditor();
    controller->refresh();
}

void QuillmarshApp::showWorkspace()
{
    if (!workspace_) {
        std::optional<std::filesystem::path> root;
        if (auto value = options_.environment.nonEmpty("QUILLMARSH_LIBRARY_ROOT"))
            root = *value;
        workspace_ = new WorkspaceWindow(*library_, root, [this](const std::filesystem::path& file) {
            openFiles({QString::fromStdString(file.string())});
        });
        installMenus(workspace_);
        auto* router = new SheetRouter(workspace_);
        router->add(
            {.id = "previewOnlySheet",
             .isRaised = [this] { return library_->previewOnly().has_value(); },
             .hasContent = [this] { return library_->previewOnly().has_value(); },
             .clear = [this] { library_->setPreviewOnly(std::nullopt); }},
            [this](QWidget* parent) -> QDialog* {
                if (!library_->previewOnly())
                    return nullptr;
                return new PreviewOnlySheet(*library_->previewOnly(), &showInFileManager, parent);
            });
        router->refreshOn(library_.get(), &SessionLibrary::previewOnlyChanged);
    }
    // The workspace hands over the session store each time it shows, and starts reporting.
    delegate_->setDocuments(library_.get());
    workspace_->show();
    workspace_->raise();
    workspace_->activateWindow();
    usage_->start();
}

void QuillmarshApp::showSettings()
{
    if (!settingsWindow_) {
        settingsWindow_ = new SettingsTabs(*settings_, *appearance_, *updater_, *usage_);
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void QuillmarshApp::openFiles(const QStringList& files)
{
    if (files.isEmpty()) {
        showWorkspace();
        return;
    }
    for (const auto& file : files) {
        const auto before = library_->openSessions().size();
        const auto session = library_->open(file.toStdString());
        if (!session)
            continue;
        // A design opened now gets a window of its own; one already open comes forward where it is.
        if (library_->openSessions().size() > before)
            library_->moveSessionToWindow(*session);
        else
            library_->placement().focusSession(*session);
    }
}

void QuillmarshApp::openDesignWindow(const Uuid& session)
{
    for (auto* window : designWindows())
        if (window->session() == session) {
            window->show();
            window->raise();
            window->activateWindow();
            return;
        }
    auto* window = new DesignWindow(*library_, session, settings_.get());
    window->setOpenDroppedItems([this](const std::vector<std::filesystem::path>& items) {
        QStringList paths;
        for (const auto& item : items)
            paths << QString::fromStdString(item.string());
        openFiles(paths);
    });
    installMenus(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void QuillmarshApp::showPreviewOnly()
{
    if (library_->previewOnly() && (!workspace_ || !workspace_->isVisible()))
        showWorkspace();
}

void QuillmarshApp::showOpenError()
{
    if (const auto message = library_->openError()) {
        options_.dialogs->alert({.title = *message, .style = AlertRequest::Style::warning});
        library_->setOpenError(std::nullopt);
    }
}

WorkspaceWindow* QuillmarshApp::workspace() const
{
    return workspace_.data();
}

SettingsTabs* QuillmarshApp::settingsWindow() const
{
    return settingsWindow_.data();
}

std::vector<DesignWindow*> QuillmarshApp::designWindows() const
{
    std::vector<DesignWindow*> windows;
    for (auto* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<DesignWindow*>(widget))
            windows.push_back(window);
    return windows;
}

void QuillmarshApp::quit()
{
    if (quitting_ || terminated_)
        return;
    quitting_ = true;
    const auto reply = delegate_->shouldTerminate();
    quitting_ = false;
    if (reply != DocumentApplicationDelegate::Reply::terminateNow)
        return;
    for (auto* window : designWindows())
        window->closeUnguarded();
    if (workspace_)
        workspace_->closeUnguarded();
    if (settingsWindow_)
        settingsWindow_->close();
    terminated_ = true;
    emit terminated();
}

} // namespace qm
