/*
 * Pins down the database layout that the library store creates and upgrades to. The store writes a
 * file, and the sqlite3 command line or a second raw connection then inspects it, so the checks do
 * not depend on the store's own reading code. The cases cover a new file, an upgrade from the
 * first migration, a reopening that must leave the file alone, the constraints and the cascading
 * deletes. The remaining cases check two value conversions the columns rely on: dates kept as text
 * and 64-bit hashes kept as signed integers.
 */
#include <gtest/gtest.h>

#include <SQLiteCpp/SQLiteCpp.h>

#include "Library/LibraryDate.h"
#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// A database on which only the first migration has run, made by hand with the stock CLI.
void makeVersionOneDatabase(const std::filesystem::path& file)
{
    // The migrations table lists only the first identifier, which tells the store that the others
    // are still to run. The design table ends at isMissing, without rootID and perceptualHash, and
    // the one row gives a rating and notes that the upgrade has to carry over.
    const std::string script = R"(
CREATE TABLE qm_migrations (identifier TEXT NOT NULL PRIMARY KEY);
INSERT INTO qm_migrations VALUES ('v1_designs');
CREATE TABLE design (id INTEGER PRIMARY KEY AUTOINCREMENT, bookmark BLOB NOT NULL, bookmarkIsStale BOOLEAN NOT NULL DEFAULT 0, path TEXT NOT NULL, fileName TEXT NOT NULL, contentHash TEXT NOT NULL UNIQUE, fileSize INTEGER NOT NULL, formatID TEXT NOT NULL, stitchCount INTEGER NOT NULL, colorCount INTEGER NOT NULL, widthMM DOUBLE NOT NULL, heightMM DOUBLE NOT NULL, thumbnailKey TEXT, rating INTEGER NOT NULL DEFAULT 0 CHECK (rating BETWEEN 0 AND 5), colorLabel TEXT, notes TEXT NOT NULL DEFAULT '', dateAdded DATETIME NOT NULL, dateModified DATETIME NOT NULL, lastSeenAt DATETIME NOT NULL, isMissing BOOLEAN NOT NULL DEFAULT 0);
CREATE INDEX design_formatID ON design(formatID);
CREATE INDEX design_fileName ON design(fileName);
CREATE TABLE tag (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL UNIQUE COLLATE NOCASE);
CREATE TABLE design_tag (designID INTEGER NOT NULL REFERENCES design ON DELETE CASCADE, tagID INTEGER NOT NULL REFERENCES tag ON DELETE CASCADE, PRIMARY KEY (designID, tagID));
CREATE INDEX index_design_tag_on_designID ON design_tag(designID);
CREATE INDEX index_design_tag_on_tagID ON design_tag(tagID);
INSERT INTO design (bookmark, path, fileName, contentHash, fileSize, formatID, stitchCount, colorCount, widthMM, heightMM, rating, notes, dateAdded, dateModified, lastSeenAt) VALUES (x'00', '/d/a.dst', 'a.dst', 'abc', 10, 'dst', 5, 1, 2.5, 3.5, 4, 'kept', '2024-03-05 14:07:09.250', '2024-03-05 14:07:09.250', '2024-03-05 14:07:09.250');
)";
    writeBytes(file.parent_path() / "v1.sql", script);
    const std::string command = "sqlite3 '" + file.string() + "' < '" + (file.parent_path() / "v1.sql").string() + "'";
    // A fatal assertion needs a function returning void and leaves only this helper; the calling
    // test goes on after a failure here.
    ASSERT_EQ(std::system(command.c_str()), 0);
}

} // namespace

