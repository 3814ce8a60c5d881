/*
 * Stores the design library in SQLite: builds the schema through ordered migrations, converts rows
 * to records and back, and answers filtered, sorted queries. Writes and lookups run inside
 * callbacks given to the database object, and designs are matched by content hash, so importing
 * known content updates its row. Queries also go through a memory of rows, orders, lists and one
 * count, which must be checked against the database's change stamp before use. A query first finds
 * its matching ids, then reuses a kept list, fills in unread rows by id, or reads the lot in one
 * pass.
 */
#include "Library/LibraryStore.h"

#include <algorithm>
#include <unordered_map>

#include <QStandardPaths>
#include <sqlite3.h>

#include "Library/LibraryDate.h"
#include "Library/LibraryStoreSql.h"

namespace qm {

namespace {

// Creates the tables for designs and their tags. Later migrations alter `design`, so this one has
// to run first.
void migrateDesigns(SQLite::Database& db)
{
    // The unique contentHash allows one row per file content, which upsertOne relies on to find a
    // known design. AUTOINCREMENT keeps the ids of deleted rows from being given out again. NULL
    // in thumbnailKey or colorLabel means not set, while notes use an empty string for that.
    db.exec(R"sql(CREATE TABLE design (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  bookmark BLOB NOT NULL,
  bookmarkIsStale BOOLEAN NOT NULL DEFAULT 0,
  path TEXT NOT NULL,
  fileName TEXT NOT NULL,
  contentHash TEXT NOT NULL UNIQUE,
  fileSize INTEGER NOT NULL,
  formatID TEXT NOT NULL,
  stitchCount INTEGER NOT NULL,
  colorCount INTEGER NOT NULL,
  widthMM DOUBLE NOT NULL,
  heightMM DOUBLE NOT NULL,
  thumbnailKey TEXT,
  rating INTEGER NOT NULL DEFAULT 0 CHECK (rating BETWEEN 0 AND 5),
  colorLabel TEXT,
  notes TEXT NOT NULL DEFAULT '',
  dateAdded DATETIME NOT NULL,
  dateModified DATETIME NOT NULL,
  lastSeenAt DATETIME NOT NULL,
  isMissing BOOLEAN NOT NULL DEFAULT 0
))sql");
    db.exec("CREATE INDEX design_formatID ON design(formatID)");
    db.exec("CREATE INDEX design_fileName ON design(fileName)");
    // NOCASE applies to the unique constraint as well, so "Flower" and "flower" cannot both be
    // stored. It folds ASCII letters only.
    db.exec("CREATE TABLE tag (\n  id INTEGER PRIMARY KEY AUTOINCREMENT,\n  name TEXT NOT NULL UNIQUE COLLATE NOCASE\n)");
    // The primary key lets a design carry a tag once. Deleting either the design or the tag
    // removes the link, not the row at its other end.
    db.exec("CREATE TABLE design_tag (\n"
            "  designID INTEGER NOT NULL REFERENCES design ON DELETE CASCADE,\n"
            "  tagID INTEGER NOT NULL REFERENCES tag ON DELETE CASCADE,\n"
            "  PRIMARY KEY (designID, tagID)\n)");
    db.exec("CREATE INDEX index_design_tag_on_designID ON design_tag(designID)");
    // The primary key starts with designID and does not help a lookup by tag alone, so that
    // direction has its own index.
    db.exec("CREATE INDEX index_design_tag_on_tagID ON design_tag(tagID)");
}

void migrateWatchedRoots(SQLite::Database& db)
{
    // The unique path means a folder can be watched only once. lastScanAt stays NULL until a scan
    // has been recorded.
    db.exec("CREATE TABLE watchedRoot (\n"
            "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "  bookmark BLOB NOT NULL,\n"
            "  path TEXT NOT NULL UNIQUE,\n"
            "  displayName TEXT NOT NULL,\n"
            "  isOffline BOOLEAN NOT NULL DEFAULT 0,\n"
            "  dateAdded DATETIME NOT NULL,\n"
            "  lastScanAt DATETIME\n)");
    // NULL stands for a design outside any watched root, and SQLite requires that default when it
    // adds a referencing column with foreign keys on. The cascade deletes a root's designs along
    // with it, so a design to be kept must be given another rootID before the root's row goes.
    db.exec("ALTER TABLE design ADD COLUMN rootID INTEGER REFERENCES watchedRoot ON DELETE CASCADE");
    db.exec("CREATE INDEX design_rootID ON design(rootID)");
    db.exec("CREATE INDEX design_path ON design(path)");
}

void migrateSmartFolders(SQLite::Database& db)
{
    // Names are not unique, so two folders may share one and only the id tells them apart.
    db.exec("CREATE TABLE smartFolder (\n"
            "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "  name TEXT NOT NULL,\n"
            "  queryJSON TEXT NOT NULL,\n"
            "  sortOrder INTEGER NOT NULL DEFAULT 0,\n"
            "  dateAdded DATETIME NOT NULL\n)");
}

void migrateDuplicates(SQLite::Database& db)
{
    // A path belongs to one design at a time. Inserting a path that is already recorded replaces
    // the old row instead of failing, so the location then has a new id and possibly another
    // design.
    db.exec("CREATE TABLE designLocation (\n"
            "  id INTEGER PRIMARY KEY AUTOINCREMENT,\n"
            "  designID INTEGER NOT NULL REFERENCES design ON DELETE CASCADE,\n"
            "  path TEXT NOT NULL UNIQUE ON CONFLICT REPLACE,\n"
            "  rootID INTEGER REFERENCES watchedRoot ON DELETE CASCADE,\n"
            "  lastSeenAt DATETIME NOT NULL\n)");
    db.exec("CREATE INDEX index_designLocation_on_designID ON designLocation(designID)");
    db.exec("CREATE INDEX index_designLocation_on_rootID ON designLocation(rootID)");
    // Existing rows get NULL here, which marks a design whose hash has not been stored yet.
    db.exec("ALTER TABLE design ADD COLUMN perceptualHash INTEGER");
    // The key treats (1, 2) and (2, 1) as different pairs, so writers must put the two ids in a
    // fixed order for a pair to be stored once.
    db.exec("CREATE TABLE ignoredDuplicate (\n"
            "  designA INTEGER NOT NULL REFERENCES design ON DELETE CASCADE,\n"
            "  designB INTEGER NOT NULL REFERENCES design ON DELETE CASCADE,\n"
            "  PRIMARY KEY (designA, designB)\n)");
}

// The order matters: v2 and v4 alter the `design` table made by v1, and v4 refers to the
// watchedRoot table of v2. New steps belong at the end, and their identifiers must also be added
// to migrationIdentifiers(), which is a separate list.
std::vector<LibraryDatabase::Migration> migrations()
{
    return {{"v1_designs", migrateDesigns},
            {"v2_watched_roots", migrateWatchedRoots},
            {"v3_smart_folders", migrateSmartFolders},
            {"v4_duplicates", migrateDuplicates}};
}

} // namespace

