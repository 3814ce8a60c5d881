// Smart folders, ratings, notes, colour labels, tags and near-duplicate data of the library store.

#include <algorithm>
#include <map>

#include "Library/LibraryDate.h"
#include "Library/LibraryStore.h"
#include "Library/LibraryStoreSql.h"

namespace qm {

// MARK: smart folders

std::int64_t LibraryStore::addSmartFolder(const SmartFolder& folder)
{
    const SmartFolderRow row(folder); // a query that cannot be written fails before any write
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        if (!row.id) {
            std::int64_t place = 0;
            // A new folder goes to the end of the list, whatever sortOrder its row carries. MAX
            // over an empty table is NULL, so COALESCE gives -1 and the first folder gets place 0;
            // with places 0, 1 and 4 in use the next one gets 5.
            SQLite::Statement next(db, "SELECT COALESCE(MAX(sortOrder), -1) + 1 FROM smartFolder");
            if (next.executeStep() && !next.getColumn(0).isNull())
                place = next.getColumn(0).getInt64();
            SQLite::Statement insert(db, "INSERT INTO smartFolder (name, queryJSON, sortOrder, dateAdded) "
                                         "VALUES (?, ?, ?, ?)");
            bindAll(insert, {row.name, row.queryJSON, place, formatLibraryDate(row.dateAdded)});
            insert.exec();
            return db.getLastInsertRowid();
        }
        SQLite::Statement update(db, "UPDATE smartFolder SET name = ?, queryJSON = ?, sortOrder = ?, dateAdded = ? "
                                     "WHERE id = ?");
        bindAll(update, {row.name, row.queryJSON, row.sortOrder, formatLibraryDate(row.dateAdded), *row.id});
        // exec() returns the number of rows the statement touched. Zero means that no folder has
        // this id, so an update never turns into an insert.
        if (update.exec() == 0)
            throw Error::notFound();
        return *row.id;
    });
}

std::vector<SmartFolder> LibraryStore::smartFolders()
{
    return database_->read([&](SQLite::Database& db) {
        // Two folders may share a sortOrder, so the id breaks the tie and keeps the list in the
        // same order from one call to the next.
        SQLite::Statement query(db, "SELECT id, name, queryJSON, sortOrder, dateAdded FROM smartFolder "
                                    "ORDER BY sortOrder ASC, id ASC");
        std::vector<SmartFolder> folders;
        while (query.executeStep()) {
            SmartFolderRow row;
            row.id = query.getColumn(0).getInt64();
            row.name = query.getColumn(1).getString();
            row.queryJSON = query.getColumn(2).getString();
            row.sortOrder = query.getColumn(3).getInt64();
            // A date that cannot be parsed becomes a default Date, so one bad value does not keep
            // the other folders from loading.
            row.dateAdded = parseLibraryDate(query.getColumn(4).getString()).value_or(Date{});
            folders.emplace_back(row);
        }
        return folders;
    });
}

void LibraryStore::deleteSmartFolder(std::int64_t id)
{
    database_->write([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM smartFolder WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(id));
        // An id that is not in the table deletes nothing and raises no error, unlike the update in
        // addSmartFolder.
        remove.exec();
    });
}

// MARK: ratings, notes, labels

template <class Change>
void LibraryStore::updateDesign(std::int64_t id, Change&& change)
{
    // Shared path of the setters for one design: fetch the record, let `change` edit it in memory,
    // then write the row back within the same write call. A setter only names the fields it
    // touches, and the others go back as they were read.
    database_->write([&](SQLite::Database& db) {
        auto record = sql::fetchDesign(db, id);
        if (!record)
            throw Error::notFound();
        change(*record);
        sql::updateDesignRow(db, *record);
    });
}

template <class Change>
void LibraryStore::updateDesigns(const std::vector<std::int64_t>& ids, Change&& change)
{
    // An empty selection returns before a write is opened.
    if (ids.empty())
        return;
    database_->write([&](SQLite::Database& db) {
        for (auto id : ids) {
            auto record = sql::fetchDesign(db, id);
            // An id without a row is skipped here, where the single form throws notFound. A design
            // that was deleted while selected therefore does not stop the change for the rest of
            // the selection.
            if (!record)
                continue;
            change(*record);
            sql::updateDesignRow(db, *record);
        }
    });
}

