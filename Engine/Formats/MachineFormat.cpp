/*
 * Builds format records, converts them to and from JSON and hashes them. The constructor
 * normalises extensions, while fromJson fills a default-constructed record field by field, so
 * decoded extensions bypass that step and a mixed-case one compares unequal to its lower-case
 * twin. Kind names rely on the EnumTexts table in the header, so a new kind needs an entry there.
 */
#include "Engine/Formats/MachineFormat.h"

#include "Engine/Formats/FormatHash.h"
#include "Engine/Formats/FormatText.h"

namespace qm {

MachineFormat::MachineFormat(std::string id, std::string name, std::string vendor,
                             std::vector<std::string> extensions, Kind kind)
    : id(std::move(id)), name(std::move(name)), vendor(std::move(vendor)), kind(kind)
{
    // The parameter hides the member of the same name, hence the explicit this.
    this->extensions.reserve(extensions.size());
    for (const auto& extension : extensions)
        this->extensions.push_back(formats::lowercased(extension));
}

Json MachineFormat::toJson() const
{
    // These keys must stay the same as the ones fromJson requires, or written records no longer
    // decode.
    return JsonWriter()
        .set("id", id)
        .set("name", name)
        .set("vendor", vendor)
        .set("extensions", extensions)
        .set("kind", kind)
        .take();
}

MachineFormat MachineFormat::fromJson(const Json& json)
{
    JsonReader reader(json);
    MachineFormat format;
    format.id = reader.required<std::string>("id");
    format.name = reader.required<std::string>("name");
    format.vendor = reader.required<std::string>("vendor");
    format.extensions = reader.required<std::vector<std::string>>("extensions");
    format.kind = reader.required<Kind>("kind");
    return format;
}

const MachineFormat& MachineFormat::native()
{
    static const MachineFormat format("qmdesign", "Quillmarsh Design", "Quillmarsh", {"qmdesign"}, Kind::object);
    return format;
}

std::string_view MachineFormat::rawValue(Kind kind)
{
    return enumText(kind);
}

std::optional<MachineFormat::Kind> MachineFormat::kindFromRawValue(std::string_view text)
{
    return enumFromText<Kind>(text);
}

} // namespace qm

std::size_t std::hash<qm::MachineFormat>::operator()(const qm::MachineFormat& format) const noexcept
{
    qm::formats::Hasher h;
    h.add(format.id).add(format.name).add(format.vendor).add(format.extensions).add(static_cast<int>(format.kind));
    return h.value;
}
