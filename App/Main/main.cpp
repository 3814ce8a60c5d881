#include <cstdio>
#include <cstdlib>
#include <optional>
#include <iostream>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#include <cstring>
#endif

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>

#include "App/Export/CommandLineActions.h"
#include "App/Kit/AppEnvironment.h"
#include "App/Kit/SingleInstance.h"
#include "App/Shell/Views/QuillmarshApp.h"
#include "App/Shell/Views/ScreenshotRun.h"
#include "Platform/Crash/CrashHandler.h"

#ifndef QM_VERSION
#define QM_VERSION "1.0.0"
#endif
// QM_BUILD_NUMBER and QM_BUILD_COMMIT: the build the program was made from (cmake/BuildId.cmake).
#include "BuildId.h"

#if defined(__SANITIZE_ADDRESS__)
// Mesa unloads its GL driver when the display closes at exit, taking with it the only pointers to
// the small caches it never frees; the leak checker then reports them as ours, from an unknown
// module. Sanitized builds keep the loaded driver until the process ends, so its caches stay
// reachable.
static void keepGraphicsDriversLoaded()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "libGLX_mesa") || std::strstr(name, "_dri.so")))
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}
#else
static void keepGraphicsDriversLoaded() {}
#endif

// The application entry: one running application per user. A second `quillmarsh FILE…` hands
// its files to the running one and ends.
int main(int argc, char** argv)
{
    // `quillmarsh convert …` and `quillmarsh add-lettering …` run for scripts, without a window.
    if (argc >= 2 && qm::isCommandLineAction(argv[1]))
        return qm::runCommandLineAction(argv[1], std::vector<std::string>(argv + 2, argv + argc), std::cout, std::cerr);
    // A mistyped action is a wrong command line, not a file to open in a window.
    if (argc >= 2 && qm::isUnknownProgramWord(argv[1]))
        return qm::reportUnknownProgramWord(argv[1], std::cerr);
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    const auto environment = [](const char* name) -> std::optional<std::string> {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };
    if (!qm::windowHasDisplay(arguments, environment)) {
        std::cerr << qm::noDisplayMessage << "\n";
        return 1;
    }

    // A display that is named but cannot be reached ends Qt's start with a fatal message:
    // said as one line, with exit status 1, instead of an abort.
    static QtMessageHandler previousHandler = nullptr;
    previousHandler = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        if (type == QtFatalMsg) {
            std::fprintf(stderr, "Quillmarsh could not open its window: %s\n", qPrintable(text.trimmed()));
            std::_Exit(1);
        }
        if (previousHandler)
            previousHandler(type, context, text);
    });
    QApplication application(argc, argv);
    qInstallMessageHandler(previousHandler);
    QApplication::setOrganizationName("Quillmarsh");
    QApplication::setApplicationName("Quillmarsh");
    QApplication::setApplicationVersion(QM_VERSION);
    QApplication::setDesktopFileName("quillmarsh");

    QStringList files;
    for (const auto& argument : QApplication::arguments().mid(1))
        if (!argument.startsWith('-'))
            files << QFileInfo(argument).absoluteFilePath();

    const auto appEnvironment = qm::AppEnvironment::fromProcess();
    // A crash leaves a crash file in "<data folder>/Crashes" for Help › Review a Diagnostic Report.
    qm::CrashHandler::install(qm::CrashHandler::crashFolder(appEnvironment.dataFolder().toStdString()), QM_VERSION,
                              QM_BUILD_NUMBER);
    qm::SingleInstance instance(appEnvironment.instanceFolder());
    switch (instance.start()) {
    case qm::SingleInstance::Start::secondary:
        if (instance.handOver(files))
            return 0;
        std::fprintf(stderr, "Quillmarsh is running but did not answer. Quit it and try again.\n");
        return 1;
    case qm::SingleInstance::Start::failed:
        std::fprintf(stderr, "Quillmarsh could not claim its data folder %s; files opened elsewhere will start "
                             "another copy.\n",
                     qPrintable(QDir::toNativeSeparators(appEnvironment.instanceFolder())));
        break;
    case qm::SingleInstance::Start::primary:
        break;
    }

    qm::QuillmarshApp app(
        {.environment = appEnvironment, .dialogs = {}, .version = QM_VERSION, .build = QM_BUILD_NUMBER, .buildCommit = QM_BUILD_COMMIT});
    QObject::connect(
        &app, &qm::QuillmarshApp::terminated, &application, [&app] { QApplication::exit(app.exitStatus()); },
        Qt::QueuedConnection);
    QObject::connect(&instance, &qm::SingleInstance::filesReceived, &app, &qm::QuillmarshApp::openFiles);
    app.start();
    app.openFiles(files);

    // An automation script takes its own screenshots, at its marks.
    if (auto folder = appEnvironment.nonEmpty("QUILLMARSH_SCREENSHOT_DIR"); folder && !appEnvironment.isAutomation())
        qm::runScreenshots(app, QString::fromStdString(*folder));
    const int status = QApplication::exec();
    keepGraphicsDriversLoaded();
    return status;
}
