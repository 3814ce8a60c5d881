/*
 * Supplies the values behind a drawing's background and options, and computes the viewport that
 * fits a scene into a view. Parsing and shader numbers both depend on the content of
 * allFabricPresets. The two shared option sets are built on first use and handed out by reference.
 */
#include "Render/Scene/RenderOptions.h"

#include <algorithm>

#include "Render/Scene/StitchScene.h"

namespace qm {

namespace render {

std::string_view rawValue(FabricPreset preset)
{
    switch (preset) {
    case FabricPreset::linen: return "linen";
    case FabricPreset::twill: return "twill";
    case FabricPreset::knit: return "knit";
    case FabricPreset::felt: return "felt";
    case FabricPreset::satin: return "satin";
    }
    return "linen";
}

std::optional<FabricPreset> fabricPresetFromRawValue(std::string_view text)
{
    for (auto preset : allFabricPresets) {
        if (rawValue(preset) == text)
            return preset;
    }
    return std::nullopt;
}

// Reordering allFabricPresets changes these numbers: linen gives 1 and satin 5. A value outside
// the table falls back to 1, as for linen.
int fabricKind(FabricPreset preset)
{
    for (std::size_t i = 0; i < allFabricPresets.size(); ++i) {
        if (allFabricPresets[i] == preset)
            return static_cast<int>(i) + 1;
    }
    return 1;
}

} // namespace render

Float4 RenderBackground::fillColor() const
{
    switch (kind) {
    case Kind::color:
    case Kind::fabric: return rgba;
    case Kind::white: return {1, 1, 1, 1};
    case Kind::transparent: return {0, 0, 0, 0};
    }
    return {1, 1, 1, 1};
}

// Compares only the fields that matter for the kind, so two white backgrounds are equal even when
// their rgba differs.
bool RenderBackground::operator==(const RenderBackground& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case Kind::color: return rgba == other.rgba;
    case Kind::fabric: return fabric == other.fabric && rgba == other.rgba;
    default: return true;
    }
}

const RenderOptions& RenderOptions::defaults()
{
    static const RenderOptions options;
    return options;
}

const RenderOptions& RenderOptions::thumbnail()
{
    static const RenderOptions options(Background::white(), 0.5f, false, 0.06);
    return options;
}

Viewport Viewport::fitting(const StitchScene& scene, double width, double height, double padding)
{
    return fitting(scene.bounds(), width, height, padding);
}

Viewport Viewport::fitting(const Bounds& b, double width, double height, double padding)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    const Float2 c{w / 2.0f, h / 2.0f};
    if (b.isEmpty())
        return {1.0f, c};
    const float k = static_cast<float>(1.0 - 2.0 * padding);
    float ex = static_cast<float>(static_cast<std::int64_t>(b.maxX) - b.minX) / 10.0f;
    float ey = static_cast<float>(static_cast<std::int64_t>(b.maxY) - b.minY) / 10.0f;
    // A flat or single-point design would otherwise divide by zero below.
    if (ex <= 0.1f)
        ex = 0.1f;
    if (ey <= 0.1f)
        ey = 0.1f;
    // The tighter side decides. Bounds of 1000 × 500 tenths of a millimetre in an 800 × 600 view
    // with padding 0.05 give min(7.2, 10.8) = 7.2 and the offset (40, 120).
    const float scale = std::min(w * k / ex, h * k / ey);
    const Float2 centre{static_cast<float>(static_cast<std::int64_t>(b.minX) + b.maxX) / 20.0f,
                        static_cast<float>(static_cast<std::int64_t>(b.minY) + b.maxY) / 20.0f};
    return {scale, {c.x - centre.x * scale, c.y - centre.y * scale}};
}

} // namespace qm
