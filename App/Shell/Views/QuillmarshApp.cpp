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
#include "App/Sequence/Views/SequenceOptimizationSheet.h"
#include "App/Sessions/EditorSheet.h"
#include "App/Sessions/Views/DesignEditorScreen.h"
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
#include "App/Library/AutomationStart.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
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

    auto services = LibraryModel::Services::standard(options_.dialogs);
    services.recordUsage = [this](const std::string& event) { usage_->record(event); };
    services.exports.settings = settings_.get();
    services.exports.recordUsage = services.recordUsage;
    library_ = LibraryModel::makeWithFallback(environment, std::move(services));
    library_->presentWindow = [this](const LibraryModel::WindowTarget& target) {
        if (target.design)
            openDesignWindow(*target.design);
        else
            showWorkspace();
    };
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
    EditorSheetCatalog::add(EditorSheet::sequenceOptimization, [](const EditorSheetCatalog::Context& context) {
        return new SequenceOptimizationSheet(&context.editor, context.parent);
    });
    setEditorSheetAvailability([](EditorSheet flag) { return EditorSheetCatalog::has(flag); });
    connect(library_.get(), &LibraryModel::changed, this, [this](LibraryField field) {
        if (field == LibraryField::previewOnly)
            showPreviewOnly();
        else if (field == LibraryField::openError)
            showOpenError();
    });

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
    probe_ = new ScrollPerfProbe(environment.variables(), this);
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &QuillmarshApp::quit);
}

QuillmarshApp::~QuillmarshApp()
{
    setEditorSheetAvailability(nullptr);
    EditorSheetCatalog::add(EditorSheet::exportMachineFile, nullptr);
    EditorSheetCatalog::add(EditorSheet::sequenceOptimization, nullptr);
    for (auto* window : designWindows())
        delete window;
    delete workspace_.data();
    delete settingsWindow_.data();
}

void QuillmarshApp::start()
{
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
                library_->openWithPanel();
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
                if (const auto* session = library_->documents().sessionOf(editor))
                    library_->saveSession(session->id, saveAs);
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
    controller->refreshOn(library_.get(), &ShellLibrary::sessionsChanged);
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
        workspace_ = new MainWindow(*library_, options_.environment, settings_.get());
        // The design tab in front is the design's editor screen.
        workspace_->designTabFactory = [this](const Uuid& session, QWidget* parent) -> QWidget* {
            const auto* open = library_->documents().session(session);
            if (!open)
                return nullptr;
            auto* screen = new DesignEditorScreen(library_.get(), open->editor, settings_.get(), parent);
            screen->publishWhileShown(*focusScopeOf(workspace_));
            return screen;
        };
        workspace_->startAutomation = [this] {
            AutomationStart::startFromEnvironment(*library_, options_.environment.variables());
        };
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
        router->refreshOn(library_.get(), &LibraryModel::changed);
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
    // Files handed to the application open as workspace tabs (folders join the library).
    std::vector<std::filesystem::path> urls;
    for (const auto& file : files)
        urls.emplace_back(file.toStdString());
    showWorkspace();
    library_->openURLs(urls);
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
        options_.dialogs->alert({.title = "Library", .message = *message, .style = AlertRequest::Style::warning});
        library_->clearOpenError();
    }
}

MainWindow* QuillmarshApp::workspace() const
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

#include "moc_QuillmarshApp.cpp"
