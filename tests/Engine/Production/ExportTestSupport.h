#pragma once

// Temporary folders and prepared exports for the export and transfer tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Production/Export/MachineExport.h"
#include "Platform/Files/DirectoryHandle.h"
#include "tests/Engine/Production/ProductionTestSupport.h"

namespace qm::productiontest {

// A fresh folder under the system's temporary folder, removed at the end of the test.
struct TemporaryFolder {
    std::filesystem::path path;
    TemporaryFolder()
    {
        path = std::filesystem::temp_directory_path() / ("qm-production-" + Uuid::random().string());
        std::filesystem::create_directories(path);
    }
    ~TemporaryFolder()
    {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

inline Bytes readAll(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeAll(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::vector<std::string> folderNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A small design that sews cleanly: one run of two colours' worth of stitches.
inline Design sewableDesign()
{
    auto first = makeRun("Line", {{0, 0}, {20, 0}, {20, 10}}, 0);
    auto second = makeRun("Other", {{0, 5}, {10, 5}}, 1);
    return makeDesign({first, second});
}

// A fault set installed for one scope.
struct InstalledFaults {
    FileFaults faults;
    InstalledFaults() { setFileFaults(&faults); }
    ~InstalledFaults() { setFileFaults(nullptr); }
};

} // namespace qm::productiontest
