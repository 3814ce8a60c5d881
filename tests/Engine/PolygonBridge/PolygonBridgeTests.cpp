/*
 * Exercises the C interface for polygon clipping, offsetting and stroking with integer
 * coordinates, and checks both results and limits. Inputs are built as flat coordinate arrays with
 * ring sizes, passed to an execute or stroke call, and the returned result is held by an owning
 * pointer that frees it. Tests read the status first, then the ring count, and then each ring's
 * points and parent index. Geometry is mostly compared by area, which does not depend on the
 * ring's starting point or direction. The limit tests sit on both sides of a boundary, so they pin
 * down which values are still accepted.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "Engine/PolygonBridge/PolygonBridge.h"

namespace {

// Results go back through the interface's own free function, not delete. With unique_ptr this also
// happens when an ASSERT leaves a test early.
struct ResultDeleter {
    void operator()(PolygonResult* result) const { qm_polygon_free(result); }
};
using Result = std::unique_ptr<PolygonResult, ResultDeleter>;

// Holds rings in the layout the interface takes: the x, y pairs of all rings one after another,
// plus one size per ring. The sizes must match the points appended, since they are the only marks
// of where a ring ends.
struct RingSet {
    std::vector<int64_t> points;
    std::vector<int32_t> sizes;

    RingSet& add(const std::vector<int64_t>& ring)
    {
        points.insert(points.end(), ring.begin(), ring.end());
        // Sizes count points, not numbers: a square has 8 coordinates and is stored as 4.
        sizes.push_back(static_cast<int32_t>(ring.size() / 2));
        return *this;
    }
    int32_t count() const { return static_cast<int32_t>(sizes.size()); }
};

// The corners run in the same direction for every square. Nested squares therefore do not form a
// hole by opposite winding; that depends on the fill rule.
std::vector<int64_t> square(int64_t x0, int64_t y0, int64_t side)
{
    return {x0, y0, x0 + side, y0, x0 + side, y0 + side, x0, y0 + side};
}

// As the expected areas below show, operation 0 is union, 1 intersection, 2 difference, 3
// exclusive or and 4 offset. Fill 0 is even-odd and 1 is nonzero. An empty set may pass null data
// pointers, which works because its count is 0.
Result execute(const RingSet& subject, const RingSet& clip, int32_t operation, int32_t join = 0, double distance = 0,
               int32_t fill = 0)
{
    return Result(qm_polygon_execute(subject.points.data(), subject.sizes.data(), subject.count(), clip.points.data(),
                                     clip.sizes.data(), clip.count(), operation, join, distance, fill));
}

// The distance is half the stroke width: 5,000 gives a band 10,000 wide. The point count is
// derived from the vector, so the tests for null or overlong paths call the interface directly.
Result stroke(const std::vector<int64_t>& points, int32_t join, int32_t cap, int32_t closed, double distance)
{
    return Result(qm_polygon_stroke(points.data(), static_cast<int32_t>(points.size() / 2), join, cap, closed,
                                    distance));
}

// Shoelace area of a result ring, in square units.
double ringArea(const PolygonResult* result, int32_t index)
{
    // A size of 0 skips the loop and gives area 0, so the modulo below never divides by zero.
    const auto size = qm_polygon_ring_size(result, index);
    const int64_t* p = qm_polygon_ring_points(result, index);
    double twice = 0;
    for (uint64_t i = 0; i < size; ++i) {
        const uint64_t j = (i + 1) % size;
        // The factors are converted before multiplying so that large terms cannot overflow int64_t
        // when summed. The index j wraps to 0 at the last point, which closes the ring.
        twice += static_cast<double>(p[2 * i]) * static_cast<double>(p[2 * j + 1]) -
                 static_cast<double>(p[2 * j]) * static_cast<double>(p[2 * i + 1]);
    }
    // The sign, and with it the direction, is dropped. A hole therefore gives a positive area, and
    // callers that want a net area subtract it themselves.
    return std::fabs(twice) / 2;
}

// Checks the structural invariants every successful result keeps.
void expectWellFormed(const PolygonResult* result)
{
    // A failed ASSERT returns only from this helper; the calling test goes on, which is why
    // callers assert the ring count again before using indices.
    ASSERT_EQ(qm_polygon_error(result), QM_POLYGON_OK);
    const int32_t count = qm_polygon_count(result);
    for (int32_t i = 0; i < count; ++i) {
        EXPECT_GE(qm_polygon_parent(result, i), -1);
        // A parent comes before its children, so one forward pass over the rings can work out
        // nesting depths. The value -1 marks a ring without a parent.
        EXPECT_LT(qm_polygon_parent(result, i), i);
        EXPECT_GE(qm_polygon_ring_size(result, i), 3u);
        EXPECT_NE(qm_polygon_ring_points(result, i), nullptr);
    }
}

} // namespace

TEST(PolygonBridge, EmptyInputSucceedsWithNoRingsForEveryOperation)
{
    const RingSet empty;
    for (int32_t op = 0; op <= 4; ++op) {
        SCOPED_TRACE(op);
        // The distance of 1,000 gives operation 4 a real offset to apply; with 0 it would have
        // nothing to grow.
        auto r = execute(empty, empty, op, 1, 1000);
        EXPECT_EQ(qm_polygon_error(r.get()), QM_POLYGON_OK);
        EXPECT_EQ(qm_polygon_count(r.get()), 0);
    }
    // A zero count ignores the pointers entirely.
    Result r(qm_polygon_execute(nullptr, nullptr, 0, nullptr, nullptr, 0, 0, 0, 0, 0));
    EXPECT_EQ(qm_polygon_error(r.get()), QM_POLYGON_OK);

    // Rings that enclose no area contribute nothing, for clipping and offsetting alike.
    RingSet flat;
    // Three points on one line meet the minimum ring size, so the input is accepted and vanishes
    // for lack of area. Even an offset of 1,000 does not widen it into a strip.
    flat.add({0, 0, 5000, 0, 10000, 0});
    for (int32_t op = 0; op <= 4; ++op) {
        SCOPED_TRACE(op);
        auto degenerate = execute(flat, flat, op, 0, 1000);
        EXPECT_EQ(qm_polygon_error(degenerate.get()), QM_POLYGON_OK);
        EXPECT_EQ(qm_polygon_count(degenerate.get()), 0);
    }
}

TEST(PolygonBridge, InputLimitsTable)
{
    RingSet twoPoints;
    twoPoints.add({0, 0, 10, 0});
    RingSet tooManyRings;
    // Squares of side 10 at steps of 20 stay apart. 257 of them have only 1,028 points, well under
    // the point limit, so the ring count alone causes the rejection.
    for (int i = 0; i < 257; ++i)
        tooManyRings.add(square(i * 20, 0, 10));
    RingSet maxRings;
    for (int i = 0; i < 256; ++i)
        maxRings.add(square(i * 20, 0, 10));
    // Builds a circle of radius 100,000 around (dx, 0). At about 1,000 points, neighbours are some
    // 600 units apart, so rounding does not merge them. The shift of 500,000 used below exceeds
    // the diameter of 200,000 and keeps the two circles separate.
    auto bigRing = [](int32_t n, int64_t dx) {
        std::vector<int64_t> ring;
        for (int32_t i = 0; i < n; ++i) {
            const double a = 2 * M_PI * i / n;
            ring.push_back(dx + static_cast<int64_t>(std::llround(100000 * std::cos(a))));
            ring.push_back(static_cast<int64_t>(std::llround(100000 * std::sin(a))));
        }
        return ring;
    };
    RingSet twoHalves; // 2 x 1,025 points: above the per-input total
    twoHalves.add(bigRing(1025, 0)).add(bigRing(1025, 500000));
    RingSet exactTotal; // 2 x 1,024 points: exactly the per-input total
    exactTotal.add(bigRing(1024, 0)).add(bigRing(1024, 500000));
    RingSet edge;
    edge.add({1000000000, 0, 1000000000, 10, 999999990, 10});
    RingSet beyond;
    beyond.add({1000000001, 0, 1000000001, 10, 999999990, 10});
    RingSet negativeBeyond;
    // The excess is in y, in the last point and in the clip input, while the case above has it in
    // x and in the subject. Together they cover both axes and both inputs.
    negativeBeyond.add({0, 0, 10, 0, 10, -1000000001});

    // Points to the ring sets above instead of copying them, so they must stay alive while the
    // table is used.
    struct Case {
        const char* name;
        const RingSet* subject;
        const RingSet* clip;
        int32_t status;
    };
    const RingSet empty;
    const Case cases[] = {
        {"subject ring of 2 points", &twoPoints, &empty, QM_POLYGON_INVALID_INPUT},
        {"clip ring of 2 points", &empty, &twoPoints, QM_POLYGON_INVALID_INPUT},
        {"257 rings", &tooManyRings, &empty, QM_POLYGON_INVALID_INPUT},
        {"256 rings", &maxRings, &empty, QM_POLYGON_OK},
        {"two rings of 1,025 points", &twoHalves, &empty, QM_POLYGON_INVALID_INPUT},
        {"two rings of 1,024 points", &exactTotal, &empty, QM_POLYGON_OK},
        {"limits count per input, not per call", &exactTotal, &exactTotal, QM_POLYGON_OK},
        {"coordinate 1,000,000,000", &edge, &empty, QM_POLYGON_OK},
        {"coordinate 1,000,000,001", &beyond, &empty, QM_POLYGON_INVALID_INPUT},
        {"coordinate -1,000,000,001", &empty, &negativeBeyond, QM_POLYGON_INVALID_INPUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = execute(*c.subject, *c.clip, 0);
        // Rejected input still yields a result object; the status is read from it and not from a
        // null return.
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(qm_polygon_error(r.get()), c.status);
        if (c.status != QM_POLYGON_OK) {
            EXPECT_EQ(qm_polygon_count(r.get()), 0);
        }
    }
}

TEST(PolygonBridge, NegativeOrNullRingSetsAreInvalid)
{
    const int64_t points[] = {0, 0, 10, 0, 10, 10};
    const int32_t sizes[] = {3};
    const int32_t negativeSize[] = {-3};
    struct Case {
        const char* name;
        const int64_t* points;
        const int32_t* sizes;
        int32_t count;
    };
    // Each row has one fault. A count of -1 has to be refused, not treated like the empty count 0.
    const Case cases[] = {
        {"negative count", points, sizes, -1},
        {"null points", nullptr, sizes, 1},
        {"null sizes", points, nullptr, 1},
        {"negative size", points, negativeSize, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The other input is null with count 0, which is valid, so the status can come only from
        // the faulty one. The second call puts the same fault in the clip position.
        Result subject(qm_polygon_execute(c.points, c.sizes, c.count, nullptr, nullptr, 0, 0, 0, 0, 0));
        EXPECT_EQ(qm_polygon_error(subject.get()), QM_POLYGON_INVALID_INPUT);
        Result clip(qm_polygon_execute(nullptr, nullptr, 0, c.points, c.sizes, c.count, 0, 0, 0, 0));
        EXPECT_EQ(qm_polygon_error(clip.get()), QM_POLYGON_INVALID_INPUT);
    }
}

TEST(PolygonBridge, OperationArgumentsAreCheckedForEveryOperation)
{
    RingSet subject;
    subject.add(square(0, 0, 10000));
    const RingSet empty;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        int32_t op, join;
        double distance;
        int32_t fill, status;
    };
    // Columns are operation, join, distance, fill and status. The distance is checked even for
    // operations that do not offset: 1,000,000 passes with union, while -1,000,001 fails with
    // intersection. Both ends of the range are inclusive.
    const Case cases[] = {
        {5, 0, 0, 0, QM_POLYGON_INVALID_INPUT},     {-1, 0, 0, 0, QM_POLYGON_INVALID_INPUT},
        {0, 3, 0, 0, QM_POLYGON_INVALID_INPUT},     {0, -1, 0, 0, QM_POLYGON_INVALID_INPUT},
        {0, 0, 0, 2, QM_POLYGON_INVALID_INPUT},     {0, 0, 0, -1, QM_POLYGON_INVALID_INPUT},
        {0, 0, 1000000, 0, QM_POLYGON_OK},          {0, 0, -1000000, 0, QM_POLYGON_OK},
        {0, 0, 1000001, 0, QM_POLYGON_INVALID_INPUT}, {1, 0, -1000001, 0, QM_POLYGON_INVALID_INPUT},
        {2, 0, inf, 0, QM_POLYGON_INVALID_INPUT},   {3, 0, nan, 0, QM_POLYGON_INVALID_INPUT},
        {4, 0, 1000000, 0, QM_POLYGON_OK},          {4, 2, nan, 1, QM_POLYGON_INVALID_INPUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " join " << c.join << " distance " << c.distance
                                        << " fill " << c.fill);
        auto r = execute(subject, empty, c.op, c.join, c.distance, c.fill);
        EXPECT_EQ(qm_polygon_error(r.get()), c.status);
    }
}

TEST(PolygonBridge, SquareWithHoleUnitesIntoOuterAndHole)
{
    RingSet subject;
    // Both squares wind the same way, so the hole comes from even-odd filling: a point in the
    // inner square is covered twice and counts as outside. Nonzero filling would leave one solid
    // square.
    subject.add(square(0, 0, 10000)).add(square(2000, 2000, 6000));
    auto r = execute(subject, RingSet{}, 0, 0, 0, 0);
    expectWellFormed(r.get());
    ASSERT_EQ(qm_polygon_count(r.get()), 2);
    EXPECT_EQ(qm_polygon_parent(r.get(), 0), -1);
    EXPECT_EQ(qm_polygon_parent(r.get(), 1), 0);
    // Each ring is measured by its own outline, so the outer one gives the full 10,000 x 10,000.
    // The net area would be 1e8 - 36e6 = 64e6.
    EXPECT_DOUBLE_EQ(ringArea(r.get(), 0), 1e8);
    EXPECT_DOUBLE_EQ(ringArea(r.get(), 1), 36e6);
}

TEST(PolygonBridge, NestedIslandIsListedDepthFirst)
{
    // Outer square, hole, island in the hole, and a second separate square.
    RingSet subject;
    subject.add(square(0, 0, 10000)).add(square(2000, 2000, 6000)).add(square(4000, 4000, 2000));
    subject.add(square(20000, 0, 1000));
    auto r = execute(subject, RingSet{}, 0, 0, 0, 0);
    expectWellFormed(r.get());
    // Has to be fatal, because the loop below indexes four rings and a depth table of the same
    // length.
    ASSERT_EQ(qm_polygon_count(r.get()), 4);
    std::vector<int32_t> depthOf(4);
    int islands = 0;
    for (int32_t i = 0; i < 4; ++i) {
        const int32_t parent = qm_polygon_parent(r.get(), i);
        // Reads the parent's depth, already filled in since parents come first. Outer rings get 0,
        // holes 1 and the island 2.
        depthOf[i] = parent < 0 ? 0 : depthOf[parent] + 1;
        // Only the island reaches depth 2. Its area of 2,000 x 2,000 and its parent's of 6,000 x
        // 6,000 show that it hangs under the hole, not directly under the outer square.
        if (depthOf[i] == 2) {
            ++islands;
            EXPECT_DOUBLE_EQ(ringArea(r.get(), i), 4e6);
            EXPECT_EQ(depthOf[parent], 1);
            EXPECT_DOUBLE_EQ(ringArea(r.get(), parent), 36e6);
        }
    }
    EXPECT_EQ(islands, 1);
}

TEST(PolygonBridge, BooleanOperationAreas)
{
    RingSet a;
    a.add(square(0, 0, 10000));
    RingSet b;
    b.add(square(5000, 5000, 10000));
    struct Case {
        int32_t op;
        double area;
    };
    // The squares of 100e6 overlap in 5,000 x 5,000 = 25e6. Union is 200 - 25 = 175, difference
    // 100 - 25 = 75 and exclusive or 175 - 25 = 150, all in millions.
    const Case cases[] = {{0, 175e6}, {1, 25e6}, {2, 75e6}, {3, 150e6}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.op);
        auto r = execute(a, b, c.op);
        expectWellFormed(r.get());
        double total = 0;
        // Adds rings without a parent and subtracts the rest, which is right as long as no island
        // lies inside a hole. The exclusive or parts touch at two corners, so they may come as two
        // outer rings or as an outline with a hole; 75 + 75 and 175 - 25 both give 150 million.
        for (int32_t i = 0; i < qm_polygon_count(r.get()); ++i)
            total += (qm_polygon_parent(r.get(), i) < 0 ? 1 : -1) * ringArea(r.get(), i);
        EXPECT_DOUBLE_EQ(total, c.area);
    }
}

TEST(PolygonBridge, FillRuleDecidesOverlapOfSubjectRings)
{
    // Two overlapping squares in one subject set, united under each fill rule.
    RingSet subject;
    subject.add(square(0, 0, 10000)).add(square(5000, 0, 10000));
    auto evenOdd = execute(subject, RingSet{}, 0, 0, 0, 0);
    auto nonZero = execute(subject, RingSet{}, 0, 0, 0, 1);
    // The shared strip of 5,000 x 10,000 is covered twice and drops out under even-odd, leaving
    // two separate strips of 50e6. Neither is a hole, so the areas are simply added. Under nonzero
    // the squares merge into 15,000 x 10,000.
    double evenOddArea = 0;
    for (int32_t i = 0; i < qm_polygon_count(evenOdd.get()); ++i)
        evenOddArea += ringArea(evenOdd.get(), i);
    EXPECT_DOUBLE_EQ(evenOddArea, 100e6);
    ASSERT_EQ(qm_polygon_count(nonZero.get()), 1);
    EXPECT_DOUBLE_EQ(ringArea(nonZero.get(), 0), 150e6);
}

TEST(PolygonBridge, OffsetGrowsAndShrinks)
{
    RingSet subject;
    subject.add(square(0, 0, 10000));
    auto grown = execute(subject, RingSet{}, 4, 0, 1000, 0);
    expectWellFormed(grown.get());
    ASSERT_EQ(qm_polygon_count(grown.get()), 1);
    // The side grows by 1,000 at both ends: 12,000 x 12,000. The exact value also shows that join
    // 0 keeps corners sharp, since rounded ones would give about 143.1e6.
    EXPECT_DOUBLE_EQ(ringArea(grown.get(), 0), 144e6);

    auto shrunk = execute(subject, RingSet{}, 4, 0, -1000, 0);
    ASSERT_EQ(qm_polygon_count(shrunk.get()), 1);
    EXPECT_DOUBLE_EQ(ringArea(shrunk.get(), 0), 64e6);

    // Shrinking by more than half the side, 6,000 against 5,000, leaves nothing. That counts as
    // success with no rings, not as an error.
    auto vanished = execute(subject, RingSet{}, 4, 0, -6000, 0);
    EXPECT_EQ(qm_polygon_error(vanished.get()), QM_POLYGON_OK);
    EXPECT_EQ(qm_polygon_count(vanished.get()), 0);

    // The clip rings of an offset are united with the subject first.
    RingSet clip;
    // Shares the edge x = 10,000 with the subject. The union is 20,000 x 10,000, and 1,000 more on
    // each side makes one ring of 22,000 x 12,000.
    clip.add(square(10000, 0, 10000));
    auto joined = execute(subject, clip, 4, 0, 1000, 1);
    ASSERT_EQ(qm_polygon_count(joined.get()), 1);
    EXPECT_DOUBLE_EQ(ringArea(joined.get(), 0), 22000.0 * 12000.0);
}

TEST(PolygonBridge, RoundOffsetStaysWithinArcTolerance)
{
    RingSet subject;
    subject.add(square(0, 0, 10000));
    auto r = execute(subject, RingSet{}, 4, 1, 2000, 0);
    ASSERT_EQ(qm_polygon_count(r.get()), 1);
    // Every point lies within 2,000 of the square and no more than the arc tolerance inside.
    const auto size = qm_polygon_ring_size(r.get(), 0);
    const int64_t* p = qm_polygon_ring_points(r.get(), 0);
    for (uint64_t i = 0; i < size; ++i) {
        // Distance outside the square along one axis, 0 when the coordinate is within it. A point
        // at (-1200, -1600) gives 1,200 and 1,600, and hypot turns these into 2,000.
        const double dx = std::max({0.0, -static_cast<double>(p[2 * i]), static_cast<double>(p[2 * i]) - 10000});
        const double dy =
            std::max({0.0, -static_cast<double>(p[2 * i + 1]), static_cast<double>(p[2 * i + 1]) - 10000});
        const double d = std::hypot(dx, dy);
        // One unit of slack on each side covers rounding to integer coordinates. The further 10
        // units below are the arc tolerance, 0.01 mm at 1,000 units per mm.
        EXPECT_LE(d, 2000.0 + 1.0);
        EXPECT_GE(d, 2000.0 - 10.0 - 1.0);
    }
    // The square, four side strips of 10,000 x 2,000 and four quarter discs that add up to one
    // disc of radius 2,000: about 192.57e6. The allowance of 0.1 percent covers the arcs being
    // drawn as straight pieces.
    const double exact = 1e8 + 4 * 10000.0 * 2000 + M_PI * 2000.0 * 2000;
    EXPECT_NEAR(ringArea(r.get(), 0), exact, exact * 1e-3);
}

TEST(PolygonBridge, StrokeLimitsTable)
{
    const std::vector<int64_t> open2 = {0, 0, 10000, 0};
    // Same points as the open path on purpose: two points make a valid open path, so only the
    // closed flag leads to rejection.
    const std::vector<int64_t> closed2 = {0, 0, 10000, 0};
    const std::vector<int64_t> one = {0, 0};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        const std::vector<int64_t>* points;
        int32_t join, cap, closed;
        double distance;
        int32_t status;
    };
    // The distance range 50 to 50,000 is inclusive at both ends and much narrower than the one for
    // offsets. Rows with a faulty cap, join or flag use 100, which is well inside it.
    const Case cases[] = {
        {"distance 49.9", &open2, 0, 0, 0, 49.9, QM_POLYGON_INVALID_INPUT},
        {"distance 50", &open2, 0, 0, 0, 50, QM_POLYGON_OK},
        {"distance 50,000", &open2, 0, 0, 0, 50000, QM_POLYGON_OK},
        {"distance 50,000.1", &open2, 0, 0, 0, 50000.1, QM_POLYGON_INVALID_INPUT},
        {"distance NaN", &open2, 0, 0, 0, nan, QM_POLYGON_INVALID_INPUT},
        {"cap 3", &open2, 0, 3, 0, 100, QM_POLYGON_INVALID_INPUT},
        {"join 3", &open2, 3, 0, 0, 100, QM_POLYGON_INVALID_INPUT},
        {"closed 2", &open2, 0, 0, 2, 100, QM_POLYGON_INVALID_INPUT},
        {"closed path of 2 points", &closed2, 0, 0, 1, 100, QM_POLYGON_INVALID_INPUT},
        {"open path of 1 point", &one, 0, 0, 0, 100, QM_POLYGON_INVALID_INPUT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = stroke(*c.points, c.join, c.cap, c.closed, c.distance);
        EXPECT_EQ(qm_polygon_error(r.get()), c.status);
    }
    // The count of 2 is acceptable by itself, so the null pointer is what must be refused.
    Result nullPath(qm_polygon_stroke(nullptr, 2, 0, 0, 0, 100));
    EXPECT_EQ(qm_polygon_error(nullPath.get()), QM_POLYGON_INVALID_INPUT);
    // The array holds only 2 points while 2,049 are claimed, so the count has to be refused before
    // any point is read.
    Result tooLong(qm_polygon_stroke(open2.data(), 2049, 0, 0, 0, 100));
    EXPECT_EQ(qm_polygon_error(tooLong.get()), QM_POLYGON_INVALID_INPUT);
}

TEST(PolygonBridge, OpenStrokeCapsShapeTheEnds)
{
    const std::vector<int64_t> line = {0, 0, 100000, 0};
    struct Case {
        int32_t cap;
        double area;
        double tolerance;
    };
    // A tolerance of 0 demands the exact area. The round cap allows 5e6, small against the 78.5e6
    // its two half discs add and the 21.5e6 that separate it from the square cap, so the three
    // shapes cannot be confused.
    const Case cases[] = {
        {0, 100000.0 * 10000, 0},                               // butt: the bare rectangle
        {1, 100000.0 * 10000 + M_PI * 5000 * 5000, 5e-3 * 1e9}, // round: a half disc at each end
        {2, 110000.0 * 10000, 0},                               // square: extended by the half width
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cap);
        auto r = stroke(line, 0, c.cap, 0, 5000);
        expectWellFormed(r.get());
        ASSERT_EQ(qm_polygon_count(r.get()), 1);
        EXPECT_NEAR(ringArea(r.get(), 0), c.area, c.tolerance);
    }
}

TEST(PolygonBridge, ClosedStrokeIsARingWithAHoleWhateverTheCap)
{
    // The first point is not repeated at the end; the closed flag supplies the last edge. With no
    // ends left, the cap has nothing to act on.
    const std::vector<int64_t> path = square(0, 0, 10000);
    for (int32_t cap = 0; cap <= 2; ++cap) {
        SCOPED_TRACE(cap);
        auto r = stroke(path, 0, cap, 1, 500);
        expectWellFormed(r.get());
        ASSERT_EQ(qm_polygon_count(r.get()), 2);
        EXPECT_EQ(qm_polygon_parent(r.get(), 0), -1);
        EXPECT_EQ(qm_polygon_parent(r.get(), 1), 0);
        // The band reaches 500 to either side of the path: the outer side is 10,000 + 1,000 and
        // the hole's side is 10,000 - 1,000.
        EXPECT_DOUBLE_EQ(ringArea(r.get(), 0), 11000.0 * 11000.0);
        EXPECT_DOUBLE_EQ(ringArea(r.get(), 1), 9000.0 * 9000.0);
    }
}

TEST(PolygonBridge, AccessorsAreSafeOnNullAndOutOfRange)
{
    // A null result reads as failed with 0 rings, so a loop over its count does nothing.
    EXPECT_EQ(qm_polygon_error(nullptr), QM_POLYGON_FAILED);
    EXPECT_EQ(qm_polygon_count(nullptr), 0);
    EXPECT_EQ(qm_polygon_ring_size(nullptr, 0), 0u);
    EXPECT_EQ(qm_polygon_ring_points(nullptr, 0), nullptr);
    EXPECT_EQ(qm_polygon_parent(nullptr, 0), -1);
    qm_polygon_free(nullptr);

    RingSet subject;
    subject.add(square(0, 0, 1000));
    auto r = execute(subject, RingSet{}, 0);
    ASSERT_EQ(qm_polygon_count(r.get()), 1);
    const int32_t count = qm_polygon_count(r.get());
    // The count is the first index past the end. The answer -1 is also what a top-level ring
    // gives, so the parent alone does not tell whether an index is valid.
    EXPECT_EQ(qm_polygon_parent(r.get(), count), -1);
    EXPECT_EQ(qm_polygon_parent(r.get(), -1), -1);
    EXPECT_EQ(qm_polygon_ring_points(r.get(), -1), nullptr);
    EXPECT_EQ(qm_polygon_ring_points(r.get(), count), nullptr);
    EXPECT_EQ(qm_polygon_ring_size(r.get(), -1), 0u);
    EXPECT_EQ(qm_polygon_ring_size(r.get(), count), 0u);
    // The same result answers properly for index 0, so the zeros above come from the index and not
    // from an empty result.
    EXPECT_EQ(qm_polygon_ring_size(r.get(), 0), 4u);
}

TEST(PolygonBridge, OutputBudgetGivesStatusThreeAndNoRings)
{
    // 256 separate rings of 8 points each, offset with round joins by 1,000 mm at an arc
    // tolerance of 0.01 mm: each ring grows about 700 arc points, above the point budget.
    RingSet many;
    // 256 rings of 8 points are exactly the 2,048 points and 256 rings allowed as input, so the
    // refusal comes from the output side. Steps of 5,000,000 leave room for growth of 1,000,000 on
    // each side, so the rings do not merge and save points. One arc step is 2 * acos(1 - 10 /
    // 1,000,000), about 0.00894 radians, or some 700 steps per full turn.
    for (int i = 0; i < 256; ++i) {
        const int64_t x = static_cast<int64_t>(i % 16) * 5000000;
        const int64_t y = static_cast<int64_t>(i / 16) * 5000000;
        many.add({x, y, x + 100, y, x + 200, y + 100, x + 200, y + 200, x + 100, y + 300, x, y + 300, x - 100,
                  y + 200, x - 100, y + 100});
    }
    auto over = execute(many, RingSet{}, 4, 1, 1000000, 0);
    EXPECT_EQ(qm_polygon_error(over.get()), QM_POLYGON_OUTPUT_BUDGET);
    // Exceeding the budget discards everything; no partial set of rings is returned.
    EXPECT_EQ(qm_polygon_count(over.get()), 0);

    // More than 4,096 rings: the crossings of 128 horizontal and 128 vertical bars.
    RingSet rows;
    RingSet columns;
    // The bars are 100 thick at steps of 200, and 25,600 = 128 * 200 is long enough to cross all
    // the others. Each input has only 512 points, so a small input can still ask for a large
    // output.
    for (int i = 0; i < 128; ++i) {
        rows.add({0, i * 200, 25600, i * 200, 25600, i * 200 + 100, 0, i * 200 + 100});
        columns.add({i * 200, 0, i * 200 + 100, 0, i * 200 + 100, 25600, i * 200, 25600});
    }
    // Their intersection is a 128 x 128 grid of separate cells: 16,384 rings.
    auto cells = execute(rows, columns, 1);
    EXPECT_EQ(qm_polygon_error(cells.get()), QM_POLYGON_OUTPUT_BUDGET);
    EXPECT_EQ(qm_polygon_count(cells.get()), 0);

    // A 64 x 64 grid gives exactly 4,096 rings, which still fits.
    RingSet rows64;
    RingSet columns64;
    for (int i = 0; i < 64; ++i) {
        rows64.add({0, i * 200, 12800, i * 200, 12800, i * 200 + 100, 0, i * 200 + 100});
        columns64.add({i * 200, 0, i * 200 + 100, 0, i * 200 + 100, 12800, i * 200, 12800});
    }
    auto fits = execute(rows64, columns64, 1);
    EXPECT_EQ(qm_polygon_error(fits.get()), QM_POLYGON_OK);
    // The ring limit is inclusive: 64 * 64 = 4,096 cells, each 100 x 100 with gaps of 100, so none
    // of them join.
    EXPECT_EQ(qm_polygon_count(fits.get()), 4096);
}
