/*
 * Checks how the library store writes designs and answers queries about them. The first cases
 * cover upsert, which finds an existing row by its content hash and merges the incoming record
 * into it, along with deletion, sorting and opening files. The later ones concern rows the store
 * keeps in memory between queries: the answers have to follow writes from the same store, from a
 * second connection and from another program. The last two compare lists put together from such
 * rows, or read in one pass, with lists sorted by the database, for a range of queries and sort
 * orders.
 */
#include <functional>

#include <gtest/gtest.h>

#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

TEST(LibraryStore, UpsertInsertsWithANewIdIgnoringTheCallersId)
{
    LibraryStore store;
    const auto first = store.upsert(makeRecord("h1"));
    auto other = makeRecord("h2");
    // If the id were taken over, this record would overwrite the first design; a new row shows
    // that content alone decides which design is meant.
    other.id = first;
    const auto second = store.upsert(other);
    EXPECT_NE(second, first);
    EXPECT_EQ(store.design(first)->contentHash, "h1");
    EXPECT_EQ(store.design(second)->contentHash, "h2");
}

TEST(LibraryStore, UpsertOfKnownContentKeepsTheUsersFieldsAndTakesTheFilesFacts)
{
    LibraryStore store;
    const auto root = store.addRoot({9}, "/r", "r");
    auto original = makeRecord("h1", "old.dst");
    original.rootID = root;
    original.perceptualHash = 42;
    const auto id = store.upsert(original);
    store.setRating(id, 4);
    store.setColorLabel(id, "red");
    store.setNotes(id, "my notes");
    store.setMissing(id, true);

    auto again = makeRecord("h1", "new.dst");
    again.thumbnailKey.reset();
    // An earlier date than the stored one, to show that the day a design joined the library is not
    // changed by seeing its file again.
    again.dateAdded = Date{1};
    again.stitchCount = 77;
    // Equal content means the same design, so the new file name updates this row and does not
    // create another.
    EXPECT_EQ(store.upsert(again), id);
    const auto stored = *store.design(id);
    EXPECT_EQ(stored.rating, 4);
    EXPECT_EQ(stored.colorLabel, "red");
    EXPECT_EQ(stored.notes, "my notes");
    EXPECT_EQ(stored.dateAdded, original.dateAdded);
    // An upsert reports a file that was just found, so it also clears the missing mark set above.
    EXPECT_FALSE(stored.isMissing);
    EXPECT_EQ(stored.fileName, "new.dst");
    EXPECT_EQ(stored.stitchCount, 77);
    EXPECT_FALSE(stored.thumbnailKey); // an incoming record without a key clears it
    EXPECT_EQ(stored.rootID, root);    // kept: the incoming record has none
    // Like the root, a hash computed earlier outlives an upsert of the same content.
    EXPECT_EQ(stored.perceptualHash, 42);
}

TEST(LibraryStore, BatchUpsertSharesIdsOfEqualContentAndIsAllOrNothing)
{
    LibraryStore store;
    EXPECT_TRUE(store.upsert(std::vector<DesignRecord>{}).empty());
    // Two records with one hash in the same batch: the second updates the row the first has just
    // inserted, so both ids are equal and the later file name stays.
    const auto ids = store.upsert(std::vector<DesignRecord>{makeRecord("h", "a.dst"), makeRecord("h", "b.dst")});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(store.design(ids[0])->fileName, "b.dst");

    auto bad = makeRecord("x");
    bad.rating = 9; // breaks the check constraint
    // The valid record comes first, so it is already written when the second one fails. Its
    // absence afterwards shows that the whole batch is rolled back.
    EXPECT_THROW(store.upsert(std::vector<DesignRecord>{makeRecord("y"), bad}), std::exception);
    EXPECT_FALSE(store.designWithContentHash("y"));
    EXPECT_EQ(store.designs(LibraryStore::SortField::name, true).size(), 1u);
}

TEST(LibraryStore, ARecordWithoutBookmarkIsStoredWithAnEmptyOne)
{
    LibraryStore store;
    auto record = makeRecord("no-bookmark");
    // The bookmark column is NOT NULL, and SQLite stores a blob bound from a null pointer as NULL.
    // An empty vector may have such a pointer, so it has to reach the database as a blob of length
    // zero.
    record.bookmark.clear();
    const auto ids = store.upsert(std::vector<DesignRecord>{record});
    ASSERT_EQ(ids.size(), 1u);
    EXPECT_TRUE(store.design(ids[0])->bookmark.empty());
}

