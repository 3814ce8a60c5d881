/*
 * Follows watched roots and the designs found under them: adding a root, marking designs seen or
 * missing, recording where copies lie, and removing a root again. Each test starts with a new
 * store, adds its roots first and uses the returned ids for everything after. A design belongs to
 * one root through rootID but can have recorded locations in several. That difference decides what
 * pruning and root removal may delete.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "Library/LibraryFileRef.h"
#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Without a path argument the record keeps the path makeRecord gave it.
std::int64_t addDesign(LibraryStore& store, const std::string& hash, std::optional<std::int64_t> root,
                       const std::string& path = "")
{
    auto record = makeRecord(hash, hash + ".dst");
    record.rootID = root;
    if (!path.empty())
        record.path = path;
    return store.upsert(record);
}

} // namespace

TEST(LibraryRoots, AddRootFindsAStoredPathExactly)
{
    LibraryStore store;
    const auto id = store.addRoot({1}, "/designs", "Designs");
    // Adding a known path returns the existing root and ignores the new name and bookmark, as the
    // next checks show.
    EXPECT_EQ(store.addRoot({2}, "/designs", "Other"), id);
    EXPECT_EQ(store.root(id)->displayName, "Designs");
    EXPECT_EQ(store.root(id)->bookmark, std::vector<std::uint8_t>{1});
    // Paths are compared as exact text: another letter case or a trailing slash makes another
    // root.
    EXPECT_NE(store.addRoot({1}, "/Designs", "x"), id);
    EXPECT_NE(store.addRoot({1}, "/designs/", "x"), id);
    EXPECT_EQ(store.watchedRoots().size(), 3u);
    EXPECT_FALSE(store.root(id)->lastScanAt);
}

TEST(LibraryRoots, OfflineAndScannedFlagsAndNotFound)
{
    LibraryStore store;
    const auto id = store.addRoot({1}, "/r", "r");
    store.setRootOffline(id, true);
    EXPECT_TRUE(store.root(id)->isOffline);
    // A finished scan shows that the root could be reached, so it also clears the offline flag.
    store.setRootScanned(id, Date{5000});
    EXPECT_FALSE(store.root(id)->isOffline);
    EXPECT_EQ(store.root(id)->lastScanAt, Date{5000});
    EXPECT_THROW(store.setRootOffline(999, true), LibraryStore::Error);
    EXPECT_THROW(store.setRootScanned(999, Date{}), LibraryStore::Error);
    // Removing an unknown root is quietly accepted, whereas changing one is an error.
    EXPECT_NO_THROW(store.removeRoot(999));
}

TEST(LibraryRoots, SeenAndMissingMarksWorkInChunksOverLargeLists)
{
    LibraryStore store;
    const auto root = store.addRoot({1}, "/r", "r");
    std::vector<DesignRecord> records;
    // 1,001 is just above 999, a common SQLite limit on bound values in one statement, so a single
    // long list of ids could fail.
    for (int i = 0; i < 1'001; ++i) {
        auto record = makeRecord("h" + std::to_string(i));
        record.rootID = root;
        record.path = "/r/" + std::to_string(i);
        records.push_back(record);
    }
    const auto ids = store.upsert(records);
    // The set names the designs to keep, so an empty one marks all of them. The result counts only
    // rows that changed, hence 0 the second time.
    EXPECT_EQ(store.markMissing(root, {}), 1'001);
    EXPECT_EQ(store.markMissing(root, {}), 0);
    // Marking as seen also clears the missing flag, which the loop below checks.
    store.markSeen(ids, Date{777});
    const auto entries = store.indexEntries(root);
    ASSERT_EQ(entries.size(), 1'001u);
    for (const auto& [path, entry] : entries)
        EXPECT_FALSE(entry.isMissing);
    // The last id shows that the tail of the list was processed too.
    EXPECT_EQ(store.design(ids[1000])->lastSeenAt, Date{777});

    const std::set<std::int64_t> keep(ids.begin(), ids.begin() + 600);
    // 1,001 designs minus the 600 kept leaves 401.
    EXPECT_EQ(store.markMissing(root, keep), 401);
    const auto other = store.addRoot({1}, "/o", "o");
    // This design is not in the keep set either, but it belongs to another root and must stay
    // untouched.
    const auto foreign = addDesign(store, "foreign", other);
    EXPECT_EQ(store.markMissing(root, keep), 0);
    EXPECT_FALSE(store.design(foreign)->isMissing);
    // An empty list must be accepted without an error.
    store.markSeen(std::vector<std::int64_t>{}, Date{});
}

TEST(LibraryRoots, LocationsMoveReplaceAndPruneByRoot)
{
    LibraryStore store;
    const auto r1 = store.addRoot({1}, "/r1", "r1");
    const auto r2 = store.addRoot({1}, "/r2", "r2");
    const auto a = addDesign(store, "a", r1);
    const auto b = addDesign(store, "b", r1);
    store.recordLocations({{a, "/r1/x.dst"}, {a, "/r1/y.dst"}, {b, "/r1/z.dst"}}, r1, Date{1});
    store.recordLocation(b, "/r2/w.dst", r2, Date{1});
    const auto before = store.locations(a);
    ASSERT_EQ(before.size(), 2u);

    store.recordLocation(b, "/r1/x.dst", r1, Date{2}); // the path moves to b with a new row id
    EXPECT_EQ(store.locations(a).size(), 1u);
    const auto moved = store.locations(b);
    ASSERT_EQ(moved.size(), 3u);
    EXPECT_EQ(moved[0].path, "/r1/x.dst");
    // A higher id than any row had before shows that the old row was replaced, not updated in
    // place.
    EXPECT_GT(*moved[0].id, *before[1].id);

    const auto groups = store.duplicateLocationGroups();
    // After the move a has one location and b has three, so only b forms a group of duplicates.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[0].front().designID, b);

    // Of the three rows in r1 only x.dst is kept, so a's y.dst and b's z.dst go. Paths of other
    // roots need not be listed to survive.
    EXPECT_EQ(store.pruneLocations(r1, {"/r1/x.dst"}), 2);
    EXPECT_EQ(store.locations(b).size(), 2u); // r2's row stays
    EXPECT_TRUE(store.locations(a).empty());
    EXPECT_TRUE(store.duplicateLocationGroups().size() == 1);
}

TEST(LibraryRoots, IndexEntriesAndDesignsOfARoot)
{
    LibraryStore store;
    const auto root = store.addRoot({1}, "/r", "r");
    EXPECT_TRUE(store.indexEntries(root).empty());
    const auto id = addDesign(store, "a", root, "/r/b.dst");
    // Added second but sorts first, so the later check proves ordering by path and not by
    // insertion.
    addDesign(store, "b", root, "/r/a.dst");
    store.setMissing(id, true);
    const auto entries = store.indexEntries(root);
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_TRUE(entries.at("/r/b.dst").isMissing);
    EXPECT_EQ(entries.at("/r/b.dst").fileSize, 100);
    const auto designs = store.designsInRoot(root);
    ASSERT_EQ(designs.size(), 2u);
    EXPECT_EQ(designs[0].path, "/r/a.dst");
    store.removeRoot(root);
    EXPECT_TRUE(store.designsInRoot(root).empty());
    EXPECT_TRUE(store.indexEntries(root).empty());
}

TEST(LibraryRoots, RemovingARootKeepsDesignsThatLiveInAnotherRoot)
{
    TempFolder folder;
    // Only this copy is written to disk; the files under "one" are not. The kept design needs a
    // bookmark that resolves to it at the end.
    writeBytes(folder / "two" / "copy.dst", "x");
    LibraryStore store;
    const auto one = store.addRoot({1}, (folder / "one").string(), "one");
    const auto two = store.addRoot({1}, (folder / "two").string(), "two");
    const auto shared = addDesign(store, "shared", one, (folder / "one" / "orig.dst").string());
    const auto only = addDesign(store, "only", one, (folder / "one" / "only.dst").string());
    // shared has a location in both roots and only has one in the first, which is what decides
    // their fates.
    store.recordLocation(shared, (folder / "one" / "orig.dst").string(), one, Date{1});
    store.recordLocation(shared, (folder / "two" / "copy.dst").string(), two, Date{1});
    store.recordLocation(only, (folder / "one" / "only.dst").string(), one, Date{1});
    // The rating and tag reveal whether the design itself was kept or merely recreated from the
    // other copy.
    store.setRating(shared, 5);
    store.addTag("keep", {shared});

    store.removeRoot(one);

    EXPECT_FALSE(store.design(only));
    const auto kept = store.design(shared);
    ASSERT_TRUE(kept);
    // The design moves to the remaining location: root, path, file name and bookmark must all
    // change together.
    EXPECT_EQ(kept->rootID, two);
    EXPECT_EQ(kept->path, (folder / "two" / "copy.dst").string());
    EXPECT_EQ(kept->fileName, "copy.dst");
    EXPECT_EQ(kept->rating, 5);
    EXPECT_EQ(store.tags(shared), std::vector<std::string>{"keep"});
    EXPECT_EQ(LibraryFileRef::resolve(kept->bookmark).url, folder / "two" / "copy.dst");
    ASSERT_EQ(store.locations(shared).size(), 1u);
}