const std::vector<std::string>& LibraryStore::migrationIdentifiers()
{
    static const std::vector<std::string> identifiers = {"v1_designs", "v2_watched_roots", "v3_smart_folders",
                                                         "v4_duplicates"};
    return identifiers;
}

// Rows by id as they were when `stamp` was read; cleared as soon as the stamp moves.
struct LibraryStore::RowMemory {
    // This connection's total of changed rows, then data_version. It is empty until the first
    // follow(), which therefore always starts from a cleared memory.
    std::optional<std::pair<std::int64_t, std::int64_t>> stamp;
    // Each row read, by id, in one of the lists `held`, which never change: the rows of the
    // whole library are kept once rather than copied for memory.
    std::unordered_map<std::int64_t, const DesignRecord*> rows;
    // Owns the records that `rows` points into, so a list may leave here only when `rows` is
    // cleared too.
    std::vector<DesignList> held;
    // The last count asked for: its statement, arguments and answer.
    std::string countText;
    std::vector<SqlValue> countArguments;
    // Empty means that no answer is kept, whatever the text and arguments still hold, so follow()
    // resets only this one of the three.
    std::optional<std::int64_t> countValue;
    // Every row's id in the order of `orderText`, and each id's place in it (by id).
    std::string orderText;
    std::vector<std::int64_t> orderedIDs;
    // Sorted by id for binary search. With orderedIDs 7, 3, 9 this holds (3, 1), (7, 0), (9, 2).
    std::vector<std::pair<std::int64_t, std::uint32_t>> places;
    // Lists handed out again while the rows are unchanged: the one answered last, and the
    // longest one answered (mostly the whole library, which a search returns to).
    DesignList lastList;
    DesignList longestList;

    // Forgets everything once the database may have changed: rows written through this
    // connection (total changes) or through another one (data_version).
    void follow(SQLite::Database& db)
    {
        // Both numbers are needed: data_version moves only for commits by other connections, and
        // total changes count only rows changed by this one. An own insert moves the first number
        // of the pair, a foreign commit the second.
        SQLite::Statement version(db, "PRAGMA data_version");
        const std::int64_t external = version.executeStep() ? version.getColumn(0).getInt64() : 0;
        const std::pair<std::int64_t, std::int64_t> now{sqlite3_total_changes64(db.getHandle()), external};
        if (stamp == now)
            return;
        stamp = now;
        // Lists handed out earlier stay valid, because their callers share ownership; the memory
        // only lets go of its own share.
        rows.clear();
        held.clear();
        countValue.reset();
        orderText.clear();
        orderedIDs.clear();
        places.clear();
        lastList.reset();
        longestList.reset();
    }

