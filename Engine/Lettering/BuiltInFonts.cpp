#include "Engine/Lettering/BuiltInFonts.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Geometry/PolygonGeometry.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/OutlineSatinConversion.h"
#include "Engine/Lettering/SansStrokes.h"
#include "Engine/Model/DesignObject.h"

namespace qm {

const char* const kQuillmarshFontLicense =
    "Copyright Quillmarsh contributors. This embroidery font is part of Quillmarsh. You may sew, sell and "
    "share designs stitched with it, and copy, modify and redistribute the font itself, provided this notice "
    "stays with every copy of the font. It is provided \"as is\", without warranty of any kind.";

namespace {

constexpr double kSatinWidth = 3.2;

bool isDot(const SansStroke& stroke)
{
    return stroke.points.size() == 2 && stroke.points[0].distance(stroke.points[1]) < 1.0;
}

ObjectBase componentBase(const std::string& name)
{
    return ObjectBase(Uuid::random(), name, 0, Provenance::authored, true, false);
}

// Whether `point` is where some other open stroke of the glyph starts or ends.
bool endsAnotherStroke(const std::vector<SansStroke>& strokes, std::size_t self, const FPoint& point)
{
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& other = strokes[k];
        if (k == self || other.closed || other.points.empty())
            continue;
        if (other.points.front().distance(point) < 1e-6 || other.points.back().distance(point) < 1e-6)
            return true;
    }
    return false;
}

// The strokes outlined 3.2 units wide, united, and cut into satin columns and fills by the
// outline conversion. Dots and the full stop and comma get round caps, every other stroke
// butt caps; joins are round. Where two strokes meet end to end (the stem and bowls of "B")
// the meeting point is rounded like a join: two butt ends at a corner would leave a square
// notch of half the stroke width in the letter's outer corner.
std::vector<EmbroideryFont::Component> satinComponents(const std::string& character,
                                                       const std::vector<SansStroke>& strokes)
{
    std::vector<Polyline> rings;
    auto outline = [&](const Polyline& path, PolygonGeometry::Cap cap) {
        try {
            for (auto& region : PolygonGeometry::stroke(path, kSatinWidth, PolygonGeometry::Join::round, cap)) {
                rings.push_back(std::move(region.outline));
                for (auto& hole : region.holes)
                    rings.push_back(std::move(hole));
            }
        } catch (const PolygonGeometry::Failure&) {
            // This piece contributes nothing.
        }
    };
    for (std::size_t k = 0; k < strokes.size(); ++k) {
        const auto& stroke = strokes[k];
        const bool round = isDot(stroke) || character == "." || character == ",";
        outline(Polyline{stroke.points, stroke.closed}, round ? PolygonGeometry::Cap::round : PolygonGeometry::Cap::butt);
        if (round || stroke.closed || stroke.points.size() < 2)
            continue;
        // A round end on a short piece of the stroke's own end segment, so it turns like the
        // rest of the stroke's outline.
        auto roundEnd = [&](const FPoint& end, const FPoint& inward) {
            const double length = end.distance(inward);
            if (length <= 0 || !endsAnotherStroke(strokes, k, end))
                return;
            const double f = std::min(0.05 / length, 1.0);
            const FPoint near{end.x + (inward.x - end.x) * f, end.y + (inward.y - end.y) * f};
            outline(Polyline{{end, near}, false}, PolygonGeometry::Cap::round);
        };
        roundEnd(stroke.points.front(), stroke.points[1]);
        roundEnd(stroke.points.back(), stroke.points[stroke.points.size() - 2]);
    }
    std::vector<PolygonGeometry::Region> regions;
    if (!rings.empty()) {
        try {
            regions = PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0,
                                               PolygonGeometry::Join::round, PolygonGeometry::Winding::nonZero);
        } catch (const PolygonGeometry::Failure&) {
            return {};
        }
    }
    OutlineSatinConversion::Result converted;
    try {
        converted = OutlineSatinConversion::convert(regions, OutlineSatinConversion::Options(), character);
    } catch (const Error&) {
        return {};
    }
    std::vector<EmbroideryFont::Component> out;
    for (auto& object : converted.objects) {
        if (auto* satin = object.as<SatinObject>())
            out.emplace_back(std::move(*satin));
        else if (auto* fill = object.as<FillObject>())
            out.emplace_back(std::move(*fill));
    }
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
    // The font is built once for the whole process: a cancelled task that happens to read it
    // first must not leave it with letters missing, so the build ignores that task's token.
    static const EmbroideryFont font = [] {
        const CancellationScope uncancellable{std::stop_token{}};
        return makeSans(true);
    }();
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
