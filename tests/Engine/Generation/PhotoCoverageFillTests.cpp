/*
 * Checks row fills whose density varies over the shape according to a field of cell values.
 * Helpers build such a field and attach it to a fill object. The tests then sew it either through
 * generateFillStitches, which reads the field from the object, or through
 * generatePhotoCoverageFill, which takes the field as an argument of its own. Outlines, pitch and
 * spacing are in millimetres while stitch points come back in tenths, so an edge at 10 mm is read
 * as 100. Refusals are checked by their message, cancellation by the exception type.
 */
#include <gtest/gtest.h>

#include <limits>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Generation/FillGenerator.h"
#include "Engine/Generation/PhotoCoverageFill.h"
#include "tests/Engine/Generation/FillTestSupport.h"

using namespace qm;
using namespace qm::filltest;

namespace {

PhotoCoverageField field(std::int64_t width, std::int64_t height, double pitch, std::vector<double> values,
                         AffineTransformMM transform = {})
{
    PhotoCoverageField f;
    f.width = width;
    f.height = height;
    f.pitchMM = pitch;
    f.values = std::move(values);
    f.transform = transform;
    return f;
}

// One cell covering everything near the origin.
PhotoCoverageField everywhere(double value)
{
    // The 1000 mm cell is shifted by -500 on both axes and so spans -500 to 500 mm; an outline
    // reaching beyond 500 mm is not fully covered.
    AffineTransformMM t;
    t.tx = -500;
    t.ty = -500;
    return field(1, 1, 1000, {value}, t);
}

FillObject photoFill(Polyline outline, PhotoCoverageField coverage, std::vector<Polyline> holes = {})
{
    auto fill = plainFill(std::move(outline), std::move(holes));
    // At 0.5 mm a shape 10 mm high holds 20 rows, which the row counts below rely on.
    fill.parameters.spacing = 0.5;
    fill.coverage = std::move(coverage);
    return fill;
}

} // namespace

// A value sets the share of rows kept: of the 20 rows, 1.0 on the left keeps all and 0.25 on the
// right keeps 5.
TEST(PhotoCoverage, RowDensityFollowsTheValues)
{
    // Left half full coverage, right half a quarter.
    const auto fill = photoFill(rectangle(0, 0, 20, 10), field(2, 1, 10, {1.0, 0.25}));
    const auto block = generateFillStitches(fill);
    // The rows sewn (the turns between them left out), by height on each side.
    const auto rows = filltest::rows(block, fill);
    // Sets of heights count a row once however many stitches it has. Points at x = 100 lie on the
    // border between the two cells and belong to neither side, so they are skipped.
    std::set<int> leftRows;
    std::set<int> rightRows;
    for (const auto& row : rows)
        for (const auto& p : row)
            if (p.x != 100)
                (p.x < 100 ? leftRows : rightRows).insert(p.y);
    EXPECT_EQ(leftRows.size(), 20u);
    EXPECT_EQ(rightRows.size(), 5u);
    // Where both halves are sewn the row is one run across.
    ASSERT_EQ(rows.size(), 20u);
    // Rows run in either direction, hence the min and max of the two ends. A row also sewn on the
    // right must reach 200; one sewn on the left alone must stop at the cell border, 100.
    for (const auto& run : rows) {
        EXPECT_EQ(std::min(run.front().x, run.back().x), 0);
        EXPECT_EQ(std::max(run.front().x, run.back().x), rightRows.count(run.front().y) ? 200 : 100);
    }
}

TEST(PhotoCoverage, FullCoverageEqualsThePlainRowFill)
{
    const Polyline triangle{{{0, 0}, {30, 2}, {12, 25}}, true};
    const std::vector<Polyline> holes{Polyline{{{10, 6}, {16, 7}, {13, 12}}, true}};
    auto photo = photoFill(triangle, everywhere(1.0), holes);
    photo.parameters.angle = 30;
    // The copy differs from the photo fill in the missing field alone, so a mismatch below can
    // come only from how coverage is handled.
    auto plain = photo;
    plain.coverage.reset();
    EXPECT_EQ(generatePhotoCoverageFill(photo, *photo.coverage), generateFillStitches(plain));
    // No coverage anywhere sews nothing.
    EXPECT_TRUE(generatePhotoCoverageFill(photo, everywhere(0.0)).isEmpty());
    // Values outside 0...1 are clamped.
    EXPECT_EQ(generatePhotoCoverageFill(photo, everywhere(7.0)), generateFillStitches(plain));
}

TEST(PhotoCoverage, FieldTransformPlacesTheTones)
{
    // The 10 mm cell moves from 0-10 mm to 10-20 mm, so the left half of the outline has no
    // coverage and the sewn bounds run from 100 to 200.
    AffineTransformMM t;
    t.tx = 10;
    const auto fill = photoFill(rectangle(0, 0, 20, 10), field(1, 1, 10, {1.0}, t));
    const auto block = generatePhotoCoverageFill(fill, *fill.coverage);
    ASSERT_GT(block.stitchCount(), 0);
    EXPECT_EQ(block.sewnBounds().minX, 100);
    EXPECT_EQ(block.sewnBounds().maxX, 200);
}

