/*
 * Checks library queries at two levels: the SQL text and arguments a query produces, and the rows
 * a store returns for it. The clause tests compare whole strings, so a change in spacing, order or
 * placeholder count shows up even if the SQL would still work. The store tests share a fixture of
 * five designs whose names, sizes and tags are chosen so that a wrong rule picks a different set.
 * Conversion to JSON and the hoop presets are tested without a store.
 */
#include <gtest/gtest.h>

#include "Library/LibraryStore.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// The prefix keeps types apart: the integer 3 becomes "i3" and the double 100 becomes
// "d100.000000", while text stays bare. Other kinds of value give a question mark.
std::string argumentText(const SqlValue& value)
{
    if (auto* s = std::get_if<std::string>(&value))
        return *s;
    if (auto* i = std::get_if<std::int64_t>(&value))
        return "i" + std::to_string(*i);
    if (auto* d = std::get_if<double>(&value))
        return "d" + std::to_string(*d);
    return "?";
}

std::vector<std::string> argumentTexts(const std::vector<SqlValue>& values)
{
    std::vector<std::string> out;
    for (const auto& v : values)
        out.push_back(argumentText(v));
    return out;
}

// One search term yields this fragment with three placeholders, so its pattern is bound three
// times. The line break and indent are part of the expected text.
const std::string textFragment = "(d.fileName LIKE ? ESCAPE '\\' OR d.notes LIKE ? ESCAPE '\\' OR d.id IN (\n"
                                 "    SELECT dt.designID FROM design_tag dt JOIN tag t ON t.id = dt.tagID WHERE "
                                 "t.name LIKE ? ESCAPE '\\'))";
// Unlike the text search, a tag filter compares the whole name, ignoring case, and binds one
// argument.
const std::string tagFragment = "d.id IN (SELECT dt.designID FROM design_tag dt JOIN tag t ON t.id = dt.tagID WHERE "
                                "t.name = ? COLLATE NOCASE)";

} // namespace

TEST(LibraryQuery, ClauseFragmentsAndArgumentsFollowTheFixedOrder)
{
    struct Case {
        const char* name;
        LibraryQuery query;
        std::string where;
        std::vector<std::string> arguments;
    };
    // Including missing designs drops the isMissing condition. Later cases set it too, so their
    // expected clause holds only the part under test.
    LibraryQuery includeMissing;
    includeMissing.includeMissing = true;
    LibraryQuery twoTerms;
    // Any run of spaces, tabs or line breaks separates terms, and blanks at the ends add no empty
    // term.
    twoTerms.text = "  rose \t red\n ";
    LibraryQuery blank;
    // The no-break space must count as blank as well; otherwise it would become a search term.
    blank.text = " \t\u00a0 ";
    LibraryQuery escaped;
    // Splits at the space, then puts a backslash before each %, _ and backslash: 50%_off becomes
    // 50\%\_off, and a\b becomes a\\b. The outer % signs are added unescaped.
    escaped.text = "50%_off a\\b";
    escaped.includeMissing = true;
    LibraryQuery formats;
    // Expected as pes, dst: lower-cased, but in the byte order of the given spellings, where
    // upper-case PES comes before dst.
    formats.formats = {"dst", "PES"};
    formats.includeMissing = true;
    LibraryQuery mixed;
    mixed.text = "x";
    mixed.tags = {"t"};
    mixed.minRating = 3;
    LibraryQuery size;
    size.includeMissing = true;
    // With both limits set, a design may also fit turned by a quarter, so the arguments are 100,
    // 200 and then 200, 100.
    size.maxWidthMM = 100;
    size.maxHeightMM = 200;
    LibraryQuery counts;
    counts.includeMissing = true;
    counts.minColors = 1;
    counts.maxColors = 2;
    counts.minStitches = 3;
    counts.maxStitches = 4;
    // A height limit alone gives one plain comparison, with no turned alternative.
    counts.maxHeightMM = 5;
    counts.colorLabel = "red";

    // Placeholders are bound by position, so the order of the arguments matters as much as the SQL
    // text. A query without conditions yields "1", which is still valid after WHERE.
    const std::vector<Case> cases = {
        {"empty", LibraryQuery(), "d.isMissing = 0", {}},
        {"includeMissing", includeMissing, "1", {}},
        {"two terms", twoTerms, "d.isMissing = 0 AND " + textFragment + " AND " + textFragment,
         {"%rose%", "%rose%", "%rose%", "%red%", "%red%", "%red%"}},
        {"blank text", blank, "d.isMissing = 0", {}},
        {"escaped", escaped, textFragment + " AND " + textFragment,
         {"%50\\%\\_off%", "%50\\%\\_off%", "%50\\%\\_off%", "%a\\\\b%", "%a\\\\b%", "%a\\\\b%"}},
        {"formats", formats, "d.formatID IN (?,?)", {"pes", "dst"}},
        {"mixed", mixed, "d.isMissing = 0 AND " + textFragment + " AND " + tagFragment + " AND d.rating >= ?",
         {"%x%", "%x%", "%x%", "t", "i3"}},
        {"size", size, "((d.widthMM <= ? AND d.heightMM <= ?) OR (d.widthMM <= ? AND d.heightMM <= ?))",
         {"d100.000000", "d200.000000", "d200.000000", "d100.000000"}},
        {"counts", counts,
         "d.colorCount >= ? AND d.colorCount <= ? AND d.stitchCount >= ? AND d.stitchCount <= ? AND d.heightMM <= ? "
         "AND d.colorLabel = ?",
         {"i1", "i2", "i3", "i4", "d5.000000", "red"}},
    };
    for (const auto& c : cases) {
        const auto [where, arguments] = c.query.sqlClause();
        EXPECT_EQ(where, c.where) << c.name;
        EXPECT_EQ(argumentTexts(arguments), c.arguments) << c.name;
    }
    EXPECT_TRUE(LibraryQuery().isEmpty());
    EXPECT_FALSE(includeMissing.isEmpty());
}

