#include "Engine/Lettering/MonogramPreparation.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <optional>

#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringAlternatives.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {

namespace {

using Monogram::Arrangement;
using Monogram::Frame;

[[noreturn]] void refuse(const std::string& message)
{
    throw GenerationError::invalidParameter(message);
}

// The typed initial trimmed of white space and upper-cased (root locale); exactly one
// character that the font has.
std::string preparedInitial(const std::optional<std::string>& typed, const std::string& field,
                            const EmbroideryFont& font)
{
    icu::UnicodeString text = icu::UnicodeString::fromUTF8(typed.value_or(""));
    std::int32_t start = 0;
    std::int32_t end = text.length();
    while (start < end && u_isUWhiteSpace(text.char32At(start)))
        start = text.moveIndex32(start, 1);
    while (end > start) {
        const std::int32_t previous = text.moveIndex32(end, -1);
        if (!u_isUWhiteSpace(text.char32At(previous)))
            break;
        end = previous;
    }
    icu::UnicodeString trimmed(text, start, end - start);
    trimmed.toUpper(icu::Locale::getRoot());
    std::string letter;
    trimmed.toUTF8String(letter);
    if (graphemeCount(letter) != 1)
        refuse("Enter one letter for the " + field + " initial.");
    if (!findGlyph(font, letter))
        refuse("The font has no glyph for ‘" + quotedForDisplay(letter) + "’.");
    return letter;
}

// One letter of the composition: its character, its cap height as a share of the largest
// letter's, and where its baseline starts, in units of the largest cap height.
struct Placement {
    std::string letter;
    double ratio = 1;
    FPoint origin;
};

LetteringObject letterObject(const std::string& letter, const EmbroideryFont& font, double capHeightMM, FPoint origin)
{
    LetteringObject lettering(ObjectBase(Uuid::random(), "Monogram " + letter, 0, Provenance::authored, true, false),
                              letter, font.id,
                              LetteringParameters(capHeightMM, 0, Baseline::straight(), SatinParameters()));
    lettering.embeddedFont = font;
    lettering.parameters.origin = origin;
    return lettering;
}

std::optional<FBounds> boundsOf(const std::vector<DesignObject>& objects)
{
    std::optional<FBounds> out;
    for (const auto& object : objects)
        unite(out, objectGeometryBounds(object));
    return out;
}

// Reference cap height at which the letters are measured once.
constexpr double kMeasureCapMM = 10.0;
// Space between letters, in units of the largest cap height.
constexpr double kGap = 0.1;
// Share of the frame's inner room the letters may fill.
constexpr double kFrameMargin = 0.85;

// The arrangement's letters, left to right, with baselines for a largest cap height of 1.
// `extent` gives a letter's bounds at cap height 1 relative to its baseline start.
std::vector<Placement> compose(Arrangement arrangement, const Monogram::Initials& initials, const EmbroideryFont& font,
                               const std::function<FBounds(const std::string&)>& extent)
{
    struct Wanted {
        const std::optional<std::string>* typed;
        const char* field;
        double ratio;
    };
    std::vector<Wanted> wanted;
    switch (arrangement) {
    case Arrangement::traditional:
        wanted = {{&initials.first, "first", 0.6}, {&initials.last, "last", 1.0}, {&initials.middle, "middle", 0.6}};
        break;
    case Arrangement::block:
        wanted = {{&initials.first, "first", 1.0}, {&initials.middle, "middle", 1.0}, {&initials.last, "last", 1.0}};
        break;
    case Arrangement::stacked:
        wanted = {{&initials.last, "last", 1.0}, {&initials.first, "first", 0.45}, {&initials.middle, "middle", 0.45}};
        break;
    case Arrangement::single:
        wanted = {{&initials.last, "last", 1.0}};
        break;
    case Arrangement::couple:
        wanted = {{&initials.first, "first", 0.6},
                  {&initials.last, "last", 1.0},
                  {&initials.partnerFirst, "partner's first", 0.6}};
        break;
    }
    // The fields are checked in the order first, middle, last, partner's first.
    static constexpr const char* kFieldOrder[] = {"first", "middle", "last", "partner's first"};
    std::map<std::string, std::string> letters;
    for (const char* field : kFieldOrder)
        for (const auto& w : wanted)
            if (std::string(w.field) == field)
                letters[field] = preparedInitial(*w.typed, field, font);

    // Letters are lined up by their drawn extent: small letters centred on the large one, or in
    // the stacked arrangement the upper one's top on its top and the lower one's foot on its foot.
    std::vector<Placement> out;
    const FBounds large = extent(letters["last"]);
    double cursor = 0;
    if (arrangement == Arrangement::stacked) {
        out.push_back({letters["last"], 1.0, {-large.minX, 0}});
        cursor = large.maxX - large.minX + kGap;
        const double small = wanted[1].ratio;
        const FBounds upper = extent(letters["first"]);
        const FBounds lower = extent(letters["middle"]);
        out.push_back({letters["first"], small, {cursor - upper.minX * small, large.minY - upper.minY * small}});
        out.push_back({letters["middle"], small, {cursor - lower.minX * small, large.maxY - lower.maxY * small}});
        return out;
    }
    for (const auto& w : wanted) {
        const auto& letter = letters[w.field];
        const FBounds b = extent(letter);
        const double baseline =
            w.ratio == 1.0 ? 0.0 : (large.minY + large.maxY) / 2 - (b.minY + b.maxY) / 2 * w.ratio;
        out.push_back({letter, w.ratio, {cursor - b.minX * w.ratio, baseline}});
        cursor += (b.maxX - b.minX) * w.ratio + kGap;
    }
    return out;
}

// The largest cap height (mm) at which a composition w × h (in cap units) fits the frame of
// finished height D, and the share of the height the letters take.
double capHeightFor(Frame frame, double w, double h, double D)
{
    const double R = D / 2;
    switch (frame) {
    case Frame::none:
        return D / h;
    case Frame::circle:
        return std::min(0.55 * D / h, kFrameMargin * R / std::hypot(w / 2, h / 2));
    case Frame::doubleCircle:
        return std::min(0.5 * D / h, kFrameMargin * 0.88 * R / std::hypot(w / 2, h / 2));
    case Frame::scallop:
        return std::min(0.55 * D / h, kFrameMargin * 0.9 * R / std::hypot(w / 2, h / 2));
    case Frame::oval: {
        const double a = 0.65 * D;
        const double b = 0.5 * D;
        return std::min(0.55 * D / h, kFrameMargin / std::hypot(w / 2 / a, h / 2 / b));
    }
    case Frame::diamond:
        return std::min(0.5 * D / h, kFrameMargin * R / (w / 2 + h / 2));
    case Frame::square:
        return std::min(0.6 * D / h, kFrameMargin * D / std::max(w, h));
    }
    return D / h;
}

Polyline ellipse(FPoint centre, double rx, double ry, int segments)
{
    Polyline out;
    out.closed = true;
    for (int i = 0; i < segments; ++i) {
        const double t = 2 * std::numbers::pi * i / segments - std::numbers::pi / 2;
        out.points.push_back({centre.x + rx * std::cos(t), centre.y + ry * std::sin(t)});
    }
    return out;
}

// The frame's closed outlines around `centre`, outermost first, for a finished height D.
std::vector<Polyline> frameOutlines(Frame frame, FPoint centre, double D)
{
    const double R = D / 2;
    switch (frame) {
    case Frame::none:
        return {};
    case Frame::circle:
        return {ellipse(centre, R, R, 120)};
    case Frame::doubleCircle:
        return {ellipse(centre, R, R, 120), ellipse(centre, 0.88 * R, 0.88 * R, 120)};
    case Frame::oval:
        return {ellipse(centre, 1.3 * R, R, 144)};
    case Frame::diamond:
        return {Polyline{{{centre.x, centre.y - R}, {centre.x + R, centre.y}, {centre.x, centre.y + R},
                          {centre.x - R, centre.y}},
                         true}};
    case Frame::square: {
        // Rounded corners of radius 0.1 × D, eight segments each.
        const double r = 0.1 * D;
        const double inner = R - r;
        Polyline out;
        out.closed = true;
        const FPoint corners[] = {{inner, -inner}, {inner, inner}, {-inner, inner}, {-inner, -inner}};
        for (int k = 0; k < 4; ++k) {
            const double from = -std::numbers::pi / 2 + k * std::numbers::pi / 2;
            for (int i = 0; i <= 8; ++i) {
                const double t = from + (std::numbers::pi / 2) * i / 8;
                out.points.push_back(
                    {centre.x + corners[k].x + r * std::cos(t), centre.y + corners[k].y + r * std::sin(t)});
            }
        }
        return {out};
    }
    case Frame::scallop: {
        // Sixteen outward arcs on a circle: the arcs reach R, the points between them 0.9 R.
        Polyline out;
        out.closed = true;
        const int arcs = 16;
        const int perArc = 12;
        for (int i = 0; i < arcs * perArc; ++i) {
            const double t = 2 * std::numbers::pi * i / (arcs * perArc) - std::numbers::pi / 2;
            // Arcs centred on the top, bottom and sides, so the outline is D tall.
            const double bump = std::sin(std::numbers::pi * double((i + perArc / 2) % perArc) / perArc);
            const double radius = R * (0.9 + 0.1 * bump);
            out.points.push_back({centre.x + radius * std::cos(t), centre.y + radius * std::sin(t)});
        }
        return {out};
    }
    }
    return {};
}

// The outlines the gallery draws for one object, as the lettering source preview collects them.
void appendPaths(std::vector<MonogramPreparation::PreviewPath>& out, const DesignObject& object, bool isFrame)
{
    if (const auto* run = object.as<RunObject>()) {
        Polyline path = run->path;
        if (run->curve) {
            try {
                path = run->curve->flattened(0.05, 20, 100000);
            } catch (const std::exception&) {
                path = run->path;
            }
        }
        out.push_back({std::move(path), isFrame});
    } else if (const auto* satin = object.as<SatinObject>()) {
        out.push_back({satin->rails.left, isFrame});
        out.push_back({satin->rails.right, isFrame});
    } else if (const auto* fill = object.as<FillObject>()) {
        out.push_back({fill->outline, isFrame});
        for (const auto& hole : fill->holes)
            out.push_back({hole, isFrame});
    } else if (const auto* applique = object.as<AppliqueObject>()) {
        out.push_back({applique->outline, isFrame});
        for (const auto& hole : applique->holes)
            out.push_back({hole, isFrame});
    }
}

} // namespace

