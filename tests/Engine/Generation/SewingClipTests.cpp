/*
 * Checks SewingClip, an area made of closed rings plus excluded edges, and cutToSewingClip, which
 * cuts a stitch block to that area. The cut walks the records in order, splits segments where they
 * cross a ring, and joins the remaining pieces with a jump or with a tied trim, depending on how
 * far apart they are. The tables give input and expected records side by side; further tests cover
 * input limits, the work limit and cancellation. The rest deals with the clip as a value: bounds,
 * intersection, transformation and JSON. Clips are in millimetres and stitch records in tenths of
 * a millimetre, so the square 0..10 spans records 0..100.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stop_token>
#include <string>
#include <vector>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/SewingClipCutting.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Geometry/AffineTransformMM.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Stitches/StitchBlock.h"

using namespace qm;

namespace {

Stitch s(int x, int y)
{
    return Stitch::stitchTo({x, y});
}

Stitch j(int x, int y)
{
    return Stitch::jumpTo({x, y});
}

Polyline square(double min, double max)
{
    return Polyline{{{min, min}, {max, min}, {max, max}, {min, max}}, true};
}

// Two points and open is the form an excluded edge must have; Limits shows other point counts
// being refused.
Polyline edge(FPoint a, FPoint b)
{
    return Polyline{{a, b}, false};
}

// The clip of the square 0..10 mm.
SewingClip unitClip(std::vector<Polyline> excluded = {})
{
    return SewingClip({square(0, 10)}, std::move(excluded));
}

// Returns the message of a GenerationError, or empty text when the cut succeeds. Polygon and
// cancellation errors are not caught here and reach the caller.
std::string failureText(const SewingClip& clip, const StitchBlock& block)
{
    try {
        cutToSewingClip(block, clip);
    } catch (const GenerationError& e) {
        return e.message();
    }
    return {};
}

} // namespace

TEST(SewingClip, ClipsRecordWalk)
{
    // Each piece inside starts with a jump to its first point and a stitch on that same point. In
    // the first case the thread enters at x = 0 and leaves at x = 100, which gives j(0, 50), s(0,
    // 50), s(100, 50). A gap of up to 20 units (2 mm) between exit and return is jumped, while 21
    // units are trimmed, with a tie 10 units back along the thread on both sides. A trim, stop or
    // colour change from the input is copied without a tie before it.
    const struct {
        const char* name;
        std::vector<Stitch> input;
        std::vector<Stitch> expected;
    } cases[] = {
        {"segment crossing the square", {s(-50, 50), s(150, 50)}, {j(0, 50), s(0, 50), s(100, 50)}},
        {"inside stitches copied one by one",
         {s(20, 20), s(50, 20), s(80, 20), s(80, 50)},
         {j(20, 20), s(20, 20), s(50, 20), s(80, 20), s(80, 50)}},
        {"leave and come back far away",
         {s(20, 50), s(50, 50), s(150, 50), s(150, 80), s(50, 80)},
         // The cut thread is tied before the trim and where it lands.
         {j(20, 50), s(20, 50), s(50, 50), s(100, 50), s(90, 50), s(100, 50), Stitch::trim, j(100, 80), s(100, 80),
          s(90, 80), s(100, 80), s(50, 80)}},
        {"leave and come back near: one jump, no trim",
         {s(20, 50), s(50, 50), s(150, 50), s(150, 54), s(50, 54)},
         {j(20, 50), s(20, 50), s(50, 50), s(100, 50), j(100, 54), s(100, 54), s(50, 54)}},
        {"come back 2 mm away: no trim",
         {s(20, 50), s(150, 50), s(150, 70), s(50, 70)},
         {j(20, 50), s(20, 50), s(100, 50), j(100, 70), s(100, 70), s(50, 70)}},
        {"come back 2.1 mm away: trim",
         {s(20, 50), s(150, 50), s(150, 71), s(50, 71)},
         {j(20, 50), s(20, 50), s(100, 50), s(90, 50), s(100, 50), Stitch::trim, j(100, 71), s(100, 71), s(90, 71),
          s(100, 71), s(50, 71)}},
        {"no second trim after a trim",
         {s(20, 50), s(150, 50), Stitch::trim, s(50, 50)},
         {j(20, 50), s(20, 50), s(100, 50), Stitch::trim, j(100, 50), s(100, 50), s(50, 50)}},
        {"jump run moves the start",
         {s(20, 50), j(80, 80), j(30, 30), s(30, 40)},
         {j(20, 50), s(20, 50), j(30, 30), s(30, 30), s(30, 40)}},
        {"trailing jumps end the walk", {s(20, 50), s(30, 50), j(80, 80), j(90, 90)},
         {j(20, 50), s(20, 50), s(30, 50)}},
        {"end kept after stitches", {s(20, 50), s(30, 50), Stitch::end}, {j(20, 50), s(20, 50), s(30, 50), Stitch::end}},
        {"colour change and stop copied",
         {s(20, 50), Stitch::colorChange, s(30, 50), Stitch::stop, s(40, 50)},
         {j(20, 50), s(20, 50), Stitch::colorChange, Stitch::trim, j(20, 50), s(20, 50), s(30, 50), s(20, 50),
          s(30, 50), Stitch::stop, Stitch::trim, j(30, 50), s(30, 50), s(40, 50), s(30, 50), s(40, 50)}},
        {"segment through a corner region", {s(-50, 50), s(50, -50)}, {}},
        {"stitch on a ring edge is inside", {s(0, 50)}, {j(0, 50), s(0, 50)}},
        {"entirely outside", {s(-10, -10), s(-20, -20), Stitch::end}, {}},
        {"empty block", {}, {}},
    };
    // In "jump run moves the start" the gap from (20, 50) to (30, 30) is about 22 units, yet no
    // trim appears: that jump was in the input, and the 2 mm rule applies to thread cut at the
    // boundary. A segment that merely touches the corner (0, 0) yields nothing, and an end record
    // is dropped when no stitch survives.
    const SewingClip clip = unitClip();
    for (const auto& c : cases) {
        StitchBlock out = cutToSewingClip(StitchBlock(7, c.input), clip);
        // The actual records are printed as JSON, so a failing case can be compared with its table
        // row.
        EXPECT_EQ(out, StitchBlock(7, c.expected)) << c.name << ": " << dumpJson(out.toJson());
    }
}

TEST(SewingClip, TrimsAreTiedWithTheGivenPolicy)
{
    // Leaves at (100, 50) and returns at (100, 80), a 3 mm gap, so a trim is due under every
    // policy.
    const std::vector<Stitch> input{s(20, 50), s(50, 50), s(150, 50), s(150, 80), s(50, 80)};
    // The lock steps back 6 units, returns, steps back 3 and returns: 100, 94, 100, 97, 100. With
    // manual the trim stays and just the tie stitches go.
    const struct {
        const char* name;
        TiePolicy ties;
        std::vector<Stitch> expected;
    } cases[] = {
        {"compact lock", TiePolicy::lockStitch,
         {j(20, 50), s(20, 50), s(50, 50), s(100, 50), s(94, 50), s(100, 50), s(97, 50), s(100, 50), Stitch::trim,
          j(100, 80), s(100, 80), s(94, 80), s(100, 80), s(97, 80), s(100, 80), s(50, 80)}},
        {"none asked", TiePolicy::manual,
         {j(20, 50), s(20, 50), s(50, 50), s(100, 50), Stitch::trim, j(100, 80), s(100, 80), s(50, 80)}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cutToSewingClip(StitchBlock(7, input), unitClip(), c.ties), StitchBlock(7, c.expected)) << c.name;
}

// Rows of a fill from x0 to x1 mm and back, `rows` of them `spacing` mm apart from y0 up.
std::vector<Stitch> rowFill(double x0, double x1, double y0, double spacing, int rows)
{
    std::vector<Stitch> records;
    for (int k = 0; k < rows; ++k) {
        // Rounded instead of cast, because a product such as 1.4 * 10 can fall just below the
        // whole number and would lose a unit.
        const int y = int(std::lround((y0 + k * spacing) * 10));
        // Odd rows run backwards, so each row starts on the side where the previous one ended, one
        // spacing further up.
        const int from = int(std::lround((k % 2 ? x1 : x0) * 10)), to = int(std::lround((k % 2 ? x0 : x1) * 10));
        // Five stitches in four steps. Multiplying before the integer division makes the last one
        // land exactly on the row's end.
        for (int i = 0; i <= 4; ++i)
            records.push_back(s(from + (to - from) * i / 4, y));
    }
    return records;
}

// Where a fill's rows leave the area and come back one row spacing away, the thread jumps
// back without a trim; where it comes back far from where it left (across a hole or a
// notch, or rows far apart) it is trimmed.
TEST(SewingClip, ShortReturnsJumpWithoutTrim)
{
    // A U shape whose notch spans x 3..7 from y = 4 up to the top edge.
    const Polyline u{{{0, 0}, {10, 0}, {10, 10}, {7, 10}, {7, 4}, {3, 4}, {3, 10}, {0, 10}}, true};
    // The first piece always costs one jump. Of 20 rows turning outside on the right, 10 turns
    // leave the square: 10 + 1 = 11 jumps. With both sides outside, all 19 turns do: 20 jumps.
    // Rows 2.5 mm apart exceed the 2 mm limit, so the 3 turns are trimmed. The inner square is a
    // hole that each of the 10 rows crosses. In the U, rows lie at 1.1 + 0.4 * k, and the 12 rows
    // from k = 8 (y = 4.3) on meet the notch.
    const struct {
        const char* name;
        SewingClip clip;
        std::vector<Stitch> input;
        int trims;
        int jumps;
    } cases[] = {
        {"rows 0.4 mm apart turning outside one edge", unitClip(), rowFill(2, 12, 1, 0.4, 20), 0, 11},
        {"rows 0.4 mm apart turning outside both edges", unitClip(), rowFill(-2, 12, 1, 0.4, 20), 0, 20},
        {"rows 2.5 mm apart", unitClip(), rowFill(-2, 12, 1, 2.5, 4), 3, 4},
        {"rows across a hole", SewingClip({square(0, 10), square(3, 7)}, {}), rowFill(1, 9, 3.2, 0.4, 10), 10, 11},
        {"rows across a notch", SewingClip({u}, {}), rowFill(1, 9, 1.1, 0.4, 20), 12, 13},
    };
    for (const auto& c : cases) {
        const StitchBlock out = cutToSewingClip(StitchBlock(0, c.input), c.clip);
        int trims = 0, jumps = 0;
        const auto& records = out.stitches();
        for (std::size_t i = 0; i < records.size(); ++i) {
            // The comparison adds 1 or 0.
            trims += records[i].kind == Stitch::Kind::trim;
            jumps += records[i].kind == Stitch::Kind::jump;
            // A short return is one jump record, never a run that a reader could take for a trim.
            if (i > 0) {
                EXPECT_FALSE(records[i].kind == Stitch::Kind::jump && records[i - 1].kind == Stitch::Kind::jump)
                    << c.name << ": record " << i;
            }
        }
        EXPECT_EQ(trims, c.trims) << c.name;
        EXPECT_EQ(jumps, c.jumps) << c.name;
    }
}

TEST(SewingClip, ExcludedEdgesCountAsOutside)
{
    // On the excluded edge, which lies on the ring's left edge: outside.
    const SewingClip clip = unitClip({edge({0, 0}, {0, 10})});
    EXPECT_TRUE(cutToSewingClip(StitchBlock(1, {s(0, 50)}), clip).isEmpty());
    // One unit (0.1 mm) away from the excluded edge a stitch counts as inside again.
    EXPECT_EQ(cutToSewingClip(StitchBlock(1, {s(1, 50)}), clip), StitchBlock(1, {j(1, 50), s(1, 50)}));
    // Inside the area only the point test consults excluded edges: a stitch on one is
    // dropped, a segment crossing one is kept.
    const SewingClip middle = unitClip({edge({5, 0}, {5, 10})});
    EXPECT_TRUE(cutToSewingClip(StitchBlock(1, {s(50, 50)}), middle).isEmpty());
    EXPECT_EQ(cutToSewingClip(StitchBlock(1, {s(20, 50), s(60, 50)}), middle), StitchBlock(1, {j(20, 50), s(20, 50), s(60, 50)}));
    // Edge coordinates are rounded to 0.001 mm first.
    const SewingClip rounded = unitClip({edge({0.0004, 0}, {-0.0004, 10})});
    EXPECT_TRUE(cutToSewingClip(StitchBlock(1, {s(0, 50)}), rounded).isEmpty());
}

TEST(SewingClip, Limits)
{
    const std::string invalidEdges = "The sewing boundary contains invalid shared edges.";
    // At (1, 1) mm, inside the square and off the accepted edges, so a failure can come from the
    // edges alone.
    const StitchBlock block(0, {s(10, 10)});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Both limits are inclusive: a coordinate of 1,000,000 mm passes and 0.001 mm more fails, and
    // 2,048 edges pass where 2,049 fail. Identical edges are counted separately.
    const struct {
        const char* name;
        std::vector<Polyline> edges;
        std::string text;
    } cases[] = {
        {"three points", {Polyline{{{0, 0}, {1, 0}, {2, 0}}, false}}, invalidEdges},
        {"one point", {Polyline{{{0, 0}}, false}}, invalidEdges},
        {"not a number", {edge({0, nan}, {1, 0})}, invalidEdges},
        {"too far", {edge({0, 0}, {1000000.001, 0})}, invalidEdges},
        {"at the limit", {edge({-1000000, 0}, {1000000, 0})}, ""},
        {"2,048 edges", std::vector<Polyline>(2048, edge({20, 20}, {21, 21})), ""},
        {"2,049 edges", std::vector<Polyline>(2049, edge({20, 20}, {21, 21})), invalidEdges},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText(unitClip(c.edges), block), c.text) << c.name;
    // Edges are checked even when the rings cover nothing.
    EXPECT_EQ(failureText(SewingClip({}, {Polyline{{{0, 0}, {1, 0}, {2, 0}}, false}}), block), invalidEdges);
    // Invalid rings fail with the polygon error.
    EXPECT_THROW(cutToSewingClip(block, SewingClip({Polyline{{{0, 0}, {1, 0}, {1, 1}}, false}}, {})), PolygonGeometry::Failure);
}

TEST(SewingClip, WorkLimit)
{
    // A ring of 2,048 points (about 1,570 edges after normalising): every inside stitch
    // costs two scans of the edges.
    std::vector<FPoint> circle;
    for (int i = 0; i < 2048; ++i) {
        const double angle = 2 * M_PI * i / 2048;
        circle.push_back({50 + 40 * std::cos(angle), 50 + 40 * std::sin(angle)});
    }
    const SewingClip clip({Polyline{circle, true}}, {});
    std::vector<Stitch> records;
    // Alternating between x = 500 and 501 gives every segment a length. All points sit at the
    // circle's centre, far from the ring.
    for (int i = 0; i < 20000; ++i)
        records.push_back(s(500 + (i % 2), 500));
    // By the figures above, 20,000 stitches need about 20,000 * 2 * 1,570 = 63 million edge visits
    // and are refused, while 1,000 need about 3 million and pass.
    EXPECT_EQ(failureText(clip, StitchBlock(0, records)),
              "This sewing boundary is too complex. Simplify the boundary or split fewer stitches at once.");
    records.resize(1000);
    // All 1,000 stitches survive, and the jump added at the start is not counted as a stitch.
    EXPECT_EQ(cutToSewingClip(StitchBlock(0, records), clip).stitchCount(), 1000);
}

TEST(SewingClip, StopsWhenCancelled)
{
    std::stop_source source;
    source.request_stop();
    // The cut takes no token argument; it finds the stop request through this scope, which must
    // therefore stay alive during the call. A block with a single stitch is enough for the request
    // to be noticed.
    CancellationScope scope(source.get_token());
    EXPECT_THROW(cutToSewingClip(StitchBlock(0, {s(10, 10)}), unitClip()), CancellationError);
}

TEST(SewingClip, EmptyRingsGiveEmptyBlock)
{
    // No rings means no area, so every stitch is dropped, but the block's colour index is kept.
    const auto out = cutToSewingClip(StitchBlock(4, {s(10, 10), s(20, 20)}), SewingClip({}, {}));
    EXPECT_TRUE(out.isEmpty());
    EXPECT_EQ(out.colorIndex, 4);
}

TEST(SewingClip, Bounds)
{
    // There are no bounds without a ring point, even if an excluded edge has points.
    EXPECT_FALSE(SewingClip({}, {}).bounds());
    EXPECT_FALSE(SewingClip({Polyline{{}, true}}, {edge({0, 0}, {1, 1})}).bounds());
    // The triangle widens the square's box to x = -2 and y = 12. The excluded edge reaching 50 mm
    // out has no influence.
    const SewingClip clip({square(0, 10), Polyline{{{-2, 3}, {4, 12}, {1, 1}}, true}}, {edge({-50, -50}, {50, 50})});
    EXPECT_EQ(clip.bounds(), (FBounds{-2, 0, 10, 12}));
}

TEST(SewingClip, Intersecting)
{
    const SewingClip a({square(0, 10)}, {edge({0, 0}, {0, 10})});
    const SewingClip b({square(5, 15)}, {edge({15, 5}, {15, 15}), edge({5, 15}, {15, 15})});
    // The rings are intersected, but the excluded edges are just joined, this clip's first and
    // then the other's. They are not cut to the overlap: the edge at x = 15 stays although the
    // shared area ends at 10.
    const SewingClip both = a.intersecting(b);
    ASSERT_EQ(both.rings.size(), 1u);
    EXPECT_TRUE(both.rings[0].closed);
    // Checks the number of corners and the box, leaving open at which corner the ring starts.
    EXPECT_EQ(both.rings[0].points.size(), 4u);
    EXPECT_EQ(both.bounds(), (FBounds{5, 5, 10, 10}));
    EXPECT_EQ(both.excludedEdges, (std::vector<Polyline>{a.excludedEdges[0], b.excludedEdges[0], b.excludedEdges[1]}));
    // Disjoint clips share nothing.
    EXPECT_TRUE(a.intersecting(SewingClip({square(20, 30)}, {})).rings.empty());
    // Unlike disjoint clips, which give an empty result, a ring of two points is an error.
    EXPECT_THROW(a.intersecting(SewingClip({Polyline{{{0, 0}, {1, 1}}, true}}, {})), PolygonGeometry::Failure);
}

TEST(SewingClip, Transformed)
{
    const SewingClip clip({square(0, 10)}, {edge({0, 0}, {0, 10})});
    // Maps x to 2x + 5 and y to y - 1, so the corner (10, 10) becomes (25, 9). Rings and excluded
    // edges must move together, or the edges would no longer lie on the boundary they exclude.
    const SewingClip moved = clip.transformed(AffineTransformMM{2, 0, 0, 1, 5, -1});
    EXPECT_EQ(moved.rings[0], (Polyline{{{5, -1}, {25, -1}, {25, 9}, {5, 9}}, true}));
    EXPECT_EQ(moved.excludedEdges[0], edge({5, -1}, {5, 9}));

    try {
        // The corner at 10 mm would land at 1e10 mm, which is refused.
        clip.transformed(AffineTransformMM{1e9, 0, 0, 1, 0, 0});
        FAIL() << "expected a refused transform";
    } catch (const ObjectTransformError& e) {
        EXPECT_EQ(e.errorCase(), ObjectTransformError::Case::invalidTransform);
    }
    // A refused edge point fails as well, even when every ring point maps.
    EXPECT_THROW(SewingClip({square(0, 1)}, {edge({0, 0}, {1e9, 0})}).transformed(AffineTransformMM{1, 0, 0, 1, 0, 0}),
                 ObjectTransformError);
}

TEST(SewingClip, Coding)
{
    const SewingClip clip({square(0, 10)}, {edge({0, 0}, {0, 10})});
    const Json json = clip.toJson();
    // Exactly the two keys rings and excludedEdges are written.
    EXPECT_EQ(json.size(), 2u);
    EXPECT_EQ(SewingClip::fromJson(parseJson(dumpJson(json))), clip);
    // Unknown keys such as "extra" are ignored when reading.
    const auto decoded = SewingClip::fromJson(parseJson(
        R"({"rings":[{"points":[{"x":0,"y":0},{"x":1,"y":0},{"x":1,"y":1}],"closed":true}],"excludedEdges":[],"extra":1})"));
    EXPECT_EQ(decoded.rings.size(), 1u);
    EXPECT_TRUE(decoded.excludedEdges.empty());
    // Both keys are required and must hold arrays: a missing or null list is an error and is not
    // read as an empty one.
    EXPECT_THROW(SewingClip::fromJson(parseJson(R"({"rings":[]})")), JsonDecodeError);
    EXPECT_THROW(SewingClip::fromJson(parseJson(R"({"rings":[],"excludedEdges":null})")), JsonDecodeError);
    EXPECT_THROW(SewingClip::fromJson(parseJson(R"({"excludedEdges":[]})")), JsonDecodeError);
    EXPECT_THROW(SewingClip::fromJson(parseJson(R"({"rings":{},"excludedEdges":[]})")), JsonDecodeError);
    EXPECT_NE(SewingClip({}, {}), clip);
}