TEST(LibraryQuery, OrderClausesAreFixedTexts)
{
    // The id tie-break stays ascending even when the main sort descends.
    EXPECT_EQ(LibraryStore::orderClause(LibraryStore::SortField::rating, false), "d.rating DESC, d.id ASC");
    EXPECT_EQ(LibraryStore::orderClause(LibraryStore::SortField::name, true), "d.fileName COLLATE NOCASE ASC, d.id ASC");
}

class LibraryQueryStore : public ::testing::Test {
protected:
    // Google Test builds a new fixture for each test, so changes one test makes to the store do
    // not reach the next.
    void SetUp() override
    {
        auto add = [&](const std::string& hash, const std::string& name, double w, double h, std::int64_t rating) {
            auto record = makeRecord(hash, name);
            record.widthMM = w;
            record.heightMM = h;
            record.rating = rating;
            // The format is the text after the last dot, so "apple.pes" gives "pes". A name
            // without a dot would be used whole, since npos + 1 wraps to 0.
            record.formatID = name.substr(name.rfind('.') + 1);
            return store.upsert(record);
        };
        wide = add("1", "Banana.dst", 180, 100, 3);
        square = add("2", "apple.pes", 150, 150, 3);
        literal = add("3", "50%_off.dst", 10, 10, 1);
        slash = add("4", "a\\b.dst", 10, 10, 0);
        // This name would match 50%_off if % and _ acted as wildcards, which makes it the decoy
        // for the literal search.
        plain = add("5", "50xxoff.dst", 10, 10, 0);
        store.addTag("flowers", {wide, square});
        store.addTag("red", {wide});
        store.setMissing(plain, true);
    }
    std::vector<std::int64_t> ids(const LibraryQuery& query,
                                  LibraryStore::SortField sort = LibraryStore::SortField::name, bool ascending = true)
    {
        std::vector<std::int64_t> out;
        for (const auto& r : store.designs(query, sort, ascending))
            out.push_back(*r.id);
        // Every query run through this helper also checks that count agrees with the number of
        // rows listed.
        EXPECT_EQ(store.count(query), static_cast<std::int64_t>(out.size()));
        return out;
    }
    LibraryStore store;
    std::int64_t wide = 0, square = 0, literal = 0, slash = 0, plain = 0;
};

TEST_F(LibraryQueryStore, MatchesTextLiterallyAcrossNamesNotesAndTags)
{
    LibraryQuery query;
    query.text = "50%_off";
    // Needed for the test to mean anything: the decoy is marked missing and would otherwise be
    // left out whatever the escaping did.
    query.includeMissing = true;
    EXPECT_EQ(ids(query), std::vector<std::int64_t>{literal});
    query.text = "a\\b";
    EXPECT_EQ(ids(query), std::vector<std::int64_t>{slash});
    // Both terms must match, but each may do so in a different tag, and case is ignored.
    query.text = "FLOW red";
    EXPECT_EQ(ids(query), std::vector<std::int64_t>{wide});
    // Now square matches too, with one term in a tag and the other in its notes.
    store.setNotes(square, "a red rose");
    EXPECT_EQ(ids(query), (std::vector<std::int64_t>{square, wide}));
}

