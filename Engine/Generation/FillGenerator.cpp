/*
 * Builds the stitches of one fill, mostly by cutting its area into level rows in a turned copy of
 * its rings. generateFillStitches checks the input, then appends the chosen underlay passes and
 * the cover to one local block, so a failure returns nothing. generateRowFill handles the row
 * passes: RotatedRings turns the rings, RowSpanner finds where each row lies inside the outline
 * and outside the holes, and the spans are all gathered and ordered before any is sewn. RowSpanner
 * needs chargeRows before spans, because chargeRows sets the work count that spans adds to.
 */
#include "Engine/Generation/FillGenerator.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "Engine/Generation/ContourFill.h"
#include "Engine/Generation/CrossStitchFill.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"
#include "Engine/Generation/PhotoCoverageFill.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Geometry/PolygonGeometry.h"

namespace qm {

namespace {

const char* const kSpacingLimitMessage = "Spacing would exceed the generation limit";

// The shortest stitch inside a row: 0.2 mm, the quality check's shortest, plus what rounding
// both ends to the machine's tenth of a millimetre can take off.
constexpr double kShortestRowStitchMM = 0.3;

// Default stitch lengths of the underlay passes.
constexpr double kEdgeRunStitchLength = 3.0;
constexpr double kCenterRunStitchLength = 3.0;
constexpr double kZigzagStitchLength = 6.0;
constexpr double kTatamiStitchLength = 3.0;

// Must run before any pass: the scanline code joins the last point to the first whatever the
// closed flag says, so an open outline would otherwise be filled as if it were closed.
void checkFillRings(const std::vector<Polyline>& rings)
{
    for (const auto& ring : rings) {
        validateStitchableGeometry(ring.points);
        if (!ring.closed || ring.points.size() < 3)
            throw GenerationError::invalidParameter("Fill outlines must be closed polygons with at least three points");
    }
}

// The edge-run underlay: closed runs along the area's rings shrunk by the inset.
void appendEdgeRun(const FillObject& fill, double insetMM, double stitchLengthMM, StitchBlock& block)
{
    const auto rings = PolygonGeometry::rings(fill.outline, fill.holes);
    // NaN and infinity are refused along with insets beyond 1000 mm, before the value reaches the
    // polygon offset.
    if (!std::isfinite(insetMM) || std::fabs(insetMM) > 1000)
        throw PolygonGeometry::Failure(PolygonGeometry::Failure::Case::invalidInput);
    // The negative offset shrinks the area, so the outline moves in and the hole edges move out
    // into the fill. A narrow neck can split the area into several regions, and an inset wider
    // than the shape leaves none, in which case nothing is sewn.
    const auto regions = PolygonGeometry::execute(PolygonGeometry::Operation::offset, rings, {}, -insetMM,
                                                  PolygonGeometry::Join::round, PolygonGeometry::Winding::evenOdd);
    // From one ring to the next the needle sews inside the fill (under the rows to come)
    // rather than jumping.
    std::vector<Polyline> fillRings{fill.outline};
    fillRings.insert(fillRings.end(), fill.holes.begin(), fill.holes.end());
    // Built from the full rings, not the shrunk ones, so the whole fill is open to travel. At
    // angle 0 the frame's coordinates equal the fill's own, and the points need no turning.
    const detail::RotatedRings frame(fillRings, 0);
    std::vector<FPoint> points;
    auto appendRing = [&](const Polyline& ring) {
        points = ring.points;
        if (points.empty())
            return;
        validateStitchableGeometry(points);
        // Repeats the first point so that the run sews the closing edge too; the emptiness test
        // above must come first, as front() needs a point.
        points.push_back(points.front());
        detail::appendRunInFill(frame, points, stitchLengthMM, block);
    };
    for (const auto& region : regions) {
        appendRing(region.outline);
        for (const auto& hole : region.holes)
            appendRing(hole);
    }
}

} // namespace

// Pairs the sorted crossings: with crossings at 0, 4, 6 and 10 the spans are 0–4 and 6–10, and 4–6
// is outside. No crossings give no spans.
std::vector<FillSpan> scanlineSpans(const std::vector<FPoint>& ring, double y)
{
    std::vector<double> crossings;
    detail::scanlineCrossings(ring, y, crossings);
    std::vector<FillSpan> spans;
    spans.reserve(crossings.size() / 2);
    for (std::size_t k = 0; k + 1 < crossings.size(); k += 2)
        spans.push_back(FillSpan{crossings[k], crossings[k + 1]});
    return spans;
}

namespace detail {

// Fills the caller's buffer with the sorted x positions where the ring meets the line, clearing it
// first so that one buffer can serve many rows. The edge from the last point back to the first is
// included.
void scanlineCrossings(const std::vector<FPoint>& ring, double y, std::vector<double>& crossings)
{
    crossings.clear();
    const std::size_t n = ring.size();
    for (std::size_t k = 0; k < n; ++k) {
        const FPoint& a = ring[k];
        const FPoint& b = ring[k + 1 == n ? 0 : k + 1];
        // The half-open test counts a vertex shared by a rising and a following rising edge once,
        // not twice. For a square from y = 0 to y = 10, the line y = 0 meets both upright sides
        // and y = 10 meets neither. It also skips level edges, so the division below never has b.y
        // equal to a.y.
        if ((a.y <= y && y < b.y) || (b.y <= y && y < a.y)) {
            const double x = a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y);
            // Sorting needs numbers; a non-finite crossing only comes from bad geometry.
            if (std::isnan(x))
                throw GenerationError::invalidParameter("Non-finite or out-of-range geometry");
            crossings.push_back(x);
        }
    }
    std::sort(crossings.begin(), crossings.end());
    // Both users of the list read it two by two, so an odd count would leave one crossing without
    // a partner and blur what is inside.
    if (crossings.size() % 2 != 0)
        throw GenerationError::invalidParameter("Ambiguous polygon intersections");
}

// Turns every point by minus the angle, so that lines at the fill angle become level and a row is
// just one y. At 90 degrees the point (0, 5) becomes (5, 0). The cosine and sine are kept because
// rowSpanPoints uses them to turn finished points back.
RotatedRings::RotatedRings(const std::vector<Polyline>& rings, double angleDegrees)
{
    const double radians = angleDegrees * std::numbers::pi / 180;
    cosine = std::cos(radians);
    sine = std::sin(radians);
    this->rings.reserve(rings.size());
    extents.reserve(rings.size());
    for (const auto& ring : rings) {
        validateStitchableGeometry(ring.points);
        std::vector<FPoint> rotated;
        rotated.reserve(ring.points.size());
        for (const auto& p : ring.points)
            rotated.push_back(FPoint{p.x * cosine + p.y * sine, -p.x * sine + p.y * cosine});
        totalPoints += static_cast<std::int64_t>(rotated.size());
        // An empty ring still gets a default extent, so that extents and rings keep matching
        // indexes.
        Extent extent;
        if (!rotated.empty()) {
            extent = Extent{rotated.front().x, rotated.front().y, rotated.front().x, rotated.front().y};
            for (const auto& p : rotated) {
                extent.minX = std::min(extent.minX, p.x);
                extent.minY = std::min(extent.minY, p.y);
                extent.maxX = std::max(extent.maxX, p.x);
                extent.maxY = std::max(extent.maxY, p.y);
            }
        }
        extents.push_back(extent);
        this->rings.push_back(std::move(rotated));
    }
}

// Starts from the outline's spans and cuts each hole's intervals out of them in turn, stopping
// early once nothing is left. Taking 40–60 out of 0–100 leaves 0–40 and 60–100; taking out 0–100
// leaves nothing. Overlapping holes work too, since each cut acts on what the earlier ones left.
void RowSpanner::spans(double y, std::vector<FillSpan>& out)
{
    out.clear();
    scanlineCrossings(rings_.rings.front(), y, crossings_);
    for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2)
        out.push_back(FillSpan{crossings_[k], crossings_[k + 1]});
    for (std::size_t r = 1; r < rings_.rings.size() && !out.empty(); ++r) {
        scanlineCrossings(rings_.rings[r], y, crossings_);
        for (std::size_t k = 0; k + 1 < crossings_.size(); k += 2) {
            const double a = crossings_[k];
            const double b = crossings_[k + 1];
            // Each cut walks all current spans, a cost that chargeRows cannot know in advance, so
            // it is charged as it arises.
            addWork(static_cast<std::int64_t>(out.size()));
            cut_.clear();
            for (const auto& span : out) {
                const double c = span.startX;
                const double d = span.endX;
                // Intervals that only touch do not overlap, so the span is kept whole.
                if (b <= c || d <= a) {
                    cut_.push_back(span);
                    continue;
                }
                if (a > c)
                    cut_.push_back(FillSpan{c, a});
                if (b < d)
                    cut_.push_back(FillSpan{b, d});
            }
            out.swap(cut_);
        }
    }
}

