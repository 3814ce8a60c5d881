#pragma once

// Statement helpers shared by the library store's source files.

#include <optional>
#include <string>
#include <vector>

#include <SQLiteCpp/Database.h>

#include "Library/LibraryDatabase.h"
#include "Library/LibraryRecords.h"

namespace qm::sql {

std::vector<SqlValue> designValues(const DesignRecord& record);
std::int64_t insertDesign(SQLite::Database& db, const DesignRecord& record);
// Rewrites every column of the row with the record's id.
void updateDesignRow(SQLite::Database& db, const DesignRecord& record);
std::optional<DesignRecord> fetchDesign(SQLite::Database& db, std::int64_t id);
std::vector<DesignRecord> fetchDesigns(SQLite::Database& db, const std::string& text,
                                       const std::vector<SqlValue>& arguments);
// "?,?,?" with `count` question marks.
std::string placeholders(std::size_t count);

// Calls body(first, last) for consecutive slices of at most `size` elements, in order.
template <class Container, class Body>
void forEachChunk(const Container& items, std::size_t size, Body&& body)
{
    for (std::size_t start = 0; start < items.size(); start += size) {
        const std::size_t end = std::min(items.size(), start + size);
        body(items.begin() + static_cast<std::ptrdiff_t>(start), items.begin() + static_cast<std::ptrdiff_t>(end));
    }
}

} // namespace qm::sql
