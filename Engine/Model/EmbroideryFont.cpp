/*
 * Converts a stitch font to and from JSON, working down from the font through its glyphs and
 * kerning pairs to the run, satin or fill payload of each component. Each toJson has a matching
 * fromJson that must use the same keys. Decoding fills a default-constructed value field by field,
 * so a failure part way leaves no half-read font behind.
 */
#include "Engine/Model/EmbroideryFont.h"

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

namespace {
// Indexed by the variant's index, so the order must match the alternatives of Component::value: a
// satin has index 1 and gets "satin".
constexpr const char* componentKinds[] = {"run", "satin", "fill"};
} // namespace

DesignObject EmbroideryFont::Component::object() const
{
    // The generic lambda is compiled for every alternative, so a new payload type also needs a
    // DesignObject constructor.
    return std::visit([](const auto& payload) { return DesignObject(payload); }, value);
}

Json EmbroideryFont::Component::toJson() const
{
    const char* kind = componentKinds[value.index()];
    JsonWriter writer;
    writer.set("kind", std::string(kind));
    // The kind doubles as the payload's key, giving for example {"kind": "satin", "satin": ...}.
    std::visit([&](const auto& payload) { writer.set(kind, payload); }, value);
    return writer.take();
}

EmbroideryFont::Component EmbroideryFont::Component::fromJson(const Json& json)
{
    JsonReader r(json);
    const auto kind = r.required<std::string>("kind");
    // Only the payload under the key named by the kind is read.
    if (kind == "run")
        return Component(r.required<RunObject>("run"));
    if (kind == "satin")
        return Component(r.required<SatinObject>("satin"));
    if (kind == "fill")
        return Component(r.required<FillObject>("fill"));
    throw ParameterError::invalidParameter("Font components must be run, satin or fill objects.");
}

Json EmbroideryFont::Glyph::toJson() const
{
    JsonWriter writer;
    writer.set("advance", advance).set("components", components);
    if (widenedBetweenLines)
        writer.set("widenedBetweenLines", true);
    return writer.take();
}

EmbroideryFont::Glyph EmbroideryFont::Glyph::fromJson(const Json& json)
{
    JsonReader r(json);
    Glyph glyph;
    glyph.advance = r.required<double>("advance");
    glyph.components = r.required<std::vector<Component>>("components");
    // The key is written only when true, so its absence has to read as false.
    glyph.widenedBetweenLines = r.optional<bool>("widenedBetweenLines").value_or(false);
    return glyph;
}

Json EmbroideryFont::Kerning::toJson() const
{
    return JsonWriter().set("left", left).set("right", right).set("adjustment", adjustment).take();
}

EmbroideryFont::Kerning EmbroideryFont::Kerning::fromJson(const Json& json)
{
    JsonReader r(json);
    Kerning entry;
    entry.left = r.required<std::string>("left");
    entry.right = r.required<std::string>("right");
    entry.adjustment = r.required<double>("adjustment");
    return entry;
}

Json EmbroideryFont::toJson() const
{
    return JsonWriter()
        .set("version", version)
        .set("id", id)
        .set("name", name)
        .set("license", license)
        .set("capHeight", capHeight)
        .set("glyphs", glyphs)
        .set("kerning", kerning)
        .take();
}

EmbroideryFont EmbroideryFont::fromJson(const Json& json)
{
    JsonReader r(json);
    EmbroideryFont font;
    // The version is stored as read and not compared with the default of 1.
    font.version = r.required<std::int64_t>("version");
    font.id = r.required<std::string>("id");
    font.name = r.required<std::string>("name");
    font.license = r.required<std::string>("license");
    font.capHeight = r.required<double>("capHeight");
    font.glyphs = r.required<std::map<std::string, Glyph>>("glyphs");
    font.kerning = r.required<std::vector<Kerning>>("kerning");
    return font;
}

} // namespace qm
