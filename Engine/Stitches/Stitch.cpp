/*
 * Converts stitch records to and from JSON and their kinds to and from text, with both directions
 * of the text conversion reading the one table in `EnumTexts`.
 */
#include "Engine/Stitches/Stitch.h"

namespace qm {

std::string_view rawValue(Stitch::Kind kind)
{
    return enumText(kind);
}

std::optional<Stitch::Kind> stitchKindFromRawValue(std::string_view text)
{
    return enumFromText<Stitch::Kind>(text);
}

Json Stitch::toJson() const
{
    return JsonWriter().set("kind", kind).set("point", point).take();
}

Stitch Stitch::fromJson(const Json& json)
{
    JsonReader reader(json);
    return Stitch(reader.required<Kind>("kind"), reader.required<Point>("point"));
}

} // namespace qm