    // Keeps the list's rows, for ids not kept yet.
    void keep(const DesignList& list)
    {
        // Holding the list keeps the addresses stored below valid, as its vector is const and
        // never reallocates. An id already known keeps its earlier pointer. Each record must have
        // its id set, as records read from rows do.
        held.push_back(list);
        rows.reserve(rows.size() + list->size());
        for (const auto& record : *list)
            rows.try_emplace(*record.id, &record);
    }

    // Wraps the records in a shared list and makes it the last one answered. A list as long as the
    // longest replaces it, so of two equally long lists the newer is kept. The rows are not
    // entered in `rows`; that is the work of keep().
    DesignList remember(std::vector<DesignRecord> records)
    {
        lastList = std::make_shared<const std::vector<DesignRecord>>(std::move(records));
        if (!longestList || lastList->size() >= longestList->size())
            longestList = lastList;
        return lastList;
    }

    // A kept list of exactly these rows in this order, made the last one.
    DesignList keptList(const std::vector<std::int64_t>& ids)
    {
        // Sizes are compared first, so lists of different length are ruled out without walking
        // them. Ids alone are enough, since follow() has dropped the lists if any row changed.
        auto listing = [&](const DesignList& list) {
            return list && list->size() == ids.size()
                   && std::equal(ids.begin(), ids.end(), list->begin(),
                                 [](std::int64_t id, const DesignRecord& record) { return record.id == id; });
        };
        if (listing(lastList))
            return lastList;
        // Making the longest list the last one too lets a repeated query match at the first check.
        if (listing(longestList))
            return lastList = longestList;
        return nullptr;
    }

    // The ids of the rows matching `where`, in the order of `order`. The database sorts every
    // row once per order; each query after that only selects, and its ids take their places
    // in that order, which for a total order (ties broken by id) is the order sorting the
    // matching rows alone gives.
    std::vector<std::int64_t> matchingIDs(SQLite::Database& db, const std::string& where,
                                          const std::vector<SqlValue>& arguments, const std::string& order)
    {
        // Runs when another order is asked for, or after follow() or the fallback below has
        // emptied orderText. The statement has no WHERE, so the order serves any filter that
        // follows.
        if (orderText != order) {
            orderedIDs.clear();
            places.clear();
            SQLite::Statement all(db, "SELECT d.id FROM design d ORDER BY " + order);
            while (all.executeStep())
                orderedIDs.push_back(all.getColumn(0).getInt64());
            places.reserve(orderedIDs.size());
            for (std::size_t i = 0; i < orderedIDs.size(); ++i)
                places.emplace_back(orderedIDs[i], static_cast<std::uint32_t>(i));
            // Pairs compare by id first, which is the order the binary search below needs.
            std::sort(places.begin(), places.end());
            orderText = order;
        }
        // One flag per position in the sorted order. With orderedIDs 7, 3, 9 and matches 9 and 3
        // arriving in that sequence, the flags become 0, 1, 1 and the result is 3, 9, without
        // sorting the matches.
        std::vector<char> matched(orderedIDs.size(), 0);
        {
            SQLite::Statement query(db, "SELECT d.id FROM design d WHERE " + where);
            bindAll(query, arguments);
            while (query.executeStep()) {
                const std::int64_t id = query.getColumn(0).getInt64();
                // Position 0 is the lowest possible, so the search lands on the id's own pair
                // whatever its position is. An id that is not there lands on a larger one or on
                // the end, which the next check tells apart.
                const auto place = std::lower_bound(places.begin(), places.end(), std::pair(id, std::uint32_t(0)));
                if (place == places.end() || place->first != id) {
                    // A row that came after the order was read: the database sorts this time.
                    orderText.clear();
                    return sortedIDs(db, where, arguments, order);
                }
                matched[place->second] = 1;
            }
        }
        // Walking the positions from the front gives the matching ids in sorted order.
        std::vector<std::int64_t> ids;
        for (std::size_t i = 0; i < orderedIDs.size(); ++i)
            if (matched[i])
                ids.push_back(orderedIDs[i]);
        return ids;
    }

    // Lets the database filter and sort in one statement. It uses neither orderedIDs nor places,
    // so it still answers when these lack a row.
    static std::vector<std::int64_t> sortedIDs(SQLite::Database& db, const std::string& where,
                                               const std::vector<SqlValue>& arguments, const std::string& order)
    {
        std::vector<std::int64_t> ids;
        SQLite::Statement query(db, "SELECT d.id FROM design d WHERE " + where + " ORDER BY " + order);
        bindAll(query, arguments);
        while (query.executeStep())
            ids.push_back(query.getColumn(0).getInt64());
        return ids;
    }
};

