/*
 * Checks that library records survive conversion to JSON text and back, and that broken JSON is
 * refused with the right kind of error. Records are built with awkward values, sent through
 * throughText and compared with operator==, so these tests depend on equality covering the fields.
 * The last test checks that separately, together with hashing. Expected key sets are written out
 * in full, because a renamed field would still survive a round trip through its own reader and
 * writer.
 */
#include <gtest/gtest.h>

#include <set>
#include <unordered_set>

#include "Library/LibraryStore.h"
#include "Library/SmartFolder.h"
#include "LibraryTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// A set makes the comparison independent of the order in which keys are written.
std::set<std::string> keysOf(const Json& json)
{
    std::set<std::string> keys;
    for (const auto& [key, value] : json.items())
        keys.insert(key);
    return keys;
}

template <class Record>
Record throughText(const Record& record)
{
    // Passing through text rather than only a Json value also exercises escaping, number printing
    // and parsing.
    return Record::fromJson(parseJson(dumpJson(record.toJson())));
}

DesignRecord fullDesign()
{
    DesignRecord record = makeRecord("ab12", "Rosé «bouquet».pes");
    record.id = 42;
    // Zero and bytes such as 0xFE are not usable as plain JSON text, so this exercises the
    // encoding of binary data.
    record.bookmark = {0, 1, 2, 0xFE, 0xFF};
    record.bookmarkIsStale = true;
    // Larger than 32 bits can hold, so a narrowed size would not compare equal.
    record.fileSize = 9'000'000'000;
    record.widthMM = 101.6;
    record.heightMM = 0.125;
    record.rating = 5;
    record.colorLabel = "red";
    record.notes = "line one\nline \"two\"";
    // One day and one millisecond before 1970: negative and not a whole second, which exposes
    // rounding in the wrong direction.
    record.dateAdded = Date{-86'400'001};
    record.dateModified = Date{1'700'000'000'123};
    record.lastSeenAt = Date{1'700'000'999'999};
    record.isMissing = true;
    record.rootID = 7;
    // As a signed number this is -9223372036854775807. Passing it through a double would lose the
    // low bit, since a double holds only 53 significant bits.
    record.perceptualHash = static_cast<std::int64_t>(0x8000'0000'0000'0001ULL); // top bit set
    return record;
}

} // namespace

TEST(LibraryRecordCoding, DesignRecordRoundTripsWithEveryFieldAndWithOptionalsAbsent)
{
    const DesignRecord full = fullDesign();
    EXPECT_EQ(throughText(full), full);
    EXPECT_EQ(keysOf(full.toJson()),
              (std::set<std::string>{"id", "bookmark", "bookmarkIsStale", "path", "fileName", "contentHash",
                                     "fileSize", "formatID", "stitchCount", "colorCount", "widthMM", "heightMM",
                                     "thumbnailKey", "rating", "colorLabel", "notes", "dateAdded", "dateModified",
                                     "lastSeenAt", "isMissing", "rootID", "perceptualHash"}));

    DesignRecord bare = makeRecord("cd34");
    bare.thumbnailKey.reset();
    bare.bookmark.clear();
    const Json json = bare.toJson();
    // Absent optionals must leave out their key rather than write null. The bookmark is not
    // optional, so its key stays even when it has no bytes.
    for (const char* key : {"id", "thumbnailKey", "colorLabel", "rootID", "perceptualHash"})
        EXPECT_FALSE(json.contains(key)) << key;
    EXPECT_EQ(json["bookmark"], "");
    EXPECT_EQ(throughText(bare), bare);
}

