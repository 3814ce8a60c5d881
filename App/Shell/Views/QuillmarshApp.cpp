/*
 * Owns the application's services and windows and wires them together. The constructor creates
 * settings, usage reporting, updater, lessons and library, registers the editor sheets in
 * process-wide tables and connects the signals; start() or openFiles() then shows the workspace.
 * Windows are made on demand, and the workspace and design windows get their menus from
 * installMenus(). Help items only raise flags, which the workspace's sheet router turns into
 * dialogs. Closing the last window, the Quit item and an automation exit all lead to quit(), which
 * the delegate may refuse. The destructor takes the global registrations back before the members
 * go.
 */
#include "App/Shell/Views/QuillmarshApp.h"

#include <QApplication>
#include <QDesktopServices>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Canvas/Views/DesignCanvasWidget.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Sessions/EditorCommands.h"
#include "App/Export/ExportServices.h"
#include "App/Export/Views/MachineExportSheet.h"
#include "App/Help/GuidedProject.h"
#include "App/Kit/ControlTargets.h"
#include "App/Help/GuidedProject.h"
#include "App/Library/GuidedProjectStart.h"
#include "App/Help/HelpSheets.h"
#include "App/Help/LearningCommands.h"
#include "App/Help/LessonTracker.h"
#include "App/Help/Views/DiagnosticReportSheet.h"
#include "App/Help/Views/GuidedProjectPanel.h"
#include "App/Help/Views/HelpReferenceView.h"
#include "App/Help/Views/ShortcutReferenceView.h"
#include "App/Kit/Executor.h"
#include "App/Kit/RecentDocuments.h"
#include "App/Sequence/Views/SequenceCanvasLayers.h"
#include "App/Sequence/Views/SequenceOptimizationSheet.h"
#include "App/Sheets/Lettering/Views/LetteringPropertiesSheet.h"
#include "App/Sheets/Lettering/Views/MonogramSheet.h"
#include "App/Sheets/Views/ObjectSheets.h"
#include "App/Sheets/Production/Views/ProductionSheets.h"
#include "App/Sheets/Artwork/Views/RasterPreparationSheet.h"
#include "App/Sheets/Artwork/Views/ResizeSheets.h"
#include "App/Sheets/Production/Views/ThreadSheets.h"
#include "App/Sheets/Production/Views/ThreadShoppingListSheet.h"
#include "App/Sessions/EditorSheet.h"
#include "App/Shell/Views/DesignEditorScreen.h"
#include "App/Sessions/Views/EditorSheetCatalog.h"
#include "App/Kit/Clock.h"
#include "App/Kit/SettingsStore.h"
#include "App/Kit/Views/FileManager.h"
#include "App/Kit/Views/MenuBarController.h"
#include "App/Kit/Views/QtDialogService.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Kit/Views/WindowFocus.h"
#include "App/Kit/Appearance.h"
#include "App/Shell/DocumentApplicationDelegate.h"
#include "App/Automation/AutomationRunner.h"
#include "App/Automation/Views/AutomationWindows.h"
#include "App/Library/AutomationStart.h"
#include "App/Library/LibraryModel.h"
#include "App/Library/ShowcaseDesign.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/ShellCommands.h"
#include "App/Shell/UpdaterController.h"
#include "App/Shell/UsageReporter.h"
#include "App/Shell/Views/AboutPanel.h"
#include "App/Shell/Views/PreviewOnlySheet.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"
#include "App/Sheets/Fonts/Views/AssetCollectionSheet.h"
#include "Engine/Document/DesignImporter.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Foundation/Uuid.h"
#include "Platform/Crash/CrashHandler.h"
#include "Platform/Network/QtDiagnosticTransport.h"

