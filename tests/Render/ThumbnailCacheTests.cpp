/*
 * Pins the memory cache, the disk cache and the key and summary types they share. A key names a
 * thumbnail by content hash, size and decoder hint, and on disk it becomes one PNG per size plus a
 * JSON summary shared by the sizes. Both caches mark what they return with the place it came from.
 * The disk tests work in a random temporary folder that is removed afterwards.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "Engine/Foundation/Uuid.h"
#include "Platform/Crypto/Sha256.h"
#include "Render/Thumbnails/ThumbnailCache.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

// Only picks a path; the folder itself is left for the cache under test to create. The destructor
// uses the error_code overload so that a failed removal cannot throw out of it.
class TempDir {
public:
    TempDir() : path_(std::filesystem::temp_directory_path() / ("qm-thumbs-" + Uuid::random().string())) {}
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The size is used for both the square image and the key, so the two agree. The summary stays the
// same whatever the hint.
Thumbnail thumb(const std::string& hash, std::int64_t size, std::string hint = "dst")
{
    QImage image(static_cast<int>(size), static_cast<int>(size), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::red);
    DesignSummary summary{10, 2, 12.5, 3.0, "dst", "Tajima DST"};
    return {image, summary, Thumbnail::Source::rendered, {hash, size, std::move(hint)}};
}

TEST(ThumbnailKey, FileNames)
{
    ThumbnailKey key{std::string(64, 'a'), 128, "dst"};
    // The hint enters the name as its SHA-256 in hex, so its length and characters have no effect
    // on the shape of the file name.
    EXPECT_EQ(key.fileStem(), "v2-" + std::string(64, 'a') + "-" + sha256Hex("dst"));
    EXPECT_EQ(key.fileName(), key.fileStem() + "-128.png");
    EXPECT_EQ(key.summaryFileName(), key.fileStem() + ".json");
    ThumbnailKey empty{std::string(64, 'a'), 128, ""};
    EXPECT_EQ(empty.fileStem(), "v2-" + std::string(64, 'a') + "-e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    ThumbnailKey other = key;
    // The size appears in the PNG name but not in the summary name: 128 and 256 pixels give two
    // images and one JSON file.
    other.sizePx = 256;
    EXPECT_EQ(other.summaryFileName(), key.summaryFileName());
    EXPECT_NE(other.fileName(), key.fileName());
}

TEST(DesignSummary, JsonRequiresAllKeys)
{
    DesignSummary s{12345, 3, 99.6, 50.4, "dst", "Tajima DST"};
    EXPECT_EQ(DesignSummary::fromJsonText(s.jsonText()), s);
    // This text lacks formatName, and the next has stitchCount as a string. Either gives no
    // summary at all instead of one with defaults filled in.
    EXPECT_FALSE(DesignSummary::fromJsonText(R"({"stitchCount":1,"colorCount":1,"widthMM":1,"heightMM":1,"formatID":"x"})"));
    EXPECT_FALSE(DesignSummary::fromJsonText(R"({"stitchCount":"1","colorCount":1,"widthMM":1,"heightMM":1,"formatID":"x","formatName":"y"})"));
    EXPECT_FALSE(DesignSummary::fromJsonText("not json"));
}

TEST(ThumbnailMemoryCache, EvictionByStamp)
{
    test::guiApp();
    ThumbnailMemoryCache one(1);
    // Remembering the same key twice replaces the entry, so the size stays 1. With a limit of 1,
    // "b" then pushes "a" out.
    one.remember(thumb("a", 8));
    one.remember(thumb("a", 8));
    EXPECT_EQ(one.size(), 1u);
    one.remember(thumb("b", 8));
    EXPECT_FALSE(one.contains({"a", 8, "dst"}));
    EXPECT_TRUE(one.contains({"b", 8, "dst"}));

    ThumbnailMemoryCache three(3);
    three.remember(thumb("A", 8));
    three.remember(thumb("B", 8));
    three.remember(thumb("C", 8));
    // The lookup makes "A" the most recently used, which leaves "B" as the oldest. Without it,
    // adding "D" would evict "A".
    auto hit = three.lookup({"A", 8, "dst"});
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit->source, Thumbnail::Source::memory);
    three.remember(thumb("D", 8));
    EXPECT_TRUE(three.contains({"A", 8, "dst"}));
    EXPECT_FALSE(three.contains({"B", 8, "dst"}));

    // Clearing drops the entries but does not restart the stamp, which keeps rising.
    const auto before = three.stamp();
    three.clear();
    three.remember(thumb("E", 8));
    EXPECT_GT(three.stamp(), before);
    // A limit of 0 is raised to 1.
    EXPECT_EQ(ThumbnailMemoryCache(0).limit(), 1);
}

TEST(ThumbnailDiskCache, SaveLoadCountClear)
{
    test::guiApp();
    TempDir dir;
    ThumbnailDiskCache disk(dir.path());
    EXPECT_TRUE(std::filesystem::is_directory(dir.path()));
    const std::string hash(64, 'c');
    disk.save(thumb(hash, 16));
    disk.save(thumb(hash, 32));
    // Two sizes leave two PNGs and one summary in the folder, and only the PNGs are counted.
    EXPECT_EQ(disk.entryCount(), 2);
    // Neither a temporary file nor an upper-case extension counts as an entry.
    std::ofstream(dir.path() / ".stray.tmp") << "x";
    std::ofstream(dir.path() / "UPPER.PNG") << "x";
    EXPECT_EQ(disk.entryCount(), 2);
    auto loaded = disk.load({hash, 32, "dst"});
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->source, Thumbnail::Source::disk);
    EXPECT_EQ(loaded->image.size(), QSize(32, 32));
    EXPECT_EQ(loaded->summary, thumb(hash, 32).summary);
    EXPECT_FALSE(disk.load({hash, 32, "pes"}));

    // A PNG whose summary lacks a key is a miss.
    const ThumbnailKey key{hash, 16, "dst"};
    // Overwrites the summary while the PNG stays in place, since a load needs both.
    std::ofstream(dir.path() / key.summaryFileName(), std::ios::trunc) << R"({"stitchCount":1})";
    EXPECT_FALSE(disk.load(key));
    std::filesystem::remove(dir.path() / key.summaryFileName());
    EXPECT_FALSE(disk.load(key));

    disk.clear();
    EXPECT_EQ(disk.entryCount(), 0);
    // The two stray files are gone as well, so clearing is not limited to counted entries.
    // Clearing the empty folder again must not throw.
    EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
    disk.clear();

    ThumbnailDiskCache missing(dir.path() / "file-not-folder");
    // A plain file takes the place of the folder, so that listing it fails and the error reaches
    // the caller.
    std::filesystem::remove_all(dir.path() / "file-not-folder");
    std::ofstream(dir.path() / "file-not-folder") << "x";
    EXPECT_THROW(missing.clear(), std::filesystem::filesystem_error);
    EXPECT_THROW(missing.entryCount(), std::filesystem::filesystem_error);
}

} // namespace
} // namespace qm