TEST(LibraryRecordCoding, OtherRowRecordsRoundTrip)
{
    EXPECT_EQ(throughText(Tag{3, "Flowers"}), (Tag{3, "Flowers"}));
    EXPECT_EQ(throughText(Tag{std::nullopt, "x"}), (Tag{std::nullopt, "x"}));
    EXPECT_EQ(keysOf(Tag{3, "a"}.toJson()), (std::set<std::string>{"id", "name"}));

    const DesignTag link = DesignTag::fromJson(parseJson(R"({"designID": 9, "tagID": 4})"));
    EXPECT_EQ(link.designID, 9);
    EXPECT_EQ(link.tagID, 4);
    EXPECT_EQ(link.toJson(), parseJson(R"({"designID": 9, "tagID": 4})"));

    WatchedRoot root{5, {9, 8, 7}, "/home/me/Designs", "Designs", true, Date{1'600'000'000'000},
                     Date{1'600'000'000'500}};
    EXPECT_EQ(throughText(root), root);
    EXPECT_EQ(keysOf(root.toJson()), (std::set<std::string>{"id", "bookmark", "path", "displayName", "isOffline",
                                                            "dateAdded", "lastScanAt"}));
    // Without an id the root looks like one not yet stored, and without a scan date like one never
    // scanned.
    root.id.reset();
    root.lastScanAt.reset();
    EXPECT_EQ(throughText(root), root);

    DesignLocation location{11, 42, "/a/b.dst", 5, Date{1'650'000'000'001}};
    EXPECT_EQ(throughText(location), location);
    location.rootID.reset();
    location.id.reset();
    EXPECT_EQ(throughText(location), location);
    EXPECT_EQ(keysOf(location.toJson()), (std::set<std::string>{"designID", "path", "lastSeenAt"}));

    SmartFolderRow row;
    row.id = 2;
    row.name = "Spring";
    // The query is kept as a string, so its inner quotes must be escaped on writing and it must
    // not come back as a nested object.
    row.queryJSON = R"({"text":"rose"})";
    row.sortOrder = -1;
    row.dateAdded = Date{1'700'000'000'010};
    EXPECT_EQ(throughText(row), row);
    EXPECT_EQ(keysOf(row.toJson()), (std::set<std::string>{"id", "name", "queryJSON", "sortOrder", "dateAdded"}));
}

TEST(LibraryRecordCoding, BookmarksAreBase64Text)
{
    struct Case {
        std::vector<std::uint8_t> bytes;
        const char* text;
    };
    // Lengths of one, two and three bytes cover two, one and no padding signs. The last row splits
    // into the six-bit values 62, 63, 62, 63, which are + and / in the standard alphabet; the URL
    // variant would use other signs.
    const Case cases[] = {
        {{}, ""},
        {{'f'}, "Zg=="},
        {{'f', 'o'}, "Zm8="},
        {{'f', 'o', 'o'}, "Zm9v"},
        {{'f', 'o', 'o', 'b'}, "Zm9vYg=="},
        {{0xFB, 0xFF, 0xBF}, "+/+/"},
    };
    for (const auto& c : cases) {
        WatchedRoot root{1, c.bytes, "/p", "p", false, Date{}, std::nullopt};
        const Json json = root.toJson();
        EXPECT_EQ(json["bookmark"], c.text);
        EXPECT_EQ(WatchedRoot::fromJson(json).bookmark, c.bytes) << c.text;
    }
}

