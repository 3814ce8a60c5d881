#pragma once

// The programs' own crash reports. Linux keeps none for us, so each program installs a small
// handler that, when a fatal signal arrives, writes a crash file in the JSON ".ips" shape
// into the application's data folder: a one-line header, then the body with the bundle
// information, the program's own image (its build id as a UUID), the signal as an exception
// type and the crashed thread's frames as offsets into that image. The diagnostic report
// imports these files like any other crash report.

#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct CrashHandler {
    CrashHandler() = delete;

    // Prepares everything the handler writes (texts, image identity, a signal stack) and
    // installs it for SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT and SIGTRAP. The handler
    // itself only makes async-signal-safe calls; after writing it lets the signal take its
    // default course. Call once, early, from the main thread.
    static void install(const std::filesystem::path& crashFolder, const std::string& appVersion,
                        const std::string& build);

    // "<data folder>/Crashes".
    static std::filesystem::path crashFolder(const std::filesystem::path& dataFolder);
    // The crash files in the folder, newest name last.
    static std::vector<std::filesystem::path> crashFiles(const std::filesystem::path& crashFolder);
    // The program's image identity written into crash files: its GNU build id as a UUID.
    static std::string imageUUID();
};

} // namespace qm