TEST(LibraryStore, ContentHashLookupIsExact)
{
    LibraryStore store;
    store.upsert(makeRecord("abcdef"));
    EXPECT_TRUE(store.designWithContentHash("abcdef"));
    // Unlike tag names, hashes are compared with regard to case.
    EXPECT_FALSE(store.designWithContentHash("ABCDEF"));
}

TEST(LibraryStore, ListsSortByTheFieldsColumnInBinaryOrder)
{
    LibraryStore store;
    auto zebra = makeRecord("1", "Zebra.dst");
    zebra.dateAdded = Date{10};
    auto apple = makeRecord("2", "apple.dst");
    apple.dateAdded = Date{20};
    store.upsert(zebra);
    store.upsert(apple);
    auto names = [](const std::vector<DesignRecord>& records) {
        std::vector<std::string> out;
        for (const auto& r : records)
            out.push_back(r.fileName);
        return out;
    };
    // Bytes decide in this overload: 'Z' is 0x5A and 'a' is 0x61, so Zebra comes first. The lists
    // made from a LibraryQuery further down sort names without regard to case.
    EXPECT_EQ(names(store.designs(LibraryStore::SortField::name, true)),
              (std::vector<std::string>{"Zebra.dst", "apple.dst"}));
    EXPECT_EQ(names(store.designs(LibraryStore::SortField::name, false)),
              (std::vector<std::string>{"apple.dst", "Zebra.dst"}));
    EXPECT_EQ(names(store.designs(LibraryStore::SortField::dateAdded, false)),
              (std::vector<std::string>{"apple.dst", "Zebra.dst"}));
}

TEST(LibraryStore, DeleteRemovesLinksAndLocationsButNotTagsAndIgnoresAbsentIds)
{
    LibraryStore store;
    const auto id = store.upsert(makeRecord("h"));
    store.addTag("t", {id});
    store.recordLocation(id, "/a", std::nullopt, Date::now());
    // Deleting an id that does not exist does nothing and must not throw.
    store.deleteDesign(12345);
    store.deleteDesign(id);
    EXPECT_FALSE(store.design(id));
    EXPECT_TRUE(store.locations(id).empty());
    EXPECT_EQ(store.allTags(), std::vector<std::string>{"t"});
}

TEST(LibraryStore, InMemoryStoresAreSeparateAndFileStoresPersist)
{
    LibraryStore one;
    LibraryStore two;
    one.upsert(makeRecord("h"));
    EXPECT_TRUE(two.designs(LibraryStore::SortField::name, true).empty());

    TempFolder folder;
    {
        LibraryStore store(folder / "lib.sqlite");
        store.upsert(makeRecord("kept"));
    }
    LibraryStore reopened(folder / "lib.sqlite");
    EXPECT_TRUE(reopened.designWithContentHash("kept"));
    // The constructor creates the file but not its folder; creating the folder is left to
    // openDefault.
    EXPECT_THROW(LibraryStore(folder / "no-such-folder" / "lib.sqlite"), std::exception);
}

