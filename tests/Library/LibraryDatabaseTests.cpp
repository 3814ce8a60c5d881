/*
 * Provokes failures in the library's SQLite layer with real files in a temporary folder and checks
 * what a caller gets back. A failing action is handed as a closure to databaseError, which turns
 * the thrown error into a value whose case and wording can be compared. Several tests judge the
 * file from outside the store, by its raw bytes or by SQL run through sqliteCLI, so that state
 * held in memory cannot mask a write. A store that only prepares a file lives in an inner scope,
 * because it must be closed before the file is read, altered or reopened.
 */
#include <gtest/gtest.h>

#include <barrier>
#include <thread>

#include <SQLiteCpp/SQLiteCpp.h>

#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using Case = LibraryDatabase::Error::Case;

// Runs `body` and returns the library database error it throws; fails the test otherwise.
template <class Body>
std::optional<LibraryDatabase::Error> databaseError(Body&& body)
{
    try {
        body();
    } catch (const LibraryDatabase::Error& error) {
        // Returned by value, so the error outlives the handler and can be examined by the caller.
        return error;
    } catch (const std::exception& other) {
        // ADD_FAILURE is used because the fatal ASSERT macros need a void function. The test
        // therefore keeps running, and callers must check the optional before they dereference it.
        ADD_FAILURE() << "unexpected exception: " << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "nothing thrown";
    return std::nullopt;
}

// A library file with a few designs whose pages after the first are overwritten: the schema
// can still be read, the rows cannot.
void writeDamagedLibrary(const std::filesystem::path& file)
{
    {
        // The inner scope closes the store before its file is read back as bytes.
        LibraryStore store(file);
        std::vector<DesignRecord> records;
        // 200 names of more than 200 characters come to over 40,000 bytes of row text, which
        // pushes the table well past the first page.
        for (int i = 0; i < 200; ++i)
            records.push_back(makeRecord("h" + std::to_string(i), std::string(200, 'n') + std::to_string(i)));
        store.upsert(records);
    }
    std::string bytes = readBytes(file);
    // A fatal assertion in a helper leaves only the helper; the calling test goes on.
    ASSERT_GT(bytes.size(), 8192u);
    // The first 4096 bytes keep the SQLite header and the schema table's root. From there each
    // byte becomes a value from 0x80 to 0xBF (offset 4096 gives 0xA5, 4097 gives 0xA4), none of
    // which is a valid b-tree page type.
    for (std::size_t i = 4096; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5 ^ (i & 0x3F));
    writeBytes(file, bytes);
}

// SQLite's own English error texts, which must not leak into a message shown to the user.
std::string rawSQLiteTexts[] = {"file is not a database", "database disk image is malformed", "database is locked",
                                "unable to open database file"};

} // namespace

TEST(LibraryDatabase, FailuresReachTheUserAsSentences)
{
    TempFolder folder;
    // Long enough to hold a database header, but without the signature SQLite looks for at the
    // start.
    writeBytes(folder / "text.sqlite", std::string(3000, 'x'));
    writeDamagedLibrary(folder / "damaged.sqlite");

    struct Row {
        std::string name;
        std::function<void()> action;
        Case expected;
    };
    // The damaged row opens and reads within one action, so the error may come from either step.
    // The last row fails because SQLite creates a missing file but not a missing folder.
    const std::vector<Row> rows = {
        {"not a database", [&] { LibraryStore store(folder / "text.sqlite"); }, Case::notADatabase},
        {"damaged",
         [&] {
             LibraryStore store(folder / "damaged.sqlite");
             store.designs(LibraryStore::SortField::name, true);
         },
         Case::damaged},
        {"no folder", [&] { LibraryStore store(folder / "absent" / "library.sqlite"); }, Case::cannotOpen},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const auto error = databaseError(row.action);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), row.expected);
        const std::string message = userFacingMessage(*error);
        EXPECT_EQ(message, *error->errorDescription());
        EXPECT_EQ(message.back(), '.');
        for (const auto& raw : rawSQLiteTexts)
            EXPECT_EQ(message.find(raw), std::string::npos) << message;
        EXPECT_FALSE(error->detail().empty()); // SQLite's own words stay available for logs
    }
}

