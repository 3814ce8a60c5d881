/*
 * Carries a format's abilities and limits through JSON and hashing. Both directions must agree on
 * key names and on which fields are optional, because an absent limit has a meaning of its own,
 * distinct from zero. A new field needs adding to toJson, fromJson and the hash.
 */
#include "Engine/Formats/FormatCapabilities.h"

#include "Engine/Formats/FormatHash.h"

namespace qm {

Json FormatCapabilities::toJson() const
{
    JsonWriter writer;
    writer.set("read", read).set("write", write);
    writer.setOptional("maxStitches", maxStitches).setOptional("maxColors", maxColors);
    writer.set("storesColorTable", storesColorTable).set("supportsTrim", supportsTrim).set("supportsStop", supportsStop);
    writer.setOptional("maxStitchDeltaMM", maxStitchDeltaMM).setOptional("maxDesignSizeMM", maxDesignSizeMM);
    return writer.take();
}

FormatCapabilities FormatCapabilities::fromJson(const Json& json)
{
    JsonReader reader(json);
    FormatCapabilities c;
    c.read = reader.required<bool>("read");
    c.write = reader.required<bool>("write");
    // A missing key leaves the limit empty, which reads as no limit, not as a limit of 0.
    c.maxStitches = reader.optional<std::int64_t>("maxStitches");
    c.maxColors = reader.optional<std::int64_t>("maxColors");
    c.storesColorTable = reader.required<bool>("storesColorTable");
    c.supportsTrim = reader.required<bool>("supportsTrim");
    c.supportsStop = reader.required<bool>("supportsStop");
    c.maxStitchDeltaMM = reader.optional<double>("maxStitchDeltaMM");
    c.maxDesignSizeMM = reader.optional<FSize>("maxDesignSizeMM");
    return c;
}

} // namespace qm

std::size_t std::hash<qm::FormatCapabilities>::operator()(const qm::FormatCapabilities& c) const noexcept
{
    qm::formats::Hasher h;
    h.add(c.read).add(c.write).add(c.maxStitches).add(c.maxColors).add(c.storesColorTable).add(c.supportsTrim);
    // Hasher has no add overload for FSize, so the optional size is fed by hand in the same
    // pattern Hasher uses for other optionals: first the presence flag, then the value.
    h.add(c.supportsStop).add(c.maxStitchDeltaMM).add(c.maxDesignSizeMM.has_value());
    if (c.maxDesignSizeMM)
        h.addHashed(*c.maxDesignSizeMM);
    return h.value;
}