// The move operations and the destructor are defined here because RowMemory is complete only in
// this file, and unique_ptr needs the complete type to delete it. A moved-from store holds null
// pointers, so it may only be assigned to or destroyed.
LibraryStore::LibraryStore(LibraryStore&&) noexcept = default;
LibraryStore& LibraryStore::operator=(LibraryStore&&) noexcept = default;
LibraryStore::~LibraryStore() = default;

LibraryStore::LibraryStore(const std::filesystem::path& file, int busyTimeoutMilliseconds)
    : rows_(std::make_unique<RowMemory>())
{
    LibraryDatabase::Configuration configuration;
    // SQLite by default does not enforce foreign keys on a connection. Without this the ON DELETE
    // CASCADE clauses would do nothing, and deleting a design would leave its tag links and
    // locations behind.
    configuration.foreignKeys = true;
    configuration.busyTimeoutMilliseconds = busyTimeoutMilliseconds;
    configuration.immediateWriteTransactions = true;
    database_ = std::make_unique<LibraryDatabase>(file.string(), configuration);
    database_->migrate(migrations());
}

// Runs the same migrations as a file would get, so the schema is identical. The contents vanish
// when the connection closes.
LibraryStore::LibraryStore() : rows_(std::make_unique<RowMemory>())
{
    LibraryDatabase::Configuration configuration;
    configuration.foreignKeys = true;
    database_ = std::make_unique<LibraryDatabase>(":memory:", configuration);
    database_->migrate(migrations());
}

// Takes the sentence from the newerVersion error, so the notice and a failed change are worded
// alike. Empty when the library can be changed.
std::optional<std::string> LibraryStore::readOnlyNotice() const
{
    if (!isReadOnly())
        return std::nullopt;
    return LibraryDatabase::Error::newerVersion().errorDescription();
}

std::filesystem::path LibraryStore::defaultDatabaseURL()
{
    std::filesystem::path folder;
    const QString location = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    // Qt returns an empty string when it cannot determine the location; the library then goes to
    // the temporary folder, where the system may remove it.
    if (!location.isEmpty())
        folder = std::filesystem::path(location.toStdString());
    else
        folder = std::filesystem::temp_directory_path();
    return folder / "Quillmarsh" / "library.sqlite";
}

std::unique_ptr<LibraryStore> LibraryStore::openDefault()
{
    const auto file = defaultDatabaseURL();
    // SQLite creates a missing file but not a missing folder. An existing folder is no error here,
    // while a failure to create one throws.
    std::filesystem::create_directories(file.parent_path());
    return std::make_unique<LibraryStore>(file);
}

// MARK: rows

namespace {

// Positions of the `design` columns in a statement's result, looked up by name once per
// statement rather than once per value.
struct DesignColumns {
    int id, bookmark, bookmarkIsStale, path, fileName, contentHash, fileSize, formatID, stitchCount, colorCount,
        widthMM, heightMM, thumbnailKey, rating, colorLabel, notes, dateAdded, dateModified, lastSeenAt, isMissing,
        rootID, perceptualHash;

