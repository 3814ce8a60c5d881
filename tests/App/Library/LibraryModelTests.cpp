/*
 * Drives LibraryModel from construction through searching, scanning, duplicate finding, thumbnails
 * and batch conversion. A fixture supplies the services, and where timing matters a ManualExecutor
 * holds background or store jobs until the test releases them, so states between two jobs can be
 * observed. Tests write through the model or straight into its store, then look at the published
 * lists and at the changed signal. Work done behind the model's back shows up after a reload,
 * which some tests request and others wait for.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "App/Library/LibraryGallery.h"
#include "App/Library/LibraryModel.h"
#include "LibraryTestFixture.h"
#include "Library/LibraryScanner.h"
#include "Platform/Crypto/Sha256.h"

using namespace qm;
using namespace qm::test;

namespace {

// Keeps the order of the list, so comparisons check sorting as well as content.
std::vector<std::string> names(const std::vector<DesignRecord>& designs)
{
    std::vector<std::string> out;
    for (const auto& record : designs)
        out.push_back(record.fileName);
    return out;
}

} // namespace

// --- construction from the environment

TEST(LibraryModelConstruction, EnvironmentDecidesStoreAndStartup)
{
    QTemporaryDir dir;
    // The "lib" folder does not exist yet; opening the library has to create it, which the last
    // line of the test confirms.
    const std::string db = dir.filePath("lib/library.sqlite").toStdString();
    using Kind = LibraryModel::StartupKind;
    struct Case {
        Environment environment;
        Kind startup;
    };
    // A test host without a database path, or with an empty one, starts nothing, even if a stress
    // count is set. Otherwise a valid count wins over the database: "0" and "+12" select the
    // stress start. "-5", "abc", " 12" and a number too large to hold are ignored, and the
    // standard start applies.
    const std::vector<Case> cases = {
        {{{"QUILLMARSH_TEST_HOST", "1"}}, Kind::none},
        {{{"QUILLMARSH_TEST_HOST", "1"}, {"QUILLMARSH_LIBRARY_DB", ""}}, Kind::none},
        {{{"QUILLMARSH_TEST_HOST", "1"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_TEST_HOST", "true"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_TEST_HOST", " 1"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_TEST_HOST", "1"}, {"QUILLMARSH_GALLERY_STRESS", "100"}}, Kind::none},
        {{{"QUILLMARSH_GALLERY_STRESS", "0"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::stress},
        {{{"QUILLMARSH_GALLERY_STRESS", "+12"}}, Kind::stress},
        {{{"QUILLMARSH_GALLERY_STRESS", "-5"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_GALLERY_STRESS", "abc"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_GALLERY_STRESS", " 12"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
        {{{"QUILLMARSH_GALLERY_STRESS", "99999999999999999999"}, {"QUILLMARSH_LIBRARY_DB", db}}, Kind::standard},
    };
    LibraryFixture fixture;
    for (const auto& c : cases) {
        auto model = LibraryModel::make(AppEnvironment(c.environment), fixture.services());
        EXPECT_EQ(model->startupKind(), c.startup) << c.environment.begin()->second;
        EXPECT_FALSE(model->openError());
    }
    EXPECT_TRUE(std::filesystem::exists(db));
}

TEST(LibraryModelConstruction, StressCountsReadAsWholeNonNegativeNumbers)
{
    // One leading plus sign is accepted, but a sign without digits, a second sign, a trailing
    // space and an empty text give no count at all. Zero is a count, distinct from none.
    const std::vector<std::pair<std::string, std::optional<std::int64_t>>> cases = {
        {"0", 0}, {"+12", 12}, {"100000", 100000}, {"-1", std::nullopt}, {"-", std::nullopt},
        {"+", std::nullopt}, {"++1", std::nullopt}, {"12 ", std::nullopt}, {"", std::nullopt},
    };
    for (const auto& [text, count] : cases)
        EXPECT_EQ(LibraryModel::stressCount(AppEnvironment({{"QUILLMARSH_GALLERY_STRESS", text}})), count) << text;
}

TEST(LibraryModelConstruction, NegativeStressCountStartsNoSeedingAndDoesNotCrash)
{
    QTemporaryDir dir;
    LibraryFixture fixture;
    auto model = LibraryModel::makeWithFallback(
        AppEnvironment({{"QUILLMARSH_GALLERY_STRESS", "-3"}, {"QUILLMARSH_LIBRARY_DB", dir.filePath("l.sqlite").toStdString()}}),
        fixture.services());
    // "-3" reads as no count, so the startup runs on the empty database and adds no records.
    model->runStartup();
    EXPECT_EQ(model->totalCount(), 0);
    EXPECT_FALSE(model->openError());
}

TEST(LibraryModelConstruction, UnopenableStoreFallsBackWithNoticeAndStillRestoresRecovery)
{
    QTemporaryDir dir;
    LibraryFixture fixture;
    auto services = fixture.services();
    int recovered = 0;
    // Replaces the recovery step with one that counts its calls and reports itself finished at
    // once, so the startup does not wait for it.
    services.startRecovery = [&](const std::filesystem::path&) {
        ++recovered;
        return Completion::finished();
    };
    // The library "file" is a folder: it cannot be opened as a database.
    auto model = LibraryModel::makeWithFallback(
        AppEnvironment({{"QUILLMARSH_LIBRARY_DB", dir.path().toStdString()}}), services);
    ASSERT_TRUE(model->openError());
    // rfind with position 0 is a starts-with test: the message begins with the fixed notice and,
    // by the next check, ends in a closing parenthesis.
    EXPECT_EQ(model->openError()->rfind(LibraryModel::fallbackNotice, 0), 0u);
    EXPECT_EQ(model->openError()->back(), ')');
    EXPECT_EQ(model->startupKind(), LibraryModel::StartupKind::fallback);
    model->runStartup();
    // Recovery still runs although the library could not be opened.
    EXPECT_EQ(recovered, 1);
    EXPECT_EQ(model->startupKind(), LibraryModel::StartupKind::none); // runs once
}

TEST(LibraryModelConstruction, StandardStartupRestoresReloadsAddsRootThenWatches)
{
    TempFolder folder;
    writeBytes(folder / "designs" / "a.dst", designBytes("dst", 1));
    LibraryFixture fixture;
    // The services and the change signal write into one list, so the test can compare their order
    // relative to each other.
    std::vector<std::string> order;
    auto services = fixture.services();
    services.startRecovery = [&](const std::filesystem::path& recovery) {
        order.push_back("recovery " + recovery.filename().string());
        return Completion::finished();
    };
    services.startWatching = [&] { order.push_back("watch"); };
    auto model = LibraryModel::make(AppEnvironment({{"QUILLMARSH_LIBRARY_DB", (folder / "db" / "l.sqlite").string()},
                                                    {"QUILLMARSH_LIBRARY_ROOT", (folder / "designs").string()}}),
                                    services);
    // Records the model's value at the moment of the signal, so a signal sent before its value was
    // updated would show up as a wrong entry.
    QObject::connect(model.get(), &LibraryModel::changed, [&](LibraryField field) {
        if (field == LibraryField::roots)
            order.push_back("roots " + std::to_string(model->roots().size()));
        if (field == LibraryField::isScanning)
            order.push_back(model->isScanning() ? "scanning" : "scanned");
    });
    auto done = model->runStartup();
    EXPECT_TRUE(done->isFinished());
    // The first reload finds no roots (nothing published); the added folder restarts watching,
    // and the start-up starts it once more at its end.
    EXPECT_EQ(order, (std::vector<std::string>{"recovery Recovery", "scanning", "roots 1", "watch", "scanned", "watch"}));
    EXPECT_EQ(names(model->designs()), std::vector<std::string>{"a.dst"});
}

TEST(LibraryModelConstruction, StressRecordsFollowTheirIndex)
{
    const Date start{1'700'000'000'000};
    // Index 7 gives design7 and stress-7, and its date lies 7 × 1000 ms before the start. A higher
    // index is therefore older, which puts design 0 first in the seeded library below.
    const auto record = LibraryModel::stressRecord(7, start);
    EXPECT_EQ(record.path, "/stress/design7.jef");
    EXPECT_EQ(record.contentHash, "stress-7");
    EXPECT_EQ(record.stitchCount, 759);
    EXPECT_EQ(record.colorCount, 8);
    EXPECT_EQ(record.widthMM, 27);
    EXPECT_EQ(record.heightMM, 69);
    EXPECT_EQ(record.rating, 1);
    EXPECT_EQ(record.dateAdded.millisecondsSince1970, start.millisecondsSince1970 - 7000);

    LibraryFixture fixture;
    fixture.model->seedStressRecords(1001);
    EXPECT_EQ(fixture.model->totalCount(), 1001);
    EXPECT_EQ(fixture.model->designs().front().fileName, "design0.dst"); // newest first
}

// --- view state

TEST(LibraryModelViewState, QueryAssignmentReloadsOnlyOnChangeAndLeavesSmartFolder)
{
    LibraryFixture fixture;
    auto& model = *fixture.model;
    fixture.add("h1", "rose.dst", 1);
    fixture.add("h2", "tulip.pes", 2);
    model.reload();
    // Newest first: tulip was added with 2 and rose with 1.
    EXPECT_EQ(names(model.designs()), (std::vector<std::string>{"tulip.pes", "rose.dst"}));

    int reloads = 0;
    QObject::connect(&model, &LibraryModel::changed, [&](LibraryField f) { reloads += f == LibraryField::totalCount; });
    LibraryQuery rose;
    rose.text = "rose";
    model.setQuery(rose);
    EXPECT_EQ(names(model.designs()), std::vector<std::string>{"rose.dst"});
    std::optional<SmartFolder> saved;
    // The surrounding blanks and tabs are trimmed from the name, and the folder just saved becomes
    // the selected one.
    model.saveSmartFolder(" \tRoses\t", [&](std::optional<SmartFolder> f) { saved = f; });
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->name, "Roses");
    EXPECT_EQ(model.selectedSmartFolderID(), saved->id);
    // A name that is blank after trimming saves nothing and answers with no folder.
    model.saveSmartFolder("  \t ", [&](std::optional<SmartFolder> f) { EXPECT_FALSE(f); });
    EXPECT_EQ(model.smartFolders().size(), 1u);

    model.setQuery(rose); // same query: nothing
    EXPECT_EQ(model.selectedSmartFolderID(), saved->id);
    LibraryQuery other = rose;
    other.text = "ros";
    // A different query leaves the smart folder. Going back to the folder's own query by
    // setQuery() does not select it again; that takes selectSmartFolder().
    model.setQuery(other);
    EXPECT_FALSE(model.selectedSmartFolderID());
    model.setQuery(rose);
    EXPECT_FALSE(model.selectedSmartFolderID()); // not selected again by equal query

    model.selectSmartFolder(saved);
    EXPECT_EQ(model.selectedSmartFolderID(), saved->id);
    // Deleting the selected folder also clears the query it had set, so both designs are listed
    // again.
    model.deleteSmartFolder(*saved);
    EXPECT_FALSE(model.selectedSmartFolderID());
    EXPECT_TRUE(model.query().isEmpty());
    EXPECT_EQ(model.designs().size(), 2u);
}

// A keystroke whose search finds the same designs publishes no new list; any change of the
// rows (here a rating, and a write through another connection) does.
TEST(LibraryModelViewState, SearchWithTheSameDesignsPublishesNothingButChangedRowsDo)
{
    TempFolder folder;
    // A library on disk, so that a second LibraryStore can open the same data further down.
    const auto file = folder / "library.sqlite";
    LibraryFixture fixture;
    fixture.model = std::make_unique<LibraryModel>(std::make_unique<LibraryStore>(file), nullptr, fixture.services());
    // Taken after the fixture's model was replaced; a reference from before would point to a
    // destroyed model.
    auto& model = *fixture.model;
    const auto rose = fixture.add("h1", "rose.dst", 1);
    fixture.add("h2", "rosa.pes", 2);
    fixture.add("h3", "tulip.dst", 3);
    model.reload();
    ASSERT_EQ(model.designs().size(), 3u);

    int published = 0;
    // Adds one whenever the list of designs is published; signals for other fields add nothing.
    QObject::connect(&model, &LibraryModel::changed, [&](LibraryField f) { published += f == LibraryField::designs; });
    auto type = [&](const std::string& text) {
        LibraryQuery query;
        query.text = text;
        model.setQuery(query);
        return names(model.designs());
    };
    const std::vector<std::string> roses = {"rosa.pes", "rose.dst"};
    // "s" occurs in all three file names, so the list equals the unfiltered one and nothing is
    // published.
    EXPECT_EQ(type("s"), (std::vector<std::string>{"tulip.dst", "rosa.pes", "rose.dst"}));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(type("ro"), roses);
    EXPECT_EQ(published, 1);
    // "ro" narrowed the list to two and published once; "ros" finds the same two rows, so the
    // count stays at 1.
    EXPECT_EQ(type("ros"), roses);
    EXPECT_EQ(published, 1);

    model.setRating(4, {rose});
    EXPECT_EQ(published, 2);
    EXPECT_EQ(model.designs()[1].rating, 4);
    LibraryStore other(file);
    // Written past the model, which still holds rating 4 for this design.
    other.setRating(rose, 1);
    EXPECT_EQ(type("rose"), std::vector<std::string>{"rose.dst"});
    EXPECT_EQ(type("ros"), roses);
    EXPECT_EQ(model.designs()[1].rating, 1);
    // "rose" publishes a shorter list, the third time, and "ros" brings back both designs with the
    // new rating, the fourth.
    EXPECT_EQ(published, 4);
}

TEST(LibraryModelViewState, DamagedSmartFolderShowsNothingNotTheWholeLibrary)
{
    TempFolder folder;
    const auto file = folder / "library.sqlite";
    {
        // The inner block closes this store before the command-line tool changes the same file.
        LibraryStore store(file);
        store.addSmartFolder(SmartFolder(std::nullopt, "Broken", LibraryQuery(), 0, Date{0}));
    }
    // Makes the saved query unreadable while the folder's row stays valid, so the folder still
    // loads but is marked as damaged.
    sqliteCLI(file, "UPDATE smartFolder SET queryJSON = '{not json'");
    LibraryFixture fixture;
    LibraryModel model(std::make_unique<LibraryStore>(file), nullptr, fixture.services());
    model.store().upsert(makeRecord("h1", "rose.dst"));
    model.reload();
    ASSERT_EQ(model.smartFolders().size(), 1u);
    ASSERT_TRUE(model.smartFolders()[0].isDamaged);
    EXPECT_EQ(model.designs().size(), 1u);
    model.selectSmartFolder(model.smartFolders()[0]);
    // An unreadable query must not act like an empty one, which would match the whole library.
    EXPECT_TRUE(model.designs().empty());
    model.selectSmartFolder(std::nullopt);
    EXPECT_EQ(model.designs().size(), 1u);
}

TEST(LibraryModelViewState, ReloadPrunesSelectionAndRefreshesCommonTags)
{
    LibraryFixture fixture;
    auto& model = *fixture.model;
    const auto a = fixture.add("h1", "a.dst");
    const auto b = fixture.add("h2", "b.dst");
    model.reload();
    // Selects both designs and also names a and b in the two single-design fields, so that the
    // reload below has to correct one field and leave the other.
    model.setSelection({{a, b}, a, b});
    model.addTagToSelection("flowers");
    EXPECT_EQ(model.selectionTags(), std::vector<std::string>{"flowers"});
    EXPECT_EQ(model.tagCounts(), (std::vector<LibraryStore::TagCount>{{"flowers", 2}}));
    // Goes straight to the store, so the model does not know until it reloads.
    model.store().setMissing(b, true);
    model.reload();
    // b leaves the set and the field that held it becomes empty, while the field that held a is
    // untouched.
    EXPECT_EQ(model.selection(), (LibraryModel::Selection{{a}, a, std::nullopt}));
    EXPECT_EQ(model.selectedDesigns().size(), 1u);
    model.setSelection({});
    EXPECT_TRUE(model.selectionTags().empty());
}

// --- folders

TEST(LibraryModelFolders, CancelledPanelChangesNothingAndAddedFolderReportsOneScan)
{
    TempFolder folder;
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    LibraryFixture fixture;
    auto& model = *fixture.model;
    // No folder stands for a cancelled panel: no root is added and no scan starts.
    fixture.dialogs->answerFolder(std::nullopt);
    model.addFolder();
    EXPECT_TRUE(model.roots().empty());
    EXPECT_FALSE(model.isScanning());
    fixture.dialogs->answerFolder(folder.path);
    model.addFolder();
    model.addAndScan(folder.path); // already watched: scanned again, one report
    EXPECT_EQ(model.roots().size(), 1u);
    EXPECT_EQ(model.lastReports().size(), 1u);
    EXPECT_EQ(model.designs().size(), 1u);
    // Removing nothing has no effect; the root is still there for the next line to remove.
    model.removeFolder(std::nullopt);
    model.removeFolder(model.roots()[0].id);
    EXPECT_TRUE(model.roots().empty());
}

TEST(LibraryModelFolders, ScanningStaysOnUntilTheLastOverlappingScanEnds)
{
    LibraryFixture fixture;
    // Holds the scans until runOne() is called, so both are waiting at the same time.
    auto background = std::make_shared<ManualExecutor>();
    auto owned = fixture.modelWithBackground(background);
    auto& model = *owned;
    model.rescan();
    model.rescan();
    ASSERT_EQ(background->pending(), 2u);
    // The flag covers all scans still outstanding, so the end of the first must not clear it while
    // the second is open.
    EXPECT_TRUE(model.isScanning());
    background->runOne();
    EXPECT_TRUE(model.isScanning()); // the second scan still runs
    background->runOne();
    EXPECT_FALSE(model.isScanning());
}

TEST(LibraryModelFolders, FailedRescanShowsErrorAndEnds)
{
    TempFolder folder;
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    LibraryFixture fixture;
    auto& model = *fixture.model;
    model.addAndScan(folder.path);
    // Adding a folder that does not exist must end the scanning state as well as show an error, or
    // the model would look busy from then on.
    model.addAndScan(folder / "missing-folder");
    EXPECT_TRUE(model.openError());
    EXPECT_FALSE(model.isScanning());
    EXPECT_EQ(model.lastReports().size(), 1u);
}

TEST(LibraryModelFolders, FileOfARecordFallsBackToItsStoredPath)
{
    TempFolder folder;
    writeBytes(folder / "a.dst", "x");
    auto record = makeRecord("h");
    record.path = (folder / "a.dst").string();
    // The stored path is returned while a file exists there; once it points to nothing, no path is
    // returned.
    EXPECT_EQ(LibraryModel::filePath(record), folder / "a.dst");
    record.path = (folder / "gone.dst").string();
    EXPECT_FALSE(LibraryModel::filePath(record));
}

// --- design operations

TEST(LibraryModelOperations, TrashFailureIsShownAndSuccessRescansBeforeRegrouping)
{
    TempFolder folder;
    // Two files with the same bytes form one design with two locations, which is what makes them a
    // duplicate group.
    const auto bytes = designBytes("dst", 1);
    writeBytes(folder / "a.dst", bytes);
    writeBytes(folder / "copy.dst", bytes);
    LibraryFixture fixture;
    auto& model = *fixture.model;
    model.addAndScan(folder.path);
    model.computeDuplicateGroups(4);
    ASSERT_EQ(model.duplicateGroups().size(), 1u);
    EXPECT_EQ(model.duplicateGroups()[0].locations.size(), 2u);

    // Starts as true, so the false below proves that the callback ran and reported the failure.
    bool moved = true;
    model.moveToTrash(folder / "nothing.dst", [&](bool ok) { moved = ok; });
    EXPECT_FALSE(moved);
    EXPECT_EQ(model.openError()->rfind("Couldn't move to Trash: ", 0), 0u);

    model.moveToTrash(folder / "copy.dst", [&](bool ok) { moved = ok; });
    EXPECT_TRUE(moved);
    // The test does not ask for new groups here. The move itself rescans and then regroups;
    // regrouping first would still count the trashed copy.
    EXPECT_TRUE(model.duplicateGroups().empty());
    EXPECT_EQ(model.designs().size(), 1u);
}

TEST(LibraryModelOperations, RatingLabelAndLessonReports)
{
    LibraryFixture fixture;
    auto& model = *fixture.model;
    const auto a = fixture.add("h1", "a.dst");
    std::vector<std::vector<std::string>> reports;
    model.noteOrganized = [&](const std::vector<std::string>& hashes) { reports.push_back(hashes); };
    // Setting the rating to 0 is not reported.
    model.setRating(0, {a});
    EXPECT_TRUE(reports.empty());
    model.setRating(3, {a});
    // The report carries content hashes, not record ids. Setting a colour label afterwards adds no
    // report.
    EXPECT_EQ(reports, (std::vector<std::vector<std::string>>{{"h1"}}));
    model.setColorLabel("red", {a});
    EXPECT_EQ(model.designs()[0].rating, 3);
    EXPECT_EQ(model.designs()[0].colorLabel, "red");
    EXPECT_EQ(reports.size(), 1u);
}

TEST(LibraryModelOperations, NotesAreWrittenInOrderAndAFailedWriteIsToldNotKept)
{
    LibraryFixture fixture;
    // Holds the store's jobs, so the test decides when a write reaches the database.
    auto queue = std::make_shared<ManualExecutor>();
    const auto owned = fixture.modelWithStoreQueue(queue);
    auto& model = *owned;
    const auto a = model.store().upsert(makeRecord("h1", "a.dst"));
    model.reload();
    // The reload queued two jobs, the designs and then the selection tags; both must run before
    // the queue is empty for the writes below.
    queue->runOne();
    queue->runOne(); // selection tags
    model.setNotes("first", a);
    model.setNotes("second", a);
    // The list shows the new text at once, before either write has run.
    EXPECT_EQ(model.designs()[0].notes, "second");
    queue->runOne();
    queue->runOne();
    // Both writes have run, and the later text is what stays in the store.
    EXPECT_EQ(model.store().design(a)->notes, "second");
    EXPECT_FALSE(model.openError());

    // The design disappears from the catalogue before the write lands. The failure goes to
    // the caller (the notes field shows it); no alert, which would take the next keystrokes.
    std::optional<std::optional<std::string>> told;
    model.setNotes("lost", a, [&](std::optional<std::string> failure) { told = failure; });
    model.store().deleteDesign(a);
    queue->runOne();
    // The list goes back to the last text that was stored, so it does not show notes that were
    // lost.
    EXPECT_EQ(model.designs()[0].notes, "second");
    EXPECT_FALSE(model.openError());
    ASSERT_TRUE(told && *told);
    EXPECT_FALSE(told->value().empty());
}

// --- duplicates

TEST(LibraryModelDuplicates, NearGroupsFollowTheDistanceLimitAndIgnoredPairs)
{
    LibraryFixture fixture;
    auto& model = *fixture.model;
    const auto a = fixture.add("h1", "a.dst");
    const auto b = fixture.add("h2", "b.dst");
    const auto c = fixture.add("h3", "c.dst");
    const auto d = fixture.add("h4", "d.dst");
    model.store().setPerceptualHash(a, 0x0);
    model.store().setPerceptualHash(b, 0xF);   // 4 bits from a
    model.store().setPerceptualHash(c, 0xFF);  // 4 bits from b, 8 from a
    model.store().setPerceptualHash(d, 0x1F0000); // 5 bits from a
    // With a limit of 4 bits, a joins b and b joins c, so c belongs to the group although it is 8
    // bits from a. d is 5 bits from a and further from the others, so it stays out.
    model.findDuplicates(4);
    ASSERT_EQ(model.duplicateGroups().size(), 1u);
    const auto& group = model.duplicateGroups()[0];
    EXPECT_EQ(group.id, "near-" + std::to_string(a));
    EXPECT_EQ(group.members.size(), 3u);
    // All four designs already have a hash, so there is nothing left to compute.
    EXPECT_EQ(model.hashTotal(), 0);
    EXPECT_FALSE(model.isFindingDuplicates());

    int notified = 0;
    QObject::connect(&model, &LibraryModel::changed, [&](LibraryField f) { notified += f == LibraryField::duplicateGroups; });
    model.computeDuplicateGroups(4);
    // Computing the same groups again is not a change and sends no signal.
    EXPECT_EQ(notified, 0);
    model.ignoreDuplicates(group.members);
    EXPECT_TRUE(model.duplicateGroups().empty());
}

TEST(LibraryModelDuplicates, ASecondSearchJoinsTheRunningOne)
{
    TempFolder folder;
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    writeBytes(folder / "b.dst", designBytes("dst", 2));
    LibraryFixture fixture;
    auto background = std::make_shared<ManualExecutor>();
    auto owned = fixture.modelWithBackground(background);
    auto& model = *owned;
    model.addAndScan(folder.path);
    // The negation applies before the comparison, so the loop runs while jobs are pending,
    // including jobs queued by earlier ones.
    while (!background->pending() == 0)
        background->runOne();
    ASSERT_EQ(model.totalCount(), 2);

    auto first = model.findDuplicates(4);
    EXPECT_TRUE(model.isFindingDuplicates());
    EXPECT_EQ(model.hashTotal(), 2);
    // Runs a single job, which hashes one of the two designs and leaves the search halfway.
    background->runOne();
    EXPECT_EQ(model.hashedCount(), 1);
    auto second = model.findDuplicates(4);
    // Both calls return the same completion, so the second caller waits for the run already in
    // progress.
    EXPECT_EQ(first, second);
    EXPECT_EQ(model.hashedCount(), 1); // progress of the one run, not reset
    while (!background->pending() == 0)
        background->runOne();
    EXPECT_TRUE(first->isFinished());
    EXPECT_EQ(model.hashedCount(), 2);
    EXPECT_FALSE(model.isFindingDuplicates());
    EXPECT_TRUE(model.store().designsWithoutPerceptualHash().empty());
}

// --- thumbnails

TEST(LibraryModelThumbnails, FailedRenderIsRetriedAfterRescanAndRequestsShareOneRender)
{
    TempFolder folder;
    LibraryFixture fixture;
    auto& model = *fixture.model;
    auto record = LibraryFixture::recordAt("h1", folder / "a.dst");
    QImage got;
    // The file does not exist yet, so the render fails and the caller gets a null image.
    model.thumbnail(record, 64, [&](QImage image) { got = image; });
    EXPECT_TRUE(got.isNull());
    // The failure itself is cached: there is an entry, though its image is null. That keeps a
    // broken design from being rendered again on every request.
    ASSERT_TRUE(model.cachedThumbnail(record, 64));
    writeBytes(folder / "a.dst", "x");
    model.thumbnail(record, 64, [&](QImage image) { got = image; });
    EXPECT_TRUE(got.isNull()); // still the remembered failure
    // A rescan forgets remembered failures, so the file written in the meantime gets its chance.
    model.rescan();
    model.thumbnail(record, 64, [&](QImage image) { got = image; });
    EXPECT_EQ(got.width(), 64);
    // The renderer was reached once, for the request after the rescan.
    EXPECT_EQ(fixture.rendered.size(), 1u);
}

// Cells scrolled away withdraw their asks: a render nobody waits for does not run and leaves
// nothing remembered; one still wanted by another asker goes on.
TEST(LibraryModelThumbnails, ARenderIsDroppedWhenItsLastAskerCancels)
{
    TempFolder folder;
    LibraryFixture fixture;
    auto background = std::make_shared<ManualExecutor>();
    auto model = fixture.modelWithBackground(background);
    LibraryGallery gallery(*model);
    QSignalSpy ready(&gallery, &GalleryLibrary::thumbnailReady);
    const auto gone = LibraryFixture::recordAt("gone", folder / "gone.dst");
    const auto kept = LibraryFixture::recordAt("kept", folder / "kept.dst");
    writeBytes(folder / "gone.dst", "x");
    writeBytes(folder / "kept.dst", "x");

    gallery.requestThumbnail(gone, 64);
    gallery.requestThumbnail(kept, 64);
    gallery.requestThumbnail(kept, 64); // a second view of the same design
    // gone had one asker and now has none, while kept had two and still has one. Cancelling
    // withdraws one ask, not the whole render.
    gallery.cancelThumbnail(gone, 64);
    gallery.cancelThumbnail(kept, 64);
    background->runAll();
    EXPECT_EQ(fixture.rendered, std::vector<std::filesystem::path>{folder / "kept.dst"});
    // One signal, although kept was requested twice: both asks share one render.
    ASSERT_EQ(ready.count(), 1);
    EXPECT_EQ(ready.at(0).at(0).toString(), "kept");
    // No entry at all, unlike a failed render, so a later request starts afresh.
    EXPECT_FALSE(gallery.cachedThumbnail(gone, 64));
    EXPECT_TRUE(gallery.cachedThumbnail(kept, 64));
    EXPECT_FALSE(model->thumbnailsPending());

    // Withdrawn and asked for again before the first load ran: the stopped load's answer is not
    // remembered, the new one renders afresh.
    gallery.requestThumbnail(gone, 64);
    gallery.cancelThumbnail(gone, 64);
    gallery.requestThumbnail(gone, 64);
    // The withdrawn load is still queued beside the new one. It runs first and must neither store
    // an answer nor end the wait for the second.
    ASSERT_EQ(background->pending(), 2u);
    background->runOne();
    EXPECT_FALSE(gallery.cachedThumbnail(gone, 64));
    EXPECT_TRUE(model->thumbnailsPending());
    background->runOne();
    EXPECT_TRUE(gallery.cachedThumbnail(gone, 64));
    EXPECT_EQ(ready.count(), 2);
    // An ask already answered is not withdrawn by a late cancel.
    gallery.cancelThumbnail(gone, 64);
    EXPECT_TRUE(gallery.cachedThumbnail(gone, 64));
}

// Keystrokes queue reloads faster than the store answers: only the latest one reads and
// publishes, and every caller is answered once it has.
TEST(LibraryModelViewState, QueuedReloadsGiveWayToTheLatest)
{
    LibraryFixture fixture;
    auto queue = std::make_shared<ManualExecutor>();
    const auto owned = fixture.modelWithStoreQueue(queue);
    auto& model = *owned;
    model.store().upsert(makeRecord("h1", "rose.dst"));
    model.store().upsert(makeRecord("h2", "tulip.dst"));
    int published = 0;
    QObject::connect(&model, &LibraryModel::changed, [&](LibraryField f) { published += f == LibraryField::designs; });
    LibraryQuery tulip;
    tulip.text = "tulip";
    LibraryQuery rose;
    rose.text = "rose";
    // Setting a query asks for a reload by itself, so the explicit reloads add to those already
    // waiting.
    model.setQuery(tulip);
    auto first = model.reload();
    model.setQuery(rose);
    auto last = model.reload();
    queue->runAll();
    // The overtaken reload also finishes, so its caller is not left waiting, although the one
    // published list belongs to the last query.
    EXPECT_TRUE(first->isFinished());
    EXPECT_TRUE(last->isFinished());
    EXPECT_EQ(names(model.designs()), std::vector<std::string>{"rose.dst"});
    EXPECT_EQ(published, 1);
}

TEST(LibraryModelOperations, StandardTrashLeavesAFreedesktopTrashEntry)
{
    QTemporaryDir home;
    // Kept so that the variable can be put back at the end; it belongs to the whole process and
    // would affect later tests.
    const QByteArray old = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    const auto file = std::filesystem::path(home.path().toStdString()) / "designs" / "rose.dst";
    writeBytes(file, designBytes("dst", 1));
    const auto trash = LibraryModel::Services::standard().moveToTrash;
    // The returned text is the reason for a failure, so no value means the file was moved.
    EXPECT_FALSE(trash(file).has_value());
    EXPECT_FALSE(std::filesystem::exists(file));
    const auto trashed = std::filesystem::path(home.path().toStdString()) / "Trash";
    EXPECT_TRUE(std::filesystem::exists(trashed / "files" / "rose.dst"));
    const auto info = readBytes(trashed / "info" / "rose.dst.trashinfo");
    // The info file must begin with this header line; the path and the deletion date are looked
    // for anywhere after it.
    EXPECT_EQ(info.rfind("[Trash Info]\n", 0), 0u);
    EXPECT_NE(info.find("Path=" + file.string()), std::string::npos);
    EXPECT_NE(info.find("DeletionDate="), std::string::npos);
    // A file that is gone says why.
    const auto failure = trash(file);
    ASSERT_TRUE(failure.has_value());
    EXPECT_FALSE(failure->empty());
    if (old.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", old);
}

TEST(LibraryModelFolders, DesignsAScanWroteOnItsOwnAppearAfterAQuietMomentAndFailedThumbnailsRetry)
{
    TempFolder folder;
    LibraryFixture fixture;
    auto& model = *fixture.model;
    // The hash is computed from the bytes written later, so the record matches the design the scan
    // will find.
    auto record = makeRecord(sha256Hex(designBytes("dst", 1)), "a.dst");
    record.bookmark.clear();
    record.path = (folder / "a.dst").string();
    QImage got;
    model.thumbnail(record, 64, [&](QImage image) { got = image; });
    ASSERT_TRUE(got.isNull()); // no file yet

    // The folder watcher's scan (not one the model started) writes the design.
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    // Uses the scanner directly, so the model did not start this scan and has no completion of its
    // own to reload on.
    model.scanner().addRoot(folder.path);
    QCoreApplication::processEvents();
    EXPECT_TRUE(model.designs().empty());
    // The model reloads once the test clock has moved past the quiet period; handling pending
    // events alone was not enough.
    fixture.clock->advance(std::chrono::milliseconds(250));
    ASSERT_EQ(model.designs().size(), 1u);
    EXPECT_EQ(model.designs()[0].contentHash, record.contentHash);
    model.thumbnail(record, 64, [&](QImage image) { got = image; });
    EXPECT_EQ(got.width(), 64); // the file came back: rendered again
}

TEST(LibraryModelOperations, BatchConversionTakesTheSelectionOnlyFromTheLibrary)
{
    TempFolder folder;
    LibraryFixture fixture;
    auto& model = *fixture.model;
    auto present = LibraryFixture::recordAt("h1", folder / "a.dst");
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    const auto a = model.store().upsert(present);
    // This design has no file on disk, so it later appears as a source with a name but no path.
    const auto b = fixture.add("h2", "gone.dst", 5);
    model.reload();
    model.startBatchConversion(); // nothing selected
    EXPECT_EQ(model.batchConversion(), nullptr);

    model.setSelection({{a, b}, a, a});
    model.newDesign(); // a design tab in front
    model.startBatchConversion();
    // The selection is still set, but a design tab is in front, so nothing starts.
    EXPECT_EQ(model.batchConversion(), nullptr);

    model.showLibrary();
    model.startBatchConversion();
    ASSERT_NE(model.batchConversion(), nullptr);
    EXPECT_EQ(model.batchConversion()->sources(),
              (std::vector<BatchConversionModel::Source>{{"a.dst", folder / "a.dst"}, {"gone.dst", std::nullopt}}));
    auto* open = model.batchConversion();
    model.startBatchConversion(); // one at a time
    // The same object as before: a second start keeps the open conversion instead of replacing it.
    EXPECT_EQ(model.batchConversion(), open);
    model.endBatchConversion();
    EXPECT_EQ(model.batchConversion(), nullptr);
}
