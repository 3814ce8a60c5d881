/*
 * Runs a library scanner over a temporary folder tree and checks its report against the store it
 * fills. addRoot registers the folder and does the first scan; the cases then change the disk and
 * scan the same root id again, so counts such as unchanged, updated and missing are relative to
 * what the previous scan stored. Further cases cover scans that overlap, are stopped or meet an
 * absent folder. The last fixture cases let noted changes, a folder watch or a polling timer start
 * the rescans, and wait for the result with a time limit because it arrives on its own schedule.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Engine/Foundation/Cancellation.h"
#include "Library/LibraryScanner.h"
#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;
using namespace std::chrono_literals;

namespace {

// Of the files made here the scanner tries five: a.dst, copy.dst, b.DST, sub/c.pes and
// corrupt.dst. A first scan therefore gives 3 designs, 1 duplicate and 1 failure, and the counts
// in the tests below build on these numbers.
class LibraryScannerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The three contents must differ, because a design is identified by the hash of its
        // content, not by its file name.
        shamrock = designBytes("dst", 1);
        modder = designBytes("dst", 2);
        pes = designBytes("pes", 3);
        writeBytes(root / "a.dst", shamrock);
        writeBytes(root / "copy.dst", shamrock);
        // The upper-case extension has to match as well; otherwise only two designs would be
        // added.
        writeBytes(root / "b.DST", modder);
        writeBytes(root / "sub" / "c.pes", pes);
        writeBytes(root / "corrupt.dst", "definitely not stitches");
        writeBytes(root / "notes.txt", "ignored");
        // Both hidden entries repeat contents that are visible elsewhere, so reading either of
        // them would show up as an extra duplicate, not as an extra design.
        writeBytes(root / ".hidden.dst", shamrock);
        writeBytes(root / ".secret" / "x.dst", modder);
        // A folder whose name looks like a design file must not be tried as one, or it would add a
        // second failure.
        std::filesystem::create_directories(root / "folder.dst");
    }

    // Tests the predicate about every 20 ms until it holds or the limit has passed, and returns
    // its last answer. The steady clock keeps the limit independent of changes to the system time.
    template <class Predicate>
    bool waitFor(Predicate predicate, std::chrono::milliseconds limit = 8000ms)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (predicate())
                return true;
            std::this_thread::sleep_for(20ms);
        }
        // One more try after the deadline, so that a condition that came true during the last
        // sleep still counts.
        return predicate();
    }

    // The order of these members matters: root is built from folder, and scanner from store.
    // Destruction runs backwards, so the scanner, whose destructor waits for a running scan, is
    // gone before the store and the folder are.
    TempFolder folder;
    std::filesystem::path root = folder.path / "designs";
    std::string shamrock, modder, pes;
    LibraryStore store;
    LibraryScanner scanner{store, CodecRegistry::standard(), 4};
};

TEST_F(LibraryScannerTest, FirstScanIndexesCandidatesAndCountsDuplicatesAndFailures)
{
    std::vector<std::string> written;
    // The vector has no lock, so this relies on the callbacks coming one at a time and being over
    // when addRoot returns.
    scanner.setOnIndexed([&](const DesignRecord& record) { written.push_back(record.fileName); });
    const auto report = scanner.addRoot(root);
    EXPECT_EQ(report.added, 3);
    EXPECT_EQ(report.duplicates, 1);
    EXPECT_EQ(report.updated, 0);
    EXPECT_EQ(report.failed, 1);
    EXPECT_EQ(report.missing, 0);
    EXPECT_FALSE(report.offline);
    EXPECT_EQ(report.failures, std::vector<std::string>{(root / "corrupt.dst").string()});
    // Three added files and one duplicate make four calls; corrupt.dst yields no record and so no
    // call.
    EXPECT_EQ(written.size(), 4u);

    const auto designs = store.designs(LibraryStore::SortField::name, true);
    ASSERT_EQ(designs.size(), 3u);
    for (const auto& design : designs) {
        EXPECT_EQ(design.rootID, report.rootID);
        EXPECT_EQ(design.thumbnailKey, design.contentHash);
        EXPECT_FALSE(design.bookmark.empty());
    }
    // The one group is the first design, which is found at both a.dst and copy.dst.
    EXPECT_EQ(store.duplicateLocationGroups().size(), 1u);
    // No name was passed to addRoot, so the last part of the folder's path is used.
    EXPECT_EQ(store.root(report.rootID)->displayName, "designs");
    EXPECT_TRUE(store.root(report.rootID)->lastScanAt);
}

TEST_F(LibraryScannerTest, SecondScanSkipsUnchangedFilesAndNoticesEdits)
{
    const auto first = scanner.addRoot(root, "My designs");
    int calls = 0;
    scanner.setOnIndexed([&](const DesignRecord&) { ++calls; });
    const auto second = scanner.scan(first.rootID);
    // a.dst and copy.dst share one design: neither copy is read again.
    EXPECT_EQ(second.unchanged, 4);
    EXPECT_EQ(second.updated, 0);
    EXPECT_EQ(second.added, 0);
    EXPECT_EQ(second.missing, 0);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(scanner.addRoot(root).rootID, first.rootID); // same folder, same root
    // Adding the root again without a name must not replace the name chosen the first time.
    EXPECT_EQ(store.root(first.rootID)->displayName, "My designs");

    // Edit b.DST: indexed again; its content now equals a.dst's, so it joins that design.
    writeBytes(root / "b.DST", shamrock);
    // The scanner tells an edit by the file's date and size: an edit within the same tick of
    // the file system's clock, to the same size, would look unchanged, so the date moves on.
    std::filesystem::last_write_time(root / "b.DST",
                                     std::filesystem::last_write_time(root / "b.DST") + std::chrono::seconds(2));
    std::filesystem::remove(root / "sub" / "c.pes");
    const auto third = scanner.scan(first.rootID);
    EXPECT_EQ(third.missing, 2); // the old b design and c
    // corrupt.dst has no stored design that could vouch for it as unchanged, so it is tried and
    // fails again.
    EXPECT_EQ(third.failed, 1);
    LibraryQuery present;
    // A default query leaves out missing designs: of three, the old b and c are gone, and one
    // remains.
    EXPECT_EQ(store.count(present), 1);

    // A missing file that comes back is indexed again.
    writeBytes(root / "sub" / "c.pes", pes);
    const auto fourth = scanner.scan(first.rootID);
    // Only c is read again: b.DST's location names the design it now holds, not the old one.
    EXPECT_EQ(fourth.updated, 1);
    EXPECT_EQ(fourth.added + fourth.duplicates, 0);
    EXPECT_EQ(fourth.unchanged, 3);
    EXPECT_EQ(store.count(present), 2);
    EXPECT_EQ(fourth.missing, 0);
}

TEST_F(LibraryScannerTest, AMachineFileWithoutStitchesIsRecordedAsAFailedFile)
{
    writeBytes(root / "noise.u01", std::string(2048, '\x5a'));
    const auto report = scanner.addRoot(root);
    EXPECT_EQ(report.added, 3);
    // corrupt.dst is among the failures too, so the test searches for the path instead of
    // comparing the whole list.
    EXPECT_NE(std::find(report.failures.begin(), report.failures.end(), (root / "noise.u01").string()),
              report.failures.end());
    for (const auto& design : store.designs(LibraryStore::SortField::name, true))
        EXPECT_GT(design.stitchCount, 0) << design.fileName;
}

TEST_F(LibraryScannerTest, AFileThatExistsButFailsToIndexStaysSeenWithItsLocation)
{
    const auto first = scanner.addRoot(root);
    // This copy of the records must stay alive and unmodified, since c is an iterator into it and
    // is used down to the end of the test.
    auto before = store.designs(LibraryStore::SortField::name, true);
    const auto c = std::find_if(before.begin(), before.end(), [](const auto& d) { return d.fileName == "c.pes"; });
    ASSERT_NE(c, before.end());
    writeBytes(root / "sub" / "c.pes", "damaged in place");
    const auto report = scanner.scan(first.rootID);
    // The file is still on disk, so failing to read its new content is no reason to call the old
    // design missing.
    EXPECT_EQ(report.missing, 0);
    EXPECT_NE(std::find(report.failures.begin(), report.failures.end(), (root / "sub" / "c.pes").string()),
              report.failures.end());
    EXPECT_FALSE(store.design(*c->id)->isMissing);
    ASSERT_EQ(store.locations(*c->id).size(), 1u);
    EXPECT_EQ(store.locations(*c->id)[0].path, (root / "sub" / "c.pes").string());
}

TEST_F(LibraryScannerTest, OfflineRootsKeepTheirStateAndComeBack)
{
    const auto first = scanner.addRoot(root);
    const auto scannedAt = store.root(first.rootID)->lastScanAt;
    std::filesystem::rename(root, folder / "elsewhere");
    const auto offline = scanner.scan(first.rootID);
    EXPECT_TRUE(offline.offline);
    // An absent root folder must not be taken for an empty one, which would have marked all 3
    // designs missing.
    EXPECT_EQ(offline.added + offline.updated + offline.unchanged + offline.missing + offline.failed, 0);
    EXPECT_TRUE(store.root(first.rootID)->isOffline);
    EXPECT_EQ(store.root(first.rootID)->lastScanAt, scannedAt);
    EXPECT_EQ(store.count(LibraryQuery()), 3);

    std::filesystem::rename(folder / "elsewhere", root);
    const auto back = scanner.scan(first.rootID);
    EXPECT_FALSE(back.offline);
    EXPECT_FALSE(store.root(first.rootID)->isOffline);
    EXPECT_THROW(scanner.scan(4242), LibraryStore::Error);
    LibraryStore empty;
    LibraryScanner idle(empty, CodecRegistry::standard(), 0);
    // A requested concurrency of 0 is raised to 1, so that a scan has at least one worker.
    EXPECT_EQ(idle.concurrency(), 1);
    EXPECT_TRUE(idle.scanAll().empty());
}

TEST_F(LibraryScannerTest, OverlappingScansOfOneRootJoinAndMarkNothingMissing)
{
    const auto first = scanner.addRoot(root);
    // Make every file new again, and the scan slow, so that a second request arrives mid-scan.
    for (const auto& name : {"a.dst", "copy.dst", "b.DST"})
        writeBytes(root / name, readBytes(root / name) + "\n");
    std::atomic<int> calls{0};
    scanner.setOnIndexed([&](const DesignRecord&) {
        ++calls;
        std::this_thread::sleep_for(150ms);
    });
    ScanReport reportA, reportB;
    std::thread a([&] { reportA = scanner.scan(first.rootID); });
    // Each callback sleeps 150 ms, so scan a is still busy when b asks for the same root after
    // about 100 ms.
    std::this_thread::sleep_for(100ms);
    std::thread b([&] { reportB = scanner.scan(first.rootID); });
    a.join();
    b.join();
    // A separate second scan would have found the edited files unchanged and reported other
    // numbers; equal reports show that b received the result of a.
    EXPECT_EQ(reportA, reportB);
    EXPECT_EQ(calls.load(), 3);
    LibraryQuery missing;
    missing.includeMissing = true;
    // The three edited files are excepted because their former contents no longer exist, so those
    // designs may rightly be missing.
    for (const auto& design : store.designs(missing, LibraryStore::SortField::name, true))
        if (design.fileName != "a.dst" && design.fileName != "copy.dst" && design.fileName != "b.DST") {
            EXPECT_FALSE(design.isMissing) << design.fileName;
        }
}

// The owner of a scanner may go away while a scan runs on another thread: the scanner's
// destructor stops the scan and returns only once it has ended, and the stopped scan marks no
// design missing.
TEST_F(LibraryScannerTest, DestroyingTheScannerStopsARunningScanAndWaitsForIt)
{
    auto owned = std::make_unique<LibraryScanner>(store, CodecRegistry::standard(), 2);
    const auto first = owned->addRoot(root);
    // Each file grows by one byte, and the new size marks it as edited even where its date has not
    // moved on.
    for (const auto& name : {"a.dst", "copy.dst", "b.DST"})
        writeBytes(root / name, readBytes(root / name) + "\n");
    std::atomic<int> calls{0};
    owned->setOnIndexed([&](const DesignRecord&) {
        ++calls;
        std::this_thread::sleep_for(100ms);
    });
    std::atomic<bool> returned{false};
    std::atomic<bool> stopped{false};
    std::thread scanning([&] {
        try {
            owned->scan(first.rootID);
        } catch (const CancellationError&) {
            stopped = true;
        }
        returned = true;
    });
    // The first callback proves that the scan is under way, so the reset below meets a running
    // scan and not one that has yet to start.
    ASSERT_TRUE(waitFor([&] { return calls > 0; }));
    owned.reset();
    EXPECT_TRUE(returned);
    scanning.join();
    EXPECT_TRUE(stopped);
    LibraryQuery missing;
    missing.includeMissing = true;
    // No name is excepted here, unlike in the overlapping test: a scan that was stopped has not
    // seen the whole tree and may not judge what is gone.
    for (const auto& design : store.designs(missing, LibraryStore::SortField::name, true))
        EXPECT_FALSE(design.isMissing) << design.fileName;
}

TEST_F(LibraryScannerTest, AStoppedScannerStartsNoScanAndNoWatching)
{
    const auto first = scanner.addRoot(root);
    scanner.stop();
    EXPECT_THROW(scanner.scan(first.rootID), CancellationError);
    EXPECT_THROW(scanner.scanAll(), CancellationError);
    // Unlike the scans, this call does not throw after stop; it simply leaves the scanner not
    // watching.
    scanner.startWatching(1s);
    EXPECT_FALSE(scanner.isWatching());
}

TEST_F(LibraryScannerTest, DebouncedNotificationsGiveOneRescan)
{
    const auto first = scanner.addRoot(root);
    scanner.noteChanges({first.rootID}, 300ms);
    scanner.noteChanges({first.rootID}, 300ms);
    // An empty set names no new root but still belongs to the same burst, so the three calls lead
    // to a single rescan.
    scanner.noteChanges({}, 300ms);
    EXPECT_EQ(scanner.rescanCount(), 0);
    EXPECT_TRUE(waitFor([&] { return scanner.rescanCount() == 1; }));
    // Waits longer than the 300 ms delay, so that a second rescan left over from the burst would
    // have shown itself.
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(scanner.rescanCount(), 1);
    EXPECT_TRUE(scanner.dirtyRoots().empty());

    // Stopping during the delay prevents the rescan; the root stays dirty.
    scanner.noteChanges({first.rootID, 999}, 200ms);
    scanner.stopWatching();
    std::this_thread::sleep_for(400ms);
    EXPECT_EQ(scanner.rescanCount(), 1);
    EXPECT_EQ(scanner.dirtyRoots(), (std::set<std::int64_t>{first.rootID, 999}));
    scanner.noteChanges({}, 50ms);
    // The count goes up once for each root: from 1 it rises by two, for the real root and for 999.
    EXPECT_TRUE(waitFor([&] { return scanner.rescanCount() == 3; })); // the failing 999 counts too
}

TEST_F(LibraryScannerTest, WatchingPicksUpEditsOnDisk)
{
    const auto first = scanner.addRoot(root);
    scanner.startWatching(200ms);
    EXPECT_TRUE(scanner.isWatching());
    EXPECT_FALSE(scanner.isPollingForChanges());
    // The extra byte makes this a fourth design instead of a duplicate of c.pes, and the file lies
    // in a folder that did not exist when watching began.
    writeBytes(root / "sub" / "deeper" / "new.pes", pes + "?");
    EXPECT_TRUE(waitFor([&] {
        for (const auto& d : store.designsInRoot(first.rootID))
            if (d.fileName == "new.pes")
                return true;
        return false;
    }));
    std::filesystem::remove(root / "b.DST");
    // The new file brought the count to 4, so 3 can only be reached once the removal of b.DST has
    // been noticed.
    EXPECT_TRUE(waitFor([&] { return store.count(LibraryQuery()) == 3; }));
    scanner.stopWatching();
    EXPECT_FALSE(scanner.isWatching());
}

TEST_F(LibraryScannerTest, ReachingTheWatchLimitFallsBackToPeriodicRescans)
{
    const auto first = scanner.addRoot(root);
    scanner.setWatchLimit(1); // the root itself, not its subfolders
    scanner.setPollingInterval(300ms);
    scanner.startWatching(100ms);
    EXPECT_TRUE(scanner.isPollingForChanges());
    // Waiting for one rescan first means that late.dst is written between two periodic rescans and
    // has to be found by a later one.
    EXPECT_TRUE(waitFor([&] { return scanner.rescanCount() >= 1; }));
    writeBytes(root / "sub" / "late.dst", modder + "!");
    EXPECT_TRUE(waitFor([&] {
        for (const auto& d : store.designsInRoot(first.rootID))
            if (d.fileName == "late.dst")
                return true;
        return false;
    }));
}

TEST_F(LibraryScannerTest, WatchingNothingWhenEveryRootIsOffline)
{
    scanner.startWatching(100ms);
    EXPECT_FALSE(scanner.isWatching());
    const auto first = scanner.addRoot(root);
    std::filesystem::remove_all(root);
    // This scan is what records the root as offline in the store; without it the root would still
    // be listed as present when watching starts.
    scanner.scan(first.rootID);
    scanner.startWatching(100ms);
    EXPECT_FALSE(scanner.isWatching());
}

TEST(LibraryScannerCandidates, HiddenFilesPackagesAndFoldersAreSkipped)
{
    TempFolder folder;
    writeBytes(folder / "A.PES", "x");
    writeBytes(folder / "b.dst", "x");
    writeBytes(folder / ".h.dst", "x");
    writeBytes(folder / "doc.qmdesign" / "inner.dst", "x");
    writeBytes(folder / "dir.dst" / "deep.jef", "x");
    writeBytes(folder / "x.txt", "x");
    const auto found = LibraryScanner::candidateFiles(folder.path, {"pes", "dst", "jef", "qmdesign"});
    std::vector<std::string> names;
    for (const auto& p : found)
        names.push_back(std::filesystem::relative(p, folder.path).string());
    // The extension list is lower case, yet A.PES matches. A folder named doc.qmdesign is returned
    // as one entry and not entered, while dir.dst is treated as an ordinary folder and searched.
    // The comparison also fixes the order of the paths, in which capitals come before small
    // letters.
    EXPECT_EQ(names, (std::vector<std::string>{"A.PES", "b.dst", "dir.dst/deep.jef", "doc.qmdesign"}));
}

} // namespace
