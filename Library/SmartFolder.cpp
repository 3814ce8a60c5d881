/*
 * Converts a saved search between three shapes: the in-memory folder with a live query, the
 * database row that holds the query as JSON text, and JSON documents for both. Going to a row
 * serialises the query; coming back parses it, and a parse failure is absorbed into the damaged
 * flag. The JSON readers are strict instead, throwing on absent or mistyped required keys.
 */
#include "Library/SmartFolder.h"

namespace qm {

SmartFolderRow::SmartFolderRow(const SmartFolder& folder)
    : id(folder.id), name(folder.name), queryJSON(folder.query.toJson().dump()), sortOrder(folder.sortOrder),
      dateAdded(folder.dateAdded)
{
}

Json SmartFolderRow::toJson() const
{
    JsonWriter writer;
    writer.setOptional("id", id)
        .set("name", name)
        .set("queryJSON", queryJSON)
        .set("sortOrder", sortOrder)
        .set("dateAdded", dateAdded);
    return writer.take();
}

SmartFolderRow SmartFolderRow::fromJson(const Json& json)
{
    const JsonReader reader(json);
    SmartFolderRow row;
    row.id = reader.optional<std::int64_t>("id");
    row.name = reader.required<std::string>("name");
    row.queryJSON = reader.required<std::string>("queryJSON");
    row.sortOrder = reader.required<std::int64_t>("sortOrder");
    row.dateAdded = reader.required<Date>("dateAdded");
    return row;
}

SmartFolder::SmartFolder(const SmartFolderRow& row)
    : id(row.id), name(row.name), sortOrder(row.sortOrder), dateAdded(row.dateAdded)
{
    // Text that is not JSON and JSON that does not decode into a query both end in the catch, so
    // one unreadable row still yields a folder with its id, name and order intact.
    try {
        query = LibraryQuery::fromJson(Json::parse(row.queryJSON));
    } catch (const std::exception&) {
        query = LibraryQuery();
        isDamaged = true;
    }
}

Json SmartFolder::toJson() const
{
    // The damaged flag is not written, so a folder read back from this JSON starts with it false.
    Json json = Json::object();
    if (id)
        json["id"] = *id;
    json["name"] = name;
    json["query"] = query.toJson();
    json["sortOrder"] = sortOrder;
    json["dateAdded"] = formatRFC3339(dateAdded);
    return json;
}

SmartFolder SmartFolder::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an object");
    // Treats an explicit null like an absent key, so {"name": null} gives keyNotFound rather than
    // typeMismatch. The reference points into json, so nothing is copied.
    auto need = [&](const char* key) -> const Json& {
        auto it = json.find(key);
        if (it == json.end() || it->is_null())
            throw JsonDecodeError(JsonDecodeError::Kind::keyNotFound, std::string("No value for key \"") + key + "\"",
                                  key);
        return *it;
    };
    SmartFolder folder;
    if (auto it = json.find("id"); it != json.end() && !it->is_null()) {
        // A number written as 3.0 is stored as floating point and is rejected here.
        if (!it->is_number_integer())
            throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an integer", "id");
        folder.id = it->get<std::int64_t>();
    }
    const Json& name = need("name");
    if (!name.is_string())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected a string", "name");
    folder.name = name.get<std::string>();
    folder.query = LibraryQuery::fromJson(need("query"));
    const Json& order = need("sortOrder");
    if (!order.is_number_integer())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an integer", "sortOrder");
    folder.sortOrder = order.get<std::int64_t>();
    const Json& date = need("dateAdded");
    // A value that is not a string and a string that does not parse both become nullopt, so they
    // share the dataCorrupted error below.
    auto parsed = date.is_string() ? parseRFC3339(date.get<std::string>()) : std::nullopt;
    if (!parsed)
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, "Expected an RFC 3339 date", "dateAdded");
    folder.dateAdded = *parsed;
    return folder;
}

} // namespace qm
