/*
 * Exercises what a user adds to the library on top of the indexed facts: ratings, colour labels,
 * notes and saved searches. Most tests write through the store and read the record back, since the
 * stored value can differ from the one passed in. Smart folders get their order from the store
 * when they are new and from the caller when they are updated. The last test opens the store on a
 * file, so that the stored text can be inspected and damaged from outside.
 */
#include <gtest/gtest.h>

#include "Library/ColorLabel.h"
#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

TEST(LibraryAnnotations, RatingsClampAndBatchesSkipAbsentIds)
{
    LibraryStore store;
    const auto a = store.upsert(makeRecord("a"));
    const auto b = store.upsert(makeRecord("b"));
    // Each pair is a given and a stored value: 7 is lowered to 5, -2 is raised to 0, and 3 lies
    // within the range and stays.
    for (auto [given, stored] : std::vector<std::pair<std::int64_t, std::int64_t>>{{7, 5}, {-2, 0}, {3, 3}}) {
        store.setRating(a, given);
        EXPECT_EQ(store.design(a)->rating, stored);
    }
    // The unknown id stands between two real ones, so b shows that the batch continues past it.
    // The form for a single id throws instead, because there the caller meant exactly that design.
    store.setRating(std::vector<std::int64_t>{a, 999, b}, 9);
    EXPECT_EQ(store.design(a)->rating, 5);
    EXPECT_EQ(store.design(b)->rating, 5);
    EXPECT_THROW(store.setRating(999, 1), LibraryStore::Error);
    EXPECT_NO_THROW(store.setRating(std::vector<std::int64_t>{}, 1));
    EXPECT_NO_THROW(store.setColorLabel(std::vector<std::int64_t>{}, "red"));
}

TEST(LibraryAnnotations, LabelsNotesMissingAndFileFacts)
{
    LibraryStore store;
    const auto id = store.upsert(makeRecord("a", "orig.dst"));
    // A copy of the record, taken before the changes, so that untouched fields can be compared at
    // the end.
    const auto before = *store.design(id);
    store.setColorLabel(id, "teal");
    EXPECT_EQ(store.design(id)->colorLabel, "teal");
    // The store accepts and filters by label text that is not among the known colours, so code
    // that reads a label must be ready for a failed conversion.
    EXPECT_FALSE(ColorLabels::fromRawValue("teal"));
    LibraryQuery query;
    query.colorLabel = "teal";
    EXPECT_EQ(store.count(query), 1);
    store.setColorLabel(id, std::nullopt);
    EXPECT_FALSE(store.design(id)->colorLabel);

    store.setNotes(id, "  spaced  ");
    EXPECT_EQ(store.design(id)->notes, "  spaced  ");
    // Marking a design as missing leaves the date it was last seen alone; markSeen sets that date
    // and clears the mark in one step.
    store.setMissing(id, true);
    EXPECT_TRUE(store.design(id)->isMissing);
    EXPECT_EQ(store.design(id)->lastSeenAt, before.lastSeenAt);
    store.markSeen(id, Date{42});
    EXPECT_FALSE(store.design(id)->isMissing);
    EXPECT_EQ(store.design(id)->lastSeenAt, Date{42});

    store.setColorLabel(std::vector<std::int64_t>{id}, "green");
    // Bookmark, stale flag and path are replaced together. The file name stays orig.dst although
    // the new path ends in place.dst, so it is not derived from the path here.
    store.updateFile(id, {7, 7}, true, "/new/place.dst");
    const auto after = *store.design(id);
    EXPECT_EQ(after.bookmark, (std::vector<std::uint8_t>{7, 7}));
    EXPECT_TRUE(after.bookmarkIsStale);
    EXPECT_EQ(after.path, "/new/place.dst");
    EXPECT_EQ(after.fileName, "orig.dst");
    EXPECT_EQ(after.colorLabel, "green");
    EXPECT_EQ(after.dateModified, before.dateModified);
    EXPECT_EQ(after.dateAdded, before.dateAdded);
}

