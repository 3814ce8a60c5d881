// Watched roots, index entries and design locations of the library store.

#include "Library/LibraryFileRef.h"
#include "Library/LibraryDate.h"
#include "Library/LibraryStore.h"
#include "Library/LibraryStoreSql.h"

namespace qm {

using IndexEntry = LibraryStore::IndexEntry;

namespace {

// Columns are read by name, so the caller's query must select the full row; the order of the
// columns does not matter.
WatchedRoot rootFromRow(SQLite::Statement& row)
{
    WatchedRoot root;
    root.id = row.getColumn("id").getInt64();
    auto bookmark = row.getColumn("bookmark");
    // The blob pointer belongs to the statement's current row and is valid only until the next
    // step or reset, so the bytes are copied into the root at once. An empty blob has a length of
    // 0 and gives an empty vector.
    const auto* blob = static_cast<const std::uint8_t*>(bookmark.getBlob());
    root.bookmark.assign(blob, blob + bookmark.getBytes());
    root.path = row.getColumn("path").getString();
    root.displayName = row.getColumn("displayName").getString();
    root.isOffline = row.getColumn("isOffline").getInt64() != 0;
    root.dateAdded = parseLibraryDate(row.getColumn("dateAdded").getString()).value_or(Date{});
    // NULL stands for a root that has not been scanned yet and leaves lastScanAt unset. A date
    // that cannot be parsed has the same effect, while dateAdded falls back to a default Date.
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

// Writes all editable columns of the row, so `root` should come from fetchRoot in the same write,
// as in setRootOffline and setRootScanned. Its id must be set because it is dereferenced here, and
// a row that no longer exists is not reported.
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
    // A NULL rootID means that the location lies outside any watched root. removeRoot relies on
    // this to keep designs that still exist in such a place.
    if (auto column = row.getColumn("rootID"); !column.isNull())
        location.rootID = column.getInt64();
    location.lastSeenAt = parseLibraryDate(row.getColumn("lastSeenAt").getString()).value_or(Date{});
    return location;
}

std::vector<DesignLocation> fetchLocations(SQLite::Database& db, std::int64_t designID)
{
    // The order by path decides which location removeRoot picks when none of them matches the
    // design's own path.
    SQLite::Statement query(db, "SELECT * FROM designLocation WHERE designID = ? ORDER BY path");
    query.bind(1, static_cast<int64_t>(designID));
    std::vector<DesignLocation> locations;
    while (query.executeStep())
        locations.push_back(locationFromRow(query));
    return locations;
}

// Takes a prepared statement and a formatted date, so that recordLocations can reuse both for a
// long list. The reset makes the statement ready for its next use and does no harm on the first.
void insertLocation(SQLite::Statement& insert, std::int64_t designID, const std::string& path,
                    std::optional<std::int64_t> rootID, const std::string& at)
{
    insert.reset();
    bindAll(insert, {designID, path, rootID ? SqlValue(*rootID) : SqlValue(nullptr), at});
    insert.exec();
}

// A path belongs to one location row. When another design is recorded at a path already in the
// table, REPLACE deletes the old row and inserts the new one, so the path changes hands and the
// row gets a new id.
constexpr const char* insertLocationText =
    "INSERT OR REPLACE INTO designLocation (designID, path, rootID, lastSeenAt) VALUES (?, ?, ?, ?)";

std::string lastPathComponent(const std::string& path)
{
    const auto slash = path.find_last_of('/');
    // "/art/rose.pes" gives "rose.pes". A path without a slash is returned whole, and one that
    // ends in a slash gives an empty name.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The half-open text range [folder + "/", folder + "0") of the paths below a folder, which
// the unique index on location paths answers directly.
std::pair<std::string, std::string> pathsBelow(std::string folder)
{
    // "/art" and "/art/" give the same range, so callers need not care about a trailing slash.
    if (folder.empty() || folder.back() != '/')
        folder.push_back('/');
    std::string end = folder;
    // In ASCII the character after '/' is '0'. For "/art" the range runs from "/art/" up to
    // "/art0": "/art/rose.pes" lies inside, while "/artist/rose.pes" and "/art" itself lie
    // outside.
    end.back() = '/' + 1;
    return {folder, end};
}

// Uses the same bounds as the SQL queries. std::string compares bytes as unsigned values, like
// SQLite's default collation, so both agree on which paths lie below a folder.
bool isBelow(const std::string& path, const std::string& folder)
{
    const auto [first, end] = pathsBelow(folder);
    return path >= first && path < end;
}

// True when a component of the path below the folder starts with a dot.
bool isHiddenBelow(const std::string& path, const std::string& folder)
{
    // Starts just after the folder's own slash, so a dot in the name of the folder itself does not
    // count. The path must lie below the folder for this offset to make sense.
    std::size_t at = pathsBelow(folder).first.size();
    while (at < path.size()) {
        // `at` stands at the first character of a component here. For "/art/x/.y/z" below "/art"
        // it is 5, then 7, where the dot is found. In "/art/x.pes" the dot is inside a component
        // and is not looked at.
        if (path[at] == '.')
            return true;
        const auto slash = path.find('/', at);
        if (slash == std::string::npos)
            break;
        at = slash + 1;
    }
    return false;
}

// The folders of the watched roots other than `except`, by root id.
std::vector<std::pair<std::int64_t, std::string>> otherRootFolders(SQLite::Database& db, std::int64_t except)
{
    SQLite::Statement query(db, "SELECT id, path FROM watchedRoot WHERE id != ?");
    query.bind(1, static_cast<int64_t>(except));
    std::vector<std::pair<std::int64_t, std::string>> folders;
    while (query.executeStep())
        folders.emplace_back(query.getColumn(0).getInt64(), query.getColumn(1).getString());
    return folders;
}

// The root whose folder holds the path most closely.
std::optional<std::int64_t> holdingRoot(const std::vector<std::pair<std::int64_t, std::string>>& folders,
                                        const std::string& path)
{
    // Folders that hold the same path are nested in one another, so the longest one is the
    // innermost. With roots "/art" and "/art/flowers", the path "/art/flowers/rose.pes" goes to
    // the second. Without a holder the result is empty.
    std::optional<std::int64_t> best;
    std::size_t bestLength = 0;
    for (const auto& [id, folder] : folders) {
        if (isBelow(path, folder) && (!best || folder.size() > bestLength)) {
            best = id;
            bestLength = folder.size();
        }
    }
    return best;
}

// Points the design at one of its locations: path, file name, root and a fresh bookmark. The
// file's date is taken over when the file has not changed since it was seen there, so that the
// next scan finds it unchanged.
void moveDesignTo(SQLite::Database& db, std::int64_t designID, const DesignLocation& location)
{
    auto record = sql::fetchDesign(db, designID);
    // A design that has been deleted is passed over without an error, so callers can work through
    // a list of ids gathered earlier.
    if (!record)
        return;
    struct stat info {};
    if (::stat(location.path.c_str(), &info) == 0 && info.st_size == record->fileSize) {
        const Date modified = fileModificationDate(info);
        // The file was last seen at this location at lastSeenAt. A modification date of 900
        // against a last sighting at 1000 means no change since then, so it is taken over. With
        // 1200 the old date stays in the record, and a later comparison still shows the
        // difference.
        if (modified.millisecondsSince1970 <= location.lastSeenAt.millisecondsSince1970)
            record->dateModified = modified;
    }
    record->path = location.path;
    record->fileName = lastPathComponent(location.path);
    record->rootID = location.rootID;
    // A bookmark that cannot be made does not stop the move. The record keeps its old bookmark,
    // marked as stale, and the new path, name and root are stored all the same.
    try {
        record->bookmark = LibraryFileRef::bookmark(location.path);
        record->bookmarkIsStale = false;
    } catch (const std::exception&) {
        record->bookmarkIsStale = true;
    }
    sql::updateDesignRow(db, *record);
}

// The location a design whose path is gone moves to: one in `rootID` first, then by path.
std::optional<DesignLocation> preferredLocation(SQLite::Database& db, std::int64_t designID, std::int64_t rootID)
{
    // The CASE puts locations in the given root first. A NULL rootID does not compare equal and
    // falls into the ELSE branch with the other roots.
    SQLite::Statement query(db, "SELECT * FROM designLocation WHERE designID = ? "
                                "ORDER BY CASE WHEN rootID = ? THEN 0 ELSE 1 END, path LIMIT 1");
    bindAll(query, {designID, rootID});
    if (!query.executeStep())
        return std::nullopt;
    return locationFromRow(query);
}

// Expects id, fileSize, dateModified and isMissing in this order, starting at column `first`. The
// queries that feed it must keep these four together when columns are added.
IndexEntry indexEntryFromRow(SQLite::Statement& row, int first)
{
    IndexEntry entry;
    entry.id = row.getColumn(first).getInt64();
    entry.fileSize = row.getColumn(first + 1).getInt64();
    entry.dateModified = parseLibraryDate(row.getColumn(first + 2).getString()).value_or(Date{});
    entry.isMissing = row.getColumn(first + 3).getInt64() != 0;
    return entry;
}

std::map<std::string, IndexEntry> rootIndexEntries(SQLite::Database& db, std::int64_t rootID)
{
    // Ascending row id, so the newest of two rows with one path wins.
    SQLite::Statement query(db, "SELECT id, fileSize, dateModified, isMissing, path FROM design WHERE rootID = ? "
                                "ORDER BY id");
    query.bind(1, static_cast<int64_t>(rootID));
    std::map<std::string, IndexEntry> entries;
    while (query.executeStep())
        entries[query.getColumn(4).getString()] = indexEntryFromRow(query, 0);
    return entries;
}

} // namespace

std::int64_t LibraryStore::addRoot(const std::vector<std::uint8_t>& bookmark, const std::string& path,
                                   const std::string& displayName)
{
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        SQLite::Statement find(db, "SELECT id FROM watchedRoot WHERE path = ?");
        find.bind(1, path);
        // A folder that is already watched keeps its row. Its id is returned, and the new bookmark
        // and display name are not used.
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
        // Locations of this root that lie in another watched folder (one inside the other)
        // belong to that folder from now on.
        const auto folders = otherRootFolders(db, id);
        // The changes are collected first and applied after the inner block has closed the query,
        // so no row is updated while the query is still stepping over the table.
        std::vector<std::pair<std::string, std::int64_t>> handOver;
        {
            SQLite::Statement query(db, "SELECT path FROM designLocation WHERE rootID = ?");
            query.bind(1, static_cast<int64_t>(id));
            while (query.executeStep()) {
                std::string path = query.getColumn(0).getString();
                // A location that no other root holds stays with this root. The loop over the
                // designs below passes over it.
                if (auto holder = holdingRoot(folders, path))
                    handOver.emplace_back(std::move(path), *holder);
            }
        }
        // This has to come before the designs are looked at: a location handed over here no longer
        // carries the removed root's id, so it counts as a place where its design can stay.
        for (const auto& [path, holder] : handOver) {
            SQLite::Statement update(db, "UPDATE designLocation SET rootID = ? WHERE path = ?");
            bindAll(update, {holder, path});
            update.exec();
        }

        // A design of this root that another root (or a place outside any) still holds keeps
        // living there, with its ratings, notes and tags; the cascade takes only the rest.
        std::vector<std::pair<std::int64_t, std::string>> designs;
        {
            SQLite::Statement query(db, "SELECT id, path FROM design WHERE rootID = ? ORDER BY id");
            query.bind(1, static_cast<int64_t>(id));
            while (query.executeStep())
                designs.emplace_back(query.getColumn(0).getInt64(), query.getColumn(1).getString());
        }
        for (const auto& [designID, path] : designs) {
            std::optional<DesignLocation> kept;
            for (auto& location : fetchLocations(db, designID)) {
                // rootID is optional. An empty one is not equal to `id`, so a location outside any
                // root also keeps its design.
                if (location.rootID == id)
                    continue;
                // The first location by path is taken, but the one at the design's current path
                // replaces it. With locations "/a/x" and "/c/x" and the design at "/c/x", the loop
                // ends with "/c/x" and the design's path stays the same.
                if (!kept || location.path == path)
                    kept = location;
            }
            if (kept) {
                // Besides the path, this sets the design's root to that of the kept location,
                // which takes the design out of reach of the cascade.
                moveDesignTo(db, designID, *kept);
            } else if (auto holder = holdingRoot(folders, path)) {
                // A design without a location elsewhere can still have its path inside another
                // watched folder. Only its root changes then, because the file has not moved.
                SQLite::Statement update(db, "UPDATE design SET rootID = ? WHERE id = ?");
                bindAll(update, {*holder, designID});
                update.exec();
            }
        }
        // Must come last: designs that still point at this root are removed with it, so those
        // worth keeping need their new root by now.
        SQLite::Statement remove(db, "DELETE FROM watchedRoot WHERE id = ?");
        remove.bind(1, static_cast<int64_t>(id));
        remove.exec();
    });
}

