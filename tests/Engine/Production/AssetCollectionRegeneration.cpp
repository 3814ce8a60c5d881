// Writes the catalog fonts and card images of Resources/AssetCollection. Run by
// scripts/make-asset-collection.sh, which provides the source fonts; skipped otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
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

// Squaring a leg's slanted ends stands its rows square, but in a few letters of the serif
// fonts the short end pieces it adds make the letter cut inside or pile thread where they
// meet the stroke. A glyph keeps its squared ends only where, sewn alone at 10 and 25 mm, it
// cuts no more often and piles no more layers than with its ends as drawn. Returns the
// characters that keep their ends as drawn.
std::string keepEndsAsDrawnWhereSquaringSewsWorse(EmbroideryFont& font, const EmbroideryFont& asDrawn)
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
        if (trims(font, 10) > trims(asDrawn, 10) || trims(font, 25) > trims(asDrawn, 25) || layers(font) > layers(asDrawn)) {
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
    // QM_ASSET_FONTS names the fonts to write (comma-separated stems); all six without it.
    const char* only = std::getenv("QM_ASSET_FONTS");
    for (const auto& stem : BundledAssetCatalog::fontFiles()) {
        if (only && ("," + std::string(only) + ",").find("," + stem + ",") == std::string::npos)
            continue;
        const auto source = std::filesystem::path(sources) / (stem + ".woff");
        auto output = TrueTypeConversion::convertFile(source, options);
        EXPECT_TRUE(output.missing.empty()) << stem;
        std::ifstream licence(outputFolder() / "licenses" / (stem + "-OFL.txt"));
        const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty()) << stem;
        EmbroideryFont font = output.font;
        addAccentedLetters(font, source, options);
        font.id = "quillmarsh-catalog-" + stem + "-1";
        TrueTypeConversion::Options drawnOptions = options;
        drawnOptions.outline.squareSlantedEnds = false;
        EmbroideryFont asDrawn = TrueTypeConversion::convertFile(source, drawnOptions).font;
        addAccentedLetters(asDrawn, source, drawnOptions);
        asDrawn.id = font.id;
        std::cout << stem << ": ends as drawn in \"" << keepEndsAsDrawnWhereSquaringSewsWorse(font, asDrawn)
                  << "\"\n";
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
