#include "App/Shell/Views/ScreenshotRun.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include "App/Library/LibraryModel.h"
#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"

namespace qm {

namespace {

// The windows show what a user would see once the program has settled: the library listed
// (its start-up and first scan done), the thumbnails in, every design drawn.
bool ready(QuillmarshApp& app)
{
    for (auto* window : app.designWindows())
        if (!window->isReady())
            return false;
    const auto& library = app.library();
    if (library.isLoading() || library.isScanning() || library.openingCount() > 0)
        return false;
    auto* workspace = app.workspace();
    return !workspace || (workspace->startupRan() && workspace->thumbnailsLoaded());
}

void save(QWidget* window, const QDir& dir, const QString& name, QStringList& saved)
{
    if (!window)
        return;
    const QString path = dir.filePath(name);
    if (window->grab().save(path))
        saved << path;
}

} // namespace

void runScreenshots(QuillmarshApp& app, const QString& folder)
{
    auto* poll = new QTimer(&app);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    auto saved = std::make_shared<QStringList>();
    auto designsTaken = std::make_shared<bool>(false);
    QObject::connect(poll, &QTimer::timeout, &app, [&app, folder, poll, started, saved, designsTaken] {
        // The library, designs and thumbnails load in the background; on a loaded machine the
        // first scan takes a while, so give them up to 90 seconds.
        if (!ready(app) && started->elapsed() < 90000)
            return;
        QDir dir(folder);
        dir.mkpath(".");
        auto* workspace = app.workspace();
        int index = 1;
        if (!*designsTaken) {
            // Designs opened at launch: the one in front of the workspace, then each window.
            *designsTaken = true;
            if (workspace && workspace->showsDesignTab())
                save(workspace, dir, QString("design-%1.png").arg(index++), *saved);
            for (auto* window : app.designWindows())
                save(window, dir, QString("design-%1.png").arg(index++), *saved);
            if (workspace && workspace->showsDesignTab()) {
                // Then the library itself, once its thumbnails are in.
                app.library().setShowingLibrary(true);
                started->restart();
                return;
            }
        }
        poll->stop();
        save(workspace, dir, "workspace.png", *saved);
        app.showSettings();
        if (auto* settings = app.settingsWindow()) {
            settings->tabs()->setCurrentIndex(0);
            save(settings, dir, "settings-appearance.png", *saved);
            settings->tabs()->setCurrentIndex(1);
            save(settings, dir, "settings-privacy.png", *saved);
            settings->tabs()->setCurrentIndex(0);
            settings->close();
        }
        for (const auto& path : *saved)
            std::printf("  %s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
        QApplication::exit(saved->isEmpty() ? 1 : 0);
    });
    poll->start(200);
}

} // namespace qm