    // The statement must select every design column, because looking up an absent name throws.
    // Going by name makes the order of the columns in the table irrelevant, including those added
    // by later migrations.
    explicit DesignColumns(const SQLite::Statement& row)
        : id(row.getColumnIndex("id")), bookmark(row.getColumnIndex("bookmark")),
          bookmarkIsStale(row.getColumnIndex("bookmarkIsStale")), path(row.getColumnIndex("path")),
          fileName(row.getColumnIndex("fileName")), contentHash(row.getColumnIndex("contentHash")),
          fileSize(row.getColumnIndex("fileSize")), formatID(row.getColumnIndex("formatID")),
          stitchCount(row.getColumnIndex("stitchCount")), colorCount(row.getColumnIndex("colorCount")),
          widthMM(row.getColumnIndex("widthMM")), heightMM(row.getColumnIndex("heightMM")),
          thumbnailKey(row.getColumnIndex("thumbnailKey")), rating(row.getColumnIndex("rating")),
          colorLabel(row.getColumnIndex("colorLabel")), notes(row.getColumnIndex("notes")),
          dateAdded(row.getColumnIndex("dateAdded")), dateModified(row.getColumnIndex("dateModified")),
          lastSeenAt(row.getColumnIndex("lastSeenAt")), isMissing(row.getColumnIndex("isMissing")),
          rootID(row.getColumnIndex("rootID")), perceptualHash(row.getColumnIndex("perceptualHash"))
    {
    }
};

// Builds a record from the row the statement stands on, so a step must have returned true before.
// `c` must come from the same statement, or from one with the same result columns.
DesignRecord readDesign(SQLite::Statement& row, const DesignColumns& c)
{
    DesignRecord record;
    auto date = [&](int index) {
        auto column = row.getColumn(index);
        // The text is fetched before its length, so that getBytes() counts the bytes of the text
        // form. A date that cannot be parsed becomes a default Date instead of failing the whole
        // row.
        const char* text = column.getText();
        auto parsed = parseLibraryDate(std::string_view(text, static_cast<std::size_t>(column.getBytes())));
        return parsed ? *parsed : Date{};
    };
    // NULL leaves the field empty, which keeps "not set" apart from an empty string.
    auto optionalText = [&](int index, std::optional<std::string>& field) {
        if (auto column = row.getColumn(index); !column.isNull())
            field = column.getString();
    };
    auto optionalInteger = [&](int index, std::optional<std::int64_t>& field) {
        if (auto column = row.getColumn(index); !column.isNull())
            field = column.getInt64();
    };
    record.id = row.getColumn(c.id).getInt64();
    {
        auto column = row.getColumn(c.bookmark);
        // A zero-length blob comes back as a null pointer with zero bytes, which gives an empty
        // bookmark.
        const auto* blob = static_cast<const std::uint8_t*>(column.getBlob());
        record.bookmark.assign(blob, blob + column.getBytes());
    }
    record.bookmarkIsStale = row.getColumn(c.bookmarkIsStale).getInt64() != 0;
    record.path = row.getColumn(c.path).getString();
    record.fileName = row.getColumn(c.fileName).getString();
    record.contentHash = row.getColumn(c.contentHash).getString();
    record.fileSize = row.getColumn(c.fileSize).getInt64();
    record.formatID = row.getColumn(c.formatID).getString();
    record.stitchCount = row.getColumn(c.stitchCount).getInt64();
    record.colorCount = row.getColumn(c.colorCount).getInt64();
    record.widthMM = row.getColumn(c.widthMM).getDouble();
    record.heightMM = row.getColumn(c.heightMM).getDouble();
    optionalText(c.thumbnailKey, record.thumbnailKey);
    record.rating = row.getColumn(c.rating).getInt64();
    optionalText(c.colorLabel, record.colorLabel);
    record.notes = row.getColumn(c.notes).getString();
    record.dateAdded = date(c.dateAdded);
    record.dateModified = date(c.dateModified);
    record.lastSeenAt = date(c.lastSeenAt);
    record.isMissing = row.getColumn(c.isMissing).getInt64() != 0;
    optionalInteger(c.rootID, record.rootID);
    optionalInteger(c.perceptualHash, record.perceptualHash);
    return record;
}

} // namespace

// Looks up the column positions for this one row, which suits single reads. Loops over many rows
// do the lookup once, as fetchDesigns does.
DesignRecord designRecordFromRow(SQLite::Statement& row)
{
    return readDesign(row, DesignColumns(row));
}

namespace sql {

// Binding goes by position, so these 21 values must stay in the sequence of designColumns and of
// the SET list in updateDesignRow. A new column has to be added in all three and in the
// placeholder lists. The id is left out, because an insert lets the database choose it.
std::vector<SqlValue> designValues(const DesignRecord& r)
{
    auto optionalText = [](const std::optional<std::string>& v) -> SqlValue {
        return v ? SqlValue(*v) : SqlValue(nullptr);
    };
    auto optionalInteger = [](const std::optional<std::int64_t>& v) -> SqlValue {
        return v ? SqlValue(*v) : SqlValue(nullptr);
    };
    return {r.bookmark,
            std::int64_t(r.bookmarkIsStale ? 1 : 0),
            r.path,
            r.fileName,
            r.contentHash,
            r.fileSize,
            r.formatID,
            r.stitchCount,
            r.colorCount,
            r.widthMM,
            r.heightMM,
            optionalText(r.thumbnailKey),
            r.rating,
            optionalText(r.colorLabel),
            r.notes,
            formatLibraryDate(r.dateAdded),
            formatLibraryDate(r.dateModified),
            formatLibraryDate(r.lastSeenAt),
            std::int64_t(r.isMissing ? 1 : 0),
            optionalInteger(r.rootID),
            optionalInteger(r.perceptualHash)};
}

const char* const designColumns =
    "bookmark, bookmarkIsStale, path, fileName, contentHash, fileSize, formatID, stitchCount, colorCount, widthMM, "
    "heightMM, thumbnailKey, rating, colorLabel, notes, dateAdded, dateModified, lastSeenAt, isMissing, rootID, "
    "perceptualHash";

// Any id in the record is ignored; the new row's id is returned. Content that is already stored
// violates the unique contentHash and makes the insert fail.
std::int64_t insertDesign(SQLite::Database& db, const DesignRecord& record)
{
    SQLite::Statement insert(db, std::string("INSERT INTO design (") + designColumns +
                                     ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    bindAll(insert, designValues(record));
    insert.exec();
    return db.getLastInsertRowid();
}

// Writes every column, so the caller must pass a complete record, normally one just read, or
// ratings and notes are overwritten. The id must be set. An id without a row changes nothing and
// raises no error.
void updateDesignRow(SQLite::Database& db, const DesignRecord& record)
{
    SQLite::Statement update(db, "UPDATE design SET bookmark = ?, bookmarkIsStale = ?, path = ?, fileName = ?, "
                                 "contentHash = ?, fileSize = ?, formatID = ?, stitchCount = ?, colorCount = ?, "
                                 "widthMM = ?, heightMM = ?, thumbnailKey = ?, rating = ?, colorLabel = ?, notes = ?, "
                                 "dateAdded = ?, dateModified = ?, lastSeenAt = ?, isMissing = ?, rootID = ?, "
                                 "perceptualHash = ? WHERE id = ?");
    auto values = designValues(record);
    // The id follows the 21 column values as the 22nd, matching the last placeholder in the WHERE
    // clause.
    values.emplace_back(*record.id);
    bindAll(update, values);
    update.exec();
}

std::optional<DesignRecord> fetchDesign(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db, "SELECT * FROM design WHERE id = ?");
    query.bind(1, static_cast<int64_t>(id));
    if (!query.executeStep())
        return std::nullopt;
    return designRecordFromRow(query);
}

// `text` must select all design columns, with one argument for each placeholder. The first step
// happens before the loop so that an empty result returns without looking up columns, and the
// do-while then reads that first row before stepping on.
std::vector<DesignRecord> fetchDesigns(SQLite::Database& db, const std::string& text,
                                       const std::vector<SqlValue>& arguments)
{
    SQLite::Statement query(db, text);
    bindAll(query, arguments);
    std::vector<DesignRecord> records;
    if (!query.executeStep())
        return records;
    const DesignColumns columns(query);
    do
        records.push_back(readDesign(query, columns));
    while (query.executeStep());
    return records;
}

// A count of 3 gives "?,?,?", and 0 gives an empty string.
std::string placeholders(std::size_t count)
{
    std::string text;
    text.reserve(count * 2);
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0)
            text.push_back(',');
        text.push_back('?');
    }
    return text;
}

} // namespace sql

