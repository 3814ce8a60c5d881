/*
 * Declares a pair of doubles with memberwise equality, JSON conversion and a hash, so that it can
 * be a key in unordered containers.
 */
#pragma once

#include <cstddef>
#include <functional>

#include "Engine/Foundation/Json.h"

namespace qm {

// A width and height in millimetres.
struct FSize {
    double width = 0;
    double height = 0;

    bool operator==(const FSize&) const = default;

    Json toJson() const;
    static FSize fromJson(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::FSize> {
    std::size_t operator()(const qm::FSize& size) const noexcept;
};