MonogramPreparation::MonogramPreparation(const Design& sourceDesign, const Monogram::Style& style,
                                         const Monogram::Initials& initials, const EmbroideryFont& font,
                                         Monogram::Use, double heightMM)
    : source(sourceDesign)
{
    // The garment only proposes the height, which the caller passes on its own.
    checkCancellation();
    if (!std::isfinite(heightMM) || heightMM < 10.0 || heightMM > 400.0)
        refuse("Choose a monogram height from 10 to 400 mm.");
    validateFont(font);

    // Each letter measured once at a reference size, in units of its cap height.
    std::map<std::string, FBounds> measured;
    auto extent = [&](const std::string& letter) {
        auto found = measured.find(letter);
        if (found != measured.end())
            return found->second;
        checkCancellation();
        const auto b = boundsOf(LetteringLayout::objects(letterObject(letter, font, kMeasureCapMM, {0, 0}), false));
        if (!b || !(b->height() > 0) || !(b->width() >= 0))
            refuse("The font's glyphs have no height.");
        const FBounds unit{b->minX / kMeasureCapMM, b->minY / kMeasureCapMM, b->maxX / kMeasureCapMM,
                           b->maxY / kMeasureCapMM};
        measured.emplace(letter, unit);
        return unit;
    };
    const auto placements = compose(style.arrangement, initials, font, extent);

    std::optional<FBounds> composition;
    for (const auto& p : placements) {
        const FBounds b = extent(p.letter);
        unite(composition, FBounds{p.origin.x + b.minX * p.ratio, p.origin.y + b.minY * p.ratio,
                                     p.origin.x + b.maxX * p.ratio, p.origin.y + b.maxY * p.ratio});
    }
    const double cap = capHeightFor(style.frame, composition->width(), composition->height(), heightMM);

    // The letters at their finished size, then the frame around their centre.
    std::vector<DesignObject> laidOutLetters;
    for (const auto& p : placements) {
        checkCancellation();
        auto laidOut = LetteringLayout::objects(
            letterObject(p.letter, font, cap * p.ratio, {p.origin.x * cap, p.origin.y * cap}), false);
        for (auto& object : laidOut)
            laidOutLetters.push_back(std::move(object));
    }
    const auto letterBounds = boundsOf(laidOutLetters);
    if (!letterBounds || !(letterBounds->height() > 0))
        refuse("The font's glyphs have no height.");
    const FPoint centre{(letterBounds->minX + letterBounds->maxX) / 2, (letterBounds->minY + letterBounds->maxY) / 2};
    auto outlines = frameOutlines(style.frame, centre, heightMM);

    std::optional<FBounds> whole = letterBounds;
    for (const auto& outline : outlines)
        unite(whole, outline.bounds());

    // Centred on x = 0, its top a tenth of the height below the visible content.
    FPoint shift{-(whole->minX + whole->maxX) / 2, -(whole->minY + whole->maxY) / 2};
    if (const auto content = visibleContentBounds(source))
        shift.y = content->maxY + 0.1 * heightMM - whole->minY;
    const AffineTransformMM move{1, 0, 0, 1, shift.x, shift.y};

    colors = source.colors;
    if (colors.empty()) {
        colors.push_back(ColorStop{RGB{0x1E, 0x3A, 0x8A}, std::string("Navy"), std::nullopt});
        colors.push_back(ColorStop{RGB{0xB0, 0x8D, 0x57}, std::string("Gold"), std::nullopt});
    }
    const std::int64_t frameColor = colors.size() >= 2 ? 1 : 0;

    std::vector<DesignObject> frameObjects;
    std::optional<DesignObject> appliqueFrame;
    for (std::size_t i = 0; i < outlines.size(); ++i) {
        Polyline outline = outlines[i];
        for (auto& point : outline.points)
            point = move.applying(point);
        ObjectBase base(Uuid::random(), "Monogram frame", frameColor, Provenance::authored, true, false);
        if (style.applique && i == 0) {
            appliqueFrame = DesignObject(AppliqueObject(std::move(base), std::move(outline), {}, AppliqueParameters()));
        } else {
            // A triple run (bean stitch) so that the line shows on textured fabric.
            frameObjects.emplace_back(
                RunObject(std::move(base), std::move(outline), RunParameters(2.5, 3, true, true, 1.0)));
        }
    }

    // Each letter stays one lettering object: it sews as lettering does, its pieces joined by
    // hidden or trimmed travel and without stitches too short to sew cleanly.
    if (appliqueFrame) {
        appendPaths(paths, *appliqueFrame, true);
        objects.push_back(std::move(*appliqueFrame));
    }
    for (const auto& p : placements) {
        checkCancellation();
        auto letter = letterObject(p.letter, font, cap * p.ratio, move.applying({p.origin.x * cap, p.origin.y * cap}));
        for (const auto& piece : LetteringLayout::objects(letter, false))
            appendPaths(paths, piece, false);
        objects.emplace_back(std::move(letter));
    }
    for (auto& frame : frameObjects) {
        appendPaths(paths, frame, true);
        objects.push_back(std::move(frame));
    }

    for (const auto& object : objects) {
        checkCancellation();
        (void)generateStitches(object, GenerationContext::defaultContext());
    }

    // The letters' pieces and the frame sew one after another: travel between them that would
    // lie over bare fabric is cut, as within lettering (the design's last object included).
    result = source;
    result.colors = colors;
    result.objects.insert(result.objects.end(), objects.begin(), objects.end());
    markTrimsBeforeVisibleTravel(result.objects, source.objects.size());
    std::copy(result.objects.begin() + static_cast<std::ptrdiff_t>(source.objects.size()), result.objects.end(),
              objects.begin());
}

} // namespace qm
