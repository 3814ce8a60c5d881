#pragma once

// Polygon operations in millimetres: boolean operations and offsets of sets of closed
// rings, strokes of one path, and an outline minus a list of holes. Coordinates travel to
// the polygon bridge as signed 64-bit integers of 0.001 mm and come back as regions (one
// outer boundary with its holes). Pure functions; safe on any thread.
//
// Limits: coordinates finite with |x|, |y| ≤ 1,000,000 mm; at most 256 rings and 2,048
// points per input set; at least 3 distinct points per ring after rounding; offsets
// finite with |offsetMM| ≤ 1,000 mm; stroke widths 0.1 mm to 100 mm. A breach throws
// Failure(invalidInput); nothing is clipped or truncated silently.

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Error.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Geometry/Polyline.h"

namespace qm {

struct PolygonGeometry {
    PolygonGeometry() = delete;

    // `union` and `xor` are C++ keywords, hence the trailing underscores.
    enum class Operation : std::int32_t { union_ = 0, intersection = 1, difference = 2, xor_ = 3, offset = 4 };
    // The fill rule deciding which areas of overlapping or self-crossing rings are inside.
    enum class Winding : std::int32_t { evenOdd = 0, nonZero = 1 };
    // Corner shape of offsets and strokes; stored in JSON as its raw number.
    enum class Join : std::int32_t { miter = 0, round = 1, square = 2 };
    // End shape of an open stroke.
    enum class Cap : std::int32_t { butt = 0, round = 1, square = 2 };

    static constexpr std::array<Operation, 5> allOperations{Operation::union_, Operation::intersection,
                                                            Operation::difference, Operation::xor_,
                                                            Operation::offset};
    static constexpr std::array<Winding, 2> allWindings{Winding::evenOdd, Winding::nonZero};
    static constexpr std::array<Join, 3> allJoins{Join::miter, Join::round, Join::square};
    static constexpr std::array<Cap, 3> allCaps{Cap::butt, Cap::round, Cap::square};

    // Construction from a raw value; nothing for an unknown one.
    static std::optional<Operation> operationFromRaw(std::int32_t raw);
    static std::optional<Winding> windingFromRaw(std::int32_t raw);
    static std::optional<Join> joinFromRaw(std::int32_t raw);
    static std::optional<Cap> capFromRaw(std::int32_t raw);

    // The error of every operation here.
    //   invalidInput     the input breaks a limit
    //   executionFailed  the clipping library failed or returned a malformed result
    //   outputLimit      the result exceeds 4,096 rings or 100,000 points
    class Failure : public Error {
    public:
        enum class Case { invalidInput, executionFailed, outputLimit };

        explicit Failure(Case errorCase) : case_(errorCase) {}
        Case errorCase() const { return case_; }
        bool operator==(const Failure& other) const { return case_ == other.case_; }
        std::string caseText() const override;

    private:
        Case case_;
    };

    // One outer boundary with the holes inside it; all closed, no repeated first point.
    struct Region {
        Polyline outline;
        std::vector<Polyline> holes;

        bool operator==(const Region&) const = default;
    };

    // A boolean operation of subject and clip rings, or an offset of the subject rings
    // (positive grows, negative shrinks; offset takes no clip rings). `join` matters only
    // for offset; `offsetMM` is checked for every operation. Regions come in pre-order of
    // the containment tree: an island inside a hole is its own region, listed after the
    // region holding the hole.
    static std::vector<Region> execute(Operation operation, const std::vector<Polyline>& subject,
                                       const std::vector<Polyline>& clip, double offsetMM, Join join,
                                       Winding winding);

    // The area covered by one path, open or closed, drawn `widthMM` wide. `cap` shapes the
    // ends of an open path only.
    static std::vector<Region> stroke(const Polyline& path, double widthMM, Join join, Cap cap);

    // The area of `outline` minus every hole, as a flat list of closed rings: each region's
    // outline followed by its holes. At most 255 holes and 2,048 points in all.
    static std::vector<Polyline> rings(const Polyline& outline, const std::vector<Polyline>& holes);
};

template <>
struct JsonCoder<PolygonGeometry::Join> {
    static Json encode(PolygonGeometry::Join value) { return static_cast<std::int32_t>(value); }
    static PolygonGeometry::Join decode(const Json& json);
};

} // namespace qm

template <>
struct std::hash<qm::PolygonGeometry::Region> {
    std::size_t operator()(const qm::PolygonGeometry::Region& region) const noexcept;
};
