// Writes the catalog fonts and card images of Resources/AssetCollection. Run by
// scripts/make-asset-collection.sh, which provides the source fonts; skipped otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <thread>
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

// How far a glyph's stitches reach up and down at 10 and 25 mm, and how close its separate
// parts (an accent, a dot) come to each other.
struct GlyphReach {
    struct AtHeight {
        double minY = 0, maxY = 0;
        int parts = 0;
        double gapMM = 0;
    };
    AtHeight at10, at25;
};

// How a glyph sews alone: its cuts at 10 and 25 mm, the most layers it piles at 25 mm and,
// once asked for, how far its cover rows lean at 10 and 25 mm and how far it reaches.
struct GlyphSewing {
    int trims10 = 0, trims25 = 0, mostLayers = 0;
    std::optional<double> lean10, lean25;
    std::optional<GlyphReach> reach;
};

// The glyph with its pieces' ids cleared: the ids are random and given anew by every
// conversion, the form is what is sewn.
EmbroideryFont::Glyph formOf(EmbroideryFont::Glyph glyph)
{
    for (auto& component : glyph.components)
        std::visit([](auto& object) { object.base.id = Uuid(); }, component.value);
    return glyph;
}

// The sewing of each form of a font's glyphs, measured once: the conversions a font is
// chosen between give most glyphs the same form, and each choice sews the font's glyphs
// again. A glyph is sewn as the only glyph of a font with the font's id, name and height (a
// lone letter is laid out from its own glyph alone), so that the trials do not copy and
// check the whole font every time.
class GlyphTrials {
public:
    explicit GlyphTrials(const EmbroideryFont& font)
        : id_(font.id), name_(font.name), license_(font.license), capHeight_(font.capHeight)
    {
    }

    GlyphSewing& of(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        auto& forms = trials_[character];
        const auto form = formOf(glyph);
        for (auto& trial : forms)
            if (trial.form == form)
                return trial.sewing;
        const EmbroideryFont alone = fontOf(character, glyph);
        auto trims = [&](double heightMM) {
            return int(fontsurvey::countsOf(
                           LetteringLayout::generate(fontsurvey::letteringOf(character, alone, heightMM), GenerationContext{}))
                           .trims);
        };
        GlyphSewing sewing;
        sewing.trims10 = trims(10);
        sewing.trims25 = trims(25);
        sewing.mostLayers = fontsurvey::mostLayers(fontsurvey::sewGlyph(alone, character, 25), 0.1);
        forms.push_back({form, sewing});
        return forms.back().sewing;
    }

    double leanDegrees(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM)
    {
        GlyphSewing& sewing = of(character, glyph);
        auto& lean = heightMM < 20 ? sewing.lean10 : sewing.lean25;
        if (!lean)
            lean = fontsurvey::coverLean(fontOf(character, glyph), character, heightMM).meanDegrees;
        return *lean;
    }

    const GlyphReach& reach(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        GlyphSewing& sewing = of(character, glyph);
        if (!sewing.reach) {
            const EmbroideryFont alone = fontOf(character, glyph);
            auto at = [&](double heightMM) {
                const auto extent = fontsurvey::needleExtent(
                    LetteringLayout::generate(fontsurvey::letteringOf(character, alone, heightMM), GenerationContext{}));
                const auto parts = fontsurvey::separateParts(fontsurvey::sewGlyph(alone, character, heightMM));
                return GlyphReach::AtHeight{extent.minY, extent.maxY, parts.count, parts.gapMM};
            };
            sewing.reach = GlyphReach{at(10), at(25)};
        }
        return *sewing.reach;
    }

    // Whether the two are one form, whatever their pieces' ids.
    static bool sameForm(const EmbroideryFont::Glyph& a, const EmbroideryFont::Glyph& b)
    {
        return a.advance == b.advance && a.components.size() == b.components.size() && formOf(a) == formOf(b);
    }

private:
    EmbroideryFont fontOf(const std::string& character, const EmbroideryFont::Glyph& glyph) const
    {
        return EmbroideryFont(id_, name_, license_, capHeight_, {{character, glyph}}, {});
    }

    struct Trial {
        EmbroideryFont::Glyph form;
        GlyphSewing sewing;
    };
    std::string id_, name_, license_;
    double capHeight_ = 0;
    // By character; std::deque keeps the sewing handed out in place as forms are added.
    std::map<std::string, std::deque<Trial>> trials_;
};

