/*
 * Turns paths into bookmarks and back, checking that a replaced file is reported as stale while a
 * deleted file or malformed data is an error.
 */
#include <gtest/gtest.h>

#include "Library/LibraryFileRef.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

TEST(LibraryFileRef, BookmarksResolveToTheSameFileAndNoticeReplacement)
{
    TempFolder folder;
    writeBytes(folder / "a.dst", "one");
    // The extra dot component must not survive: the resolved path is compared with the canonical
    // one.
    const auto bookmark = LibraryFileRef::bookmark(folder / "." / "a.dst");
    auto resolved = LibraryFileRef::resolve(bookmark);
    EXPECT_EQ(resolved.url, std::filesystem::canonical(folder / "a.dst"));
    EXPECT_FALSE(resolved.bookmarkWasStale);

    writeBytes(folder / "b.dst", "two");
    // The rename replaces a.dst, so the path still resolves and only the stale flag tells the
    // files apart.
    std::filesystem::rename(folder / "b.dst", folder / "a.dst"); // another inode at the path
    resolved = LibraryFileRef::resolve(bookmark);
    EXPECT_TRUE(resolved.bookmarkWasStale);

    std::filesystem::remove(folder / "a.dst");
    EXPECT_THROW(LibraryFileRef::resolve(bookmark), LibraryFileRef::Error);
}

TEST(LibraryFileRef, BadDataAndMissingFilesFail)
{
    EXPECT_THROW(LibraryFileRef::resolve({}), LibraryFileRef::Error);
    // Non-empty bytes that do not form a bookmark must fail just as empty data does.
    EXPECT_THROW(LibraryFileRef::resolve({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23}),
                 LibraryFileRef::Error);
    EXPECT_THROW(LibraryFileRef::bookmark("/no/such/file/anywhere"), std::filesystem::filesystem_error);
}
