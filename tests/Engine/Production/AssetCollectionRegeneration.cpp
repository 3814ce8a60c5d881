// Writes the catalog fonts and card images of Resources/AssetCollection. Run by
// scripts/make-asset-collection.sh, which provides the source fonts; skipped otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <set>
#include <string>
#include <variant>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/EmbroideryFontFile.h"
#include "Engine/Lettering/EngineResources.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/LetteringText.h"
#include "Engine/Lettering/TrueTypeConversion.h"
#include "Engine/Model/Design.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Production/FontSurvey.h"

namespace qm {
namespace {

std::filesystem::path outputFolder()
{
    const char* out = std::getenv("QM_ASSET_COLLECTION_OUT");
    return out ? std::filesystem::path(out) : std::filesystem::path();
}

// The Latin-1 letters the built-in Sans fonts carry.
const std::string kAccented = "ÀÁÂÃÄÅÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåçèéêëìíîïñòóôõöùúûüýÿ";

// The conversion's default characters, the slash and curly quotes, and every other
// character the catalog letters that is not an accented letter.
std::string catalogCharacters()
{
    std::string characters = TrueTypeConversion::Options().characters + "/‘’";
    for (const auto& text : BundledAssetCatalog::letteredTexts())
        for (const auto& character : letteringCharacters(text))
            if (!isBlankCharacter(character) && characters.find(character) == std::string::npos &&
                kAccented.find(character) == std::string::npos)
                characters += character;
    return characters;
}

// The font format holds 4,096 kerning pairs, fewer than the source fonts give all these
// letters: the accented letters are converted without kerning and take their base letter's
// pairs, the largest first, while the format has room.
void addAccentedLetters(EmbroideryFont& font, const std::filesystem::path& source, TrueTypeConversion::Options options)
{
    options.characters = kAccented;
    options.preserveKerning = false;
    auto accented = TrueTypeConversion::convertFile(source, options);
    EXPECT_TRUE(accented.missing.empty()) << source;
    std::vector<std::pair<std::string, std::string>> bases;
    for (auto& [character, glyph] : accented.font.glyphs) {
        if (kAccented.find(character) == std::string::npos)
            continue;
        font.glyphs[character] = glyph;
        bases.emplace_back(character, letteringCharacters(normalizedNFD(character)).front());
    }
    std::vector<EmbroideryFont::Kerning> borrowed;
    for (const auto& pair : font.kerning)
        for (const auto& [accent, base] : bases) {
            if (pair.left == base)
                borrowed.push_back({accent, pair.right, pair.adjustment});
            if (pair.right == base)
                borrowed.push_back({pair.left, accent, pair.adjustment});
        }
    std::stable_sort(borrowed.begin(), borrowed.end(), [](const auto& a, const auto& b) {
        return std::fabs(a.adjustment) > std::fabs(b.adjustment);
    });
    for (const auto& pair : borrowed) {
        if (font.kerning.size() >= 4096)
            break;
        font.kerning.push_back(pair);
    }
}

// A version-8 UUID taken from a 64-bit FNV-1a hash of `name` under two seeds, so that the same
// font regenerated from the same source writes the same file.
Uuid stableId(const std::string& name)
{
    Uuid id;
    for (std::size_t half = 0; half < 2; ++half) {
        std::uint64_t hash = 14695981039346656037ULL ^ half;
        for (const unsigned char c : name)
            hash = (hash ^ c) * 1099511628211ULL;
        for (std::size_t i = 0; i < 8; ++i)
            id.bytes[half * 8 + i] = std::uint8_t(hash >> (8 * i));
    }
    id.bytes[6] = std::uint8_t((id.bytes[6] & 0x0F) | 0x80);
    id.bytes[8] = std::uint8_t((id.bytes[8] & 0x3F) | 0x80);
    return id;
}

// The conversion gives every component a random id; the stored fonts name them by font,
// character and place instead.
void giveStableIds(EmbroideryFont& font)
{
    for (auto& [character, glyph] : font.glyphs)
        for (std::size_t i = 0; i < glyph.components.size(); ++i)
            std::visit([&](auto& object) { object.base.id = stableId(font.id + "/" + character + "/" + std::to_string(i)); },
                       glyph.components[i].value);
}

// Squaring a leg's slanted ends (or a stem where an arch leaves it) stands its rows square,
// but in a few letters of the serif fonts the short end pieces it adds make the letter cut
// inside or pile thread where they meet the stroke; butt joins at acute corners can likewise
// leave a letter ordered with a cut (Noto Serif's "2" at 10 mm). A glyph keeps its new form
// only where, sewn alone at 10 and 25 mm, it cuts no more often and piles no more layers than
// converted the other way (`asDrawn`), and where the other way, sewing as cleanly, stands its
// rows clearly squarer, it keeps that. Returns the characters that keep the other form.
std::string keepGlyphsAsDrawnWhereTheySewWorse(EmbroideryFont& font, const EmbroideryFont& asDrawn)
{
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto drawn = asDrawn.glyphs.find(character);
        if (drawn == asDrawn.glyphs.end() || drawn->second == glyph)
            continue;
        auto trims = [&](const EmbroideryFont& f, double heightMM) {
            return fontsurvey::countsOf(
                       LetteringLayout::generate(fontsurvey::letteringOf(character, f, heightMM), GenerationContext{}))
                .trims;
        };
        auto layers = [&](const EmbroideryFont& f) {
            return fontsurvey::mostLayers(fontsurvey::sewGlyph(f, character, 25), 0.1);
        };
        // (A lowercase stem whose head now meets it square may pile up to the 10 layers the
        // fonts' joins hold.)
        constexpr int kLayersAtSquareJoins = 10;
        const bool lowercase = character.size() == 1 && std::islower(static_cast<unsigned char>(character[0]));
        const int trims10 = trims(font, 10), trims25 = trims(font, 25), mostLayers = layers(font);
        const int otherTrims10 = trims(asDrawn, 10), otherTrims25 = trims(asDrawn, 25), otherLayers = layers(asDrawn);
        const bool worse = trims10 > otherTrims10 || trims25 > otherTrims25 ||
                           mostLayers > (lowercase ? std::max(otherLayers, kLayersAtSquareJoins) : otherLayers);
        // Where the other form sews as cleanly, the form whose rows stand clearly squarer is
        // kept (a stem cut at its arch may leave an acute corner that then sews worse joined,
        // while the whole stem joined there stood square).
        constexpr double kSquarerByDegrees = 2.0;
        const bool otherSquarer = !worse && otherTrims10 <= trims10 && otherTrims25 <= trims25 &&
                                  otherLayers <= mostLayers &&
                                  fontsurvey::coverLean(asDrawn, character, 25).meanDegrees <
                                      fontsurvey::coverLean(font, character, 25).meanDegrees - kSquarerByDegrees;
        if (worse || otherSquarer) {
            glyph = drawn->second;
            kept += character;
        }
    }
    return kept;
}

TEST(AssetCollectionRegeneration, DISABLED_Fonts)
{
    const char* sources = std::getenv("QM_FONT_SOURCES");
    if (!sources || outputFolder().empty())
        GTEST_SKIP() << "QM_FONT_SOURCES and QM_ASSET_COLLECTION_OUT are not set";
    registerLetteringGeneration();
    TrueTypeConversion::Options options;
    options.characters = catalogCharacters();
    options.flatness = 0.12;
    // Noto Serif's stems cut square where its arches leave them narrow the "n" its lowercase
    // spacing is fitted to, and its "JK" gap spreads past the held figure: they stay one column.
    const std::set<std::string> stemsAsOneColumn = {"notoserif"};
    // Bree Serif's wedge-topped, spurred stems and its stems turning into bowls and hooks are
    // cut square where their straight stretch ends; in the other fonts the cuts lean some
    // letters the more (Barlow's "M") or move their feet and gaps past the held figures.
    const std::set<std::string> hookedHeadsAndBends = {"breeserif"};
    // QM_ASSET_FONTS names the fonts to write (comma-separated stems); all six without it.
    const char* only = std::getenv("QM_ASSET_FONTS");
    for (const auto& stem : BundledAssetCatalog::fontFiles()) {
        if (only && ("," + std::string(only) + ",").find("," + stem + ",") == std::string::npos)
            continue;
        const auto source = std::filesystem::path(sources) / (stem + ".woff");
        TrueTypeConversion::Options fontOptions = options;
        fontOptions.outline.squareStemsAtBranches = !stemsAsOneColumn.contains(stem);
        fontOptions.outline.squareHookedEnds = fontOptions.outline.squareStretchesAtBends =
            hookedHeadsAndBends.contains(stem);
        auto output = TrueTypeConversion::convertFile(source, fontOptions);
        EXPECT_TRUE(output.missing.empty()) << stem;
        std::ifstream licence(outputFolder() / "licenses" / (stem + "-OFL.txt"));
        const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << stem;
        EmbroideryFont font = output.font;
        // (The accented letters are converted with the common options, the heads and bends
        // cut as the font's own letters are.)
        TrueTypeConversion::Options accentedOptions = options;
        accentedOptions.outline.squareHookedEnds = fontOptions.outline.squareHookedEnds;
        accentedOptions.outline.squareStretchesAtBends = fontOptions.outline.squareStretchesAtBends;
        addAccentedLetters(font, source, accentedOptions);
        font.id = "quillmarsh-catalog-" + stem + "-1";
        // The font converted with other options, its glyphs to fall back on; each way of
        // converting first keeps its glyphs' acute corners mitred where joined they sew worse.
        auto convertedWith = [&](const TrueTypeConversion::Options& other) {
            EmbroideryFont converted = TrueTypeConversion::convertFile(source, other).font;
            addAccentedLetters(converted, source, other);
            converted.id = font.id;
            return converted;
        };
        auto mitredWhereJoinsSewWorse = [&](EmbroideryFont& converted, const TrueTypeConversion::Options& with) {
            TrueTypeConversion::Options mitredOptions = with;
            mitredOptions.outline.joinAcuteCorners = false;
            std::cout << stem << (with.outline.squareSlantedEnds ? " (ends squared)" : "")
                      << (with.outline.squareStemsAtBranches ? " (stems cut)" : "") << ": acute corners mitred in \""
                      << keepGlyphsAsDrawnWhereTheySewWorse(converted, convertedWith(mitredOptions)) << "\"\n";
        };
        // The stems as one column where cutting them sews worse (the ends kept as the font
        // squares them), then the ends as drawn where squaring them sews worse. The forms to
        // fall back on keep their acute corners mitred where joined they sew worse; so does
        // the font itself where its stems are not cut, while a glyph whose stems are cut falls
        // back on its stems as one column (an "M" whose stems cut leave acute corners that sew
        // worse joined keeps its stems whole and its corners joined).
        if (!fontOptions.outline.squareStemsAtBranches)
            mitredWhereJoinsSewWorse(font, fontOptions);
        auto keepWhereWorse = [&](const char* what, auto change) {
            TrueTypeConversion::Options plainOptions = fontOptions;
            change(plainOptions.outline);
            EmbroideryFont plain = convertedWith(plainOptions);
            mitredWhereJoinsSewWorse(plain, plainOptions);
            std::cout << stem << ": " << what << " in \"" << keepGlyphsAsDrawnWhereTheySewWorse(font, plain) << "\"\n";
        };
        if (fontOptions.outline.squareStemsAtBranches)
            keepWhereWorse("stems as one column", [](OutlineSatinConversion::Options& o) { o.squareStemsAtBranches = false; });
        // Stretches cut from their bends add pieces a letter may be ordered worse with: where
        // they sew worse (or the rows stand clearly squarer uncut), the glyph keeps its bends
        // in one column with the stretch.
        if (fontOptions.outline.squareSlantedEnds && fontOptions.outline.squareStretchesAtBends)
            keepWhereWorse("bends with their stretches", [](OutlineSatinConversion::Options& o) {
                o.squareStretchesAtBends = false;
            });
        // Likewise a glyph whose hooked heads, squared, sew worse or stand less square keeps
        // them in one column with the stem.
        if (fontOptions.outline.squareSlantedEnds && fontOptions.outline.squareHookedEnds)
            keepWhereWorse("hooked heads with their stems", [](OutlineSatinConversion::Options& o) {
                o.squareHookedEnds = false;
            });
        if (fontOptions.outline.squareSlantedEnds)
            keepWhereWorse("ends as drawn", [](OutlineSatinConversion::Options& o) {
                o.squareSlantedEnds = false;
                o.squareStemsAtBranches = false;
            });
        font.name = output.font.name.substr(0, output.font.name.find(" (satin"));
        font.license = text;
        giveStableIds(font);
        validateFont(font);
        std::ofstream out(outputFolder() / "fonts" / (stem + ".qmfont"), std::ios::binary);
        out << encodeFont(font);
        ASSERT_TRUE(out.good()) << stem;
    }
}

TEST(AssetCollectionRegeneration, DISABLED_Previews)
{
    if (outputFolder().empty())
        GTEST_SKIP() << "QM_ASSET_COLLECTION_OUT is not set";
    for (const auto& entry : BundledAssetCatalog::entries()) {
        const Design design = BundledAssetCatalog::previewDesign(entry);
        const StitchSequence sequence = generateSequence(design, GenerationContext{});
        const auto png = test::renderStitchPng(sequence, {320, 10, false, false});
        std::ofstream out(outputFolder() / "previews" / (entry.id + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ASSERT_TRUE(out.good()) << entry.id;
    }
}

// The card images of the six catalog fonts: each font's specimen design, named by the font's id.
TEST(AssetCollectionRegeneration, DISABLED_FontPreviews)
{
    if (outputFolder().empty())
        GTEST_SKIP() << "QM_ASSET_COLLECTION_OUT is not set";
    ASSERT_FALSE(BundledAssetCatalog::fonts().empty()) << BundledAssetCatalog::fontLoadFailure().value_or("");
    for (const auto& font : BundledAssetCatalog::fonts()) {
        const Design design = BundledAssetCatalog::fontPreviewDesign(font);
        const StitchSequence sequence = generateSequence(design, GenerationContext{});
        const auto png = test::renderStitchPng(sequence, {320, 10, false, false});
        std::ofstream out(outputFolder() / "previews" / (font.id + ".png"), std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        ASSERT_TRUE(out.good()) << font.id;
    }
}

} // namespace
} // namespace qm
