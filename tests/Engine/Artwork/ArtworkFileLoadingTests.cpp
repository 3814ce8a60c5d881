#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

#include "Engine/Artwork/ArtworkFileLoading.h"
#include "Engine/Document/ArtworkAssets.h"

using namespace qm;

// A device that states no size is read only up to the limit plus one byte.
TEST(ArtworkFileLoading, StopsAfterTheLimitWithoutAStatedSize)
{
    EXPECT_FALSE(readArtworkFile("/dev/zero", 1000).has_value());
    try {
        loadDigitizingImage("/dev/zero");
        ADD_FAILURE();
    } catch (const RasterArtwork::Error& error) {
        EXPECT_EQ(error.errorCase(), RasterArtwork::Error::Case::tooLarge);
    }

    const auto folder = std::filesystem::temp_directory_path() / ("qm-artwork-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const auto fifo = folder / "pipe.svg";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // 5,000 bytes fit the pipe's buffer, so the writer finishes whatever the reader does.
    std::thread writer([&] {
        std::ofstream out(fifo, std::ios::binary);
        out << std::string(5000, ' ');
    });
    EXPECT_FALSE(readArtworkFile(fifo, 1000).has_value());
    writer.join();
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
        out << "0\nSECTION\n2\nENTITIES\n0\nLINE\n8\n0\n10\n0\n20\n0\n11\n5\n21\n0\n0\nENDSEC\n0\nEOF\n";
    }
    EXPECT_EQ(loadVectorArtwork(small).shapes.size(), 1u);
    std::filesystem::remove_all(folder);
}