TEST(LibraryStore, OpenDefaultCreatesTheFolder)
{
    TempFolder folder;
    const char* previous = std::getenv("XDG_DATA_HOME");
    // Copied at once, because the pointer from getenv may no longer be valid after setenv.
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
    // The variable is read at the time of the call, so the change made just above already counts.
    EXPECT_EQ(LibraryStore::defaultDatabaseURL(), folder.path / "Quillmarsh" / "library.sqlite");
    auto store = LibraryStore::openDefault();
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Quillmarsh" / "library.sqlite"));
    // A variable that was not set is removed again, since an empty value is not the same as none
    // for the tests that follow.
    if (previous)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Three designs in a library file, with a second connection open on it.
struct TwoConnections {
    // Declared before the two stores, so it is destroyed after them and both connections are
    // closed before the folder goes away.
    TempFolder folder;
    std::filesystem::path file = folder / "lib.sqlite";
    LibraryStore store{file};
    LibraryStore other{file};
    // The same text serves as content hash and file name, so the tests can look up a row's id by
    // its file name.
    TwoConnections()
    {
        for (const char* name : {"rose.dst", "rosa.pes", "tulip.dst"})
            store.upsert(makeRecord(name, name));
    }
};

// Query results follow every change: writes through the store, through another connection
// and from another program, and rows read under one query appear unchanged under the next.
TEST(LibraryStore, QueryResultsFollowEveryChangeOfTheRows)
{
    TwoConnections library;
    const auto& file = library.file;
    auto& store = library.store;
    auto& other = library.other;
    auto listed = [&](const std::string& text) {
        LibraryQuery query;
        query.text = text;
        return store.designs(query, LibraryStore::SortField::name, true);
    };
    // Reduces the rows to name and rating, which shows both a wrong order and a stale value in one
    // comparison.
    auto ratings = [&](const std::string& text) {
        std::vector<std::pair<std::string, std::int64_t>> out;
        for (const auto& record : listed(text))
            out.emplace_back(record.fileName, record.rating);
        return out;
    };
    using Rows = std::vector<std::pair<std::string, std::int64_t>>;
    ASSERT_EQ(ratings("ros"), (Rows{{"rosa.pes", 0}, {"rose.dst", 0}}));
    // Narrowed, then widened over rows partly read before: the same rows a fresh read gives.
    EXPECT_EQ(listed(""), LibraryStore(file).designs(LibraryQuery(), LibraryStore::SortField::name, true));

    // The id is copied out of a temporary record, so it stays usable after that record and even
    // the row are gone.
    const auto rose = *store.designWithContentHash("rose.dst")->id;
    const auto rosa = *store.designWithContentHash("rosa.pes")->id;
    store.setRating(rose, 4);
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 0}, {"rose.dst", 4}}));
    // This write does not pass through the first store, which therefore has to notice by itself
    // that its rows in memory are out of date.
    other.setRating(rosa, 2);
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 2}, {"rose.dst", 4}}));
    sqliteCLI(file, "UPDATE design SET rating = 5 WHERE fileName = 'tulip.dst'");
    EXPECT_EQ(ratings(""), (Rows{{"rosa.pes", 2}, {"rose.dst", 4}, {"tulip.dst", 5}}));
    EXPECT_EQ(store.count(LibraryQuery()), 3);
    other.deleteDesign(rose);
    // A deletion elsewhere has to remove the row from lists the first store has already handed out
    // rows for.
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 2}}));
    EXPECT_EQ(store.count(LibraryQuery()), 2);
}

// A list read once is handed out again (the same shared list) while the rows are unchanged,
// and never changes afterwards: each write makes the next answer a new list.
TEST(LibraryStore, SharedListsAreHandedOutAgainOnlyWhileTheRowsAreUnchanged)
{
    TwoConnections library;
    const auto& file = library.file;
    auto& store = library.store;
    auto& other = library.other;
    auto list = [&](const std::string& text, bool ascending = true) {
        LibraryQuery query;
        query.text = text;
        return store.designList(query, LibraryStore::SortField::name, ascending);
    };
    // Comparing two of these lists asks whether they are the same list, not whether their rows are
    // equal, so holding on to this one lets the checks below recognise it.
    const auto all = list("");
    ASSERT_EQ(all->size(), 3u);
    const auto ros = list("ros");
    ASSERT_EQ(ros->size(), 2u);
    EXPECT_EQ(list("ro"), ros);           // the same rows: the same list
    EXPECT_EQ(list("tulip")->size(), 1u); // narrowed further
    // The letter s occurs in all three names, in tulip.dst through its extension, so this text
    // matches every row.
    EXPECT_EQ(list("s"), all);            // back to every row: the longest list is kept
    EXPECT_NE(list("", false), all);      // another order is another list
    EXPECT_EQ(list("", false)->front().fileName, "tulip.dst");

    const auto rose = *store.designWithContentHash("rose.dst")->id;
    auto ratingOf = [&](const LibraryStore::DesignList& designs, std::int64_t id) {
        for (const auto& record : *designs)
            if (record.id == id)
                return record.rating;
        // Ratings run from 0 to 5, so -1 cannot be mistaken for one. The cast gives both returns
        // one type, which a lambda without a declared return type needs.
        return std::int64_t(-1);
    };
    struct Write {
        const char* name;
        std::function<void()> write;
        std::int64_t rating;
    };
    // The rating goes from 0 to 4, 2 and 5. Each write differs from the value before it, so a
    // stale list cannot pass by chance.
    const std::vector<Write> writes = {
        {"this store", [&] { store.setRating(rose, 4); }, 4},
        {"another connection", [&] { other.setRating(rose, 2); }, 2},
        {"another program", [&] { sqliteCLI(file, "UPDATE design SET rating = 5 WHERE fileName = 'rose.dst'"); }, 5},
    };
    for (const auto& w : writes) {
        // Still held while the write happens; this is what allows the check that a list in use is
        // replaced and not altered.
        const auto before = list("");
        const auto beforeRating = ratingOf(before, rose);
        w.write();
        const auto after = list("");
        EXPECT_NE(after, before) << w.name;
        EXPECT_EQ(ratingOf(after, rose), w.rating) << w.name;
        EXPECT_EQ(ratingOf(before, rose), beforeRating) << w.name; // a list handed out never changes
        // Sharing has to work again after the change: both texts match the same two rows and so
        // give one list.
        EXPECT_EQ(list("ro"), list("ros")) << w.name;
    }
    // A row another connection adds takes its place in the order.
    auto added = makeRecord("rosalind.vp3", "Rosalind.vp3");
    other.upsert(added);
    std::vector<std::string> names;
    for (const auto& record : *list("ros"))
        names.push_back(record.fileName);
    // Without regard to case, "rosa." sorts before "rosal" and that before "rose". In byte order
    // the capital R would have put Rosalind first.
    EXPECT_EQ(names, (std::vector<std::string>{"rosa.pes", "Rosalind.vp3", "rose.dst"}));
}

