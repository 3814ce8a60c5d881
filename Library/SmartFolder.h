#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Json.h"
#include "Library/LibraryQuery.h"

namespace qm {

struct SmartFolder;

// The row of table `smartFolder`; the query is stored as JSON text.
struct SmartFolderRow {
    std::optional<std::int64_t> id;
    std::string name;
    std::string queryJSON;
    std::int64_t sortOrder = 0;
    Date dateAdded;

    static constexpr const char* tableName = "smartFolder";
    SmartFolderRow() = default;
    // Writes the folder's query as JSON; throws JsonEncodeError when it cannot be written.
    explicit SmartFolderRow(const SmartFolder& folder);
    bool operator==(const SmartFolderRow&) const = default;

    // Keys are the field names; "id" only when present.
    Json toJson() const;
    static SmartFolderRow fromJson(const Json& json);
};

// A saved, named library search.
struct SmartFolder {
    std::optional<std::int64_t> id;
    std::string name;
    LibraryQuery query;
    std::int64_t sortOrder = 0;
    Date dateAdded;
    // True when the stored query could not be read: the folder then matches nothing instead of
    // showing the whole library, and says so.
    bool isDamaged = false;

    SmartFolder() = default;
    SmartFolder(std::optional<std::int64_t> id, std::string name, LibraryQuery query, std::int64_t sortOrder,
                Date dateAdded)
        : id(id), name(std::move(name)), query(std::move(query)), sortOrder(sortOrder), dateAdded(dateAdded)
    {
    }
    // Reads the query from the row; a query that cannot be read gives the empty query and
    // marks the folder damaged. Never fails.
    explicit SmartFolder(const SmartFolderRow& row);

    bool operator==(const SmartFolder&) const = default;

    // Keys "id" (only when present), "name", "query", "sortOrder", "dateAdded" (RFC 3339).
    Json toJson() const;
    static SmartFolder fromJson(const Json& json);
};

} // namespace qm
