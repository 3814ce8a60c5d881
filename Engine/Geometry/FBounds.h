#pragma once

// An axis-aligned rectangle in millimetres. It stores what it is given: minX may exceed
// maxX, and the extents are then negative.

#include <cstddef>
#include <functional>
#include <optional>

#include "Engine/Foundation/Json.h"

namespace qm {

struct FBounds {
    double minX = 0;
    double minY = 0;
    double maxX = 0;
    double maxY = 0;

    // maxX − minX and maxY − minY, without absolute value or clamping.
    double width() const { return maxX - minX; }
    double height() const { return maxY - minY; }

    bool operator==(const FBounds&) const = default;

    Json toJson() const;
    static FBounds fromJson(const Json& json);
};

// Grows `into` to cover `other` as well: an absent `other` changes nothing, an absent `into`
// becomes `other`.
void unite(std::optional<FBounds>& into, const std::optional<FBounds>& other);

} // namespace qm

template <>
struct std::hash<qm::FBounds> {
    std::size_t operator()(const qm::FBounds& b) const noexcept;
};
