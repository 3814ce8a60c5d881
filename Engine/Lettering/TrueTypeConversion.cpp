#include "Engine/Lettering/TrueTypeConversion.h"

#include <cmath>
#include <optional>
#include <set>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Text.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Model/DesignObject.h"
#include "Platform/Fonts/OutlineFont.h"

namespace qm::TrueTypeConversion {
namespace {

// The least gap between parts of a glyph drawn apart, as a share of the cap height.
constexpr double kPartGapShare = 0.12;

[[noreturn]] void refuse(std::string message)
{
    throw GenerationError::invalidParameter(std::move(message));
}

void checkOptions(const Options& options)
{
    if (options.characters.size() > 8192 || graphemeCount(options.characters) > 512)
        refuse("Convert at most 512 characters (8 KB) at a time.");
    if (!std::isfinite(options.capHeightMM) || options.capHeightMM < 5 || options.capHeightMM > 200 ||
        !std::isfinite(options.flatness) || options.flatness < 0.01 || options.flatness > 1 ||
        options.characters.empty())
        refuse("Use a conversion height of 5–200 mm and at least one character.");
}

[[noreturn]] void refuseDamaged(const std::string& name)
{
    refuse("The font “" + quotedForDisplay(name) + "” is damaged: its glyph outlines cannot be read. Choose another font.");
}

// A font that cannot be opened as an outline font, named in the sentence.
[[noreturn]] void refuseUnopenable(const std::string& name, const OutlineFontError& error)
{
    if (error.errorCase() == OutlineFontError::Case::noOutlines)
        refuse("The font “" + quotedForDisplay(name) +
               "” has only bitmap glyphs and no outlines to convert. Choose another font.");
    refuseDamaged(name);
}

// A glyph whose outline exceeds the conversion's limits: the engine's sentence, then the
// character and the font, so the user knows what to leave out.
[[noreturn]] void refuseTooDetailed(const std::string& name, const std::string& character)
{
    refuse("This glyph's outline is too detailed to convert. Leave ‘" + quotedForDisplay(character) +
           "’ out or choose a font other than “" + quotedForDisplay(name) + "”.");
}

std::vector<Polyline> ringsOfRegions(const std::vector<PolygonGeometry::Region>& regions)
{
    std::vector<Polyline> rings;
    for (const auto& region : regions) {
        rings.push_back(region.outline);
        rings.insert(rings.end(), region.holes.begin(), region.holes.end());
    }
    return rings;
}

// A ring above drawn joined to its letter (the ring of "Å" resting on the apex, one outline
// with it) taken apart from it, so that the conversion sets the two apart: the letter as the
// font draws it alone (`base`), and the ring rebuilt round its counter as thick as it is at
// its top, where the apex cut into it. Nothing where the ring already stands apart, or what
// the glyph draws beyond its letter is not one ring round a counter.
std::optional<std::vector<PolygonGeometry::Region>> ringTakenOffItsLetter(const std::vector<PolygonGeometry::Region>& regions,
                                                                         const std::vector<PolygonGeometry::Region>& base)
{
    if (regions.empty() || regions.size() != base.size())
        return std::nullopt;
    const auto beyond = PolygonGeometry::execute(PolygonGeometry::Operation::difference, ringsOfRegions(regions),
                                                 ringsOfRegions(base), 0, PolygonGeometry::Join::miter,
                                                 PolygonGeometry::Winding::evenOdd);
    // (Slivers where the accented letter's outline differs a hair from the letter's own.)
    const PolygonGeometry::Region* ring = nullptr;
    for (const auto& part : beyond)
        if (part.holes.size() == 1 && (!ring || part.outline.length() > ring->outline.length()))
            ring = &part;
    if (!ring)
        return std::nullopt;
    const auto outer = ring->outline.bounds(), counter = ring->holes.front().bounds();
    if (!outer || !counter || !(counter->minY - outer->minY > 0))
        return std::nullopt;
    const auto grown = PolygonGeometry::execute(PolygonGeometry::Operation::offset, {ring->holes.front()}, {},
                                                counter->minY - outer->minY, PolygonGeometry::Join::round,
                                                PolygonGeometry::Winding::nonZero);
    if (grown.size() != 1)
        return std::nullopt;
    auto rebuilt = PolygonGeometry::execute(PolygonGeometry::Operation::difference, {grown.front().outline},
                                            {ring->holes.front()}, 0, PolygonGeometry::Join::round,
                                            PolygonGeometry::Winding::evenOdd);
    if (rebuilt.size() != 1 || rebuilt.front().holes.size() != 1)
        return std::nullopt;
    std::vector<PolygonGeometry::Region> out = base;
    out.push_back(std::move(rebuilt.front()));
    return out;
}

// `regions` of `character` (its glyph's own, at `scale` mm per unit) with a ring above drawn
// joined to its letter taken off it (above), where the face draws that letter alone; as they
// are otherwise.
std::vector<PolygonGeometry::Region> ringTakenOffWhereJoined(const OutlineFont& face, const std::string& character,
                                                            std::vector<PolygonGeometry::Region> regions, double scale,
                                                            double flatness)
{
    if (normalizedNFD(character).find("\u030A") == std::string::npos)
        return regions;
    const std::string letter = normalizedNFD(character).substr(0, 1);
    if (const auto base = face.glyphFor(letter)) {
        try {
            const auto baseRegions = glyphRegions(face.contours(*base, flatness / scale, 256, 2048), scale);
            if (auto apart = ringTakenOffItsLetter(regions, baseRegions))
                regions = std::move(*apart);
        } catch (const OutlineFontError&) {
            // The glyph stays as drawn.
        } catch (const PolygonGeometry::Failure&) {
        }
    }
    return regions;
}

Output convertFace(const OutlineFont& face, const std::string& name, const Options& options)
{
    const auto permissions = face.embeddingPermissions();
    if (permissions && (*permissions & 0x0E) == 0x02)
        refuse("“" + quotedForDisplay(name) + "” is marked Restricted License by its maker, which forbids converting it. Choose another "
                            "font.");
    const double capHeight = face.capHeight();
    if (!(capHeight > 0)) {
        // A font whose "H" exists but cannot be read is damaged, not merely without a height.
        if (const auto h = face.glyphFor("H")) {
            try {
                face.contours(*h, 1, 256, 2048);
            } catch (const OutlineFontError& error) {
                if (error.errorCase() == OutlineFontError::Case::unreadable)
                    refuseDamaged(name);
            }
        }
        refuse("The font reports no cap height. “" + quotedForDisplay(name) +
               "” cannot be converted; choose another font.");
    }
    const double scale = options.capHeightMM / capHeight;
    // Accents and dots stand clear of their letter once sewn at small sizes, where pull
    // compensation and the thread's spread take up a gap drawn for print.
    OutlineSatinConversion::Options outline = options.outline;
    if (outline.partGapMM == 0)
        outline.partGapMM = kPartGapShare * options.capHeightMM;

    std::vector<std::string> characters;
    std::set<std::string> seen;
    for (const auto& character : splitCharacters(normalizedNFC(options.characters))) {
        if (isBlankCharacter(character) || !seen.insert(character).second)
            continue;
        characters.push_back(character);
    }

    Output output;
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    for (const auto& character : characters) {
        checkCancellation();
        const auto glyph = face.glyphFor(character);
        if (!glyph) {
            output.missing.push_back(character);
            continue;
        }
        std::vector<std::vector<FontPoint>> contours;
        try {
            contours = face.contours(*glyph, options.flatness / scale, 256, 2048);
        } catch (const OutlineFontError& error) {
            if (error.errorCase() == OutlineFontError::Case::unreadable)
                refuseDamaged(name);
            refuseTooDetailed(name, character);
        }
        std::vector<PolygonGeometry::Region> regions;
        try {
            regions = glyphRegions(contours, scale);
        } catch (const PolygonGeometry::Failure&) {
            refuseTooDetailed(name, character);
        }
        if (outline.partGapMM > 0)
            regions = ringTakenOffWhereJoined(face, character, std::move(regions), scale, options.flatness);
        if (!contours.empty() && isHairlineOutline(regions))
            refuse("Glyph ‘" + quotedForDisplay(character) + "’ of “" + quotedForDisplay(name) +
                   "” is drawn with hairlines too thin to sew as satin or fill. Choose a font with solid letters.");
        auto converted = OutlineSatinConversion::convert(regions, outline, character);
        if (converted.objects.size() > 64)
            refuse("Glyph ‘" + quotedForDisplay(character) + "’ needs more than 64 pieces.");
        GlyphReport report{character, 0, 0, converted.fallbacks};
        std::vector<EmbroideryFont::Component> components;
        for (auto& object : converted.objects) {
            if (auto* satin = object.as<SatinObject>()) {
                components.emplace_back(*satin);
                ++report.satins;
            } else if (auto* fill = object.as<FillObject>()) {
                components.emplace_back(*fill);
                ++report.fills;
            }
        }
        glyphs[character] = EmbroideryFont::Glyph(face.advance(*glyph) * scale, std::move(components));
        output.reports.push_back(std::move(report));
    }

    if (output.reports.empty())
        refuse("The font “" + quotedForDisplay(name) +
               "” has none of the requested characters. Choose another font or other characters.");

    if (!glyphs.contains(" ")) {
        double spaceAdvance = 0;
        if (const auto space = face.glyphFor(" "))
            spaceAdvance = face.advance(*space) * scale;
        glyphs[" "] = EmbroideryFont::Glyph(std::max(spaceAdvance, 0.3 * options.capHeightMM), {});
    }

    std::vector<EmbroideryFont::Kerning> kerning;
    if (options.preserveKerning) {
        for (const auto& left : output.reports) {
            checkCancellation();
            for (const auto& right : output.reports) {
                const double adjustment = face.kerning(left.character, right.character) * scale;
                // Pairs the font format cannot hold are left out rather than refusing the font.
                if (std::fabs(adjustment) < 0.001 || std::fabs(adjustment) > 2 * options.capHeightMM)
                    continue;
                kerning.push_back({left.character, right.character, adjustment});
                if (kerning.size() > 4096)
                    refuse("This character set has more than 4,096 kerning pairs. Convert fewer characters or turn "
                           "off Preserve Font Spacing.");
            }
        }
    }

    const std::string millimetres = formatInteger(std::int64_t(std::llround(options.capHeightMM)));
    output.font = EmbroideryFont("converted-" + name + "-" + millimetres + "mm",
                                 face.familyName() + " (satin, " + millimetres + " mm)",
                                 "Converted by Quillmarsh from the installed font " + name +
                                     ". The original font's license governs any use of this conversion; confirm it "
                                     "permits embroidery before selling stitched work.",
                                 options.capHeightMM, std::move(glyphs), std::move(kerning));
    validateFont(output.font);
    return output;
}

} // namespace

// Strokes narrower than this on average cannot be sewn as satin or fill.
constexpr double kNarrowestStrokeMM = 0.2;

// Whether a glyph's filled area is only hairlines: its regions, holes taken out, average
// under the narrowest sewable stroke (twice the area over the outline's length), or there
// is no area at all although the glyph draws contours.
bool isHairlineOutline(const std::vector<PolygonGeometry::Region>& regions)
{
    double area = 0, perimeter = 0;
    for (const auto& region : regions) {
        area += region.outline.enclosedAreaMM2();
        perimeter += region.outline.length();
        for (const auto& hole : region.holes) {
            area -= hole.enclosedAreaMM2();
            perimeter += hole.length();
        }
    }
    return !(perimeter > 0) || 2 * area / perimeter < kNarrowestStrokeMM;
}

std::vector<PolygonGeometry::Region> convertedRegions(const OutlineFont& face, const std::string& character,
                                                      const Options& options)
{
    const auto glyph = face.glyphFor(character);
    if (!glyph)
        return {};
    const double scale = options.capHeightMM / face.capHeight();
    return ringTakenOffWhereJoined(face, character,
                                   glyphRegions(face.contours(*glyph, options.flatness / scale, 256, 2048), scale),
                                   scale, options.flatness);
}

std::vector<std::string> installedFontNames()
{
    return qm::installedFontNames();
}

Output convert(const std::string& postScriptName, const Options& options)
{
    checkCancellation();
    checkOptions(options);
    const auto location = locateInstalledFont(postScriptName);
    if (!location)
        refuse("The font “" + quotedForDisplay(postScriptName) + "” is not installed.");
    try {
        const auto face = OutlineFont::open(location->first, location->second);
        if (face.postScriptName() != postScriptName)
            refuse("The font “" + quotedForDisplay(postScriptName) + "” is not installed.");
        return convertFace(face, postScriptName, options);
    } catch (const OutlineFontError& error) {
        refuseUnopenable(postScriptName, error);
    }
}

Output convertFile(const std::filesystem::path& file, const Options& options, int faceIndex)
{
    checkCancellation();
    checkOptions(options);
    std::optional<OutlineFont> face;
    try {
        face.emplace(OutlineFont::open(file, faceIndex));
    } catch (const OutlineFontError& error) {
        refuseUnopenable(file.filename().string(), error);
    }
    return convertFace(*face, face->postScriptName(), options);
}

std::vector<PolygonGeometry::Region> glyphRegions(const std::vector<std::vector<FontPoint>>& contours, double scale)
{
    std::vector<Polyline> rings;
    for (const auto& contour : contours) {
        if (contour.size() < 3)
            continue;
        Polyline ring;
        ring.closed = true;
        for (const auto& p : contour)
            ring.points.push_back({p.x * scale, -p.y * scale});
        rings.push_back(std::move(ring));
    }
    if (rings.empty())
        return {};
    return PolygonGeometry::execute(PolygonGeometry::Operation::union_, rings, {}, 0, PolygonGeometry::Join::round,
                                    PolygonGeometry::Winding::nonZero);
}

} // namespace qm::TrueTypeConversion
