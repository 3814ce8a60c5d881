#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "Engine/Formats/CodecRegistry.h"
#include "Library/LibraryRecords.h"
#include "tests/SampleFiles.h"

namespace qm::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-library-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    }
    std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// A small machine file written by the codec for the extension: `seed` varies the stitches so
// that different seeds give different content.
inline std::string designBytes(const std::string& extension, int seed)
{
    const auto registry = CodecRegistry::standard();
    StitchSequence sequence;
    sequence.colors = {ColorStop{RGB(200, 30, 30)}, ColorStop{RGB(20, 120, 40)}};
    for (int b = 0; b < 2; ++b) {
        StitchBlock block(b);
        for (int i = 0; i < 40; ++i)
            block.append(Stitch(Stitch::Kind::stitch, Point{(i * 13 + seed * 7 + b * 50) % 300, (i * 29 + seed) % 250}));
        sequence.blocks.push_back(block);
    }
    const auto data = registry.codecForExtension(extension)->write(sequence).data;
    return std::string(data.begin(), data.end());
}

inline std::string readBytes(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeBytes(const std::filesystem::path& file, const std::string& bytes)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A design record with the given content hash and name, as a scan would write it.
inline DesignRecord makeRecord(const std::string& hash, const std::string& name = "design.dst")
{
    DesignRecord record;
    record.bookmark = {1, 2, 3};
    record.path = "/designs/" + name;
    record.fileName = name;
    record.contentHash = hash;
    record.fileSize = 100;
    record.formatID = "dst";
    record.stitchCount = 1000;
    record.colorCount = 3;
    record.widthMM = 50;
    record.heightMM = 40;
    record.thumbnailKey = hash;
    record.dateAdded = Date{1'700'000'000'000};
    record.dateModified = Date{1'700'000'000'000};
    record.lastSeenAt = Date{1'700'000'000'000};
    return record;
}

// Output of the stock sqlite3 program run on a database file.
inline std::string sqliteCLI(const std::filesystem::path& database, const std::string& statement)
{
    const std::string command = "sqlite3 '" + database.string() + "' \"" + statement + "\" 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, n);
        ::pclose(pipe);
    }
    return output;
}

} // namespace qm::test
