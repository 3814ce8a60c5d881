#pragma once

// SVG path data ("d") and the basic shapes as chains of cubic curves in user units. Lines
// and quadratic curves become cubics; elliptical arcs are split into pieces of at most
// 90 degrees. Each segment starts exactly where the previous one ends.

#include <cstddef>
#include <string_view>
#include <vector>

#include "Engine/Geometry/FPoint.h"

namespace qm::svg {

struct Cubic {
    FPoint p0, p1, p2, p3;
};

struct Subpath {
    std::vector<Cubic> segments;
    bool closed = false;
};

struct PathData {
    std::vector<Subpath> subpaths;
    // Start points of subpaths that were drawn but have no length ("M 5 5 Z", "M 5 5 h 0"):
    // a round or square line cap turns each into a dot.
    std::vector<FPoint> dots;
    // The text broke the grammar; what came before the error is kept.
    bool malformed = false;
    // More than the segment budget would have been produced; the result is incomplete.
    bool overBudget = false;

    std::size_t segmentCount() const;
};

// Builds subpaths under a budget of segments; segments whose four points coincide are
// left out and subpaths without segments are dropped.
class PathBuilder {
public:
    explicit PathBuilder(std::size_t segmentBudget) : budget_(segmentBudget) {}

    void moveTo(FPoint p);
    void lineTo(FPoint p);
    void cubicTo(FPoint c1, FPoint c2, FPoint p);
    void quadTo(FPoint c, FPoint p);
    void arcTo(double rx, double ry, double rotationDegrees, bool largeArc, bool sweep, FPoint p);
    void close();

    FPoint current() const { return current_; }
    PathData finish();
    bool overBudget() const { return result_.overBudget; }
    void markMalformed() { result_.malformed = true; }

private:
    void append(const Cubic& cubic);
    void endSubpath(bool closed);

    std::size_t budget_;
    std::size_t used_ = 0;
    PathData result_;
    Subpath open_;
    FPoint start_;
    FPoint current_;
    // A drawing command followed the last moveto.
    bool drawn_ = false;
};

PathData parsePathData(std::string_view text, std::size_t segmentBudget);

// The outline of a rectangle (rounded when rx, ry > 0), an ellipse and a point list.
PathData rectanglePath(double x, double y, double width, double height, double rx, double ry);
PathData ellipsePath(double cx, double cy, double rx, double ry);
PathData polyPath(const std::vector<double>& coordinates, bool closed, std::size_t segmentBudget);

} // namespace qm::svg