TEST(LibrarySchema, FreshDatabaseHasEveryTableColumnIndexAndForeignKey)
{
    TempFolder folder;
    // The store opened next lives only for its own block, so the database is closed before the
    // command line reads it.
    const auto file = folder / "library.sqlite";
    { LibraryStore store(file); }

    // Sorting by rowid gives the order in which the migrations were recorded, not merely the set
    // of them.
    EXPECT_EQ(sqliteCLI(file, "SELECT identifier FROM qm_migrations ORDER BY rowid"),
              "v1_designs\nv2_watched_roots\nv3_smart_folders\nv4_duplicates\n");
    // cid|name|type|notnull|default|pk
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(design)"),
              "0|id|INTEGER|0||1\n1|bookmark|BLOB|1||0\n2|bookmarkIsStale|BOOLEAN|1|0|0\n3|path|TEXT|1||0\n"
              "4|fileName|TEXT|1||0\n5|contentHash|TEXT|1||0\n6|fileSize|INTEGER|1||0\n7|formatID|TEXT|1||0\n"
              "8|stitchCount|INTEGER|1||0\n9|colorCount|INTEGER|1||0\n10|widthMM|DOUBLE|1||0\n"
              "11|heightMM|DOUBLE|1||0\n12|thumbnailKey|TEXT|0||0\n13|rating|INTEGER|1|0|0\n"
              "14|colorLabel|TEXT|0||0\n15|notes|TEXT|1|''|0\n16|dateAdded|DATETIME|1||0\n"
              "17|dateModified|DATETIME|1||0\n18|lastSeenAt|DATETIME|1||0\n19|isMissing|BOOLEAN|1|0|0\n"
              "20|rootID|INTEGER|0||0\n21|perceptualHash|INTEGER|0||0\n");
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(watchedRoot)"),
              "0|id|INTEGER|0||1\n1|bookmark|BLOB|1||0\n2|path|TEXT|1||0\n3|displayName|TEXT|1||0\n"
              "4|isOffline|BOOLEAN|1|0|0\n5|dateAdded|DATETIME|1||0\n6|lastScanAt|DATETIME|0||0\n");
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(smartFolder)"),
              "0|id|INTEGER|0||1\n1|name|TEXT|1||0\n2|queryJSON|TEXT|1||0\n3|sortOrder|INTEGER|1|0|0\n"
              "4|dateAdded|DATETIME|1||0\n");
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(designLocation)"),
              "0|id|INTEGER|0||1\n1|designID|INTEGER|1||0\n2|path|TEXT|1||0\n3|rootID|INTEGER|0||0\n"
              "4|lastSeenAt|DATETIME|1||0\n");
    // The last field is the position in the primary key: 1 and 2 mean that the pair of designs
    // together forms the key, so one pair can be stored once.
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(ignoredDuplicate)"), "0|designA|INTEGER|1||1\n1|designB|INTEGER|1||2\n");
    EXPECT_EQ(sqliteCLI(file, "PRAGMA table_info(design_tag)"), "0|designID|INTEGER|1||1\n1|tagID|INTEGER|1||2\n");

    // seq|name|unique|origin|partial
    const std::string designIndices = sqliteCLI(file, "SELECT name, \\\"unique\\\" FROM pragma_index_list('design') ORDER BY name");
    // The automatic index comes from the UNIQUE on contentHash, hence its flag 1. The id needs no
    // index of its own, because an INTEGER PRIMARY KEY is the rowid itself.
    EXPECT_EQ(designIndices, "design_fileName|0\ndesign_formatID|0\ndesign_path|0\ndesign_rootID|0\n"
                             "sqlite_autoindex_design_1|1\n");
    EXPECT_EQ(sqliteCLI(file, "SELECT name FROM pragma_index_list('designLocation') ORDER BY name"),
              "index_designLocation_on_designID\nindex_designLocation_on_rootID\nsqlite_autoindex_designLocation_1\n");
    // Here the automatic index serves the two-column primary key; the two named ones allow a
    // lookup from either side of the link.
    EXPECT_EQ(sqliteCLI(file, "SELECT name FROM pragma_index_list('design_tag') ORDER BY name"),
              "index_design_tag_on_designID\nindex_design_tag_on_tagID\nsqlite_autoindex_design_tag_1\n");

    // id|seq|table|from|to|on_update|on_delete|match
    EXPECT_EQ(sqliteCLI(file, "SELECT \\\"table\\\", \\\"from\\\", on_update, on_delete FROM pragma_foreign_key_list('design')"),
              "watchedRoot|rootID|NO ACTION|CASCADE\n");
    // A location goes away with its design as well as with its root, so neither deletion can leave
    // a location pointing at nothing.
    EXPECT_EQ(sqliteCLI(file, "SELECT \\\"table\\\", \\\"from\\\", on_delete FROM pragma_foreign_key_list('designLocation') ORDER BY \\\"from\\\""),
              "design|designID|CASCADE\nwatchedRoot|rootID|CASCADE\n");
    EXPECT_EQ(sqliteCLI(file, "SELECT \\\"table\\\", \\\"from\\\", on_delete FROM pragma_foreign_key_list('ignoredDuplicate') ORDER BY \\\"from\\\""),
              "design|designA|CASCADE\ndesign|designB|CASCADE\n");
    EXPECT_EQ(sqliteCLI(file, "PRAGMA integrity_check"), "ok\n");
    // table_info reports neither conflict clauses nor collations, so these two checks search the
    // stored CREATE statements. With this clause, inserting a location that is already taken
    // replaces the old row instead of failing.
    EXPECT_NE(sqliteCLI(file, "SELECT sql FROM sqlite_master WHERE name = 'designLocation'").find("UNIQUE ON CONFLICT REPLACE"),
              std::string::npos);
    EXPECT_NE(sqliteCLI(file, "SELECT sql FROM sqlite_master WHERE name = 'tag'").find("COLLATE NOCASE"), std::string::npos);
}

