/*
 * Writes small and oversized files into temporary folders and checks which of them the artwork
 * loaders accept. The first test covers which kinds of file may be read and where reading stops;
 * the second covers the size limit of each format and the sentence its refusal carries. Both
 * folders have the process id in their names, so parallel runs keep apart, and are removed as the
 * last step of their test.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Engine/Document/ArtworkAssets.h"

using namespace qm;

// Only regular files are read: a device or a pipe is refused before anything is read (opening a
// pipe without a writer must not hang either), and a regular file at most up to the limit plus one.
TEST(ArtworkFileLoading, ReadsRegularFilesOnlyAndStopsAfterTheLimit)
{
    EXPECT_THROW(readArtworkFile("/dev/zero", 1000), std::filesystem::filesystem_error);
    EXPECT_THROW(loadDigitizingImage("/dev/zero"), std::filesystem::filesystem_error);

    const auto folder = std::filesystem::temp_directory_path() / ("qm-artwork-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "pipe.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_THROW(readArtworkFile(fifo, 1000), std::filesystem::filesystem_error);
    EXPECT_THROW(loadVectorArtwork(fifo), std::filesystem::filesystem_error);

    const auto file = folder / "big.png";
    {
        // The inner block closes the stream, so that all 1001 bytes are in the file before it is
        // read back.
        std::ofstream out(file, std::ios::binary);
        out << std::string(1001, ' ');
    }
    // One byte over the limit gives an empty optional, not an exception; a file exactly at the
    // limit comes back whole.
    EXPECT_FALSE(readArtworkFile(file, 1000).has_value());
    ASSERT_TRUE(readArtworkFile(file, 1001).has_value());
    EXPECT_EQ(readArtworkFile(file, 1001)->size(), 1001u);
    std::filesystem::remove_all(folder);
}

TEST(ArtworkFileLoading, SizeRefusalsNameTheFormat)
{
    const auto folder = std::filesystem::temp_directory_path() / ("qm-artwork-size-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto exact = folder / "exact.svg";
    {
        std::ofstream out(exact, std::ios::binary);
        out << std::string(2'000'001, ' ');
    }
    try {
        loadVectorArtwork(exact);
        ADD_FAILURE();
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(*failure.errorDescription(), "SVG import: File exceeds 2 MB");
    }
    // The upper-case extension must still select the DXF limit and wording.
    const auto dxf = folder / "big.DXF";
    {
        std::ofstream out(dxf, std::ios::binary);
        out << std::string(20'000'001, ' ');
    }
    try {
        loadVectorArtwork(dxf);
        ADD_FAILURE();
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(*failure.errorDescription(), "DXF import: File exceeds 20 MB");
    }
    const auto small = folder / "small.dxf";
    {
        std::ofstream out(small, std::ios::binary);
        // A single LINE entity on layer 0 from (0, 0) to (5, 0).
        out << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n";
    }
    EXPECT_EQ(loadVectorArtwork(small).shapes.size(), 1u);
    std::filesystem::remove_all(folder);
}
