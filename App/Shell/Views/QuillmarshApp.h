#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>

#include <QObject>
#include <QPalette>
#include <QPointer>
#include <QStringList>

#include "App/Kit/AppEnvironment.h"

class QDialog;
class QUrl;
class QMainWindow;
class QWidget;

namespace qm {

class AboutPanel;
class AppearanceSetting;
class AutomationWindows;
class DesignEditorModel;
class DesignWindow;
class DialogService;
class DocumentApplicationDelegate;
class HelpSheets;
class LessonTracker;
class HttpFetcher;
class HttpUsageTransport;
class MenuBarController;
class ScrollPerfProbe;
class LibraryModel;
class MainWindow;
class SettingsStore;
class SettingsTabs;
class UpdaterController;
class UsageReporter;
struct Uuid;

// The application: the objects that live as long as it does (settings, appearance, usage
// reporter, update checker, the library of open designs and the launch and quit behaviour),
// and its windows: the workspace window, one window per opened design and the settings window.
// Main thread only.
class QuillmarshApp : public QObject {
    Q_OBJECT
public:
    struct Options {
        AppEnvironment environment = AppEnvironment::fromProcess();
        // Replaces the alerts and panels (tests).
        std::shared_ptr<DialogService> dialogs;
        std::string version = "1.0.0";
        // The build that the diagnostic report and the feedback mail name: a number (digits and
        // dots, as reports take it; empty reads as "?" and "unknown"), and the commit it was made
        // from, which the mail adds ("412-g5d0b683c9a1e").
        std::string build;
        std::string buildCommit;
        // Opens a web page, a mail or a file in the desktop's handler (tests record it instead).
        std::function<void(const QUrl&)> openUrl;
    };

    explicit QuillmarshApp(Options options, QObject* parent = nullptr);
    ~QuillmarshApp() override;

    // Shows the workspace window and starts the usage reporter.
    void start();
    // Opens files handed to the application (the command line or a second `quillmarsh`).
    void openFiles(const QStringList& files);
    // Brings the workspace window forward, opening it when closed.
    void showWorkspace();
    void showSettings();
    // Brings forward the About panel (not modal).
    void showAbout();
    // Asks to quit: the unsaved designs first, then the recovery drain.
    void quit();

    MainWindow* workspace() const;
    SettingsTabs* settingsWindow() const;
    std::vector<DesignWindow*> designWindows() const;
    LibraryModel& library() { return *library_; }
    UsageReporter& usage() { return *usage_; }
    UpdaterController& updater() { return *updater_; }
    AppearanceSetting& appearance() { return *appearance_; }
    SettingsStore& settings() { return *settings_; }
    DocumentApplicationDelegate& delegate() { return *delegate_; }
    // The status the process ends with once terminated (an automation run that could not load
    // its script ends with 1).
    int exitStatus() const { return exitStatus_; }
    HelpSheets& helpSheets() { return *helpSheets_; }
    // The windows, menus and keys as an automation run sees them: this application's own.
    AutomationWindows& automationDesk();
    AboutPanel* aboutPanel() const;

signals:
    // The application may end now.
    void terminated();

private:
    void applyAppearance();
    void openDesignWindow(const Uuid& session);
    void installMenus(QMainWindow* window);
    void showPreviewOnly();
    void showOpenError();
    QDialog* makeDiagnosticSheet(QWidget* parent);
    void startGuided();
    // Opens the built-in showcase design in front.
    void showShowcase();
    void openUrl(const QUrl& url) const;
    QWidget* withGuidedPanel(QWidget* screen, DesignEditorModel& editor);

    Options options_;
    QPalette systemPalette_;
    std::unique_ptr<SettingsStore> settings_;
    std::unique_ptr<AppearanceSetting> appearance_;
    HttpUsageTransport* usageTransport_ = nullptr;
    std::unique_ptr<UsageReporter> usage_;
    HttpFetcher* fetcher_ = nullptr;
    std::unique_ptr<UpdaterController> updater_;
    std::unique_ptr<LibraryModel> library_;
    std::unique_ptr<DocumentApplicationDelegate> delegate_;
    std::unique_ptr<HelpSheets> helpSheets_;
    std::shared_ptr<LessonTracker> lessons_;
    ScrollPerfProbe* probe_ = nullptr;
    QPointer<MainWindow> workspace_;
    QPointer<SettingsTabs> settingsWindow_;
    QPointer<AboutPanel> about_;
    bool quitting_ = false;
    bool terminated_ = false;
    std::unique_ptr<AutomationWindows> automationWindows_;
    int exitStatus_ = 0;
};

} // namespace qm
