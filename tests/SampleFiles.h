#pragma once

// The design files the tests read. The project's own designs are written by the build into
// QM_DESIGNS_DIR (build/designs: the showcase, lettering and stitch designs in the native and
// several machine formats) and are always there. The real files of other programs are an extra
// (QM_SAMPLES_DIR, by default ../shared/samples beside the checkout, or the environment's
// QM_SAMPLES_DIR): a test about one of them skips without it and says which file it needs.

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

namespace qm::test {

// One of the project's own designs, e.g. "showcase.dst" (App/Library/SampleDesigns.h lists them).
inline std::filesystem::path ownDesign(const std::string& name)
{
    return std::filesystem::path(QM_DESIGNS_DIR) / name;
}

inline std::filesystem::path ownDesignsFolder()
{
    return std::filesystem::path(QM_DESIGNS_DIR);
}

// The folder of other programs' real files: the environment's QM_SAMPLES_DIR, else the build's.
inline std::filesystem::path otherProgramsFolder()
{
    if (const char* dir = std::getenv("QM_SAMPLES_DIR"); dir && *dir)
        return dir;
    return std::filesystem::path(QM_SAMPLES_DIR);
}

// A real file of another program, relative to that folder, e.g. "machine-files/Embroidermodder.PES".
inline std::filesystem::path otherProgramsFile(const std::string& relative)
{
    return otherProgramsFolder() / relative;
}

// Every design file the tests can read through: the project's own designs, then the machine
// files of other programs where they are present; each folder in name order.
inline std::vector<std::filesystem::path> designFiles()
{
    std::vector<std::filesystem::path> files;
    for (const auto& folder : {ownDesignsFolder(), otherProgramsFile("machine-files")}) {
        std::vector<std::filesystem::path> found;
        std::error_code missing;
        for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
            if (entry.is_regular_file())
                found.push_back(entry.path());
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
    }
    return files;
}

// The skip line of a test that needs such a file (or folder) and does not find it.
inline std::string needsOtherProgramsFile(const std::filesystem::path& path)
{
    return "needs " + path.string() +
           ", a real file of another program (the shared samples); point QM_SAMPLES_DIR at a folder holding it";
}

} // namespace qm::test

// Skips the test, saying what it needs, when the real file of another program is missing.
#define QM_SKIP_WITHOUT(path)                                                                                \
    if (!std::filesystem::exists(path))                                                                      \
    GTEST_SKIP() << ::qm::test::needsOtherProgramsFile(path)