TEST(PhotoCoverage, RefusesContourAndCrossStitchInBothPlaces)
{
    auto contour = photoFill(square(0, 10), everywhere(1));
    contour.parameters.patternID = "contour-echo";
    auto cross = photoFill(square(0, 10), everywhere(1));
    cross.parameters.crossStitchCellSizeMM = 2;
    for (const auto* fill : {&contour, &cross}) {
        EXPECT_EQ(failureText([&] { generateFillStitches(*fill); }), kPhotoCoverageNeedsRowFillMessage);
        // With false as second argument the cover is left out and the underlay alone is asked for;
        // the combination is refused all the same.
        EXPECT_EQ(failureText([&] { generateFillStitches(*fill, false); }), kPhotoCoverageNeedsRowFillMessage);
        EXPECT_EQ(failureText([&] { generatePhotoCoverageFill(*fill, *fill->coverage); }),
                  kPhotoCoverageNeedsRowFillMessage);
    }
    // The checks above compare with the constant and would pass whatever it said; this one pins
    // the wording itself.
    EXPECT_EQ(std::string(kPhotoCoverageNeedsRowFillMessage),
              "Continuous photo coverage needs a row fill. Convert to ordinary fill before choosing contour or "
              "cross-stitch.");
}

TEST(PhotoCoverage, SamplingLimit)
{
    const std::string message =
        "Continuous photo coverage exceeds the sampling limit. Increase spacing or reduce the design size.";
    // Measured in steps of the 0.01 mm spacing, the square is 10,000 by 10,000, far over the cell
    // limit. The 1100 mm strip is 110,000 by 2, few cells but too long a side, and the 900 mm
    // strip is 90,000 by 2, within both limits.
    const struct {
        const char* name;
        Polyline outline;
        double spacing;
        std::string expected;
    } cases[] = {
        {"4,000,000 cells", square(0, 100), 0.01, message},
        {"100,000 on a side", rectangle(0, 0, 1100, 0.02), 0.01, message},
        {"within both", rectangle(0, 0, 900, 0.02), 0.01, ""},
    };
    for (const auto& c : cases) {
        // Zero coverage leaves nothing to sew, yet the first two cases must still be refused: the
        // limit depends on the extent and spacing, not on the stitches that result.
        auto fill = photoFill(c.outline, everywhere(0));
        fill.parameters.spacing = c.spacing;
        EXPECT_EQ(failureText([&] { generatePhotoCoverageFill(fill, *fill.coverage); }), c.expected) << c.name;
    }
}

TEST(PhotoCoverage, DamagedFieldsAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    AffineTransformMM singular;
    singular.a = 0;
    singular.d = 0;
    // The negative case has both sides at -1, so their product, 1, matches its single value;
    // comparing the number of values with width times height would not catch it.
    const struct {
        const char* name;
        PhotoCoverageField field;
    } cases[] = {
        {"too few values", field(2, 2, 1, {1, 1, 1})},
        {"too many values", field(1, 1, 1, {1, 1})},
        {"negative width", field(-1, -1, 1, {1})},
        {"zero pitch", field(1, 1, 0, {1})},
        {"NaN pitch", field(1, 1, nan, {1})},
        {"NaN value", field(1, 1, 1, {nan})},
        {"singular transform", field(1, 1, 1, {1}, singular)},
    };
    for (const auto& c : cases) {
        const auto fill = photoFill(square(0, 10), c.field);
        EXPECT_EQ(failureText([&] { generateFillStitches(fill); }), kPhotoCoverageFieldInvalidMessage) << c.name;
    }
    // An empty field is whole but covers nothing.
    EXPECT_TRUE(generatePhotoCoverageFill(photoFill(square(0, 10), field(0, 0, 1, {})), field(0, 0, 1, {})).isEmpty());
}

TEST(PhotoCoverage, OutlineWithoutExtentGivesAnEmptyBlock)
{
    const auto fill = photoFill(Polyline{{{0, 0}, {10, 0}, {5, 0}}, true}, everywhere(1));
    const auto block = generatePhotoCoverageFill(fill, *fill.coverage);
    EXPECT_TRUE(block.isEmpty());
    EXPECT_EQ(block.colorIndex, 3);
}

TEST(PhotoCoverage, CoverFollowsTheUnderlayBySewnTravel)
{
    // The cover starts away from where the underlay ends: the needle sews its way there
    // inside the fill (under the cover to come) and the cover goes on from that stitch; the
    // fill holds no jump.
    auto fill = photoFill(square(0, 10), everywhere(1));
    fill.parameters.underlay = Underlay({UnderlayKind::zigzag}, 2, 0.5);
    const auto underlay = generateFillStitches(fill, false);
    const auto full = generateFillStitches(fill);
    const auto cover = generatePhotoCoverageFill(fill, *fill.coverage);
    const auto& records = full.stitches();
    // The full block is the underlay's n records, the travel, then the cover without its first
    // record. With n = 50 and m = 80 it needs at least 130 records: 50, one travel stitch and the
    // last 79.
    const std::size_t n = underlay.stitches().size();
    const std::size_t m = cover.stitches().size();
    ASSERT_GT(records.size(), n + m - 1);
    EXPECT_TRUE(std::equal(underlay.stitches().begin(), underlay.stitches().end(), records.begin()));
    EXPECT_TRUE(std::equal(cover.stitches().begin() + 1, cover.stitches().end(), records.end() - (m - 1)));
    for (std::size_t k = n; k < records.size() - (m - 1); ++k)
        EXPECT_EQ(records[k].kind, Stitch::Kind::stitch) << k;
    // The last travel stitch lands on the cover's first point and stands in for that record. Just
    // the point is compared, since the loop above has already required the kind to be a stitch.
    EXPECT_EQ(records[records.size() - m].point, cover.stitches().front().point);
    EXPECT_EQ(full.jumpCount(), 0);
}

TEST(PhotoCoverage, StopsWhenCancelled)
{
    const auto fill = photoFill(square(0, 10), everywhere(1));
    std::stop_source source;
    source.request_stop();
    // The generator takes no token as an argument; the scope supplies it for as long as it lives,
    // so it must be open before the call.
    CancellationScope scope(source.get_token());
    EXPECT_THROW(generatePhotoCoverageFill(fill, *fill.coverage), CancellationError);
}
