/*
 * Turns a library filter into an SQL condition, and into JSON and back. sqlClause() gathers
 * conditions on the table alias d together with their arguments, and the caller must bind those
 * arguments in the order given. The filter's values reach the statement as bound arguments, never
 * as SQL text, and search terms have their LIKE wildcards escaped first. toJson() and fromJson()
 * share their key names, so renaming a key on one side breaks reading.
 */
#include "Library/LibraryQuery.h"

#include <algorithm>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace qm {

namespace {

// Splits at Unicode white space; empty pieces dropped.
std::vector<std::string> splitAtWhiteSpace(std::string_view text)
{
    std::vector<std::string> terms;
    std::string current;
    std::int32_t at = 0;
    const auto length = static_cast<std::int32_t>(text.size());
    while (at < length) {
        const std::int32_t start = at;
        UChar32 c = 0;
        // Moves at past one code point and gives a negative c for ill-formed UTF-8, whose bytes
        // are kept as part of the term.
        U8_NEXT(text.data(), at, length, c);
        if (c >= 0 && u_isUWhiteSpace(c)) {
            if (!current.empty())
                terms.push_back(std::move(current));
            // A moved-from string has an unspecified value, so it is cleared before reuse.
            current.clear();
        } else {
            current.append(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(at - start)));
        }
    }
    if (!current.empty())
        terms.push_back(std::move(current));
    return terms;
}

// Makes a term match literally inside LIKE: 50%_a becomes 50\%\_a. The ESCAPE clauses in
// sqlClause() must name the same backslash.
std::string escapeLike(std::string_view term)
{
    std::string out;
    for (char c : term) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '%')
            out += "\\%";
        else if (c == '_')
            out += "\\_";
        else
            out.push_back(c);
    }
    return out;
}

// Bytes of multi-byte UTF-8 characters lie outside A to Z and pass unchanged.
std::string asciiLower(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return text;
}

} // namespace

// Builds conditions and arguments side by side, then joins the conditions with AND. Placeholders
// are positional, so a fragment's arguments must be appended along with it, in the order of its
// question marks; otherwise values would be compared with the wrong columns.
std::pair<std::string, std::vector<SqlValue>> LibraryQuery::sqlClause() const
{
    std::vector<std::string> fragments;
    std::vector<SqlValue> arguments;
    if (!includeMissing)
        fragments.emplace_back("d.isMissing = 0");
    // Every term has to match, but each may match in a different place: "rose red" finds a file
    // named rose that is tagged red.
    for (const auto& term : splitAtWhiteSpace(text)) {
        const std::string pattern = "%" + escapeLike(term) + "%";
        // The tagged designs are selected once per statement (not once per row) and looked up.
        fragments.emplace_back("(d.fileName LIKE ? ESCAPE '\\' OR d.notes LIKE ? ESCAPE '\\' OR d.id IN (\n"
                               "    SELECT dt.designID FROM design_tag dt JOIN tag t ON t.id = dt.tagID WHERE "
                               "t.name LIKE ? ESCAPE '\\'))");
        arguments.insert(arguments.end(), {pattern, pattern, pattern});
    }
    // One subquery per tag requires the design to carry all of them; a single IN over the names
    // would accept any one.
    for (const auto& tag : tags) {
        fragments.emplace_back("d.id IN (SELECT dt.designID FROM design_tag dt JOIN tag t ON t.id = dt.tagID WHERE "
                               "t.name = ? COLLATE NOCASE)");
        arguments.emplace_back(tag);
    }
    if (!formats.empty()) {
        std::string fragment = "d.formatID IN (";
        bool first = true;
        for (const auto& format : formats) { // std::set: ascending code-point order of UTF-8 bytes
            fragment += first ? "?" : ",?";
            first = false;
            // DST and dst both bind dst; the repeated value does no harm inside IN.
            arguments.emplace_back(asciiLower(format));
        }
        fragments.push_back(fragment + ")");
    }
    auto bound = [&](const std::optional<std::int64_t>& value, const char* fragment) {
        if (value) {
            fragments.emplace_back(fragment);
            arguments.emplace_back(*value);
        }
    };
    bound(minColors, "d.colorCount >= ?");
    bound(maxColors, "d.colorCount <= ?");
    bound(minStitches, "d.stitchCount >= ?");
    bound(maxStitches, "d.stitchCount <= ?");
    // With both limits set, the design may also lie turned by a quarter: 170 × 120 mm fails 127 ×
    // 177.8 upright but passes the second pair. Hence the argument order width, height, height,
    // width. A single limit applies to its own side without turning.
    if (maxWidthMM && maxHeightMM) {
        fragments.emplace_back("((d.widthMM <= ? AND d.heightMM <= ?) OR (d.widthMM <= ? AND d.heightMM <= ?))");
        arguments.insert(arguments.end(), {*maxWidthMM, *maxHeightMM, *maxHeightMM, *maxWidthMM});
    } else if (maxWidthMM) {
        fragments.emplace_back("d.widthMM <= ?");
        arguments.emplace_back(*maxWidthMM);
    } else if (maxHeightMM) {
        fragments.emplace_back("d.heightMM <= ?");
        arguments.emplace_back(*maxHeightMM);
    }
    bound(minRating, "d.rating >= ?");
    if (colorLabel) {
        fragments.emplace_back("d.colorLabel = ?");
        arguments.emplace_back(*colorLabel);
    }
    // Reached only when missing designs are included and nothing else filters, since a default
    // query already yields d.isMissing = 0. The 1 is a true condition, so the text can still
    // follow WHERE.
    if (fragments.empty())
        return {"1", {}};
    std::string where;
    for (std::size_t i = 0; i < fragments.size(); ++i) {
        if (i > 0)
            where += " AND ";
        where += fragments[i];
    }
    return {where, arguments};
}

