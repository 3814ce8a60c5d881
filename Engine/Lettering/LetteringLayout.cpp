#include "Engine/Lettering/LetteringLayout.h"

#include "Engine/Editing/ObjectTransforms.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/LetteringGeneration.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringOverrideRules.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Lettering/SatinWidth.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Stitches/StitchBlock.h"

namespace qm {
namespace {

constexpr double kRunPathToleranceMM = 0.05;
// Jumps longer than this between the pieces of lettering are trimmed: the quality check
// reports longer untrimmed jumps as loose thread.
constexpr double kTrimmedJumpMM = 10.0;

double machineDistanceMM(const Point& a, const Point& b)
{
    return std::hypot(double(a.x) - double(b.x), double(a.y) - double(b.y)) / 10.0;
}

const char* const kLimitsMessage = "Use 1–512 characters, finite height/spacing and line spacing from 0.5 to 5.";

// The first character (as UTF-8) written right to left: Hebrew, Arabic, Syriac, Thaana and
// the other scripts of strong right-to-left direction.
std::optional<std::string> firstRightToLeftCharacter(const std::string& text)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
    const auto length = static_cast<std::int32_t>(text.size());
    for (std::int32_t i = 0; i < length;) {
        const std::int32_t start = i;
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0)
            continue;
        const auto direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC)
            return text.substr(std::size_t(start), std::size_t(i - start));
    }
    return std::nullopt;
}

[[noreturn]] void refuse(std::string message)
{
    throw GenerationError::invalidParameter(std::move(message));
}

bool isSourceProvenance(Provenance p)
{
    return p == Provenance::authored || p == Provenance::vectorImport || p == Provenance::autoDigitized;
}

Uuid derivedID(const Uuid& id, std::uint64_t n)
{
    Uuid out = id;
    std::uint64_t low = 0;
    for (int i = 0; i < 8; ++i)
        low |= std::uint64_t(out.bytes[std::size_t(8 + i)]) << (8 * i);
    low ^= n + 1;
    for (int i = 0; i < 8; ++i)
        out.bytes[std::size_t(8 + i)] = std::uint8_t(low >> (8 * i));
    return out;
}

void forceCoverSpacing(DesignObject& object, double spacingMM)
{
    if (auto* satin = object.as<SatinObject>()) {
        satin->parameters.density = spacingMM;
        satin->parameters.endDensity.reset();
    } else if (auto* fill = object.as<FillObject>()) {
        fill->parameters.spacing = spacingMM;
    }
}

void adaptUnderlay(SatinObject& satin)
{
    const auto width = satinMedianWidthMM(satin);
    if (!width)
        return;
    if (*width < kNarrowSatinBelowMM)
        satin.parameters.underlay.kinds = {UnderlayKind::centerRun};
    else if (*width >= 2 * kNarrowSatinBelowMM)
        satin.parameters.underlay.kinds = {UnderlayKind::edgeRun, UnderlayKind::zigzag};
    else
        satin.parameters.underlay.kinds = {UnderlayKind::centerRun, UnderlayKind::zigzag};
}

struct Placement {
    double theta = 0;
    double x = 0;
    double y = 0;
};

} // namespace

