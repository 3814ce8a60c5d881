/*
 * Holds the non-template part of JSON coding: the two error types, the Uuid and Date decoders,
 * keyed lookup in an object, and conversion between text and Json. A decoder throws without
 * knowing where its value sits. The containers and the reader around it catch the error and throw
 * a prefixed copy, so the coding path grows from the innermost value outwards.
 */
#include "Engine/Foundation/Json.h"

namespace qm {

JsonDecodeError::JsonDecodeError(Kind kind, std::string detail, std::string codingPath)
    : kind_(kind), detail_(std::move(detail)), codingPath_(std::move(codingPath))
{
}

JsonDecodeError JsonDecodeError::prefixed(std::string_view component) const
{
    std::string path(component);
    if (!codingPath_.empty()) {
        // An index component brings its own bracket and takes no dot: "[2]" prefixed with "points"
        // becomes "points[2]", and that prefixed with "layer" becomes "layer.points[2]".
        if (codingPath_.front() != '[')
            path += '.';
        path += codingPath_;
    }
    return JsonDecodeError(kind_, detail_, path);
}

std::optional<std::string> JsonDecodeError::errorDescription() const
{
    switch (kind_) {
    case Kind::keyNotFound:
    case Kind::valueNotFound:
        return std::string("The data couldn’t be read because it is missing.");
    case Kind::typeMismatch:
    case Kind::dataCorrupted:
        break;
    }
    return std::string("The data couldn’t be read because it isn’t in the correct format.");
}

std::string JsonDecodeError::caseText() const
{
    // Indexed by the numeric value of Kind, so the order here must match the enumeration.
    static constexpr const char* names[] = {"keyNotFound", "valueNotFound", "typeMismatch", "dataCorrupted"};
    std::string payload = detail_;
    // With path "points[2]" the payload reads "points[2]: " followed by the detail; without a path
    // it is the detail alone.
    if (!codingPath_.empty())
        payload = codingPath_ + ": " + payload;
    return caseWithPayload(names[static_cast<int>(kind_)], payload);
}

JsonEncodeError::JsonEncodeError(std::string detail, std::string codingPath)
    : detail_(std::move(detail)), codingPath_(std::move(codingPath))
{
}

JsonEncodeError JsonEncodeError::prefixed(std::string_view component) const
{
    std::string path(component);
    if (!codingPath_.empty()) {
        // Joins by the same rule as the decoding error, so both kinds of path read alike.
        if (codingPath_.front() != '[')
            path += '.';
        path += codingPath_;
    }
    return JsonEncodeError(detail_, path);
}

std::optional<std::string> JsonEncodeError::errorDescription() const
{
    return std::string("The data couldn’t be written because it isn’t in the correct format.");
}

std::string JsonEncodeError::caseText() const
{
    std::string payload = detail_;
    if (!codingPath_.empty())
        payload = codingPath_ + ": " + payload;
    return caseWithPayload("invalidValue", payload);
}

namespace {
std::string typeName(const Json& json)
{
    switch (json.type()) {
    case Json::value_t::null: return "null";
    case Json::value_t::boolean: return "Bool";
    case Json::value_t::string: return "String";
    case Json::value_t::array: return "Array";
    case Json::value_t::object: return "Dictionary";
    // The library's three number kinds share one word, since the distinction does not exist in
    // JSON text.
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float: return "Number";
    default: return "value";
    }
}
} // namespace

void throwTypeMismatch(std::string_view expected, const Json& found)
{
    // Null counts as a missing value whatever type was expected, so the user gets the "missing"
    // sentence and not the one about the format.
    if (found.is_null())
        throw JsonDecodeError(JsonDecodeError::Kind::valueNotFound,
                              "Expected " + std::string(expected) + " value but found null instead.");
    throw JsonDecodeError(JsonDecodeError::Kind::typeMismatch,
                          "Expected to decode " + std::string(expected) + " but found " + typeName(found) +
                              " instead.");
}

void throwDataCorrupted(std::string detail)
{
    throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted, std::move(detail));
}

Uuid JsonCoder<Uuid>::decode(const Json& json)
{
    // The check has to precede get_ref, which would otherwise throw the library's own exception,
    // one that the JsonDecodeError handlers do not catch.
    if (!json.is_string())
        throwTypeMismatch("String", json);
    const auto& text = json.get_ref<const std::string&>();
    if (auto uuid = Uuid::parse(text))
        return *uuid;
    throwDataCorrupted("Attempted to decode UUID from invalid UUID string.");
}

Date JsonCoder<Date>::decode(const Json& json)
{
    if (!json.is_string())
        throwTypeMismatch("String", json);
    const auto& text = json.get_ref<const std::string&>();
    if (auto date = parseRFC3339(text))
        return *date;
    // The rejected text goes into the detail, which caseText() shows but the user's sentence
    // leaves out.
    throwDataCorrupted("Bad RFC 3339 date: " + text);
}

// Only a reference to the object is kept, so the Json must outlive the reader.
JsonReader::JsonReader(const Json& object) : object_(object)
{
    if (!object.is_object())
        throwTypeMismatch("Dictionary", object);
}

const Json* JsonReader::find(std::string_view key) const
{
    // The result points into the object itself and is valid only while that entry exists.
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

bool JsonReader::has(std::string_view key) const
{
    const Json* value = find(key);
    return value != nullptr && !value->is_null();
}

// A missing key is named in the detail, a null one in the coding path. required() calls this
// outside its try block, so the key is not prefixed a second time.
const Json& JsonReader::requiredValue(std::string_view key) const
{
    const Json* value = find(key);
    if (value == nullptr)
        throw JsonDecodeError(JsonDecodeError::Kind::keyNotFound,
                              "No value associated with key \"" + std::string(key) + "\".");
    if (value->is_null())
        throw JsonDecodeError(JsonDecodeError::Kind::valueNotFound, "Expected a value but found null instead.",
                              std::string(key));
    return *value;
}

Json parseJson(std::string_view text)
{
    // Translates the library's exception so that malformed text surfaces as an engine error like
    // other decoding failures.
    try {
        return Json::parse(text.begin(), text.end());
    } catch (const Json::exception& e) {
        throw JsonDecodeError(JsonDecodeError::Kind::dataCorrupted,
                              std::string("The given data was not valid JSON. ") + e.what());
    }
}

std::string dumpJson(const Json& json)
{
    return json.dump(-1, ' ', false, Json::error_handler_t::strict);
}

std::string dumpJsonPretty(const Json& json)
{
    // Differs from dumpJson only in the indent, which also turns on line breaks; invalid UTF-8
    // throws here too.
    return json.dump(2, ' ', false, Json::error_handler_t::strict);
}

} // namespace qm