namespace qm {

namespace {

// The library window's "Sample" canvas: the sample stitches as a read-only design of imported
// blocks, on a canvas of its own. The editor lives as long as the canvas.
QWidget* sampleCanvas(const StitchSequence& stitches, SettingsStore* settings, std::shared_ptr<DialogService> dialogs,
                      QWidget* parent)
{
    QMDesignDocument document(DesignImporter::design(stitches, "Sample"));
    // Has to be set before the document is moved into the editor model on the next line.
    document.isReadOnly = true;
    // The editor starts without a parent because its canvas does not exist yet. QObject deletes
    // children in the order they were added, which is why the editor is handed to the canvas last.
    auto* editor = new DesignEditorModel(std::move(document), "Sample", std::string("Sample"));
    auto* canvas = DesignCanvasWidget::over(editor, settings, {.dialogs = std::move(dialogs)}, parent);
    // After the canvas's model, so that the model and the views over it go first.
    editor->setParent(canvas);
    canvas->setAccessibleName("Sample");
    return canvas;
}

// The library-level sheets and the guided project the automation runner may open.
AutomationRunner::Hooks automationHooks(HelpSheets& helpSheets, std::function<void()> startGuided,
                                        std::function<void()> showcase)
{
    // The hooks keep this pointer, so the HelpSheets object has to outlive the runner that calls
    // them.
    HelpSheets* sheets = &helpSheets;
    return {.openShowcase = std::move(showcase),
            .startGuidedProject = std::move(startGuided),
            .showLibrarySheet = [sheets](const std::string& name) {
                // Any name but these three raises nothing and returns false. The names are the
                // hook's own and differ from the router ids in showWorkspace(): "shortcuts" here
                // is "shortcutReference" there.
                if (name == "help")
                    sheets->setShown(HelpSheets::Sheet::helpReference, true);
                else if (name == "shortcuts")
                    sheets->setShown(HelpSheets::Sheet::shortcutReference, true);
                else if (name == "diagnostics")
                    sheets->setShown(HelpSheets::Sheet::diagnostics, true);
                else
                    return false;
                return true;
            },
            .dismissLibrarySheets =
                [sheets] {
                    // The same three sheets as in showLibrarySheet; one added there has to be
                    // added here too, or it would stay up.
                    for (const auto sheet : {HelpSheets::Sheet::helpReference, HelpSheets::Sheet::shortcutReference,
                                             HelpSheets::Sheet::diagnostics})
                        sheets->setShown(sheet, false);
                }};
}

} // namespace

// The system palette is copied before the body replaces the application's. The order inside
// matters as well: settings come first because appearance, usage and updater are built on them,
// and the default editor environment is set before the library exists, so it is in place before
// the library can open an editor.
QuillmarshApp::QuillmarshApp(Options options, QObject* parent)
    : QObject(parent), options_(std::move(options)), systemPalette_(QApplication::palette())
{
    const auto& environment = options_.environment;
    // A dialog service passed in the options wins. The choice has to be settled here, because
    // later steps copy the shared pointer.
    if (!options_.dialogs)
        options_.dialogs = std::make_shared<QtDialogService>();
    settings_ = std::make_unique<SettingsStore>(environment.settingsFile());
    appearance_ = std::make_unique<AppearanceSetting>(*settings_, environment.variables());
    // The signal covers later changes of the scheme; the direct call after it applies the stored
    // one now.
    connect(appearance_.get(), &AppearanceSetting::changed, this, &QuillmarshApp::applyAppearance);
    applyAppearance();

    auto clock = systemClock();
    // An endpoint in the settings replaces the default. A missing value converts to an empty
    // string and so to an empty URL, which selects the default.
    QUrl endpoint(settings_->value(HttpUsageTransport::endpointKey).toString());
    usageTransport_ = new HttpUsageTransport(endpoint.isEmpty() ? HttpUsageTransport::defaultEndpoint() : endpoint,
                                             this);
    usage_ = std::make_unique<UsageReporter>(*settings_, UsageReporter::isSilencedByEnvironment(environment.variables()),
                                             clock, usageTransport_->transport(),
                                             UsageAppInfo::current(options_.build));
    fetcher_ = new HttpFetcher(this);
    updater_ = std::make_unique<UpdaterController>(
        *settings_, clock, options_.dialogs, fetcher_->function(),
        [this](const QUrl& page) { openUrl(page); }, options_.version);

    helpSheets_ = std::make_unique<HelpSheets>();
    // Lessons are followed only while usage statistics may be reported.
    lessons_ = std::make_shared<LessonTracker>(LessonTracker::Usage{
        .allowed = [this] { return usage_->isEnabled() && !usage_->isSilenced(); },
        .record = [this](const std::string& event) { usage_->record(event); }});
    {
        // Starts from the standard environment and fills only the members that are empty, so hooks
        // it already has are kept.
        auto editorEnvironment = EditorEnvironment::standard();
        // The editors' own file panels (the vector artwork chooser) are the application's.
        if (!editorEnvironment.dialogs)
            editorEnvironment.dialogs = options_.dialogs;
        // The default environment is process-wide and may outlive this object, so the lesson hooks
        // hold the tracker weakly. Once the tracker is gone, beginning a lesson gives nullopt and
        // progress notes are dropped.
        if (!editorEnvironment.beginLesson)
            editorEnvironment.beginLesson =
                [tracker = std::weak_ptr<LessonTracker>(lessons_)](const std::filesystem::path& file) {
                    auto live = tracker.lock();
                    return live ? live->begin(file) : std::nullopt;
                };
        if (!editorEnvironment.noteLessonProgress)
            editorEnvironment.noteLessonProgress = [tracker = std::weak_ptr<LessonTracker>(lessons_)](
                                                       std::optional<LessonSession>& session, const Design& design,
                                                       bool exported) {
                if (auto live = tracker.lock())
                    live->noteSaved(session, design, exported);
            };
        EditorEnvironment::setDefault(std::move(editorEnvironment));
    }
    auto services = LibraryModel::Services::standard(options_.dialogs);
    // The library keeps this closure and the raw settings pointer below, so usage_ and settings_
    // have to stay alive as long as it uses them.
    services.recordUsage = [this](const std::string& event) { usage_->record(event); };
    services.exports.settings = settings_.get();
    // Has to follow the assignment of recordUsage above: it copies that function, so the library's
    // exports report through the same recorder.
    services.exports.recordUsage = services.recordUsage;
    services.recentDocuments = std::make_shared<RecentDocuments>(
        environment.recentDocumentsFile().toStdString(), RecentDocuments::Application{"Quillmarsh", "'quillmarsh %u'"});
    library_ = LibraryModel::makeWithFallback(environment, std::move(services));
    library_->noteOrganized = [tracker = std::weak_ptr<LessonTracker>(lessons_)](
                                  const std::vector<std::string>& contentHashes) {
        if (auto live = tracker.lock())
            live->noteOrganized(contentHashes);
    };
    // The library asks for windows through this hook: a target that names a design gets that
    // design's own window, one without a design gets the workspace.
    library_->presentWindow = [this](const LibraryModel::WindowTarget& target) {
        if (target.design)
            openDesignWindow(*target.design);
        else
            showWorkspace();
    };
    // "Learn More" and "?" buttons open the help reference on their topic, over the window in front.
    ControlTargets::provide(ControlTarget::helpReference, [](const std::string& topic) {
        // A topic string that matches no known topic falls back to the library topic, so the
        // button still opens the reference.
        openHelpReference(helpTopicFromRawValue(topic).value_or(HelpTopic::library), QApplication::activeWindow());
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
                                                     },
                                                     .noteLessonExport =
                                                         [this](std::optional<LessonSession>& session,
                                                                const Design& design) {
                                                             // The true marks the event as an export; the same
                                                             // tracker call also serves plain saves.
                                                             lessons_->noteSaved(session, design, true);
                                                         }},
                                      context.parent);
    });
    EditorSheetCatalog::add(EditorSheet::sequenceOptimization, [](const EditorSheetCatalog::Context& context) {
        return new SequenceOptimizationSheet(&context.editor, context.parent);
    });
    registerObjectSheets(options_.dialogs);
    // The lettering sheet's "Convert Installed Font…" and "Browse Font Characters…".
    registerLetteringFontSheets(options_.dialogs);
    registerThreadSheets({.settings = settings_.get(),
                          .dialogs = options_.dialogs,
                          .shoppingList = [](DesignEditorModel& editor, QWidget* parent) -> QDialog* {
                              return ThreadShoppingListSheet::make(editor, parent);
                          }});
    registerProductionSheets(settings_.get(), options_.dialogs);
    registerResizeSheets();
    registerArtworkSheets(options_.dialogs);
    registerSequenceCanvasLayers();
    registerMonogramSheet(options_.dialogs, settings_.get());
    // Availability uses the same catalog test that DesignEditorScreen applies to a raised flag, so
    // an item is enabled only when its sheet can be built.
    setEditorSheetAvailability([](EditorSheet flag) { return EditorSheetCatalog::has(flag); });
    // Two fields need the application itself. For previewOnly it only makes sure that the
    // workspace is up, whose router shows the sheet; for openError it shows an alert.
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
                           // Design windows count as well as the workspace, since both are
                           // QMainWindows. The About panel is a message box and does not count.
                           for (auto* widget : QApplication::topLevelWidgets())
                               if (widget->isVisible() && qobject_cast<QMainWindow*>(widget))
                                   return true;
                           return false;
                       },
                   .showWorkspaceWindow = [this] { showWorkspace(); },
                   .requestTerminate = [this] { quit(); },
               });
    probe_ = new ScrollPerfProbe(environment.variables(), this);
    // Left on, Qt would end the event loop by itself after the last window, before the delegate is
    // asked. The lastWindowClosed signal is still sent and goes through quit() instead.
    QApplication::setQuitOnLastWindowClosed(false);
    connect(qApp, &QGuiApplication::lastWindowClosed, this, &QuillmarshApp::quit);
}

