#pragma once

// Keyed JSON coding of model records.
//
// A record is one JSON object whose keys are its field names. Readers look keys up by
// name and ignore keys they do not know. A required key that is missing, null or of the
// wrong JSON type fails the whole enclosing value; an optional key reads as absent when
// it is missing or null and is written only when it holds a value. Numbers that are not
// finite cannot be written. Keys come out sorted (nlohmann::json keeps objects in a map).
//
// A record type T is coded through JsonCoder<T>. By default that calls the members
//     Json toJson() const;            static T fromJson(const Json&);
// Payload-free enumerations are coded as their case text once EnumTexts<E> is given:
//     template <> struct qm::EnumTexts<Winding> {
//         static constexpr std::pair<Winding, std::string_view> entries[] = {
//             {Winding::evenOdd, "evenOdd"}, {Winding::nonZero, "nonZero"}};
//     };

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/Foundation/Date.h"
#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"

namespace qm {

using Json = nlohmann::json;

// A value could not be decoded. The kinds follow the usual decoder failures; the sentence
// shown to the user is the platform's generic one, the coding path and detail are kept for
// diagnostics.
class JsonDecodeError : public Error {
public:
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };

    JsonDecodeError(Kind kind, std::string detail, std::string codingPath = {});

    Kind kind() const { return kind_; }
    const std::string& detail() const { return detail_; }
    const std::string& codingPath() const { return codingPath_; }
    // Returns a copy whose coding path starts with `component`.
    JsonDecodeError prefixed(std::string_view component) const;

    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    Kind kind_;
    std::string detail_;
    std::string codingPath_;
};

// A value could not be encoded (a number that is not finite, or a record's own check).
class JsonEncodeError : public Error {
public:
    explicit JsonEncodeError(std::string detail, std::string codingPath = {});
    const std::string& detail() const { return detail_; }
    const std::string& codingPath() const { return codingPath_; }
    JsonEncodeError prefixed(std::string_view component) const;
    std::optional<std::string> errorDescription() const override;
    std::string caseText() const override;

private:
    std::string detail_;
    std::string codingPath_;
};

[[noreturn]] void throwTypeMismatch(std::string_view expected, const Json& found);
[[noreturn]] void throwDataCorrupted(std::string detail);

// The case texts of a payload-free enumeration, in case order.
template <class E>
struct EnumTexts;

template <class E, class = void>
struct HasEnumTexts : std::false_type {};
template <class E>
struct HasEnumTexts<E, std::void_t<decltype(EnumTexts<E>::entries)>> : std::true_type {};

template <class E>
std::string_view enumText(E value)
{
    for (const auto& [candidate, text] : EnumTexts<E>::entries)
        if (candidate == value)
            return text;
    return {};
}

template <class E>
std::optional<E> enumFromText(std::string_view text)
{
    for (const auto& [candidate, name] : EnumTexts<E>::entries)
        if (name == text)
            return candidate;
    return std::nullopt;
}

template <class T, class = void>
struct JsonCoder {
    static Json encode(const T& value) { return value.toJson(); }
    static T decode(const Json& json) { return T::fromJson(json); }
};

template <class T>
Json toJson(const T& value)
{
    return JsonCoder<T>::encode(value);
}

template <class T>
T fromJson(const Json& json)
{
    return JsonCoder<T>::decode(json);
}

template <>
struct JsonCoder<bool> {
    static Json encode(bool value) { return value; }
    static bool decode(const Json& json)
    {
        if (!json.is_boolean())
            throwTypeMismatch("Bool", json);
        return json.get<bool>();
    }
};

template <class T>
struct JsonCoder<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static Json encode(T value) { return value; }
    static T decode(const Json& json)
    {
        if (json.is_number_unsigned()) {
            auto v = json.get<std::uint64_t>();
            if (v > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                throwDataCorrupted("Number " + json.dump() + " does not fit.");
            return static_cast<T>(v);
        }
        if (json.is_number_integer()) {
            auto v = json.get<std::int64_t>();
            if constexpr (std::is_unsigned_v<T>) {
                if (v < 0)
                    throwDataCorrupted("Number " + json.dump() + " does not fit.");
                if (static_cast<std::uint64_t>(v) > static_cast<std::uint64_t>(std::numeric_limits<T>::max()))
                    throwDataCorrupted("Number " + json.dump() + " does not fit.");
            } else {
                if (v < static_cast<std::int64_t>(std::numeric_limits<T>::min()) ||
                    v > static_cast<std::int64_t>(std::numeric_limits<T>::max()))
                    throwDataCorrupted("Number " + json.dump() + " does not fit.");
            }
            return static_cast<T>(v);
        }
        if (json.is_number_float()) {
            // A whole number written with a fraction part ("3.0") is still an integer.
            double v = json.get<double>();
            if (std::isfinite(v) && std::trunc(v) == v && v >= static_cast<double>(std::numeric_limits<T>::min()) &&
                v <= static_cast<double>(std::numeric_limits<T>::max()) && std::fabs(v) < 9007199254740992.0)
                return static_cast<T>(v);
            throwDataCorrupted("Number " + json.dump() + " does not fit.");
        }
        throwTypeMismatch("Int", json);
    }
};

template <class T>
struct JsonCoder<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static Json encode(T value)
    {
        if (!std::isfinite(value))
            throw JsonEncodeError("Unable to encode a non-finite number.");
        return static_cast<double>(value);
    }
    static T decode(const Json& json)
    {
        if (!json.is_number())
            throwTypeMismatch("Double", json);
        return static_cast<T>(json.get<double>());
    }
};

