#include "Engine/Generation/PhotoCoverageFill.h"

#include <algorithm>
#include <cmath>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/FillPattern.h"
#include "Engine/Generation/FillRows.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/GenerationOperations.h"

namespace qm {

namespace {

constexpr double kMaximumCellsPerSide = 100000;
constexpr double kMaximumCells = 4000000;
const char* const kSamplingLimitMessage =
    "Continuous photo coverage exceeds the sampling limit. Increase spacing or reduce the design size.";

// Looks coverage up at design points: the inverse of the field's transform takes a point
// to field coordinates, whose cell (column, row) at the field's pitch holds the value,
// row by row. Outside the field the coverage is 0; values are clamped to 0...1.
class CoverageSampler {
public:
    explicit CoverageSampler(const PhotoCoverageField& field) : field_(field)
    {
        const auto& t = field.transform;
        const double values[] = {t.a, t.b, t.c, t.d, t.tx, t.ty, field.pitchMM};
        bool valid = field.width >= 0 && field.height >= 0 && std::isfinite(field.pitchMM) && field.pitchMM > 0;
        for (double v : values)
            valid = valid && std::isfinite(v);
        // width × height must equal the number of values, without overflowing.
        const auto count = static_cast<std::uint64_t>(field.values.size());
        valid = valid && (field.width == 0 ? count == 0
                                           : static_cast<std::uint64_t>(field.height) ==
                                                     count / static_cast<std::uint64_t>(field.width) &&
                                                 count % static_cast<std::uint64_t>(field.width) == 0);
        for (double v : field.values)
            valid = valid && std::isfinite(v);
        const double determinant = t.a * t.d - t.b * t.c;
        valid = valid && std::isfinite(determinant) && determinant != 0;
        if (valid) {
            ia_ = t.d / determinant;
            ib_ = -t.b / determinant;
            ic_ = -t.c / determinant;
            id_ = t.a / determinant;
            valid = std::isfinite(ia_) && std::isfinite(ib_) && std::isfinite(ic_) && std::isfinite(id_);
        }
        if (!valid)
            throw GenerationError::invalidParameter(kPhotoCoverageFieldInvalidMessage);
    }

    double at(double x, double y) const
    {
        const auto& t = field_.transform;
        const double dx = x - t.tx;
        const double dy = y - t.ty;
        const double u = (ia_ * dx + ic_ * dy) / field_.pitchMM;
        const double v = (ib_ * dx + id_ * dy) / field_.pitchMM;
        if (!(u >= 0 && v >= 0 && u < static_cast<double>(field_.width) && v < static_cast<double>(field_.height)))
            return 0;
        const auto column = std::min(static_cast<std::int64_t>(u), field_.width - 1);
        const auto row = std::min(static_cast<std::int64_t>(v), field_.height - 1);
        return std::clamp(field_.values[static_cast<std::size_t>(row * field_.width + column)], 0.0, 1.0);
    }

private:
    const PhotoCoverageField& field_;
    // Linear part of the inverse transform: (x, y) ↦ (ia·x + ic·y, ib·x + id·y).
    double ia_ = 1, ib_ = 0, ic_ = 0, id_ = 1;
};

// Number of sampling cells over an extent, at least 1; a value above the limit when the
// extent or pitch makes the count unbounded.
double cellCount(double extent, double pitch)
{
    const double n = std::ceil(extent / pitch);
    if (!std::isfinite(n))
        return kMaximumCellsPerSide + 1;
    return std::max(n, 1.0);
}

} // namespace

StitchBlock generatePhotoCoverageFill(const FillObject& fill, const PhotoCoverageField& coverage)
{
    const FillParameters& parameters = fill.parameters;
    if (parameters.crossStitchCellSizeMM || parameters.patternID == FillPattern::contourID)
        throw GenerationError::invalidParameter(kPhotoCoverageNeedsRowFillMessage);
    if (!std::isfinite(parameters.angle) || !std::isfinite(parameters.spacing) ||
        !std::isfinite(parameters.stitchLength) || !(parameters.spacing > 0) || !(parameters.stitchLength > 0))
        throw GenerationError::invalidParameter("Fill parameters");

    std::vector<Polyline> rings{fill.outline};
    rings.insert(rings.end(), fill.holes.begin(), fill.holes.end());
    for (const auto& ring : rings) {
        validateStitchableGeometry(ring.points);
        if (!ring.closed || ring.points.size() < 3)
            throw GenerationError::invalidParameter("Fill outlines must be closed polygons with at least three points");
    }
    const CoverageSampler sampler(coverage);

    StitchBlock block(fill.base.colorIndex);
    const detail::RotatedRings frame(rings, parameters.angle);
    const auto& outline = frame.rings.front();
    double minX = outline.front().x, maxX = minX, P = outline.front().y, R = P;
    for (const auto& p : outline) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        P = std::min(P, p.y);
        R = std::max(R, p.y);
    }
    if (!(P < R) || !(minX < maxX))
        return block;