TEST(LibrarySchema, VersionOneDatabaseUpgradesThroughEveryMigrationKeepingRows)
{
    TempFolder folder;
    const auto file = folder / "old.sqlite";
    makeVersionOneDatabase(file);
    LibraryStore store(file);
    // Compares the whole list, so a migration that was skipped, repeated or run out of order would
    // fail here.
    EXPECT_EQ(store.appliedMigrations(), LibraryStore::migrationIdentifiers());
    auto record = store.designWithContentHash("abc");
    ASSERT_TRUE(record);
    EXPECT_EQ(record->rating, 4);
    EXPECT_EQ(record->notes, "kept");
    // 2.5 has an exact binary form, so comparing the doubles directly is sound.
    EXPECT_EQ(record->widthMM, 2.5);
    EXPECT_EQ(formatLibraryDate(record->dateAdded), "2024-03-05 14:07:09.250");
    // Rows from before the later migrations hold NULL in the added columns, which is read back as
    // an empty optional and not as 0.
    EXPECT_FALSE(record->rootID);
    EXPECT_FALSE(record->perceptualHash);
    EXPECT_EQ(sqliteCLI(file, "PRAGMA integrity_check"), "ok\n");
}

TEST(LibrarySchema, ReopeningAnUpToDateDatabaseChangesNothing)
{
    TempFolder folder;
    const auto file = folder / "library.sqlite";
    {
        LibraryStore store(file);
        store.upsert(makeRecord("h1"));
    }
    // The dump holds the schema and the rows as SQL text, so a migration run twice or a date
    // rewritten on opening would make the two dumps differ.
    const std::string before = sqliteCLI(file, ".dump");
    { LibraryStore store(file); }
    EXPECT_EQ(sqliteCLI(file, ".dump"), before);
}

TEST(LibrarySchema, ConstraintsRefuseWhatTheSchemaForbids)
{
    TempFolder folder;
    const auto file = folder / "library.sqlite";
    LibraryStore store(file);
    const auto id = store.upsert(makeRecord("h1"));
    // A raw connection bypasses whatever the store does before writing, so a refusal below comes
    // from the schema itself.
    SQLite::Database db(file.string(), SQLite::OPEN_READWRITE);
    // SQLite applies this setting to each connection, and it is normally off; without it the link
    // to the absent design 999 would be accepted.
    db.exec("PRAGMA foreign_keys = ON");

    struct Case {
        std::string statement;
        bool accepted;
    };
    // The cases run in order on the same database and build on each other. The tag 'red' is the
    // first one and gets id 1, which the design_tag rows then use; the second 'Red' and the second
    // link fail only because the first ones succeeded. The design row gives a value for every
    // column that needs one, so its repeated hash 'h1' is what gets it refused.
    const std::vector<Case> cases = {
        {"UPDATE design SET rating = 6 WHERE id = " + std::to_string(id), false},
        {"UPDATE design SET rating = -1 WHERE id = " + std::to_string(id), false},
        {"UPDATE design SET rating = 5 WHERE id = " + std::to_string(id), true},
        {"UPDATE design SET rating = 0 WHERE id = " + std::to_string(id), true},
        {"INSERT INTO design (bookmark, path, fileName, contentHash, fileSize, formatID, stitchCount, colorCount, "
         "widthMM, heightMM, dateAdded, dateModified, lastSeenAt) VALUES (x'', 'p', 'f', 'h1', 1, 'dst', 1, 1, 1, 1, "
         "'x', 'x', 'x')",
         false},
        {"INSERT INTO tag (name) VALUES ('red')", true},
        {"INSERT INTO tag (name) VALUES ('Red')", false},
        {"INSERT INTO design_tag VALUES (" + std::to_string(id) + ", 1)", true},
        {"INSERT INTO design_tag VALUES (" + std::to_string(id) + ", 1)", false},
        {"INSERT INTO design_tag VALUES (999, 1)", false},
    };
    for (const auto& c : cases) {
        // A refused statement throws and changes nothing, so the next case starts from the state
        // the accepted ones have left.
        bool accepted = true;
        try {
            db.exec(c.statement);
        } catch (const SQLite::Exception&) {
            accepted = false;
        }
        EXPECT_EQ(accepted, c.accepted) << c.statement;
    }
    // The collation belongs to the column, so it governs this comparison as well as uniqueness.
    // The row keeps the spelling it was first given.
    SQLite::Statement lookup(db, "SELECT name FROM tag WHERE name = 'RED'");
    ASSERT_TRUE(lookup.executeStep());
    EXPECT_EQ(lookup.getColumn(0).getString(), "red");
}

