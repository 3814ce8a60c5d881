// Designs held at several paths and in several watched folders: rescans, missing marks and
// removing folders.

#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "Library/LibraryScanner.h"
#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// Writes a design file dated `daysAgo` days back, so that copies differ in date.
void writeDesign(const std::filesystem::path& file, const std::string& bytes, int daysAgo)
{
    // The date is set after writing, because writing would replace it with the current time.
    writeBytes(file, bytes);
    std::filesystem::last_write_time(file, std::filesystem::file_time_type::clock::now() - daysAgo * 24h);
}

// Gives a result for exactly one match. No match and several matches both give nothing, so a
// design listed twice by mistake is caught here.
std::optional<DesignRecord> onlyDesignNamed(LibraryStore& store, const std::string& text)
{
    LibraryQuery query;
    query.text = text;
    const auto found = store.designs(query, LibraryStore::SortField::name, true);
    if (found.size() != 1)
        return std::nullopt;
    return found.front();
}

// The order of the members matters: the scanner is given the store and must be built after it, and
// destruction in reverse order ends the scanner first and removes the folder last. The object must
// not be copied or moved, since the callback holds its address.
struct Library {
    TempFolder folder;
    LibraryStore store;
    LibraryScanner scanner{store, CodecRegistry::standard(), 2};
    // Counts calls of the indexed callback, which stand for files actually read and decoded, as
    // opposed to files recognised as unchanged.
    int reads = 0;

    Library()
    {
        scanner.setOnIndexed([this](const DesignRecord&) { ++reads; });
    }
    std::filesystem::path operator/(const std::string& name) const { return folder / name; }
};

} // namespace

TEST(LibraryCopies, AnUnchangedRescanOfADesignAtSeveralPathsReadsAndChangesNothing)
{
    Library library;
    const std::string rose = designBytes("dst", 11);
    writeDesign(library / "one" / "rose.dst", rose, 3);
    writeDesign(library / "one" / "sub" / "rose-backup.dst", rose, 2);
    writeDesign(library / "two" / "rose-elsewhere.dst", rose, 1);
    writeDesign(library / "one" / "tulip.dst", designBytes("dst", 12), 1);
    // Adding a root also scans it, so the designs are in the store without a separate call. The
    // three rose files have equal bytes and become one design with three locations.
    const auto one = library.scanner.addRoot(library / "one").rootID;
    const auto two = library.scanner.addRoot(library / "two").rootID;
    const auto settled = library.store.designWithContentHash(onlyDesignNamed(library.store, "rose")->contentHash);
    ASSERT_TRUE(settled);
    ASSERT_EQ(library.store.locations(*settled->id).size(), 3u);
    // The first scans did read files; from here on each read counts as an error.
    library.reads = 0;

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        // Returning to the first root after the second shows that scanning one folder does not
        // make the shared design look changed to the other.
        for (const auto root : {one, two, one}) {
            const auto report = library.scanner.scan(root);
            // The first folder holds rose, its backup and the tulip, so 3; the second holds a
            // single copy.
            EXPECT_EQ(report.unchanged, root == one ? 3 : 1);
            EXPECT_EQ(report.added + report.updated + report.duplicates + report.missing + report.failed, 0);
        }
        EXPECT_EQ(library.reads, 0);
        // The design is fetched by id and again through a search, so both ways of reading must
        // give the same record.
        for (auto now : {library.store.design(*settled->id), onlyDesignNamed(library.store, settled->fileName)}) {
            ASSERT_TRUE(now);
            now->lastSeenAt = settled->lastSeenAt; // seeing it again is the one change
            EXPECT_EQ(now, settled);
        }
    }

    // A copy that is edited is read again; the other copies are not.
    writeBytes(library / "one" / "sub" / "rose-backup.dst", designBytes("dst", 13));
    const auto report = library.scanner.scan(one);
    EXPECT_EQ(library.reads, 1);
    // New bytes mean a new hash and so a new design, counted as added and not as updated. The old
    // design loses that path and drops from three locations to two.
    EXPECT_EQ(report.added, 1);
    EXPECT_EQ(library.store.locations(*settled->id).size(), 2u);
}