// Squaring a leg's slanted ends (or a stem where an arch leaves it) stands its rows square,
// but in a few letters of the serif fonts the short end pieces it adds make the letter cut
// inside or pile thread where they meet the stroke; butt joins at acute corners can likewise
// leave a letter ordered with a cut (Noto Serif's "2" at 10 mm). A glyph keeps its new form
// only where, sewn alone at 10 and 25 mm, it cuts no more often and piles no more layers than
// converted the other way (`asDrawn`), and where the other way, sewing as cleanly, stands its
// rows clearly squarer, it keeps that. Returns the characters that keep the other form.
// (A glyph the other way converts to the same form has nothing to choose.)
// With `squareJoins` (columns cut where they turn into a bend), any column that now meets the
// next square may pile up to the joins' layers, a glyph that reaches further up or down or
// closer to its accent sews worse, and the other form is kept where squarer at either size.
std::string keepGlyphsAsDrawnWhereTheySewWorse(EmbroideryFont& font, const EmbroideryFont& asDrawn, GlyphTrials& trials,
                                              bool squareJoins = false)
{
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto drawn = asDrawn.glyphs.find(character);
        if (drawn == asDrawn.glyphs.end() || GlyphTrials::sameForm(drawn->second, glyph))
            continue;
        // (A lowercase stem whose head now meets it square may pile up to the 10 layers the
        // fonts' joins hold.)
        constexpr int kLayersAtSquareJoins = 10;
        const bool lowercase = character.size() == 1 && std::islower(static_cast<unsigned char>(character[0]));
        const GlyphSewing own = trials.of(character, glyph), other = trials.of(character, drawn->second);
        // (A glyph in more parts is broken; in as many, closer to its accent only where the gap
        // is then less than clear: 6% of the height.)
        auto reachesFurther = [&] {
            constexpr double kFurtherMM = 0.1, kClearGapShare = 0.06;
            const GlyphReach mine = trials.reach(character, glyph), theirs = trials.reach(character, drawn->second);
            for (const auto& [m, t, heightMM] :
                 {std::tuple{mine.at10, theirs.at10, 10.0}, std::tuple{mine.at25, theirs.at25, 25.0}})
                if (m.minY < t.minY - kFurtherMM || m.maxY > t.maxY + kFurtherMM ||
                    (m.parts > 1 && m.gapMM < t.gapMM - kFurtherMM &&
                     (m.parts != t.parts || m.gapMM < kClearGapShare * heightMM)))
                    return true;
            return false;
        };
        const bool worse = own.trims10 > other.trims10 || own.trims25 > other.trims25 ||
                           own.mostLayers > (lowercase || squareJoins ? std::max(other.mostLayers, kLayersAtSquareJoins)
                                                                      : other.mostLayers) ||
                           (squareJoins && reachesFurther());
        // Where the other form sews as cleanly, the form whose rows stand clearly squarer is
        // kept (a stem cut at its arch may leave an acute corner that then sews worse joined,
        // while the whole stem joined there stood square).
        constexpr double kSquarerByDegrees = 2.0;
        auto squarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, drawn->second, heightMM) <
                   trials.leanDegrees(character, glyph, heightMM) - kSquarerByDegrees;
        };
        const bool otherSquarer =
            !worse && other.trims10 <= own.trims10 && other.trims25 <= own.trims25 &&
            other.mostLayers <= (squareJoins ? std::max(own.mostLayers, kLayersAtSquareJoins) : own.mostLayers) &&
            (squarerAt(25) || (squareJoins && squarerAt(10)));
        if (worse || otherSquarer) {
            glyph = drawn->second;
            kept += character;
        }
    }
    return kept;
}

