#pragma once

// A motif figure of the user's own: a named list of points in motif units (x runs along
// the motif from 0 to 1, y across it; one unit is the object's motif size).

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/FPoint.h"

namespace qm {

struct CustomMotif {
    // The largest motif file `decode` accepts, in bytes.
    static constexpr std::size_t maximumFileBytes = 262144;
    // Why a longer file is refused.
    static constexpr const char* fileTooLargeMessage = "Custom motif JSON exceeds 256 KB";

    std::string name;
    std::vector<FPoint> points;

    CustomMotif() = default;
    // Builds and validates; throws like validate().
    CustomMotif(std::string name, std::vector<FPoint> points);

    // Throws ParameterError::invalidParameter unless the name has 1…120 characters and is
    // not blank, there are 2…2,048 points, every x is finite within 0…1 and every y finite
    // within −2…2, and the smallest and largest x lie within 1e-8 of 0 and 1.
    void validate() const;

    // Reads a motif file: at most maximumFileBytes of JSON ("name", "points"), decoded and
    // then validated. JSON errors pass through unchanged.
    static CustomMotif decode(std::string_view data);

    bool operator==(const CustomMotif&) const = default;

    // Keyed coding without validation: a motif stored in a design is checked when it is
    // generated.
    Json toJson() const;
    static CustomMotif fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::CustomMotif> {
    std::size_t operator()(const qm::CustomMotif& motif) const noexcept;
};
