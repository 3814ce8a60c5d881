#include "App/Shell/Views/ScreenshotRun.h"

#include <cstdio>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabWidget>
#include <QTimer>

#include "App/Library/Views/MainWindow.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/SettingsPanes.h"
#include "App/Shell/Views/ShellWindows.h"

namespace qm {

namespace {

bool ready(QuillmarshApp& app)
{
    for (auto* window : app.designWindows())
        if (!window->isReady())
            return false;
    return !app.workspace() || app.workspace()->thumbnailsLoaded();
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
    QObject::connect(poll, &QTimer::timeout, &app, [&app, folder, poll, started] {
        // Thumbnails render in the background; give them up to 20 seconds.
        if (!ready(app) && started->elapsed() < 20000)
            return;
        poll->stop();
        QDir dir(folder);
        dir.mkpath(".");
        QStringList saved;
        save(app.workspace(), dir, "workspace.png", saved);
        int index = 1;
        for (auto* window : app.designWindows())
            save(window, dir, QString("design-%1.png").arg(index++), saved);
        app.showSettings();
        if (auto* settings = app.settingsWindow()) {
            settings->tabs()->setCurrentIndex(0);
            save(settings, dir, "settings-appearance.png", saved);
            settings->tabs()->setCurrentIndex(1);
            save(settings, dir, "settings-privacy.png", saved);
            settings->tabs()->setCurrentIndex(0);
            settings->close();
        }
        for (const auto& path : saved)
            std::printf("  %s\n", qPrintable(QDir::toNativeSeparators(path)));
        std::fflush(stdout);
        QApplication::exit(saved.isEmpty() ? 1 : 0);
    });
    poll->start(200);
}

} // namespace qm