Json LibraryQuery::toJson() const
{
    Json json = Json::object();
    json["text"] = text;
    json["tags"] = tags;
    json["formats"] = Json::array();
    for (const auto& format : formats)
        json["formats"].push_back(format);
    json["includeMissing"] = includeMissing;
    // An unset value leaves no key, which fromJson() reads back as unset.
    auto optional = [&](const char* key, const auto& value) {
        if (value)
            json[key] = *value;
    };
    optional("minColors", minColors);
    optional("maxColors", maxColors);
    optional("minStitches", minStitches);
    optional("maxStitches", maxStitches);
    // JSON has no notation for infinity or NaN, so such a limit is refused here.
    if (maxWidthMM && !std::isfinite(*maxWidthMM))
        throw JsonEncodeError("maxWidthMM is not finite", "maxWidthMM");
    if (maxHeightMM && !std::isfinite(*maxHeightMM))
        throw JsonEncodeError("maxHeightMM is not finite", "maxHeightMM");
    optional("maxWidthMM", maxWidthMM);
    optional("maxHeightMM", maxHeightMM);
    optional("minRating", minRating);
    optional("colorLabel", colorLabel);
    return json;
}

namespace {

// The returned reference points into json and is valid only as long as json is.
const Json& required(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end())
        throw JsonDecodeError(JsonDecodeError::Kind::keyNotFound, std::string("No value for key \"") + key + "\"", key);
    return *it;
}

std::string stringValue(const Json& value, const char* key)
{
    if (!value.is_string())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected a string", key);
    return value.get<std::string>();
}

std::optional<std::int64_t> optionalInteger(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (it->is_number_integer())
        return it->get<std::int64_t>();
    if (it->is_number_float()) {
        const double v = it->get<double>();
        if (std::floor(v) == v && std::fabs(v) < 9.2e18)
            return static_cast<std::int64_t>(v);
    }
    throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an integer", key);
}

std::optional<double> optionalNumber(const Json& json, const char* key)
{
    auto it = json.find(key);
    if (it == json.end() || it->is_null())
        return std::nullopt;
    if (!it->is_number())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected a number", key);
    return it->get<double>();
}

} // namespace

// The first bad key throws, so a caller never receives a half-filled query. Unknown keys are
// ignored.
LibraryQuery LibraryQuery::fromJson(const Json& json)
{
    if (!json.is_object())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an object");
    LibraryQuery query;
    query.text = stringValue(required(json, "text"), "text");
    const Json& tags = required(json, "tags");
    if (!tags.is_array())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an array", "tags");
    for (const auto& tag : tags)
        query.tags.push_back(stringValue(tag, "tags"));
    const Json& formats = required(json, "formats");
    if (!formats.is_array())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected an array", "formats");
    // The set drops repeated formats, whereas tags keep their order and repeats.
    for (const auto& format : formats)
        query.formats.insert(stringValue(format, "formats"));
    const Json& includeMissing = required(json, "includeMissing");
    if (!includeMissing.is_boolean())
        throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch, "Expected a Boolean", "includeMissing");
    query.includeMissing = includeMissing.get<bool>();
    query.minColors = optionalInteger(json, "minColors");
    query.maxColors = optionalInteger(json, "maxColors");
    query.minStitches = optionalInteger(json, "minStitches");
    query.maxStitches = optionalInteger(json, "maxStitches");
    query.maxWidthMM = optionalNumber(json, "maxWidthMM");
    query.maxHeightMM = optionalNumber(json, "maxHeightMM");
    query.minRating = optionalInteger(json, "minRating");
    if (auto it = json.find("colorLabel"); it != json.end() && !it->is_null())
        query.colorLabel = stringValue(*it, "colorLabel");
    return query;
}

const std::vector<LibraryQuery::HoopPreset>& LibraryQuery::hoopPresets()
{
    // Millimetres are inches times 25.4, so 5 × 7 gives 127.0 × 177.8. The list is built on the
    // first call and kept, so the returned reference stays valid.
    static const std::vector<HoopPreset> presets = {
        {"4×4 in", 101.6, 101.6}, {"5×7 in", 127.0, 177.8}, {"6×10 in", 152.4, 254.0}, {"8×12 in", 203.2, 304.8}};
    return presets;
}

} // namespace qm