    // The sampling grid: candidate rows every `spacing` (full coverage sews all of them),
    // and columns of the same pitch along the rows.
    const double S = R - P;
    const double W = maxX - minX;
    const double rowsD = cellCount(S, parameters.spacing);
    const double columnsD = cellCount(W, parameters.spacing);
    if (rowsD > kMaximumCellsPerSide || columnsD > kMaximumCellsPerSide || rowsD * columnsD > kMaximumCells)
        throw GenerationError::invalidParameter(kSamplingLimitMessage);
    const auto rows = static_cast<std::int64_t>(rowsD);
    const auto columns = static_cast<std::size_t>(columnsD);
    const double cellWidth = W / columnsD;

    detail::RowSpanner spanner(frame);
    spanner.chargeRows(rows);

    // Each column accumulates its coverage row by row and sews a row whenever a whole row's
    // worth has built up; starting at one half spreads the sewn rows evenly.
    std::vector<double> accumulated(columns, 0.5);
    std::vector<char> sewn(columns, 0);
    std::vector<FillSpan> spans;
    std::vector<detail::RowSpan> runs;
    const double c = frame.cosine;
    const double s = frame.sine;
    for (std::int64_t i = 0; i < rows; ++i) {
        checkCancellation();
        const double y = P + S * (static_cast<double>(i) + 0.5) / rowsD;
        for (std::size_t j = 0; j < columns; ++j) {
            const double x = minX + cellWidth * (static_cast<double>(j) + 0.5);
            accumulated[j] += sampler.at(x * c - y * s, x * s + y * c);
            sewn[j] = accumulated[j] >= 1 - 1e-9;
            if (sewn[j])
                accumulated[j] -= 1;
        }
        spanner.spans(y, spans);
        // Within every span, each run of sewn columns becomes one run of stitches.
        for (const auto& span : spans) {
            const double first = std::floor((span.startX - minX) / cellWidth);
            std::size_t j = static_cast<std::size_t>(std::clamp(first, 0.0, columnsD - 1));
            while (j < columns) {
                const double cellStart = minX + cellWidth * static_cast<double>(j);
                if (!(cellStart < span.endX))
                    break;
                if (!sewn[j]) {
                    ++j;
                    continue;
                }
                std::size_t end = j;
                while (end + 1 < columns && sewn[end + 1] && minX + cellWidth * static_cast<double>(end + 1) < span.endX)
                    ++end;
                const double K = std::max(span.startX, cellStart);
                const double J = std::min(span.endX, end + 1 == columns ? maxX : minX + cellWidth * static_cast<double>(end + 1));
                if (K < J)
                    runs.push_back(detail::RowSpan{i, y, K, J, K, J});
                j = end + 1;
            }
        }
        // Every run sews a jump and at least one stitch: past this many the block limit
        // fails anyway, so the list of runs stays bounded.
        if (static_cast<std::int64_t>(runs.size()) > kGeneratedRecordLimit / 2)
            throw GenerationError::invalidParameter("Too many generated stitches");
    }

    // Sewn in sections like the row fill, so that travel does not cross holes or gaps, and
    // with the turns and travel sewn as the row fill sews them.
    static const std::vector<double> phases{0.0, 0.5};
    const auto order = detail::orderRowSpans(frame, runs, detail::rotatedPosition(frame, block));
    detail::sewRowSpans(frame, runs, order, phases, parameters.stitchLength, nullptr, 0, block);
    return block;
}

} // namespace qm