std::vector<DesignObject> LetteringLayout::objects(const LetteringObject& lettering, bool coveredTravel)
{
    checkCancellation();
    const auto& font = lettering.embeddedFont;
    if (!font || font->id != lettering.fontID)
        refuse("This lettering needs its embedded embroidery font.");
    validateFont(*font);
    if (lettering.transform)
        checkInvertible(*lettering.transform);

    const auto& p = lettering.parameters;
    const double lineSpacing = p.lineSpacing.value_or(1.3);
    const std::size_t characterCount = graphemeCount(lettering.text);
    if (lettering.text.empty() || lettering.text.size() > 8192 || characterCount > 512 || !std::isfinite(p.heightMM) ||
        p.heightMM < 0.1 || p.heightMM > 500.0 || !std::isfinite(p.letterSpacing) || p.letterSpacing < -1.0 ||
        p.letterSpacing > 5.0 || !std::isfinite(lineSpacing) || lineSpacing < 0.5 || lineSpacing > 5.0 ||
        (p.origin && (!std::isfinite(p.origin->x) || !std::isfinite(p.origin->y))))
        refuse(kLimitsMessage);
    if (p.coverRowSpacingMM &&
        (!std::isfinite(*p.coverRowSpacingMM) || *p.coverRowSpacingMM < 0.2 || *p.coverRowSpacingMM > 2.0))
        refuse("Choose a lettering cover row spacing from 0.2 to 2 mm, or restore font spacing.");
    if (p.satinWidthCompensationPercent &&
        (!std::isfinite(*p.satinWidthCompensationPercent) || *p.satinWidthCompensationPercent < 0 ||
         *p.satinWidthCompensationPercent > 100.0))
        refuse("Use satin width compensation from 0 to 100 percent, or restore Font Settings.");

    // Glyphs are placed left to right in the order the text is stored; a right-to-left script
    // would come out reversed, so it is refused rather than sewn backwards.
    if (auto rtl = firstRightToLeftCharacter(lettering.text))
        refuse("‘" + quotedForDisplay(*rtl) +
               "’ belongs to a right-to-left script, which lettering does not lay out. Use left-to-right text.");

    // Lines of characters; every line break counts as one character for the overrides.
    const auto characters = letteringCharacters(lettering.text);
    std::vector<std::vector<std::pair<std::int64_t, std::string>>> lines(1);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        if (characters[i] == "\n")
            lines.emplace_back();
        else
            lines.back().emplace_back(std::int64_t(i), characters[i]);
    }
    if (lines.size() > 32)
        refuse("Use at most 32 text lines.");
    const auto baselineCase = p.baseline.baselineCase();
    if (baselineCase != Baseline::Case::straight && lines.size() != 1)
        refuse("Arc and circle baselines support one line.");

    std::map<std::int64_t, LetteringOverrides::Item> overrides;
    if (p.letterOverrides)
        overrides = validatedOverrides(*p.letterOverrides, lettering.text);

    std::map<std::string, std::map<std::string, double>> kerning;
    for (const auto& entry : font->kerning)
        kerning[entry.left][entry.right] = entry.adjustment;
    auto kerningOf = [&](const std::string& left, const std::string& right) {
        auto outer = kerning.find(left);
        if (outer == kerning.end())
            return 0.0;
        auto inner = outer->second.find(right);
        return inner == outer->second.end() ? 0.0 : inner->second;
    };

    const double s = p.heightMM / font->capHeight;
    const double gap = p.letterSpacing * p.heightMM;
    const FPoint origin = p.origin.value_or(FPoint{});
    const bool sourceLettering = isSourceProvenance(lettering.base.provenance);

    std::vector<DesignObject> out;
    for (std::size_t j = 0; j < lines.size(); ++j) {
        const auto& line = lines[j];
        std::vector<const EmbroideryFont::Glyph*> glyphs;
        std::vector<double> positions;
        double pen = 0;
        for (std::size_t k = 0; k < line.size(); ++k) {
            checkCancellation();
            const auto* glyph = findGlyph(*font, line[k].second);
            if (!glyph)
                refuse("Font has no glyph for ‘" + quotedForDisplay(line[k].second) + "’.");
            if (k > 0) {
                pen += gap + s * kerningOf(line[k - 1].second, line[k].second);
                if (pen < positions.back())
                    refuse("Spacing and kerning reverse glyph order. Increase letter spacing.");
            }
            positions.push_back(pen);
            glyphs.push_back(glyph);
            pen += s * glyph->advance;
        }
        const double width = line.empty() ? 0.0 : pen;
        const auto alignment = p.alignment.value_or(TextAlignment::left);
        const double offset = alignment == TextAlignment::center ? -width / 2
                              : alignment == TextAlignment::right ? -width
                                                                  : 0.0;
        double radius = 0;
        bool radiusValid = false;
        if (const auto* arc = p.baseline.asArc())
            radius = arc->radiusMM;
        if (const auto* circle = p.baseline.asCircle())
            radius = circle->radiusMM;
        radiusValid = std::isfinite(radius) && radius >= p.heightMM && radius <= 10000.0;

        for (std::size_t k = 0; k < line.size(); ++k) {
            checkCancellation();
            const double u = positions[k] + offset;
            Placement place;
            if (baselineCase == Baseline::Case::straight) {
                place = {0, u, double(j) * lineSpacing * p.heightMM};
            } else if (baselineCase == Baseline::Case::arc) {
                if (!radiusValid || width > std::numbers::pi * radius)
                    refuse("Arc radius must be at least the text height and text must fit within a semicircle.");
                const double theta = u / radius;
                place = {theta, radius * std::sin(theta), radius * (1 - std::cos(theta))};
            } else {
                if (!radiusValid || width > 2 * std::numbers::pi * radius)
                    refuse("Circle radius must be at least the text height and text must fit one circumference.");
                const bool clockwise = p.baseline.asCircle()->clockwise;
                const double phi = clockwise ? u / radius : -u / radius;
                place = {clockwise ? phi : phi + std::numbers::pi, radius * std::sin(phi), -radius * std::cos(phi)};
            }
            const AffineTransformMM placement{s * std::cos(place.theta), s * std::sin(place.theta),
                                              -s * std::sin(place.theta), s * std::cos(place.theta),
                                              origin.x + place.x,          origin.y + place.y};
            const std::int64_t characterIndex = line[k].first;
            const std::string& character = line[k].second;
            const auto overrideItem = overrides.find(characterIndex);

            for (const auto& component : glyphs[k]->components) {
                checkCancellation();
                DesignObject placed = component.object();
                placed.modifyBase([](ObjectBase& base) { base.locked = false; });
                placed = transformedObject(placed, placement);
                std::vector<DesignObject> produced;
                if (overrideItem != overrides.end())
                    produced = applyOverride(overrideItem->second.style, placed, overrideItem->second.widthMM);
                else
                    produced.push_back(std::move(placed));

                for (auto& object : produced) {
                    const std::size_t n = out.size();
                    if (n >= 2048)
                        refuse("Lettering exceeds 2,048 components.");
                    if (lettering.transform)
                        object = transformedObject(object, *lettering.transform);
                    // Stroke points drawn for the font's own size are not needle points at this
                    // size: thinned within 0.05 mm, the run's stitches follow its stitch length.
                    if (auto* run = object.as<RunObject>(); run && !run->curve)
                        run->path = simplifiedPolyline(run->path, kRunPathToleranceMM);
                    if (p.satinWidthCompensationPercent)
                        if (auto* satin = object.as<SatinObject>()) {
                            satin->parameters.pullCompensation = 0;
                            satin->parameters.pullCompensationPercent = *p.satinWidthCompensationPercent;
                        }
                    if (p.coverRowSpacingMM)
                        forceCoverSpacing(object, *p.coverRowSpacingMM);
                    if (p.adaptUnderlayToWidth.value_or(false))
                        if (auto* satin = object.as<SatinObject>())
                            adaptUnderlay(*satin);
                    object.modifyBase([&](ObjectBase& base) {
                        base.id = derivedID(lettering.base.id, n);
                        base.name = character + " · " + formatInteger(std::int64_t(n) + 1);
                        base.colorIndex = lettering.base.colorIndex;
                        base.visible = lettering.base.visible;
                        base.locked = false;
                        base.provenance = sourceLettering && isSourceProvenance(base.provenance)
                                              ? Provenance::authored
                                              : Provenance::recoveredFromStitches;
                        if (n == 0)
                            base.jumpBefore = lettering.base.jumpBefore;
                        else if (!coveredTravel)
                            base.jumpBefore = true;
                        auto trail = base.decisionTrail.value_or(std::vector<DigitizingDecision>{});
                        trail.emplace_back("Placed glyph",
                                           font->name + " (" + font->id + "), character ‘" + character +
                                               "’. Layout uses supplied geometry. Authored stitch settings remain "
                                               "except for recorded letter type, cover spacing or width-based "
                                               "underlay overrides.");
                        if (overrideItem != overrides.end())
                            trail.emplace_back(
                                "Letter override",
                                "Character position " + formatInteger(characterIndex + 1) + ": " +
                                    std::string(enumText(overrideItem->second.style)) + ", run-source stroke width " +
                                    formatNumber(overrideItem->second.widthMM) +
                                    " mm before Arrange transforms. Supplied vector geometry only.");
                        base.decisionTrail = std::move(trail);
                    });
                    out.push_back(std::move(object));
                }
            }
        }
    }
    return out;
}

