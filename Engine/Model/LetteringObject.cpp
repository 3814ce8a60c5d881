/*
 * Converts a lettering object to and from JSON, including its own copy of the font when it has
 * one.
 */
#include "Engine/Model/LetteringObject.h"

namespace qm {

Json LetteringObject::toJson() const
{
    JsonWriter writer;
    writer.set("base", base).set("text", text).set("fontID", fontID);
    // Being const, this method dereferences the shared font without unsharing it, and avoids the
    // conversion to std::optional, which would copy every glyph.
    if (embeddedFont)
        writer.set("embeddedFont", *embeddedFont);
    return writer.setOptional("transform", transform)
        .set("parameters", parameters)
        .take();
}

LetteringObject LetteringObject::fromJson(const Json& json)
{
    JsonReader r(json);
    LetteringObject lettering;
    lettering.base = r.required<ObjectBase>("base");
    lettering.text = r.required<std::string>("text");
    lettering.fontID = r.required<std::string>("fontID");
    lettering.embeddedFont = r.optional<EmbroideryFont>("embeddedFont");
    lettering.transform = r.optional<AffineTransformMM>("transform");
    lettering.parameters = r.required<LetteringParameters>("parameters");
    return lettering;
}

} // namespace qm