TEST(LibraryCopies, ADesignIsMissingOnlyWhenNoLocationIsLeftAnywhere)
{
    Library library;
    const std::string rose = designBytes("dst", 21);
    writeDesign(library / "a" / "rose.dst", rose, 2);
    writeDesign(library / "b" / "rose-copy.dst", rose, 1);
    const auto a = library.scanner.addRoot(library / "a").rootID;
    const auto b = library.scanner.addRoot(library / "b").rootID;
    // The design currently belongs to the root scanned last, which is why it is found under b. The
    // rating set next shows later that the same record lives on.
    const auto id = *library.store.designsInRoot(b).at(0).id; // b was scanned last
    library.store.setRating(id, 4);

    // The copy in b goes; only b is rescanned, as the watcher does.
    std::filesystem::remove(library / "b" / "rose-copy.dst");
    // The copy in a still holds the design, so the record moves over to that path and root, and
    // nothing is missing.
    EXPECT_EQ(library.scanner.scan(b).missing, 0);
    auto design = library.store.design(id);
    EXPECT_FALSE(design->isMissing);
    EXPECT_EQ(design->path, (library / "a" / "rose.dst").string());
    EXPECT_EQ(design->rootID, a);
    EXPECT_EQ(design->rating, 4);
    EXPECT_EQ(library.store.count(LibraryQuery()), 1);
    EXPECT_EQ(library.scanner.scan(a).unchanged, 1);

    // Two copies in one folder: the design follows the copy that is left.
    writeDesign(library / "a" / "rose-2.dst", rose, 1);
    library.scanner.scan(a);
    // Points the design at rose.dst on purpose, so that the file removed next is the one the
    // record names. Otherwise the record might already name the other copy and the removal would
    // prove nothing.
    library.store.updateFile(id, library.store.design(id)->bookmark, false, (library / "a" / "rose.dst").string());
    std::filesystem::remove(library / "a" / "rose.dst");
    EXPECT_EQ(library.scanner.scan(a).missing, 0);
    EXPECT_EQ(library.store.design(id)->path, (library / "a" / "rose-2.dst").string());
    EXPECT_FALSE(library.store.design(id)->isMissing);

    std::filesystem::remove(library / "a" / "rose-2.dst");
    EXPECT_EQ(library.scanner.scan(a).missing, 1);
    EXPECT_TRUE(library.store.design(id)->isMissing);
    // The record still exists and is marked as missing; a default query leaves such designs out,
    // hence 0.
    EXPECT_EQ(library.store.count(LibraryQuery()), 0);
}

