#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "App/Export/CommandLineActions.h"
#include "App/Kit/AppEnvironment.h"
#include "App/Kit/SingleInstance.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ScreenshotRun.h"

#ifndef QM_VERSION
#define QM_VERSION "1.0.0"
#endif

// The application entry: one running application per user. A second `quillmarsh FILE…` hands
// its files to the running one and ends.
int main(int argc, char** argv)
{
    // `quillmarsh convert …` and `quillmarsh add-lettering …` run for scripts, without a window.
    if (argc >= 2 && qm::isCommandLineAction(argv[1]))
        return qm::runCommandLineAction(argv[1], std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);

    QApplication application(argc, argv);
    QApplication::setOrganizationName("Quillmarsh");
    QApplication::setApplicationName("Quillmarsh");
    QApplication::setApplicationVersion(QM_VERSION);
    QApplication::setDesktopFileName("quillmarsh");

    QStringList files;
    for (const auto& argument : QApplication::arguments().mid(1))
        if (!argument.startsWith('-'))
            files << QFileInfo(argument).absoluteFilePath();

    const auto environment = qm::AppEnvironment::fromProcess();
    qm::SingleInstance instance(environment.instanceFolder());
    switch (instance.start()) {
    case qm::SingleInstance::Start::secondary:
        if (instance.handOver(files))
            return 0;
        std::fprintf(stderr, "Quillmarsh is running but did not answer. Quit it and try again.\n");
        return 1;
    case qm::SingleInstance::Start::failed:
        std::fprintf(stderr, "Quillmarsh could not claim its data folder %s; files opened elsewhere will start "
                             "another copy.\n",
                     qPrintable(QDir::toNativeSeparators(environment.instanceFolder())));
        break;
    case qm::SingleInstance::Start::primary:
        break;
    }

    qm::QuillmarshApp app({.environment = environment, .dialogs = {}, .version = QM_VERSION});
    QObject::connect(&app, &qm::QuillmarshApp::terminated, &application, &QApplication::quit, Qt::QueuedConnection);
    QObject::connect(&instance, &qm::SingleInstance::filesReceived, &app, &qm::QuillmarshApp::openFiles);
    app.start();
    app.openFiles(files);

    if (auto folder = environment.nonEmpty("QUILLMARSH_SCREENSHOT_DIR"))
        qm::runScreenshots(app, QString::fromStdString(*folder));
    return QApplication::exec();
}