namespace {

// Both setRating overloads go through this, so they store a rating between 0 and 5: 7 becomes 5
// and -2 becomes 0.
std::int64_t clampRating(std::int64_t rating)
{
    return std::clamp<std::int64_t>(rating, 0, 5);
}

} // namespace

void LibraryStore::setRating(std::int64_t designID, std::int64_t rating)
{
    updateDesign(designID, [&](DesignRecord& r) { r.rating = clampRating(rating); });
}

void LibraryStore::setNotes(std::int64_t designID, const std::string& notes)
{
    updateDesign(designID, [&](DesignRecord& r) { r.notes = notes; });
}

void LibraryStore::setColorLabel(std::int64_t designID, const std::optional<std::string>& label)
{
    updateDesign(designID, [&](DesignRecord& r) { r.colorLabel = label; });
}

void LibraryStore::setMissing(std::int64_t designID, bool missing)
{
    updateDesign(designID, [&](DesignRecord& r) { r.isMissing = missing; });
}

void LibraryStore::markSeen(std::int64_t designID, Date at)
{
    updateDesign(designID, [&](DesignRecord& r) {
        r.lastSeenAt = at;
        // A design that was just seen cannot be missing, so the flag is cleared together with the
        // new date. The overload that takes a list of ids keeps the same rule in its SQL.
        r.isMissing = false;
    });
}

void LibraryStore::updateFile(std::int64_t designID, const std::vector<std::uint8_t>& bookmark, bool isStale,
                              const std::string& path)
{
    // The bookmark, its stale flag and the path describe one file and change together. The file
    // name and the root of the record are not touched here; moveDesignTo sets those as well.
    updateDesign(designID, [&](DesignRecord& r) {
        r.bookmark = bookmark;
        r.bookmarkIsStale = isStale;
        r.path = path;
    });
}

void LibraryStore::setRating(const std::vector<std::int64_t>& designIDs, std::int64_t rating)
{
    updateDesigns(designIDs, [&](DesignRecord& r) { r.rating = clampRating(rating); });
}

void LibraryStore::setColorLabel(const std::vector<std::int64_t>& designIDs, const std::optional<std::string>& label)
{
    updateDesigns(designIDs, [&](DesignRecord& r) { r.colorLabel = label; });
}

void LibraryStore::setPerceptualHash(std::int64_t designID, std::uint64_t hash)
{
    // SQLite integers are signed, so the 64 bits are stored under their signed reading: a hash
    // with every bit set is stored as -1. perceptualHashes() casts back and gets the same bits.
    updateDesign(designID, [&](DesignRecord& r) { r.perceptualHash = static_cast<std::int64_t>(hash); });
}

// MARK: tags

