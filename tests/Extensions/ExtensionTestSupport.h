/*
 * Gives the extension tests their surroundings: one Qt application that needs no display,
 * temporary folders that go away with their scope, and reads and writes of whole files as bytes.
 * The platform has to be chosen before the application is built, so a test that needs Qt calls
 * ensureApplication first.
 */
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include <QGuiApplication>
#include <unistd.h>

#include "tests/SampleFiles.h"

namespace qm::test {

// One off-screen application for the whole test program (fonts for captions).
inline void ensureApplication()
{
    static std::unique_ptr<QGuiApplication> application = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so
        // these are static too.
        static int argc = 1;
        static char name[] = "qm_test_extensions";
        static char* argv[] = {name, nullptr};
        return std::make_unique<QGuiApplication>(argc, argv);
    }();
}

struct ScratchFolder {
    std::filesystem::path path;
    ScratchFolder()
    {
        // mkdtemp overwrites the six X in place, which is why the pattern is a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-extensions-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~ScratchFolder()
    {
        // With an error code a failed removal is dropped instead of thrown out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// One of the project's own designs, which the build writes (tests/SampleFiles.h).
inline std::filesystem::path sample(const std::string& name)
{
    return ownDesign(name);
}

inline void writeFile(const std::filesystem::path& file, const std::string& bytes)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace qm::test
