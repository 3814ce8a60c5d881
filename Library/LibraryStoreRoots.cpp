// Watched roots, index entries and design locations of the library store.

#include "Library/LibraryFileRef.h"
#include "Library/LibraryDate.h"
#include "Library/LibraryStore.h"
#include "Library/LibraryStoreSql.h"

namespace qm {

namespace {

WatchedRoot rootFromRow(SQLite::Statement& row)
{
    WatchedRoot root;
    root.id = row.getColumn("id").getInt64();
    auto bookmark = row.getColumn("bookmark");
    const auto* blob = static_cast<const std::uint8_t*>(bookmark.getBlob());
    root.bookmark.assign(blob, blob + bookmark.getBytes());
    root.path = row.getColumn("path").getString();
    root.displayName = row.getColumn("displayName").getString();
    root.isOffline = row.getColumn("isOffline").getInt64() != 0;
    root.dateAdded = parseLibraryDate(row.getColumn("dateAdded").getString()).value_or(Date{});
    if (auto column = row.getColumn("lastScanAt"); !column.isNull())
        root.lastScanAt = parseLibraryDate(column.getString());
    return root;
}

std::optional<WatchedRoot> fetchRoot(SQLite::Database& db, std::int64_t id)
{
    SQLite::Statement query(db, "SELECT * FROM watchedRoot WHERE id = ?");
    query.bind(1, static_cast<int64_t>(id));
    if (!query.executeStep())
        return std::nullopt;
    return rootFromRow(query);
}

void writeRoot(SQLite::Database& db, const WatchedRoot& root)
{
    SQLite::Statement update(db, "UPDATE watchedRoot SET bookmark = ?, path = ?, displayName = ?, isOffline = ?, "
                                 "dateAdded = ?, lastScanAt = ? WHERE id = ?");
    bindAll(update, {root.bookmark, root.path, root.displayName, std::int64_t(root.isOffline ? 1 : 0),
                     formatLibraryDate(root.dateAdded),
                     root.lastScanAt ? SqlValue(formatLibraryDate(*root.lastScanAt)) : SqlValue(nullptr), *root.id});
    update.exec();
}

DesignLocation locationFromRow(SQLite::Statement& row)
{
    DesignLocation location;
    location.id = row.getColumn("id").getInt64();
    location.designID = row.getColumn("designID").getInt64();
    location.path = row.getColumn("path").getString();
    if (auto column = row.getColumn("rootID"); !column.isNull())
        location.rootID = column.getInt64();
    location.lastSeenAt = parseLibraryDate(row.getColumn("lastSeenAt").getString()).value_or(Date{});
    return location;
}

std::vector<DesignLocation> fetchLocations(SQLite::Database& db, std::int64_t designID)
{
    SQLite::Statement query(db, "SELECT * FROM designLocation WHERE designID = ? ORDER BY path");
    query.bind(1, static_cast<int64_t>(designID));
    std::vector<DesignLocation> locations;
    while (query.executeStep())
        locations.push_back(locationFromRow(query));
    return locations;
}

void insertLocation(SQLite::Statement& insert, std::int64_t designID, const std::string& path,
                    std::optional<std::int64_t> rootID, const std::string& at)
{
    insert.reset();
    bindAll(insert, {designID, path, rootID ? SqlValue(*rootID) : SqlValue(nullptr), at});
    insert.exec();
}

constexpr const char* insertLocationText =
    "INSERT OR REPLACE INTO designLocation (designID, path, rootID, lastSeenAt) VALUES (?, ?, ?, ?)";

std::string lastPathComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

std::int64_t LibraryStore::addRoot(const std::vector<std::uint8_t>& bookmark, const std::string& path,
                                   const std::string& displayName)
{
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        SQLite::Statement find(db, "SELECT id FROM watchedRoot WHERE path = ?");
        find.bind(1, path);
        if (find.executeStep())
            return find.getColumn(0).getInt64();
        SQLite::Statement insert(db, "INSERT INTO watchedRoot (bookmark, path, displayName, isOffline, dateAdded, "
                                     "lastScanAt) VALUES (?, ?, ?, 0, ?, NULL)");
        bindAll(insert, {bookmark, path, displayName, formatLibraryDate(Date::now())});
        insert.exec();
        return db.getLastInsertRowid();
    });
}

