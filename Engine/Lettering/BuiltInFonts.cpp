#include "Engine/Lettering/BuiltInFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/SansStrokes.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

const char* const kQuillmarshFontLicense =
    "Copyright Quillmarsh contributors. This embroidery font is part of Quillmarsh. You may sew, sell and "
    "share designs stitched with it, and copy, modify and redistribute the font itself, provided this notice "
    "stays with every copy of the font. It is provided \"as is\", without warranty of any kind.";

namespace {

constexpr double kSatinWidth = 3.2;
// Turns sharper than this split a satin stroke into separate columns.
constexpr double kSplitTurnDegrees = 60.0;

bool isDot(const SansStroke& stroke)
{
    return stroke.points.size() == 2 && stroke.points[0].distance(stroke.points[1]) < 1.0;
}

double turnDegrees(const FPoint& a, const FPoint& b, const FPoint& c)
{
    const double x1 = b.x - a.x, y1 = b.y - a.y, x2 = c.x - b.x, y2 = c.y - b.y;
    const double l1 = std::hypot(x1, y1), l2 = std::hypot(x2, y2);
    if (l1 == 0 || l2 == 0)
        return 0;
    const double cosine = std::clamp((x1 * x2 + y1 * y2) / (l1 * l2), -1.0, 1.0);
    return std::acos(cosine) * 180.0 / std::numbers::pi;
}

// Rails ±half beside an open centre line, each vertex pushed along its mitred normal.
SatinRails railsAlong(const std::vector<FPoint>& pts, double half)
{
    SatinRails rails;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        double nx = 0, ny = 0;
        double ux = 0, uy = 0;
        auto normalOf = [](const FPoint& a, const FPoint& b, double& x, double& y) {
            const double dx = b.x - a.x, dy = b.y - a.y, len = std::hypot(dx, dy);
            x = len > 0 ? -dy / len : 0;
            y = len > 0 ? dx / len : 0;
        };
        double ax = 0, ay = 0, bx = 0, by = 0;
        if (i > 0)
            normalOf(pts[i - 1], pts[i], ax, ay);
        if (i + 1 < pts.size())
            normalOf(pts[i], pts[i + 1], bx, by);
        if (i == 0) {
            ax = bx;
            ay = by;
        }
        if (i + 1 == pts.size()) {
            bx = ax;
            by = ay;
        }
        nx = ax + bx;
        ny = ay + by;
        const double len = std::hypot(nx, ny);
        if (len > 1e-9) {
            ux = nx / len;
            uy = ny / len;
        } else {
            ux = ax;
            uy = ay;
        }
        const double cosHalf = ux * ax + uy * ay;
        const double scale = cosHalf > 0.5 ? 1.0 / cosHalf : 2.0;
        rails.left.points.push_back({pts[i].x + ux * half * scale, pts[i].y + uy * half * scale});
        rails.right.points.push_back({pts[i].x - ux * half * scale, pts[i].y - uy * half * scale});
    }
    return rails;
}

// Open centre lines of one stroke: a closed ring is opened where it starts, and sharp turns
// split the line into separate columns. Repeated points are dropped.
std::vector<std::vector<FPoint>> columnsOf(const SansStroke& stroke)
{
    std::vector<FPoint> pts;
    for (const auto& p : stroke.points)
        if (pts.empty() || pts.back().distance(p) > 1e-9)
            pts.push_back(p);
    if (stroke.closed && !pts.empty())
        pts.push_back(pts.front());
    std::vector<std::vector<FPoint>> out;
    std::vector<FPoint> current;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        current.push_back(pts[i]);
        if (i > 0 && i + 1 < pts.size() && turnDegrees(pts[i - 1], pts[i], pts[i + 1]) > kSplitTurnDegrees) {
            out.push_back(current);
            current = {pts[i]};
        }
    }
    if (current.size() >= 2)
        out.push_back(current);
    return out;
}

ObjectBase componentBase(const std::string& name)
{
    return ObjectBase(Uuid::random(), name, 0, Provenance::authored, true, false);
}

std::vector<EmbroideryFont::Component> satinComponents(const std::string& character,
                                                       const std::vector<SansStroke>& strokes)
{
    std::vector<EmbroideryFont::Component> out;
    const double half = kSatinWidth / 2;
    auto nameFor = [&](std::size_t n) {
        return n == 0 ? character : character + " " + std::to_string(n + 1);
    };
    for (const auto& stroke : strokes) {
        if (isDot(stroke) || character == "." || character == ",") {
            if (isDot(stroke)) {
                // A round dot: a short column across the pen's disc.
                const FPoint c = stroke.points[0];
                SatinRails rails;
                rails.left.points = {{c.x - half * 0.5, c.y - half * 0.85}, {c.x + half * 0.5, c.y - half * 0.85}};
                rails.right.points = {{c.x - half * 0.5, c.y + half * 0.85}, {c.x + half * 0.5, c.y + half * 0.85}};
                out.emplace_back(SatinObject(componentBase(nameFor(out.size())), rails, SatinParameters()));
                continue;
            }
            // The comma: a column that narrows towards its tail.
            auto rails = railsAlong(stroke.points, half);
            const FPoint tail = stroke.points.back();
            const FPoint head = stroke.points.front();
            const double dx = tail.x - head.x, dy = tail.y - head.y, len = std::hypot(dx, dy);
            rails.left.points.back() = {tail.x - dy / len * half * 0.4, tail.y + dx / len * half * 0.4};
            rails.right.points.back() = {tail.x + dy / len * half * 0.4, tail.y - dx / len * half * 0.4};
            out.emplace_back(SatinObject(componentBase(nameFor(out.size())), rails, SatinParameters()));
            continue;
        }
        for (const auto& column : columnsOf(stroke))
            out.emplace_back(SatinObject(componentBase(nameFor(out.size())), railsAlong(column, half), SatinParameters()));
    }
    // Letters are not joined: the thread is cut before each letter instead of dragging across.
    if (!out.empty())
        std::get<SatinObject>(out.front().value).base.trimBefore = true;
    return out;
}

