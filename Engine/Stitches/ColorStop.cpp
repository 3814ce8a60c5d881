/*
 * Converts palette entries and their thread references to and from JSON and hashes them. A colour
 * stop nests its thread, so its JSON and hash code build on those of the thread reference.
 */
#include "Engine/Stitches/ColorStop.h"

#include "Engine/Geometry/MachineGeometry.h"

namespace qm {

Json ThreadRef::toJson() const
{
    return JsonWriter().set("brand", brand).set("code", code).take();
}

// Both fields are required, so a thread with only a brand or only a code is not accepted.
ThreadRef ThreadRef::fromJson(const Json& json)
{
    JsonReader reader(json);
    return ThreadRef{reader.required<std::string>("brand"), reader.required<std::string>("code")};
}

Json ColorStop::toJson() const
{
    JsonWriter writer;
    writer.set("rgb", rgb);
    writer.setOptional("name", name);
    writer.setOptional("thread", thread);
    return writer.take();
}

// Only the colour must be there; name and thread are read independently, and either can be present
// without the other.
ColorStop ColorStop::fromJson(const Json& json)
{
    JsonReader reader(json);
    ColorStop stop;
    stop.rgb = reader.required<RGB>("rgb");
    stop.name = reader.optional<std::string>("name");
    stop.thread = reader.optional<ThreadRef>("thread");
    return stop;
}

} // namespace qm

std::size_t std::hash<qm::ThreadRef>::operator()(const qm::ThreadRef& t) const noexcept
{
    std::size_t h = std::hash<std::string>()(t.brand);
    return qm::detail::hashCombine(h, std::hash<std::string>()(t.code));
}

std::size_t std::hash<qm::ColorStop>::operator()(const qm::ColorStop& c) const noexcept
{
    // A presence marker goes ahead of each optional field.
    std::size_t h = std::hash<qm::RGB>()(c.rgb);
    // The 1 or 0 separates an absent name from a present but empty one.
    h = qm::detail::hashCombine(h, c.name.has_value() ? 1 : 0);
    if (c.name)
        h = qm::detail::hashCombine(h, std::hash<std::string>()(*c.name));
    h = qm::detail::hashCombine(h, c.thread.has_value() ? 1 : 0);
    if (c.thread)
        h = qm::detail::hashCombine(h, std::hash<qm::ThreadRef>()(*c.thread));
    return h;
}
