#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "Engine/Geometry/MachineGeometry.h"
#include "Render/Camera/TiltProjection.h"
#include "Render/Scene/RenderMath.h"

namespace qm {

class StitchScene;

namespace render {

// How the canvas background looks when it shows fabric. Distinct from the production
// fabric presets of the engine, which describe material for sewing.
enum class FabricPreset { linen, twill, knit, felt, satin };

inline constexpr std::array<FabricPreset, 5> allFabricPresets{FabricPreset::linen, FabricPreset::twill,
                                                              FabricPreset::knit, FabricPreset::felt,
                                                              FabricPreset::satin};
std::string_view rawValue(FabricPreset preset);
// Exactly "linen", "twill", "knit", "felt", "satin"; anything else gives nothing.
std::optional<FabricPreset> fabricPresetFromRawValue(std::string_view text);
// Position in allFabricPresets plus one: the number the fabric shader receives.
int fabricKind(FabricPreset preset);

} // namespace render

// What lies under the stitches.
struct RenderBackground {
    enum class Kind { color, fabric, white, transparent };
    Kind kind = Kind::white;
    // color: the colour; fabric: the tint.
    Float4 rgba;
    render::FabricPreset fabric = render::FabricPreset::linen;

    static RenderBackground color(Float4 c) { return {Kind::color, c, render::FabricPreset::linen}; }
    static RenderBackground fabricTinted(render::FabricPreset preset, Float4 tint) { return {Kind::fabric, tint, preset}; }
    static RenderBackground white() { return {Kind::white, {1, 1, 1, 1}, render::FabricPreset::linen}; }
    static RenderBackground transparent() { return {Kind::transparent, {0, 0, 0, 0}, render::FabricPreset::linen}; }

    // The colour it stands for (a fabric stands for its tint).
    Float4 fillColor() const;
    bool operator==(const RenderBackground& other) const;
};

// Describes one drawing of a scene.
struct RenderOptions {
    using Background = RenderBackground;

    Float3 lightDirection = Float3{-0.45f, -0.6f, 0.65f}.normalized();
    Background background = Background::white();
    float threadWidthMM = 0.5f;
    bool showJumps = false;
    // Fraction of the view's width and height kept free on each side when fitting.
    double padding = 0.05;
    // Draw only the first n segments; nothing draws all.
    std::optional<std::int64_t> visibleSegments;
    TiltProjection tilt;

    RenderOptions() = default;
    RenderOptions(Background background, float threadWidthMM, bool showJumps, double padding)
        : background(background), threadWidthMM(threadWidthMM), showJumps(showJumps), padding(padding)
    {
    }

    static const RenderOptions& defaults();
    static const RenderOptions& thumbnail();
};

// Design millimetres to view pixels: pixel = offset + p × scale.
struct Viewport {
    float scale = 1.0f;
    Float2 offset;

    Viewport() = default;
    Viewport(float scale, Float2 offset) : scale(scale), offset(offset) {}

    Float2 toPixels(Float2 mm) const { return {mm.x * scale + offset.x, mm.y * scale + offset.y}; }
    Float2 toMM(Float2 px) const { return {(px.x - offset.x) / scale, (px.y - offset.y) / scale}; }

    // Centres the scene's bounds in the view with `padding` kept free on each side.
    static Viewport fitting(const StitchScene& scene, double width, double height, double padding);
    static Viewport fitting(const Bounds& bounds, double width, double height, double padding);

    bool operator==(const Viewport&) const = default;
};

} // namespace qm
