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
    again.dateAdded = Date{1};
    again.stitchCount = 77;
    EXPECT_EQ(store.upsert(again), id);
    const auto stored = *store.design(id);
    EXPECT_EQ(stored.rating, 4);
    EXPECT_EQ(stored.colorLabel, "red");
    EXPECT_EQ(stored.notes, "my notes");
    EXPECT_EQ(stored.dateAdded, original.dateAdded);
    EXPECT_FALSE(stored.isMissing);
    EXPECT_EQ(stored.fileName, "new.dst");
    EXPECT_EQ(stored.stitchCount, 77);
    EXPECT_FALSE(stored.thumbnailKey); // an incoming record without a key clears it
    EXPECT_EQ(stored.rootID, root);    // kept: the incoming record has none
    EXPECT_EQ(stored.perceptualHash, 42);
}

TEST(LibraryStore, BatchUpsertSharesIdsOfEqualContentAndIsAllOrNothing)
{
    LibraryStore store;
    EXPECT_TRUE(store.upsert(std::vector<DesignRecord>{}).empty());
    const auto ids = store.upsert(std::vector<DesignRecord>{makeRecord("h", "a.dst"), makeRecord("h", "b.dst")});
    ASSERT_EQ(ids.size(), 2u);
    EXPECT_EQ(ids[0], ids[1]);
    EXPECT_EQ(store.design(ids[0])->fileName, "b.dst");

    auto bad = makeRecord("x");
    bad.rating = 9; // breaks the check constraint
    EXPECT_THROW(store.upsert(std::vector<DesignRecord>{makeRecord("y"), bad}), std::exception);
    EXPECT_FALSE(store.designWithContentHash("y"));
    EXPECT_EQ(store.designs(LibraryStore::SortField::name, true).size(), 1u);
}

TEST(LibraryStore, ARecordWithoutBookmarkIsStoredWithAnEmptyOne)
{
    LibraryStore store;
    auto record = makeRecord("no-bookmark");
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
    EXPECT_THROW(LibraryStore(folder / "no-such-folder" / "lib.sqlite"), std::exception);
}

TEST(LibraryStore, OpenDefaultCreatesTheFolder)
{
    TempFolder folder;
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string saved = previous ? previous : "";
    ::setenv("XDG_DATA_HOME", folder.path.c_str(), 1);
    EXPECT_EQ(LibraryStore::defaultDatabaseURL(), folder.path / "Quillmarsh" / "library.sqlite");
    auto store = LibraryStore::openDefault();
    EXPECT_TRUE(std::filesystem::exists(folder.path / "Quillmarsh" / "library.sqlite"));
    if (previous)
        ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

// Query results follow every change: writes through the store, through another connection
// and from another program, and rows read under one query appear unchanged under the next.
TEST(LibraryStore, QueryResultsFollowEveryChangeOfTheRows)
{
    TempFolder folder;
    const auto file = folder / "lib.sqlite";
    LibraryStore store(file);
    LibraryStore other(file);
    for (const char* name : {"rose.dst", "rosa.pes", "tulip.dst"})
        store.upsert(makeRecord(name, name));
    auto listed = [&](const std::string& text) {
        LibraryQuery query;
        query.text = text;
        return store.designs(query, LibraryStore::SortField::name, true);
    };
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

    const auto rose = *store.designWithContentHash("rose.dst")->id;
    const auto rosa = *store.designWithContentHash("rosa.pes")->id;
    store.setRating(rose, 4);
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 0}, {"rose.dst", 4}}));
    other.setRating(rosa, 2);
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 2}, {"rose.dst", 4}}));
    sqliteCLI(file, "UPDATE design SET rating = 5 WHERE fileName = 'tulip.dst'");
    EXPECT_EQ(ratings(""), (Rows{{"rosa.pes", 2}, {"rose.dst", 4}, {"tulip.dst", 5}}));
    EXPECT_EQ(store.count(LibraryQuery()), 3);
    other.deleteDesign(rose);
    EXPECT_EQ(ratings("ros"), (Rows{{"rosa.pes", 2}}));
    EXPECT_EQ(store.count(LibraryQuery()), 2);
}
