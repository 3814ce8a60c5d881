#pragma once

// Small builders shared by the travel, per-object, footprint and pipeline tests.

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::test {

inline Polyline rect(double x0, double y0, double x1, double y1)
{
    return Polyline{{{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}, true};
}

inline Polyline ring(std::vector<FPoint> points)
{
    return Polyline{std::move(points), true};
}

// An object base with a fixed id derived from `n`.
inline ObjectBase makeBase(int n, std::int64_t colorIndex = 0, std::string name = {})
{
    Uuid id;
    id.bytes[0] = 0xA0;
    id.bytes[15] = static_cast<std::uint8_t>(n);
    return ObjectBase(id, name.empty() ? "Object " + std::to_string(n) : name, colorIndex, Provenance::authored,
                      true, false);
}

inline Stitch st(int x, int y)
{
    return Stitch::stitchTo({x, y});
}

inline Stitch jp(int x, int y)
{
    return Stitch::jumpTo({x, y});
}

// The user-facing text of what `call` throws; "" when it returns.
inline std::string failureText(const std::function<void()>& call)
{
    try {
        call();
    } catch (const std::exception& e) {
        return userFacingMessage(e);
    }
    return "";
}

} // namespace qm::test