// Converts one catalog font and writes it to the output folder; what it chose goes to `log`.
void regenerateFont(const std::string& stem, const std::filesystem::path& source, const TrueTypeConversion::Options& options,
                    std::ostream& log)
{
    // Bree Serif's wedge-topped, spurred stems are cut square below their heads; in the other
    // fonts the cuts lean some letters the more (Barlow's "M") or move their feet and gaps past
    // the held figures.
    const std::set<std::string> hookedHeads = {"breeserif"};
    TrueTypeConversion::Options fontOptions = options;
    fontOptions.outline.squareHookedEnds = hookedHeads.contains(stem);
    auto output = TrueTypeConversion::convertFile(source, fontOptions);
    EXPECT_TRUE(output.missing.empty()) << stem;
    std::ifstream licence(outputFolder() / "licenses" / (stem + "-OFL.txt"));
    const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << stem;
    const std::string id = "quillmarsh-catalog-" + stem + "-1";
    // (The trials sew each glyph alone in a font named as the converted one.)
    EmbroideryFont named = output.font;
    named.id = id;
    GlyphTrials trials(named);
    // The font converted with other options, its glyphs to fall back on; each way of
    // converting first keeps its glyphs' acute corners mitred where joined they sew worse.
    auto convertedWith = [&](const TrueTypeConversion::Options& other) {
        EmbroideryFont converted = TrueTypeConversion::convertFile(source, other).font;
        addAccentedLetters(converted, source, other);
        converted.id = id;
        return converted;
    };
    auto mitredWhereJoinsSewWorse = [&](EmbroideryFont& converted, const TrueTypeConversion::Options& with) {
        TrueTypeConversion::Options mitredOptions = with;
        mitredOptions.outline.joinAcuteCorners = false;
        log << stem << (with.outline.squareSlantedEnds ? " (ends squared)" : "")
            << (with.outline.squareStemsAtBranches ? " (stems cut)" : "") << ": acute corners mitred in \""
            << keepGlyphsAsDrawnWhereTheySewWorse(converted, convertedWith(mitredOptions), trials) << "\"\n";
    };
    // The font converted with `with`, each glyph in the form that sews cleanest: the stems
    // as one column where cutting them sews worse (the ends kept as the font squares them),
    // then the ends as drawn where squaring them sews worse. The forms to fall back on keep
    // their acute corners mitred where joined they sew worse; so does the font itself where
    // its stems are not cut, while a glyph whose stems are cut falls back on its stems as one
    // column (an "M" whose stems cut leave acute corners that sew worse joined keeps its
    // stems whole and its corners joined).
    auto chosenWith = [&](const TrueTypeConversion::Options& with) {
        EmbroideryFont chosen = with == fontOptions ? output.font : TrueTypeConversion::convertFile(source, with).font;
        addAccentedLetters(chosen, source, with);
        chosen.id = id;
        const char* stretches = with.outline.squareStretchesAtBends ? " (stretches cut)" : "";
        if (!with.outline.squareStemsAtBranches)
            mitredWhereJoinsSewWorse(chosen, with);
        auto keepWhereWorse = [&](const char* what, auto change) {
            TrueTypeConversion::Options plainOptions = with;
            change(plainOptions.outline);
            EmbroideryFont plain = convertedWith(plainOptions);
            mitredWhereJoinsSewWorse(plain, plainOptions);
            log << stem << stretches << ": " << what << " in \"" << keepGlyphsAsDrawnWhereTheySewWorse(chosen, plain, trials)
                << "\"\n";
        };
        if (with.outline.squareStemsAtBranches)
            keepWhereWorse("stems as one column", [](OutlineSatinConversion::Options& o) { o.squareStemsAtBranches = false; });
        // A glyph whose hooked heads, squared, sew worse or stand less square keeps them in one
        // column with the stem.
        if (with.outline.squareSlantedEnds && with.outline.squareHookedEnds)
            keepWhereWorse("hooked heads with their stems", [](OutlineSatinConversion::Options& o) {
                o.squareHookedEnds = false;
            });
        if (with.outline.squareSlantedEnds)
            keepWhereWorse("ends as drawn", [](OutlineSatinConversion::Options& o) {
                o.squareSlantedEnds = false;
                o.squareStemsAtBranches = false;
            });
        return chosen;
    };
    EmbroideryFont font = chosenWith(fontOptions);
    // Then the straight stretches kept whole where cutting them at their bends sews worse,
    // all else chosen the same way: no glyph sews less cleanly than without the cuts.
    if (fontOptions.outline.squareStretchesAtBends) {
        TrueTypeConversion::Options wholeOptions = fontOptions;
        wholeOptions.outline.squareStretchesAtBends = false;
        const EmbroideryFont whole = chosenWith(wholeOptions);
        log << stem << ": stretches as one column in \"" << keepGlyphsAsDrawnWhereTheySewWorse(font, whole, trials, true)
            << "\"\n";
    }
    font.name = output.font.name.substr(0, output.font.name.find(" (satin"));
    font.license = text;
    giveStableIds(font);
    validateFont(font);
    std::ofstream out(outputFolder() / "fonts" / (stem + ".qmfont"), std::ios::binary);
    out << encodeFont(font);
    ASSERT_TRUE(out.good()) << stem;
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
    std::vector<std::string> stems;
    for (const auto& stem : BundledAssetCatalog::fontFiles())
        if (!only || ("," + std::string(only) + ",").find("," + stem + ",") != std::string::npos)
            stems.push_back(stem);
    // The fonts are independent: each is converted on a thread of its own, and what each
    // chose is printed in the catalog's order once all are written.
    std::vector<std::ostringstream> logs(stems.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stems.size(); ++i)
        threads.emplace_back([&, i] {
            try {
                regenerateFont(stems[i], std::filesystem::path(sources) / (stems[i] + ".woff"), options, logs[i]);
            } catch (const std::exception& error) {
                ADD_FAILURE() << stems[i] << ": " << error.what();
            }
        });
    for (auto& thread : threads)
        thread.join();
    for (const auto& log : logs)
        std::cout << log.str();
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
