#pragma once

#include <fstream>
#include <string>

#include <QApplication>

namespace qm::bench {

// The one application of an application benchmark: Qt's offscreen platform unless the
// environment picks another (xvfb-run with QT_QPA_PLATFORM=xcb for display timings).
inline QApplication& application(const char* programName)
{
    static QApplication* instance = [programName] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        qputenv("QT_LOGGING_RULES", "qt.*=false");
        static int argc = 1;
        static std::string name = programName;
        static char* argv[] = {name.data(), nullptr};
        return new QApplication(argc, argv);
    }();
    return *instance;
}

// The process's resident memory in KiB.
inline long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

} // namespace qm::bench
