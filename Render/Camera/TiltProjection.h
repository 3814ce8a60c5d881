#pragma once

#include <optional>

#include "Render/Scene/RenderMath.h"

namespace qm {

// A perspective tilt of the design plane about the view's horizontal centre line, seen from
// `focal` half-heights away. Normalised view coordinates: x -1…1 left to right, y -1…1
// bottom to top.
struct TiltProjection {
    static constexpr float maxDegrees = 75.0f;

    float degrees = 0.0f;
    float focal = 2.4f;

    TiltProjection() = default;
    // Degrees clamped to 0…75; focal stored unchanged.
    TiltProjection(float degrees, float focal = 2.4f);

    static TiltProjection flat() { return {}; }
    bool isFlat() const { return degrees == 0.0f; }

    // Identity when flat; otherwise rotation about x followed by w = z / focal + 1.
    Matrix4 matrix() const;

    Float2 project(Float2 p) const;
    std::optional<Float2> unproject(Float2 p) const;
    // Pixel point (origin top left) in a view of the given size to its tilted position.
    Float2 projectPixels(Float2 pixel, double width, double height) const;
    std::optional<Float2> unprojectPixels(Float2 pixel, double width, double height) const;

private:
    float theta() const;
};

} // namespace qm
