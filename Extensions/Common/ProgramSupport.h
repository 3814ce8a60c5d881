#pragma once

#include <memory>
#include <string>

class QGuiApplication;
class QImage;

namespace qm {

// What the three extension programs share around their work: an off-screen Qt application
// (for fonts and image codecs; the programs never open windows) and the one-line report of a
// failure on standard error.
struct ProgramSupport {
    ProgramSupport() = delete;

    static std::unique_ptr<QGuiApplication> startApplication(int& argc, char** argv);
    // The sentence the user reads for a failure: the error's own, or for an error without
    // one, that the design file cannot be read (never a case name).
    static std::string sentence(const std::exception& error);
    // "quillmarsh-preview: FILE: sentence" on standard error; returns the exit status 1.
    static int fail(const std::string& program, const std::string& file, const std::exception& error);
    // Writes the image as PNG beside `output` and renames it into place, so that no
    // half-written image is left. Returns 0, or reports the failure naming the output file
    // ("quillmarsh-preview: OUT.png: The picture could not be written: reason.") and returns 1.
    static int writePNG(const std::string& program, const std::string& output, const QImage& image);
};

} // namespace qm