// MARK: design rows

namespace {

// The statements of a run of upserts, prepared once for the whole run: preparing them for
// every record cost more than the writes themselves in a batch of thousands.
struct UpsertStatements {
    explicit UpsertStatements(SQLite::Database& db)
        : find(db, "SELECT * FROM design WHERE contentHash = ?"),
          insert(db, std::string("INSERT INTO design (") + sql::designColumns +
                         ") VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)")
    {
    }
    SQLite::Statement find;
    SQLite::Statement insert;
};

// Inserts the record, or refreshes the row that has the same content hash, and returns the row's
// id either way. It must run inside a write transaction, so that nothing else can add the same
// hash between the lookup and the insert.
std::int64_t upsertOne(SQLite::Database& db, UpsertStatements& statements, const DesignRecord& record)
{
    auto& find = statements.find;
    // The statement may still stand on the result of the previous record, and SQLite refuses new
    // bindings until it is reset.
    find.reset();
    find.clearBindings();
    find.bind(1, record.contentHash);
    if (!find.executeStep()) {
        find.reset();
        auto& insert = statements.insert;
        insert.reset();
        insert.clearBindings();
        bindAll(insert, sql::designValues(record));
        insert.exec();
        return db.getLastInsertRowid();
    }
    DesignRecord stored = designRecordFromRow(find);
    // The row has been copied into `stored`, so the lookup can be ended before the same row is
    // updated.
    find.reset();
    // Facts about the file come from the new record. The rating, colour label, notes and dateAdded
    // stay as stored: a design rated 4 keeps its 4 when a scan passes a record with rating 0.
    stored.bookmark = record.bookmark;
    stored.bookmarkIsStale = record.bookmarkIsStale;
    stored.path = record.path;
    stored.fileName = record.fileName;
    stored.fileSize = record.fileSize;
    stored.formatID = record.formatID;
    stored.stitchCount = record.stitchCount;
    stored.colorCount = record.colorCount;
    stored.widthMM = record.widthMM;
    stored.heightMM = record.heightMM;
    stored.thumbnailKey = record.thumbnailKey;
    stored.dateModified = record.dateModified;
    stored.lastSeenAt = record.lastSeenAt;
    // The content has just been found again, so the design counts as present whatever the record
    // says.
    stored.isMissing = false;
    // A record without a root or a perceptual hash leaves the stored value alone, so a caller that
    // does not know them cannot erase them.
    if (record.rootID)
        stored.rootID = record.rootID;
    if (record.perceptualHash)
        stored.perceptualHash = record.perceptualHash;
    sql::updateDesignRow(db, stored);
    return *stored.id;
}

} // namespace

std::int64_t LibraryStore::upsert(const DesignRecord& record)
{
    return database_->write([&](SQLite::Database& db) {
        UpsertStatements statements(db);
        return upsertOne(db, statements, record);
    });
}

