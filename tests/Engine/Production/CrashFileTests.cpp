/*
 * Crashes a forked child once for each signal with the crash handler installed, then lets the
 * parent import the crash file left behind as a diagnostic report. The folder is worked out before
 * the fork, so both processes use the same one, and the parent waits for the child before listing
 * files, so the listing can't race with the child's writing.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <iterator>

#include <sys/wait.h>
#include <unistd.h>

#include "Engine/Production/Diagnostics/DiagnosticReport.h"
#include "Platform/Crash/CrashHandler.h"
#include "tests/Engine/Production/ExportTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;

// A child process installs the handler and crashes; its crash file imports as a report.
TEST(CrashHandler, CrashFileImportsAsADiagnosticReport)
{
    struct Case {
        int signal;
        const char* exception;
    };
    for (auto [signal, exception] : {Case{SIGABRT, "EXC_CRASH"}, Case{SIGILL, "EXC_BAD_INSTRUCTION"}}) {
        SCOPED_TRACE(exception);
        TemporaryFolder data;
        auto folder = CrashHandler::crashFolder(data.path);
        pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // If raise returned, _exit would end the child with 0 and the WIFSIGNALED check would
            // fail; it also keeps the child from running on into the parent's checks.
            CrashHandler::install(folder, "1.2.3", "45");
            ::raise(signal);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status));
        auto files = CrashHandler::crashFiles(folder);
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(files[0].filename().string().rfind("Quillmarsh-", 0), 0u);
        Bytes contents = readAll(files[0]);
        auto report = DiagnosticReport::importingCrash(contents);
        EXPECT_EQ(report.kind, "crash");
        EXPECT_EQ(report.appVersion, "1.2.3");
        EXPECT_EQ(report.build, "45");
        EXPECT_EQ(report.exception, exception);
        EXPECT_NE(report.osVersion, "");
        ASSERT_FALSE(report.frames.empty());
        EXPECT_EQ(report.frames[0].imageUUID, CrashHandler::imageUUID());
        EXPECT_NO_THROW(report.encoded());
    }
}

} // namespace
} // namespace qm