TEST(LibraryCopies, RemovingOneOfTwoNestedFoldersKeepsWhatTheOtherHolds)
{
    struct Order {
        bool outerFirst;
        bool removeOuter;
    };
    // Both orders of adding are combined with both removals, because the folder added last can
    // take over the shared file, and the outcome must not depend on that.
    for (const auto& order : {Order{true, true}, Order{true, false}, Order{false, true}, Order{false, false}}) {
        SCOPED_TRACE(std::string(order.outerFirst ? "outer scanned first" : "inner scanned first") +
                     (order.removeOuter ? ", outer removed" : ", inner removed"));
        Library library;
        writeDesign(library / "outer" / "top.dst", designBytes("dst", 31), 1);
        // This file lies below both roots under one and the same path, while top.dst belongs to
        // the outer root alone.
        writeDesign(library / "outer" / "inner" / "deep.dst", designBytes("dst", 32), 1);
        const auto outerPath = library / "outer";
        const auto innerPath = library / "outer" / "inner";
        std::int64_t outer = 0, inner = 0;
        if (order.outerFirst) {
            outer = library.scanner.addRoot(outerPath).rootID;
            inner = library.scanner.addRoot(innerPath).rootID;
        } else {
            inner = library.scanner.addRoot(innerPath).rootID;
            outer = library.scanner.addRoot(outerPath).rootID;
        }
        const auto deep = *onlyDesignNamed(library.store, "deep")->id;
        const auto top = *onlyDesignNamed(library.store, "top")->id;
        // Rating, note and tag cannot be recovered from the file, so losing the record and
        // indexing it anew would show in them.
        library.store.setRating(deep, 5);
        library.store.setNotes(deep, "favourite");
        library.store.addTag("flowers", {deep});
        library.reads = 0;

        // Rescanning either folder reads nothing.
        EXPECT_EQ(library.scanner.scan(outer).unchanged, 2);
        EXPECT_EQ(library.scanner.scan(inner).unchanged, 1);
        EXPECT_EQ(library.reads, 0);

        const auto kept = order.removeOuter ? inner : outer;
        library.store.removeRoot(order.removeOuter ? outer : inner);
        const auto design = library.store.design(deep);
        ASSERT_TRUE(design);
        EXPECT_EQ(design->rootID, kept);
        EXPECT_EQ(design->rating, 5);
        EXPECT_EQ(design->notes, "favourite");
        EXPECT_EQ(library.store.tags(deep), std::vector<std::string>{"flowers"});
        // No other root holds the top design, so it goes when the outer root is removed and stays
        // when the inner one is.
        EXPECT_EQ(library.store.design(top).has_value(), !order.removeOuter);

        const auto report = library.scanner.scan(kept);
        EXPECT_EQ(report.missing, 0);
        // The scan after the removal still recognises the file from what is stored; the remaining
        // root does not have to read it again.
        EXPECT_EQ(library.reads, 0);
        EXPECT_FALSE(library.store.design(deep)->isMissing);
        EXPECT_EQ(library.store.locations(deep).size(), 1u);
    }
}

TEST(LibraryCopies, AWatcherRescanThatMeetsALockedLibraryIsRetried)
{
    TempFolder folder;
    LibraryStore store(folder / "library.sqlite", 0);
    LibraryScanner scanner(store, CodecRegistry::standard(), 1);
    std::filesystem::create_directories(folder / "designs");
    // The folder is still empty when it is added, so the design written next can enter the library
    // through a rescan alone.
    const auto root = scanner.addRoot(folder / "designs").rootID;
    writeDesign(folder / "designs" / "new.dst", designBytes("dst", 41), 1);

    SQLite::Database other((folder / "library.sqlite").string(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and not at the first change. The store's
    // writes fail from here until the rollback.
    other.exec("BEGIN IMMEDIATE");
    scanner.noteChanges({root}, 1h); // the retry waits as long as a change does: not in this test
    scanner.rescanDirtyRoots();
    // A failed attempt counts as a rescan too, but the root stays in the dirty set, and a second
    // failure does not drop it either.
    EXPECT_EQ(scanner.rescanCount(), 1);
    EXPECT_EQ(scanner.dirtyRoots(), std::set<std::int64_t>{root});
    scanner.rescanDirtyRoots();
    EXPECT_EQ(scanner.dirtyRoots(), std::set<std::int64_t>{root});
    EXPECT_EQ(store.count(LibraryQuery()), 0);

    // Releases the lock, so the next rescan can write: the root leaves the dirty set and the
    // design appears, with no new change reported.
    other.exec("ROLLBACK");
    scanner.rescanDirtyRoots();
    EXPECT_TRUE(scanner.dirtyRoots().empty());
    EXPECT_EQ(store.count(LibraryQuery()), 1);

    // A root that is gone is not retried.
    scanner.noteChanges({root + 100}, 1h);
    scanner.rescanDirtyRoots();
    // An unknown root is dropped after one attempt; keeping it would repeat a rescan that can
    // never succeed.
    EXPECT_TRUE(scanner.dirtyRoots().empty());
}