// Once rows are in memory a query only selects, and the matching rows are placed in the order
// the database sorted all rows in: the lists equal those a fresh store reads sorted.
TEST(LibraryStore, ListsFromRowsInMemoryKeepTheOrderOfTheDatabase)
{
    TempFolder folder;
    const auto file = folder / "lib.sqlite";
    LibraryStore store(file);
    // Names that differ only in case, such as Rose.dst and rose.dst, tie when case is ignored, and
    // they are stored apart from each other.
    const char* names[] = {"Rose.dst", "rose.pes", "ROSA.jef", "tulip.dst", "Tulip.exp", "aster.dst", "Zinnia.pes",
                           "rose.dst",  "daisy.vp3", "Daisy.dst", "lily.pes", "iris.dst"};
    std::vector<std::int64_t> ids;
    // The remainders give few distinct values, for instance three ratings over twelve rows, so
    // that every sort field has ties to settle.
    for (std::int64_t i = 0; i < 12; ++i) {
        auto record = makeRecord("h" + std::to_string(i), names[i]);
        record.formatID = record.fileName.substr(record.fileName.rfind('.') + 1);
        record.rating = i % 3;
        record.stitchCount = 1000 + (i % 4) * 10;
        record.dateAdded = Date{1'700'000'000'000 + (i % 5) * 1000};
        record.dateModified = Date{1'700'000'000'000 - (i % 2) * 1000};
        ids.push_back(store.upsert(record));
    }
    // Rows 3, 4 and 8 are tulip.dst, Tulip.exp and daisy.vp3. None of these names contains "spr",
    // so the text query of that name depends on the tag.
    store.addTag("spring", {ids[3], ids[4], ids[8]});
    // Row 11 is iris.dst, which contains "rose" in its notes only.
    store.setNotes(ids[11], "a rose in the notes");
    // Row 7 is rose.dst with rating 1, so it fits the format and rating queries below; whether
    // they list it depends on includeMissing.
    store.setMissing(ids[7], true);

    LibraryQuery empty;
    LibraryQuery rose;
    rose.text = "ROSE";
    LibraryQuery spring;
    spring.text = "spr";
    LibraryQuery tagged;
    // Spelled with a capital, unlike the stored tag, so both ways of selecting have to treat the
    // case of tags alike.
    tagged.tags = {"Spring"};
    LibraryQuery formats;
    formats.formats = {"dst", "pes"};
    formats.includeMissing = true;
    LibraryQuery rated;
    rated.minRating = 1;
    rated.includeMissing = true;
    const std::vector<LibraryQuery> queries = {empty, rose, spring, tagged, formats, rated};
    using Sort = LibraryStore::SortField;
    store.designs(empty, Sort::name, true); // rows in memory from here on
    // Five fields, two directions and six queries make 60 comparisons. The expected list comes
    // from a store opened just for it, which has no rows in memory yet.
    for (auto field : {Sort::name, Sort::dateAdded, Sort::dateModified, Sort::rating, Sort::stitchCount})
        for (bool ascending : {true, false})
            for (std::size_t q = 0; q < queries.size(); ++q)
                EXPECT_EQ(store.designs(queries[q], field, ascending),
                          LibraryStore(file).designs(queries[q], field, ascending))
                    << "query " << q << " sort " << static_cast<int>(field) << (ascending ? " ascending" : " descending");
}