std::vector<EmbroideryFont::Component> runComponents(const std::string& character,
                                                     const std::vector<SansStroke>& strokes)
{
    std::vector<EmbroideryFont::Component> out;
    for (const auto& stroke : strokes) {
        Polyline path;
        path.closed = stroke.closed;
        if (isDot(stroke)) {
            const FPoint p = stroke.points[0];
            path.points = {p, {p.x + 0.6, p.y}, {p.x + 0.6, p.y + 0.6}, p};
        } else {
            path.points = stroke.points;
        }
        out.emplace_back(RunObject(componentBase(character + " stroke"), std::move(path),
                                   RunParameters(2.0, 2, false, false, 1.0)));
    }
    return out;
}

// Strokes shifted so the leftmost point lies at 1.5 table units, then doubled; the advance
// leaves 3.0 font units beyond the rightmost point.
std::pair<std::vector<SansStroke>, double> placed(const std::vector<SansStroke>& strokes)
{
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    for (const auto& stroke : strokes)
        for (const auto& p : stroke.points) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
        }
    double shift = 1.5 - minX;
    if (!std::isfinite(minX)) {
        shift = 1.5;
        maxX = 0;
    }
    std::vector<SansStroke> out;
    for (const auto& stroke : strokes) {
        SansStroke moved{{}, stroke.closed};
        for (const auto& p : stroke.points)
            moved.points.push_back({2 * (p.x + shift), 2 * p.y});
        out.push_back(std::move(moved));
    }
    return {out, 2 * (maxX + shift + 0.8 + 0.7)};
}

EmbroideryFont makeTechnicalDigits()
{
    const auto& table = BuiltInFonts::sansStrokes();
    const std::vector<std::pair<std::string, std::string>> keys = {
        {"0", "0"}, {"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"5", "5"},
        {"6", "6"}, {"7", "7"}, {"8", "8"}, {"9", "9"}, {"-", "-"}, {"−", "-"}};
    double widest = 0;
    for (const auto& [key, source] : keys) {
        auto [strokes, advance] = placed(table.at(source));
        widest = std::max(widest, advance);
    }
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs[" "] = EmbroideryFont::Glyph(7.2, {});
    for (const auto& [key, source] : keys) {
        auto [strokes, advance] = placed(table.at(source));
        // Centre the ink within the common advance.
        const double shift = (widest - advance) / 2;
        for (auto& stroke : strokes)
            for (auto& p : stroke.points)
                p.x += shift;
        glyphs[key] = EmbroideryFont::Glyph(widest, runComponents(key, strokes));
    }
    return EmbroideryFont("quillmarsh-technical-digits-run-1", "Technical Digits (run)", kQuillmarshFontLicense, 20.0,
                          std::move(glyphs), {});
}

} // namespace

EmbroideryFont BuiltInFonts::makeSans(bool satin)
{
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs[" "] = EmbroideryFont::Glyph(7.2, {});
    for (const auto& [character, strokes] : sansStrokes()) {
        auto [moved, advance] = placed(strokes);
        glyphs[character] = EmbroideryFont::Glyph(advance, satin ? satinComponents(character, moved)
                                                                 : runComponents(character, moved));
    }
    if (satin)
        return EmbroideryFont("quillmarsh-sans-satin-1", "Quillmarsh Sans (satin)", kQuillmarshFontLicense, 20.0,
                              std::move(glyphs), {});
    return EmbroideryFont("quillmarsh-sans-run-1", "Quillmarsh Sans (run)", kQuillmarshFontLicense, 20.0,
                          std::move(glyphs), {});
}

const EmbroideryFont& BuiltInFonts::satinSans()
{
    static const EmbroideryFont font = makeSans(true);
    return font;
}

const EmbroideryFont& BuiltInFonts::runSans()
{
    static const EmbroideryFont font = makeSans(false);
    return font;
}

std::vector<EmbroideryFont> BuiltInFonts::all()
{
    std::vector<EmbroideryFont> out{satinSans(), runSans(), TechnicalDigits::font()};
    for (const auto& font : BundledAssetCatalog::fonts())
        out.push_back(font);
    return out;
}

const EmbroideryFont& TechnicalDigits::font()
{
    static const EmbroideryFont font = makeTechnicalDigits();
    return font;
}

} // namespace qm
