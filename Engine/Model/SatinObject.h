/*
 * Holds a satin column as plain data: the shared object fields, a pair of rails and the stitch
 * parameters, with comparison member by member and conversion to and from JSON.
 */
#pragma once

#include <utility>

#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Model/SatinParameters.h"

namespace qm {

struct RunObject;

// The two rails of a satin column.
struct SatinRails {
    Polyline left;
    Polyline right;

    // Has to be declared, because the constructor with arguments suppresses the implicit one and
    // fromJson starts from a default-built value.
    SatinRails() = default;
    SatinRails(Polyline left, Polyline right) : left(std::move(left)), right(std::move(right)) {}

    // Sides count: the same two lines with left and right swapped compare unequal, unless they are
    // equal themselves.
    bool operator==(const SatinRails&) const = default;

    Json toJson() const;
    static SatinRails fromJson(const Json& json);
};

// A satin column between two rails.
struct SatinObject {
    ObjectBase base;
    SatinRails rails;
    SatinParameters parameters;

    SatinObject() = default;
    SatinObject(ObjectBase base, SatinRails rails, SatinParameters parameters)
        : base(std::move(base)), rails(std::move(rails)), parameters(std::move(parameters))
    {
    }

    bool operator==(const SatinObject&) const = default;

    Json toJson() const;
    static SatinObject fromJson(const Json& json);
};

} // namespace qm
