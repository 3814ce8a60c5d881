/*
 * Exercises the tag functions of LibraryStore on a store built fresh in each test. Records are
 * upserted first because tags hang on the returned ids; the tests then add or remove tags and read
 * the result back through the listing, counting and common-tag queries. Names match without regard
 * to case, and the spelling given first is the one shown.
 */
#include <gtest/gtest.h>

#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

TEST(LibraryTags, AddTrimsKeepsTheFirstSpellingAndIgnoresRepeats)
{
    LibraryStore store;
    const auto a = store.upsert(makeRecord("a"));
    const auto b = store.upsert(makeRecord("b"));
    const auto c = store.upsert(makeRecord("c"));
    store.addTag("  Floral\t", {a, b});
    // Design c is listed twice but counts once, so a, b and c give the 3 expected below.
    store.addTag("FLORAL", {c, c});
    EXPECT_EQ(store.allTags(), std::vector<std::string>{"Floral"});
    EXPECT_EQ(store.tagCounts(), (std::vector<LibraryStore::TagCount>{{"Floral", 3}}));
    store.addTag("   ", {a});
    store.addTag("x", {});
    // Trimming takes spaces and tabs but leaves a newline, so this name is stored as given.
    store.addTag("line\n", {a});
    EXPECT_EQ(store.tags(a), (std::vector<std::string>{"Floral", "line\n"}));
    EXPECT_THROW(store.addTag("ghost", {a, 999}), std::exception); // foreign key
    EXPECT_EQ(store.allTags().size(), 2u);                         // rolled back with the links
}

TEST(LibraryTags, CountsOrderAndRemoval)
{
    LibraryStore store;
    const auto a = store.upsert(makeRecord("a"));
    const auto b = store.upsert(makeRecord("b"));
    store.addTag("b", {a, b});
    store.addTag("A", {a});
    store.addTag("c", {b});
    // Higher counts come first; ties go by name ignoring case, which puts A before c.
    EXPECT_EQ(store.tagCounts(), (std::vector<LibraryStore::TagCount>{{"b", 2}, {"A", 1}, {"c", 1}}));
    store.removeTag("B", {a});
    EXPECT_EQ(store.tagCounts()[0], (LibraryStore::TagCount{"A", 1}));
    store.removeTag("b", {b});
    EXPECT_EQ(store.allTags(), (std::vector<std::string>{"A", "c"}));
    // Deleting a design leaves its tag behind with count 0, whereas removing a tag from its last
    // design drops the tag itself.
    store.deleteDesign(b);
    EXPECT_EQ(store.tagCounts(), (std::vector<LibraryStore::TagCount>{{"A", 1}, {"c", 0}}));
    store.addTagToDesign("solo", a);
    store.removeTagFromDesign("SOLO", a);
    EXPECT_EQ(store.allTags(), (std::vector<std::string>{"A", "c"}));
    EXPECT_EQ(store.designsTaggedWith("a").size(), 1u);
    EXPECT_TRUE(store.designsTaggedWith("nothing").empty());
}

TEST(LibraryTags, CommonTagsOfASelection)
{
    LibraryStore store;
    const auto one = store.upsert(makeRecord("1"));
    const auto two = store.upsert(makeRecord("2"));
    store.addTag("x", {one});
    store.addTag("y", {one, two});
    store.addTag("Z", {one});
    EXPECT_EQ(store.commonTags({one, two}), std::vector<std::string>{"y"});
    // In plain byte order Z would come before x.
    EXPECT_EQ(store.commonTags({one}), (std::vector<std::string>{"x", "y", "Z"}));
    EXPECT_TRUE(store.commonTags({}).empty());
}

TEST(LibraryTags, SelectAllWorksInALargeLibrary)
{
    LibraryStore store;
    std::vector<DesignRecord> records;
    for (int i = 0; i < 100'000; ++i)
        records.push_back(makeRecord("h" + std::to_string(i)));
    const auto ids = store.upsert(records);
    store.addTag("all", ids);
    EXPECT_EQ(store.commonTags(ids), std::vector<std::string>{"all"});
    // Skips the first id, so one untagged design in 100,000 is enough to keep this tag out of the
    // common ones.
    store.addTag("most", std::vector<std::int64_t>(ids.begin() + 1, ids.end()));
    EXPECT_EQ(store.commonTags(ids), std::vector<std::string>{"all"});
    store.removeTag("all", ids);
    EXPECT_EQ(store.allTags(), std::vector<std::string>{"most"});
}