TEST(LibraryDatabase, AWriteThatMeetsALockedFileIsABusyError)
{
    TempFolder folder;
    LibraryStore store(folder / "lib.sqlite", 0);
    SQLite::Database other((folder / "lib.sqlite").string(), SQLite::OPEN_READWRITE);
    // BEGIN IMMEDIATE takes the write lock at once, before anything is changed, so the store's
    // upsert meets a lock that is already held.
    other.exec("BEGIN IMMEDIATE");
    const auto error = databaseError([&] { store.upsert(makeRecord("h")); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->errorCase(), Case::busy);
    EXPECT_EQ(userFacingMessage(*error), "The library database is in use by another program. Try again in a moment.");
    // Releasing the lock and repeating the upsert on the same store shows that the busy error left
    // its connection usable.
    other.exec("ROLLBACK");
    EXPECT_NO_THROW(store.upsert(makeRecord("h")));
}

TEST(LibraryDatabase, TwoProcessesCreatingOneLibraryAtOnceBothOpenIt)
{
    // Separate connections in separate threads lock the file as separate processes do.
    TempFolder folder;
    for (int round = 0; round < 40; ++round) {
        // A new file each round makes both threads go through creation and all migrations again;
        // one round alone could miss the unlucky interleaving.
        const auto file = folder / ("library-" + std::to_string(round) + ".sqlite");
        // Holds both threads until each is running. Without it the first could finish creating the
        // file before the second began.
        std::barrier start(2);
        // Each thread writes only its own slot, and the slots are read after both joins, so no
        // lock is needed.
        std::string failures[2];
        auto open = [&](int which) {
            start.arrive_and_wait();
            // An exception that escaped a thread function would end the whole process, so it is
            // kept as text for the main thread to check.
            try {
                LibraryStore store(file);
            } catch (const std::exception& error) {
                failures[which] = userFacingMessage(error);
            }
        };
        std::thread first(open, 0);
        std::thread second(open, 1);
        first.join();
        second.join();
        ASSERT_EQ(failures[0], "") << "round " << round;
        ASSERT_EQ(failures[1], "") << "round " << round;
        // Each identifier appears once and in order, so the migrations were not applied twice or
        // interleaved.
        EXPECT_EQ(sqliteCLI(file, "SELECT identifier FROM qm_migrations ORDER BY rowid"),
                  "v1_designs\nv2_watched_roots\nv3_smart_folders\nv4_duplicates\n");
    }
}

TEST(LibraryDatabase, AFailingMigrationKeepsNothingOfTheOpening)
{
    TempFolder folder;
    const auto file = (folder / "library.sqlite").string();
    LibraryDatabase::Configuration configuration;
    LibraryDatabase database(file, configuration);
    // The second step fails because table a already exists by then. The failure thus comes after a
    // step that worked, which would survive if each migration were committed on its own.
    const std::vector<LibraryDatabase::Migration> migrations = {
        {"one", [](SQLite::Database& db) { db.exec("CREATE TABLE a (x)"); }},
        {"two", [](SQLite::Database& db) { db.exec("CREATE TABLE a (y)"); }},
    };
    const auto error = databaseError([&] { database.migrate(migrations); });
    ASSERT_TRUE(error);
    EXPECT_TRUE(database.appliedMigrations().empty());
    // An empty schema table also rules out a leftover migrations table, not just table a.
    EXPECT_EQ(sqliteCLI(file, "SELECT name FROM sqlite_master"), "");
}

TEST(LibraryDatabase, ALibraryOfANewerVersionIsOpenedReadOnlyAndNeverWritten)
{
    TempFolder folder;
    const auto file = folder / "library.sqlite";
    std::int64_t id = 0;
    {
        LibraryStore store(file);
        id = store.upsert(makeRecord("kept"));
    }
    // An identifier this code does not know is what marks the library as newer. It goes in after
    // the first store has closed and before the bytes are captured.
    sqliteCLI(file, "INSERT INTO qm_migrations VALUES ('v9_from_the_future')");
    const std::string before = readBytes(file);

    LibraryStore store(file);
    EXPECT_TRUE(store.isReadOnly());
    EXPECT_EQ(store.readOnlyNotice(),
              "This library was written by a newer version of Quillmarsh. It is open read-only.");
    EXPECT_TRUE(store.designWithContentHash("kept"));
    EXPECT_EQ(store.designs(LibraryStore::SortField::name, true).size(), 1u);

    // The id belongs to an existing design, so rating, tagging and deleting cannot fail merely
    // because the row is absent.
    const std::vector<std::pair<std::string, std::function<void()>>> writes = {
        {"upsert", [&] { store.upsert(makeRecord("new")); }},
        {"rating", [&] { store.setRating(id, 3); }},
        {"tag", [&] { store.addTag("t", {id}); }},
        {"root", [&] { store.addRoot({1}, "/r", "r"); }},
        {"delete", [&] { store.deleteDesign(id); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        const auto error = databaseError(write);
        ASSERT_TRUE(error);
        EXPECT_EQ(error->errorCase(), Case::newerVersion);
    }
    // Compared while the store is still open, so a write left pending until closing would not be
    // covered here.
    EXPECT_EQ(readBytes(file), before);
    EXPECT_FALSE(std::filesystem::exists(folder / "library.sqlite-journal"));

    // Known migrations missing beside the unknown one are not applied either.
    const auto older = folder / "older.sqlite";
    // Only v1 is recorded and no design table exists. Applying v2 to v4 would change the bytes
    // compared below.
    sqliteCLI(older, "CREATE TABLE qm_migrations (identifier TEXT NOT NULL PRIMARY KEY); "
                     "INSERT INTO qm_migrations VALUES ('v1_designs'), ('v9_from_the_future');");
    const std::string olderBefore = readBytes(older);
    LibraryStore partial(older);
    EXPECT_TRUE(partial.isReadOnly());
    EXPECT_EQ(partial.appliedMigrations(), (std::vector<std::string>{"v1_designs", "v9_from_the_future"}));
    EXPECT_EQ(readBytes(older), olderBefore);
}

TEST(LibraryDatabase, AnUpToDateLibraryIsWritable)
{
    TempFolder folder;
    { LibraryStore store(folder / "library.sqlite"); }
    // The second opening finds every migration already recorded and must not take that for a newer
    // library.
    LibraryStore store(folder / "library.sqlite");
    EXPECT_FALSE(store.isReadOnly());
    EXPECT_FALSE(store.readOnlyNotice());
    EXPECT_NO_THROW(store.upsert(makeRecord("h")));
}
