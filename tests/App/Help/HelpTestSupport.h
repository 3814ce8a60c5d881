#pragma once

#include <csignal>
#include <filesystem>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QObject>
#include <QString>
#include <QWidget>

#include <gtest/gtest.h>

#include "App/Help/Views/HelpReferenceView.h"
#include "App/Kit/Appearance.h"
#include "Platform/Crash/CrashHandler.h"
#include "tests/App/AppScreenshot.h"

namespace qm::test {

// A crash file made the way the program makes one: a child process installs the crash
// handler and aborts. The file, or none when the child left none.
inline std::optional<std::filesystem::path> makeCrashFile(const std::filesystem::path& dataFolder)
{
    const auto folder = CrashHandler::crashFolder(dataFolder);
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        CrashHandler::install(folder, "1.2.3", "45");
        ::raise(SIGABRT);
        ::_exit(0);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return std::nullopt;
    const auto files = CrashHandler::crashFiles(folder);
    if (files.empty())
        return std::nullopt;
    return files.back();
}

// Screenshots in the light and the dark palette.
inline void screenshots(QWidget* widget, const QString& name)
{
    for (const auto& [suffix, palette] :
         {std::pair{QString("-light"), lightPalette()}, std::pair{QString("-dark"), darkPalette()}}) {
        QApplication::setPalette(palette);
        QCoreApplication::processEvents();
        test::screenshot(widget, name + suffix);
    }
    QApplication::setPalette(QPalette());
}

// The child of that name, failing the test when there is none.
template <typename T>
T* child(QObject* parent, const char* name)
{
    auto* found = parent->findChild<T*>(name);
    EXPECT_NE(found, nullptr) << name;
    return found;
}

// The title of the page the help reference shows.
inline QString pageTitle(HelpReferenceView& sheet)
{
    auto* title = sheet.findChild<QLabel*>("helpPageTitle");
    return title ? title->text() : QString();
}

} // namespace qm::test
