/*
 * Converts a size to and from JSON, with both keys required on decoding, and hashes width before
 * height, so swapped sides are mixed in a different order.
 */
#include "Engine/Formats/FSize.h"

#include "Engine/Formats/FormatHash.h"

namespace qm {

Json FSize::toJson() const
{
    return JsonWriter().set("width", width).set("height", height).take();
}

FSize FSize::fromJson(const Json& json)
{
    JsonReader reader(json);
    return FSize{reader.required<double>("width"), reader.required<double>("height")};
}

} // namespace qm

std::size_t std::hash<qm::FSize>::operator()(const qm::FSize& size) const noexcept
{
    qm::formats::Hasher h;
    h.add(size.width).add(size.height);
    return h.value;
}
