#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QCoreApplication;
class QImage;

namespace qm {

// What the three extension programs share around their work: the Qt application they need
// (the programs never open windows) and the one-line report of a failure on standard error.
struct ProgramSupport {
    ProgramSupport() = delete;

    // The running application, and what it must tidy away when it ends.
    class Session {
    public:
        Session() = default;
        Session(Session&&) = default;
        Session& operator=(Session&&) = delete;
        ~Session();

    private:
        friend struct ProgramSupport;
        std::optional<std::filesystem::path> runtimeFolder_;
        std::unique_ptr<QCoreApplication> application_;
    };

    // Drawing stitches, decoding and writing images and reading the locale need only a core
    // application, which touches no desktop state. Drawing text needs fonts, so an off-screen
    // GUI application: Qt 6.4 looks up the runtime folder as that starts and, where
    // XDG_RUNTIME_DIR is unset (the thumbnail sandbox), would make and leave a folder in
    // /tmp and warn; the program then gives it a private folder of its own for the run,
    // removed when the session ends.
    static Session startApplication(int& argc, char** argv, bool drawsText);
    // The sentence the user reads for a failure: the error's own, or for an error without
    // one, that the design file cannot be read (never a case name).
    static std::string sentence(const std::exception& error);
    // "quillmarsh-preview: FILE: sentence" on standard error; returns the exit status 1.
    static int fail(const std::string& program, const std::string& file, const std::exception& error);
    // "quillmarsh-preview: FILE: sentence" on standard error for each thing the reader
    // noticed without failing; the run still succeeds.
    static void warn(const std::string& program, const std::string& file, const std::vector<std::string>& sentences);
    // Writes the image as PNG beside `output` and renames it into place, so that no
    // half-written image is left. Returns 0, or reports the failure naming the output file
    // ("quillmarsh-preview: OUT.png: The picture could not be written: reason.") and returns 1.
    static int writePNG(const std::string& program, const std::string& output, const QImage& image);
};

} // namespace qm