// Returns one id per record, in the same order. Two records with equal content in one batch yield
// the same id twice, since the second finds the row the first one wrote, and its file facts win.
// An empty batch opens no transaction.
std::vector<std::int64_t> LibraryStore::upsert(const std::vector<DesignRecord>& records)
{
    if (records.empty())
        return {};
    return database_->write([&](SQLite::Database& db) {
        std::vector<std::int64_t> ids;
        ids.reserve(records.size());
        UpsertStatements statements(db);
        for (const auto& record : records)
            ids.push_back(upsertOne(db, statements, record));
        return ids;
    });
}

std::optional<DesignRecord> LibraryStore::design(std::int64_t id)
{
    return database_->read([&](SQLite::Database& db) { return sql::fetchDesign(db, id); });
}

std::optional<DesignRecord> LibraryStore::designWithContentHash(std::string_view contentHash)
{
    return database_->read([&](SQLite::Database& db) -> std::optional<DesignRecord> {
        // The unique contentHash allows at most one row here, so taking the front loses nothing.
        auto rows = sql::fetchDesigns(db, "SELECT * FROM design WHERE contentHash = ?", {std::string(contentHash)});
        if (rows.empty())
            return std::nullopt;
        return rows.front();
    });
}

// Reads all rows afresh, without the row memory. Unlike orderClause, it compares names by their
// bytes, so "Zebra" comes before "apple", and rows with equal values have no fixed order.
std::vector<DesignRecord> LibraryStore::designs(SortField sortedBy, bool ascending)
{
    // Indexed by the value of SortField, so the entries must follow the order of that enum.
    static const char* const columns[] = {"fileName", "dateAdded", "dateModified", "rating", "stitchCount"};
    const std::string text = std::string("SELECT * FROM design ORDER BY ") + columns[static_cast<int>(sortedBy)] +
                             (ascending ? " ASC" : " DESC");
    return database_->read([&](SQLite::Database& db) { return sql::fetchDesigns(db, text, {}); });
}