// Sets the work count rather than adding to it, so it has to come before the first spans call. The
// limit is tested by division so that the product cannot overflow: with 1000 ring points, up to
// 50000 rows pass.
void RowSpanner::chargeRows(std::int64_t rows)
{
    // Every row scans every ring edge once.
    if (rows > 0 && rings_.totalPoints > 0 && rows > kRowFillWorkBudget / rings_.totalPoints)
        throw GenerationError::invalidParameter(kRowFillTooComplexMessage);
    work_ = rows * rings_.totalPoints;
}

void RowSpanner::addWork(std::int64_t units)
{
    work_ += units;
    if (work_ > kRowFillWorkBudget)
        throw GenerationError::invalidParameter(kRowFillTooComplexMessage);
}

// Lays needle points along one span in the turned frame, then turns them back to the fill's
// coordinates. Both span ends are always included; between them come the points of a grid fixed to
// the frame's x = 0 rather than to the span, so the stagger between rows holds whatever the shape
// of the edge.
void rowSpanPoints(const RotatedRings& frame, double startX, double endX, double y, double phase,
                   double stitchLengthMM, bool reversed, JitterSource* jitter, double jitterAmount,
                   std::vector<FPoint>& points)
{
    const double K = startX;
    const double J = endX;
    const double L = stitchLengthMM;
    if (!std::isfinite(L) || !(L > 0))
        throw GenerationError::invalidParameter(kSpacingLimitMessage);
    const double H = std::ceil((J - K) / L);
    // Written as a negated comparison so that NaN fails as well, and placed before the cast, which
    // is undefined for values too large for the integer.
    if (!(H < static_cast<double>(kGenerationStepLimit)))
        throw GenerationError::invalidParameter(kSpacingLimitMessage);
    const std::int64_t maxJ = std::max<std::int64_t>(static_cast<std::int64_t>(H), 1);

    points.clear();
    points.push_back(FPoint{K, y});
    const double LG = L * phase;
    // F is the first grid position past K. With K = 1, L = 3 and phase 0.5, LG is 1.5, the floor
    // gives -1 and F is 1.5; up to J = 8 the points are 1, 1.5, 4.5, 7.5 and 8.
    const double F = LG + L * (std::floor((K - LG) / L) + 1);
    double lastX = K;
    for (std::int64_t j = 0; j <= maxJ; ++j) {
        const double grid = F + static_cast<double>(j) * L;
        if (!(grid < J))
            break;
        // Drawn before the spacing test, so a dropped point uses up a number too.
        const double r = jitter ? jitter->next() : 0.0;
        const double x = std::clamp(grid + L * jitterAmount * r, K, J);
        // Kept clear of the last point and of the span's end, so that no stitch of the row is
        // shorter than the quality check's shortest however the needle positions round.
        if (x >= lastX + kShortestRowStitchMM && x <= J - kShortestRowStitchMM) {
            // lastX moves only when a point is kept. With K = 1 and L = 3, a grid point at 1.2 is
            // dropped and the next, at 4.2, makes a first stitch of 3.2 mm, slightly over L.
            points.push_back(FPoint{x, y});
            lastX = x;
        }
    }
    points.push_back(FPoint{J, y});
    // Reversed only after the points are placed, so the sewing direction does not change where the
    // needle goes in.
    if (reversed)
        std::reverse(points.begin(), points.end());
    const double c = frame.cosine;
    const double s = frame.sine;
    for (auto& p : points)
        p = FPoint{p.x * c - p.y * s, p.x * s + p.y * c};
}

