/*
 * Builds vector paths for the tool and transport icons from coordinates given as fractions of a
 * target rectangle. at() turns such a fraction into a point, and the small helpers append strokes,
 * squares and curves to a path that the caller owns. stitchToolShape picks its drawing by tool,
 * canvasSymbolArt by symbol name and also says whether the path is to be filled. Neither paints
 * anything, and a tool or symbol they do not know gives an empty path.
 */
#include "App/Canvas/CanvasToolGlyph.h"

namespace qm {

namespace {

// u runs from left to right and v from top to bottom, both 0 to 1. In an 18 × 18 box at the
// origin, (0.5, 0.25) gives the point (9, 4.5).
QPointF at(const QRectF& r, double u, double v)
{
    return {r.left() + u * r.width(), r.top() + v * r.height()};
}

// The side is a fixed 4 units and does not grow with the rectangle, unlike the points placed by
// at().
void square(QPainterPath& path, const QPointF& centre)
{
    path.addRect(QRectF(centre.x() - 2, centre.y() - 2, 4, 4));
}

void line(QPainterPath& path, const QRectF& r, double u0, double v0, double u1, double v1)
{
    path.moveTo(at(r, u0, v0));
    path.lineTo(at(r, u1, v1));
}

// An S-shaped cubic from lower left to upper right. Its control points mirror each other through
// the centre, so at half way it passes exactly through (0.50, 0.50): for v, (0.80 + 3 × 0.05 + 3 ×
// 0.95 + 0.20) / 8 = 0.5.
void arch(QPainterPath& path, const QRectF& r)
{
    path.moveTo(at(r, 0.14, 0.80));
    path.cubicTo(at(r, 0.15, 0.05), at(r, 0.85, 0.95), at(r, 0.86, 0.20));
}

} // namespace

QPainterPath stitchToolShape(CanvasTool tool, const QRectF& r)
{
    QPainterPath path;
    switch (tool) {
    case CanvasTool::nodes:
        arch(path, r);
        // The first two squares repeat the end points of arch() and the third its midpoint, so a
        // change to the curve must be carried over here.
        square(path, at(r, 0.14, 0.80));
        square(path, at(r, 0.86, 0.20));
        square(path, at(r, 0.50, 0.50));
        break;
    case CanvasTool::curve:
        arch(path, r);
        square(path, at(r, 0.14, 0.80));
        square(path, at(r, 0.86, 0.20));
        // The two upright strokes stand in line with the end squares but clear of them; the second
        // is the first turned half a circle about the centre.
        line(path, r, 0.14, 0.58, 0.14, 0.12);
        line(path, r, 0.86, 0.42, 0.86, 0.88);
        break;
    case CanvasTool::run:
        // Four separate strokes with gaps between them, mirrored about u = 0.5, make a dashed
        // hump.
        line(path, r, 0.08, 0.75, 0.24, 0.55);
        line(path, r, 0.32, 0.46, 0.46, 0.28);
        line(path, r, 0.54, 0.28, 0.68, 0.46);
        line(path, r, 0.76, 0.55, 0.92, 0.75);
        break;
    case CanvasTool::fill:
        // The inset and corner radius are fixed units, while the hatching scales. Each hatch line
        // keeps u + v constant, at 0.55, 0.85, 1.15 and 1.45, which makes them parallel and evenly
        // spaced.
        path.addRoundedRect(r.adjusted(1, 2, -1, -2), 3, 3);
        line(path, r, 0.15, 0.40, 0.40, 0.15);
        line(path, r, 0.15, 0.70, 0.70, 0.15);
        line(path, r, 0.30, 0.85, 0.85, 0.30);
        line(path, r, 0.60, 0.85, 0.85, 0.60);
        break;
    default:
        break;
    }
    return path;
}

CanvasSymbolArt canvasSymbolArt(std::string_view symbol, const QRectF& r)
{
    CanvasSymbolArt art;
    auto& p = art.path;
    // Each call starts its own subpath with moveTo, so several shapes can share one path without a
    // line joining them.
    auto poly = [&](std::initializer_list<std::pair<double, double>> points, bool close) {
        bool first = true;
        for (auto [u, v] : points) {
            first ? p.moveTo(at(r, u, v)) : p.lineTo(at(r, u, v));
            first = false;
        }
        if (close)
            p.closeSubpath();
    };
    if (symbol == "cursorarrow") {
        poly({{0.25, 0.1}, {0.25, 0.85}, {0.45, 0.66}, {0.6, 0.95}, {0.7, 0.9}, {0.56, 0.62}, {0.82, 0.6}}, true);
    } else if (symbol == "rectangle.dashed") {
        // The dashes cover 0.1 to 0.3, 0.4 to 0.6 and 0.7 to 0.9 along the top and bottom edges;
        // each side gets a single dash.
        for (double u : {0.1, 0.4, 0.7}) {
            line(p, r, u, 0.2, u + 0.2, 0.2);
            line(p, r, u, 0.8, u + 0.2, 0.8);
        }
        line(p, r, 0.1, 0.35, 0.1, 0.65);
        line(p, r, 0.9, 0.35, 0.9, 0.65);
    } else if (symbol == "scissors") {
        p.addEllipse(at(r, 0.25, 0.25), r.width() * 0.13, r.height() * 0.13);
        p.addEllipse(at(r, 0.25, 0.75), r.width() * 0.13, r.height() * 0.13);
        // The blades mirror each other about v = 0.5 and cross near u = 0.53.
        line(p, r, 0.35, 0.33, 0.9, 0.85);
        line(p, r, 0.35, 0.67, 0.9, 0.15);
    } else if (symbol == "ruler") {
        poly({{0.05, 0.35}, {0.95, 0.35}, {0.95, 0.65}, {0.05, 0.65}}, true);
        // The middle tick is longer. The exact comparison works because u comes from the same
        // literal 0.5 in the list.
        for (double u : {0.2, 0.35, 0.5, 0.65, 0.8})
            line(p, r, u, 0.35, u, u == 0.5 ? 0.55 : 0.47);
    } else if (symbol == "textformat") {
        line(p, r, 0.15, 0.2, 0.85, 0.2);
        line(p, r, 0.5, 0.2, 0.5, 0.85);
        line(p, r, 0.35, 0.85, 0.65, 0.85);
    } else if (symbol == "play.fill") {
        art.filled = true;
        poly({{0.25, 0.12}, {0.85, 0.5}, {0.25, 0.88}}, true);
    } else if (symbol == "pause.fill") {
        art.filled = true;
        poly({{0.22, 0.12}, {0.42, 0.12}, {0.42, 0.88}, {0.22, 0.88}}, true);
        poly({{0.58, 0.12}, {0.78, 0.12}, {0.78, 0.88}, {0.58, 0.88}}, true);
    } else if (symbol == "backward.end.fill") {
        art.filled = true;
        poly({{0.12, 0.15}, {0.24, 0.15}, {0.24, 0.85}, {0.12, 0.85}}, true);
        // The triangle points at the bar. The forward symbol is this one mirrored, with each u
        // replaced by 1 - u.
        poly({{0.88, 0.15}, {0.88, 0.85}, {0.3, 0.5}}, true);
    } else if (symbol == "forward.end.fill") {
        art.filled = true;
        poly({{0.76, 0.15}, {0.88, 0.15}, {0.88, 0.85}, {0.76, 0.85}}, true);
        poly({{0.12, 0.15}, {0.12, 0.85}, {0.7, 0.5}}, true);
    } else if (symbol == "backward.frame.fill") {
        art.filled = true;
        poly({{0.7, 0.15}, {0.82, 0.15}, {0.82, 0.85}, {0.7, 0.85}}, true);
        // Here the bar stands behind the base of the triangle, not at its tip, which tells the
        // frame symbols from the end symbols.
        poly({{0.62, 0.15}, {0.62, 0.85}, {0.15, 0.5}}, true);
    } else if (symbol == "forward.frame.fill") {
        art.filled = true;
        poly({{0.18, 0.15}, {0.3, 0.15}, {0.3, 0.85}, {0.18, 0.85}}, true);
        poly({{0.38, 0.15}, {0.38, 0.85}, {0.85, 0.5}}, true);
    }
    return art;
}

} // namespace qm