// The cascades also remove the design's tag links, locations and ignored pairs. An id without a
// row is no error.
void LibraryStore::deleteDesign(std::int64_t id)
{
    database_->write([&](SQLite::Database& db) {
        SQLite::Statement remove(db, "DELETE FROM design WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(id));
        remove.exec();
    });
}

// MARK: queries

std::string LibraryStore::orderClause(SortField field, bool ascending)
{
    // Also indexed by SortField. Each column carries the alias `d`, so the clause only fits
    // statements that select from `design d`. Sorting by descending rating gives "d.rating DESC,
    // d.id ASC"; the id settles ties, and matchingIDs depends on such a total order.
    static const char* const columns[] = {"d.fileName COLLATE NOCASE", "d.dateAdded", "d.dateModified", "d.rating",
                                          "d.stitchCount"};
    return std::string(columns[static_cast<int>(field)]) + (ascending ? " ASC" : " DESC") + ", d.id ASC";
}

// Copies the whole shared list. Dereferencing needs no check, because designList returns an empty
// list rather than a null one when nothing matches.
std::vector<DesignRecord> LibraryStore::designs(const LibraryQuery& matching, SortField sortedBy, bool ascending)
{
    return *designList(matching, sortedBy, ascending);
}

// Finds the matching ids in order, then picks the cheapest way to their rows: a list already
// answered, rows in memory completed by reads by id, or one pass over all matches. The memory is
// touched only inside the read callback, where the database guards it.
LibraryStore::DesignList LibraryStore::designList(const LibraryQuery& matching, SortField sortedBy, bool ascending)
{
    // Named members rather than a structured binding, which the lambda below could not capture.
    const auto clause = matching.sqlClause();
    const auto& arguments = clause.second;
    const std::string order = orderClause(sortedBy, ascending);
    return database_->read([&](SQLite::Database& db) {
        auto& memory = *rows_;
        // Must come before any use of the memory, or rows from before a write could be returned.
        memory.follow(db);
        auto readAll = [&] {
            // Here the database does the sorting. This is the fallback for when readInto finds
            // other rows than the ids promised.
            auto list = memory.remember(sql::fetchDesigns(
                db, "SELECT d.* FROM design d WHERE " + clause.first + " ORDER BY " + order, arguments));
            memory.keep(list);
            return list;
        };
        // The matching rows in one unsorted pass, each put at its id's place in `ids`: sorting
        // whole rows cost the database several times what reading them does. Nothing when the
        // rows read are not exactly those of `ids` (another connection wrote in between).
        auto readInto = [&](const std::vector<std::int64_t>& ids) -> DesignList {
            std::vector<std::pair<std::int64_t, std::uint32_t>> places;
            places.reserve(ids.size());
            for (std::size_t i = 0; i < ids.size(); ++i)
                places.emplace_back(ids[i], static_cast<std::uint32_t>(i));
            std::sort(places.begin(), places.end());
            std::vector<DesignRecord> records(ids.size());
            std::vector<char> filled(ids.size(), 0);
            std::size_t count = 0;
            SQLite::Statement query(db, "SELECT d.* FROM design d WHERE " + clause.first);
            bindAll(query, arguments);
            if (query.executeStep()) {
                const DesignColumns columns(query);
                do {
                    auto record = readDesign(query, columns);
                    const auto place = std::lower_bound(places.begin(), places.end(), std::pair(*record.id, std::uint32_t(0)));
                    // An id that was not expected, or one seen twice, means that the rows no
                    // longer fit `ids`; the final count catches those that are absent.
                    if (place == places.end() || place->first != *record.id || filled[place->second])
                        return nullptr;
                    filled[place->second] = 1;
                    records[place->second] = std::move(record);
                    ++count;
                } while (query.executeStep());
            }
            if (count != ids.size())
                return nullptr;
            auto list = memory.remember(std::move(records));
            memory.keep(list);
            return list;
        };
        auto readAllInOrder = [&](const std::vector<std::int64_t>& ids) {
            auto list = readInto(ids);
            return list ? list : readAll();
        };
        // With no rows in memory there is nothing to reuse, so the search for kept lists and known
        // rows is skipped.
        const bool firstRead = memory.rows.empty();
        auto ids = memory.matchingIDs(db, clause.first, arguments, order);
        if (firstRead)
            return readAllInOrder(ids);
        // The same rows as a list answered before, unchanged since: that list again.
        if (auto kept = memory.keptList(ids))
            return kept;
        // The rows in memory in list order (none where unread), then the unread ones by id.
        std::vector<const DesignRecord*> found(ids.size(), nullptr);
        std::vector<std::int64_t> unread;
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (auto row = memory.rows.find(ids[i]); row != memory.rows.end())
                found[i] = row->second;
            else
                unread.push_back(ids[i]);
        }
        // Mostly unread rows come faster in one pass than by id.
        if (unread.size() > chunkSize && unread.size() * 2 > ids.size())
            return readAllInOrder(ids);
        // Each chunk goes into the memory for later queries too. Its rows arrive in no particular
        // order, which does not matter because the loop below looks them up by id.
        sql::forEachChunk(unread, chunkSize, [&](auto first, auto last) {
            const std::vector<SqlValue> chunk(first, last);
            memory.keep(std::make_shared<const std::vector<DesignRecord>>(sql::fetchDesigns(
                db, "SELECT * FROM design WHERE id IN (" + sql::placeholders(chunk.size()) + ")", chunk)));
        });
        std::vector<DesignRecord> records;
        records.reserve(ids.size());
        // Restores the order of `ids`. A row deleted by another connection after its id was read
        // is in neither place and is left out, so the list can be shorter than `ids`.
        for (std::size_t i = 0; i < ids.size(); ++i) {
            if (found[i])
                records.push_back(*found[i]);
            else if (auto row = memory.rows.find(ids[i]); row != memory.rows.end())
                records.push_back(*row->second);
        }
        // No keep() here: these records are copies of rows that the memory already holds.
        return memory.remember(std::move(records));
    });
}

std::vector<DesignRecord> LibraryStore::designs(const SmartFolder& folder, SortField sortedBy, bool ascending)
{
    return *designList(folder, sortedBy, ascending);
}

LibraryStore::DesignList LibraryStore::designList(const SmartFolder& folder, SortField sortedBy, bool ascending)
{
    // A real empty list rather than a null pointer, so callers can dereference the result. The
    // memory is not consulted or changed.
    if (folder.isDamaged)
        return std::make_shared<const std::vector<DesignRecord>>();
    return designList(folder.query, sortedBy, ascending);
}

// Keeps only the latest answer, so a repeated count costs just the stamp check, and a different
// one replaces it.
std::int64_t LibraryStore::count(const LibraryQuery& matching)
{
    const auto clause = matching.sqlClause();
    const auto& arguments = clause.second;
    const std::string text = "SELECT COUNT(*) FROM design d WHERE " + clause.first;
    return database_->read([&](SQLite::Database& db) -> std::int64_t {
        auto& memory = *rows_;
        memory.follow(db);
        // The text alone would not do: two filters can share a statement and differ only in the
        // bound values.
        if (memory.countValue && memory.countText == text && memory.countArguments == arguments)
            return *memory.countValue;
        SQLite::Statement query(db, text);
        bindAll(query, arguments);
        const std::int64_t value = query.executeStep() ? query.getColumn(0).getInt64() : 0;
        memory.countText = text;
        memory.countArguments = arguments;
        memory.countValue = value;
        return value;
    });
}

} // namespace qm