// The needle's place in the turned frame, with machine tenths of a millimetre divided down to
// millimetres; nothing when the block has no position yet.
std::optional<FPoint> rotatedPosition(const RotatedRings& frame, const StitchBlock& block)
{
    const auto& position = block.lastPosition();
    if (!position)
        return std::nullopt;
    const double x = position->x / 10.0;
    const double y = position->y / 10.0;
    return FPoint{x * frame.cosine + y * frame.sine, -x * frame.sine + y * frame.cosine};
}

// One SplitMix64 step: the state advances by a fixed amount with unsigned wraparound and is then
// mixed, so a given seed always gives the same sequence.
double JitterSource::next()
{
    state += 0x9E3779B97F4A7C15ULL;
    std::uint64_t z = state;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    z ^= z >> 31;
    // The top 53 bits fit a double exactly, giving u from 0 up to but not including 1, and so a
    // result from -1 up to but not including 1.
    const double u = static_cast<double>(z >> 11) * 0x1.0p-53;
    return 2 * u - 1;
}

} // namespace detail

void generateRowFill(const std::vector<Polyline>& rings, const std::vector<double>& phases, std::uint64_t jitterSeed,
                     bool centerRow, double angleDegrees, double spacingMM, double stitchLengthMM,
                     double compensationMM, double compensationPercent, double jitterAmount, StitchBlock& block,
                     bool underlay)
{
    if (rings.empty() || rings.front().points.empty())
        return;
    const detail::RotatedRings frame(rings, angleDegrees);
    const auto& outline = frame.rings.front();
    double P = outline.front().y;
    double R = P;
    for (const auto& p : outline) {
        P = std::min(P, p.y);
        R = std::max(R, p.y);
    }
    // A flat outline has no height to hold rows.
    if (!(P < R))
        return;
    const double S = R - P;
    const std::int64_t count = centerRow ? 1 : segmentStepCount(S, spacingMM);

    detail::RowSpanner spanner(frame);
    spanner.chargeRows(count);

    // An empty phase list stands for one unshifted phase, so the list that rows cycle through
    // always has an entry.
    static const std::vector<double> kNoStagger{0.0};
    const std::vector<double>& grid = phases.empty() ? kNoStagger : phases;
    detail::JitterSource jitter{jitterSeed};
    const double inset = -compensationMM;
    std::vector<FillSpan> spans;
    std::vector<detail::RowSpan> rowSpans;
    for (std::int64_t i = 0; i < count; ++i) {
        // Rows sit in the middle of equal bands, never on the outline's extremes: with S = 10 and
        // four rows they lie 1.25, 3.75, 6.25 and 8.75 above P.
        const double y = centerRow ? (P + R) / 2 : P + S * (static_cast<double>(i) + 0.5) / static_cast<double>(count);
        if (compensationMM < 0 && (y - P < inset || R - y < inset))
            continue;
        spanner.spans(y, spans);
        for (const auto& span : spans) {
            // The percentage is halved between the ends, hence 200: a 20 mm span with 0.2 mm and
            // 10 percent gains 0.2 + 1 = 1.2 mm at each end. A negative value narrows the span
            // instead, and one narrowed past nothing is dropped by the test below.
            const double I = compensationMM + compensationPercent * (span.endX - span.startX) / 200;
            const double K = span.startX - I;
            const double J = span.endX + I;
            // A span shorter than a row's shortest stitch (at a tip of the shape) is dropped:
            // it would sew only that one short stitch.
            if (!(J - K >= kShortestRowStitchMM))
                continue;
            // Keeps the row's own index even when earlier rows were skipped, so the stagger does
            // not shift, and stores the span both with and without compensation.
            rowSpans.push_back(detail::RowSpan{i, y, K, J, span.startX, span.endX});
        }
        // Every span sews a jump and at least one stitch: past this many the block limit
        // fails anyway, so the list of spans stays bounded.
        if (static_cast<std::int64_t>(rowSpans.size()) > kGeneratedRecordLimit / 2)
            throw GenerationError::invalidParameter("Too many generated stitches");
    }

    // Sections of rows sewn serpentine, so that travel never runs back across a hole; the
    // turns and the travel between sections are sewn rather than jumped.
    const auto order = detail::orderRowSpans(frame, rowSpans, detail::rotatedPosition(frame, block), !underlay);
    detail::sewRowSpans(frame, rowSpans, order, grid, stitchLengthMM, jitterSeed != 0 ? &jitter : nullptr,
                        jitterAmount, block, !underlay);
}

