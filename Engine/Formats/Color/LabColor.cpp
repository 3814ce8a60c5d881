#include "Engine/Formats/Color/LabColor.h"

#include <array>
#include <cmath>

namespace qm {

namespace {

// sRGB transfer function, inverted: 0...1 encoded value to linear light.
double linearisedValue(std::uint8_t channel)
{
    const double v = static_cast<double>(channel) / 255.0;
    if (v <= 0.04045)
        return v / 12.92;
    return std::pow((v + 0.055) / 1.055, 2.4);
}

// The same values looked up: a chart of thousands of threads converts each channel once.
double linearised(std::uint8_t channel)
{
    static const std::array<double, 256> table = [] {
        std::array<double, 256> values{};
        for (int c = 0; c < 256; ++c)
            values[static_cast<std::size_t>(c)] = linearisedValue(static_cast<std::uint8_t>(c));
        return values;
    }();
    return table[channel];
}

// The CIE Lab companding function with the exact rational constants 216/24389 and 24389/27.
double labF(double t)
{
    if (t > 0.008856451679035631)
        return std::cbrt(t);
    return (t * 903.2962962962963 + 16.0) / 116.0;
}

} // namespace

std::string LabColor::ValidationError::caseText() const
{
    return "invalidCoordinates";
}

LabColor::LabColor(const RGB& sRGB)
{
    const double r = linearised(sRGB.r);
    const double g = linearised(sRGB.g);
    const double bl = linearised(sRGB.b);

    // The matrix from the sRGB primaries and D65, unrounded; its row sums are the white point.
    const double x = 0.4123907992659595 * r + 0.35758433938387796 * g + 0.1804807884018343 * bl;
    const double y = 0.21263900587151036 * r + 0.7151686787677559 * g + 0.07219231536073371 * bl;
    const double z = 0.01933081871559185 * r + 0.11919477979462599 * g + 0.9505321522496606 * bl;

    const double fx = labF(x / 0.9504559270516717);
    const double fy = labF(y);
    const double fz = labF(z / 1.0890577507598784);

    double lightness = 116.0 * fy - 16.0;
    if (!(lightness >= 0.0))
        lightness = 0.0;
    else if (lightness > 100.0)
        lightness = 100.0;
    l = lightness;
    a = 500.0 * (fx - fy);
    b = 200.0 * (fy - fz);
}

LabColor::LabColor(double l, double a, double b)
{
    const bool valid = std::isfinite(l) && std::isfinite(a) && std::isfinite(b) && l >= 0.0 && l <= 100.0 &&
                       a >= -200.0 && a <= 200.0 && b >= -200.0 && b <= 200.0;
    if (!valid)
        throw ValidationError();
    this->l = l;
    this->a = a;
    this->b = b;
}

} // namespace qm

std::size_t std::hash<qm::LabColor>::operator()(const qm::LabColor& color) const noexcept
{
    // Adding 0.0 turns -0.0 into 0.0, so that values that compare equal hash alike.
    std::hash<double> h;
    std::size_t seed = h(color.l + 0.0);
    seed ^= h(color.a + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    seed ^= h(color.b + 0.0) + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
    return seed;
}
