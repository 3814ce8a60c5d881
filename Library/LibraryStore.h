#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Library/LibraryDatabase.h"
#include "Library/LibraryQuery.h"
#include "Library/LibraryRecords.h"
#include "Library/PerceptualHash.h"
#include "Library/SmartFolder.h"

namespace qm {

// The serialised service that owns the library database. Every operation is one read or one
// write transaction on the database's serial queue; a write stores everything or nothing.
// Database failures are LibraryDatabase::Error, with sentences for the user.
class LibraryStore {
public:
    // A row that an operation must change is absent. No sentence of its own.
    class Error : public qm::Error {
    public:
        enum class Case { notFound };
        static Error notFound() { return Error(); }
        Case errorCase() const { return Case::notFound; }
        bool operator==(const Error&) const { return true; }
        std::string caseText() const override { return "notFound"; }
    };

    enum class SortField { name, dateAdded, dateModified, rating, stitchCount };

    // The stored facts of one design row as a folder scan compares them.
    struct IndexEntry {
        std::int64_t id = 0;
        std::int64_t fileSize = 0;
        Date dateModified;
        bool isMissing = false;
        // Set for a further copy of the design (a location other than the row's path), whose
        // own modification date is not stored: the copy is unchanged when its size is the
        // design's and it was modified no later than this moment, when it was last seen.
        std::optional<Date> seenAt;
        bool operator==(const IndexEntry&) const = default;
    };

    struct TagCount {
        std::string name;
        std::int64_t count = 0;
        bool operator==(const TagCount&) const = default;
    };

    // Statements that list ids or paths carry at most this many in one IN list.
    static constexpr std::size_t chunkSize = 500;

    // Opens (creating) the database file and applies the migrations. The folder must exist.
    // A file written by a newer version is opened read-only (see isReadOnly()).
    explicit LibraryStore(const std::filesystem::path& file, int busyTimeoutMilliseconds = 5000);
    // A private in-memory database.
    LibraryStore();
    LibraryStore(LibraryStore&&) noexcept;
    LibraryStore& operator=(LibraryStore&&) noexcept;
    ~LibraryStore();

    // "library.sqlite" in a "Quillmarsh" folder of the user's application-data folder.
    static std::filesystem::path defaultDatabaseURL();
    // Creates the folder of the default file when needed and opens a store there.
    static std::unique_ptr<LibraryStore> openDefault();

    // The migration identifiers, in order.
    static const std::vector<std::string>& migrationIdentifiers();

    // Design rows (by content).
    std::int64_t upsert(const DesignRecord& record);
    std::vector<std::int64_t> upsert(const std::vector<DesignRecord>& records);
    std::optional<DesignRecord> design(std::int64_t id);
    std::optional<DesignRecord> designWithContentHash(std::string_view contentHash);
    std::vector<DesignRecord> designs(SortField sortedBy, bool ascending);
    void deleteDesign(std::int64_t id);

    // Queries. Rows read before are served from memory while nothing has written to the
    // database since (through this store or any other connection), so a new search or filter
    // reads only the matching ids, which take their places in an order of all rows sorted once.
    std::vector<DesignRecord> designs(const LibraryQuery& matching, SortField sortedBy, bool ascending);
    std::int64_t count(const LibraryQuery& matching);
    static std::string orderClause(SortField field, bool ascending);
    // The designs of a smart folder: nothing for a damaged folder, whose query could not be read.
    std::vector<DesignRecord> designs(const SmartFolder& folder, SortField sortedBy, bool ascending);

    // The same lists, shared and never changed: while the database is unchanged, a query
    // whose designs are those of the list answered last, or of the longest one answered, gets
    // that same list again.
    using DesignList = std::shared_ptr<const std::vector<DesignRecord>>;
    DesignList designList(const LibraryQuery& matching, SortField sortedBy, bool ascending);
    DesignList designList(const SmartFolder& folder, SortField sortedBy, bool ascending);

    // Smart folders.
    std::int64_t addSmartFolder(const SmartFolder& folder);
    std::vector<SmartFolder> smartFolders();
    void deleteSmartFolder(std::int64_t id);

    // Ratings, notes, colour labels, file facts.
    void setRating(std::int64_t designID, std::int64_t rating);
    void setNotes(std::int64_t designID, const std::string& notes);
    void setColorLabel(std::int64_t designID, const std::optional<std::string>& label);
    void setMissing(std::int64_t designID, bool missing);
    void markSeen(std::int64_t designID, Date at);
    void updateFile(std::int64_t designID, const std::vector<std::uint8_t>& bookmark, bool isStale,
                    const std::string& path);
    void setRating(const std::vector<std::int64_t>& designIDs, std::int64_t rating);
    void setColorLabel(const std::vector<std::int64_t>& designIDs, const std::optional<std::string>& label);