std::vector<WatchedRoot> LibraryStore::watchedRoots()
{
    return database_->read([&](SQLite::Database& db) {
        SQLite::Statement query(db, "SELECT * FROM watchedRoot ORDER BY dateAdded ASC");
        std::vector<WatchedRoot> roots;
        while (query.executeStep())
            roots.push_back(rootFromRow(query));
        return roots;
    });
}

std::optional<WatchedRoot> LibraryStore::root(std::int64_t id)
{
    return database_->read([&](SQLite::Database& db) { return fetchRoot(db, id); });
}

void LibraryStore::removeRoot(std::int64_t id)
{
    database_->write([&](SQLite::Database& db) {
        // A design of this root whose content was also seen under another root (or outside any)
        // keeps living there: point it at one of those locations before the root's rows go.
        SQLite::Statement movable(db, "SELECT d.id, l.path, l.rootID FROM design d JOIN designLocation l "
                                      "ON l.designID = d.id AND (l.rootID IS NULL OR l.rootID != ?) "
                                      "WHERE d.rootID = ? ORDER BY d.id, l.path");
        bindAll(movable, {id, id});
        std::vector<std::tuple<std::int64_t, std::string, std::optional<std::int64_t>>> moves;
        std::optional<std::int64_t> lastDesign;
        while (movable.executeStep()) {
            const std::int64_t designID = movable.getColumn(0).getInt64();
            if (lastDesign == designID)
                continue;
            lastDesign = designID;
            std::optional<std::int64_t> rootID;
            if (!movable.getColumn(2).isNull())
                rootID = movable.getColumn(2).getInt64();
            moves.emplace_back(designID, movable.getColumn(1).getString(), rootID);
        }
        movable.reset();
        for (const auto& [designID, path, rootID] : moves) {
            auto record = sql::fetchDesign(db, designID);
            if (!record)
                continue;
            record->path = path;
            record->fileName = lastPathComponent(path);
            record->rootID = rootID;
            try {
                record->bookmark = LibraryFileRef::bookmark(path);
                record->bookmarkIsStale = false;
            } catch (const std::exception&) {
                record->bookmarkIsStale = true;
            }
            sql::updateDesignRow(db, *record);
        }
        SQLite::Statement remove(db, "DELETE FROM watchedRoot WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(id));
        remove.exec();
    });
}

void LibraryStore::setRootOffline(std::int64_t rootID, bool offline)
{
    database_->write([&](SQLite::Database& db) {
        auto root = fetchRoot(db, rootID);
        if (!root)
            throw Error::notFound();
        root->isOffline = offline;
        writeRoot(db, *root);
    });
}

void LibraryStore::setRootScanned(std::int64_t rootID, Date at)
{
    database_->write([&](SQLite::Database& db) {
        auto root = fetchRoot(db, rootID);
        if (!root)
            throw Error::notFound();
        root->lastScanAt = at;
        root->isOffline = false;
        writeRoot(db, *root);
    });
}

std::vector<DesignRecord> LibraryStore::designsInRoot(std::int64_t rootID)
{
    return database_->read([&](SQLite::Database& db) {
        return sql::fetchDesigns(db, "SELECT * FROM design WHERE rootID = ? ORDER BY path", {rootID});
    });
}

std::map<std::string, LibraryStore::IndexEntry> LibraryStore::indexEntries(std::int64_t rootID)
{
    return database_->read([&](SQLite::Database& db) {
        // Ascending row id, so the newest of two rows with one path wins.
        SQLite::Statement query(db, "SELECT id, path, fileSize, dateModified, isMissing FROM design WHERE rootID = ? "
                                    "ORDER BY id");
        query.bind(1, static_cast<int64_t>(rootID));
        std::map<std::string, IndexEntry> entries;
        while (query.executeStep()) {
            IndexEntry entry;
            entry.id = query.getColumn(0).getInt64();
            entry.fileSize = query.getColumn(2).getInt64();
            entry.dateModified = parseLibraryDate(query.getColumn(3).getString()).value_or(Date{});
            entry.isMissing = query.getColumn(4).getInt64() != 0;
            entries[query.getColumn(1).getString()] = entry;
        }
        return entries;
    });
}

void LibraryStore::markSeen(const std::vector<std::int64_t>& designIDs, Date at)
{
    if (designIDs.empty())
        return;
    const std::string date = formatLibraryDate(at);
    database_->write([&](SQLite::Database& db) {
        sql::forEachChunk(designIDs, chunkSize, [&](auto first, auto last) {
            const auto count = static_cast<std::size_t>(last - first);
            SQLite::Statement update(db, "UPDATE design SET lastSeenAt = ?, isMissing = 0 WHERE id IN (" +
                                             sql::placeholders(count) + ")");
            update.bind(1, date);
            int index = 2;
            for (auto it = first; it != last; ++it)
                update.bind(index++, static_cast<int64_t>(*it));
            update.exec();
        });
    });
}

std::int64_t LibraryStore::markMissing(std::int64_t rootID, const std::set<std::int64_t>& except)
{
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        std::vector<std::int64_t> ids;
        {
            SQLite::Statement query(db, "SELECT id FROM design WHERE rootID = ? AND isMissing = 0");
            query.bind(1, static_cast<int64_t>(rootID));
            while (query.executeStep()) {
                const std::int64_t id = query.getColumn(0).getInt64();
                if (!except.contains(id))
                    ids.push_back(id);
            }
        }
        sql::forEachChunk(ids, chunkSize, [&](auto first, auto last) {
            SQLite::Statement update(db, "UPDATE design SET isMissing = 1 WHERE id IN (" +
                                             sql::placeholders(static_cast<std::size_t>(last - first)) + ")");
            int index = 1;
            for (auto it = first; it != last; ++it)
                update.bind(index++, static_cast<int64_t>(*it));
            update.exec();
        });
        return static_cast<std::int64_t>(ids.size());
    });
}

