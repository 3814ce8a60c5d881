#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "Engine/Foundation/Error.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

// A CIE 1976 L*a*b* colour (D65 white). Thread colours are compared in this space.
struct LabColor {
    // Refusal of coordinates outside the valid ranges; carries no sentence of its own.
    class ValidationError : public Error {
    public:
        enum class Case { invalidCoordinates };
        ValidationError() = default;
        Case errorCase() const { return Case::invalidCoordinates; }
        bool operator==(const ValidationError&) const { return true; }
        std::string caseText() const override;
    };

    double l = 0;
    double a = 0;
    double b = 0;

    // Black.
    LabColor() = default;
    // The Lab coordinates of an 8-bit sRGB colour. Never fails.
    explicit LabColor(const RGB& sRGB);
    // Stores the coordinates as given when all three are finite, 0 <= l <= 100 and
    // -200 <= a, b <= 200; otherwise throws ValidationError.
    LabColor(double l, double a, double b);

    bool operator==(const LabColor&) const = default;
};

} // namespace qm

template <>
struct std::hash<qm::LabColor> {
    std::size_t operator()(const qm::LabColor& color) const noexcept;
};
