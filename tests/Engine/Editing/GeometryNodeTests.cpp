/*
 * Checks editing of a stitch object's geometry through nodes: listing, moving, inserting, deleting
 * and shaping them, then breaking and joining curves. Helpers build a three-segment curve run, a
 * fill and object bases with numbered ids, and errorOf turns a refused edit into the error case it
 * carried. A typical test picks a node by its index in geometryNodes, passes it with the object to
 * an edit and inspects the object that comes back. The edits leave their source unchanged, so one
 * object serves several checks in a row.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Editing/CurveEditing.h"
#include "Engine/Editing/GeometryNodes.h"
#include "Engine/Geometry/BezierPathError.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::numberedID;
using Kind = GeometryNode::Path::Kind;
using NE = GeometryNodeError::Case;

ObjectBase baseFor(std::uint64_t n, std::string name = "o")
{
    // Starts out visible and unlocked; tests for hidden or locked objects set those fields
    // afterwards.
    return ObjectBase(numberedID(n), std::move(name), 0, Provenance::authored, true, false);
}

// An open curve of three straight segments along x: 0–10, 10–20, 20–30.
DesignObject curveRun(std::uint64_t n = 1, std::string name = "Border")
{
    // The handles lie at y = 2 while the anchors lie at y = 0, so each segment bows off the axis.
    // The shaping test needs this, because a collapsed handle must differ from the original one.
    std::vector<CubicBezierSegment> segments;
    // Ids derive from n: for n = 1 the segments are 100, 101 and 102 and the path is 199; for n =
    // 2 they are 200 to 202 and 299, so two curves share no ids.
    for (int i = 0; i < 3; ++i)
        segments.emplace_back(numberedID(100 * n + i), FPoint{10.0 * i, 0}, FPoint{10.0 * i + 3, 2},
                              FPoint{10.0 * i + 7, 2}, FPoint{10.0 * i + 10, 0});
    return RunObject(baseFor(n, std::move(name)), BezierPath(numberedID(100 * n + 99), segments, false), RunParameters());
}

GeometryNode node(const DesignObject& object, std::size_t i)
{
    // at() throws std::out_of_range for a bad index, so a wrong node count fails the test rather
    // than reading past the list.
    return geometryNodes(object).at(i);
}

DesignObject fillObject(bool locked = false)
{
    FillObject fill(baseFor(2), Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, true}, {}, FillParameters());
    // The exit point is listed after the outline points, which is why the tests reach it with
    // geometryNodes(fill).back().
    fill.parameters.exitPoint = FPoint{1, 1};
    fill.base.locked = locked;
    return fill;
}

NE errorOf(const std::function<void()>& edit)
{
    // Catches GeometryNodeError only. An exception of another type leaves the helper and fails the
    // test by itself.
    try {
        edit();
    } catch (const GeometryNodeError& e) {
        return e.errorCase();
    }
    // The failure is recorded here because the returned value is a mere filler and could equal the
    // case the caller expects.
    ADD_FAILURE() << "no GeometryNodeError";
    return NE::invalidPosition;
}

TEST(GeometryNodes, Lists)
{
    auto curve = geometryNodes(curveRun());
    // Four nodes per segment (start, two handles, end) times three segments. Node 3 ends the first
    // segment and node 4 starts the second, so they share the point (10, 0).
    ASSERT_EQ(curve.size(), 12u);
    EXPECT_EQ(curve[3].point, curve[4].point);
    EXPECT_EQ(curve[4].path(), GeometryNode::Path::curve(numberedID(101)));

    SatinObject satin;
    satin.base = baseFor(3);
    satin.rails = SatinRails(Polyline{{{0, 0}, {10, 0}}, false}, Polyline{{{0, 3}, {10, 3}}, false});
    auto nodes = geometryNodes(satin);
    ASSERT_EQ(nodes.size(), 4u);
    EXPECT_EQ(nodes[0].path().kind, Kind::leftRail);
    EXPECT_EQ(nodes[2].path().kind, Kind::rightRail);
    // An optional point adds a node only when set, and it follows the four rail nodes.
    satin.parameters.entryPoint = FPoint{0, 1};
    EXPECT_EQ(geometryNodes(satin).back().path().kind, Kind::entry);

    EXPECT_TRUE(geometryNodes(LetteringObject()).empty());
    EXPECT_TRUE(geometryNodes(ImportedStitchObject()).empty());
    GeometryNode foreign{{numberedID(9), GeometryNode::Path::of(Kind::path), 0}, {}};
    EXPECT_EQ(errorOf([&] { (void)movingNode(LetteringObject(), foreign, {0, 0}); }), NE::invalidNode);
}

TEST(GeometryNodes, Moving)
{
    DesignObject run = test::makeRun(1);
    GeometryNode first = node(run, 0);
    first.point = FPoint{99, 99}; // ignored: only the id counts
    EXPECT_EQ(movingNode(run, first, {1, 2}).as<RunObject>()->path.points[0], (FPoint{1, 2}));
    // The largest accepted coordinate lies between this value and the one below, so the pair pins
    // the limit to within 0.1.
    EXPECT_EQ(errorOf([&] { (void)movingNode(run, first, {214748364.6, 0}); }), NE::invalidPosition);
    EXPECT_NO_THROW((void)movingNode(run, first, {214748364.5, 0}));
    // NaN compares false with everything, so a plain "greater than the limit" test would let it
    // through.
    EXPECT_EQ(errorOf([&] { (void)movingNode(run, first, {std::nan(""), 0}); }), NE::invalidPosition);
    DesignObject locked = run;
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    EXPECT_EQ(errorOf([&] { (void)movingNode(locked, first, {1, 2}); }), NE::lockedObject);

    // A curve anchor moves with its handle.
    DesignObject curve = curveRun();
    auto moved = movingNode(curve, node(curve, 3), {10, 5});
    const auto& segments = moved.as<RunObject>()->curve->segments();
    EXPECT_EQ(segments[0].end(), (FPoint{10, 5}));
    EXPECT_EQ(segments[1].start(), (FPoint{10, 5}));
    // Only the curve is edited; the polyline in path stays as it was.
    EXPECT_EQ(moved.as<RunObject>()->path, curve.as<RunObject>()->path);
}

TEST(GeometryNodes, InsertingAndDeleting)
{
    RunObject open(baseFor(1), Polyline{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}, false}, RunParameters());
    DesignObject run = open;
    auto inserted = insertingNode(run, node(run, 2));
    // The new point is the midpoint of the side after the node: node 2 at (10, 10) and node 3 at
    // (0, 10) give (5, 10) at index 3.
    EXPECT_EQ(inserted.as<RunObject>()->path.points[3], (FPoint{5, 10}));
    // The last point of an open path has no side after it. Once closed, as below, the side runs
    // from (0, 10) back to (0, 0) and its midpoint is (0, 5).
    EXPECT_EQ(errorOf([&] { (void)insertingNode(run, node(run, 3)); }), NE::invalidNode);
    DesignObject closed = run;
    closed.as<RunObject>()->path.closed = true;
    auto wrapped = insertingNode(closed, node(closed, 3));
    EXPECT_EQ(wrapped.as<RunObject>()->path.points[4], (FPoint{0, 5}));

    DesignObject two = test::makeRun(2);
    EXPECT_EQ(errorOf([&] { (void)deletingNode(two, node(two, 0)); }), NE::invalidNode);
    DesignObject triangle = RunObject(baseFor(3), Polyline{{{0, 0}, {1, 0}, {0, 1}}, true}, RunParameters());
    // A closed path keeps at least three points, while the open run of four below may drop to
    // three.
    EXPECT_EQ(errorOf([&] { (void)deletingNode(triangle, node(triangle, 0)); }), NE::invalidNode);
    EXPECT_EQ(deletingNode(run, node(run, 1)).as<RunObject>()->path.points.size(), 3u);

    DesignObject fill = fillObject();
    // Deleting the exit node resets the optional parameter and leaves the outline alone.
    auto cleared = deletingNode(fill, geometryNodes(fill).back());
    EXPECT_EQ(cleared.as<FillObject>()->parameters.exitPoint, std::nullopt);
    EXPECT_EQ(cleared.as<FillObject>()->outline, fill.as<FillObject>()->outline);
    DesignObject lockedFill = fillObject(true);
    // Deleting from a locked object reports invalidNode, whereas movingNode reports lockedObject.
    EXPECT_EQ(errorOf([&] { (void)deletingNode(lockedFill, geometryNodes(lockedFill).back()); }), NE::invalidNode);
    EXPECT_EQ(errorOf([&] { (void)insertingNode(fill, geometryNodes(fill).back()); }), NE::invalidNode);

    DesignObject curve = curveRun();
    auto halved = insertingNode(curve, node(curve, 2));
    ASSERT_EQ(halved.as<RunObject>()->curve->segments().size(), 4u);
    // A handle and an anchor of the same segment select the same split: nodes 2 and 0 both belong
    // to segment 0.
    EXPECT_EQ(halved.as<RunObject>()->curve->segments()[0].end(),
              insertingNode(curve, node(curve, 0)).as<RunObject>()->curve->segments()[0].end());
    // A handle cannot be deleted. The anchor at node 3 can, and the two segments around it become
    // one, so three segments turn into two.
    EXPECT_EQ(errorOf([&] { (void)deletingNode(curve, node(curve, 1)); }), NE::invalidNode);
    EXPECT_EQ(deletingNode(curve, node(curve, 3)).as<RunObject>()->curve->segments().size(), 2u);
}

TEST(GeometryNodes, Shaping)
{
    DesignObject curve = curveRun();
    EXPECT_EQ(errorOf([&] { (void)shapingNode(curve, node(curve, 2), true); }), NE::invalidNode);
    auto corner = shapingNode(curve, node(curve, 3), false);
    const auto& s = corner.as<RunObject>()->curve->segments();
    // A corner pulls the handles on both sides of the anchor onto it, here to (10, 0), and segment
    // 2, which does not touch the anchor, keeps its shape.
    EXPECT_EQ(s[0].control2(), s[0].end());
    EXPECT_EQ(s[1].control1(), s[1].start());
    EXPECT_EQ(s[2], curve.as<RunObject>()->curve->segments()[2]);
    auto smooth = shapingNode(corner, node(corner, 3), true);
    EXPECT_NE(smooth.as<RunObject>()->curve->segments()[0].control2(), (FPoint{10, 0}));
}

TEST(CurveEditing, Breaking)
{
    DesignObject curve = curveRun();
    // Nodes 0 and 11 are the outer ends and node 1 is a handle, so none of them splits the curve
    // in two. Nodes 3 and 4 are the two sides of one inner anchor and give equal results.
    EXPECT_FALSE(canBreakCurve(curve, node(curve, 0)));
    EXPECT_FALSE(canBreakCurve(curve, node(curve, 11)));
    EXPECT_FALSE(canBreakCurve(curve, node(curve, 1)));
    EXPECT_TRUE(canBreakCurve(curve, node(curve, 3)));
    EXPECT_TRUE(canBreakCurve(curve, node(curve, 4)));
    auto [left, right] = breakingCurve(curve, node(curve, 4), numberedID(50), numberedID(51));
    auto [left2, right2] = breakingCurve(curve, node(curve, 3), numberedID(50), numberedID(51));
    EXPECT_EQ(left, left2);
    EXPECT_EQ(right, right2);
    EXPECT_EQ(left.as<RunObject>()->curve->segments().size(), 1u);
    EXPECT_EQ(right.as<RunObject>()->curve->segments().size(), 2u);
    EXPECT_EQ(left.base().name, "Border");
    EXPECT_EQ(right.base().name, "Border (continued)");
    // The first id passed goes to the right-hand object and the second to its curve; the left part
    // keeps the name.
    EXPECT_EQ(right.id(), numberedID(50));
    EXPECT_EQ(right.as<RunObject>()->curve->id(), numberedID(51));
    // Reusing the source's own id for the new part is refused.
    EXPECT_EQ(errorOf([&] { (void)breakingCurve(curve, node(curve, 3), curve.id(), numberedID(51)); }), NE::invalidNode);
    DesignObject locked = curve;
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    EXPECT_FALSE(canBreakCurve(locked, node(locked, 3)));
    EXPECT_EQ(errorOf([&] { (void)breakingCurve(locked, node(locked, 3), numberedID(50), numberedID(51)); }),
              NE::lockedObject);
}

TEST(CurveEditing, Joining)
{
    DesignObject a = curveRun(1);
    DesignObject b = curveRun(2);
    // Starts at (30, 0), exactly where curve a ends, as requireCoincident demands. Its one segment
    // added to a's three gives four.
    b.as<RunObject>()->curve = BezierPath(numberedID(299),
                                          {CubicBezierSegment(numberedID(250), {30, 0}, {33, 0}, {37, 0}, {40, 0})}, false);
    b.modifyBase([](ObjectBase& base) { base.provenance = Provenance::vectorImport; });
    auto joined = joiningCurve(a, b, BezierEndpoint::end, BezierEndpoint::start, BezierJoinPolicy::requireCoincident());
    EXPECT_EQ(joined.as<RunObject>()->curve->segments().size(), 4u);
    EXPECT_EQ(joined.id(), a.id());
    // The first object's id and provenance carry over, except that recoveredFromStitches on the
    // second one wins, as the next check shows.
    EXPECT_EQ(joined.base().provenance, Provenance::authored);
    DesignObject recovered = b;
    recovered.modifyBase([](ObjectBase& base) { base.provenance = Provenance::recoveredFromStitches; });
    EXPECT_EQ(joiningCurve(a, recovered, BezierEndpoint::end, BezierEndpoint::start, BezierJoinPolicy::requireCoincident())
                  .base()
                  .provenance,
              Provenance::recoveredFromStitches);

    // The variants copied from b change one property each, so a missing refusal points to that
    // property; the name is printed on failure.
    std::vector<std::pair<const char*, DesignObject>> incompatible;
    incompatible.emplace_back("itself", a);
    DesignObject colour = b;
    colour.modifyBase([](ObjectBase& base) { base.colorIndex = 1; });
    incompatible.emplace_back("colour", colour);
    DesignObject hidden = b;
    hidden.modifyBase([](ObjectBase& base) { base.visible = false; });
    incompatible.emplace_back("hidden", hidden);
    DesignObject parameters = b;
    parameters.as<RunObject>()->parameters.stitchLength = 3;
    incompatible.emplace_back("parameters", parameters);
    DesignObject clipped = b;
    clipped.modifyBase([](ObjectBase& base) { base.sewingClip = SewingClip(); });
    incompatible.emplace_back("clip", clipped);
    incompatible.emplace_back("not a curve", test::makeRun(5));
    for (const auto& [name, other] : incompatible)
        EXPECT_THROW((void)joiningCurve(a, other, BezierEndpoint::end, BezierEndpoint::start,
                                        BezierJoinPolicy::requireCoincident()),
                     CurveJoinError)
            << name;
    // Compatible in its properties but 1 unit away (31 against 30), so the refusal comes from the
    // path code as BezierPathError, not as CurveJoinError.
    DesignObject apart = b;
    apart.as<RunObject>()->curve = BezierPath(numberedID(299),
                                              {CubicBezierSegment(numberedID(250), {31, 0}, {33, 0}, {37, 0}, {40, 0})}, false);
    EXPECT_THROW((void)joiningCurve(a, apart, BezierEndpoint::end, BezierEndpoint::start,
                                    BezierJoinPolicy::requireCoincident()),
                 BezierPathError);
}

} // namespace
} // namespace qm