TEST(LibraryRecordCoding, ReadingFailsOnMissingMistypedOrCorruptValues)
{
    const Json good = fullDesign().toJson();
    struct Case {
        const char* key;
        Json value; // null: the key is removed
        JsonDecodeError::Kind kind;
    };
    // A wrong JSON type is a type mismatch, as with 1 for a boolean. A value of an acceptable type
    // that cannot be used is corrupt, such as 2.5 for a whole number or a date in another layout.
    // "Zh==" is refused because ignoring its leftover bits would make it a second spelling of
    // "Zg==".
    const Case cases[] = {
        {"contentHash", nullptr, JsonDecodeError::Kind::keyNotFound},
        {"bookmark", nullptr, JsonDecodeError::Kind::keyNotFound},
        {"isMissing", 1, JsonDecodeError::Kind::typeMismatch},
        {"stitchCount", "12", JsonDecodeError::Kind::typeMismatch},
        {"rating", 2.5, JsonDecodeError::Kind::dataCorrupted},
        {"dateAdded", "2024-03-05 14:07:09.250", JsonDecodeError::Kind::dataCorrupted},
        {"bookmark", "Zg=", JsonDecodeError::Kind::dataCorrupted},
        {"bookmark", "Z!==", JsonDecodeError::Kind::dataCorrupted},
        {"bookmark", "Zh==", JsonDecodeError::Kind::dataCorrupted}, // bits left over
        {"bookmark", "=AAA", JsonDecodeError::Kind::dataCorrupted},
        {"bookmark", 5, JsonDecodeError::Kind::typeMismatch},
        {"rootID", "7", JsonDecodeError::Kind::typeMismatch},
    };
    for (const auto& c : cases) {
        // Each case starts from a copy of the valid object, so exactly one value is wrong and the
        // error can only be about that key.
        Json json = good;
        if (c.value.is_null())
            json.erase(c.key);
        else
            json[c.key] = c.value;
        try {
            DesignRecord::fromJson(json);
            ADD_FAILURE() << c.key << " = " << c.value.dump() << " was accepted";
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.kind(), c.kind) << c.key << " = " << c.value.dump();
            if (c.kind != JsonDecodeError::Kind::keyNotFound) { // a missing key is named in the detail
                // rfind with position 0 tests for a prefix: the path must begin with the key but
                // may go deeper.
                EXPECT_EQ(error.codingPath().rfind(c.key, 0), 0u) << error.codingPath();
            }
        }
    }
    // Null is accepted on reading and means absent, although the writer leaves such keys out.
    Json nullOptionals = good;
    nullOptionals["rootID"] = nullptr;
    nullOptionals["colorLabel"] = nullptr;
    const DesignRecord read = DesignRecord::fromJson(nullOptionals);
    EXPECT_FALSE(read.rootID);
    EXPECT_FALSE(read.colorLabel);
    EXPECT_THROW(DesignRecord::fromJson(Json::array()), JsonDecodeError);
    EXPECT_THROW(Tag::fromJson(parseJson(R"({"id": 1})")), JsonDecodeError);
}

TEST(LibraryRecordCoding, RowsReadFromTheStoreRoundTrip)
{
    LibraryStore store;
    DesignRecord record = fullDesign();
    record.id.reset();
    // The new store has no root 7 for the design to belong to, and the id is left for the store to
    // assign.
    record.rootID.reset();
    const auto id = store.upsert(record);
    const auto stored = store.design(id);
    ASSERT_TRUE(stored);
    // Compares the stored row with its own round trip, not with the record that was passed in.
    EXPECT_EQ(throughText(*stored), *stored);
}

TEST(LibraryRecordCoding, EqualRecordsHashEqualAndFieldsCount)
{
    const DesignRecord full = fullDesign();
    EXPECT_EQ(std::hash<DesignRecord>()(full), std::hash<DesignRecord>()(throughText(full)));
    // Copy 0 stays unchanged and copies 1 to 5 each differ in one field, so six distinct values
    // are expected. Inserting the original again must not add a seventh.
    std::vector<DesignRecord> variants(6, full);
    variants[1].id.reset();
    variants[2].bookmark.push_back(0);
    variants[3].notes += " ";
    variants[4].lastSeenAt.millisecondsSince1970 += 1;
    variants[5].perceptualHash.reset();
    std::unordered_set<DesignRecord> set(variants.begin(), variants.end());
    set.insert(full);
    EXPECT_EQ(set.size(), 6u);

    // The first two tags are equal, so four entries leave three. A tag without an id differs from
    // one with id 1.
    std::unordered_set<Tag> tags = {Tag{1, "a"}, Tag{1, "a"}, Tag{std::nullopt, "a"}, Tag{1, "b"}};
    EXPECT_EQ(tags.size(), 3u);
    const WatchedRoot root{5, {1}, "/d", "d", false, Date{1}, std::nullopt};
    WatchedRoot scanned = root;
    scanned.lastScanAt = Date{2};
    EXPECT_EQ((std::unordered_set<WatchedRoot>{root, root, scanned}.size()), 2u);
    const DesignLocation location{1, 2, "/x", 3, Date{4}};
    DesignLocation moved = location;
    moved.path = "/y";
    EXPECT_EQ((std::unordered_set<DesignLocation>{location, location, moved}.size()), 2u);
}