TEST(ColorLabel, CasesRawValuesNamesAndColours)
{
    std::vector<std::string> raw;
    for (auto label : ColorLabels::allCases())
        raw.emplace_back(ColorLabels::rawValue(label));
    // The order counts as well as the spelling, because the vectors are compared element by
    // element.
    EXPECT_EQ(raw, (std::vector<std::string>{"red", "orange", "yellow", "green", "blue", "purple", "gray"}));
    EXPECT_EQ(ColorLabels::displayName(ColorLabel::purple), "Purple");
    EXPECT_EQ(ColorLabels::fromRawValue("gray"), ColorLabel::gray);
    // Conversion from text is exact: neither another spelling nor a capital letter is accepted.
    EXPECT_FALSE(ColorLabels::fromRawValue("grey"));
    EXPECT_FALSE(ColorLabels::fromRawValue("Red"));
    EXPECT_EQ(ColorLabels::rgb(ColorLabel::blue), (std::array<double, 3>{0.25, 0.6, 1.0}));
}

TEST(SmartFolders, NewFoldersTakeTheNextPlaceAndListInOrder)
{
    LibraryStore store;
    // No id marks the folder as new, and its place of 99 is then ignored: the three folders get 0,
    // 1 and 2.
    SmartFolder folder(std::nullopt, "one", LibraryQuery(), 99, Date{1});
    const auto a = store.addSmartFolder(folder);
    folder.name = "two";
    const auto b = store.addSmartFolder(folder);
    folder.name = "three";
    const auto c = store.addSmartFolder(folder);
    auto listed = store.smartFolders();
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].sortOrder, 0);
    EXPECT_EQ(listed[2].sortOrder, 2);
    EXPECT_EQ(listed[1].name, "two");

    store.deleteSmartFolder(b);
    folder.name = "four";
    EXPECT_EQ(store.smartFolders().size(), 2u);
    const auto d = store.addSmartFolder(folder);
    // Places 0 and 2 are left after the deletion. The new folder takes 3, one above the highest;
    // using the number of folders would give 2 and clash with the last one.
    EXPECT_EQ(store.smartFolders().back().sortOrder, 3);
    store.deleteSmartFolder(d);
    // Deleting an id that does not exist is no error.
    store.deleteSmartFolder(12345);

    // An update keeps the id and stores the caller's place.
    auto updated = store.smartFolders()[0];
    // This puts the first folder at 2, the place the last one already has, to show how ties are
    // ordered.
    updated.sortOrder = 2;
    updated.name = "renamed";
    EXPECT_EQ(store.addSmartFolder(updated), a);
    listed = store.smartFolders();
    EXPECT_EQ(listed[0].id, a); // equal places: ascending id
    EXPECT_EQ(listed[1].id, c);
    store.deleteSmartFolder(a);
    // An update whose row is gone throws and does not insert the folder again, so a folder deleted
    // elsewhere cannot return through a stale copy.
    EXPECT_THROW(store.addSmartFolder(updated), LibraryStore::Error);
    EXPECT_EQ(store.smartFolders().size(), 1u);
}

TEST(SmartFolders, QueriesRoundTripAndDamagedOnesShowNothing)
{
    TempFolder folder;
    const auto file = folder / "lib.sqlite";
    LibraryStore store(file);
    store.upsert(makeRecord("a"));
    LibraryQuery query;
    query.text = "rose";
    query.includeMissing = true;
    store.addSmartFolder(SmartFolder(std::nullopt, "roses", query, 0, Date{1000}));
    // The stored text is compared exactly: keys in alphabetical order, fields without a value left
    // out. The closing line break comes from the command line tool.
    EXPECT_EQ(sqliteCLI(file, "SELECT queryJSON FROM smartFolder"),
              "{\"formats\":[],\"includeMissing\":true,\"tags\":[],\"text\":\"rose\"}\n");
    store.addSmartFolder(SmartFolder(std::nullopt, "broken", LibraryQuery(), 0, Date{2000}));
    sqliteCLI(file, "UPDATE smartFolder SET queryJSON = 'not json' WHERE name = 'broken'");

    const auto folders = store.smartFolders();
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[0].query, query);
    EXPECT_FALSE(folders[0].isDamaged);
    EXPECT_EQ(folders[1].name, "broken");
    EXPECT_TRUE(folders[1].isDamaged);
    // The fallback is a default query, which by itself would match designs. The damage flag is
    // what tells this folder from one that was saved without conditions.
    EXPECT_EQ(folders[1].query, LibraryQuery());
    EXPECT_EQ(folders[1].dateAdded, Date{2000});
    // The whole library must not show through a damaged folder.
    EXPECT_TRUE(store.designs(folders[1], LibraryStore::SortField::name, true).empty());

    const SmartFolder roundTrip = SmartFolder::fromJson(folders[0].toJson());
    EXPECT_EQ(roundTrip, folders[0]);
}