// A first list, and a list of mostly rows not yet in memory, are read in one unsorted pass and
// put in the order of the sorted ids: they equal the rows as the database sorts them itself.
TEST(LibraryStore, ListsReadInOnePassHaveTheOrderTheDatabaseSortsIn)
{
    TempFolder folder;
    const auto file = folder / "lib.sqlite";
    const char* names[] = {"Rose", "rose", "ROSA", "tulip", "Tulip", "aster", "Zinnia", "daisy", "Daisy", "lily"};
    const char* formats[] = {"dst", "pes", "jef"};
    std::vector<DesignRecord> records;
    // Since 7 and 10 share no factor, the names run through all ten, and a name with its format
    // comes back every 30 rows. Ratings likewise take all values from 0 to 5.
    for (std::int64_t i = 0; i < 2000; ++i) {
        // Equal names, ratings and dates in rows far apart: the ties are broken by id.
        auto record = makeRecord("h" + std::to_string(i), std::string(names[(i * 7) % 10]) + "." + formats[i % 3]);
        record.formatID = formats[i % 3];
        record.rating = (i * 5) % 6;
        record.stitchCount = 1000 + (i % 7) * 10;
        record.dateAdded = Date{1'700'000'000'000 - (i % 11) * 1000};
        record.dateModified = Date{1'700'000'000'000 + (i % 4) * 1000};
        records.push_back(record);
    }
    // One batch writes the 2000 rows, and the temporary store is closed at the end of the
    // statement.
    LibraryStore(file).upsert(records);

    // Gives the expected list by letting SQLite select and sort in a single statement. It shares
    // the condition and the order clause with the store, so a difference from the store's list
    // comes from how the store reads and arranges the rows.
    auto sortedByTheDatabase = [&](const LibraryQuery& query, LibraryStore::SortField field, bool ascending) {
        SQLite::Database db(file.string(), SQLite::OPEN_READONLY);
        const auto clause = query.sqlClause();
        SQLite::Statement select(db, "SELECT d.* FROM design d WHERE " + clause.first + " ORDER BY " +
                                         LibraryStore::orderClause(field, ascending));
        // The condition holds placeholders, and their values come separately as the second part of
        // the pair.
        bindAll(select, clause.second);
        std::vector<DesignRecord> rows;
        while (select.executeStep())
            rows.push_back(designRecordFromRow(select));
        return rows;
    };
    LibraryQuery all;
    LibraryQuery text;
    text.text = "ros";
    LibraryQuery pesAndJef;
    pesAndJef.formats = {"pes", "jef"};
    LibraryQuery rated;
    rated.minRating = 2;
    LibraryQuery few;
    // Fits the name Zinnia.dst, which belongs to row 18 and every 30th row after it: 67 of the
    // 2000.
    few.text = "zinnia.dst";
    using Sort = LibraryStore::SortField;
    for (auto field : {Sort::name, Sort::dateAdded, Sort::dateModified, Sort::rating, Sort::stitchCount})
        for (bool ascending : {true, false})
            for (const auto& query : {all, text, pesAndJef, rated}) {
                const auto expected = sortedByTheDatabase(query, field, ascending);
                // A list no longer than a chunk would not put the one-pass reading to the test.
                // The shortest here is "ros", which fits the names of 600 rows.
                ASSERT_GT(expected.size(), LibraryStore::chunkSize);
                EXPECT_EQ(LibraryStore(file).designs(query, field, ascending), expected)
                    << "first list, sort " << static_cast<int>(field) << (ascending ? " ascending" : " descending");
                // A store of its own for each round, so that only the few rows read next are in
                // memory. The long list then has to combine those with rows it still has to read.
                LibraryStore store(file);
                ASSERT_FALSE(store.designs(few, field, ascending).empty());
                EXPECT_EQ(store.designs(query, field, ascending), expected)
                    << "after a few rows, sort " << static_cast<int>(field) << (ascending ? " ascending" : " descending");
            }
}
