#pragma once

#include <csignal>
#include <filesystem>
#include <optional>

#include <sys/wait.h>
#include <unistd.h>

#include "Platform/Crash/CrashHandler.h"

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

} // namespace qm::test
