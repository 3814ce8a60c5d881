/*
 * Builds unrotated artwork layers from a size and converts layers to and from JSON. The six map
 * coefficients are stored as separate numbers, so a rotated or skewed placement is kept as it is.
 */
#include "Engine/Model/ArtworkLayer.h"

namespace qm {

// The size goes straight into the map's diagonal, and b, c, tx and ty keep their zeros. With 80 by
// 50, the image corner (1, 1) lands at x = 80, y = 50.
ArtworkLayer::ArtworkLayer(Uuid id, std::string assetPath, std::string name, double widthMM, double heightMM)
    : id(id), assetPath(std::move(assetPath)), name(std::move(name)), a(widthMM), d(heightMM)
{
}

Json ArtworkLayer::toJson() const
{
    return JsonWriter()
        .set("id", id)
        .set("assetPath", assetPath)
        .set("name", name)
        .setOptional("vectorSourcePath", vectorSourcePath)
        .set("a", a)
        .set("b", b)
        .set("c", c)
        .set("d", d)
        .set("tx", tx)
        .set("ty", ty)
        .set("opacity", opacity)
        .set("visible", visible)
        .set("locked", locked)
        .take();
}

ArtworkLayer ArtworkLayer::fromJson(const Json& json)
{
    JsonReader r(json);
    ArtworkLayer layer;
    layer.id = r.required<Uuid>("id");
    layer.assetPath = r.required<std::string>("assetPath");
    layer.name = r.required<std::string>("name");
    // The one field that may be unset, written with setOptional to match.
    layer.vectorSourcePath = r.optional<std::string>("vectorSourcePath");
    layer.a = r.required<double>("a");
    layer.b = r.required<double>("b");
    layer.c = r.required<double>("c");
    layer.d = r.required<double>("d");
    layer.tx = r.required<double>("tx");
    layer.ty = r.required<double>("ty");
    layer.opacity = r.required<double>("opacity");
    layer.visible = r.required<bool>("visible");
    layer.locked = r.required<bool>("locked");
    return layer;
}

} // namespace qm
