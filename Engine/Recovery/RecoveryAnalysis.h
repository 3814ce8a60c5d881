#pragma once

// The analysis shared by the stitch recovery detectors: strokes of an imported block, rows
// of a fill found from stitch direction, spacing and turn tests, and small list helpers.
// Everything works in millimetres (record coordinates divided by 10). Stateless; safe on
// any thread. The cancellation checks read the calling thread's CancellationScope.

#include <optional>
#include <string>
#include <vector>

#include "Engine/Geometry/FPoint.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/ObjectBase.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm::recovery {

using Stroke = std::vector<FPoint>;

// What a detector returns when the stitches fit the shape it knows.
struct Detection {
    DesignObject object;
    std::string reason;
    double fitScore = 0;
};

// One row measured in a row frame: its across position and the extent of its along positions.
struct Row {
    double center = 0;
    double low = 0;
    double high = 0;
    bool operator==(const Row&) const = default;
};
using Span = Row;

// The base every detector gives its object: the imported base with provenance
// recoveredFromStitches, everything else kept.
ObjectBase preparedBase(const ObjectBase& importedBase);

// Millimetre point of a record.
FPoint pointMM(const Point& point);

// The sewn strokes of a block (a jump's landing point or the first stitch, then the stitch
// points up to the next jump); nothing when the block cannot be split (trim, stop, colour
// change, an end before the last record, a one-point stroke, or a repeated penetration that
// is not allowed).
std::optional<std::vector<Stroke>> strokes(const StitchBlock& block, bool allowingRepeats);

// The parallel rows of a fill sewn as one connected stroke, found from its stitch direction;
// nothing when the stroke is too short or long, no rows are found, or the task is cancelled.
std::optional<std::vector<Stroke>> directionRows(const Stroke& stroke);

// The upper median of a list (element count/2 of the sorted copy); the list must not be empty.
double upperMedian(std::vector<double> values);
// The element min(count − 1, trunc(count × fraction)) of the sorted copy; the list must not be empty.
double percentile(std::vector<double> values, double fraction);

std::optional<double> regularStep(const std::vector<double>& steps);
std::optional<double> steadyStep(const std::vector<double>& steps);
double maxTurnDegrees(const std::vector<FPoint>& points);
double zigzagRatio(const std::vector<FPoint>& points);
std::vector<double> differences(const std::vector<double>& values);
std::vector<double> stepLengths(const std::vector<FPoint>& points);
std::vector<double> pairDistances(const std::vector<FPoint>& a, const std::vector<FPoint>& b);
std::vector<double> centerDifferences(const std::vector<Row>& rows);
std::vector<Row> sortedByCenter(std::vector<Row> rows);
std::vector<Row> sortedByLow(std::vector<Row> rows);
// Frame points (along, across) back in design coordinates: origin + a·(cos, sin) + c·(−sin, cos).
std::vector<FPoint> framePoints(const std::vector<FPoint>& frame, const FPoint& origin, double cos, double sin);

} // namespace qm::recovery