TEST_F(LibraryQueryStore, FiltersByTagsSizeRatingAndMissing)
{
    LibraryQuery query;
    EXPECT_EQ(ids(query).size(), 4u); // the missing design is left out
    query.tags = {"Flowers"};
    EXPECT_EQ(ids(query), (std::vector<std::int64_t>{square, wide}));
    // All listed tags are required, so square, which has only flowers, drops out.
    query.tags = {"flowers", "red"};
    EXPECT_EQ(ids(query), std::vector<std::int64_t>{wide});

    LibraryQuery fits;
    fits.maxWidthMM = 100;
    fits.maxHeightMM = 200;
    // The rating keeps out the 10 by 10 designs, which would also fit. Of the other two, 180 by
    // 100 fits when turned and 150 by 150 does not fit either way.
    fits.minRating = 3;
    EXPECT_EQ(ids(fits), std::vector<std::int64_t>{wide}); // turned a quarter
    // Without a height there is no turned alternative, so widths 180 and 150 both exceed 100.
    fits.maxHeightMM.reset();
    EXPECT_TRUE(ids(fits).empty());

    LibraryQuery formats;
    // The stored format is lower-case "pes", so the filter must ignore the case it was given.
    formats.formats = {"PES"};
    EXPECT_EQ(ids(formats), std::vector<std::int64_t>{square});
}

TEST_F(LibraryQueryStore, SortsByNameIgnoringCaseAndBreaksTiesById)
{
    LibraryQuery query;
    const auto byName = ids(query);
    EXPECT_EQ(byName.front(), literal); // "50%_off" < "a\b" < "apple" < "Banana"
    EXPECT_EQ(byName[2], square);
    EXPECT_EQ(byName[3], wide);
    const auto byRating = ids(query, LibraryStore::SortField::rating, false);
    // wide and square both have rating 3; wide comes first because it was inserted first and has
    // the lower id.
    EXPECT_EQ(byRating, (std::vector<std::int64_t>{wide, square, literal, slash}));
}

TEST(LibraryQuery, JsonRoundTripsAndRejectsMissingOrMistypedKeys)
{
    LibraryQuery query;
    query.text = "rose";
    query.includeMissing = true;
    const Json json = query.toJson();
    // Unset limits are left out of the JSON, while empty lists are written.
    EXPECT_EQ(json, Json::parse(R"({"text":"rose","tags":[],"formats":[],"includeMissing":true})"));
    EXPECT_EQ(LibraryQuery::fromJson(json), query);

    LibraryQuery full;
    full.tags = {"b", "a"};
    full.formats = {"dst", "pes"};
    full.minColors = 1;
    full.maxColors = 2;
    full.minStitches = 3;
    full.maxStitches = 4;
    full.maxWidthMM = 101.6;
    full.maxHeightMM = 177.8;
    full.minRating = 2;
    full.colorLabel = "blue";
    // Goes through real text, so 101.6 and 177.8 must survive being printed and parsed.
    EXPECT_EQ(LibraryQuery::fromJson(Json::parse(full.toJson().dump())), full);

    // The four basic keys are required. A limit such as minRating may be absent, but must have the
    // right type when present.
    for (const char* text : {R"({})", R"({"text":"a","tags":[],"formats":[]})",
                             R"({"text":1,"tags":[],"formats":[],"includeMissing":false})",
                             R"({"text":"a","tags":[],"formats":[],"includeMissing":false,"minRating":"3"})"})
        EXPECT_THROW(LibraryQuery::fromJson(Json::parse(text)), JsonDecodeError) << text;
}

TEST(LibraryQuery, HoopPresetsUseTheMultiplicationSign)
{
    const auto& presets = LibraryQuery::hoopPresets();
    ASSERT_EQ(presets.size(), 4u);
    EXPECT_EQ(presets[1].name, "5×7 in");
    // Millimetres are inches times 25.4, so 5 gives 127.0 and 7 gives 177.8, compared without a
    // tolerance.
    EXPECT_EQ(presets[1].widthMM, 127.0);
    EXPECT_EQ(presets[1].heightMM, 177.8);
}