// Global registrations are taken back first, because their closures use this object's members. The
// windows go next, while the library, settings and help sheets they point to are still alive; left
// to outlive the members, they would hold dangling pointers.
QuillmarshApp::~QuillmarshApp()
{
    setEditorSheetAvailability(nullptr);
    ControlTargets::provide(ControlTarget::helpReference, nullptr);
    EditorSheetCatalog::add(EditorSheet::exportMachineFile, nullptr);
    EditorSheetCatalog::add(EditorSheet::sequenceOptimization, nullptr);
    unregisterObjectSheets();
    letteringFontSheets() = {};
    unregisterThreadSheets();
    unregisterProductionSheets();
    unregisterResizeSheets();
    unregisterArtworkSheets();
    unregisterSequenceCanvasLayers();
    unregisterMonogramSheet();
    // The loop runs over a list gathered beforehand, so deleting a window does not disturb it.
    for (auto* window : designWindows())
        delete window;
    // Any of these may be null, because the window was never made or has deleted itself on
    // closing; deleting null does nothing.
    delete workspace_.data();
    delete settingsWindow_.data();
    delete about_.data();
}

void QuillmarshApp::start()
{
    // Comes first because showWorkspace() hands the library to the delegate, which then has it
    // when it hears that launching is over.
    showWorkspace();
    delegate_->applicationDidFinishLaunching();
}