template <>
struct JsonCoder<std::string> {
    static Json encode(const std::string& value) { return value; }
    static std::string decode(const Json& json)
    {
        if (!json.is_string())
            throwTypeMismatch("String", json);
        return json.get<std::string>();
    }
};

template <class E>
struct JsonCoder<E, std::enable_if_t<std::is_enum_v<E> && HasEnumTexts<E>::value>> {
    static Json encode(E value) { return std::string(enumText(value)); }
    static E decode(const Json& json)
    {
        if (!json.is_string())
            throwTypeMismatch("String", json);
        const auto& text = json.get_ref<const std::string&>();
        if (auto value = enumFromText<E>(text))
            return *value;
        throwDataCorrupted("Cannot initialize from invalid String value " + text);
    }
};

template <>
struct JsonCoder<Uuid> {
    static Json encode(const Uuid& value) { return value.string(); }
    static Uuid decode(const Json& json);
};

// Dates are RFC 3339 text in UTC with milliseconds; reading also accepts whole seconds and
// fails with "Bad RFC 3339 date: <text>".
template <>
struct JsonCoder<Date> {
    static Json encode(const Date& value) { return formatRFC3339(value); }
    static Date decode(const Json& json);
};

template <class T>
struct JsonCoder<std::vector<T>> {
    static Json encode(const std::vector<T>& values)
    {
        Json out = Json::array();
        auto& array = out.get_ref<Json::array_t&>();
        array.reserve(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            try {
                array.push_back(JsonCoder<T>::encode(values[i]));
            } catch (const JsonEncodeError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
        }
        return out;
    }
    static std::vector<T> decode(const Json& json)
    {
        if (!json.is_array())
            throwTypeMismatch("Array", json);
        std::vector<T> out;
        out.reserve(json.size());
        std::size_t i = 0;
        for (const auto& element : json) {
            try {
                out.push_back(JsonCoder<T>::decode(element));
            } catch (const JsonDecodeError& e) {
                throw e.prefixed("[" + std::to_string(i) + "]");
            }
            ++i;
        }
        return out;
    }
};

template <class T>
struct JsonCoder<std::map<std::string, T>> {
    static Json encode(const std::map<std::string, T>& values)
    {
        Json out = Json::object();
        for (const auto& [key, value] : values) {
            try {
                out[key] = JsonCoder<T>::encode(value);
            } catch (const JsonEncodeError& e) {
                throw e.prefixed(key);
            }
        }
        return out;
    }
    static std::map<std::string, T> decode(const Json& json)
    {
        if (!json.is_object())
            throwTypeMismatch("Dictionary", json);
        std::map<std::string, T> out;
        for (const auto& [key, value] : json.items()) {
            try {
                out.emplace(key, JsonCoder<T>::decode(value));
            } catch (const JsonDecodeError& e) {
                throw e.prefixed(key);
            }
        }
        return out;
    }
};

// Reads the keys of one JSON object. Construction fails with typeMismatch when the value is
// not an object.
class JsonReader {
public:
    explicit JsonReader(const Json& object);

    const Json& object() const { return object_; }
    // The value under `key`, or nullptr when the key is missing. Null values are returned.
    const Json* find(std::string_view key) const;
    // True when the key is present with a non-null value.
    bool has(std::string_view key) const;

    // Missing or null fails (keyNotFound / valueNotFound); a wrong type fails.
    template <class T>
    T required(std::string_view key) const
    {
        const Json& value = requiredValue(key);
        try {
            return JsonCoder<T>::decode(value);
        } catch (const JsonDecodeError& e) {
            throw e.prefixed(key);
        }
    }

    // Missing or null reads as nothing; a present value of the wrong type fails.
    template <class T>
    std::optional<T> optional(std::string_view key) const
    {
        const Json* value = find(key);
        if (value == nullptr || value->is_null())
            return std::nullopt;
        try {
            return JsonCoder<T>::decode(*value);
        } catch (const JsonDecodeError& e) {
            throw e.prefixed(key);
        }
    }

    // Missing or null reads as `fallback`; a present value of the wrong type fails.
    template <class T>
    T value(std::string_view key, T fallback) const
    {
        auto decoded = optional<T>(key);
        return decoded ? std::move(*decoded) : std::move(fallback);
    }

    // The raw value under a required key (missing or null fails).
    const Json& requiredValue(std::string_view key) const;

private:
    const Json& object_;
};

// Builds one JSON object.
class JsonWriter {
public:
    JsonWriter() : object_(Json::object()) {}

    template <class T>
    JsonWriter& set(std::string_view key, const T& value)
    {
        try {
            object_[std::string(key)] = JsonCoder<T>::encode(value);
        } catch (const JsonEncodeError& e) {
            throw e.prefixed(key);
        }
        return *this;
    }

    // Writes the key only when the optional holds a value.
    template <class T>
    JsonWriter& setOptional(std::string_view key, const std::optional<T>& value)
    {
        if (value)
            set(key, *value);
        return *this;
    }

    JsonWriter& setRaw(std::string_view key, Json value)
    {
        object_[std::string(key)] = std::move(value);
        return *this;
    }

    Json& object() { return object_; }
    Json take() { return std::move(object_); }

private:
    Json object_;
};

// Parses JSON text; malformed text fails with dataCorrupted.
Json parseJson(std::string_view text);
// Compact text with sorted keys.
std::string dumpJson(const Json& json);
// Pretty-printed text (two-space indent) with sorted keys, as documents are written.
std::string dumpJsonPretty(const Json& json);

} // namespace qm
