/*
 * Projects points of the design plane to their tilted place in the view and back. The pixel
 * methods convert to normalised coordinates, call project or unproject and convert the result
 * back. A flat tilt returns its input before any trigonometry.
 */
#include "Render/Camera/TiltProjection.h"

#include <cmath>

namespace qm {

namespace {

constexpr float kPi = 3.1415925f;

Float2 toNormalised(Float2 pixel, double width, double height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    // Pixel y grows downwards and normalised y upwards, hence the flipped sign.
    return {2.0f * pixel.x / w - 1.0f, 1.0f - 2.0f * pixel.y / h};
}

Float2 toPixels(Float2 n, double width, double height)
{
    const float w = static_cast<float>(width);
    const float h = static_cast<float>(height);
    return {(n.x + 1.0f) * 0.5f * w, (1.0f - n.y) * 0.5f * h};
}

} // namespace

TiltProjection::TiltProjection(float degrees, float focal) : focal(focal)
{
    // The negated test sends NaN to 0 as well.
    if (!(degrees > 0.0f))
        this->degrees = 0.0f;
    else if (degrees > maxDegrees)
        this->degrees = maxDegrees;
    else
        this->degrees = degrees;
}

float TiltProjection::theta() const
{
    return degrees * kPi / 180.0f;
}

Matrix4 TiltProjection::matrix() const
{
    if (isFlat())
        return Matrix4::identity();
    const float t = theta();
    const float s = std::sin(t);
    const float c = std::cos(t);
    Matrix4 r;
    r.m[0] = {1, 0, 0, 0};
    // Depth is not kept as a coordinate; it acts through w. At 30 degrees and focal 2.4, y = 1
    // gives w = 1.208 and lands at 0.717.
    r.m[1] = {0, c, 0, s / focal};
    r.m[2] = {0, -s, 0, c / focal};
    r.m[3] = {0, 0, 0, 1};
    return r;
}

Float2 TiltProjection::project(Float2 p) const
{
    if (isFlat())
        return p;
    const auto v = matrix().apply({p.x, p.y, 0.0f, 1.0f});
    return {v[0] / v[3], v[1] / v[3]};
}

std::optional<Float2> TiltProjection::unproject(Float2 p) const
{
    if (isFlat())
        return p;
    const float t = theta();
    const float s = std::sin(t);
    const float c = std::cos(t);
    // Solves p.y = c·y / (1 + s·y / focal) for y. As d nears zero the point reaches the horizon,
    // beyond which no plane point lies; at 75 degrees and focal 2.4 that is p.y of about 0.64,
    // inside the view.
    const float d = c - s * p.y / focal;
    if (!(d > 0.00001f))
        return std::nullopt;
    const float y = p.y / d;
    const float x = (s * y / focal + 1.0f) * p.x;
    return Float2{x, y};
}

Float2 TiltProjection::projectPixels(Float2 pixel, double width, double height) const
{
    if (isFlat())
        return pixel;
    return toPixels(project(toNormalised(pixel, width, height)), width, height);
}

std::optional<Float2> TiltProjection::unprojectPixels(Float2 pixel, double width, double height) const
{
    auto n = unproject(toNormalised(pixel, width, height));
    if (!n)
        return std::nullopt;
    return toPixels(*n, width, height);
}

} // namespace qm