StitchBlock LetteringLayout::generate(const LetteringObject& lettering, const GenerationContext& context)
{
    StitchBlock output(lettering.base.colorIndex);
    const auto laidOut = objects(lettering, context.hideLetteringTravel);
    std::vector<Polyline> previousRings;
    // Whether the previous component locks its own end.
    bool previousTiesOff = false;
    for (const auto& object : laidOut) {
        checkCancellation();
        StitchBlock block = generateStitches(object, context);
        if (block.isEmpty())
            continue;
        std::vector<Polyline> currentRings;
        if (context.hideLetteringTravel)
            currentRings = clippedCoverageRings(object);

        // Long travel inside one piece (between its underlay and cover, say) is cut too.
        std::vector<Stitch> records = trimmingLongTravel(block.stitches(), kTrimmedJumpMM, context.tiePolicy);
        std::vector<Stitch> travel;
        bool tieOff = false;
        const auto firstNeedle = std::find_if(records.begin(), records.end(),
                                              [](const Stitch& r) { return r.movesNeedle(); });
        if (!output.isEmpty() && firstNeedle != records.end()) {
            const ObjectBase& base = object.base();
            bool hidden = false;
            const auto firstStitch = std::find_if(records.begin(), records.end(),
                                                  [](const Stitch& r) { return r.kind == Stitch::Kind::stitch; });
            if (context.hideLetteringTravel && !base.jumpBefore.value_or(false) && !base.trimBefore.value_or(false) &&
                firstStitch != records.end() && output.stitches().back().kind == Stitch::Kind::stitch &&
                std::all_of(records.begin(), firstStitch, [&](const Stitch& r) {
                    return r.kind == Stitch::Kind::jump && r.point == firstStitch->point;
                })) {
                TravelCoverage coverage;
                if (!previousRings.empty())
                    coverage.push_back(previousRings);
                if (!currentRings.empty())
                    coverage.push_back(currentRings);
                if (auto route = routeHiddenTravel(output.stitches().back().point, firstStitch->point, coverage)) {
                    for (const auto& point : *route)
                        travel.push_back(Stitch::stitchTo(point));
                    records.erase(records.begin(), firstStitch);
                    hidden = true;
                }
            }
            if (!hidden) {
                // A jump long enough to leave a loose thread is cut, and the thread locked on
                // both sides of the cut as the design's tie policy locks any other object.
                const Point landing = firstNeedle->point;
                const auto last = output.lastPosition();
                const bool longJump = last && machineDistanceMM(*last, landing) > kTrimmedJumpMM;
                if (base.trimBefore.value_or(false) || longJump) {
                    tieOff = true;
                    travel.push_back(Stitch::trim);
                    const auto* run = object.as<RunObject>();
                    if (context.tiePolicy != TiePolicy::manual && !(run && run->parameters.tieIn))
                        insertTieIn(records, context.tiePolicy);
                }
                travel.push_back(Stitch::jumpTo(landing));
            }
        }
        if (output.stitches().size() + records.size() + travel.size() > 2'000'000)
            refuse("Lettering exceeds two million stitch records.");
        if (tieOff && context.tiePolicy != TiePolicy::manual && !previousTiesOff)
            appendTieOff(output, context.tiePolicy);
        for (const auto& record : travel)
            output.append(record);
        for (std::size_t i = 0; i < records.size(); ++i) {
            if (i % 2048 == 0)
                checkCancellation();
            output.append(records[i]);
        }
        previousRings = std::move(currentRings);
        const auto* run = object.as<RunObject>();
        previousTiesOff = run && run->parameters.tieOff;
    }
    return output;
}

std::optional<FBounds> LetteringLayout::bounds(const LetteringObject& lettering)
{
    std::vector<DesignObject> laidOut;
    try {
        laidOut = objects(lettering, false);
    } catch (const CancellationError&) {
        throw;
    } catch (const std::exception&) {
        return std::nullopt;
    }
    std::optional<FBounds> out;
    for (const auto& object : laidOut)
        unite(out, objectGeometryBounds(object));
    return out;
}

void registerLetteringGeneration()
{
    static std::once_flag once;
    std::call_once(once, [] {
        setLetteringGenerator(&LetteringLayout::generate);
        // Editing measures, transforms and bends lettering through its laid-out objects.
        setLetteringLayoutObjects(&LetteringLayout::objects);
    });
}

namespace {
// Linking the layout makes lettering generate: this object file is always pulled in by any
// program that lays lettering out, adds lettering or uses the built-in fonts.
const bool letteringGenerationRegistered = (registerLetteringGeneration(), true);
} // namespace

} // namespace qm
