#pragma once

// Row-fill building blocks shared by the row fill and the photo coverage fill: rings
// rotated so that rows are horizontal, the inside spans of one row with holes cut out
// under a work budget, and the stitches of one span.

#include <cstdint>
#include <optional>
#include <vector>

#include "Engine/Generation/FillGenerator.h"
#include "Engine/Geometry/FPoint.h"
#include "Engine/Geometry/Polyline.h"
#include "Engine/Model/TiePolicy.h"

namespace qm {

class StitchBlock;

namespace detail {

// The sorted crossings of the closed ring with the line at height y; fails with
// "Ambiguous polygon intersections" on an odd count.
void scanlineCrossings(const std::vector<FPoint>& ring, double y, std::vector<double>& crossings);

// Every ring point rotated by minus the angle: (x cos a + y sin a, -x sin a + y cos a).
// Each ring must pass the geometry guard.
struct RotatedRings {
    RotatedRings(const std::vector<Polyline>& rings, double angleDegrees);

    std::vector<std::vector<FPoint>> rings;
    // Each ring's extent, so that checks can pass over rings a point or jump cannot meet.
    struct Extent {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
    };
    std::vector<Extent> extents;
    double cosine = 1;
    double sine = 0;
    std::int64_t totalPoints = 0;
};

// The inside spans of rows of the rotated rings: the outline's spans less every hole's,
// counted against kRowFillWorkBudget.
class RowSpanner {
public:
    explicit RowSpanner(const RotatedRings& rings) : rings_(rings) {}

    // Charges the ring scans of `rows` rows up front; fails when they alone exceed the budget.
    void chargeRows(std::int64_t rows);
    // The spans of the row at height y, left to right. The rings must not be empty.
    void spans(double y, std::vector<FillSpan>& out);

private:
    void addWork(std::int64_t units);

    const RotatedRings& rings_;
    std::vector<double> crossings_;
    std::vector<FillSpan> cut_;
    std::int64_t work_ = 0;
};

// SplitMix64; each value in [-1, 1).
struct JitterSource {
    std::uint64_t state = 0;
    double next();
};

// The points of one span (startX, endX) of the row at height y in the rotated frame: the ends
// plus the interior positions of the stitch grid offset by `phase` stitch lengths (each moved
// by the jitter when a source is given), reversed when asked, rotated back.
void rowSpanPoints(const RotatedRings& frame, double startX, double endX, double y, double phase,
                   double stitchLengthMM, bool reversed, JitterSource* jitter, double jitterAmount,
                   std::vector<FPoint>& points);

// The block's last needle position in the rotated frame, in millimetres; nothing before
// the first needle record.
std::optional<FPoint> rotatedPosition(const RotatedRings& frame, const StitchBlock& block);

// One span of a row fill as it will be sewn: its row, the row's height and the span's
// widened ends K and J in the rotated frame, plus the scanned extent used to link rows.
struct RowSpan {
    std::int64_t row = 0;
    double y = 0;
    double startX = 0;
    double endX = 0;
    double scanStartX = 0;
    double scanEndX = 0;
};

// One span in sewing order: reversed spans run from endX to startX. `travel` holds the
// points (rotated frame) the needle jumps through before the span, when a straight jump to
// its start would leave the fill.
struct OrderedSpan {
    std::size_t index = 0;
    bool reversed = false;
    std::vector<FPoint> travel;
};

// The sewing order of the spans of a row fill (given row by row, left to right). Spans are
// grouped into sections, runs of consecutive rows in which each span overlaps exactly one
// span of the next row and that one overlaps only it. Each section is sewn serpentine; the
// first starts where the plain row order starts, and each next one is the unsewn section
// whose end is nearest among those reached by a jump that stays inside the fill (so travel
// does not cross a hole or leave a concave outline). When none is, the needle travels through
// the sections already sewn to the unsewn section fewest sections away (along rows and across
// the overlaps of neighbouring rows, shortened where straight jumps stay inside); only when no
// section touching the sewn ones is left does it jump to the nearest of all. `from` is where
// the needle stands before the fill (rotated frame), when an earlier pass sewed there: the
// travel from it to the first span stays inside the fill too. With `offSewnRows` (a cover),
// the nearest section end that travel reaches without lying on rows already sewn (straight,
// across to its row and along it, or along the edge) comes first.
std::vector<OrderedSpan> orderRowSpans(const RotatedRings& frame, const std::vector<RowSpan>& spans,
                                       const std::optional<FPoint>& from = std::nullopt, bool offSewnRows = false);

// Where the needle passes between two points of the rotated frame on or inside the fill so
// that no jump crosses a hole or leaves the outline: nothing when the straight jump stays
// inside (or is short), else corners along the edge of the hole or outline that the jump
// would cross, leaving out those a straight jump inside the fill can skip. Ring edges the
// checks visit are counted in `work`; past the budget nothing more is checked.
std::vector<FPoint> travelAlongEdges(const RotatedRings& frame, const FPoint& from, const FPoint& to,
                                     std::int64_t& work);

// Sews the spans of a row fill in `order` as one thread. The turn from one row to the next
// and the travel from one section to another are stitches: along the edge of the outline or
// hole both ends lie on when that way is not much longer, else through the span's travel
// points inside the fill (around holes and concave corners). Where no such way stays on the
// fill, the thread is tied off, trimmed, and tied in where the span starts. With
// `offSewnRows`, a way that would lie on top of rows already sewn for more than half a
// millimetre gives way to one across to the landing row and along it (covered by that row)
// or along the edge, where one of them keeps off the sewn rows. Row i takes
// phases[i % count]; `jitter` moves the interior needle positions as in rowSpanPoints.
void sewRowSpans(const RotatedRings& frame, const std::vector<RowSpan>& spans, const std::vector<OrderedSpan>& order,
                 const std::vector<double>& phases, double stitchLengthMM, JitterSource* jitter,
                 double jitterAmount, StitchBlock& block, bool offSewnRows = true);

// The tie each trim inside a fill is locked with, whatever the design's tie policy.
inline constexpr TiePolicy kFillTrimTie = TiePolicy::lockStitch;

// Takes the needle to `to` (machine frame, millimetres) by travel stitches on the fill
// (`frame` at angle 0), ending with a stitch there; where no way reaches it, ties off,
// trims and jumps there instead and returns true (the caller ties in).
bool joinInFill(const RotatedRings& frame, const FPoint& to, double stitchLengthMM, StitchBlock& block);

// Appends the run through `points` (machine frame, millimetres) joined to where the needle
// stands: by travel stitches on the fill (`frame` at angle 0) when a way reaches its start,
// else tied off, trimmed and tied in there. Without a needle position the run simply starts.
void appendRunInFill(const RotatedRings& frame, const std::vector<FPoint>& points, double stitchLengthMM,
                     StitchBlock& block);

} // namespace detail

} // namespace qm
