/*
 * Converts the short description of a design to and from JSON and makes the size and colour texts
 * shown for it. Reading is strict: fromJson throws at the first key that is missing or has the
 * wrong type. fromJsonText catches standard exceptions from parsing and reading and returns
 * nothing instead, so no half-filled summary gets out.
 */
#include "Render/Thumbnails/DesignSummary.h"

#include "Engine/Foundation/Text.h"

namespace qm {

Json DesignSummary::toJson() const
{
    Json json = Json::object();
    json["stitchCount"] = stitchCount;
    json["colorCount"] = colorCount;
    json["widthMM"] = widthMM;
    json["heightMM"] = heightMM;
    json["formatID"] = formatID;
    json["formatName"] = formatName;
    return json;
}

DesignSummary DesignSummary::fromJson(const Json& json)
{
    if (!json.is_object())
        throwTypeMismatch("object", json);
    // Gives a reference into `json`, so a value is copied only after the caller has checked its
    // type.
    auto field = [&](const char* key) -> const Json& {
        auto it = json.find(key);
        if (it == json.end())
            throw JsonDecodeError(JsonDecodeError::Kind::keyNotFound, key);
        return *it;
    };
    auto integer = [&](const char* key) {
        const Json& v = field(key);
        // A count written as 12.0 is refused, because it parses as a floating-point number; the
        // sizes below accept both 222 and 222.5.
        if (!v.is_number_integer())
            throwTypeMismatch("integer", v);
        return v.get<std::int64_t>();
    };
    auto number = [&](const char* key) {
        const Json& v = field(key);
        if (!v.is_number())
            throwTypeMismatch("number", v);
        return v.get<double>();
    };
    auto text = [&](const char* key) {
        const Json& v = field(key);
        if (!v.is_string())
            throwTypeMismatch("string", v);
        return v.get<std::string>();
    };
    DesignSummary s;
    s.stitchCount = integer("stitchCount");
    s.colorCount = integer("colorCount");
    s.widthMM = number("widthMM");
    s.heightMM = number("heightMM");
    s.formatID = text("formatID");
    s.formatName = text("formatName");
    return s;
}

std::string DesignSummary::jsonText() const
{
    return toJson().dump();
}

std::optional<DesignSummary> DesignSummary::fromJsonText(std::string_view text)
{
    try {
        return fromJson(Json::parse(text));
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

std::string DesignSummary::sizeText(double widthMM, double heightMM)
{
    return formatFixed(widthMM, 0) + " × " + formatFixed(heightMM, 0) + " mm";
}

std::string DesignSummary::colorText(std::int64_t count)
{
    // Only exactly 1 takes the singular, so an empty design reads "0 colors".
    return formatInteger(count) + (count == 1 ? " color" : " colors");
}

} // namespace qm