TEST(LibrarySchema, DeletingARootCascadesToItsDesignsLinksLocationsAndPairsButNotTags)
{
    LibraryStore store;
    const auto root = store.addRoot({1}, "/r", "r");
    auto a = makeRecord("a", "a.dst");
    a.rootID = root;
    auto b = makeRecord("b", "b.dst");
    b.rootID = root;
    const auto idA = store.upsert(a);
    const auto idB = store.upsert(b);
    store.addTag("kept", {idA});
    store.recordLocation(idA, "/r/a.dst", root, Date::now());
    store.ignoreDuplicate(idA, idB);
    // Only the root is removed by name; the designs, and through them their links, locations and
    // ignored pairs, have to follow by cascade.
    store.removeRoot(root);
    EXPECT_FALSE(store.design(idA));
    EXPECT_TRUE(store.locations(idA).empty());
    EXPECT_TRUE(store.ignoredDuplicates().empty());
    ASSERT_EQ(store.tagCounts().size(), 1u);
    // The tag survives with a count of 0, since the cascade reaches the link between design and
    // tag but not the tag.
    EXPECT_EQ(store.tagCounts()[0], (LibraryStore::TagCount{"kept", 0}));
}

TEST(LibraryDate, TextFormRoundTripsToTheMillisecond)
{
    EXPECT_EQ(formatLibraryDate(Date{0}), "1970-01-01 00:00:00.000");
    EXPECT_EQ(formatLibraryDate(Date{1'709'647'629'250}), "2024-03-05 14:07:09.250");
    // Times before 1970 must round down, not towards zero: -1 ms is second -1 plus 999 ms, which
    // gives 23:59:59.999 of the day before.
    EXPECT_EQ(formatLibraryDate(Date{-1}), "1969-12-31 23:59:59.999");
    EXPECT_EQ(parseLibraryDate("2024-03-05 14:07:09.250"), Date{1'709'647'629'250});
    // Digits beyond the millisecond are cut off and not rounded: .250999 stays 250 and does not
    // become 251.
    EXPECT_EQ(parseLibraryDate("2024-03-05 14:07:09.250999"), Date{1'709'647'629'250});
    EXPECT_EQ(parseLibraryDate("2024-03-05 14:07:09"), Date{1'709'647'629'000});
    // The time of day is required, while the fraction may be left out and then counts as zero.
    EXPECT_FALSE(parseLibraryDate("2024-03-05"));
    EXPECT_FALSE(parseLibraryDate("garbage"));
    // Besides zero and one, the values are the leap day 2000-02-29 and the last millisecond of
    // 2099.
    for (std::int64_t ms : {0LL, 1LL, 951'782'400'000LL, 4'102'444'799'999LL})
        EXPECT_EQ(parseLibraryDate(formatLibraryDate(Date{ms})), Date{ms});
}

TEST(LibrarySchema, PerceptualHashWithTheTopBitKeepsItsBits)
{
    TempFolder folder;
    const auto file = folder / "library.sqlite";
    LibraryStore store(file);
    const auto id = store.upsert(makeRecord("h"));
    // SQLite integers are signed. With the top bit set the value is stored as -2^63 + 1, the
    // negative number expected below, and reading has to turn the same bits back into the unsigned
    // hash.
    const std::uint64_t hash = 0x8000'0000'0000'0001ULL;
    store.setPerceptualHash(id, hash);
    EXPECT_EQ(sqliteCLI(file, "SELECT perceptualHash FROM design"), "-9223372036854775807\n");
    ASSERT_EQ(store.perceptualHashes(true).size(), 1u);
    EXPECT_EQ(store.perceptualHashes(true)[0].second, hash);
}
