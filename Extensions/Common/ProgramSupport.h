#pragma once

#include <memory>
#include <string>

class QGuiApplication;

namespace qm {

// What the three extension programs share around their work: an off-screen Qt application
// (for fonts and image codecs; the programs never open windows) and the one-line report of a
// failure on standard error.
struct ProgramSupport {
    ProgramSupport() = delete;

    static std::unique_ptr<QGuiApplication> startApplication(int& argc, char** argv);
    // "quillmarsh-preview: FILE: sentence" on standard error; returns the exit status 1.
    static int fail(const std::string& program, const std::string& file, const std::exception& error);
};

} // namespace qm