    // Tags on a selection.
    void addTag(const std::string& name, const std::vector<std::int64_t>& designIDs);
    void removeTag(const std::string& name, const std::vector<std::int64_t>& designIDs);
    std::vector<TagCount> tagCounts();
    std::vector<std::string> commonTags(const std::vector<std::int64_t>& designIDs);

    // Watched roots, index entries and locations. Removing a root deletes its designs with
    // their ratings, notes and tags, except those that another watched root or a location
    // outside any root still holds: these move there.
    std::int64_t addRoot(const std::vector<std::uint8_t>& bookmark, const std::string& path,
                         const std::string& displayName);
    std::vector<WatchedRoot> watchedRoots();
    std::optional<WatchedRoot> root(std::int64_t id);
    void removeRoot(std::int64_t id);
    void setRootOffline(std::int64_t rootID, bool offline);
    void setRootScanned(std::int64_t rootID, Date at);
    std::vector<DesignRecord> designsInRoot(std::int64_t rootID);
    std::map<std::string, IndexEntry> indexEntries(std::int64_t rootID);
    // What a scan of the root's folder compares files with: the root's design rows, and every
    // design row and location whose path lies below the folder, whichever root recorded it
    // (a copy of a design, a folder inside another watched folder).
    std::map<std::string, IndexEntry> scanEntries(std::int64_t rootID, const std::string& folder);
    void markSeen(const std::vector<std::int64_t>& designIDs, Date at);
    // Of the root's present designs not in `except`, marks missing those with no location left
    // anywhere. A design of the root whose path is no longer one of its locations moves to one
    // that remains (the root's own first). Returns the number newly marked missing.
    std::int64_t markMissing(std::int64_t rootID, const std::set<std::int64_t>& except);
    void recordLocation(std::int64_t designID, const std::string& path, std::optional<std::int64_t> rootID, Date at);
    void recordLocations(const std::vector<std::pair<std::int64_t, std::string>>& locations,
                         std::optional<std::int64_t> rootID, Date at);
    std::int64_t pruneLocations(std::int64_t rootID, const std::set<std::string>& keeping);
    // The same, and also the locations below `folder` recorded by any root, except those in
    // hidden folders, which a scan does not visit.
    std::int64_t pruneLocations(std::int64_t rootID, const std::set<std::string>& keeping, const std::string& folder);
    std::vector<DesignLocation> locations(std::int64_t designID);
    std::vector<std::vector<DesignLocation>> duplicateLocationGroups();

    // Near-duplicates.
    void setPerceptualHash(std::int64_t designID, std::uint64_t hash);
    std::vector<PerceptualHash::Entry> perceptualHashes(bool includeMissing);
    std::vector<DesignRecord> designsWithoutPerceptualHash();
    void ignoreDuplicate(std::int64_t first, std::int64_t second);
    PerceptualHash::PairSet ignoredDuplicates();

    // Tags on one design.
    void addTagToDesign(const std::string& name, std::int64_t designID);
    void removeTagFromDesign(const std::string& name, std::int64_t designID);
    std::vector<std::string> tags(std::int64_t designID);
    std::vector<std::string> allTags();
    std::vector<DesignRecord> designsTaggedWith(const std::string& name);

    // The migrations that have been applied to this database, in order.
    std::vector<std::string> appliedMigrations() { return database_->appliedMigrations(); }
    // True for a library written by a newer version: it can be read, and every change fails
    // with LibraryDatabase::Error::Case::newerVersion.
    bool isReadOnly() const { return database_->isReadOnly(); }
    // The sentence that tells the user why the library cannot be changed, when it cannot.
    std::optional<std::string> readOnlyNotice() const;

private:
    template <class Change>
    void updateDesign(std::int64_t id, Change&& change);
    template <class Change>
    void updateDesigns(const std::vector<std::int64_t>& ids, Change&& change);

    struct RowMemory;

    std::unique_ptr<LibraryDatabase> database_;
    // Rows already read, kept while the database is unchanged (guarded by the database).
    std::unique_ptr<RowMemory> rows_;
};

// Reads a whole `design` row of a statement that selected every column.
DesignRecord designRecordFromRow(SQLite::Statement& row);

} // namespace qm