void LibraryStore::recordLocation(std::int64_t designID, const std::string& path, std::optional<std::int64_t> rootID,
                                  Date at)
{
    database_->write([&](SQLite::Database& db) {
        SQLite::Statement insert(db, insertLocationText);
        insertLocation(insert, designID, path, rootID, formatLibraryDate(at));
    });
}

void LibraryStore::recordLocations(const std::vector<std::pair<std::int64_t, std::string>>& locations,
                                   std::optional<std::int64_t> rootID, Date at)
{
    if (locations.empty())
        return;
    const std::string date = formatLibraryDate(at);
    database_->write([&](SQLite::Database& db) {
        SQLite::Statement insert(db, insertLocationText);
        for (const auto& [designID, path] : locations)
            insertLocation(insert, designID, path, rootID, date);
    });
}

std::int64_t LibraryStore::pruneLocations(std::int64_t rootID, const std::set<std::string>& keeping)
{
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        std::vector<std::string> paths;
        {
            SQLite::Statement query(db, "SELECT path FROM designLocation WHERE rootID = ?");
            query.bind(1, static_cast<int64_t>(rootID));
            while (query.executeStep()) {
                std::string path = query.getColumn(0).getString();
                if (!keeping.contains(path))
                    paths.push_back(std::move(path));
            }
        }
        sql::forEachChunk(paths, chunkSize, [&](auto first, auto last) {
            SQLite::Statement remove(db, "DELETE FROM designLocation WHERE path IN (" +
                                             sql::placeholders(static_cast<std::size_t>(last - first)) + ")");
            int index = 1;
            for (auto it = first; it != last; ++it)
                remove.bind(index++, *it);
            remove.exec();
        });
        return static_cast<std::int64_t>(paths.size());
    });
}

std::vector<DesignLocation> LibraryStore::locations(std::int64_t designID)
{
    return database_->read([&](SQLite::Database& db) { return fetchLocations(db, designID); });
}

std::vector<std::vector<DesignLocation>> LibraryStore::duplicateLocationGroups()
{
    return database_->read([&](SQLite::Database& db) {
        std::vector<std::int64_t> ids;
        {
            SQLite::Statement query(
                db, "SELECT designID FROM designLocation GROUP BY designID HAVING COUNT(*) > 1 ORDER BY designID");
            while (query.executeStep())
                ids.push_back(query.getColumn(0).getInt64());
        }
        std::vector<std::vector<DesignLocation>> groups;
        for (auto id : ids)
            groups.push_back(fetchLocations(db, id));
        return groups;
    });
}

} // namespace qm