// Cross stitch returns before the number and ring checks below, so those cover only the other
// fills.
StitchBlock generateFillStitches(const FillObject& fill, bool includeCover)
{
    const FillParameters& parameters = fill.parameters;
    const Underlay& underlay = parameters.underlay;
    underlay.validateOverrides();

    if (!fill.coverage) {
        if (parameters.crossStitchCellSizeMM) {
            if (includeCover)
                return generateCrossStitch(fill);
            return StitchBlock(fill.base.colorIndex);
        }
    } else if (parameters.crossStitchCellSizeMM || parameters.patternID == FillPattern::contourID) {
        throw GenerationError::invalidParameter(kPhotoCoverageNeedsRowFillMessage);
    }

    const bool numbersValid = std::isfinite(parameters.angle) && std::isfinite(parameters.spacing) &&
                              std::isfinite(parameters.stitchLength) && std::isfinite(parameters.jitterAmount) &&
                              std::isfinite(parameters.pullCompensation) && std::isfinite(underlay.density) &&
                              std::isfinite(underlay.inset) && parameters.spacing > 0 &&
                              parameters.stitchLength > 0 && parameters.jitterAmount >= 0 &&
                              parameters.jitterAmount <= 0.5 && parameters.pullCompensation >= 0 &&
                              underlay.density > 0 && underlay.inset >= 0;
    if (!numbersValid)
        throw GenerationError::invalidParameter("Fill parameters");

    // A missing percentage counts as 0, and the negated range test refuses NaN too.
    const double percentage = parameters.pullCompensationPercent.value_or(0.0);
    if (!(percentage >= 0 && percentage <= 100))
        throw GenerationError::invalidParameter("Fill pull compensation percentage must be 0–100");

    const auto pattern = FillPattern::builtIn(parameters.patternID);
    const bool contour = !pattern && parameters.patternID == FillPattern::contourID;
    if (!pattern && !contour)
        throw GenerationError::invalidParameter("Unknown fill pattern");
    if (contour && (percentage != 0 || parameters.jitterAmount != 0))
        throw GenerationError::invalidParameter(
            "Contour fill does not support span-percentage compensation or stagger jitter");

    std::vector<Polyline> rings;
    rings.reserve(1 + fill.holes.size());
    rings.push_back(fill.outline);
    rings.insert(rings.end(), fill.holes.begin(), fill.holes.end());
    checkFillRings(rings);

    StitchBlock block(fill.base.colorIndex);
    // Every second underlay row is shifted by half a stitch: 1.5 mm for 3 mm stitches.
    static const std::vector<double> kUnderlayPhases{0.0, 0.5};
    if (underlay.kinds.count(UnderlayKind::edgeRun)) {
        const auto settings = underlay.settings(UnderlayKind::edgeRun, kEdgeRunStitchLength);
        appendEdgeRun(fill, settings.insetMM, settings.stitchLengthMM, block);
    }
    // Listed in sewing order. The passes differ only in these values and their settings; tatami
    // rows run across the fill angle.
    const struct {
        UnderlayKind kind;
        double defaultStitchLength;
        bool centerRow;
        double angleOffset;
    } rowPasses[] = {
        {UnderlayKind::centerRun, kCenterRunStitchLength, true, 0},
        {UnderlayKind::zigzag, kZigzagStitchLength, false, 0},
        {UnderlayKind::tatami, kTatamiStitchLength, false, 90},
    };
    for (const auto& pass : rowPasses) {
        if (!underlay.kinds.count(pass.kind))
            continue;
        const auto settings = underlay.settings(pass.kind, pass.defaultStitchLength);
        // The inset goes in as negative compensation, which narrows spans and drops rows near the
        // extremes; seed 0 turns jitter off.
        generateRowFill(rings, kUnderlayPhases, 0, pass.centerRow, parameters.angle + pass.angleOffset,
                        settings.spacingMM, settings.stitchLengthMM, -settings.insetMM, 0, 0, block, true);
    }

    if (includeCover) {
        if (fill.coverage) {
            const StitchBlock cover = generatePhotoCoverageFill(fill, *fill.coverage);
            std::vector<Stitch> records = cover.stitches();
            // The cover starts away from where the underlay ended: the needle travels there
            // by stitches inside the fill (under the cover to come), or is trimmed and tied.
            if (!block.isEmpty() && !records.empty() && records.front().kind == Stitch::Kind::stitch) {
                const detail::RotatedRings frame(rings, 0);
                const Point start = records.front().point;
                if (detail::joinInFill(frame, FPoint{start.x / 10.0, start.y / 10.0}, parameters.stitchLength, block))
                    insertTieIn(records, detail::kFillTrimTie);
                // When the travel already ended with a stitch on the cover's first point, sewing
                // that point again would add a stitch of no length.
                if (block.lastPosition() == start && block.stitches().back().kind == Stitch::Kind::stitch)
                    records.erase(records.begin());
            }
            for (const auto& record : records)
                block.append(record);
        } else if (contour) {
            generateContourFill(fill, block);
        } else {
            // The pattern is set here: an unknown one has already failed, and contour took the
            // branch above.
            generateRowFill(rings, pattern->phases, parameters.jitterSeed, false, parameters.angle, parameters.spacing,
                            parameters.stitchLength, parameters.pullCompensation, percentage, parameters.jitterAmount,
                            block);
        }
    }
    return block;
}

} // namespace qm