void LibraryStore::setRootOffline(std::int64_t rootID, bool offline)
{
    database_->write([&](SQLite::Database& db) {
        auto root = fetchRoot(db, rootID);
        // Changing a root that does not exist is an error here, whereas removeRoot accepts an
        // unknown id without one.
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
        // A completed scan shows that the folder could be reached, so the offline mark goes
        // together with the new scan date.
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
    return database_->read([&](SQLite::Database& db) { return rootIndexEntries(db, rootID); });
}

std::map<std::string, LibraryStore::IndexEntry> LibraryStore::scanEntries(std::int64_t rootID,
                                                                          const std::string& folder)
{
    // The map is built from three sources: the design rows of the root, the design rows with a
    // path below the folder whatever their root, and the recorded locations. The middle one only
    // fills gaps, while the last one overwrites.
    const auto below = pathsBelow(folder);
    return database_->read([&](SQLite::Database& db) {
        auto entries = rootIndexEntries(db, rootID);
        {
            SQLite::Statement query(db, "SELECT id, fileSize, dateModified, isMissing, path FROM design "
                                        "WHERE path >= ? AND path < ? ORDER BY id");
            bindAll(query, {below.first, below.second});
            while (query.executeStep())
                entries.try_emplace(query.getColumn(4).getString(), indexEntryFromRow(query, 0));
        }
        // A location tells which design a path held when it was last seen, so it decides over
        // a design row whose path is out of date.
        SQLite::Statement query(db, "SELECT d.id, d.fileSize, d.dateModified, d.isMissing, d.path, l.path, "
                                    "l.lastSeenAt FROM designLocation l JOIN design d ON d.id = l.designID "
                                    "WHERE l.rootID = ? OR (l.path >= ? AND l.path < ?)");
        bindAll(query, {rootID, below.first, below.second});
        while (query.executeStep()) {
            IndexEntry entry = indexEntryFromRow(query, 0);
            const std::string path = query.getColumn(5).getString();
            // seenAt is set only when the location is not the design's own path. The size and date
            // in the entry come from the design row, which describes the file at d.path, so for a
            // copy elsewhere the caller also gets the time it was last seen.
            if (path != query.getColumn(4).getString())
                entry.seenAt = parseLibraryDate(query.getColumn(6).getString()).value_or(Date{});
            entries[path] = entry;
        }
        return entries;
    });
}

void LibraryStore::markSeen(const std::vector<std::int64_t>& designIDs, Date at)
{
    if (designIDs.empty())
        return;
    // Formatted once, so the whole list gets the same date text.
    const std::string date = formatLibraryDate(at);
    database_->write([&](SQLite::Database& db) {
        sql::forEachChunk(designIDs, chunkSize, [&](auto first, auto last) {
            const auto count = static_cast<std::size_t>(last - first);
            // Updates the two columns directly instead of loading records through updateDesigns.
            // Ids without a row simply match nothing.
            SQLite::Statement update(db, "UPDATE design SET lastSeenAt = ?, isMissing = 0 WHERE id IN (" +
                                             sql::placeholders(count) + ")");
            // Parameter 1 is the date, so the ids start at 2.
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
    // Judges a design by its recorded locations, so locations of files that are gone have to be
    // pruned before this runs. A design whose location row is still there at its own path counts
    // as present.
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        std::vector<std::int64_t> ids;
        std::vector<std::int64_t> moving;
        {
            // The two EXISTS columns tell whether the design has any location at all, and whether
            // one of them is at its current path. Designs already marked as missing are left out,
            // so the returned number covers only newly missing ones.
            SQLite::Statement query(
                db, "SELECT d.id, EXISTS (SELECT 1 FROM designLocation l WHERE l.designID = d.id), "
                    "EXISTS (SELECT 1 FROM designLocation l WHERE l.designID = d.id AND l.path = d.path) "
                    "FROM design d WHERE d.rootID = ? AND d.isMissing = 0");
            query.bind(1, static_cast<int64_t>(rootID));
            while (query.executeStep()) {
                const std::int64_t id = query.getColumn(0).getInt64();
                const bool located = query.getColumn(1).getInt() != 0;
                const bool inPlace = query.getColumn(2).getInt() != 0;
                // Three cases: without any location the design is missing unless the caller lists
                // it in `except`; with locations but none at its own path it moves to one of them;
                // with one at its own path nothing changes.
                if (!located) {
                    if (!except.contains(id))
                        ids.push_back(id);
                } else if (!inPlace) {
                    moving.push_back(id);
                }
            }
        }
        for (auto id : moving)
            if (auto location = preferredLocation(db, id, rootID))
                moveDesignTo(db, id, *location);
        sql::forEachChunk(ids, chunkSize, [&](auto first, auto last) {
            SQLite::Statement update(db, "UPDATE design SET isMissing = 1 WHERE id IN (" +
                                             sql::placeholders(static_cast<std::size_t>(last - first)) + ")");
            int index = 1;
            for (auto it = first; it != last; ++it)
                update.bind(index++, static_cast<int64_t>(*it));
            update.exec();
        });
        // The number of designs gathered for the update, without the moved ones.
        return static_cast<std::int64_t>(ids.size());
    });
}

void LibraryStore::recordLocation(std::int64_t designID, const std::string& path, std::optional<std::int64_t> rootID,
                                  Date at)
{
    database_->write([&](SQLite::Database& db) {
        // Recording a known path again refreshes its date and its root through the REPLACE in the
        // insert text.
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
        // Prepared once for the whole list. If a path occurs twice in it, the later design keeps
        // the path.
        SQLite::Statement insert(db, insertLocationText);
        for (const auto& [designID, path] : locations)
            insertLocation(insert, designID, path, rootID, date);
    });
}

std::int64_t LibraryStore::pruneLocations(std::int64_t rootID, const std::set<std::string>& keeping)
{
    // An empty folder limits the pruning to the rows that belong to the root itself.
    return pruneLocations(rootID, keeping, std::string());
}

std::int64_t LibraryStore::pruneLocations(std::int64_t rootID, const std::set<std::string>& keeping,
                                          const std::string& folder)
{
    return database_->write([&](SQLite::Database& db) -> std::int64_t {
        std::vector<std::string> paths;
        {
            // Without a folder the range is empty: "/" <= path < "/" holds for no path.
            const auto [first, end] = folder.empty() ? std::pair<std::string, std::string>("/", "/") : pathsBelow(folder);
            // `rootID = ?` in the column list tells for each row whether it belongs to this root.
            // The WHERE clause also brings in rows of other roots, or of none, that lie below the
            // folder.
            SQLite::Statement query(db, "SELECT path, rootID = ? FROM designLocation "
                                        "WHERE rootID = ? OR (path >= ? AND path < ?)");
            bindAll(query, {rootID, rootID, first, end});
            while (query.executeStep()) {
                std::string path = query.getColumn(0).getString();
                // For a location without a root the comparison gives NULL, which reads as 0, so
                // the row counts as not owned.
                const bool ownRow = query.getColumn(1).getInt() == 1;
                // A path in `keeping` stays in any case. Of the others, the root's own rows go,
                // but a foreign row below a dot folder stays: when "/art" is pruned for root 1,
                // "/art/.old/rose.pes" recorded for root 2 is left alone.
                if (keeping.contains(path) || (!ownRow && isHiddenBelow(path, folder)))
                    continue;
                paths.push_back(std::move(path));
            }
        }
        sql::forEachChunk(paths, chunkSize, [&](auto first, auto last) {
            // Deleting by path is exact because a path has only one location row. Paths are
            // gathered first, so the table is not changed while it is being read.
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
            // A design counts as duplicated when it has more than one location, so each group
            // holds at least two entries. The ids are read to the end before fetchLocations runs a
            // query of its own for each.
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