namespace {

// Leading and trailing spaces, tabs and other Unicode space separators; line breaks stay.
std::string trimSpaces(const std::string& text)
{
    // Returns the byte width of the space separator that starts at `at`, or 0 when none starts
    // there. Both loops below rely on the width, since a separator takes one to three bytes in
    // UTF-8.
    auto spaceLengthAt = [&](std::size_t at) -> std::size_t {
        const auto c = static_cast<unsigned char>(text[at]);
        if (c == ' ' || c == '\t')
            return 1;
        // compare() cuts the range off at the end of the text, so a sequence that is only partly
        // there does not match and nothing is read past the end.
        auto starts = [&](std::string_view seq) { return text.compare(at, seq.size(), seq) == 0; };
        // U+00A0 takes two bytes and U+1680 three. The comparison with the lead byte 0xE1 adds the
        // third.
        if (starts("\xC2\xA0") || starts("\xE1\x9A\x80"))
            return 2 + (c == 0xE1);
        if (c == 0xE2) {
            // U+2000...U+200A, U+202F, U+205F
            if (at + 2 < text.size()) {
                const auto b1 = static_cast<unsigned char>(text[at + 1]);
                const auto b2 = static_cast<unsigned char>(text[at + 2]);
                if ((b1 == 0x80 && b2 >= 0x80 && b2 <= 0x8A) || (b1 == 0x80 && b2 == 0xAF) ||
                    (b1 == 0x81 && b2 == 0x9F))
                    return 3;
            }
        }
        // U+3000, the ideographic space.
        if (starts("\xE3\x80\x80"))
            return 3;
        return 0;
    };
    std::size_t begin = 0;
    while (begin < text.size()) {
        const auto n = spaceLengthAt(begin);
        if (n == 0)
            break;
        begin += n;
    }
    std::size_t end = text.size();
    // Stopping at `begin` keeps the two loops from crossing: a text made only of spaces was used
    // up by the first loop, and the result is empty.
    while (end > begin) {
        // Try the widths a space separator can have, ending at `end`.
        std::size_t n = 0;
        for (std::size_t width : {std::size_t(1), std::size_t(2), std::size_t(3)}) {
            // The width found must be exactly the one tried, so that the separator ends at `end`.
            // For a trailing U+00A0, width 1 looks at the byte 0xA0 alone and finds nothing; width
            // 2 starts at 0xC2 and matches.
            if (end - begin >= width && spaceLengthAt(end - width) == width) {
                n = width;
                break;
            }
        }
        if (n == 0)
            break;
        end -= n;
    }
    return text.substr(begin, end - begin);
}

// NOCASE folds ASCII letters only: "Rose" finds a tag stored as "rose", while "É" and "é" remain
// different tags.
std::optional<std::int64_t> findTag(SQLite::Database& db, const std::string& name)
{
    SQLite::Statement find(db, "SELECT id FROM tag WHERE name = ? COLLATE NOCASE");
    find.bind(1, name);
    if (!find.executeStep())
        return std::nullopt;
    return find.getColumn(0).getInt64();
}

std::int64_t findOrCreateTag(SQLite::Database& db, const std::string& name)
{
    // A tag that exists in another letter case is reused with its stored spelling. Adding "ROSE"
    // when "rose" exists links to "rose" and creates nothing.
    if (auto id = findTag(db, name))
        return *id;
    SQLite::Statement insert(db, "INSERT INTO tag (name) VALUES (?)");
    insert.bind(1, name);
    insert.exec();
    return db.getLastInsertRowid();
}

// Called after links have been deleted, so that a tag disappears with its last design. Calling it
// before the delete would still count the old links and keep the tag.
void deleteTagIfUnused(SQLite::Database& db, std::int64_t tagID)
{
    SQLite::Statement count(db, "SELECT COUNT(*) FROM design_tag WHERE tagID = ?");
    count.bind(1, static_cast<int64_t>(tagID));
    if (count.executeStep() && count.getColumn(0).getInt64() == 0) {
        SQLite::Statement remove(db, "DELETE FROM tag WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(tagID));
        remove.exec();
    }
}

// Tag order of the NOCASE collation: ASCII letters folded, every other byte compared as is.
bool lessNoCase(const std::string& a, const std::string& b)
{
    // Only the common length is compared byte by byte. When that part is equal the shorter name
    // comes first, so "rose" sorts before "Roses".
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; };
        // The bytes are compared as unsigned values, which puts UTF-8 bytes of 0x80 and above
        // after ASCII. With a signed char they would be negative and come first.
        const auto x = fold(static_cast<unsigned char>(a[i]));
        const auto y = fold(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y;
    }
    return a.size() < b.size();
}

std::vector<std::int64_t> distinctIDs(const std::vector<std::int64_t>& ids)
{
    std::vector<std::int64_t> result = ids;
    // unique() removes only neighbouring repeats, so the ids are sorted first: {3, 1, 3} becomes
    // {1, 3, 3} and then {1, 3}.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

} // namespace

void LibraryStore::addTag(const std::string& name, const std::vector<std::int64_t>& designIDs)
{
    const std::string trimmed = trimSpaces(name);
    // Checked before the write, so a blank name or an empty selection does not leave a tag behind
    // that no design carries.
    if (trimmed.empty() || designIDs.empty())
        return;
    database_->write([&](SQLite::Database& db) {
        const std::int64_t tagID = findOrCreateTag(db, trimmed);
        // OR IGNORE passes over a link that is already stored, so tagging a design twice, or
        // repeating an id in the list, changes nothing.
        SQLite::Statement link(db, "INSERT OR IGNORE INTO design_tag (designID, tagID) VALUES (?, ?)");
        for (auto id : designIDs) {
            // The statement is prepared once and run for each id; it has to be reset before new
            // values can be bound.
            link.reset();
            bindAll(link, {id, tagID});
            link.exec();
        }
    });
}

void LibraryStore::removeTag(const std::string& name, const std::vector<std::int64_t>& designIDs)
{
    if (designIDs.empty())
        return;
    database_->write([&](SQLite::Database& db) {
        auto tagID = findTag(db, name);
        if (!tagID)
            return;
        // In chunks, so that a selection of any size stays within the statement parameter limit.
        sql::forEachChunk(designIDs, chunkSize, [&](auto first, auto last) {
            // The tag id takes parameter 1 and the design ids follow from 2, so a full chunk uses
            // chunkSize + 1 parameters. Keep that extra one in mind when changing chunkSize.
            SQLite::Statement remove(db, "DELETE FROM design_tag WHERE tagID = ? AND designID IN (" +
                                             sql::placeholders(static_cast<std::size_t>(last - first)) + ")");
            remove.bind(1, static_cast<int64_t>(*tagID));
            int index = 2;
            for (auto it = first; it != last; ++it)
                remove.bind(index++, static_cast<int64_t>(*it));
            remove.exec();
        });
        // Runs once after the last chunk, when the remaining links show whether some design
        // outside the selection still carries the tag.
        deleteTagIfUnused(db, *tagID);
    });
}

std::vector<LibraryStore::TagCount> LibraryStore::tagCounts()
{
    return database_->read([&](SQLite::Database& db) {
        // The LEFT JOIN keeps a tag without designs in the list. COUNT(dt.designID) does not count
        // the NULL of such a row, so the tag shows 0, where COUNT(*) would show 1.
        SQLite::Statement query(db, "SELECT t.name AS name, COUNT(dt.designID) AS n FROM tag t LEFT JOIN design_tag dt "
                                    "ON dt.tagID = t.id\nGROUP BY t.id ORDER BY n DESC, t.name COLLATE NOCASE ASC");
        std::vector<TagCount> counts;
        while (query.executeStep())
            counts.push_back({query.getColumn(0).getString(), query.getColumn(1).getInt64()});
        return counts;
    });
}

std::vector<std::string> LibraryStore::commonTags(const std::vector<std::int64_t>& designIDs)
{
    if (designIDs.empty())
        return {};
    // The counts below are compared with the number of ids, so repeats have to go first. With {4,
    // 4} a tag on design 4 would count 1 against a size of 2 and be left out.
    const auto ids = distinctIDs(designIDs);
    return database_->read([&](SQLite::Database& db) {
        // Count, per tag, the designs of the selection that carry it, chunk by chunk; the tags
        // carried by every design are the common ones.
        std::map<std::int64_t, std::pair<std::string, std::size_t>> carried;
        sql::forEachChunk(ids, chunkSize, [&](auto first, auto last) {
            SQLite::Statement query(db, "SELECT t.id, t.name, COUNT(DISTINCT dt.designID) FROM tag t JOIN design_tag dt "
                                        "ON dt.tagID = t.id WHERE dt.designID IN (" +
                                            sql::placeholders(static_cast<std::size_t>(last - first)) +
                                            ")\nGROUP BY t.id");
            int index = 1;
            for (auto it = first; it != last; ++it)
                query.bind(index++, static_cast<int64_t>(*it));
            while (query.executeStep()) {
                auto& entry = carried[query.getColumn(0).getInt64()];
                entry.first = query.getColumn(1).getString();
                // The chunks share no id, so their counts can be added up. With three designs
                // split into two and one, a tag carried by all of them gets 2 + 1 = 3 and equals
                // ids.size().
                entry.second += static_cast<std::size_t>(query.getColumn(2).getInt64());
            }
        });
        std::vector<std::string> names;
        for (const auto& [id, entry] : carried)
            if (entry.second == ids.size())
                names.push_back(entry.first);
        // The map is ordered by tag id. Sorting with lessNoCase gives the order that tags() and
        // allTags() get from NOCASE in SQL.
        std::sort(names.begin(), names.end(), lessNoCase);
        return names;
    });
}

void LibraryStore::addTagToDesign(const std::string& name, std::int64_t designID)
{
    database_->write([&](SQLite::Database& db) {
        const std::int64_t tagID = findOrCreateTag(db, name);
        SQLite::Statement link(db, "INSERT OR IGNORE INTO design_tag (designID, tagID) VALUES (?, ?)");
        bindAll(link, {designID, tagID});
        link.exec();
    });
}

void LibraryStore::removeTagFromDesign(const std::string& name, std::int64_t designID)
{
    database_->write([&](SQLite::Database& db) {
        auto tagID = findTag(db, name);
        // A name that is not a tag leaves nothing to unlink, so the call ends without an error.
        if (!tagID)
            return;
        SQLite::Statement remove(db, "DELETE FROM design_tag WHERE designID = ? AND tagID = ?");
        bindAll(remove, {designID, *tagID});
        remove.exec();
        deleteTagIfUnused(db, *tagID);
    });
}

std::vector<std::string> LibraryStore::tags(std::int64_t designID)
{
    return database_->read([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT t.name FROM tag t WHERE t.id IN (SELECT tagID FROM design_tag WHERE "
                                    "designID = ?) ORDER BY t.name COLLATE NOCASE");
        query.bind(1, static_cast<int64_t>(designID));
        std::vector<std::string> names;
        while (query.executeStep())
            names.push_back(query.getColumn(0).getString());
        return names;
    });
}

std::vector<std::string> LibraryStore::allTags()
{
    return database_->read([&](SQLite::Database& db) {
        // Reads the tag table alone, so a tag without any design would be listed too.
        SQLite::Statement query(db, "SELECT name FROM tag ORDER BY name COLLATE NOCASE");
        std::vector<std::string> names;
        while (query.executeStep())
            names.push_back(query.getColumn(0).getString());
        return names;
    });
}

std::vector<DesignRecord> LibraryStore::designsTaggedWith(const std::string& name)
{
    return database_->read([&](SQLite::Database& db) -> std::vector<DesignRecord> {
        auto tagID = findTag(db, name);
        // An unknown name gives an empty list, the same answer as for a tag that no design
        // carries.
        if (!tagID)
            return {};
        return sql::fetchDesigns(db, "SELECT * FROM design WHERE id IN (SELECT designID FROM design_tag WHERE tagID = ?)",
                                 {*tagID});
    });
}

// MARK: near-duplicates

std::vector<PerceptualHash::Entry> LibraryStore::perceptualHashes(bool includeMissing)
{
    // Designs without a hash are left out, since a NULL column would read as 0 and look like a
    // real hash value.
    std::string text = "SELECT id, perceptualHash FROM design WHERE perceptualHash IS NOT NULL";
    if (!includeMissing)
        text += " AND isMissing = 0";
    return database_->read([&](SQLite::Database& db) {
        SQLite::Statement query(db, text);
        std::vector<PerceptualHash::Entry> entries;
        while (query.executeStep())
            entries.emplace_back(query.getColumn(0).getInt64(),
                                 static_cast<std::uint64_t>(query.getColumn(1).getInt64()));
        return entries;
    });
}

std::vector<DesignRecord> LibraryStore::designsWithoutPerceptualHash()
{
    return database_->read([&](SQLite::Database& db) {
        // The counterpart of perceptualHashes(): present designs whose hash is still NULL. Once
        // setPerceptualHash() has stored a value, a design no longer appears here.
        return sql::fetchDesigns(db, "SELECT * FROM design WHERE perceptualHash IS NULL AND isMissing = 0", {});
    });
}

void LibraryStore::ignoreDuplicate(std::int64_t first, std::int64_t second)
{
    // The ids are stored as the pair's a and b, and ignoredDuplicates() builds its pairs through
    // the same type. What is written and what is read back therefore follow one ordering rule, the
    // one in PerceptualHash::Pair.
    const PerceptualHash::Pair pair(first, second);
    database_->write([&](SQLite::Database& db) {
        // Ignoring a pair that is already stored is not an error and adds no second row.
        SQLite::Statement insert(db, "INSERT OR IGNORE INTO ignoredDuplicate(designA, designB) VALUES (?, ?)");
        bindAll(insert, {pair.a, pair.b});
        insert.exec();
    });
}

PerceptualHash::PairSet LibraryStore::ignoredDuplicates()
{
    return database_->read([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT designA, designB FROM ignoredDuplicate");
        PerceptualHash::PairSet pairs;
        while (query.executeStep())
            pairs.insert(PerceptualHash::Pair(query.getColumn(0).getInt64(), query.getColumn(1).getInt64()));
        return pairs;
    });
}

} // namespace qm