void QuillmarshApp::applyAppearance()
{
    // Computed from the saved system palette and not from the current one, which may already be
    // the result of an earlier scheme.
    QApplication::setPalette(paletteFor(appearance_->scheme(), systemPalette_));
}

// Gives a window its menu bar. The menus are composed by a closure that the controller keeps, so
// it captures the action tables by value; they are locals of this method and would be gone at the
// next refresh. Focus, update availability, the library's sessions and the focused editor each
// trigger a refresh.
void QuillmarshApp::installMenus(QMainWindow* window)
{
    ShellActions actions{
        .open =
            [this] {
                library_->openWithPanel();
            },
        .closeWindow =
            [] {
                // Closes whichever window is active, which need not be the one these menus belong
                // to. With none active nothing happens.
                if (auto* active = QApplication::activeWindow())
                    active->close();
            },
        .quit = [this] { quit(); },
        .showSettings = [this] { showSettings(); },
        .showWorkspace = [this] { showWorkspace(); },
        .about = [this] { showAbout(); },
        .save =
            [this](DesignEditorModel* editor, bool saveAs) {
                // Saving works by session id, so an editor the library has no session for is left
                // alone.
                if (const auto* session = library_->documents().sessionOf(editor))
                    library_->saveSession(session->id, saveAs);
            },
        .updater = updater_.get(),
    };
    // The help items only set flags here. The router made in showWorkspace() shows the sheets,
    // also when the item was chosen in a design window.
    auto* sheets = helpSheets_.get();
    LearningActions learning{
        .showHelpReference = [sheets] { sheets->setShown(HelpSheets::Sheet::helpReference, true); },
        .startGuidedProject = [this] { startGuided(); },
        .showShortcutReference = [sheets] { sheets->setShown(HelpSheets::Sheet::shortcutReference, true); },
        .showDiagnostics = [sheets] { sheets->setShown(HelpSheets::Sheet::diagnostics, true); },
        .noticesFile = bundledNoticesFile(options_.environment.cacheFolder()),
        .openUrl = [this](const QUrl& url) { openUrl(url); },
        .feedbackMail =
            [version = options_.version,
             build = options_.buildCommit.empty() || options_.build.empty()
                         ? options_.build
                         : options_.build + "-g" + options_.buildCommit] {
                QVariantMap info{{"version", QString::fromStdString(version)}};
                // Build 42 with commit abc123 reads 42-gabc123, and without a commit plain 42.
                // With no build the text is empty, even if a commit is known, and the entry is
                // left out.
                if (!build.empty())
                    info.insert("build", QString::fromStdString(build));
                return feedbackMailURL(info, OperatingSystemVersion::current());
            },
    };
    auto* scope = focusScopeOf(window);
    auto* controller = new MenuBarController(
        window->menuBar(),
        [actions, learning, scope] {
            // There has to be at least one group, because the first is replaced below.
            auto groups = shellCommandGroups(actions);
            // The learning group comes first and fills the Help menu's help group.
            groups.front() = [learning](const FocusedValues& focused) { return learningCommands(learning, focused); };
            return composeMenuBar(shellStandardMenus(actions), groups, scope->values());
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
        // With no editor in the scope the cast gives null, and after the disconnect the menus
        // follow none.
        if (auto* editor = qobject_cast<DesignEditorModel*>(scope->values().editor.data()))
            *editorLink = QObject::connect(editor, &DesignEditorModel::changed, controller,
                                           &MenuBarController::scheduleRefresh);
    };
    QObject::connect(scope, &FocusScope::changed, controller, followEditor);
    // The scope may already hold an editor, and no change signal will announce that one, so the
    // link is made once by hand before the first build.
    followEditor();
    controller->refresh();
}

// Makes the workspace on the first call, with its factories, menus and sheet router; later calls
// bring the same window forward. The hand-over to the delegate and usage_->start() run on every
// call, so both have to bear repetition.
void QuillmarshApp::showWorkspace()
{
    if (!workspace_) {
        workspace_ = new MainWindow(*library_, options_.environment, settings_.get());
        // The design tab in front is the design's editor screen.
        workspace_->designTabFactory = [this](const Uuid& session, QWidget* parent) -> QWidget* {
            const auto* open = library_->documents().session(session);
            // A session the library does not have gives no tab content.
            if (!open)
                return nullptr;
            auto* screen = new DesignEditorScreen(library_.get(), open->editor, settings_.get(), parent);
            // This is the scope that installMenus() watches, so the workspace's menus follow the
            // design tab on show and let go of it when it is hidden.
            screen->publishWhileShown(*focusScopeOf(workspace_));
            return withGuidedPanel(screen, *open->editor);
        };
        workspace_->startGuidedProject = [this] { startGuided(); };
        workspace_->showAssetCollection = [this] {
            AssetCollectionSheet::open(
                [library = library_.get()](const std::string& identifier, bool isFont) {
                    library->openAsNewSession(identifier, isFont);
                },
                options_.dialogs, workspace_);
        };
        workspace_->openShowcase = [this] { showShowcase(); };
        // "satin" draws the satin sample, anything else the spirals of seed 1.
        workspace_->sampleFactory = [this](bool satin, QWidget* parent) {
            return sampleCanvas(satin ? SampleStitches::satinColumn() : SampleStitches::spirals(1), settings_.get(),
                                options_.dialogs, parent);
        };
        workspace_->startAutomation = [this] {
            // Static, so the flag outlasts this closure and the window, and a start noted in it
            // holds for the whole process.
            static bool once = false;
            AutomationStart::startFromEnvironment(
                *library_, options_.environment.variables(), once, [this](LibraryModel& library, const std::string&) {
                    // The library is the runner's parent and deletes it at the latest when it goes
                    // itself, so no pointer is kept here.
                    auto* runner = new AutomationRunner(library, automationDesk(), options_.environment.variables(),
                                                        systemClock(),
                                                        automationHooks(*helpSheets_, [this] { startGuided(); },
                                                                        [this] { showShowcase(); }),
                                                        library_.get());
                    // With a screenshot folder, every mark of the script is a picture of the window
                    // in front, named after the step and its label.
                    if (const auto folder = options_.environment.nonEmpty("QUILLMARSH_SCREENSHOT_DIR"))
                        connect(runner, &AutomationRunner::logged, this, [folder = *folder](const AutomationLogEntry& entry) {
                            // A mark that did not end as "ok" or has no step number gets no
                            // picture. A missing label is passed on as an empty text.
                            if (entry.verb == "mark" && entry.status == "ok" && entry.step)
                                AutomationWindows::saveScreenshot(folder, *entry.step, entry.detail.value_or(""));
                        });
                    // Started only after the log handler is connected, so that an early mark does
                    // not go without its picture.
                    runner->start();
                });
        };
        installMenus(workspace_);
        auto* router = new SheetRouter(workspace_);
        router->add(
            {.id = "previewOnlySheet",
             .isRaised = [this] { return library_->previewOnly().has_value(); },
             .hasContent = [this] { return library_->previewOnly().has_value(); },
             .clear = [this] { library_->setPreviewOnly(std::nullopt); }},
            [this](QWidget* parent) -> QDialog* {
                // Checked again although isRaised has the same test, because the maker
                // dereferences the optional below and it may have been cleared by then.
                if (!library_->previewOnly())
                    return nullptr;
                return new PreviewOnlySheet(*library_->previewOnly(), &showInFileManager, parent);
            });
        router->refreshOn(library_.get(), &LibraryModel::changed);
        // The help sheets of the Help menu and the guided panel.
        auto* sheets = helpSheets_.get();
        // The help sheets differ only in id, flag and maker, and need no data to be shown. Closing
        // one has to lower its flag through clear, so that the same menu item can raise it again.
        auto route = [router, sheets](const char* id, HelpSheets::Sheet sheet, SheetRouter::Make make) {
            router->add({.id = id,
                         .isRaised = [sheets, sheet] { return sheets->isShown(sheet); },
                         .hasContent = [] { return true; },
                         .clear = [sheets, sheet] { sheets->setShown(sheet, false); }},
                        std::move(make));
        };
        route("helpReference", HelpSheets::Sheet::helpReference,
              [](QWidget* parent) -> QDialog* { return new HelpReferenceView(HelpTopic::stitches, parent); });
        route("shortcutReference", HelpSheets::Sheet::shortcutReference,
              [](QWidget* parent) -> QDialog* { return new ShortcutReferenceView(parent); });
        route("diagnosticReportSheet", HelpSheets::Sheet::diagnostics,
              [this](QWidget* parent) { return makeDiagnosticSheet(parent); });
        router->refreshOn(sheets, &HelpSheets::changed);
    }
    // The workspace hands over the session store each time it shows, and starts reporting.
    delegate_->setDocuments(library_.get());
    workspace_->show();
    workspace_->raise();
    workspace_->activateWindow();
    usage_->start();
}

// The updater and the menus open their pages through here, so an opener set in the options
// replaces the desktop's for both.
void QuillmarshApp::openUrl(const QUrl& url) const
{
    if (options_.openUrl)
        options_.openUrl(url);
    else
        QDesktopServices::openUrl(url);
}

void QuillmarshApp::showShowcase()
{
    openShowcase(*library_, [this](const std::string& event) { usage_->record(event); });
}

void QuillmarshApp::startGuided()
{
    startGuidedProject(*library_, [this](const std::string& event) { usage_->record(event); });
}

// Returns the screen itself when its design has no guided project, otherwise a new host widget
// that holds the panel and the screen. Callers have to place the returned widget, since the screen
// now belongs to the host.
QWidget* QuillmarshApp::withGuidedPanel(QWidget* screen, DesignEditorModel& editor)
{
    auto* guide = guidedProjectOf(editor);
    if (!guide)
        return screen;
    // A guided design shows its panel above the editor.
    auto* parent = screen->parentWidget();
    auto* host = new QWidget(parent);
    host->setObjectName("guidedDesign");
    auto* column = new QVBoxLayout(host);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* sheets = helpSheets_.get();
    QPointer<DesignEditorModel> guided(&editor);
    column->addWidget(new GuidedProjectPanel(
        *guide, editor,
        {.showShortcutReference = [sheets] { sheets->setShown(HelpSheets::Sheet::shortcutReference, true); },
         .save =
             [this, guided] {
                 // The panel's save does nothing once the editor is gone or has no session in the
                 // library; the false keeps the design's present name.
                 if (guided)
                     if (const auto* session = library_->documents().sessionOf(guided.data()))
                         library_->saveSession(session->id, false);
             },
         .sampleReviewAvailable = EditorSheetCatalog::has(EditorSheet::svgImport)},
        host));
    screen->setParent(host);
    column->addWidget(screen, 1);
    return host;
}

QDialog* QuillmarshApp::makeDiagnosticSheet(QWidget* parent)
{
    // Online sending stays off unless the settings switch it on (exactly "true") and name the
    // diagnostics service.
    const auto service = settings_->value("diagnosticsServiceAddress").toString().toStdString();
    // The comparison is exact: "TRUE" or "1" leaves sending off, while a stored boolean true
    // converts to "true" and counts. The switch without an address is not enough either, and the
    // sheet then gets no submission object.
    const bool enabled =
        settings_->value("QuillmarshDiagnosticSubmissionEnabled").toString() == "true" && !service.empty();
    return new DiagnosticReportSheet(
        {.dialogs = options_.dialogs,
         .crashFolder = CrashHandler::crashFolder(options_.environment.dataFolder().toStdString()),
         .appVersion = options_.version,
         .build = options_.build,
         .submissionEnabled = enabled,
         .submission = enabled ? std::make_shared<const DiagnosticSubmission>(
                                     std::make_shared<QtDiagnosticTransport>(), service)
                               : nullptr,
         .executor = poolExecutor()},
        parent);
}

void QuillmarshApp::showSettings()
{
    if (!settingsWindow_) {
        // The privacy tab's "Review a Diagnostic Report…" opens the sheet of the Help menu's item.
        auto* sheets = helpSheets_.get();
        settingsWindow_ = new SettingsTabs(*settings_, *appearance_, *updater_, *usage_,
                                           [sheets] { sheets->setShown(HelpSheets::Sheet::diagnostics, true); });
        // Closing deletes the window and so empties settingsWindow_, and the next call builds a
        // new one.
        settingsWindow_->setAttribute(Qt::WA_DeleteOnClose);
    }
    settingsWindow_->show();
    settingsWindow_->raise();
    settingsWindow_->activateWindow();
}

void QuillmarshApp::showAbout()
{
    AboutPanel::present(about_, options_.version);
}

AboutPanel* QuillmarshApp::aboutPanel() const
{
    return about_.data();
}

// Made on first use and then shared, so the runner always gets the same desk.
AutomationWindows& QuillmarshApp::automationDesk()
{
    if (!automationWindows_)
        automationWindows_ = std::make_unique<AutomationWindows>(
            settings_.get(),
            [this](int status) {
                // Stored before quit(), which can emit terminated() before it returns; a handler
                // then already finds the status.
                exitStatus_ = status;
                quit();
            },
            [this] { showAbout(); });
    return *automationWindows_;
}

void QuillmarshApp::openFiles(const QStringList& files)
{
    // With no files the call amounts to a plain request for the workspace.
    if (files.isEmpty()) {
        showWorkspace();
        return;
    }
    // Files handed to the application open as workspace tabs (folders join the library).
    std::vector<std::filesystem::path> urls;
    for (const auto& file : files)
        urls.emplace_back(file.toStdString());
    // Shown first, so that the window that holds the tabs is there when the library opens the
    // files.
    showWorkspace();
    library_->openURLs(urls);
}

void QuillmarshApp::openDesignWindow(const Uuid& session)
{
    // A session has at most one window from here: if one exists, it is brought forward, even when
    // it was hidden, and no second one is made.
    for (auto* window : designWindows())
        if (window->session() == session) {
            window->show();
            window->raise();
            window->activateWindow();
            return;
        }
    // No pointer is kept; designWindows() finds the window again among the application's top-level
    // widgets.
    auto* window = new DesignWindow(*library_, session, settings_.get());
    // A guided design's own window shows its panel above the editor too.
    if (const auto* open = library_->documents().session(session); open && window->editorScreen() &&
                                                                     guidedProjectOf(*open->editor)) {
        // QMainWindow deletes a central widget that gets replaced, so the screen is taken out
        // first and comes back inside the host.
        auto* screen = window->takeCentralWidget();
        window->setCentralWidget(withGuidedPanel(screen, *open->editor));
    }
    installMenus(window);
    window->show();
    window->raise();
    window->activateWindow();
}

void QuillmarshApp::showPreviewOnly()
{
    // The sheet is shown by the workspace's router, so a visible workspace is all that is needed.
    // The field also changes when the item is cleared, and then no window should come up.
    if (library_->previewOnly() && (!workspace_ || !workspace_->isVisible()))
        showWorkspace();
}

void QuillmarshApp::showOpenError()
{
    if (const auto message = library_->openError()) {
        options_.dialogs->alert({.title = "Library", .message = *message, .style = AlertRequest::Style::warning});
        // Clearing may signal the same field again; that second call finds no message and stops.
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

// Gathered anew from Qt on each call, so a deleted window drops out without any bookkeeping.
// Hidden windows are included, which lets openDesignWindow() show one again.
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
    // Keeps a second request out while the delegate decides, for instance one that arrives while a
    // question is on screen. It is reset afterwards, so that a refused quit can be tried again.
    quitting_ = true;
    const auto reply = delegate_->shouldTerminate();
    quitting_ = false;
    // Any other reply leaves every window open and the application running.
    if (reply != DocumentApplicationDelegate::Reply::terminateNow)
        return;
    for (auto* window : designWindows())
        window->closeUnguarded();
    if (workspace_)
        workspace_->closeUnguarded();
    if (settingsWindow_)
        settingsWindow_->close();
    if (about_)
        about_->close();
    // Set before the signal, so a handler of terminated() that asks to quit again is turned away
    // by the first check.
    terminated_ = true;
    emit terminated();
}

} // namespace qm

#include "moc_QuillmarshApp.cpp"
