// Writes the catalog fonts and card images of Resources/AssetCollection. Run by
// scripts/make-asset-collection.sh, which provides the source fonts; skipped otherwise.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <exception>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <thread>
#include <type_traits>
#include <utility>
#include <variant>

#include "Engine/Foundation/Uuid.h"
#include "Engine/Geometry/PathSimplification.h"
#include "Engine/Geometry/PolygonGeometry.h"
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
#include "Platform/Fonts/OutlineFont.h"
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
// The accented letters whose accent is a circumflex.
const std::string kCircumflexed = "ÂÊÎÔÛâêîôû";
// The accented letters whose accent is a cedilla.
const std::string kCedillaed = "Çç";
// The accented letters whose accent is a tilde.
const std::string kTilded = "ÃÑÕãñõ";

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
void addAccentedLetters(EmbroideryFont& font, const std::filesystem::path& source, TrueTypeConversion::Options options,
                        const std::string& characters = kAccented)
{
    options.characters = characters;
    options.preserveKerning = false;
    auto accented = TrueTypeConversion::convertFile(source, options);
    EXPECT_TRUE(accented.missing.empty()) << source;
    std::vector<std::pair<std::string, std::string>> bases;
    for (auto& [character, glyph] : accented.font.glyphs) {
        if (characters.find(character) == std::string::npos)
            continue;
        font.glyphs[character] = glyph;
        bases.emplace_back(character, fontsurvey::baseLetterOf(character));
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
        // How far its pieces' outlines reach up and down.
        double drawnMinY = 0, drawnMaxY = 0;
    };
    AtHeight at10, at25;
};

// How a glyph sews alone: its cuts at 10 and 25 mm, the most layers it piles at 25 mm and,
// once asked for, the most it piles at 10 mm, how far its cover rows lean at 10 and 25 mm and
// how far it reaches.
struct GlyphSewing {
    int trims10 = 0, trims25 = 0, mostLayers = 0;
    std::optional<int> mostLayers10;
    std::optional<double> lean10, lean25;
    std::optional<fontsurvey::Overshoot> over10, over25;
    std::optional<int> coverOverlong10, coverOverlong25;
    std::optional<int> stemHeadOverlong10, stemHeadOverlong25;
    std::optional<GlyphReach> reach;
    std::optional<bool> counterShut5;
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
// check the whole font every time. The choices made side by side share the trials: each form
// is measured by the first to ask for it, while the others asking wait for it.
class GlyphTrials {
public:
    explicit GlyphTrials(const EmbroideryFont& font)
        : id_(font.id), name_(font.name), license_(font.license), capHeight_(font.capHeight)
    {
    }

    GlyphSewing of(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        return measured(character, glyph, [](GlyphSewing& sewing) { return sewing; });
    }

    double leanDegrees(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            auto& lean = heightMM < 20 ? sewing.lean10 : sewing.lean25;
            if (!lean)
                lean = fontsurvey::coverLean(fontOf(character, glyph), character, heightMM).meanDegrees;
            return *lean;
        });
    }

    int mostLayersAt10(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            if (!sewing.mostLayers10)
                sewing.mostLayers10 =
                    fontsurvey::mostLayers(fontsurvey::sewGlyph(fontOf(character, glyph), character, 10), 0.1);
            return *sewing.mostLayers10;
        });
    }

    // Whether a counter of the glyph is sewn shut at 5 mm.
    bool shutsCounterAt5(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            if (!sewing.counterShut5)
                sewing.counterShut5 = !fontsurvey::counterSurvey(fontOf(character, glyph), 5, character).closed.empty();
            return *sewing.counterShut5;
        });
    }

    // The worst satin stitch over the width of the stroke it crosses. The trials read the
    // satins' underlay too (`OvershootOf::coverAndUnderlay`), as the forms were chosen by: the
    // figures the choices below quote are so read, where the survey reads cover stitches alone.
    // They read a head's rows against the gap beside the stem the head tops, as the survey did
    // when the forms were chosen (read as wide as the stem, the trials take other forms in five
    // fonts, not all sewing better: Noto Serif's "1", its foot cut off its stem, 12 stitches
    // overlong at 25 mm where it lays 7).
    double overshoot(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM)
    {
        return stitchesOver(character, glyph, heightMM).worstRatio;
    }

    // How many satin stitches, underlay too, are longer than the stroke they cross is wide, by
    // 0.6 mm.
    int overlong(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM)
    {
        return stitchesOver(character, glyph, heightMM).overlong;
    }

    // How many satin cover stitches, the satins sewn without underlay as the survey reads them
    // (but for the heads' rows, read as the other figures are), are longer than the stroke they
    // cross is wide, by 0.6 mm.
    // With `headRowsAsStems`, a head's rows running on into the stem it tops are read as wide as
    // that stem, as the survey reads them.
    int coverOverlong(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM,
                      bool headRowsAsStems = false)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            auto& overlong = headRowsAsStems ? (heightMM < 20 ? sewing.stemHeadOverlong10 : sewing.stemHeadOverlong25)
                                             : (heightMM < 20 ? sewing.coverOverlong10 : sewing.coverOverlong25);
            if (!overlong)
                overlong = fontsurvey::satinOvershoot(fontsurvey::sewGlyph(fontOf(character, glyph), character, heightMM), 0.6,
                                                      fontsurvey::OvershootOf::cover, headRowsAsStems)
                               .overlong;
            return *overlong;
        });
    }

    // Whether `glyph` sews further up or down than `other` at 10 or 25 mm (with `toOutline`,
    // and past its own pieces' outlines: rows that reach a wedge's flat end where the other
    // form's stopped short reach no further than the letter is drawn), or its parts closer
    // together: in more parts it is broken; in as many, closer to its accent only where the
    // gap is then less than clear (6% of the height). With `riseShare`, it may reach up to
    // that share of the height higher still (an accent's top, with nothing above it); with
    // `dipAt10MM`, that much lower at 10 mm.
    bool reachesFurther(const std::string& character, const EmbroideryFont::Glyph& glyph,
                        const EmbroideryFont::Glyph& other, bool toOutline = false, double riseShare = 0,
                        double pastOutlineMM = 0, double dipAt10MM = 0)
    {
        // (Needle points fall on 0.1 mm steps: a sewn reach one step further, compared with
        // half a step to spare, reads the same whatever the sum rounds to.)
        constexpr double kFurtherMM = 0.1, kClearGapShare = 0.06, kHalfStepMM = 0.05;
        const GlyphReach mine = reach(character, glyph), theirs = reach(character, other);
        for (const auto& [m, t, heightMM] :
             {std::tuple{mine.at10, theirs.at10, 10.0}, std::tuple{mine.at25, theirs.at25, 25.0}})
            if (m.minY < (toOutline ? std::min(t.minY, m.drawnMinY - pastOutlineMM) : t.minY) - kFurtherMM -
                             kHalfStepMM - riseShare * heightMM ||
                m.maxY > (toOutline ? std::max(t.maxY, m.drawnMaxY + pastOutlineMM) : t.maxY) + kFurtherMM +
                             kHalfStepMM + (heightMM < 20 ? dipAt10MM : 0) ||
                (m.parts > 1 && m.gapMM < t.gapMM - kFurtherMM &&
                 (m.parts != t.parts || m.gapMM < kClearGapShare * heightMM)))
                return true;
        return false;
    }

    GlyphReach reach(const std::string& character, const EmbroideryFont::Glyph& glyph)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            if (!sewing.reach) {
                const EmbroideryFont alone = fontOf(character, glyph);
                auto at = [&](double heightMM) {
                    const auto extent = fontsurvey::needleExtent(
                        LetteringLayout::generate(fontsurvey::letteringOf(character, alone, heightMM), GenerationContext{}));
                    const auto sewn = fontsurvey::sewGlyph(alone, character, heightMM);
                    const auto parts = fontsurvey::separateParts(sewn);
                    double drawnMinY = std::numeric_limits<double>::infinity(), drawnMaxY = -drawnMinY;
                    for (const auto& region : sewn.outline)
                        for (const FPoint& p : region.outline.points) {
                            drawnMinY = std::min(drawnMinY, p.y);
                            drawnMaxY = std::max(drawnMaxY, p.y);
                        }
                    return GlyphReach::AtHeight{extent.minY, extent.maxY, parts.count, parts.gapMM, drawnMinY, drawnMaxY};
                };
                sewing.reach = GlyphReach{at(10), at(25)};
            }
            return *sewing.reach;
        });
    }

    // Whether `glyph`, sewn at `heightMM`, closes a counter that `other` keeps open or leaves its
    // smallest counter more than a seventh smaller.
    bool closesCounters(const std::string& character, const EmbroideryFont::Glyph& glyph,
                        const EmbroideryFont::Glyph& other, double heightMM) const
    {
        constexpr double kSmallerShare = 0.85;
        const auto mine = fontsurvey::counterSurvey(fontOf(character, glyph), heightMM, character);
        const auto theirs = fontsurvey::counterSurvey(fontOf(character, other), heightMM, character);
        return mine.closed.size() > theirs.closed.size() || mine.smallestMM2 < kSmallerShare * theirs.smallestMM2;
    }

    // How often the glyph, laid out alone at `heightMM`, is cut.
    int trimsAt(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM) const
    {
        return int(fontsurvey::countsOf(LetteringLayout::generate(
                                            fontsurvey::letteringOf(character, fontOf(character, glyph), heightMM),
                                            GenerationContext{}))
                       .trims);
    }

    // How many findings the lettering's own check makes of the glyph laid out alone at `heightMM`.
    int findingsAt(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM) const
    {
        return fontsurvey::findingCount(
            fontsurvey::checkFindings(fontsurvey::letteringOf(character, fontOf(character, glyph), heightMM)));
    }

    // The counters the glyph leaves open and those it sews shut at `heightMM`.
    fontsurvey::CounterSurvey counters(const std::string& character, const EmbroideryFont::Glyph& glyph,
                                       double heightMM) const
    {
        return fontsurvey::counterSurvey(fontOf(character, glyph), heightMM, character);
    }

    // How many bare patches the glyph's sewing encloses at `heightMM` (its counters, and any
    // gap its stitches leave inside it), as the survey counts them.
    int sewnCounters(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM) const
    {
        return fontsurvey::sewnCounters(fontsurvey::sewGlyph(fontOf(character, glyph), character, heightMM), 0.35, 0.05, 0.2);
    }

    // How many holes the glyph's pieces leave at `heightMM`, their outlines united (its counters
    // as drawn, and any slit or pocket where pieces that should meet leave a gap between them).
    int holesBetweenPieces(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM) const
    {
        return fontsurvey::outlineCounters(fontsurvey::sewGlyph(fontOf(character, glyph), character, heightMM));
    }

    // The glyph alone in a font named as the converted one.
    EmbroideryFont fontOf(const std::string& character, const EmbroideryFont::Glyph& glyph) const
    {
        return EmbroideryFont(id_, name_, license_, capHeight_, {{character, glyph}}, {});
    }

    // Whether the two are one form, whatever their pieces' ids.
    static bool sameForm(const EmbroideryFont::Glyph& a, const EmbroideryFont::Glyph& b)
    {
        return a.advance == b.advance && a.components.size() == b.components.size() && formOf(a) == formOf(b);
    }

private:
    fontsurvey::Overshoot stitchesOver(const std::string& character, const EmbroideryFont::Glyph& glyph, double heightMM)
    {
        return measured(character, glyph, [&](GlyphSewing& sewing) {
            auto& over = heightMM < 20 ? sewing.over10 : sewing.over25;
            if (!over)
                over = fontsurvey::satinOvershoot(fontsurvey::sewGlyph(fontOf(character, glyph), character, heightMM), 0.6,
                                                  fontsurvey::OvershootOf::coverAndUnderlay, false);
            return *over;
        });
    }

    struct Trial {
        explicit Trial(EmbroideryFont::Glyph form) : form(std::move(form)) {}
        const EmbroideryFont::Glyph form;
        // Held while the form's sewing is measured; `sewing` is set once its cuts and layers are.
        std::mutex mutex;
        std::optional<GlyphSewing> sewing;
    };

    // `read` given the sewing of the glyph's form, measured once asked for: its cuts at 10 and
    // 25 mm and the layers it piles at 25 mm first.
    template <typename Read>
    std::invoke_result_t<Read&, GlyphSewing&> measured(const std::string& character, const EmbroideryFont::Glyph& glyph,
                                                       Read read)
    {
        const auto form = formOf(glyph);
        Trial* trial = nullptr;
        {
            const std::lock_guard lock(mutex_);
            auto& forms = trials_[character];
            for (auto& known : forms)
                if (known.form == form)
                    trial = &known;
            if (!trial)
                trial = &forms.emplace_back(form);
        }
        const std::lock_guard lock(trial->mutex);
        if (!trial->sewing) {
            const EmbroideryFont alone = fontOf(character, glyph);
            auto trims = [&](double heightMM) {
                return int(fontsurvey::countsOf(LetteringLayout::generate(fontsurvey::letteringOf(character, alone, heightMM),
                                                                          GenerationContext{}))
                               .trims);
            };
            GlyphSewing sewing;
            sewing.trims10 = trims(10);
            sewing.trims25 = trims(25);
            sewing.mostLayers = fontsurvey::mostLayers(fontsurvey::sewGlyph(alone, character, 25), 0.1);
            trial->sewing = sewing;
        }
        return read(*trial->sewing);
    }

    std::string id_, name_, license_;
    double capHeight_ = 0;
    // Guards `trials_`, whose forms are each guarded by their own mutex.
    std::mutex mutex_;
    // By character; std::deque keeps each form in place as forms are added.
    std::map<std::string, std::deque<Trial>> trials_;
};

// Whether a form that piles `own` layers at most sews worse for it than one that piles `other`:
// where it piles more, and more than a column's own rows and underlay cross anywhere (a layer
// more in a glyph that piles few is not worth its rows leaning the more).
bool pilesMore(int own, int other)
{
    constexpr int kFewLayers = 6;
    return own > std::max(other, kFewLayers);
}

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
        const bool worse = own.trims10 > other.trims10 || own.trims25 > other.trims25 ||
                           pilesMore(own.mostLayers, lowercase || squareJoins
                                                         ? std::max(other.mostLayers, kLayersAtSquareJoins)
                                                         : other.mostLayers) ||
                           (squareJoins && trials.reachesFurther(character, glyph, drawn->second));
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
            !pilesMore(other.mostLayers, squareJoins ? std::max(own.mostLayers, kLayersAtSquareJoins) : own.mostLayers) &&
            (squarerAt(25) || (squareJoins && squarerAt(10)));
        if (worse || otherSquarer) {
            glyph = drawn->second;
            kept += character;
        }
    }
    return kept;
}

// How far `region` sits to the right of `other` where it is the same outline moved sideways
// (each of its rings has the other's points, in any order of start, within the micrometre the
// polygon operations round to, or, `nearToo`, each ring's points lie within a twentieth of a
// millimetre of the other ring); nothing otherwise.
std::optional<double> sidewaysShift(const PolygonGeometry::Region& region, const PolygonGeometry::Region& other,
                                    bool nearToo = false)
{
    constexpr double kSameMM = 0.0015, kNearMM = 0.05;
    if (region.holes.size() != other.holes.size())
        return std::nullopt;
    const auto a = region.outline.bounds(), b = other.outline.bounds();
    if (!a || !b)
        return std::nullopt;
    const double dx = a->minX - b->minX;
    // (Each of `points`, moved by `by`, within kNearMM of the ring `ring`.)
    auto near = [](const std::vector<FPoint>& points, double by, const std::vector<FPoint>& ring) {
        return std::all_of(points.begin(), points.end(), [&](const FPoint& p) {
            const FPoint q{p.x + by, p.y};
            for (std::size_t i = 0; i < ring.size(); ++i)
                if (fontsurvey::pointSegmentMM(q, {ring[i], ring[(i + 1) % ring.size()]}) < kNearMM)
                    return true;
            return false;
        });
    };
    auto sameRing = [&](const Polyline& mine, const Polyline& theirs) {
        const bool samePoints =
            mine.points.size() == theirs.points.size() &&
            std::all_of(theirs.points.begin(), theirs.points.end(), [&](const FPoint& p) {
                return std::any_of(mine.points.begin(), mine.points.end(), [&](const FPoint& q) {
                    return std::fabs(q.x - p.x - dx) < kSameMM && std::fabs(q.y - p.y) < kSameMM;
                });
            });
        return samePoints ||
               (nearToo && near(theirs.points, dx, mine.points) && near(mine.points, -dx, theirs.points));
    };
    if (!sameRing(region.outline, other.outline))
        return std::nullopt;
    for (std::size_t i = 0; i < region.holes.size(); ++i)
        if (!sameRing(region.holes[i], other.holes[i]))
            return std::nullopt;
    return dx;
}

// Applies `f` to every polyline a component is drawn with.
template <typename Component, typename F>
void forEachPolyline(Component& component, F f)
{
    std::visit(
        [&](auto& object) {
            using T = std::decay_t<decltype(object)>;
            if constexpr (std::is_same_v<T, SatinObject>) {
                f(object.rails.left);
                f(object.rails.right);
            } else if constexpr (std::is_same_v<T, FillObject>) {
                f(object.outline);
                for (auto& hole : object.holes)
                    f(hole);
            } else {
                f(object.path);
            }
        },
        component.value);
}

// The region a converted component was cut from: the one its rails or outline lie nearest to
// on average (an accent or a dot the conversion set apart from its letter lies nearer its own
// outline than the letter's).
std::size_t regionOf(const EmbroideryFont::Component& component, const std::vector<PolygonGeometry::Region>& regions)
{
    auto distance = [](const FPoint& p, const Polyline& ring) {
        double nearest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < ring.points.size(); ++i)
            nearest = std::min(nearest, distanceToSegment(p, ring.points[i], ring.points[(i + 1) % ring.points.size()]));
        return nearest;
    };
    std::size_t best = 0;
    double bestMean = std::numeric_limits<double>::infinity();
    for (std::size_t r = 0; r < regions.size(); ++r) {
        double sum = 0;
        std::size_t count = 0;
        forEachPolyline(component, [&](const Polyline& line) {
            for (const auto& p : line.points) {
                double d = distance(p, regions[r].outline);
                for (const auto& hole : regions[r].holes)
                    d = std::min(d, distance(p, hole));
                sum += d;
                ++count;
            }
        });
        if (count > 0 && sum / double(count) < bestMean) {
            bestMean = sum / double(count);
            best = r;
        }
    }
    return best;
}

// An accented letter whose outlines draw regions of its plain letter's, only moved sideways
// (by `shift`): its regions and the plain letter's as converted, and which plain region each
// of its own is drawn as.
struct DrawnOnPlainLetter {
    std::string base;
    std::vector<PolygonGeometry::Region> plainRegions, accentedRegions;
    std::vector<std::optional<std::size_t>> drawnAs;
    std::set<std::size_t> shared;
    double shift = 0;
};

// The accented letters of the font drawn on their plain letters, by character.
std::map<std::string, DrawnOnPlainLetter> accentedLettersDrawnOnPlain(const EmbroideryFont& font,
                                                                      const std::filesystem::path& source,
                                                                      const TrueTypeConversion::Options& options)
{
    const OutlineFont face = OutlineFont::open(source);
    std::map<std::string, DrawnOnPlainLetter> drawn;
    for (const auto& [character, glyph] : font.glyphs) {
        if (kAccented.find(character) == std::string::npos)
            continue;
        DrawnOnPlainLetter on;
        on.base = fontsurvey::baseLetterOf(character);
        if (!font.glyphs.contains(on.base))
            continue;
        on.plainRegions = TrueTypeConversion::convertedRegions(face, on.base, options);
        on.accentedRegions = TrueTypeConversion::convertedRegions(face, character, options);
        // Each accented region drawn as one of the plain letter's, and the shift between them.
        // Then each region left drawn within a hair of one of them, at that shift: Bree Serif's
        // "ë" draws its "e" with the curve under the bar a few hundredths of a millimetre off the
        // plain letter's, flattened to two points fewer, and sewn as its own leaned its rows 11.0
        // and 11.4 degrees off square at 10 and 25 mm, piling 8 layers at 25 mm, where its "e"
        // leans 6.6 and 4.8 and piles 5. (Not a part drawn as a part of the plain letter at
        // another shift: the dots of Barlow's "ï", drawn as the dot of its "i".)
        on.drawnAs.resize(on.accentedRegions.size());
        std::optional<double> shift;
        bool consistent = true;
        constexpr double kSameShiftMM = 0.0015;
        for (const bool nearToo : {false, true})
            for (std::size_t a = 0; a < on.accentedRegions.size(); ++a)
                for (std::size_t p = 0; p < on.plainRegions.size() && !on.drawnAs[a]; ++p)
                    if (const auto dx = sidewaysShift(on.accentedRegions[a], on.plainRegions[p], nearToo);
                        dx && !on.shared.contains(p) &&
                        !(nearToo && shift && std::fabs(*shift - *dx) >= kSameShiftMM)) {
                        on.drawnAs[a] = p;
                        on.shared.insert(p);
                        consistent = consistent && (!shift || std::fabs(*shift - *dx) < kSameShiftMM);
                        shift = dx;
                    }
        if (on.shared.empty() || !consistent)
            continue;
        on.shift = *shift;
        drawn.emplace(character, std::move(on));
    }
    return drawn;
}

// What of an accented letter drawn on its plain letter (`on`) outlasts its sewing as the plain
// letter: its components outside the plain letter's regions, named and trimmed afresh, and where
// among them the plain letter's stand (an empty entry).
std::vector<std::optional<EmbroideryFont::Component>> keptOverPlainLetter(const EmbroideryFont::Glyph& glyph,
                                                                          const DrawnOnPlainLetter& on)
{
    std::vector<std::optional<EmbroideryFont::Component>> kept;
    bool placed = false;
    for (auto component : glyph.components) {
        if (on.drawnAs[regionOf(component, on.accentedRegions)]) {
            if (!std::exchange(placed, true))
                kept.emplace_back();
            continue;
        }
        std::visit(
            [](auto& object) {
                object.base.id = Uuid();
                object.base.name.clear();
                object.base.trimBefore.reset();
            },
            component.value);
        kept.emplace_back(std::move(component));
    }
    return kept;
}

// The accented letters of `font` drawn on their plain letters whose accent, and where the
// letter stands among their components, none of the forms they are tried in changes:
// `formsOf(character, glyph)` gives each form tried with the form it is tried against (a form
// the same as that one is not judged). Sewn as their plain letters once the trials are done,
// such letters are judged in them for nothing.
template <typename FormsOf>
std::set<std::string> accentedLettersTriedForNothing(const EmbroideryFont& font, const std::filesystem::path& source,
                                                     const TrueTypeConversion::Options& options, const FormsOf& formsOf)
{
    std::set<std::string> characters;
    for (const auto& [character, on] : accentedLettersDrawnOnPlain(font, source, options)) {
        const EmbroideryFont::Glyph& glyph = font.glyphs.at(character);
        const auto kept = keptOverPlainLetter(glyph, on);
        const std::vector<std::pair<EmbroideryFont::Glyph, EmbroideryFont::Glyph>> tried = formsOf(character, glyph);
        if (std::all_of(tried.begin(), tried.end(), [&](const auto& form) {
                return GlyphTrials::sameForm(form.first, form.second) || keptOverPlainLetter(form.second, on) == kept;
            }))
            characters.insert(character);
    }
    return characters;
}

// The font without the glyphs of `characters`.
EmbroideryFont withoutCharacters(EmbroideryFont font, const std::set<std::string>& characters)
{
    std::erase_if(font.glyphs, [&](const auto& entry) { return characters.contains(entry.first); });
    return font;
}

// The component moved `dx` to the right.
void moveSideways(EmbroideryFont::Component& component, double dx)
{
    forEachPolyline(component, [&](Polyline& line) {
        for (auto& p : line.points)
            p.x += dx;
    });
}

// A glyph of `character` from its components in sewing order, named after it ("é", "é 2", ...)
// and trimmed before its first.
EmbroideryFont::Glyph glyphOf(const std::string& character, double advance,
                              std::vector<EmbroideryFont::Component> components, bool widenedBetweenLines)
{
    for (std::size_t i = 0; i < components.size(); ++i)
        std::visit(
            [&](auto& object) {
                object.base.name = i == 0 ? character : character + " " + std::to_string(i + 1);
                object.base.trimBefore = i == 0 ? std::optional<bool>(true) : std::nullopt;
            },
            components[i].value);
    EmbroideryFont::Glyph glyph(advance, std::move(components));
    glyph.widenedBetweenLines = widenedBetweenLines;
    return glyph;
}

// The accented letter `glyph` drawn on its plain letter (`on`) with `letter` sewn for the plain
// letter's regions in it, where the first of its own components in those regions stood, its
// components named and trimmed afresh.
EmbroideryFont::Glyph composedOverLetter(const EmbroideryFont::Glyph& glyph, const std::string& character,
                                         const DrawnOnPlainLetter& on,
                                         const std::vector<EmbroideryFont::Component>& letter,
                                         bool widenedBetweenLines)
{
    std::vector<EmbroideryFont::Component> components;
    bool placed = false;
    for (const auto& component : glyph.components) {
        if (!on.drawnAs[regionOf(component, on.accentedRegions)]) {
            components.push_back(component);
            continue;
        }
        if (!std::exchange(placed, true))
            components.insert(components.end(), letter.begin(), letter.end());
    }
    return glyphOf(character, glyph.advance, std::move(components), widenedBetweenLines);
}

// An accented letter is converted from its own outline, and sewn alone with its accent its
// letter may be chosen in another form than the plain letter's (the stems of "ñ" kept as one
// column where "n" has them cut), so that it sews unlike the letter it is built on. Where the
// font draws the plain letter's outlines the same in the accented one (only moved sideways),
// those are sewn as the plain letter sews them, and the accent as converted with the accented
// letter. A letter whose accent joins its outline (a cedilla) keeps its own conversion; a ring
// drawn resting on its "A" is taken off it as the conversion takes it off, and the "A" is
// then the plain letter's (Noto Serif's "Å", its "A" converted with the ring in another form,
// laid 21 stitches overlong at 25 mm where its "A" lays 3). Returns the characters rebuilt.
std::string sewAccentedLettersAsTheirPlainLetters(EmbroideryFont& font, const std::filesystem::path& source,
                                                  const TrueTypeConversion::Options& options)
{
    const auto drawn = accentedLettersDrawnOnPlain(font, source, options);
    std::string rebuilt;
    for (auto& [character, glyph] : font.glyphs) {
        const auto found = drawn.find(character);
        if (found == drawn.end())
            continue;
        const DrawnOnPlainLetter& on = found->second;
        const auto plain = font.glyphs.find(on.base);
        std::vector<EmbroideryFont::Component> letter;
        for (auto component : plain->second.components)
            if (on.shared.contains(regionOf(component, on.plainRegions))) {
                moveSideways(component, on.shift);
                letter.push_back(std::move(component));
            }
        EmbroideryFont::Glyph composed =
            composedOverLetter(glyph, character, on, letter, plain->second.widenedBetweenLines);
        if (!GlyphTrials::sameForm(composed, glyph)) {
            glyph = std::move(composed);
            rebuilt += character;
        }
    }
    return rebuilt;
}

// A letter whose cedilla the font draws joined to it ("ç") is converted whole with it, and its
// bowl, run round the cedilla's neck, sews unlike the plain letter's (Bree Serif's "ç", its
// bowl's foot run on round the neck's top and its terminal split at its tip, fanned its rows
// across the terminal). The glyph rebuilt of its plain letter as chosen and the cedilla, what
// its outline draws beyond the plain letter's, converted alone with `with`, its columns then
// handed to `pair` with the letter's outline: nothing where the plain letter's outline, moved
// sideways onto the accented letter's bowl, does not lie within its outline (but for a
// hundredth of its area), or the cedilla is not one region or sews any of it as fill. The two
// outlines, drawn a hair apart along the bowl's foot, leave slivers there joined to the neck,
// which converted with it laid a band of rows along the foot: what is thinner than a fifth of
// a unit is left off the cedilla.
template <typename Pairing>
std::optional<EmbroideryFont::Glyph> withCedillaApart(const EmbroideryFont& font, const std::string& character,
                                                      const EmbroideryFont::Glyph& glyph, const OutlineFont& face,
                                                      const TrueTypeConversion::Options& with, const Pairing& pair)
{
    using Operation = PolygonGeometry::Operation;
    const auto plain = font.glyphs.find(fontsurvey::baseLetterOf(character));
    if (plain == font.glyphs.end())
        return std::nullopt;
    const auto plainRegions = TrueTypeConversion::convertedRegions(face, plain->first, with);
    const auto accentedRegions = TrueTypeConversion::convertedRegions(face, character, with);
    if (plainRegions.size() != 1 || accentedRegions.size() != 1)
        return std::nullopt;
    auto ringsOf = [](const std::vector<PolygonGeometry::Region>& regions, double dx) {
        std::vector<Polyline> rings;
        for (const auto& region : regions) {
            rings.push_back(region.outline);
            rings.insert(rings.end(), region.holes.begin(), region.holes.end());
        }
        for (auto& ring : rings)
            for (auto& p : ring.points)
                p.x += dx;
        return rings;
    };
    auto areaOf = [](const std::vector<PolygonGeometry::Region>& regions) {
        double area = 0;
        for (const auto& region : regions) {
            area += fontsurvey::ringAreaMM2(region.outline);
            for (const auto& hole : region.holes)
                area -= fontsurvey::ringAreaMM2(hole);
        }
        return area;
    };
    // (The cedilla hangs below the bowl: the letters' leftmost points are the bowl's.)
    auto leftmost = [](const PolygonGeometry::Region& region) {
        const auto box = region.outline.bounds();
        return box ? box->minX : 0.0;
    };
    const double shift = leftmost(accentedRegions.front()) - leftmost(plainRegions.front());
    const auto letter = ringsOf(plainRegions, shift), accented = ringsOf(accentedRegions, 0);
    auto apply = [](Operation operation, const std::vector<Polyline>& subject, const std::vector<Polyline>& clip,
                    double offset = 0) {
        return PolygonGeometry::execute(operation, subject, clip, offset, PolygonGeometry::Join::miter,
                                        PolygonGeometry::Winding::evenOdd);
    };
    constexpr double kOutsideShare = 0.01, kSliverHalf = 0.1;
    if (areaOf(apply(Operation::difference, letter, accented)) > kOutsideShare * areaOf(plainRegions))
        return std::nullopt;
    const auto beyond = apply(Operation::difference, accented, letter);
    const auto opened = apply(Operation::offset, ringsOf(beyond, 0), {}, -kSliverHalf);
    auto cedilla = apply(Operation::offset, ringsOf(opened, 0), {}, kSliverHalf);
    std::sort(cedilla.begin(), cedilla.end(), [&](const auto& a, const auto& b) { return areaOf({a}) > areaOf({b}); });
    if (cedilla.empty() || areaOf(cedilla) - areaOf({cedilla.front()}) > kOutsideShare * areaOf(plainRegions))
        return std::nullopt;
    cedilla.resize(1);
    const auto converted = OutlineSatinConversion::convert(cedilla, with.outline, character);
    std::vector<EmbroideryFont::Component> components;
    for (auto component : plain->second.components) {
        moveSideways(component, shift);
        components.push_back(std::move(component));
    }
    std::vector<SatinObject> satins;
    std::vector<std::optional<SatinRails>> columns;
    for (const auto& object : converted.objects) {
        const auto* satin = object.template as<SatinObject>();
        if (!satin)
            return std::nullopt;
        satins.push_back(*satin);
        columns.emplace_back(satin->rails);
    }
    pair(columns, letter);
    for (std::size_t i = 0; i < satins.size(); ++i) {
        satins[i].rails = std::move(*columns[i]);
        components.emplace_back(std::move(satins[i]));
    }
    return glyphOf(character, glyph.advance, std::move(components), plain->second.widenedBetweenLines);
}

// Cutting stems square below their hooked heads stands Bree Serif's spurred stems square, but
// in fonts without such heads the cuts may lean a letter the more (Barlow's "M", Noto Sans's
// "Ý" and "ü"), pile thread at 10 mm (Noto Serif's "A") or bring an accent nearer (Oswald's
// "À"). A glyph keeps its cut form only where, sewn alone, it cuts no more often, piles no
// more layers at 10 or 25 mm, reaches no further and leans no more at either size than with
// its stems whole (`whole`), or leans less over both sizes together and no more than a few
// degrees more at either (Noto Serif's "b", its stem whole from its spur to its foot, leaned
// 17.3 degrees at 25 mm against 12.6 cut, and 8.2 at 10 mm against 10.7); elsewhere it keeps
// that. Returns the characters that keep it.
std::string keepStemsWholeUnlessCutSewsNoWorse(EmbroideryFont& font, const EmbroideryFont& whole, GlyphTrials& trials)
{
    constexpr double kLeanSlackDegrees = 0.5, kOverSlack = 0.05, kTradedLeanDegrees = 3.0;
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto other = whole.glyphs.find(character);
        if (other == whole.glyphs.end() || GlyphTrials::sameForm(other->second, glyph))
            continue;
        const GlyphSewing own = trials.of(character, glyph), theirs = trials.of(character, other->second);
        auto moreLeanAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) - trials.leanDegrees(character, other->second, heightMM);
        };
        const double more10 = moreLeanAt(10), more25 = moreLeanAt(25);
        const bool leansMore = (more10 > kLeanSlackDegrees || more25 > kLeanSlackDegrees) &&
                               (more10 + more25 > -kLeanSlackDegrees || std::max(more10, more25) > kTradedLeanDegrees);
        // (Cut rows that reach higher, but no further than the letter is drawn, a squared end's
        // last row lying along its top, or but a little past it (half a thread's width at 10 mm), are
        // no worse where the cut form stands clearly squarer at both sizes, stretches no stitch
        // further, piles no more layers and lays fewer overlong stitches: Oswald's "x" stood at
        // 11.1 degrees at 10 and 25 mm so cut, 14.6 and 14.7 whole, with 7 stitches overlong
        // against 14, its tops at 10 mm 0.12 mm past its outline.)
        constexpr double kRiseShare = 0.01, kSquarerDegrees = 2.0;
        auto squarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, other->second, heightMM) - kSquarerDegrees;
        };
        auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.overlong(character, form, 10) + trials.overlong(character, form, 25);
        };
        auto overMoreAt = [&](double heightMM) {
            return trials.overshoot(character, glyph, heightMM) >
                   trials.overshoot(character, other->second, heightMM) + kOverSlack;
        };
        const bool reachesFurther =
            trials.reachesFurther(character, glyph, other->second) &&
            (trials.reachesFurther(character, glyph, other->second, false, 1.0) || !squarerAt(10) || !squarerAt(25) ||
             trials.reachesFurther(character, glyph, other->second, true, kRiseShare) ||
             overMoreAt(10) || overMoreAt(25) || overlongOf(glyph) >= overlongOf(other->second) ||
             own.mostLayers > theirs.mostLayers ||
             trials.mostLayersAt10(character, glyph) > trials.mostLayersAt10(character, other->second));
        if (own.trims10 > theirs.trims10 || own.trims25 > theirs.trims25 || pilesMore(own.mostLayers, theirs.mostLayers) ||
            pilesMore(trials.mostLayersAt10(character, glyph), trials.mostLayersAt10(character, other->second)) ||
            reachesFurther || leansMore) {
            glyph = other->second;
            kept += character;
        }
    }
    return kept;
}

// Cutting a stem's stubs off it, or running a stretch on past its joins up to the bend it turns
// into, stands the rows of a few glyphs square (Oswald's "4" and "a") but leans or stretches
// others. A glyph keeps its new form only where, sewn alone, it stands clearly squarer at 10 or
// 25 mm, and cuts no more often, piles no more layers at 10 or 25 mm, reaches no further, leans
// no more and stretches its stitches no further over their stroke at either size than converted
// without (`without`), nor closes or narrows a counter at 5 or 10 mm; elsewhere it keeps that.
// Returns the characters that keep it.
std::string keepWithoutUnlessSewsBetter(EmbroideryFont& font, const EmbroideryFont& without, GlyphTrials& trials)
{
    constexpr double kLeanSlackDegrees = 0.5, kOverSlack = 0.05, kSquarerDegrees = 1.0, kClearlySquarerDegrees = 5.0,
                     kFarSquarerDegrees = 10.0;
    constexpr int kLayersAtJoins = 10;
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto other = without.glyphs.find(character);
        if (other == without.glyphs.end() || GlyphTrials::sameForm(other->second, glyph))
            continue;
        const GlyphSewing own = trials.of(character, glyph), theirs = trials.of(character, other->second);
        auto worseAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) >
                       trials.leanDegrees(character, other->second, heightMM) + kLeanSlackDegrees ||
                   trials.overshoot(character, glyph, heightMM) >
                       trials.overshoot(character, other->second, heightMM) + kOverSlack;
        };
        auto squarerAt = [&](double heightMM, double degrees) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, other->second, heightMM) - degrees;
        };
        // (A form whose rows stand far squarer at 10 and 25 mm may pile up to the layers the
        // fonts' joins hold and close a counter at 5 mm: Oswald's "4", its stub cut off, stood
        // at 7 degrees against 34, with 7 layers at 10 mm against 5.)
        const bool farSquarer = squarerAt(10, kFarSquarerDegrees) && squarerAt(25, kFarSquarerDegrees);
        // (One that stands clearly squarer at both and lays at most half the overlong stitches
        // may pile a layer more where the pieces it parts off meet the stem: Barlow's "g", its
        // stem cut off both joins' wedges and square where it turns into its tail, stood at 8.8
        // and 9.5 degrees against 17.7 and 15.2, 7 stitches overlong against 91, with 7 layers
        // at 25 mm against 6; Bree Serif's "i", its spur parted off, 5.2 and 2.9 against 11.0
        // and 9.7, 3 overlong against 17, with 5 layers at 10 mm against 4.)
        auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.overlong(character, form, 10) + trials.overlong(character, form, 25);
        };
        const bool layerMore = squarerAt(10, kClearlySquarerDegrees) && squarerAt(25, kClearlySquarerDegrees) &&
                               2 * overlongOf(glyph) <= overlongOf(other->second);
        auto pilesMoreThan = [&](int mine, int others) {
            return mine > (farSquarer ? std::max(others, kLayersAtJoins) : layerMore ? others + 1 : others);
        };
        if (own.trims10 > theirs.trims10 || own.trims25 > theirs.trims25 || pilesMoreThan(own.mostLayers, theirs.mostLayers) ||
            pilesMoreThan(trials.mostLayersAt10(character, glyph), trials.mostLayersAt10(character, other->second)) ||
            trials.reachesFurther(character, glyph, other->second) || worseAt(10) || worseAt(25) ||
            !(squarerAt(10, kSquarerDegrees) || squarerAt(25, kSquarerDegrees)) ||
            (!farSquarer && trials.closesCounters(character, glyph, other->second, 5)) ||
            trials.closesCounters(character, glyph, other->second, 10)) {
            glyph = other->second;
            kept += character;
        }
    }
    return kept;
}

// Starting a column's rails at the corners of a flat free end lays its first row along the
// end once, where rails meeting at the end's middle laid row upon row along it; in a few
// glyphs (a stem ending in a wedge, a slab's spur) the corners lean the rows along the column.
// A glyph keeps its ends split at their tips (`tips`) unless, with flat ends, it cuts no more
// often, piles no more layers, reaches no further than the tips or its own outline, shuts no
// counter at 5 mm that the tips leave open (Noto Sans's "e", its terminal ending flat, sewed
// its bowl as satin there across the eye, not as a run), leans its rows no more over 10 and 25 mm
// together (nor clearly more at either) and stretches its stitches no more (or no further
// than the fonts hold, a little further where it stands clearly squarer at both sizes and lays
// fewer overlong stitches). Returns the characters that keep their tips.
std::string keepTipsWhereFlatEndsSewWorse(EmbroideryFont& font, const EmbroideryFont& tips, GlyphTrials& trials)
{
    // (A flat end's row lies beside the end and counts the stroke the end closes: stitches
    // up to 2.5 times the stroke they cross are within what every font holds.)
    constexpr double kLeanDegrees = 2.0, kOverRatio = 0.02, kFineOverRatio = 2.5, kSquarerFineOverRatio = 2.6,
                     kFarSquarerDegrees = 4.0;
    constexpr int kLayersAtJoins = 10;
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto tipped = tips.glyphs.find(character);
        if (tipped == tips.glyphs.end() || GlyphTrials::sameForm(tipped->second, glyph))
            continue;
        const GlyphSewing own = trials.of(character, glyph), other = trials.of(character, tipped->second);
        // (A form standing far squarer at both sizes may pile up to the layers the fonts' joins
        // hold: Barlow's "p" leaned 21 degrees with its ends at their tips, 14-16 with flat ends.)
        auto farSquarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, tipped->second, heightMM) - kFarSquarerDegrees;
        };
        const int mostLayers =
            farSquarerAt(10) && farSquarerAt(25) ? std::max(other.mostLayers, kLayersAtJoins) : other.mostLayers;
        // (One standing clearly squarer at both sizes and laying fewer overlong stitches may run a
        // flat end's row a little further over the sliver the measure finds beside the end:
        // Barlow's "G", the right end of its bar flat, 9.1 and 7.7 degrees against 12.5 and 13.0,
        // 6 stitches too long against 12, its bar's last row 2.55 times the sliver.)
        auto clearlySquarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, tipped->second, heightMM) - kLeanDegrees;
        };
        auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.overlong(character, form, 10) + trials.overlong(character, form, 25);
        };
        const double fineOverRatio = clearlySquarerAt(10) && clearlySquarerAt(25) &&
                                             overlongOf(glyph) < overlongOf(tipped->second)
                                         ? kSquarerFineOverRatio
                                         : kFineOverRatio;
        bool worse = own.trims10 > other.trims10 || own.trims25 > other.trims25 ||
                     pilesMore(own.mostLayers, mostLayers) ||
                     trials.reachesFurther(character, glyph, tipped->second, true) ||
                     (trials.shutsCounterAt5(character, glyph) && !trials.shutsCounterAt5(character, tipped->second));
        double leaner = 0;
        for (const double heightMM : {10.0, 25.0}) {
            const double more = trials.leanDegrees(character, glyph, heightMM) -
                                trials.leanDegrees(character, tipped->second, heightMM);
            leaner += more;
            worse = worse || more > kLeanDegrees ||
                    trials.overshoot(character, glyph, heightMM) >
                        std::max(fineOverRatio, trials.overshoot(character, tipped->second, heightMM) + kOverRatio);
        }
        worse = worse || leaner > kLeanDegrees;
        if (worse) {
            glyph = tipped->second;
            kept += character;
        }
    }
    return kept;
}

// What a new form of a glyph may cost for rows standing squarer: how much higher its top may
// reach (a share of the height, where nothing is above it), how far over its stroke a stitch
// may stretch whatever the other form's do (a flat end's row reads up to 2.5 times the stroke
// it closes), and whether it may lay more overlong stitches.
struct NewFormAllowance {
    double riseShare = 0;
    double fineOverRatio = 0;
    bool moreOverlong = true;
    // A layer more where the new form stands clearly squarer at both sizes and lays fewer
    // overlong stitches (its end pieces meeting the stroke they end).
    bool layerMoreWhereFarSquarer = false;
    // A new form that stands no squarer may still be taken where it lays fewer overlong
    // stitches at 10 and 25 mm together (an accent whose rows no longer run along it).
    bool orFewerOverlong = false;
    // How much more a new form may lean at one size where it leans less over both together
    // and lays at most a quarter of the overlong stitches at 10 and 25 mm together.
    double leanForFewerOverlongDegrees = 0;
};

// Where a new form may lay no more overlong stitches, one whose rows stand much squarer at
// both sizes may still lay one more for each kDegreesPerOverlong it gains at the lesser: a
// glyph whose rows stand 6 degrees squarer all round sews better with one stitch more over its
// stroke (Bree Serif's "?", 17.8 and 19.5 degrees to 12.2 with its neck cut, one stitch more).
int overlongForSquarerRows(double squarerDegrees)
{
    constexpr double kDegreesPerOverlong = 5.0;
    return squarerDegrees > 0 ? int(squarerDegrees / kDegreesPerOverlong) : 0;
}

// A new way of cutting a glyph's columns may stand its rows squarer at the cost of a little
// more elsewhere: a layer more where the new columns meet, a row laid along a cut, a top a
// little higher. A glyph keeps its new form (in `font`) only where, sewn alone, it stands
// squarer at 10 or 25 mm and leans no more at either than in `others`, cuts no more often,
// piles no more layers than a glyph's few (or than the other form) at 10 and 25 mm, reaches no
// further than the other form or its own outline (but for the rise `allowed`), stays clear of
// its accent, stretches no stitch further over its stroke than the other form (or than
// allowed), lays no more overlong stitches at 10 and 25 mm together unless allowed (or but a
// few for rows much squarer, above), and shuts
// no counter the other form leaves open at 5 or 10 mm; elsewhere it keeps the other form.
// Returns the characters that keep it.
std::string keepOtherUnlessSquarerAndNoWorse(EmbroideryFont& font, const EmbroideryFont& others, GlyphTrials& trials,
                                             const NewFormAllowance& allowed)
{
    constexpr double kLeanSlackDegrees = 0.5, kSquarerDegrees = 1.0, kFarSquarerDegrees = 2.0, kOverSlack = 0.05;
    std::string kept;
    for (auto& [character, glyph] : font.glyphs) {
        const auto other = others.glyphs.find(character);
        if (other == others.glyphs.end() || GlyphTrials::sameForm(other->second, glyph))
            continue;
        const GlyphSewing own = trials.of(character, glyph), theirs = trials.of(character, other->second);
        auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.overlong(character, form, 10) + trials.overlong(character, form, 25);
        };
        auto leanOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.leanDegrees(character, form, 10) + trials.leanDegrees(character, form, 25);
        };
        // (A form laying far fewer overlong stitches may lean a little more at one size where it
        // leans less over both: Noto Serif's "?", its neck cut where it turns back into the stem,
        // 10.9 and 12.1 degrees against 10.3 and 13.7, 2 stitches overlong against 68.)
        constexpr int kOverlongShare = 4;
        const double leanSlack = allowed.leanForFewerOverlongDegrees > 0 &&
                                         kOverlongShare * overlongOf(glyph) <= overlongOf(other->second) &&
                                         leanOf(glyph) < leanOf(other->second)
                                     ? allowed.leanForFewerOverlongDegrees
                                     : kLeanSlackDegrees;
        auto leansMoreAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) >
                   trials.leanDegrees(character, other->second, heightMM) + leanSlack;
        };
        auto squarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, other->second, heightMM) - kSquarerDegrees;
        };
        auto overMoreAt = [&](double heightMM) {
            return trials.overshoot(character, glyph, heightMM) >
                   std::max(allowed.fineOverRatio, trials.overshoot(character, other->second, heightMM) + kOverSlack);
        };
        auto farSquarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, glyph, heightMM) <
                   trials.leanDegrees(character, other->second, heightMM) - kFarSquarerDegrees;
        };
        const int mostLayers = allowed.layerMoreWhereFarSquarer && farSquarerAt(10) && farSquarerAt(25) &&
                                       overlongOf(glyph) < overlongOf(other->second)
                                   ? theirs.mostLayers + 1
                                   : theirs.mostLayers;
        // How much squarer the new form stands at both sizes, the lesser of the two.
        auto squarerByAtBoth = [&] {
            return std::min(trials.leanDegrees(character, other->second, 10) - trials.leanDegrees(character, glyph, 10),
                            trials.leanDegrees(character, other->second, 25) - trials.leanDegrees(character, glyph, 25));
        };
        // (The rows' lean first: most new forms that stand no squarer need nothing else sewn.)
        const bool better = squarerAt(10) || squarerAt(25) ||
                            (allowed.orFewerOverlong && overlongOf(glyph) < overlongOf(other->second));
        if (!better || leansMoreAt(10) || leansMoreAt(25) || own.trims10 > theirs.trims10 ||
            own.trims25 > theirs.trims25 || pilesMore(own.mostLayers, mostLayers) ||
            pilesMore(trials.mostLayersAt10(character, glyph), trials.mostLayersAt10(character, other->second)) ||
            trials.reachesFurther(character, glyph, other->second, true, allowed.riseShare) || overMoreAt(10) ||
            overMoreAt(25) ||
            (!allowed.moreOverlong &&
             overlongOf(glyph) > overlongOf(other->second) + overlongForSquarerRows(squarerByAtBoth())) ||
            trials.closesCounters(character, glyph, other->second, 5) ||
            trials.closesCounters(character, glyph, other->second, 10)) {
            glyph = other->second;
            kept += character;
        }
    }
    return kept;
}

// The terms a new form may be taken on as a diagonal's head apart is (below): how far over its
// stroke a stitch may run whatever the chosen form's do; as many overlong stitches where it piles
// fewer layers; reaching no further than the other form or its own outline (its rows pulled
// past it by the pull compensation), then leaving no bare patch more inside it at 10 or 25 mm
// and closing or narrowing no counter at 5 or 10 mm.
struct HeadsApartTerms {
    double edgeRowOver = 4.4;
    bool fewerLayersEnough = false;
    bool toOutline = false;
    // With `toOutline`: whether rows may reach past the outline by the pull compensation.
    bool pulledPast = true;
    // Whether, without `toOutline` too, a glyph may leave no bare patch more inside it at 10 or
    // 25 mm, nor a hole more between its pieces (a slit where pieces met before).
    bool noBarePatchMore = false;
    // How much more a glyph may lean, where it lays at most `overlongShare` of the overlong
    // stitches at 25 mm.
    double leanSlackDegrees = 0.5;
    double overlongShare = 1.0;
    // How much lower a glyph may reach at 10 mm, where it lays at most half the overlong
    // stitches at 25 mm.
    double dipAt10MM = 0;
    // Whether the glyph may reach `dipAt10MM` lower wherever it lays fewer overlong stitches at
    // 25 mm (a vertex sewn in halves dips at their points however many it spares).
    bool dipWhereFewer = false;
    // Where a glyph lays at most this share of the overlong stitches at 25 mm and fewer at 10
    // and 25 mm together, it may lay more at 10 mm: legs run on to a vertex's point are longer,
    // and their centre run, stepped evenly along them in steps of up to 2.5 mm, steps further
    // than their stroke, 1 mm wide there, is wide and 0.6 mm, which reads as overlong.
    double moreAt10WhereShareAt25 = 0;
    // Whether a glyph leaning no more at 10 and 25 mm together than as chosen need only lay
    // fewer overlong stitches at 25 mm, `overlongShare` of them holding where it leans more.
    bool shareOnlyWhereLeaningMore = false;
    // How many fewer overlong stitches at 10 and 25 mm together a glyph must lay to lean more at
    // both sizes (0: any fewer at 25 mm).
    int fewerToLeanMoreAtBoth = 0;
    // Whether a glyph piling fewer layers at 25 mm and no more at 10 mm than as chosen may lay one
    // overlong stitch more at 25 mm, where it lays fewer at 10 and 25 mm together.
    bool oneMoreAt25WherePilingLess = false;
    // Whether a glyph may pile no more layers at 10 or 25 mm than as chosen, however few.
    bool noMoreLayers = false;
    // With `noMoreLayers`: a glyph laying at most this share of the overlong stitches at 25 mm
    // and none more at 10 mm may pile one layer more at 10 mm, no more than a few.
    double layerMoreAt10WhereShareAt25 = 0;
    // Whether a glyph may pile no more layers at 10 and 25 mm together than as chosen, a layer
    // more at one size only where it piles as many fewer at the other.
    bool noLayersMoreOverBoth = false;
    // Whether the overlong stitches are counted among the cover stitches alone, as the survey
    // counts them, where otherwise the underlay's count too.
    bool coverOverlong = false;
    // Whether, so counted, a head's rows running on into the stem it tops are read as wide as
    // that stem, as the survey reads them.
    bool headRowsAsStems = false;
    // Whether a glyph laying as many overlong stitches at 25 mm may take the form for fewer at
    // 10 mm (below).
    bool fewerAt10Enough = true;
    // Whether an accented letter may lean and pile layers as much as its plain letter as chosen
    // does, where it leans or piles more than as chosen itself (a letter rebuilt on its plain
    // letter sews that letter's rows).
    bool asItsPlainLetter = false;
};

// The terms a glyph takes its columns' ends seated along their outline on (below): as a
// diagonal's head apart, leaning no more at either size, laying at most half the overlong
// stitches at 25 mm, reaching no further than its outline, leaving no bare patch more and
// piling no more layers over both sizes.
constexpr HeadsApartTerms kSeatedTerms{.toOutline = true,
                                       .noBarePatchMore = true,
                                       .leanSlackDegrees = 0,
                                       .overlongShare = 0.5,
                                       .noLayersMoreOverBoth = true};

// Whether a glyph keeps its form where its columns' ends are tried moved along their outline:
// an accented letter, or a letter one is built on (the accents' forms are chosen with their
// letters), or a glyph laying fewer than 3 cover stitches overlong at 25 mm (the measures miss
// what seating costs at a join).
bool keepsFormUnseated(GlyphTrials& trials, const std::string& character, const EmbroideryFont::Glyph& glyph)
{
    constexpr int kSomeOverlong = 3;
    static const std::set<std::string> kept = [] {
        std::set<std::string> out;
        for (const auto& accented : letteringCharacters(kAccented)) {
            out.insert(accented);
            out.insert(fontsurvey::baseLetterOf(accented));
        }
        return out;
    }();
    return kept.contains(character) || trials.coverOverlong(character, glyph, 25) < kSomeOverlong;
}

// Sewing a diagonal's head apart from it (the head of "M" cut off below, the diagonal's rows
// square up to the cut) shortens the diagonal's stitches, but adds pieces whose rows turn in
// the head. A glyph whose conversion with heads apart (`apart`) differs from the one without
// (`plain`) takes it only where, sewn alone, it has fewer overlong stitches at 25 mm and no
// more at 10 mm (or as many at 25 mm and fewer at 10 mm, on stricter terms), no stitch further
// over its stroke (beyond what a squared end's last row, lying along the letter's edge beside
// the head, reads: as the feet and dots of the fonts read, up to 4.4 times the sliver beside
// it), cuts no more often, piles no more layers at 10 or 25 mm beyond the few a column's own
// rows and underlay cross (Noto Serif's "w", its apex sewn apart from its hairline leg, leaned
// 11.0 and 9.2 degrees against 16.9 and 13.9, 37 stitches overlong at 25 mm against 83, and
// was refused for 6 layers at 10 mm against 5; Bree Serif's "v", 5 layers at 25 mm against 9,
// for 6 at 10 mm against 5), reaches no further and leans no more at either size than as
// chosen. Returns the characters that take it. (Arms cut off their stems' sides, the arm of
// "r", are taken on the same terms; vertices parted between their legs too, but for leaning
// more where they lay far fewer overlong stitches: `terms`.)
std::string takeHeadsApartWhereTheySewBetter(EmbroideryFont& font, const EmbroideryFont& plain,
                                             const EmbroideryFont& apart, GlyphTrials& trials,
                                             const HeadsApartTerms& terms = HeadsApartTerms{})
{
    constexpr double kOverSlack = 0.02;
    // (With `toOutline`, rows ending on the letter's edge may reach past it by the satins'
    // pull compensation.)
    constexpr double kPulledPastMM = 0.2;
    std::string taken;
    for (auto& [character, glyph] : font.glyphs) {
        const auto without = plain.glyphs.find(character), with = apart.glyphs.find(character);
        if (without == plain.glyphs.end() || with == apart.glyphs.end() ||
            GlyphTrials::sameForm(without->second, with->second) || GlyphTrials::sameForm(with->second, glyph))
            continue;
        const EmbroideryFont::Glyph& other = with->second;
        const GlyphSewing own = trials.of(character, glyph), theirs = trials.of(character, other);
        const auto plainLetter = terms.asItsPlainLetter ? font.glyphs.find(fontsurvey::baseLetterOf(character))
                                                        : font.glyphs.end();
        const bool asPlain = plainLetter != font.glyphs.end() && plainLetter->first != character;
        // The glyph's own lean and layers as chosen, or its plain letter's where they are more.
        auto ownLean = [&](double heightMM) {
            const double lean = trials.leanDegrees(character, glyph, heightMM);
            return asPlain ? std::max(lean, trials.leanDegrees(plainLetter->first, plainLetter->second, heightMM)) : lean;
        };
        const int ownLayers25 = asPlain ? std::max(own.mostLayers, trials.of(plainLetter->first, plainLetter->second).mostLayers)
                                        : own.mostLayers;
        auto ownLayers10 = [&] {
            const int layers = trials.mostLayersAt10(character, glyph);
            return asPlain ? std::max(layers, trials.mostLayersAt10(plainLetter->first, plainLetter->second)) : layers;
        };
        auto leansMoreAt = [&](double heightMM) {
            return trials.leanDegrees(character, other, heightMM) > ownLean(heightMM) + terms.leanSlackDegrees;
        };
        auto overMoreAt = [&](double heightMM) {
            return trials.overshoot(character, other, heightMM) >
                   std::max(terms.edgeRowOver, trials.overshoot(character, glyph, heightMM) + kOverSlack);
        };
        auto overlongAt = [&](const EmbroideryFont::Glyph& form, double heightMM) {
            return terms.coverOverlong ? trials.coverOverlong(character, form, heightMM, terms.headRowsAsStems)
                                       : trials.overlong(character, form, heightMM);
        };
        const int overlong25 = overlongAt(other, 25), was25 = overlongAt(glyph, 25);
        const int overlong10 = overlongAt(other, 10), was10 = overlongAt(glyph, 10);
        const bool leansNoMore =
            trials.leanDegrees(character, other, 10) + trials.leanDegrees(character, other, 25) <= ownLean(10) + ownLean(25);
        const bool leansMoreAtBoth =
            trials.leanDegrees(character, other, 10) > ownLean(10) && trials.leanDegrees(character, other, 25) > ownLean(25);
        const bool moreAt10Allowed = terms.moreAt10WhereShareAt25 > 0 &&
                                     overlong25 <= terms.moreAt10WhereShareAt25 * was25 &&
                                     overlong10 + overlong25 < was10 + was25;
        const int moreAt25 = terms.oneMoreAt25WherePilingLess && theirs.mostLayers < ownLayers25 &&
                                     trials.mostLayersAt10(character, other) <= ownLayers10() &&
                                     overlong10 + overlong25 < was10 + was25
                                 ? 1
                                 : 0;
        // As many overlong at 25 mm but fewer at 10 mm, where the narrow strokes' small joins lay
        // most of them, is better where it piles no more layers at either size, lays no more
        // cover stitches overlong at 25 mm and leans no more there, where rows leaning show most,
        // nor at both sizes together (Bree Serif's "4", its crossing's rows 1 overlong at 10 mm
        // against 3).
        const int layerMoreAt10 = terms.layerMoreAt10WhereShareAt25 > 0 && overlong10 <= was10 &&
                                          overlong25 <= terms.layerMoreAt10WhereShareAt25 * was25
                                      ? 1
                                      : 0;
        const bool fewerAt10Alone = terms.fewerAt10Enough && overlong25 == was25 && overlong10 < was10 &&
                                    leansNoMore &&
                                    trials.leanDegrees(character, other, 25) <= trials.leanDegrees(character, glyph, 25) &&
                                    trials.coverOverlong(character, other, 25) <= trials.coverOverlong(character, glyph, 25) &&
                                    theirs.mostLayers <= own.mostLayers &&
                                    trials.mostLayersAt10(character, other) <= trials.mostLayersAt10(character, glyph);
        if (overlong25 > was25 + moreAt25 ||
            (overlong25 > terms.overlongShare * was25 + moreAt25 && !(terms.shareOnlyWhereLeaningMore && leansNoMore)) ||
            (overlong25 == was25 && !fewerAt10Alone && !(terms.fewerLayersEnough && theirs.mostLayers < ownLayers25)) ||
            overMoreAt(10) ||
            overMoreAt(25) ||
            (overlong10 > was10 && !moreAt10Allowed) ||
            (leansMoreAtBoth && was10 + was25 - overlong10 - overlong25 < terms.fewerToLeanMoreAtBoth) ||
            theirs.trims10 > own.trims10 || theirs.trims25 > own.trims25 || pilesMore(theirs.mostLayers, ownLayers25) ||
            (terms.noMoreLayers &&
             (theirs.mostLayers > ownLayers25 || trials.mostLayersAt10(character, other) > ownLayers10() + layerMoreAt10)) ||
            pilesMore(trials.mostLayersAt10(character, other), ownLayers10()) ||
            (terms.noLayersMoreOverBoth &&
             theirs.mostLayers + trials.mostLayersAt10(character, other) > ownLayers25 + ownLayers10()) ||
            trials.reachesFurther(character, other, glyph, terms.toOutline, 0, terms.toOutline && terms.pulledPast ? kPulledPastMM : 0,
                                  2 * overlong25 <= was25 || terms.dipWhereFewer ? terms.dipAt10MM : 0) ||
            leansMoreAt(10) || leansMoreAt(25) ||
            ((terms.toOutline || terms.noBarePatchMore) &&
             (trials.sewnCounters(character, other, 10) > trials.sewnCounters(character, glyph, 10) ||
              trials.sewnCounters(character, other, 25) > trials.sewnCounters(character, glyph, 25))) ||
            (terms.noBarePatchMore &&
             (trials.holesBetweenPieces(character, other, 10) > trials.holesBetweenPieces(character, glyph, 10) ||
              trials.holesBetweenPieces(character, other, 25) > trials.holesBetweenPieces(character, glyph, 25))) ||
            (terms.toOutline &&
             (trials.closesCounters(character, other, glyph, 5) || trials.closesCounters(character, other, glyph, 10))))
            continue;
        glyph = other;
        taken += character;
    }
    return taken;
}

// Starting the rails of a free end cut flat but slanted to its stroke at the end's corners lays
// its first row along the end once, where split at its tip its rows lay one upon another along
// it; the rows near the end then turn from along it to square, longer than the stroke is wide.
// A glyph takes its form with such ends (`slanted`) only where, sewn alone, it piles fewer
// layers at 10 or 25 mm than as chosen where that piles more than a few, and no more than a few
// or than as chosen at either, cuts no more often, reaches no further than as
// chosen or than its own outline (its rows pulled past it by the pull compensation), leaves no
// bare patch more inside it at 10 or 25 mm, closes or narrows no counter at 5 or 10 mm, leans
// no more than a little more at either size, stretches no stitch further over its stroke than
// the fonts hold and lays but a few overlong stitches more at either. Returns the characters
// that take it.
std::string takeSlantedFlatEndsWherePilingLess(EmbroideryFont& font, const EmbroideryFont& slanted, GlyphTrials& trials)
{
    constexpr double kLeanSlackDegrees = 2.0, kOverSlack = 0.02, kFineOverRatio = 2.5, kPulledPastMM = 0.2;
    // (Noto Sans's "W" piled 8 layers at 25 mm where its tops' slanted ends split at their tips,
    // 5 with them flat, for 3 stitches overlong against none.)
    constexpr int kFewMoreOverlong = 3;
    std::string taken;
    for (auto& [character, glyph] : font.glyphs) {
        const auto with = slanted.glyphs.find(character);
        if (with == slanted.glyphs.end() || GlyphTrials::sameForm(with->second, glyph))
            continue;
        const EmbroideryFont::Glyph& other = with->second;
        const int own25 = trials.of(character, glyph).mostLayers, theirs25 = trials.of(character, other).mostLayers;
        const int own10 = trials.mostLayersAt10(character, glyph), theirs10 = trials.mostLayersAt10(character, other);
        if (pilesMore(theirs25, own25) || pilesMore(theirs10, own10) ||
            !(pilesMore(own25, theirs25) || pilesMore(own10, theirs10)))
            continue;
        auto worseAt = [&](double heightMM) {
            return trials.leanDegrees(character, other, heightMM) >
                       trials.leanDegrees(character, glyph, heightMM) + kLeanSlackDegrees ||
                   trials.overshoot(character, other, heightMM) >
                       std::max(kFineOverRatio, trials.overshoot(character, glyph, heightMM) + kOverSlack) ||
                   trials.overlong(character, other, heightMM) > trials.overlong(character, glyph, heightMM) + kFewMoreOverlong ||
                   trials.trimsAt(character, other, heightMM) > trials.trimsAt(character, glyph, heightMM) ||
                   trials.sewnCounters(character, other, heightMM) > trials.sewnCounters(character, glyph, heightMM);
        };
        if (worseAt(10) || worseAt(25) || trials.reachesFurther(character, other, glyph, true, 0, kPulledPastMM) ||
            trials.closesCounters(character, other, glyph, 5) || trials.closesCounters(character, other, glyph, 10))
            continue;
        glyph = other;
        taken += character;
    }
    return taken;
}

// Cutting a long column where its rows lean (the bowl of a "c", the spine of an "s") stands
// its rows square but adds a join where the parts butt. A glyph takes its form with such cuts
// (`cut`) only where, sewn alone, it stands clearly squarer at 10 or 25 mm and leans no more at
// either (by a degree: the rows at the cut count, Lora's "A" leant 9.6 against 9.0 at 10 mm
// and 6.4 against 8.6 at 25 mm, with 4 overlong stitches there against 16), cuts no more
// often at 5, 10 or 25 mm (Oswald's "g" was cut at 5 mm), piles no more
// than a few layers more at 10 or 25 mm (Noto Sans's "c" stood at 8.0 and 5.8 degrees against
// 11.5 and 12.3, with 4 layers at 10 mm against 3), reaches no further, closes no counter at 5
// or 10 mm nor narrows one below the smallest the font's letters already leave open there (Noto
// Sans's "8" came to 0.21 mm² at 5 mm, where the font's smallest was 0.22; but by a little, where
// it halves the overlong stitches or stands much squarer, and opens the counters wider at the
// other size), leaves no bare patch inside it at 10 or 25 mm, and stretches no stitch further
// over its stroke (or no further than the fonts hold) nor more of them (beyond a few). Returns
// the characters that take it.
std::string takeColumnsCutWhereTheySewBetter(EmbroideryFont& font, const EmbroideryFont& cut, GlyphTrials& trials)
{
    constexpr double kLeanSlackDegrees = 1.0, kSquarerDegrees = 1.0, kOverSlack = 0.05, kFineOverRatio = 2.5,
                     kOverlongGrowth = 1.1;
    constexpr int kFewMoreOverlong = 2, kManyOverlong = 10;
    // The smallest counter the font's plain letters and figures leave open at 5 and 10 mm, found
    // once asked for (its accented letters are sewn as their plain letters after this choice).
    std::map<double, double> smallest;
    auto smallestAt = [&](double heightMM) {
        if (!smallest.contains(heightMM)) {
            std::string characters;
            for (const auto& [character, glyph] : font.glyphs)
                if (character.size() == 1 && std::isalnum(static_cast<unsigned char>(character[0])))
                    characters += character;
            smallest[heightMM] = fontsurvey::counterSurvey(font, heightMM, characters).smallestMM2;
        }
        return smallest[heightMM];
    };
    std::string taken;
    for (auto& [character, glyph] : font.glyphs) {
        const auto with = cut.glyphs.find(character);
        if (with == cut.glyphs.end() || GlyphTrials::sameForm(with->second, glyph))
            continue;
        const EmbroideryFont::Glyph& other = with->second;
        const GlyphSewing own = trials.of(character, glyph), theirs = trials.of(character, other);
        auto worseAt = [&](double heightMM) {
            const int overlong = trials.overlong(character, glyph, heightMM);
            return trials.leanDegrees(character, other, heightMM) >
                       trials.leanDegrees(character, glyph, heightMM) + kLeanSlackDegrees ||
                   trials.overshoot(character, other, heightMM) >
                       std::max(kFineOverRatio, trials.overshoot(character, glyph, heightMM) + kOverSlack) ||
                   trials.overlong(character, other, heightMM) >
                       std::max(overlong + kFewMoreOverlong, int(std::lround(kOverlongGrowth * overlong))) ||
                   trials.sewnCounters(character, other, heightMM) > trials.sewnCounters(character, glyph, heightMM);
        };
        auto squarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, other, heightMM) <
                   trials.leanDegrees(character, glyph, heightMM) - kSquarerDegrees;
        };
        // (Or, standing no squarer, lays at most half the overlong stitches of a form that lays
        // many: Oswald's "8", its bowls' rows paired by their share of rails that run unevenly
        // round its waist, 45 at 10 and 25 mm together, 6 so cut.)
        auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
            return trials.overlong(character, form, 10) + trials.overlong(character, form, 25);
        };
        // (A counter narrowed at one size, `heightMM`, by less than a seventh is no worse where the
        // form lays at most half the overlong stitches, or stands its rows at most two thirds as
        // far off square at both sizes, and opens its counters a seventh wider or more at the
        // other (`otherMM`), closing none there: Oswald's "a", its hook cut where its rows lean,
        // 0.76 mm² at 10 mm against 0.83 and 0.58 at 5 mm against 0.19, none of its 22 overlong
        // stitches left; Lora's "e", 9.0 and 7.0 degrees against 10.6 and 11.4, 11 overlong
        // against 25; Bree Serif's "e", its bowl cut twice, 1.81 mm² at 10 mm against 1.98 and
        // 0.43 at 5 mm against 0.31, 6.5 and 4.4 degrees against 11.6 and 12.7.)
        constexpr double kSlightlyNarrowerShare = 6.0 / 7.0, kMuchSquarerShare = 2.0 / 3.0;
        auto muchSquarerAt = [&](double heightMM) {
            return trials.leanDegrees(character, other, heightMM) <=
                   kMuchSquarerShare * trials.leanDegrees(character, glyph, heightMM);
        };
        auto narrowsAt = [&](double heightMM, double otherMM) {
            const auto mine = trials.counters(character, other, heightMM), theirs = trials.counters(character, glyph, heightMM);
            if (mine.closed.size() > theirs.closed.size())
                return true;
            if (!(mine.smallestMM2 < theirs.smallestMM2 && mine.smallestMM2 < smallestAt(heightMM)))
                return false;
            const auto mineThere = trials.counters(character, other, otherMM),
                       theirsThere = trials.counters(character, glyph, otherMM);
            return mine.smallestMM2 < kSlightlyNarrowerShare * theirs.smallestMM2 ||
                   (2 * overlongOf(other) > overlongOf(glyph) && !(muchSquarerAt(10) && muchSquarerAt(25))) ||
                   mineThere.closed.size() > theirsThere.closed.size() ||
                   kSlightlyNarrowerShare * mineThere.smallestMM2 < theirsThere.smallestMM2;
        };
        const bool halvesOverlong =
            overlongOf(glyph) >= kManyOverlong && 2 * overlongOf(other) <= overlongOf(glyph);
        if (theirs.trims10 > own.trims10 || theirs.trims25 > own.trims25 || pilesMore(theirs.mostLayers, own.mostLayers) ||
            pilesMore(trials.mostLayersAt10(character, other), trials.mostLayersAt10(character, glyph)) ||
            trials.reachesFurther(character, other, glyph) || worseAt(10) || worseAt(25) ||
            !(squarerAt(10) || squarerAt(25) || halvesOverlong) || narrowsAt(5, 10) || narrowsAt(10, 5) ||
            trials.trimsAt(character, other, 5) > trials.trimsAt(character, glyph, 5))
            continue;
        glyph = other;
        taken += character;
    }
    return taken;
}

// The rails of a glyph's satin columns, one for each of its components (none for the others).
std::vector<std::optional<SatinRails>> satinColumnsOf(const EmbroideryFont::Glyph& glyph)
{
    std::vector<std::optional<SatinRails>> columns;
    for (const auto& component : glyph.components)
        columns.push_back(std::holds_alternative<SatinObject>(component.value)
                              ? std::optional<SatinRails>(std::get<SatinObject>(component.value).rails)
                              : std::nullopt);
    return columns;
}

// The glyph with the vertices among its satin columns parted between their legs (the
// conversion's partVerticesBetweenLegs, or `part`, applied to the glyph as chosen, given
// `nearMM`).
EmbroideryFont::Glyph withVerticesParted(EmbroideryFont::Glyph glyph, double nearMM,
                                         void (*part)(std::vector<std::optional<SatinRails>>&, double) =
                                             OutlineSatinConversion::partVerticesBetweenLegs)
{
    std::vector<std::optional<SatinRails>> columns = satinColumnsOf(glyph);
    part(columns, nearMM);
    const bool trimmed = !glyph.components.empty() &&
                         std::visit([](const auto& object) { return object.base.trimBefore; }, glyph.components.front().value);
    std::vector<EmbroideryFont::Component> kept;
    for (std::size_t i = 0; i < glyph.components.size(); ++i) {
        auto& component = glyph.components[i];
        if (auto* satin = std::get_if<SatinObject>(&component.value)) {
            if (!columns[i])
                continue;
            satin->rails = std::move(*columns[i]);
        }
        kept.push_back(std::move(component));
    }
    if (!kept.empty() && trimmed)
        std::visit([](auto& object) { object.base.trimBefore = true; }, kept.front().value);
    glyph.components = std::move(kept);
    return glyph;
}

// The glyph with the ends of its satin columns seated along their outline where they pair far
// shorter rows (the conversion's seatEndsAcrossStrokes): every such column, or only the one at
// `only` among its components.
EmbroideryFont::Glyph withEndsSeated(EmbroideryFont::Glyph glyph, std::optional<std::size_t> only = std::nullopt)
{
    std::vector<std::optional<SatinRails>> columns = satinColumnsOf(glyph);
    OutlineSatinConversion::seatEndsAcrossStrokes(columns);
    for (std::size_t i = 0; i < glyph.components.size(); ++i)
        if (auto* satin = std::get_if<SatinObject>(&glyph.components[i].value); satin && (!only || *only == i))
            satin->rails = std::move(*columns[i]);
    return glyph;
}

// The glyph with its satin columns' ends along slanted cuts sewn to a point (the conversion's
// pointEndsAlongCuts).
EmbroideryFont::Glyph withEndsPointedAlongCuts(EmbroideryFont::Glyph glyph)
{
    return withVerticesParted(std::move(glyph), 0, +[](std::vector<std::optional<SatinRails>>& columns, double) {
        OutlineSatinConversion::pointEndsAlongCuts(columns);
    });
}

// The glyph with each stem's end pointed along a slanted cut joined again with the wedge beside
// it (a triangle from the cut's foot on the stem's side up the cut to the top and back down the
// side), where the stem's side runs straight on up to the wedge's corner: the stem's end then
// runs across the whole top, its rows level up to it.
EmbroideryFont::Glyph withWedgesJoinedToPointedEnds(EmbroideryFont::Glyph glyph)
{
    return withVerticesParted(std::move(glyph), 0.1, +[](std::vector<std::optional<SatinRails>>& columns, double nearMM) {
        constexpr double kStraightOnDegrees = 10;
        auto near = [&](FPoint a, FPoint b) { return std::hypot(a.x - b.x, a.y - b.y) <= nearMM; };
        for (auto& wedge : columns) {
            if (!wedge)
                continue;
            const auto& cut = wedge->left.points.size() == 3 ? wedge->left.points : wedge->right.points;
            const auto& side = wedge->left.points.size() == 3 ? wedge->right.points : wedge->left.points;
            if (cut.size() != 3 || side.size() != 2 || !near(cut.front(), side.front()) || !near(cut.back(), side.back()))
                continue;
            for (auto& stem : columns) {
                if (!stem || &stem == &wedge)
                    continue;
                for (Polyline* rail : {&stem->left, &stem->right}) {
                    auto& points = rail->points;
                    if (points.size() < 3 || !near(points[points.size() - 2], cut[0]) || !near(points.back(), cut[1]))
                        continue;
                    const FPoint before = points[points.size() - 3], foot = points[points.size() - 2];
                    const double on = std::atan2(foot.y - before.y, foot.x - before.x),
                                 up = std::atan2(cut[2].y - foot.y, cut[2].x - foot.x);
                    if (std::fabs(std::remainder(up - on, 2 * std::numbers::pi)) > kStraightOnDegrees * std::numbers::pi / 180)
                        continue;
                    points.back() = cut[2];
                    wedge.reset();
                    break;
                }
                if (!wedge)
                    break;
            }
        }
    });
}

// The accented letter drawn on its plain letter (`on`) with the ends of its accent's columns
// seated along their outline where their longest row comes out at most `shorterShare` as long
// (the conversion's seatEndsAcrossStrokes); the letter's own columns as they are.
EmbroideryFont::Glyph withAccentEndsSeated(EmbroideryFont::Glyph glyph, const DrawnOnPlainLetter& on, double shorterShare)
{
    std::vector<std::optional<SatinRails>> columns = satinColumnsOf(glyph);
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i] && on.drawnAs[regionOf(glyph.components[i], on.accentedRegions)])
            columns[i].reset();
    OutlineSatinConversion::seatEndsAcrossStrokes(columns, shorterShare);
    for (std::size_t i = 0; i < glyph.components.size(); ++i)
        if (columns[i])
            std::get<SatinObject>(glyph.components[i].value).rails = std::move(*columns[i]);
    return glyph;
}

// The glyph with each of its satin columns parted into the pieces `part` gives (the columns
// themselves where it gives one), its pieces named again in order ("r", "r 2", ...).
template <typename Part>
EmbroideryFont::Glyph withColumnsParted(EmbroideryFont::Glyph glyph, const Part& part)
{
    std::vector<EmbroideryFont::Component> parted;
    bool changed = false;
    for (const auto& component : glyph.components) {
        const auto* satin = std::get_if<SatinObject>(&component.value);
        const auto pieces = satin ? part(satin->rails) : std::vector<SatinRails>{};
        if (pieces.size() < 2) {
            parted.push_back(component);
            continue;
        }
        changed = true;
        for (std::size_t k = 0; k < pieces.size(); ++k) {
            EmbroideryFont::Component piece = component;
            auto& object = std::get<SatinObject>(piece.value);
            object.rails = pieces[k];
            object.base.trimBefore = k == 0 && object.base.trimBefore.value_or(false);
            parted.push_back(std::move(piece));
        }
    }
    if (!changed)
        return glyph;
    const std::string name = std::visit([](const auto& object) { return object.base.name; }, parted.front().value);
    for (std::size_t i = 0; i < parted.size(); ++i)
        std::visit([&](auto& object) { object.base.name = i == 0 ? name : name + " " + std::to_string(i + 1); },
                   parted[i].value);
    glyph.components = std::move(parted);
    return glyph;
}

// The glyph with only the `nth` of its satin columns that `part` parts (counting those it parts
// alone) parted so.
template <typename Part>
EmbroideryFont::Glyph withNthColumnParted(const EmbroideryFont::Glyph& glyph, std::size_t nth, const Part& part)
{
    std::size_t seen = 0;
    return withColumnsParted(glyph, [&](const SatinRails& rails) {
        auto pieces = part(rails);
        return pieces.size() > 1 && seen++ == nth ? pieces : std::vector<SatinRails>{rails};
    });
}

// The glyph with its stems run on down their feet's brackets (endStemsLevelWithFeet), each
// slanted one's run on end cut off square `inWidths` of its width in past where it ended and
// sewn as a piece of its own (the conversion's partRunOnEndsOff).
EmbroideryFont::Glyph withRunOnEndsApart(EmbroideryFont::Glyph glyph, double inWidths)
{
    std::vector<SatinRails> before;
    for (const auto& component : glyph.components)
        if (const auto* satin = std::get_if<SatinObject>(&component.value))
            before.push_back(satin->rails);
    glyph = withVerticesParted(std::move(glyph), 0.0, +[](std::vector<std::optional<SatinRails>>& columns, double) {
        OutlineSatinConversion::endStemsLevelWithFeet(columns, 0.0, true);
    });
    std::size_t next = 0;
    return withColumnsParted(std::move(glyph), [&](const SatinRails& rails) {
        return OutlineSatinConversion::partRunOnEndsOff(before[next++], rails, inWidths);
    });
}

// Whether `glyph` lays more overlong cover stitches than `chosen` at 10 or at 25 mm.
bool laysMoreOverlong(GlyphTrials& trials, const std::string& character, const EmbroideryFont::Glyph& glyph,
                      const EmbroideryFont::Glyph& chosen)
{
    for (const double heightMM : {10.0, 25.0})
        if (trials.coverOverlong(character, glyph, heightMM) > trials.coverOverlong(character, chosen, heightMM))
            return true;
    return false;
}

// The glyph with each satin column parted by `parting`, given all the glyph's columns, the
// column's place among them and how near two columns' ends lie to meet (0.1 mm): the
// conversion's partings that look at the columns beside the one parted (partHeadOverStem,
// runLegOnThroughVertex, partStemTopsOffDiagonals).
template <typename Parting>
EmbroideryFont::Glyph withColumnsPartedAmongOthers(const EmbroideryFont::Glyph& glyph, const Parting& parting)
{
    constexpr double kMeetMM = 0.1;
    const std::vector<std::optional<SatinRails>> columns = satinColumnsOf(glyph);
    return withColumnsParted(glyph, [&](const SatinRails& rails) {
        const auto at = std::find(columns.begin(), columns.end(), std::optional<SatinRails>(rails));
        return parting(columns, std::size_t(at - columns.begin()), kMeetMM);
    });
}

// The glyph with the beaks its satin columns end in parted off their bends (the conversion's
// partBeaksOffBends, the caps over them sewn apart or with the beaks).
EmbroideryFont::Glyph withBeaksParted(EmbroideryFont::Glyph glyph, bool capsApart, bool bendsCut = false)
{
    return withColumnsParted(std::move(glyph), [&](const SatinRails& rails) {
        return OutlineSatinConversion::partBeaksOffBends(rails, capsApart, bendsCut);
    });
}

// The threads that may do glyph work at once: as many as the machine has cores, or as
// QM_REGEN_THREADS names. A font's work takes a slot before it starts (waiting for one while
// it holds none); work holding a slot never waits for one, but runs a branch itself where no
// slot is free (sideBySide), so that no thread holding a slot waits on one that has none.
class GlyphWorkSlots {
public:
    static GlyphWorkSlots& shared()
    {
        static GlyphWorkSlots slots(count());
        return slots;
    }

    void take()
    {
        std::unique_lock lock(mutex_);
        freed_.wait(lock, [&] { return free_ > 0; });
        --free_;
    }

    bool tryTake()
    {
        const std::lock_guard lock(mutex_);
        if (free_ == 0)
            return false;
        --free_;
        return true;
    }

    void give()
    {
        {
            const std::lock_guard lock(mutex_);
            ++free_;
        }
        freed_.notify_one();
    }

private:
    explicit GlyphWorkSlots(unsigned count) : free_(count) {}

    static unsigned count()
    {
        if (const char* named = std::getenv("QM_REGEN_THREADS"); named && std::atoi(named) > 0)
            return unsigned(std::atoi(named));
        return std::max(1u, std::thread::hardware_concurrency());
    }

    std::mutex mutex_;
    std::condition_variable freed_;
    unsigned free_;
};

// Runs `first` here and `second` on a thread of its own, side by side, where a slot for glyph
// work is free (else one after the other here, `second` not run where `first` throws); what
// either throws is thrown once both are done.
template <typename First, typename Second>
void sideBySide(First first, Second second)
{
    GlyphWorkSlots& slots = GlyphWorkSlots::shared();
    if (!slots.tryTake()) {
        first();
        second();
        return;
    }
    std::exception_ptr failed;
    std::thread other;
    try {
        other = std::thread([&] {
            try {
                second();
            } catch (...) {
                failed = std::current_exception();
            }
            slots.give();
        });
    } catch (...) {
        slots.give();
        throw;
    }
    try {
        first();
    } catch (...) {
        other.join();
        throw;
    }
    other.join();
    if (failed)
        std::rethrow_exception(failed);
}

// The glyph trials that the choices of one font, made side by side, share: one for each way the
// glyphs are sewn alone (the font's id, name, licence and height), made by the first to ask.
class SharedGlyphTrials {
public:
    GlyphTrials& forFont(const EmbroideryFont& font)
    {
        const std::lock_guard lock(mutex_);
        auto key = std::make_tuple(font.id, font.name, font.license, font.capHeight);
        auto found = trials_.find(key);
        if (found == trials_.end())
            found = trials_.emplace(std::move(key), std::make_unique<GlyphTrials>(font)).first;
        return *found->second;
    }

private:
    std::mutex mutex_;
    std::map<std::tuple<std::string, std::string, std::string, double>, std::unique_ptr<GlyphTrials>> trials_;
};

// The options a catalog font is first converted with, before any form is chosen: hooked heads
// squared, free ends flat, stubs split off stems, stretches squared past their joins.
TrueTypeConversion::Options asCatalogFontsAreConverted(TrueTypeConversion::Options options)
{
    options.outline.squareHookedEnds = true;
    options.outline.flatEnds = true;
    options.outline.splitStubsOffStems = true;
    options.outline.squareStretchesPastJoins = true;
    return options;
}

// A whole-font choice: the font as `choose` converts it with `with` and, where `with` sets
// `flag` (and `tried`), also without it, the two chosen side by side (each glyph on its own,
// sharing the trials); `keep` then keeps glyphs of the second in the first, its characters
// going to `log` as `what`, after what the second choice logged.
template <typename Choose, typename Keep>
EmbroideryFont chosenWithAndWithout(const TrueTypeConversion::Options& with, bool OutlineSatinConversion::Options::*flag,
                                    bool tried, const Choose& choose, const Keep& keep, const std::string& what,
                                    std::ostream& log)
{
    if (!tried || !(with.outline.*flag))
        return choose(with, log);
    TrueTypeConversion::Options withoutOptions = with;
    withoutOptions.outline.*flag = false;
    EmbroideryFont chosen, without;
    std::ostringstream withoutLog;
    sideBySide([&] { chosen = choose(with, log); }, [&] { without = choose(withoutOptions, withoutLog); });
    log << withoutLog.str() << what << " in \"" << keep(chosen, without) << "\"\n";
    return chosen;
}

// Converts one catalog font, each glyph in the form that sews it best; what it chose goes to
// `log`. Without `accents`, only the characters the options name. With `shared`, its glyphs'
// trials are shared with the other choices of the font.
EmbroideryFont chosenFont(const std::string& stem, const std::filesystem::path& source,
                          const TrueTypeConversion::Options& options, std::ostream& log, bool accents = true,
                          SharedGlyphTrials* shared = nullptr)
{
    // Bree Serif's wedge-topped, spurred stems are cut square below their heads, kept whole
    // where the cuts sew a glyph worse or stand it less square; in the other fonts the cuts are
    // kept only where they sew a glyph no worse in any way (below).
    const std::set<std::string> hookedHeads = {"breeserif"};
    const TrueTypeConversion::Options fontOptions = asCatalogFontsAreConverted(options);
    auto output = TrueTypeConversion::convertFile(source, fontOptions);
    EXPECT_TRUE(output.missing.empty()) << stem;
    const std::string id = "quillmarsh-catalog-" + stem + "-1";
    // (The trials sew each glyph alone in a font named as the converted one.)
    EmbroideryFont named = output.font;
    named.id = id;
    std::optional<GlyphTrials> ownTrials;
    GlyphTrials& trials = shared ? shared->forFont(named) : ownTrials.emplace(named);
    // The accented letters converted with `with`, those with a circumflex also with their
    // corners found over flat apexes: the accent's flat-topped apex is then a corner, its legs
    // sewn apart and their rows standing across them, where sewn as one column turning over
    // the apex they leaned along its legs (Oswald's "â" 21 degrees at 10 mm, 12 with its legs
    // apart). A glyph keeps that form only where it sews better (above); the legs meeting at
    // the apex sew its flat top in rows of their own, which at 10 mm stand up to 0.2 mm above
    // the turning column's (2% of the height, with nothing above them).
    auto addAccents = [&](EmbroideryFont& font, const TrueTypeConversion::Options& with) {
        // (A leg's last row lies along its cut at the apex, as a flat end's row does.)
        constexpr NewFormAllowance kApexes{0.02, 2.5, true};
        if (!accents)
            return;
        addAccentedLetters(font, source, with);
        TrueTypeConversion::Options apexOptions = with;
        apexOptions.outline.cornersOverFlatApexes = true;
        EmbroideryFont apexes;
        addAccentedLetters(apexes, source, apexOptions, kCircumflexed);
        keepOtherUnlessSquarerAndNoWorse(apexes, font, trials, kApexes);
        for (auto& [character, glyph] : apexes.glyphs)
            font.glyphs[character] = std::move(glyph);
    };
    // The font converted with other options, its glyphs to fall back on; each way of
    // converting first keeps its glyphs' acute corners mitred where joined they sew worse.
    auto convertedWith = [&](const TrueTypeConversion::Options& other) {
        EmbroideryFont converted = TrueTypeConversion::convertFile(source, other).font;
        addAccents(converted, other);
        converted.id = id;
        return converted;
    };
    // The forms a glyph falls back on are converted without its stubs cut off or its stretches
    // run on past their joins: a glyph takes those only where they sew it better than the same
    // conversion without them (below), and a glyph falling back for another reason keeps the
    // form it had without them.
    auto withoutStubsOrJoins = [](TrueTypeConversion::Options options) {
        options.outline.splitStubsOffStems = false;
        options.outline.squareStretchesPastJoins = false;
        return options;
    };
    auto mitredWhereJoinsSewWorse = [&](EmbroideryFont& converted, const TrueTypeConversion::Options& with,
                                        std::ostream& log) {
        TrueTypeConversion::Options mitredOptions = withoutStubsOrJoins(with);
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
    // The plain letters whose joins' wedges, sewn with their bowls, change them at all: only
    // those are converted so in each way of converting (below).
    std::string wedgeCharacters;
    {
        TrueTypeConversion::Options wedgeOptions = fontOptions;
        wedgeOptions.outline.giveJoinWedgesToBowls = true;
        for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, wedgeOptions).font.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                wedgeCharacters += character;
    }
    auto chosenWith = [&](const TrueTypeConversion::Options& with, std::ostream& log) {
        EmbroideryFont chosen = with == fontOptions ? output.font : TrueTypeConversion::convertFile(source, with).font;
        addAccents(chosen, with);
        chosen.id = id;
        const std::string stretches = std::string(with.outline.squareStretchesAtBends ? " (stretches cut)" : "") +
                                      (with.outline.flatEnds ? "" : " (ends at their tips)");
        // A glyph whose joins' wedges, sewn with its bowls, sew it better takes them so (a "q"
        // whose stem took in both joins' wedges leaned 19 degrees, its stem sewn straight
        // beside them 9); the font's other choices are then made for the glyph as it is.
        if (!wedgeCharacters.empty()) {
            TrueTypeConversion::Options wedgeOptions = with;
            wedgeOptions.characters = wedgeCharacters;
            wedgeOptions.outline.giveJoinWedgesToBowls = true;
            EmbroideryFont wedges = TrueTypeConversion::convertFile(source, wedgeOptions).font;
            wedges.id = id;
            log << stem << stretches << ": join wedges with their stems in \""
                << keepWithoutUnlessSewsBetter(wedges, chosen, trials) << "\"\n";
            for (auto& [character, glyph] : wedges.glyphs)
                chosen.glyphs[character] = std::move(glyph);
        }
        // A glyph whose stubs cut off its stems and stretches run on past their joins do not sew
        // it better keeps both as they were: held against the same conversion without them,
        // before any other choice, so that only the glyphs they change have anything to choose.
        if (with.outline.splitStubsOffStems || with.outline.squareStretchesPastJoins)
            log << stem << stretches << ": stubs with their stems and stretches ending at their joins in \""
                << keepWithoutUnlessSewsBetter(chosen, convertedWith(withoutStubsOrJoins(with)), trials) << "\"\n";
        if (!with.outline.squareStemsAtBranches)
            mitredWhereJoinsSewWorse(chosen, with, log);
        auto keepWhereWorse = [&](const char* what, auto change) {
            TrueTypeConversion::Options plainOptions = withoutStubsOrJoins(with);
            change(plainOptions.outline);
            EmbroideryFont plain = convertedWith(plainOptions);
            mitredWhereJoinsSewWorse(plain, plainOptions, log);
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
    // Then the straight stretches kept whole where cutting them at their bends sews worse,
    // all else chosen the same way: no glyph sews less cleanly than without the cuts.
    // (The two ways are chosen side by side, as are the ways chosen between below: each glyph
    // is chosen on its own, and they share the trials.)
    auto cleanestWith = [&](const TrueTypeConversion::Options& with, std::ostream& log) {
        return chosenWithAndWithout(
            with, &OutlineSatinConversion::Options::squareStretchesAtBends, true, chosenWith,
            [&](EmbroideryFont& chosen, const EmbroideryFont& whole) {
                return keepGlyphsAsDrawnWhereTheySewWorse(chosen, whole, trials, true);
            },
            stem + (with.outline.squareHookedEnds ? "" : " (heads whole)") +
                (with.outline.flatEnds ? "" : " (ends at their tips)") + ": stretches as one column",
            log);
    };
    // Each way of converting then keeps the free ends split at their tips where starting the
    // rails at a flat end's corners sews worse in any way, all else chosen the same way.
    auto withEndsChosen = [&](const TrueTypeConversion::Options& with, std::ostream& log) {
        return chosenWithAndWithout(
            with, &OutlineSatinConversion::Options::flatEnds, true, cleanestWith,
            [&](EmbroideryFont& chosen, const EmbroideryFont& tips) {
                return keepTipsWhereFlatEndsSewWorse(chosen, tips, trials);
            },
            stem + (with.outline.squareHookedEnds ? "" : " (heads whole)") + ": ends split at their tips", log);
    };
    // And, in a font not drawn with hooked heads, the stems kept whole under such heads, all
    // else chosen the same way, where the cuts sew a glyph any worse.
    EmbroideryFont font = chosenWithAndWithout(
        fontOptions, &OutlineSatinConversion::Options::squareHookedEnds,
        !hookedHeads.contains(stem) && fontOptions.outline.squareSlantedEnds, withEndsChosen,
        [&](EmbroideryFont& chosen, const EmbroideryFont& whole) {
            return keepStemsWholeUnlessCutSewsNoWorse(chosen, whole, trials);
        },
        stem + ": stems whole under hooked heads", log);
    // Then each glyph whose stubs beside its stems' ends, parted off, sew it better takes them
    // so: a glyph the conversion with them (`ends`) converts otherwise than without, held against
    // its form as chosen, is kept only where it sews better (as stubs and joins are judged).
    // (The plain letters so converted are held against their stems' heads cut off, below.)
    TrueTypeConversion::Options endOptions = fontOptions;
    endOptions.outline.splitStubsOffStemEnds = true;
    const EmbroideryFont endLetters = TrueTypeConversion::convertFile(source, endOptions).font;
    {
        EmbroideryFont ends = endLetters;
        EmbroideryFont plain = output.font;
        if (accents) {
            addAccentedLetters(ends, source, endOptions);
            addAccentedLetters(plain, source, fontOptions);
        }
        EmbroideryFont taken = font;
        for (auto& [character, glyph] : taken.glyphs) {
            const auto with = ends.glyphs.find(character), without = plain.glyphs.find(character);
            if (with != ends.glyphs.end() && without != plain.glyphs.end() &&
                !GlyphTrials::sameForm(with->second, without->second))
                glyph = with->second;
        }
        keepWithoutUnlessSewsBetter(taken, font, trials);
        std::string changed;
        for (const auto& [character, glyph] : taken.glyphs)
            if (!GlyphTrials::sameForm(glyph, font.glyphs.at(character)))
                changed += character;
        font = std::move(taken);
        log << stem << ": stubs parted off their stems' ends in \"" << changed << "\"\n";
    }
    // Then each glyph whose diagonals' heads, sewn apart, sew it better takes them so. (The
    // characters whose heads apart change them are cut where their rows lean so too, below.)
    // A glyph laying at most half the overlong stitches at 25 mm may reach 0.2 mm lower at
    // 10 mm: a pointed vertex's last piece, widened there to the narrowest satin, stands below
    // the baseline as a drawn vertex overshoots it (Lora's "w", its thick legs run on to their
    // feet and the vertices sewn across from the hairlines, 4 stitches overlong at 25 mm
    // against 30, 5 at 10 mm against 8, its rows 8.2 and 8.0 degrees against 11.0 and 8.4).
    std::string headsApartCharacters;
    {
        constexpr double kDipAt10MM = 0.2;
        TrueTypeConversion::Options apartOptions = fontOptions;
        apartOptions.outline.squareHeadsOfDiagonals = true;
        const EmbroideryFont apart = TrueTypeConversion::convertFile(source, apartOptions).font;
        for (const auto& [character, glyph] : apart.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                headsApartCharacters += character;
        log << stem << ": diagonals' heads sewn apart in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, apart, trials, HeadsApartTerms{.dipAt10MM = kDipAt10MM})
            << "\"\n";
    }
    // Then each glyph whose arms, cut off its stems' sides, sew it better takes them so.
    {
        TrueTypeConversion::Options armsOptions = fontOptions;
        armsOptions.outline.armsOffStemSides = true;
        const EmbroideryFont arms = TrueTypeConversion::convertFile(source, armsOptions).font;
        log << stem << ": arms cut off their stems' sides in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, arms, trials) << "\"\n";
    }
    // Then each glyph whose stems, run on through their feet (the foot beside them sewn apart),
    // sew it better takes them so.
    {
        TrueTypeConversion::Options feetOptions = fontOptions;
        feetOptions.outline.runStemsThroughFeet = true;
        const EmbroideryFont feet = TrueTypeConversion::convertFile(source, feetOptions).font;
        log << stem << ": stems run through their feet in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, feet, trials) << "\"\n";
    }
    // Then each glyph whose vertices, parted between their legs, sew it better takes them so:
    // the glyph as chosen, its columns' vertices parted. The legs' rows turn from square to
    // their legs to lie along the vertex's outer edge, read against the vertex's own centre
    // line: a glyph may lean up to 4.5 degrees more where it lays at most half the overlong
    // stitches at 25 mm (Oswald's "V" 11.4 degrees against 7.3 at 25 mm, its 13 overlong
    // stitches across the crotch gone). Tried again once the other cuts are chosen (below, `late`),
    // a glyph may also lean more at one size where it leans no more over both together and lays
    // fewer (Bree Serif's "W", 5.9 and 4.7 degrees at 10 and 25 mm against 8.5 and 3.1, 9
    // overlong stitches at 25 mm against 16, its vertices no longer sewn in rows fanning down
    // from the crotch), and where it lays at most a quarter of them at 25 mm and fewer at both
    // sizes together, lay more at 10 mm, where its legs' centre runs step further (Barlow's "W",
    // 24 overlong stitches at 25 mm to none, 13 at 10 mm to 15, its vertices sewn in rows
    // across both legs); but one leaning more at both sizes must lay at least 10 fewer at both
    // together (Noto Serif's "W", parted so, 8.9 and 7.3 degrees against 8.4 and 5.9 for 5 fewer).
    // (Taken so before the other cuts, a glyph kept a form they then cut better; and one laying
    // as many overlong at 25 mm for fewer at 10 mm is not taken: Noto Sans's "A", its apex so
    // parted, kept no branch ended at the bar's node and piled 6 layers at 25 mm where 4.)
    constexpr int kFewerToLeanMoreAtBoth = 10;
    constexpr double kVertexMeetMM = 0.1;
    // (The accented letters left out of the late trials, below.)
    std::set<std::string> builtOnPlain;
    // Each time, the glyphs whose vertices part are tried so again with every column drawn
    // between the lines that lettering widens past either scaled back between them (the
    // glyph's widenedBetweenLines): a leg wide enough along most of it whose top is cut aslant
    // along the cap line (Barlow's "V", its vertex parted between its legs) turned its top row up
    // 0.22 mm past the cap line at 10 mm, set square to the leg as it was widened, and rose
    // further at 5 mm than whole. (Scaled back so in every glyph, other letters took other forms
    // on the way: Noto Serif's "M", 24 overlong stitches at 25 mm against 7.)
    auto partVerticesWhereTheySewBetter = [&](bool late) {
        constexpr double kLeanSlackDegrees = 4.5, kOverlongShare = 0.5, kMoreAt10Share = 0.25;
        for (const bool between : {false, true}) {
            EmbroideryFont parted = withoutCharacters(font, builtOnPlain);
            for (auto& [character, glyph] : parted.glyphs)
                glyph = withVerticesParted(glyph, kVertexMeetMM);
            if (between) {
                std::erase_if(parted.glyphs, [&](const auto& entry) {
                    return entry.second.widenedBetweenLines ||
                           GlyphTrials::sameForm(font.glyphs.at(entry.first), entry.second);
                });
                for (auto& [character, glyph] : parted.glyphs)
                    glyph.widenedBetweenLines = true;
            }
            // (A glyph that rises or dips further so at 5 mm, where the trials do not sew, keeps
            // its vertices. Noto Sans's "M" rose 0.1 mm more so, its diagonal run on to the
            // baseline widened past the cap line, until a column standing on both lines was
            // widened between them; parted, it lays no overlong stitch at 25 mm against 11.)
            constexpr double kFurtherAt5MM = 0.05;
            std::erase_if(parted.glyphs, [&](const auto& entry) {
                auto extentAt5 = [&](const EmbroideryFont::Glyph& glyph) {
                    const auto lettering = fontsurvey::letteringOf(entry.first, trials.fontOf(entry.first, glyph), 5);
                    return fontsurvey::needleExtent(LetteringLayout::generate(lettering, GenerationContext{}));
                };
                const auto& chosen = font.glyphs.at(entry.first);
                if (GlyphTrials::sameForm(chosen, entry.second))
                    return false;
                const auto mine = extentAt5(entry.second), theirs = extentAt5(chosen);
                return mine.minY < theirs.minY - kFurtherAt5MM || mine.maxY > theirs.maxY + kFurtherAt5MM;
            });
            log << stem << ": vertices parted between their legs" << (between ? ", widened between the lines," : "")
                << (late ? " again" : "") << " in \""
                << takeHeadsApartWhereTheySewBetter(
                       font, font, parted, trials,
                       HeadsApartTerms{.leanSlackDegrees = kLeanSlackDegrees,
                                       .overlongShare = kOverlongShare,
                                       .moreAt10WhereShareAt25 = late ? kMoreAt10Share : 0,
                                       .shareOnlyWhereLeaningMore = late,
                                       .fewerToLeanMoreAtBoth = late ? kFewerToLeanMoreAtBoth : 0,
                                       .fewerAt10Enough = false})
                << "\"\n";
        }
    };
    partVerticesWhereTheySewBetter(false);
    // Then each glyph whose crossings, one stroke run through them (at slanted crossings of
    // strokes of one width, the two forks made one node), sew it better takes them so, judged
    // as vertices parted are: one diagonal runs through the crossing with its rows square to
    // it, its edges jogging round the other's halves where they butt, and the rows there read
    // against a centre line that bends: Noto Sans's "x" 20 overlong stitches at 25 mm and 6 at
    // 10 mm, where the piece between the forks sewed rows level across both diagonals, 8 and
    // none so, its rows 13.8 degrees at 10 mm against 9.9. (Crossings run through are tried
    // again below, with diagonals' heads apart.)
    {
        constexpr double kLeanSlackDegrees = 4.5, kOverlongShare = 0.5;
        TrueTypeConversion::Options crossingOptions = fontOptions;
        crossingOptions.outline.straightThroughCrossings = true;
        const EmbroideryFont crossed = TrueTypeConversion::convertFile(source, crossingOptions).font;
        log << stem << ": crossings run through in \""
            << takeHeadsApartWhereTheySewBetter(
                   font, output.font, crossed, trials,
                   HeadsApartTerms{.leanSlackDegrees = kLeanSlackDegrees, .overlongShare = kOverlongShare})
            << "\"";
        // And with the stems whole under hooked heads, as a glyph may be chosen (Noto Sans's "X",
        // whose feet, squared so, stand 0.4 mm below the baseline at 10 mm): a glyph laying at
        // most three quarters of the overlong stitches at 25 mm may lean up to 2.5 degrees more.
        // (Only the glyphs whose crossings change them are converted so.)
        constexpr double kWholeLeanSlackDegrees = 2.5, kWholeOverlongShare = 0.75;
        TrueTypeConversion::Options wholeOptions = fontOptions;
        wholeOptions.characters.clear();
        for (const auto& [character, glyph] : crossed.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                wholeOptions.characters += character;
        wholeOptions.outline.squareHookedEnds = false;
        TrueTypeConversion::Options wholeCrossingOptions = wholeOptions;
        wholeCrossingOptions.outline.straightThroughCrossings = true;
        log << ", with stems whole under hooked heads in \"";
        if (!wholeOptions.characters.empty())
            log << takeHeadsApartWhereTheySewBetter(
                   font, TrueTypeConversion::convertFile(source, wholeOptions).font,
                   TrueTypeConversion::convertFile(source, wholeCrossingOptions).font, trials,
                   HeadsApartTerms{.leanSlackDegrees = kWholeLeanSlackDegrees, .overlongShare = kWholeOverlongShare});
        log << "\"\n";
    }
    // Then each glyph that a further way of cutting sews better takes it (judged as circumflexes'
    // apexes are, but stretching no stitch further and laying no more overlong stitches): only
    // the glyphs it changes have anything to choose, held against their form as chosen. The
    // stretches cut where they turn back a little after a bend (the hook of a "?" into its
    // stem: Oswald's leaned 17 and 18 degrees, 10 and 9 so cut); the slanted ends of columns
    // only three stroke widths long squared (the arms of an "X").
    // (With `withoutStubs`, both forms are converted without the stubs cut off the stems and the
    // stretches run on past their joins.)
    auto takeWhereSquarer = [&](const char* what, bool OutlineSatinConversion::Options::*flag,
                                const NewFormAllowance& allowed = NewFormAllowance{0, 0, false},
                                double leaningFromDegrees = 0, bool withoutStubs = false) {
        TrueTypeConversion::Options further = withoutStubs ? withoutStubsOrJoins(fontOptions) : fontOptions;
        const EmbroideryFont base = withoutStubs ? TrueTypeConversion::convertFile(source, further).font : output.font;
        further.outline.*flag = true;
        EmbroideryFont cut = TrueTypeConversion::convertFile(source, further).font;
        std::erase_if(cut.glyphs, [&](const auto& entry) {
            const auto plain = base.glyphs.find(entry.first);
            if (plain == base.glyphs.end() || GlyphTrials::sameForm(plain->second, entry.second))
                return true;
            const auto& chosen = font.glyphs.at(entry.first);
            return std::max(trials.leanDegrees(entry.first, chosen, 10), trials.leanDegrees(entry.first, chosen, 25)) <
                   leaningFromDegrees;
        });
        keepOtherUnlessSquarerAndNoWorse(cut, font, trials, allowed);
        std::string taken;
        for (auto& [character, glyph] : cut.glyphs)
            if (!GlyphTrials::sameForm(glyph, font.glyphs.at(character))) {
                font.glyphs[character] = std::move(glyph);
                taken += character;
            }
        log << stem << ": " << what << " in \"" << taken << "\"\n";
    };
    takeWhereSquarer("stretches cut where they turn back a little", &OutlineSatinConversion::Options::cutShallowInflections,
                     NewFormAllowance{.moreOverlong = false, .leanForFewerOverlongDegrees = 1.0});
    takeWhereSquarer("short columns' ends squared", &OutlineSatinConversion::Options::squareShortColumnEnds);
    // (The wedge of an acute corner, sewn apart from the leg through it, meets the leg and the
    // other leg in one place: Noto Serif's "4" piles 7 layers at its apex so, 6 before, while
    // its hairline stands 11 degrees squarer at 25 mm and lays 44 fewer overlong stitches.)
    takeWhereSquarer("ends through acute corners squared", &OutlineSatinConversion::Options::squareEndsThroughCorners,
                     NewFormAllowance{0, 0, false, true});
    // Then each glyph whose vertices that one leg runs through, parted between the legs, sew it
    // better takes them so, judged as vertices parted are: the leg running through the vertex
    // fanned its rows across the whole of it from the tip (Noto Sans's "W" at its bottom right,
    // 5.6 mm stitches across a vertex 3.9 mm wide, 3 overlong at 25 mm, 8.9 and 7.9 degrees;
    // so parted, none, 9.5 and 8.7), leaning at most 2 degrees more (Oswald's "k", its leg's
    // rows turned to the seam, 36 overlong at 25 mm to 8 but 15.1 degrees at 10 mm against 11.3).
    {
        constexpr double kMeetMM = 0.1, kLeanSlackDegrees = 2.0, kOverlongShare = 0.5;
        EmbroideryFont parted = font;
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withVerticesParted(glyph, kMeetMM, OutlineSatinConversion::partVerticesLegsRunThrough);
        log << stem << ": vertices a leg runs through parted in \""
            << takeHeadsApartWhereTheySewBetter(
                   font, font, parted, trials,
                   HeadsApartTerms{.leanSlackDegrees = kLeanSlackDegrees, .overlongShare = kOverlongShare})
            << "\"\n";
    }
    // Then each glyph whose long columns, cut where their rows lean, sew it better takes them so,
    // with flat ends, then with its ends at their tips (the form a glyph that sews worse with
    // flat ends keeps: Noto Serif's "r"), then with its diagonals' heads sewn apart, its ends flat
    // and at their tips (Lora's "u", its spurred heads apart and its bowl cut, 11.7 degrees at
    // 25 mm against 13.0, 23 stitches overlong against 27; Lora's "x", its ends at their tips,
    // 10.6 and 8.7 degrees at 10 and 25 mm against 14.6 and 12.0, 26 overlong against 38). An
    // accented letter is sewn as its plain letter, below: an accent's own short stroke keeps its
    // rows.
    for (const auto& [flat, headsApart] :
         {std::pair{true, false}, std::pair{false, false}, std::pair{true, true}, std::pair{false, true}}) {
        if (headsApart && headsApartCharacters.empty())
            continue;
        TrueTypeConversion::Options cutOptions = fontOptions;
        cutOptions.outline.cutColumnsWhereRowsLean = true;
        cutOptions.outline.flatEnds = flat;
        cutOptions.outline.squareHeadsOfDiagonals = headsApart;
        if (headsApart)
            cutOptions.characters = headsApartCharacters;
        log << stem << (flat ? "" : " (ends at their tips)") << (headsApart ? " (heads apart)" : "")
            << ": columns cut where their rows lean in \""
            << takeColumnsCutWhereTheySewBetter(font, TrueTypeConversion::convertFile(source, cutOptions).font, trials)
            << "\"\n";
    }
    // Then each glyph still laying 10 overlong stitches or more at 10 and 25 mm together as
    // chosen takes its long columns cut where their rows lean with its free ends cut up to 30
    // degrees off square sewn flat too, on the same terms: Oswald's "k", its leg cut where its
    // rows lean and its foot squared, sewed the end piece's rows into the corner its rails met
    // at, which, widened at 10 mm, reached 0.6 mm below the baseline; fanned into the flat foot
    // they reach no further, and the "k" lays 8 stitches too long against 52. (Only such glyphs
    // are tried, an accented letter only where its accent joins it, as below.)
    {
        constexpr int kManyOverlong = 10;
        TrueTypeConversion::Options slantOptions = fontOptions;
        slantOptions.outline.cutColumnsWhereRowsLean = true;
        slantOptions.outline.slantedFlatEnds = true;
        slantOptions.preserveKerning = false;
        slantOptions.characters.clear();
        for (const auto& [character, glyph] : font.glyphs)
            if (trials.overlong(character, glyph, 10) + trials.overlong(character, glyph, 25) >= kManyOverlong &&
                (kAccented.find(character) == std::string::npos || trials.reach(character, glyph).at25.parts == 1))
                slantOptions.characters += character;
        std::string taken;
        if (!slantOptions.characters.empty())
            taken = takeColumnsCutWhereTheySewBetter(font, TrueTypeConversion::convertFile(source, slantOptions).font, trials);
        log << stem << ": columns cut where their rows lean, slanted ends flat, in \"" << taken << "\"\n";
    }
    // Then each glyph whose hooked heads' spurs, parted off, sew it better takes them so, held
    // against its form as chosen so far (a glyph whose long columns, cut where their rows lean,
    // stand squarer keeps them), with the stubs cut off the stems and the stretches run on past
    // their joins and without (the form most stems under such heads keep). (The rows of the
    // stem's foot, sewn as before, may read up to 2.5 times the stroke they cross, as a flat
    // end's do, and a flat top's row rise a hundredth of the height past it: Noto Serif's "u",
    // its heads square to its stems and its spurs sewn across, 9.1 and 9.8 degrees at 10 and
    // 25 mm against 14.0 and 14.4, 11 stitches overlong against 25.)
    for (const bool withoutStubs : {false, true})
        takeWhereSquarer(withoutStubs ? "spurs parted off hooked heads, stubs with their stems,"
                                      : "spurs parted off hooked heads",
                         &OutlineSatinConversion::Options::partSpursOffHookedHeads, NewFormAllowance{0.01, 2.5, false}, 0,
                         withoutStubs);
    // Then each glyph whose rows still lean 12 degrees or more as chosen takes its long columns
    // cut at two places together where no one cut stands them squarer, on the same terms: Bree
    // Serif's "C", its beaks skewing the rows of the bowl each its own way, leaned 16 and 17
    // degrees, 11 and 9 so cut. (Only such glyphs are tried: the search over pairs of cuts is
    // slow.) An accented letter is tried only where its accent joins it (a cedilla, skewing the
    // bowl it hangs from): one whose accent stands apart is sewn as its plain letter, below.
    {
        constexpr double kLeaningDegrees = 12.0;
        TrueTypeConversion::Options twiceOptions = fontOptions;
        twiceOptions.outline.cutColumnsWhereRowsLean = true;
        twiceOptions.outline.cutColumnsTwiceWhereRowsLean = true;
        twiceOptions.preserveKerning = false;
        twiceOptions.characters.clear();
        for (const auto& [character, glyph] : font.glyphs)
            if (std::max(trials.leanDegrees(character, glyph, 10), trials.leanDegrees(character, glyph, 25)) >=
                    kLeaningDegrees &&
                (kAccented.find(character) == std::string::npos || trials.reach(character, glyph).at25.parts == 1))
                twiceOptions.characters += character;
        std::string taken;
        if (!twiceOptions.characters.empty())
            taken = takeColumnsCutWhereTheySewBetter(font, TrueTypeConversion::convertFile(source, twiceOptions).font, trials);
        log << stem << ": columns cut twice where their rows lean in \"" << taken << "\"\n";
    }
    // Then each glyph whose hook turns back a little into its stem (a "?"), cut where it turns
    // back, is tried with its long columns cut at two places together where their rows lean too,
    // whatever it leans, on the same terms: Oswald's "?", cut where it turns back and where its
    // rows lean, stood at 9.0 and 8.8 degrees, its terminal's rows fanning along the hook (15
    // stitches overlong at 25 mm, 4 at 10); so cut, none. (Only the glyphs the turn back changes
    // are tried.)
    {
        TrueTypeConversion::Options turnOptions = fontOptions;
        turnOptions.outline.cutShallowInflections = true;
        TrueTypeConversion::Options twiceOptions = turnOptions;
        twiceOptions.outline.cutColumnsWhereRowsLean = true;
        twiceOptions.outline.cutColumnsTwiceWhereRowsLean = true;
        twiceOptions.preserveKerning = false;
        twiceOptions.characters.clear();
        for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, turnOptions).font.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                twiceOptions.characters += character;
        std::string taken;
        if (!twiceOptions.characters.empty())
            taken = takeColumnsCutWhereTheySewBetter(font, TrueTypeConversion::convertFile(source, twiceOptions).font, trials);
        log << stem << ": stretches cut where they turn back, columns cut twice where their rows lean, in \"" << taken
            << "\" (of \"" << twiceOptions.characters << "\")\n";
    }
    // Bowls are cut halfway only in glyphs whose rows lean 13 degrees or more as chosen: the
    // cut's joins pile a layer more and shift a glyph's edges, a cost only such rows are worth.
    // (A bowl's cut lays its last row along the cut, reading up to 1.75 times the stroke it
    // closes: Bree Serif's "B" 1.68 at 10 mm, its rows 8 degrees where they leaned 13.)
    takeWhereSquarer("bowls cut halfway", &OutlineSatinConversion::Options::cutBowlsHalfway, NewFormAllowance{0, 1.75, false},
                     13.0);
    // Then each glyph whose diagonals' slab serifs, parted off them, sew it better takes them so
    // (the feet of an "X", whose arms' rows reached from the bracket across the serif), held
    // as heads apart are: with heads apart, alone, with the stubs beside its stems' ends parted
    // off too, and with its long columns also cut where their rows lean (the leg of a slab
    // serif "R" or "k"). Only the glyphs the serifs change are converted each way.
    {
        constexpr double kFineOverRatio = 2.5;
        TrueTypeConversion::Options serifOptions = fontOptions;
        serifOptions.outline.squareHeadsOfDiagonals = true;
        serifOptions.outline.partSerifsOffDiagonals = true;
        std::string characters;
        const EmbroideryFont parted = TrueTypeConversion::convertFile(source, serifOptions).font;
        for (const auto& [character, glyph] : parted.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                characters += character;
        log << stem << ": serifs parted off diagonals";
        for (const auto& [stubs, lean] : {std::pair{false, false}, {true, false}, {true, true}}) {
            if (characters.empty())
                break;
            TrueTypeConversion::Options with = serifOptions;
            with.characters = characters;
            with.outline.splitStubsOffStemEnds = stubs;
            with.outline.cutColumnsWhereRowsLean = lean;
            TrueTypeConversion::Options without = with;
            without.outline.partSerifsOffDiagonals = false;
            log << (stubs ? lean ? ", stubs parted and columns cut" : ", stubs parted" : "") << " in \""
                << takeHeadsApartWhereTheySewBetter(font, TrueTypeConversion::convertFile(source, without).font,
                                                    TrueTypeConversion::convertFile(source, with).font, trials,
                                                    HeadsApartTerms{.edgeRowOver = kFineOverRatio})
                << "\"";
        }
        log << "\n";
    }
    // Then each glyph that a further way of cutting its strokes sews better takes it, held as
    // diagonals' heads apart are, in a few forms: the glyphs it changes converted with it and
    // without, alone or with the diagonals' heads apart, their serifs parted off, the stubs
    // beside their stems' ends parted off or their long columns cut where their rows lean too.
    // Only the glyphs it changes are converted each way.
    struct AlsoCut {
        const char* what;
        bool heads = false, serifs = false, stubs = false, lean = false, spurs = false, twice = false;
    };
    constexpr double kFineOverRatio = 2.5;
    // (A glyph refused on `terms` is judged again on `orTerms`, where given.)
    auto takeCutWhereItSewsBetter = [&](const char* what, bool OutlineSatinConversion::Options::*flag,
                                        std::initializer_list<AlsoCut> forms, const HeadsApartTerms& terms,
                                        const std::optional<HeadsApartTerms>& orTerms = std::nullopt) {
        TrueTypeConversion::Options cutOptions = fontOptions;
        cutOptions.outline.*flag = true;
        std::string characters;
        for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, cutOptions).font.glyphs)
            if (const auto plain = output.font.glyphs.find(character);
                plain != output.font.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                characters += character;
        log << stem << ": " << what;
        for (const AlsoCut& form : forms) {
            if (characters.empty())
                break;
            TrueTypeConversion::Options with = cutOptions;
            with.characters = characters;
            with.outline.squareHeadsOfDiagonals = form.heads;
            with.outline.partSerifsOffDiagonals = form.serifs;
            with.outline.splitStubsOffStemEnds = form.stubs;
            with.outline.cutColumnsWhereRowsLean = form.lean;
            with.outline.buttJoinSpurs = form.spurs;
            with.outline.cutColumnsTwiceWhereRowsLean = form.twice;
            TrueTypeConversion::Options without = with;
            without.outline.*flag = false;
            const EmbroideryFont plain = TrueTypeConversion::convertFile(source, without).font;
            const EmbroideryFont cut = TrueTypeConversion::convertFile(source, with).font;
            log << form.what << " in \"" << takeHeadsApartWhereTheySewBetter(font, plain, cut, trials, terms);
            if (orTerms)
                log << takeHeadsApartWhereTheySewBetter(font, plain, cut, trials, *orTerms);
            log << "\"";
        }
        log << "\n";
    };
    // Crossings run through again, with diagonals' heads apart or their serifs parted off too
    // (alone, they were tried above): the clearly wider of two crossing strokes run straight
    // through (the crossing of an "X", its rows lying level across both diagonals: Bree Serif's
    // 47 stitches overlong at 25 mm, 9 so, its diagonals' heads apart; its "&", its arm's slab
    // serif parted off too, 36 to 12).
    takeCutWhereItSewsBetter("crossings run straight through", &OutlineSatinConversion::Options::straightThroughCrossings,
                             {{", heads apart", true}, {", heads and serifs apart", true, true}},
                             HeadsApartTerms{.edgeRowOver = kFineOverRatio});
    // The legs of a butt joined apex cut along each other's sides (the top of Bree Serif's "A",
    // its right leg running through to the top beside the flag, the flag parted off the left
    // leg's end: 19 stitches overlong at 25 mm, up to 8.6 mm long, to 11, up to 5.1 mm). A
    // glyph laying at most half the overlong stitches at 25 mm so cut may lean up to a degree
    // and a half more (Oswald's "q", its stem run up to its top beside the bowl's end: 3 and 2
    // stitches overlong at 25 and 10 mm, none so, 8.1 degrees at 10 mm against 7.3), reaching
    // no further than its own outline, its rows not pulled past it (the "z" of Barlow and Noto
    // Sans, their diagonals run on into the corners beside the bars' ends: 1 and 2 overlong at
    // 25 mm, none so). (Pulled past it, Barlow's "A" rose so far at 10 mm that the accents of its
    // "À" and "Á" stood less than 0.45 mm clear of it.)
    takeCutWhereItSewsBetter("apexes' legs cut along each other's sides", &OutlineSatinConversion::Options::legsAlongApexSides,
                             {{", heads apart", true}, {", heads apart and stubs parted", true, false, true}},
                             HeadsApartTerms{.edgeRowOver = kFineOverRatio},
                             HeadsApartTerms{.edgeRowOver = kFineOverRatio, .toOutline = true, .pulledPast = false,
                                             .leanSlackDegrees = 1.5, .overlongShare = 0.5});
    // In a font drawn with hooked heads, a head's spur run on with the stem it tops, not the
    // diagonal leaving it (the top-left head of Bree Serif's "N": 11 stitches overlong at 25 mm
    // and 10 at 10 mm, 3 and none so, its long columns cut where their rows lean); a glyph so
    // cut may lean up to a degree more where it lays at most half the overlong stitches at
    // 25 mm (the "N" 8.5 degrees at 10 mm against 7.7, its head's rows turning from its serif
    // to the diagonal). (In the other fonts so cut, glyphs leaned a degree more at 25 mm, Noto
    // Serif's "y", or left a bare patch inside, Lora's "a".)
    if (hookedHeads.contains(stem))
        takeCutWhereItSewsBetter("heads' spurs run on with their stems",
                                 &OutlineSatinConversion::Options::stemsThroughHeads,
                                 {{", heads apart", true}, {", heads apart and columns cut", true, false, false, true}},
                                 HeadsApartTerms{.edgeRowOver = kFineOverRatio, .leanSlackDegrees = 1.0, .overlongShare = 0.5});
    // Then each glyph whose stems' heads, cut off under their spurs, sew it better takes them so,
    // with its spurs parted off, then with its long columns also cut where their rows lean: only
    // the glyphs the heads change are converted so and held against their form as chosen, judged
    // as circumflexes' apexes are but laying no more overlong stitches. (A head's short top,
    // widened at 10 mm, may stand up to 0.2 mm higher: nothing stands above it. Lora's "d" laid
    // 19 and 1 overlong stitches at 25 and 10 mm, its spur and head sewn as one column fanning
    // round the corner; 5 and none so, its rows 8.2 and 7.4 degrees off square against 10.5 and
    // 8.5.)
    // (So are the spurs butt joined to their stems, below: each cut is tried on the glyphs it
    // changes, plain and with long columns cut where their rows lean.)
    auto takeEndCutWhereItSewsBetter = [&](const char* what, bool OutlineSatinConversion::Options::*flag,
                                           double overRatio) {
        TrueTypeConversion::Options with = endOptions;
        with.outline.*flag = true;
        std::string characters;
        for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, with).font.glyphs)
            if (const auto other = endLetters.glyphs.find(character);
                other != endLetters.glyphs.end() && !GlyphTrials::sameForm(other->second, glyph))
                characters += character;
        for (const bool lean : {false, true}) {
            if (characters.empty())
                break;
            with.characters = characters;
            with.preserveKerning = false;
            with.outline.cutColumnsWhereRowsLean = lean;
            EmbroideryFont cut = TrueTypeConversion::convertFile(source, with).font;
            keepOtherUnlessSquarerAndNoWorse(cut, font, trials, NewFormAllowance{0.02, overRatio, false});
            std::string taken;
            for (auto& [character, glyph] : cut.glyphs)
                if (!GlyphTrials::sameForm(glyph, font.glyphs.at(character))) {
                    font.glyphs[character] = std::move(glyph);
                    taken += character;
                }
            log << stem << ": " << what << (lean ? ", columns cut where their rows lean," : "") << " in \"" << taken
                << "\"\n";
        }
    };
    takeEndCutWhereItSewsBetter("heads cut off stems under their spurs",
                                &OutlineSatinConversion::Options::cutHeadsOffStemsUnderSpurs, 0);
    // Then, in Lora, each glyph whose stems' spurs, butt joined to them (the spur running on
    // over the stem's head, the stem cut square under it), sew it better takes them so, with its
    // spurs parted off, then with its long columns also cut where their rows lean: only the
    // glyphs the joins change are converted so, judged as the heads cut off under spurs are.
    // (Lora's "j" laid 21 overlong stitches at 25 mm, its head's rows fanning round the corner
    // into the spur; 4 so, its rows 4.4 degrees off square against 9.2. In Noto Serif and Bree
    // Serif the glyphs so taken, "r" and "1", laid more overlong stitches at 25 mm, 6 against 3
    // and none.)
    // A stitch may run over its stroke up to 1.7 times whatever the chosen form's do (Lora's "u",
    // 1.69 at 10 mm against 1.55, laying 4 overlong stitches at 10 and 25 mm against 25).
    if (stem == "lora") {
        constexpr double kSpurOverRatio = 1.7;
        takeEndCutWhereItSewsBetter("spurs butt joined to their stems", &OutlineSatinConversion::Options::buttJoinSpurs,
                                    kSpurOverRatio);
        // Then each glyph whose stems' ends, cut back from their feet into the flares there, sew
        // it better takes them so, judged as Noto Serif's are (below), plain and with its long
        // columns cut where their rows lean, then with its spurs butt joined and its stubs parted
        // off its stems' ends as well: the stem's rows carry on across the flare, and the foot's
        // no longer rise up into its bracket, reaching up the stem (Lora's "n", 12 stitches
        // overlong at 25 mm, 9 of them in its feet; 5 so, cut where its rows lean; its "i",
        // its spur butt joined, 7 to 3).
        takeCutWhereItSewsBetter("ends cut into their flares", &OutlineSatinConversion::Options::endsIntoFlares,
                                 {{""},
                                  {", columns cut where their rows lean", false, false, false, true},
                                  {", spurs butt joined and stubs parted", false, false, true, false, true},
                                  {", spurs butt joined, stubs parted and columns cut", false, false, true, true, true}},
                                 HeadsApartTerms{.toOutline = true});
        // Then with its long columns cut at two places together where their rows lean, leaving no
        // bare patch more inside it nor a hole more between its pieces (Lora's "A", so cut, left a
        // slit between its pieces at 10 mm): the "m" ran the spur of its first head on over the
        // arch and down the middle stem as one column, its rows 11 degrees off square at 25 mm
        // cut into its feet's flares, and kept its feet's rows running up their brackets
        // otherwise (24 stitches overlong at 25 mm); its head, arch and stem apart, 2.
        takeCutWhereItSewsBetter("ends cut into their flares", &OutlineSatinConversion::Options::endsIntoFlares,
                                 {{", columns cut twice where their rows lean", false, false, false, true, false, true}},
                                 HeadsApartTerms{.toOutline = true, .noBarePatchMore = true});
    }
    // Then, in Noto Serif, each glyph whose ends, cut back from their junctions into the flares
    // there (a stem into the bracket of its foot), sew it better takes them so: judged as
    // diagonals' heads are, but reaching no further than its own outline (its rows pulled past
    // it by the pull compensation), leaving no bare patch more inside it at 10 or 25 mm and
    // closing or narrowing no counter at 5 or 10 mm.
    // (Noto Serif's "T" 28 overlong stitches at 25 mm to 18, its "H" 17 to none. In the other
    // fonts the glyphs so taken piled a layer or two more at 10 mm, Noto Sans's "X" 6 against
    // 4, or left a bare patch in an accented letter, Oswald's "À" at 25 mm.) The ends so cut
    // are tried again with the diagonals' heads sewn apart (Noto Serif's "W" and "X", their
    // rows 6 degrees squarer), with the ends at their tips (its "N") and with the serifs
    // dropping off its arms parted off them (its "T" and "E", their bracketed drops fanning
    // their rows round the corners: 18 and 16 stitches overlong at 25 mm, none and 1 so) and
    // with the spurs butt joined to their stems, plain and with long columns cut where their
    // rows lean (its "i", "k" and "l", their heads fanned from the stem's cut round into the
    // spur beside a wedge sewn down the stem's side: 6, 7 and 4 overlong at 25 mm, 1, 2 and 2
    // so; its "u", whose bowl, stem and beak-parted foot tangled at 10 mm, leaned 9.0 degrees
    // at 10 and 25 mm, 7.8 and 5.9 so), each leaving no hole more between its pieces (its "p", its
    // foot at 10 mm left in two halves with a slit under the stem).
    if (stem == "notoserif") {
        TrueTypeConversion::Options flareOptions = fontOptions;
        flareOptions.outline.endsIntoFlares = true;
        const EmbroideryFont flares = TrueTypeConversion::convertFile(source, flareOptions).font;
        log << stem << ": ends cut into their flares in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, flares, trials, HeadsApartTerms{.toOutline = true})
            << "\"\n";
        for (const auto& [what, change] :
             std::initializer_list<std::pair<const char*, void (*)(OutlineSatinConversion::Options&)>>{
                 {"diagonals' heads apart", [](OutlineSatinConversion::Options& o) { o.squareHeadsOfDiagonals = true; }},
                 {"ends at their tips", [](OutlineSatinConversion::Options& o) { o.flatEnds = false; }},
                 {"dropped serifs parted off their arms",
                  [](OutlineSatinConversion::Options& o) { o.partDroppedSerifs = true; }}}) {
            TrueTypeConversion::Options further = flareOptions;
            change(further.outline);
            const EmbroideryFont more = TrueTypeConversion::convertFile(source, further).font;
            log << stem << ": ends cut into their flares, " << what << ", in \""
                << takeHeadsApartWhereTheySewBetter(font, output.font, more, trials,
                                                    HeadsApartTerms{.toOutline = true, .noBarePatchMore = true})
                << "\"\n";
        }
        // (A glyph so joined leans no more at either size and piles no more layers, however few:
        // Noto Serif's "Q" piled 6 layers at 25 mm against 5, its "p" 5 against 4 (taken once a
        // turn into a spur near a free end read as a corner), its "Y" 5 at
        // 10 mm against 4, and its "D" leaned 0.2 degrees more at 10 mm for nothing fewer.)
        for (const bool lean : {false, true}) {
            TrueTypeConversion::Options further = flareOptions;
            further.outline.buttJoinSpurs = true;
            further.outline.cutColumnsWhereRowsLean = lean;
            const EmbroideryFont more = TrueTypeConversion::convertFile(source, further).font;
            log << stem << ": ends cut into their flares, spurs butt joined to their stems"
                << (lean ? ", columns cut where their rows lean," : ",") << " in \""
                << takeHeadsApartWhereTheySewBetter(font, output.font, more, trials,
                                                    HeadsApartTerms{.toOutline = true,
                                                                    .noBarePatchMore = true,
                                                                    .leanSlackDegrees = 0,
                                                                    .noMoreLayers = true})
                << "\"\n";
        }
        // Then each glyph whose ends cut into their flares lay fewer overlong cover stitches at
        // 25 mm and no more at 10, leaning and piling no more at either size, takes them so
        // whatever its underlay's steps read: the judge counts the underlay's too, and a bar
        // sewn with its foot as one column steps its centre run along the bar further than
        // the bar is wide (Noto Serif's "B", 8 overlong cover stitches at 25 mm, none so, 4
        // layers at 10 and 25 mm against 5 and 6, but its centre run 3 steps "overlong" at
        // 10 mm against 1).
        log << stem << ": ends cut into their flares, counted on their cover stitches, in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, flares, trials,
                                                HeadsApartTerms{.toOutline = true,
                                                                .noBarePatchMore = true,
                                                                .leanSlackDegrees = 0,
                                                                .noMoreLayers = true,
                                                                .coverOverlong = true})
            << "\"\n";
        // Then so with its spurs butt joined, its long columns cut where their rows lean and its
        // free ends cut flat but slanted split at their corners too, leaning no more at both sizes
        // and at most 0.15 degrees more at either (Noto Serif's "j", its head's corner split off
        // its stem as a wedge whose rows ran 5.7 mm along the cut, 3.5 mm wide: 6 overlong cover
        // stitches at 25 mm, 1 so, 6.76 and 4.39 degrees at 10 and 25 mm against 6.85 and 3.95,
        // 3 layers at 10 mm against 4; its hook's end, the columns cut, leaned 22 degrees split at
        // its tip).
        {
            TrueTypeConversion::Options further = flareOptions;
            further.outline.buttJoinSpurs = true;
            further.outline.cutColumnsWhereRowsLean = true;
            further.outline.slantedFlatEnds = true;
            const EmbroideryFont more = TrueTypeConversion::convertFile(source, further).font;
            log << stem
                << ": ends cut into their flares, spurs butt joined to their stems, columns cut where their rows "
                   "lean, slanted ends flat, counted on their cover stitches, in \""
                << takeHeadsApartWhereTheySewBetter(font, output.font, more, trials,
                                                    HeadsApartTerms{.toOutline = true,
                                                                    .noBarePatchMore = true,
                                                                    .leanSlackDegrees = 0.15,
                                                                    .fewerToLeanMoreAtBoth = std::numeric_limits<int>::max(),
                                                                    .noMoreLayers = true,
                                                                    .coverOverlong = true})
                << "\"\n";
        }
        // Then so again where the glyph lays at most a quarter of the overlong stitches at 25 mm,
        // leaning up to a degree and a half more (Noto Serif's "K", its stem run up to its
        // serifs and its arm run square on down into the stem where its rows fanned round the
        // leg's join: 6 overlong cover stitches at 25 mm and 3 at 10, 1 and 1 so, its arm's top
        // under the serif 8.1 degrees off square at 10 mm against 6.9).
        log << stem << ": ends cut into their flares, leaning a little more for far fewer overlong, in \""
            << takeHeadsApartWhereTheySewBetter(font, output.font, flares, trials,
                                                HeadsApartTerms{.toOutline = true,
                                                                .noBarePatchMore = true,
                                                                .leanSlackDegrees = 1.5,
                                                                .overlongShare = 0.25})
            << "\"\n";
    }
    // Then each glyph whose serifs dropping off the ends of its arms, sewn apart from the arm or
    // across it, sew it better takes them so (the arms of Bree Serif's "E", whose rows fanned
    // round the inner corner into the drop: 28 stitches overlong at 25 mm, none so): held
    // against its form as chosen, taken where squarer or laying fewer overlong stitches, and
    // no more of them, its stitches running no further over their stroke than the other form's
    // or than one and a half times it (Bree Serif's "F", 17 overlong stitches at 10 and 25 mm
    // to 1, reads 1.48 where its fanned form read 1.37).
    takeWhereSquarer("dropped serifs parted off their arms", &OutlineSatinConversion::Options::partDroppedSerifs,
                     NewFormAllowance{0, 1.5, false, false, true});
    // Then the vertices parted between their legs again, in the glyphs as now chosen (Barlow's
    // "W", its legs cut where their rows lean, took them only so), and each glyph whose columns'
    // ends lying along long slanted cuts, sewn to a point, sew it better takes them so, judged
    // as vertices a leg runs through are, leaning more at both sizes as the vertices parted
    // again may (Noto Serif's "M", its hairline butted against the thick leg running through its
    // point, fanned its end's rows out from the crotch to lie along the thick leg's side, 6.4 mm
    // long: 18 stitches overlong at 25 mm and 13 at 10 mm, 6 and 10 so, its rows 4.6 and 8.3
    // degrees off square against 5.7 and 8.6).
    // (An accented letter drawn on its plain letter is sewn as that letter once these trials are
    // done, below: where none of them would change its accent or where its letter stands, it is
    // left out of them.)
    builtOnPlain = accentedLettersTriedForNothing(
        font, source, options, [&](const std::string&, const EmbroideryFont::Glyph& glyph) {
            return std::vector<std::pair<EmbroideryFont::Glyph, EmbroideryFont::Glyph>>{
                {glyph, withVerticesParted(glyph, kVertexMeetMM)}, {glyph, withEndsPointedAlongCuts(glyph)}};
        });
    partVerticesWhereTheySewBetter(true);
    // Then each glyph whose vertices between two legs, parted from the crotch to the middle of
    // their outer edge, sew it better with each half a column of its own, sewn from its leg's
    // end to a point at the seam's foot, takes them so: the legs end as they did, their rows
    // square, where run on round the vertex one rail ran on further than the other and the
    // leg's rows skewed all along it. The halves' points, widened at 10 mm, dip below the
    // baseline however many stitches they spare (Noto Serif's "w", 0.3 mm, 13 cover stitches
    // overlong at 25 mm to 9 as the trials count them; its "V" 3 to 1, its "W" 6 to 1).
    {
        constexpr double kHalvesDipAt10MM = 0.2;
        EmbroideryFont halves = withoutCharacters(font, builtOnPlain);
        for (auto& [character, glyph] : halves.glyphs)
            glyph = withColumnsPartedAmongOthers(glyph, OutlineSatinConversion::partVertexIntoHalves);
        log << stem << ": vertices sewn in halves from their legs in \""
            << takeHeadsApartWhereTheySewBetter(font, font, halves, trials,
                                                HeadsApartTerms{.dipAt10MM = kHalvesDipAt10MM, .dipWhereFewer = true})
            << "\"\n";
    }
    {
        constexpr double kLeanSlackDegrees = 2.0, kOverlongShare = 0.5;
        EmbroideryFont pointed = withoutCharacters(font, builtOnPlain);
        for (auto& [character, glyph] : pointed.glyphs)
            glyph = withEndsPointedAlongCuts(glyph);
        log << stem << ": ends along slanted cuts sewn to a point in \""
            << takeHeadsApartWhereTheySewBetter(
                   font, font, pointed, trials,
                   HeadsApartTerms{.leanSlackDegrees = kLeanSlackDegrees,
                                   .overlongShare = kOverlongShare,
                                   .fewerToLeanMoreAtBoth = kFewerToLeanMoreAtBoth})
            << "\"\n";
        // A stem's end so pointed leaves a wedge beside it whose rows fan from the stem's side
        // along the cut up to the head's top. Each glyph whose stems so pointed sew it better
        // joined again with their wedges, their ends running across the whole flat top and
        // their rows level up to it, takes them so, its cover stitches read as the survey reads
        // them, a head's rows running on into its stem as wide as the stem: read against the
        // gap beside the stem, the level rows over its top counted as overlong (Noto Serif's
        // "h", its stem's head cut from the arch's root to the top: 3 cover stitches overlong
        // at 25 mm, none so, 9.1 degrees off square at 10 mm against 8.1, 6 layers at 25 mm
        // against 5).
        EmbroideryFont joined = withoutCharacters(font, builtOnPlain);
        for (auto& [character, glyph] : joined.glyphs)
            glyph = withWedgesJoinedToPointedEnds(glyph);
        log << stem << ": ends along slanted cuts sewn across the top again in \""
            << takeHeadsApartWhereTheySewBetter(font, font, joined, trials,
                                                HeadsApartTerms{.coverOverlong = true, .headRowsAsStems = true})
            << "\"\n";
        // Then each glyph whose seams mitred off a stem's side up to its flat end, moved onto the
        // line of the stem's side, sew it better takes them so, on the same terms (Oswald's "4",
        // its hairline's wedge fanning its rows from the crotch across the stem's head to the top).
        // (A form the lettering's own check finds fault with, sewn alone at 5, 10 or 25 mm, where
        // the chosen form passed, is left out: Bree Serif's "H", its bar run on to both stems'
        // sides, travelled 11 mm untrimmed from one stem to the other at 25 mm.)
        auto faultedWhereChosenPassed = [&](const EmbroideryFont& tried) {
            std::set<std::string> faulted;
            for (const auto& [character, glyph] : tried.glyphs) {
                if (GlyphTrials::sameForm(glyph, font.glyphs.at(character)))
                    continue;
                for (const double heightMM : {5.0, 10.0, 25.0})
                    if (trials.findingsAt(character, glyph, heightMM) >
                        trials.findingsAt(character, font.glyphs.at(character), heightMM)) {
                        faulted.insert(character);
                        break;
                    }
            }
            return faulted;
        };
        // And each glyph whose columns' rails, run straight across the roots of the branches they
        // ran out round, sew it better (Oswald's "g", its bowl's rows reaching out to its ear's
        // root; its "R", its stem's rows reaching out round the bowl's join), piling no more
        // layers over both sizes: the branch's rows then meet the column's along the bridge, where
        // Barlow's "Q" piled 6 layers at 25 mm against 4, its tail run on to its bowl.
        struct SeamForm {
            void (*rule)(std::vector<std::optional<SatinRails>>&, double);
            const char* says;
            bool noLayersMoreOverBoth;
        };
        for (const auto& [rule, says, noLayersMoreOverBoth] :
             {SeamForm{OutlineSatinConversion::seamsAlongStemSides, "seams moved onto their stems' sides", false},
              SeamForm{OutlineSatinConversion::bridgeBranchRoots, "rails run across their branches' roots", true}}) {
            EmbroideryFont tried = withoutCharacters(font, builtOnPlain);
            for (auto& [character, glyph] : tried.glyphs)
                glyph = withVerticesParted(glyph, kVertexMeetMM, rule);
            tried = withoutCharacters(tried, faultedWhereChosenPassed(tried));
            log << stem << ": " << says << " in \""
                << takeHeadsApartWhereTheySewBetter(font, font, tried, trials,
                                                    HeadsApartTerms{.leanSlackDegrees = kLeanSlackDegrees,
                                                                    .overlongShare = kOverlongShare,
                                                                    .fewerToLeanMoreAtBoth = kFewerToLeanMoreAtBoth,
                                                                    .noLayersMoreOverBoth = noLayersMoreOverBoth})
                << "\"\n";
        }
        // Then each glyph whose columns' ends, moved along their outline, pair far shorter rows
        // takes them so where it sews better: as many fewer overlong stitches, leaning no more
        // at either size, leaving no bare patch more and piling no more layers over both sizes
        // (Barlow's "q" and "p", their stems' heads cut off along a long seam from the crotch,
        // laid their rows along the stem from the seam to the top corner's chamfer: 15 stitches
        // overlong at 25 mm each, none so; Oswald's "4" so laid 5 in place of 10, but left a slit
        // between its columns at 10 mm). All its columns so are tried first, then each column so
        // alone, in turn, on the glyph as taken: of Noto Sans's "k", seated whole, the arm's
        // column piled a layer more at 10 mm, while its leg's foot alone lays none of the 5.
        // Accented letters, and the letters they are built on, keep their forms: the accents'
        // forms are chosen with their letters below (Noto Sans's "Ý", built on its "Y" seated,
        // leaned 8.6 degrees at 10 mm against 8.2 and piled a layer more; Oswald's "Ç", seated,
        // took a form leaning 9.2 degrees at 25 mm against 5.8). So do glyphs laying fewer than
        // 3 cover stitches overlong at 25 mm: the measures miss what seating costs at a join
        // (Noto Serif's "4", 2 so, seated laid none, but its foot's rows fanned up into the stem
        // and its bar's end rows climbed the diagonal).
        auto keepsItsForm = [&](const auto& entry) { return keepsFormUnseated(trials, entry.first, entry.second); };
        EmbroideryFont seated = font;
        std::size_t mostComponents = 0;
        std::erase_if(seated.glyphs, keepsItsForm);
        for (auto& [character, glyph] : seated.glyphs) {
            mostComponents = std::max(mostComponents, glyph.components.size());
            glyph = withEndsSeated(glyph);
        }
        log << stem << ": ends moved along their outline in \""
            << takeHeadsApartWhereTheySewBetter(font, font, seated, trials, kSeatedTerms);
        for (std::size_t only = 0; only < mostComponents; ++only) {
            EmbroideryFont one = font;
            std::erase_if(one.glyphs, keepsItsForm);
            for (auto& [character, glyph] : one.glyphs)
                glyph = withEndsSeated(glyph, only);
            log << takeHeadsApartWhereTheySewBetter(font, font, one, trials, kSeatedTerms);
        }
        log << "\"\n";
    }
    // Last, each glyph whose diagonals' slab serifs, parted off the wedge of the diagonal's end
    // below their undersides (the wedge sewn on square to the diagonal), sew it better takes
    // them so, held as heads apart are: as the font converts it (the serifs cut off its free
    // ends), with heads apart, with serifs parted off too, with heads apart and its crossings
    // run straight through (Bree Serif's "X", so chosen before: parted in the other forms, its
    // crossing fanned its rows, 70 overlong at 25 mm), or with serifs parted off, the stubs
    // beside its stems' ends parted off too and its long columns cut where their rows lean, as
    // the serifs parted off diagonals were last tried above (Bree Serif's "k", so chosen before:
    // its arm's slab, sewn with the wedge of the arm's square end, 6 and 8 cover stitches
    // overlong at 10 and 25 mm, 1 and 1 so; its "u", its foot's slab parted off the wedge of its
    // stem's end, 4 and 5 layers at 10 and 25 mm where 5 and 6, 9.7 degrees at 10 mm where 9.1,
    // the wedge's rows square to the stem beside the slab's upright ones). The slabs' upright
    // rows reached from their outer edge down into the diagonals' ends (Bree Serif's "Y", 12
    // stitches overlong at 25 mm), or, at the spurred head of Bree Serif's "r", fanned from the
    // stem's side into the spur (9 overlong at 25 mm, 8 layers; none so, 5). Only the glyphs the
    // parting changes are converted each way. (Only in a font drawn with slab serifs: elsewhere
    // a serif's flare parted so, Lora's "s", stood its rows less square.)
    const std::set<std::string> slabSerifs = {"breeserif"};
    if (slabSerifs.contains(stem)) {
        struct SlabForm {
            const char* what;
            bool heads = false, serifs = false, crossings = false, stubs = false, lean = false;
        };
        constexpr int kFewSlabLayers = 6;
        const SlabForm forms[] = {SlabForm{""}, SlabForm{", heads apart", true}, SlabForm{", serifs apart", true, true},
                                  SlabForm{", crossings run straight through, heads apart", true, false, true},
                                  SlabForm{", serifs and stubs apart, columns cut", true, true, false, true, true}};
        auto optionsFor = [&](const SlabForm& form) {
            TrueTypeConversion::Options with = fontOptions;
            with.outline.squareHeadsOfDiagonals = form.heads;
            with.outline.partSerifsOffDiagonals = form.serifs;
            with.outline.straightThroughCrossings = form.crossings;
            with.outline.splitStubsOffStemEnds = form.stubs;
            with.outline.cutColumnsWhereRowsLean = form.lean;
            with.outline.partSlabsOffDiagonalEnds = true;
            return with;
        };
        // (Each form converted with and without the parting once: a glyph the parting leaves
        // as it was has nothing to choose.)
        std::string characters;
        std::vector<std::pair<EmbroideryFont, EmbroideryFont>> converted;
        for (const SlabForm& form : forms) {
            const TrueTypeConversion::Options with = optionsFor(form);
            TrueTypeConversion::Options without = with;
            without.outline.partSlabsOffDiagonalEnds = false;
            auto& [parted, plain] = converted.emplace_back(TrueTypeConversion::convertFile(source, with).font,
                                                           TrueTypeConversion::convertFile(source, without).font);
            std::erase_if(parted.glyphs, [&](const auto& entry) {
                const auto other = plain.glyphs.find(entry.first);
                return other == plain.glyphs.end() || GlyphTrials::sameForm(other->second, entry.second);
            });
            for (const auto& [character, glyph] : parted.glyphs)
                if (characters.find(character) == std::string::npos)
                    characters += character;
        }
        // (A glyph so parted may lean up to a degree more at either size where it lays at most
        // a quarter of the overlong stitches at 25 mm: Bree Serif's "x", none against 12, 0.5
        // degrees more at 10 mm, its wedges' rows square to the diagonal beside the slab's
        // upright ones.)
        const HeadsApartTerms slabTerms{.leanSlackDegrees = 1.0, .overlongShare = 0.25, .shareOnlyWhereLeaningMore = true};
        log << stem << ": slab serifs parted off diagonals' ends";
        for (std::size_t f = 0; f < converted.size() && !characters.empty(); ++f) {
            auto& [parted, plain] = converted[f];
            // (A glyph so parted that piles a layer more at 10 or 25 mm, where the wedge meets
            // the diagonal and the slab, or more than a few, keeps its form; but one layer more
            // at one size, to no more than 5, passes where it lays at most a quarter of the
            // overlong stitches at 10 and 25 mm together: Bree Serif's "X", its crossing run
            // straight through, 1 and none at 10 and 25 mm where 6 and 9, 5 layers at 10 mm
            // against 4; its "K", with its flat ends slanted, 2 and 1 where 7 and 7, 5 at 25 mm.)
            std::erase_if(parted.glyphs, [&](const auto& entry) {
                const auto chosen = font.glyphs.find(entry.first);
                if (chosen == font.glyphs.end())
                    return true;
                const int layers25 = trials.of(entry.first, entry.second).mostLayers;
                const int layers10 = trials.mostLayersAt10(entry.first, entry.second);
                const int was25 = trials.of(entry.first, chosen->second).mostLayers;
                const int was10 = trials.mostLayersAt10(entry.first, chosen->second);
                auto overlongOf = [&](const EmbroideryFont::Glyph& form) {
                    return trials.overlong(entry.first, form, 10) + trials.overlong(entry.first, form, 25);
                };
                const bool layerMoreForFarFewer = overlongOf(entry.second) <= slabTerms.overlongShare * overlongOf(chosen->second) &&
                                                  layers25 + layers10 <= was25 + was10 + 1 &&
                                                  std::max(layers25, layers10) < kFewSlabLayers;
                return !layerMoreForFarFewer &&
                       (layers25 > std::min(kFewSlabLayers, was25) || layers10 > std::min(kFewSlabLayers, was10));
            });
            log << forms[f].what << " in \""
                << takeHeadsApartWhereTheySewBetter(font, plain, parted, trials, slabTerms)
                << "\"";
        }
        log << " (of \"" << characters << "\")\n";
        // Then each glyph whose flag-serifed heads, parted over their stems, sew it better takes
        // them so, held as heads apart are, counted on their cover stitches: the head of Bree
        // Serif's "n", sewn from the spur's tip over the stem's top down to the crotch the arch
        // leaves from, leaned its rows from the top's middle down to the bracket, 4 stitches
        // overlong at 25 mm and at 10, none so.
        EmbroideryFont parted = font;
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsPartedAmongOthers(glyph, OutlineSatinConversion::partHeadOverStem);
        log << stem << ": heads parted over their stems in \""
            << takeHeadsApartWhereTheySewBetter(font, font, parted, trials, HeadsApartTerms{.coverOverlong = true})
            << "\"\n";
    }
    log << stem << ": accented letters sewn as their plain letters in \""
        << sewAccentedLettersAsTheirPlainLetters(font, source, options) << "\"\n";
    // An accent kept whole under its hooked ends for what its letter, converted with it, sewed
    // worse (Oswald's "Ñ", its "N" piling 7 layers at 10 mm against 4, kept its tilde in one
    // column, its rows running along the stroke: 38 stitches too long at 25 mm) is sewn with its
    // plain letter in two more forms: converted as the font is, and whole under its hooked ends
    // but cut where its rows lean. Each letter takes the first that, so sewn, stands squarer or
    // lays fewer overlong stitches and sews no worse (its top may rise as an apex's may: nothing
    // stands above an accent). A circumflex is then tried with its corners found over flat
    // apexes, sewn so with its plain letter: converted with its letter, that form was judged
    // with the letter's own apex found as a corner too (Bree Serif's "Â", its "A" sewing worse
    // so, kept its circumflex as one column turning over the apex, its rows fanned across it,
    // 22 stitches overlong at 25 mm where its "A" lays 11, 10.7 degrees at 10 mm against 7.1).
    // Last, each accent is tried with its free ends cut flat but slanted to its stroke as its
    // column's ends (the level top and foot of Oswald's acute and grave, 23 degrees off square
    // to the wedge, where split at a corner the rows fanned from the top along the wedge: "À" 6
    // stitches overlong at 25 mm, 2 so).
    // A cedilla's short neck turns sharply into its hook, too short a stretch to be cut at the
    // corner, and one column from the neck to the tail fans its rows round the turn, laying them
    // along the hook's top (Oswald's "ç" 25 stitches overlong at 25 mm, Lora's 20, Noto Sans's
    // "Ç" 19, Noto Serif's "ç" 12), whatever the bowl above it leans: the cedilla letters are sewn
    // in a third form too, their columns cut at two places together where their rows lean (the
    // neck apart from the hook, the hook apart from the tail). The neck's last row lies along its
    // foot where the hook leaves it, reading up to 3 times the sliver beside it (Lora's "ç" 2.85),
    // and a letter laying at most a quarter of the overlong stitches may lean up to 2 degrees
    // more at one size (Lora's "ç" 9.2 degrees at 10 mm against 7.3, 8.1 at 25 against 12.4).
    // A tilde's wave turns back twice, and cut once (or not at all) one column still runs its
    // rows straight down across a rising or falling stretch: the tilde letters are tried so too
    // (Barlow Semi Condensed's "ñ", its tilde whole, 6 stitches overlong at 10 mm and 4 at 25,
    // none so).
    struct AccentForm {
        const char* what;
        bool whole = false, twice = false, apexes = false, slanted = false;
        std::string characters = kAccented;
    };
    for (const AccentForm& form :
         {AccentForm{"as the font converts them"},
          AccentForm{"whole under hooked ends, cut where their rows lean,", true},
          AccentForm{"cut twice where their rows lean,", false, true, false, false, kCedillaed + kTilded},
          AccentForm{"with corners over flat apexes", false, false, true, false, kCircumflexed},
          AccentForm{"with slanted flat ends", false, false, false, true}}) {
        if (!accents)
            break;
        TrueTypeConversion::Options accentOptions = fontOptions;
        accentOptions.outline.squareHookedEnds = !form.whole;
        accentOptions.outline.cutColumnsWhereRowsLean = form.whole || form.twice;
        accentOptions.outline.cutColumnsTwiceWhereRowsLean = form.twice;
        accentOptions.outline.cornersOverFlatApexes = form.apexes;
        accentOptions.outline.slantedFlatEnds = form.slanted;
        EmbroideryFont other = font;
        addAccentedLetters(other, source, accentOptions, form.characters);
        sewAccentedLettersAsTheirPlainLetters(other, source, options);
        // (Nor where it leaves a bare patch inside the letter: Oswald's "ç", its cedilla cut where
        // its rows lean, left one at 25 mm where the bowl meets it.)
        std::erase_if(other.glyphs, [&](const auto& entry) {
            if (form.characters.find(entry.first) == std::string::npos)
                return true;
            const auto& chosen = font.glyphs.at(entry.first);
            return GlyphTrials::sameForm(entry.second, chosen) ||
                   trials.sewnCounters(entry.first, entry.second, 10) > trials.sewnCounters(entry.first, chosen, 10) ||
                   trials.sewnCounters(entry.first, entry.second, 25) > trials.sewnCounters(entry.first, chosen, 25);
        });
        constexpr double kNeckRowOver = 3.0, kNeckLeanDegrees = 2.0;
        keepOtherUnlessSquarerAndNoWorse(other, font, trials,
                                         form.twice ? NewFormAllowance{0.02, kNeckRowOver, false, false, true, kNeckLeanDegrees}
                                                    : NewFormAllowance{0.02, 0, false, false, true});
        std::string taken;
        for (auto& [character, glyph] : other.glyphs)
            if (!GlyphTrials::sameForm(glyph, font.glyphs.at(character))) {
                font.glyphs[character] = std::move(glyph);
                taken += character;
            }
        log << stem << ": accents " << form.what << " in \"" << taken << "\"\n";
    }
    font.name = output.font.name.substr(0, output.font.name.find(" (satin"));
    font.id = id;
    return font;
}

// Converts one catalog font and writes it to the output folder; what it chose goes to `log`.
// The font is chosen twice, its branches ending past the node's widest circle and past the
// side of the stroke running through it (the bar of a "t" over its stem: the circle reaches
// the crossing's inner corners, and the bar's column then holds a block of the stem, its rows
// running up and down it). A glyph takes the second form only where it sews better as a
// diagonal's head apart does (fewer overlong stitches, or as many and fewer layers, no more of
// anything else, reaching no further than its outline), or one more at 25 mm where it piles
// fewer layers and lays fewer at both sizes together; its accented letters then follow it.
// (Noto Sans's "t": 5 overlong stitches at 25 mm and 7 layers where its bar crosses the stem,
// none and 4 so; Noto Sans's "B" leans 13 degrees so, against 6, and keeps its form. Bree
// Serif's "e", its bowl cut where its rows lean, its bar ending at the bowl's side: 1 overlong
// at 25 mm and 5 layers against none and 7, 2 at 10 mm against 7.)
void regenerateFont(const std::string& stem, const std::filesystem::path& source, const TrueTypeConversion::Options& options,
                    std::ostream& log)
{
    std::ifstream licence(outputFolder() / "licenses" / (stem + "-OFL.txt"));
    const std::string text((std::istreambuf_iterator<char>(licence)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty()) << stem;
    TrueTypeConversion::Options throughOptions = options;
    throughOptions.outline.branchesToThroughStroke = true;
    std::ostringstream throughLog;
    EmbroideryFont through;
    // (The two choices share their glyphs' trials: most glyphs take the same forms in both.)
    SharedGlyphTrials shared;
    EmbroideryFont font;
    sideBySide([&] { font = chosenFont(stem, source, options, log, true, &shared); },
               [&] { through = chosenFont(stem, source, throughOptions, throughLog, true, &shared); });
    log << throughLog.str();
    GlyphTrials trials(font);
    EmbroideryFont plainLetters = font, throughLetters = through;
    for (EmbroideryFont* letters : {&plainLetters, &throughLetters})
        std::erase_if(letters->glyphs,
                      [](const auto& entry) { return kAccented.find(entry.first) != std::string::npos; });
    const EmbroideryFont without = plainLetters;
    log << stem << ": branches ended at the stroke through their node in \""
        << takeHeadsApartWhereTheySewBetter(
               plainLetters, without, throughLetters, trials,
               HeadsApartTerms{.fewerLayersEnough = true, .toOutline = true, .oneMoreAt25WherePilingLess = true})
        << "\"\n";
    for (auto& [character, glyph] : plainLetters.glyphs)
        font.glyphs[character] = glyph;
    // Then each plain letter that still piles more than a few layers at 10 or 25 mm is chosen
    // again with its free ends cut flat but slanted to their strokes split at their corners
    // (Bree Serif's "J" piled 9 layers at 25 mm where its hook's cut terminal, split at its
    // tip, laid row upon row along it, Noto Sans's "y" 8 at the flat top of its leaning arm),
    // and takes that form where it sews better (above).
    // (Only the letters whose conversion with flat ends such ends change are chosen again.)
    {
        constexpr int kFewLayers = 6;
        TrueTypeConversion::Options flatOptions = options;
        flatOptions.outline.flatEnds = true;
        flatOptions.preserveKerning = false;
        flatOptions.characters.clear();
        for (const auto& [character, glyph] : font.glyphs)
            if (kAccented.find(character) == std::string::npos &&
                (trials.of(character, glyph).mostLayers > kFewLayers || trials.mostLayersAt10(character, glyph) > kFewLayers))
                flatOptions.characters += character;
        TrueTypeConversion::Options slantedOptions = flatOptions;
        slantedOptions.outline.slantedFlatEnds = true;
        slantedOptions.characters.clear();
        if (!flatOptions.characters.empty()) {
            const EmbroideryFont flat = TrueTypeConversion::convertFile(source, flatOptions).font;
            TrueTypeConversion::Options changedOptions = flatOptions;
            changedOptions.outline.slantedFlatEnds = true;
            for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, changedOptions).font.glyphs)
                if (const auto plain = flat.glyphs.find(character);
                    plain != flat.glyphs.end() && !GlyphTrials::sameForm(plain->second, glyph))
                    slantedOptions.characters += character;
        }
        slantedOptions.preserveKerning = options.preserveKerning;
        std::string taken;
        if (!slantedOptions.characters.empty()) {
            std::ostringstream slantedLog;
            taken = takeSlantedFlatEndsWherePilingLess(
                font, chosenFont(stem, source, slantedOptions, slantedLog, false, &shared), trials);
        }
        log << stem << ": slanted flat ends split at their corners in \"" << taken << "\" (of \""
            << slantedOptions.characters << "\")\n";
    }
    // An accented letter drawn on its plain letter is sewn as that letter at the end (below),
    // keeping of its own form only its accent and where the letter stands among its components:
    // where none of the trials that follow would change those, it is left out of them, its
    // forms judged for nothing.
    constexpr std::pair<bool, bool> kBeakForms[] = {{true, false}, {false, false}, {true, true}, {false, true}};
    const EmbroideryFont converted = TrueTypeConversion::convertFile(source, asCatalogFontsAreConverted(options)).font;
    auto endLevel = +[](std::vector<std::optional<SatinRails>>& columns, double shortOf) {
        OutlineSatinConversion::endStemsLevelWithFeet(columns, shortOf);
    };
    auto endLevelDownBrackets = +[](std::vector<std::optional<SatinRails>>& columns, double shortOf) {
        OutlineSatinConversion::endStemsLevelWithFeet(columns, shortOf, true);
    };
    auto endLevelDownUprightBrackets = +[](std::vector<std::optional<SatinRails>>& columns, double shortOf) {
        OutlineSatinConversion::endStemsLevelWithFeet(columns, shortOf, true, true);
    };
    auto endLevelUpSides = +[](std::vector<std::optional<SatinRails>>& columns, double shortOf) {
        OutlineSatinConversion::endStemsLevelWithFeet(columns, shortOf, true, false, true);
    };
    auto dropsOffBends = [](const SatinRails& rails) { return OutlineSatinConversion::partDropsOffBends(rails); };
    auto notchedBeaks = [](const SatinRails& rails) { return OutlineSatinConversion::partBeaksOffBends(rails, true, false, true); };
    const std::set<std::string> builtOnPlain = accentedLettersTriedForNothing(
        font, source, options, [&](const std::string& character, const EmbroideryFont::Glyph& glyph) {
            std::vector<std::pair<EmbroideryFont::Glyph, EmbroideryFont::Glyph>> tried;
            for (const auto& [capsApart, bendsCut] : kBeakForms)
                tried.emplace_back(glyph, withBeaksParted(glyph, capsApart, bendsCut));
            if (const auto drawn = converted.glyphs.find(character); drawn != converted.glyphs.end())
                for (const bool capsApart : {true, false})
                    tried.emplace_back(drawn->second, withBeaksParted(drawn->second, capsApart, true));
            for (const double shortOfTopMM : {0.0, 0.06})
                for (const auto level : {endLevel, endLevelDownBrackets, endLevelDownUprightBrackets})
                    tried.emplace_back(glyph, withVerticesParted(glyph, shortOfTopMM, level));
            tried.emplace_back(glyph, withColumnsParted(glyph, dropsOffBends));
            tried.emplace_back(glyph, withColumnsParted(glyph, notchedBeaks));
            return tried;
        });
    auto withoutBuiltOnPlain = [&](EmbroideryFont tried) { return withoutCharacters(std::move(tried), builtOnPlain); };
    // Then each glyph whose beaks, parted off their bends, sew it better takes them so, judged
    // as diagonals' heads apart are: the beak's rows stand square across it, where the bend's
    // rows reached from the inner side's end over the corner (Bree Serif's "S", 15 stitches
    // overlong at 25 mm, 5 so; its "r", 23 and 12, its rows 13.3 degrees at 25 mm against 5.4).
    // The rows of the bend, ending along the seam, may lean up to a degree more where the
    // glyph lays at most half the overlong stitches at 25 mm. The caps over the beaks are tried
    // sewn apart, then with the beaks: a cap apart piles a layer more along its seams (Bree
    // Serif's "r" 9 at 25 mm against 8). A glyph so parted may leave no bare patch more inside
    // it (Noto Serif's "p", its foot at 10 mm left in two halves with a slit under the stem, and
    // its "u", a pocket between the stem's end and the foot).
    // Each is tried again with the bend left between its beaks cut where its rows lean, leaning
    // up to half a degree more than the glyph as chosen (Bree Serif's "s", 0.2 more at 10 mm,
    // its bend's rows fanning from the beaks' inner corners, 3 and 10 stitches overlong at 10
    // and 25 mm, none so; its "F", 0.6 degrees more so at 10 mm for nothing less overlong in
    // its cover, keeps its form).
    // (Tried late, on each glyph as chosen: tried before the font's later choices, a glyph
    // whose form those then took over might leave a better form behind, Noto Serif's "p" 9
    // overlong stitches at 25 mm against 4.)
    {
        constexpr double kLeanSlackDegrees = 1.0, kOverlongShare = 0.5;
        const EmbroideryFont before = font;
        log << stem << ": beaks parted off their bends in \"";
        for (const auto& [capsApart, bendsCut] : kBeakForms) {
            EmbroideryFont parted = withoutBuiltOnPlain(before);
            for (auto& [character, glyph] : parted.glyphs)
                glyph = withBeaksParted(glyph, capsApart, bendsCut);
            for (const HeadsApartTerms& terms : {HeadsApartTerms{.noBarePatchMore = true,
                                                                 .leanSlackDegrees = kLeanSlackDegrees,
                                                                 .overlongShare = kOverlongShare},
                                                 HeadsApartTerms{.noBarePatchMore = true}})
                if (!bendsCut || terms.leanSlackDegrees < kLeanSlackDegrees)
                    log << takeHeadsApartWhereTheySewBetter(font, before, parted, trials, terms);
        }
        // Then on each plain letter as the font converts it, its bend left between its beaks
        // cut where its rows lean: a glyph whose long column the choices cut where its rows lean
        // may end a piece inside a beak's cap, where the beak cannot be parted (Bree Serif's "C",
        // cut twice so, 3 and 6 stitches overlong at 10 and 25 mm, fanning its rows from the top
        // beak's inner corner; its beaks parted off one column and the bend cut once, 1 and none,
        // its rows 6.7 and 6.1 degrees off square against 8.2 and 6.6).
        for (const bool capsApart : {true, false}) {
            EmbroideryFont parted = withoutBuiltOnPlain(converted);
            for (auto& [character, glyph] : parted.glyphs)
                glyph = withBeaksParted(glyph, capsApart, true);
            log << takeHeadsApartWhereTheySewBetter(font, converted, parted, trials,
                                                    HeadsApartTerms{.noBarePatchMore = true});
        }
        // Then the beaks standing up past their bends' outer sides at a notch, on the glyphs as
        // now chosen (Lora's "S", its rows fanned from the bend's inner side round each beak's
        // top corner: 18 stitches overlong at 25 mm and 3 at 10 mm, none so, piling 4 layers
        // against 6).
        const EmbroideryFont chosen = font;
        EmbroideryFont notched = withoutBuiltOnPlain(chosen);
        for (auto& [character, glyph] : notched.glyphs)
            glyph = withColumnsParted(glyph, notchedBeaks);
        log << takeHeadsApartWhereTheySewBetter(font, chosen, notched, trials, HeadsApartTerms{.noBarePatchMore = true});
        // Then on each letter whose accent joins it (a cedilla) as the font converts it with its
        // long columns cut where their rows lean, at two places together where no one cut stands
        // them squarer, its free ends flat and then at their tips, its bend cut between its beaks
        // parted: the ends are chosen before the beaks are parted, and a letter whose ends sew it
        // worse at their tips with its beaks whole may sew it better so once they are parted
        // (Bree Serif's "Ç", its top beak left whole with flat ends, its rows fanning from the
        // beak's inner corner: 13 and 5 stitches overlong at 25 and 10 mm, its rows 7.6 and 9.0
        // degrees off square; its ends at their tips and its beaks parted, 7 and 3, 5.0 and 6.3).
        TrueTypeConversion::Options cutOptions = asCatalogFontsAreConverted(options);
        cutOptions.outline.cutColumnsWhereRowsLean = true;
        cutOptions.outline.cutColumnsTwiceWhereRowsLean = true;
        for (const bool flat : {true, false}) {
            cutOptions.outline.flatEnds = flat;
            EmbroideryFont cedillaed;
            addAccentedLetters(cedillaed, source, cutOptions, kCedillaed);
            for (const bool capsApart : {true, false}) {
                EmbroideryFont parted = cedillaed;
                for (auto& [character, glyph] : parted.glyphs)
                    glyph = withBeaksParted(glyph, capsApart, true);
                log << takeHeadsApartWhereTheySewBetter(font, cedillaed, parted, trials,
                                                        HeadsApartTerms{.noBarePatchMore = true});
            }
        }
        log << "\"\n";
    }
    // Then each glyph whose stems, run on down to the top of the feet they stand on, sew it
    // better takes them so, judged as diagonals' heads apart are, piling no more layers and
    // laying no more overlong cover stitches at 10 or 25 mm than as chosen (Noto Serif's "Y", 2
    // at 25 mm to none so, laid one at 10 mm where none): the feet's rows under the stems cross
    // no more than the feet's thickness beside them (Bree Serif's "m", its stems cut level with
    // their brackets' ends a cell above the feet, 10 stitches overlong at 25 mm, none so). The
    // stems are run on to the top, then, for the glyphs still in their form as chosen, to 0.06 mm
    // above it (where a stem's last row, its pull compensation reaching past its sides, met the
    // ends of the foot's rows beside it: Bree Serif's "H"). Then both again down the brackets
    // beside the stems, as far as they fall steeply (Bree Serif's "T", its stem cut 1.7 mm above
    // its foot's top where the bracket starts, 6 and 3 stitches overlong at 25 and 10 mm, none so),
    // and through the feet that start at a stem's crotch, piling no more layers at 10 and 25 mm
    // together (Bree Serif's "u", its foot's rows fanned from the stem's corner, 7 overlong and
    // 7 layers at 25 mm, none and 5 so, with 5 layers at 10 mm against 4, where its stem's
    // underlay crosses its rows by the foot's side). Last, only the stems standing upright are run
    // down their brackets, a slanted one run on down level skewing its rows all along it (Bree
    // Serif's "Y", its arms run on up under their slabs, leaned 11.2 degrees at 10 mm against 5.9);
    // a glyph so may pile a few layers more and lean up to a degree and a half more where it lays
    // at most 0.7 of the overlong stitches at 25 mm: the stem's rails, run on, share their lengths
    // out afresh down a crotch or a bowl's end (Bree Serif's "Y", its foot's rows reaching up its
    // bracket to the stem's end, 12 stitches overlong at 25 mm and 5 at 10 mm, 7 and 1 so, 7.0
    // degrees at 10 mm against 5.9; its "M", 6 at 25 mm to none, 5 layers there against 4).
    // Then stems whose side, beyond the corner of their square end, runs straight on to the foot
    // are run on up that side too (the stretch counted as the stem's own, not as bracket), as
    // the stems run down their brackets are judged: Lora's "w", its thick leg cut square 2.3
    // mm below its slab's underside, laid 4 overlong at 25 mm and 2 at 10 mm in the slab's rows
    // down to it; run on to just short of the underside, none (8.1 and 7.1 degrees where 7.9
    // and 6.9).
    struct LevelForm {
        double shortOfTopMM = 0;
        bool downBrackets = false, uprightOnly = false, sidesRunOn = false;
    };
    constexpr double kUprightLeanSlackDegrees = 1.5, kUprightOverlongShare = 0.7;
    for (const auto& [shortOfTopMM, downBrackets, uprightOnly, sidesRunOn] :
         {LevelForm{0.0}, LevelForm{0.06}, LevelForm{0.0, true}, LevelForm{0.06, true}, LevelForm{0.0, true, true},
          LevelForm{0.0, true, false, true}, LevelForm{0.06, true, false, true}}) {
        const EmbroideryFont before = font;
        EmbroideryFont level = withoutBuiltOnPlain(before);
        for (auto& [character, glyph] : level.glyphs)
            glyph = withVerticesParted(glyph, shortOfTopMM,
                                       sidesRunOn    ? endLevelUpSides
                                       : uprightOnly ? endLevelDownUprightBrackets
                                       : downBrackets ? endLevelDownBrackets
                                                      : endLevel);
        std::erase_if(level.glyphs, [&](const auto& entry) {
            const auto& [character, glyph] = entry;
            const auto& chosen = before.glyphs.at(character);
            if (GlyphTrials::sameForm(chosen, glyph))
                return false;
            return laysMoreOverlong(trials, character, glyph, chosen);
        });
        log << stem << ": stems run on down to their feet"
            << (sidesRunOn    ? " up their sides and down their brackets"
                : uprightOnly ? " down their brackets, upright stems only,"
                : downBrackets ? " down their brackets"
                               : "")
            << (shortOfTopMM > 0 ? ", short of their tops," : "")
            << " in \""
            << takeHeadsApartWhereTheySewBetter(font, before, level, trials,
                                                uprightOnly ? HeadsApartTerms{.noBarePatchMore = true,
                                                                              .leanSlackDegrees = kUprightLeanSlackDegrees,
                                                                              .overlongShare = kUprightOverlongShare}
                                                            : HeadsApartTerms{.noBarePatchMore = true,
                                                                              .noMoreLayers = !downBrackets,
                                                                              .noLayersMoreOverBoth = downBrackets})
            << "\"\n";
    }
    // Then each glyph whose slanted stems, run on down their brackets as the upright ones are,
    // their run on ends cut off square half a width in and sewn apart, sew it better takes them
    // so, judged as the upright stems are: the stem's rows stand square up to the cut, the end's
    // turn from there to lie level along the foot's top, and the foot's rows stand no higher
    // than the foot is thick, where they reached up into the wedge under the stem's square end
    // (Bree Serif's "A", 7 stitches overlong at 25 mm and 2 at 10 mm, 2 and 1 so, 6.5 and 8.0
    // degrees against 5.9 and 7.0; its "Y", its arms run on up under their slabs, 7 and 1, none
    // so). (Cut a whole width in, more of the rows turned and the glyphs leaned more: none took
    // them so.) The share of the overlong stitches holds only where the glyph leans more: Bree
    // Serif's "W", its stems' tops run on up under its slabs, lays 5 of 7 counting the underlay
    // at 25 mm and leans less at both sizes (3 cover stitches overlong at 25 mm where 5, 4 at 10
    // mm where 7, 3.9 and 5.8 degrees against 4.7 and 6.0), the slabs' rows no longer reaching
    // down into the stems' tops.
    {
        constexpr double kEndInWidths = 0.5;
        const EmbroideryFont before = font;
        EmbroideryFont apart = withoutBuiltOnPlain(before);
        for (auto& [character, glyph] : apart.glyphs)
            glyph = withRunOnEndsApart(glyph, kEndInWidths);
        std::erase_if(apart.glyphs, [&](const auto& entry) {
            const auto& [character, glyph] = entry;
            const auto& chosen = before.glyphs.at(character);
            if (GlyphTrials::sameForm(chosen, glyph))
                return true;
            return laysMoreOverlong(trials, character, glyph, chosen);
        });
        log << stem << ": slanted stems run on down to their feet, their ends apart, in \""
            << takeHeadsApartWhereTheySewBetter(font, before, apart, trials,
                                                HeadsApartTerms{.noBarePatchMore = true,
                                                                .leanSlackDegrees = kUprightLeanSlackDegrees,
                                                                .overlongShare = kUprightOverlongShare,
                                                                .shareOnlyWhereLeaningMore = true})
            << "\"";
        // Then each glyph so taken with one column's ends moved along its outline, judged as
        // seated ends are: the leg ending along the other's side at a vertex, its rows fanned
        // from the crotch across the vertex, is seated across its stroke (Bree Serif's "v", its
        // right diagonal run on up under its slab and its foot seated, 1 cover stitch overlong
        // at 10 mm where 3 and none at 25 mm where 8).
        std::size_t mostComponents = 0;
        EmbroideryFont taken = font;
        std::erase_if(taken.glyphs, [&](const auto& entry) {
            return GlyphTrials::sameForm(entry.second, before.glyphs.at(entry.first));
        });
        for (const auto& [character, glyph] : taken.glyphs)
            mostComponents = std::max(mostComponents, glyph.components.size());
        log << ", with their ends moved along their outline in \"";
        for (std::size_t only = 0; only < mostComponents; ++only) {
            EmbroideryFont one = taken;
            for (auto& [character, glyph] : one.glyphs)
                glyph = withEndsSeated(font.glyphs.at(character), only);
            log << takeHeadsApartWhereTheySewBetter(font, font, one, trials, kSeatedTerms);
        }
        log << "\"\n";
    }
    // Then each glyph whose leg, ending on its vertex's piece, runs on through the vertex sews
    // better so, held as heads apart are, counted on their cover stitches: the foot of Lora's
    // "v", sewn from the thin leg's end across the whole foot, fanned its rows from the crotch
    // round the thick leg's end (6 cover stitches overlong at 25 mm, none so, 5 layers at 10 mm
    // where 6); Bree Serif's "K", its arm run on through the vertex beside its leg, none at 10
    // and 25 mm where 2 and 1, 6.9 and 4.8 degrees where 7.8 and 6.1. (Lora's "w", its thin
    // legs run on so, leaned less but laid as many overlong in its slab: above.)
    {
        EmbroideryFont parted = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsPartedAmongOthers(glyph, OutlineSatinConversion::runLegOnThroughVertex);
        log << stem << ": legs run on through their vertices in \""
            << takeHeadsApartWhereTheySewBetter(font, font, parted, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .coverOverlong = true})
            << "\"\n";
    }
    // Then each glyph whose bends from an arm round a bracket into a serif dropping off it,
    // parted along the line of one stroke's side, sew it better takes them so, judged as the
    // beaks are but piling no layer more at 10 or 25 mm, no stitch reading over 3 times the
    // stroke it crosses: the stroke running through the corner sews its rows square up to its
    // end, the other's start along the line, where the bend fanned its rows from the bracket to
    // the outer corner (Lora's "E" and "T", 12 stitches overlong at 25 mm each, 1 so; its "z", 4
    // so, piled 5 layers at both sizes against 4; its "Z", 1 so against 11, its rising serif run
    // through the corner, laid its last rows along the foot, 3.3 times the sliver beside them).
    {
        constexpr double kEdgeRowOver = 3.0;
        EmbroideryFont parted = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsParted(glyph, dropsOffBends);
        const EmbroideryFont before = font;
        log << stem << ": drops parted off their bends in \""
            << takeHeadsApartWhereTheySewBetter(font, before, parted, trials,
                                                HeadsApartTerms{.edgeRowOver = kEdgeRowOver, .noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
        // Then the bowls rising from the end of a bar at a sharp corner, parted so from the bar
        // on the glyphs as now chosen: the bar runs on across the bowl's end and the bowl starts
        // along the line of the bar's side, where the bend fanned its rows from the counter's
        // corner to the bar's outer corner (Lora's "e", 8 stitches overlong at 25 mm, 1 so, its
        // rows 5.5 degrees off square against 7.0). A layer more at one size is taken where it
        // piles as many fewer at the other: the bowl's first row lies along the bar's last
        // (the "e" 5 layers at 25 mm against 4, 3 at 10 mm against 5).
        EmbroideryFont bowls = font;
        for (auto& [character, glyph] : bowls.glyphs)
            glyph = withColumnsParted(glyph, [](const SatinRails& rails) {
                return OutlineSatinConversion::partDropsOffBends(rails, true);
            });
        const EmbroideryFont chosen = font;
        log << stem << ": bowls parted off their bars in \""
            << takeHeadsApartWhereTheySewBetter(font, chosen, bowls, trials,
                                                HeadsApartTerms{.edgeRowOver = kEdgeRowOver,
                                                                .noBarePatchMore = true,
                                                                .noLayersMoreOverBoth = true})
            << "\"\n";
        // Then the drops parted so with the stroke at each column's start run on through the
        // corner, where the partings whose rows run least over their strokes ran the other
        // through (Lora's "Z", its rising serif run through the corner down to the foot's
        // underside, piled 5 layers at 25 mm where the foot's last piece butted against it;
        // its foot run on to the serif's outer side, 1 stitch overlong at 25 mm against 11, 4
        // layers). The stroke run through ends with a row along the other's outer side, which
        // reads up to 3.4 times the sliver beside it there.
        constexpr double kThroughEdgeRowOver = 3.4;
        EmbroideryFont through = font;
        for (auto& [character, glyph] : through.glyphs)
            glyph = withColumnsParted(glyph, [](const SatinRails& rails) {
                return OutlineSatinConversion::partDropsOffBends(rails, false, true);
            });
        const EmbroideryFont asChosen = font;
        log << stem << ": drops parted off their bends, the first stroke run through, in \""
            << takeHeadsApartWhereTheySewBetter(font, asChosen, through, trials,
                                                HeadsApartTerms{.edgeRowOver = kThroughEdgeRowOver,
                                                                .noBarePatchMore = true,
                                                                .noMoreLayers = true})
            << "\"\n";
        // Then the drops so parted one column at a time, along the line from where the inner
        // side has turned 20 degrees off the stroke run through, then 30: the partings whose rows
        // run least over their strokes may lay the drop's last row along the arm's top, where one
        // parted from further round the bracket stands level up to it, and a letter whose one
        // corner so parted piles a layer more may sew better with its other corner alone parted
        // (Lora's "z", its top drop run through the corner and parted at 20 degrees, 8 stitches
        // overlong at 25 mm against 12, 4 layers at both sizes; its bottom corner parted too, 3,
        // piled 5 layers at 10 mm).
        auto partOneAtATime = [&](double degrees, const char* terms, const HeadsApartTerms& on) {
            for (std::size_t nth = 0; nth < 2; ++nth) {
                EmbroideryFont one = font;
                for (auto& [character, glyph] : one.glyphs)
                    glyph = withNthColumnParted(glyph, nth, [&](const SatinRails& rails) {
                        return OutlineSatinConversion::partDropsOffBends(rails, false, true, degrees);
                    });
                const EmbroideryFont was = font;
                log << stem << ": drops parted off their bends one at a time, the first stroke run through, at "
                    << degrees << " degrees" << terms << ", in \""
                    << takeHeadsApartWhereTheySewBetter(font, was, one, trials, on) << "\"\n";
            }
        };
        for (const double degrees : {20.0, 30.0})
            partOneAtATime(degrees, "",
                           HeadsApartTerms{.edgeRowOver = kEdgeRowOver, .noBarePatchMore = true, .noMoreLayers = true});
        // Then so again at 20 degrees, a layer more at one size taken where the glyph piles as
        // many fewer at the other: the drop's first row lies along the stroke's last (Noto
        // Serif's "a", its tail parted off the foot of its stem, 1 cover stitch overlong at 25 mm
        // against 3, 7.7 degrees off square against 8.9, 4 layers at 25 mm against 5, 5 at 10 mm
        // against 4).
        partOneAtATime(20.0, ", piling no more over both sizes",
                       HeadsApartTerms{.edgeRowOver = kEdgeRowOver, .noBarePatchMore = true, .noLayersMoreOverBoth = true});
    }
    // Then, in Lora and Noto Serif, each glyph whose columns ending in a ball, the ball parted
    // off across its neck, sew it better takes them so, judged as the drops are: the ball's rows
    // run across it from its tip, where one column paired its rails round the ball and on down
    // the stroke, its rows lying along the ball (Noto Serif's "f", 7 cover stitches overlong at
    // 25 mm and 1 at 10 mm, none so; its comma, 6 and 1, none so).
    if (stem == "lora" || stem == "notoserif") {
        EmbroideryFont balls = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : balls.glyphs)
            glyph = withColumnsParted(glyph, [](const SatinRails& rails) { return OutlineSatinConversion::partBallsOffEnds(rails); });
        const EmbroideryFont before = font;
        log << stem << ": balls parted off their columns' ends in \""
            << takeHeadsApartWhereTheySewBetter(font, before, balls, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
        // Then the ball sewn without underlay where that sews the glyph better, its rows laid
        // straight on the cloth, which piles a layer fewer where the ball's rows meet the
        // stroke's at the parting. Such a glyph may pile a few layers more and lean up to a
        // degree more at one size: Lora's "j", its ball so, laid none of its cover stitches
        // overlong at 10 or 25 mm where 1 and 3, with 5 layers at 25 mm against 4 and 5.2
        // degrees against 4.4 (6.6 against 6.8 at 10 mm); its "y", whose tail curls in past a
        // notch into the ball, the ball parted off from beside the notch, 3 at 25 mm where 6,
        // with 5 layers at 10 mm against 4 where the stroke before the ball fans round the notch.
        EmbroideryFont bareBalls = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : bareBalls.glyphs) {
            std::vector<SatinRails> balls;
            glyph = withColumnsParted(glyph, [&](const SatinRails& rails) {
                auto pieces = OutlineSatinConversion::partBallsOffEnds(rails);
                if (pieces.size() == 2)
                    balls.push_back(pieces[0].left.length() + pieces[0].right.length() <
                                            pieces[1].left.length() + pieces[1].right.length()
                                        ? pieces[0]
                                        : pieces[1]);
                return pieces;
            });
            for (auto& component : glyph.components)
                if (auto* satin = std::get_if<SatinObject>(&component.value);
                    satin && std::find(balls.begin(), balls.end(), satin->rails) != balls.end())
                    satin->parameters.underlay.kinds.clear();
        }
        const EmbroideryFont was = font;
        log << stem << ": balls parted off their columns' ends and sewn without underlay in \""
            << takeHeadsApartWhereTheySewBetter(font, was, bareBalls, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .leanSlackDegrees = 1.0})
            << "\"\n";
        // Then each glyph whose columns ending at a point on a ball, the tip moved one, two or
        // three of its shorter rail's points back round the ball, sew it better takes them so,
        // judged as the balls are: the ball's rows fan from the neck's inner corner round the
        // ball, where from a tip far round its side they turned to lie along it (Noto Serif's
        // opening quote, its ball cut off its stroke at the neck and turned the other way up from
        // its comma's, 8 cover stitches overlong at 25 mm, 2 with the tip moved three points;
        // its "a", the ball of its terminal so, none at 10 or 25 mm where 1 each, 8.1 degrees at
        // 25 mm against 7.7).
        const EmbroideryFont untipped = font;
        for (const std::size_t count : {1u, 2u, 3u}) {
            EmbroideryFont tipped = withoutBuiltOnPlain(untipped);
            for (auto& [character, glyph] : tipped.glyphs)
                for (auto& component : glyph.components)
                    if (auto* satin = std::get_if<SatinObject>(&component.value))
                        satin->rails = OutlineSatinConversion::ballTipSlid(satin->rails, count);
            log << stem << ": balls' tips moved " << count << " points round in \""
                << takeHeadsApartWhereTheySewBetter(font, untipped, tipped, trials,
                                                    HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
                << "\"\n";
        }
        // Then, with the tips so, each parting of a ball off its column tried in turn, the piece
        // run on from the ball fanning round the neck's inner corner, judged as the balls are:
        // the column's own rows count no pull compensation, which the sewn rows across a ball
        // wider one way than the other take past its widest circle. First where the glyph then
        // lays no cover stitch overlong at 25 mm, leaning up to 3 degrees more: the ball's rows
        // turn round it from the tip to the neck, where straight across the ball they stood
        // square to its sides (Lora's comma, its tip moved round to the ball's far side, its rows
        // across the ball 4.2 mm long on a ball 3.56 wide, 6 overlong at 25 mm and 1 at 10 mm).
        // Lora's alone: Noto Serif's "3", so parted, laid one overlong stitch fewer at 25 mm and
        // leaned its middle arm's rows along the arm.
        const EmbroideryFont unpartedBalls = font;
        auto eachBallParting = [&](const HeadsApartTerms& terms, const char* on) {
            for (std::size_t nth = 0;; ++nth) {
                bool any = false;
                EmbroideryFont parted = withoutBuiltOnPlain(unpartedBalls);
                for (auto& [character, glyph] : parted.glyphs)
                    glyph = withColumnsParted(glyph, [&](const SatinRails& rails) {
                        auto pieces = OutlineSatinConversion::partBallsOffEnds(rails, nth);
                        any = any || pieces.size() > 1;
                        return pieces;
                    });
                if (!any)
                    break;
                if (const std::string taken = takeHeadsApartWhereTheySewBetter(font, unpartedBalls, parted, trials, terms);
                    !taken.empty())
                    log << stem << ": balls parted off their columns' ends, parting " << nth << on << ", in \""
                        << taken << "\"\n";
            }
        };
        if (stem == "lora") {
            eachBallParting(HeadsApartTerms{.noBarePatchMore = true, .leanSlackDegrees = 3.0, .overlongShare = 0,
                                            .noMoreLayers = true},
                            " for none overlong");
            eachBallParting(HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true}, "");
        }
        // Then each glyph whose stems' slanted tops, parted square across the stem from the
        // corner where the slant turns down its side, sew it better takes them so, judged as the
        // balls are: the stem's rows run level up to the corner, where one column paired the
        // slant with the stem's other side and leaned its rows from the spur's join up to the
        // point (Lora's "n", 5 cover stitches overlong at 25 mm and 2 at 10, none so).
        EmbroideryFont tops = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : tops.glyphs)
            glyph = withColumnsParted(glyph, OutlineSatinConversion::partSlantedTopsOffStems);
        const EmbroideryFont unparted = font;
        log << stem << ": slanted tops parted off their stems in \""
            << takeHeadsApartWhereTheySewBetter(font, unparted, tops, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
    }
    // Then each glyph whose stems' slanted tops, parted square across the stem from the corner
    // where the slant turns down its side, their ends along slanted cuts then sewn to a point,
    // sew it better takes them so, judged as the balls are: the slab over the stem and the
    // diagonal's head beside it is sewn from its outer end across its thickness to a point on
    // the diagonal's side, where one column fanned its rows from the stem's top across the slab
    // and the head (Bree Serif's "N", 3 cover stitches overlong at 25 mm, none so, 4.0 degrees
    // off square against 5.9); the stem's rows run level up to the slant (Lora's "p", 1 and none).
    {
        EmbroideryFont tops = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : tops.glyphs)
            if (auto parted = withColumnsParted(glyph, OutlineSatinConversion::partSlantedTopsOffStems);
                !GlyphTrials::sameForm(parted, glyph))
                glyph = withEndsPointedAlongCuts(std::move(parted));
        const EmbroideryFont unparted = font;
        log << stem << ": slanted tops parted off their stems, ends along slanted cuts sewn to a point, in \""
            << takeHeadsApartWhereTheySewBetter(font, unparted, tops, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
    }
    // Then each glyph whose diagonal's end, run on over the head of a stem cut square under it
    // and parted from the head along the line of the stem's side, sews it better takes it so,
    // one such column at a time, judged as the balls are: the head's rows run level with the
    // stem's up to the serif, where one column fanned the diagonal's rows across the whole head
    // to its bracket (Lora's "M", its right diagonal joining the top of its right stem, 8 cover
    // stitches overlong at 25 mm, 3 so, 5.0 degrees off square against 5.5; its "X", where a
    // block of level rows ran across both diagonals at the crossing, 3 and none, 6.8 degrees
    // against 7.0; Barlow's "1", its flag's rows fanned from the flag's top across the head of
    // its stem, 6 at 25 mm and 3 at 10, none so, 4.7 degrees against 4.3).
    // Then so again with the diagonal's end ending along the line where the head has a flat
    // top, its rows turning to lie along the line, where sewn to a point they fanned from it:
    // a glyph laying no overlong stitch at 25 mm so may lean up to 1.5 degrees more at either
    // size (Barlow's "2", its diagonal ending along its base bar's top and the bar run on to its
    // left end, where one column fanned the diagonal's rows round the corner into the bar's
    // end: 3 cover stitches overlong at 25 mm and 2 at 10, none so, 6.1 degrees off square at
    // 25 mm against 4.8).
    // Each column so is also taken where, its cover stitches alone read, the glyph then lays
    // none overlong at 25 mm where it laid some, and no more at 10 mm (Noto Sans's "8", none at
    // 25 mm either way and 1 fewer at 10 mm so, crossed its upper bowl's rows with its waist's
    // on the left of the waist): the halves of a vertex a diagonal's end is so
    // parted across step their centre runs along them at 10 mm (Oswald's "M", its right
    // diagonal's end parted along the line of its left's outer side down through the vertex,
    // each half's rows running on from its own diagonal to the seam, where a block of level
    // rows under the crotch laid 4 cover stitches overlong at 25 mm: none so, 5.5 degrees off
    // square against 5.9, its underlay 4 steps overlong at 10 mm against 2). A glyph so may
    // pile more layers only where it stands its rows a degree squarer at both sizes: tried
    // again once the free ends' acute corners are parted (below), Oswald's "x" runs its thick
    // diagonal straight through the crossing, its rows square, the thin one's halves butting
    // against its sides, where a block of level rows crossed both (3 overlong at 10 mm and 1 at
    // 25, none so; 9.2 and 7.5 degrees against 10.5 and 9.1), piling 6 layers at 25 mm where
    // the thin halves' ends lie over the thick diagonal, against 4. (Oswald's "3", its waist's
    // tongue so parted, its rows fanning to a point, piles a layer more at both sizes for 0.1
    // degree squarer, and is left as it was.)
    // (The glyphs with an `nth` such column, that column parted.)
    auto stemHeadsPartedOff = [&](std::size_t nth, bool endAlongLine) {
        EmbroideryFont tops = withoutBuiltOnPlain(font);
        for (auto it = tops.glyphs.begin(); it != tops.glyphs.end();) {
            std::size_t seen = 0;
            it->second = withColumnsPartedAmongOthers(
                it->second, [&](const std::vector<std::optional<SatinRails>>& columns, std::size_t index, double nearMM) {
                    auto pieces = OutlineSatinConversion::partStemTopsOffDiagonals(columns, index, nearMM, endAlongLine);
                    return pieces.size() > 1 && seen++ == nth ? pieces : std::vector<SatinRails>{*columns[index]};
                });
            it = seen > nth ? std::next(it) : tops.glyphs.erase(it);
        }
        return tops;
    };
    auto takeStemHeadsApartWhereNoneOverlong = [&](EmbroideryFont tops, std::size_t nth, bool late) {
        // (Piling more layers at either size only where it stands its rows a degree squarer
        // at both.)
        constexpr double kSquarerDegrees = 1.0;
        std::erase_if(tops.glyphs, [&](const auto& entry) {
            const auto& chosen = font.glyphs.at(entry.first);
            const bool pilesNoMore =
                trials.of(entry.first, entry.second).mostLayers <= trials.of(entry.first, chosen).mostLayers &&
                trials.mostLayersAt10(entry.first, entry.second) <= trials.mostLayersAt10(entry.first, chosen);
            return !pilesNoMore && !std::ranges::all_of(std::array{10.0, 25.0}, [&](double heightMM) {
                return trials.leanDegrees(entry.first, entry.second, heightMM) <=
                       trials.leanDegrees(entry.first, chosen, heightMM) - kSquarerDegrees;
            });
        });
        const EmbroideryFont judged = font;
        log << stem << ": stems' heads parted off diagonals' ends, column " << nth + 1 << " so, none overlong at 25 mm,"
            << (late ? " again," : "") << " in \""
            << takeHeadsApartWhereTheySewBetter(font, judged, tops, trials,
                                                HeadsApartTerms{.noBarePatchMore = true,
                                                                .overlongShare = 0,
                                                                .coverOverlong = true,
                                                                .fewerAt10Enough = false})
            << "\"\n";
    };
    // (The glyphs with no such column left untried are left out: the trials end once none is.)
    for (const bool endAlongLine : {false, true})
        for (std::size_t nth = 0;; ++nth) {
            const EmbroideryFont tops = stemHeadsPartedOff(nth, endAlongLine);
            if (tops.glyphs.empty())
                break;
            const EmbroideryFont was = font;
            HeadsApartTerms terms{.noBarePatchMore = true, .noMoreLayers = true};
            if (endAlongLine) {
                terms.leanSlackDegrees = 1.5;
                terms.overlongShare = 0;
            }
            log << stem << ": stems' heads parted off diagonals' ends" << (endAlongLine ? ", ending along the line," : ",")
                << " column " << nth + 1 << " so, in \"" << takeHeadsApartWhereTheySewBetter(font, was, tops, trials, terms)
                << "\"\n";
            if (!endAlongLine)
                takeStemHeadsApartWhereNoneOverlong(stemHeadsPartedOff(nth, false), nth, false);
        }
    // Then, on the glyphs as now chosen, each whose drops parted off their bends, or whose
    // columns' ends moved along their outline, sew it far better takes them so: laying at most
    // a quarter of the overlong stitches at 25 mm and no more at 10 mm, it may lean up to a
    // degree more at either size and pile a layer more at one of them (to no more than a few). A drop parted so stands the
    // stroke's rows square up to the seam, whose last rows lean where they meet the drop's
    // (Noto Serif's "&", its arm's rising end fanned from the counter's corner, 7 cover
    // stitches overlong at 25 mm and 3 at 10 mm, none and 1 so, 6.4 degrees off square at
    // 25 mm against 5.7); a flag's end seated along its outline lays its rows across it where
    // they fanned from the crotch over the stem's top (Noto Serif's "1", 7 and 2, none so, 6
    // layers at 10 mm against 5).
    {
        constexpr double kFarFewerShare = 0.25, kLeanSlackDegrees = 1.0, kDropEdgeRowOver = 3.0;
        constexpr int kFewLayers = 6;
        const HeadsApartTerms farFewer{.noBarePatchMore = true,
                                       .leanSlackDegrees = kLeanSlackDegrees,
                                       .overlongShare = kFarFewerShare};
        // (The drops' edge rows read as those of the drops parted above.)
        HeadsApartTerms dropTerms = farFewer;
        dropTerms.edgeRowOver = kDropEdgeRowOver;
        auto pilesLayersMore = [&](const auto& entry) {
            const auto& chosen = font.glyphs.at(entry.first);
            const int layers25 = trials.of(entry.first, entry.second).mostLayers;
            const int layers10 = trials.mostLayersAt10(entry.first, entry.second);
            const int was25 = trials.of(entry.first, chosen).mostLayers, was10 = trials.mostLayersAt10(entry.first, chosen);
            return layers25 + layers10 > was25 + was10 + 1 || std::max(layers25, layers10) > std::max({was25, was10, kFewLayers});
        };
        EmbroideryFont parted = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsParted(glyph, dropsOffBends);
        std::erase_if(parted.glyphs, pilesLayersMore);
        const EmbroideryFont before = font;
        log << stem << ": drops parted off their bends, for far fewer overlong, in \""
            << takeHeadsApartWhereTheySewBetter(font, before, parted, trials, dropTerms);
        // (Seated as the ends moved along their outline above are, on the same glyphs.)
        EmbroideryFont seated = font;
        std::erase_if(seated.glyphs,
                      [&](const auto& entry) { return keepsFormUnseated(trials, entry.first, entry.second); });
        for (auto& [character, glyph] : seated.glyphs)
            glyph = withEndsSeated(glyph);
        std::erase_if(seated.glyphs, pilesLayersMore);
        HeadsApartTerms seatedTerms = farFewer;
        seatedTerms.toOutline = true;
        const EmbroideryFont chosen = font;
        log << "\", ends moved along their outline, for far fewer overlong, in \""
            << takeHeadsApartWhereTheySewBetter(font, chosen, seated, trials, seatedTerms);
        // Then each column seated alone, in turn, on the glyph as taken, its overlong stitches
        // counted among its cover rows only: a spur's triangle seated so lays its rows level
        // from the seam to the stem's side, where they ran along the stem from the seam to the
        // tip, but its underlay's one long stitch at 10 mm outweighed that (Lora's "q", 4 cover
        // stitches overlong at 25 mm, none so).
        HeadsApartTerms aloneTerms = seatedTerms;
        aloneTerms.coverOverlong = true;
        std::size_t mostComponents = 0;
        for (const auto& [character, glyph] : font.glyphs)
            mostComponents = std::max(mostComponents, glyph.components.size());
        for (std::size_t only = 0; only < mostComponents; ++only) {
            EmbroideryFont one = font;
            std::erase_if(one.glyphs,
                          [&](const auto& entry) { return keepsFormUnseated(trials, entry.first, entry.second); });
            for (auto& [character, glyph] : one.glyphs)
                glyph = withEndsSeated(glyph, only);
            std::erase_if(one.glyphs, pilesLayersMore);
            const EmbroideryFont was = font;
            log << takeHeadsApartWhereTheySewBetter(font, was, one, trials, aloneTerms);
        }
        log << "\"\n";
        // Then each drop parted so alone, in turn, on the glyphs as now chosen, laying at most
        // half the overlong stitches at 25 mm: a letter whose other corners were parted
        // otherwise keeps their few overlong rows, which a quarter of its own leaves no room
        // for (Lora's "z", its foot's rising serif run down through the bracket to the
        // baseline, its rows level, the foot's rows square up to the seam where they fanned
        // from the bracket to the outer corner: 4 stitches overlong at 25 mm against 9, its
        // cover rows 3 against 8, 5 layers at 25 mm against 4).
        constexpr double kHalfShare = 0.5;
        HeadsApartTerms dropAloneTerms = dropTerms;
        dropAloneTerms.overlongShare = kHalfShare;
        log << stem << ": drops parted off their bends one at a time, for far fewer overlong, in \"";
        for (std::size_t nth = 0; nth < 2; ++nth) {
            EmbroideryFont one = withoutBuiltOnPlain(font);
            for (auto& [character, glyph] : one.glyphs)
                glyph = withNthColumnParted(glyph, nth, dropsOffBends);
            std::erase_if(one.glyphs, pilesLayersMore);
            const EmbroideryFont was = font;
            log << takeHeadsApartWhereTheySewBetter(font, was, one, trials, dropAloneTerms);
        }
        log << "\"\n";
    }
    // Then, in Bree Serif, each letter whose cedilla, sewn apart from its letter, sews it better
    // takes it so, judged as the drops parted off bends are, leaving no bare patch more inside it
    // and piling no more layers at 10 or 25 mm: the letter sewn as its plain letter as chosen and
    // the cedilla converted as the font is, then
    // with its columns cut where their rows lean, once and twice, each as converted and then with
    // its columns paired from where they butt against the letter. Bree Serif's "ç", its bowl
    // run round the neck's top and its terminal split at its tip, fanned its rows across the
    // terminal and ran its neck's rows diagonally from the outer corner where it turns into the
    // hook up to the bowl (14 cover stitches overlong at 25 mm and 2 at 10 mm, 9.6 and 9.1
    // degrees off square); sewn as its "c", the neck paired from the bowl's foot, none so, 5.0
    // and 6.1 degrees, 4 layers at both sizes against 5. Noto Sans's "Ç", its neck paired from
    // corner to corner, ran its rows diagonally along it (7 overlong at 25 mm and 1 at 10 mm, 7.7
    // degrees off square at 25 mm); sewn as its "C", the neck paired from the foot, none so, 5.8
    // degrees. A letter so rebuilt may lean and pile as its plain letter does: Bree Serif's "Ç",
    // its neck's rows run diagonally so, 7 overlong at 25 mm and 3 at 10 mm; sewn as its "C",
    // none, 6.4 degrees and 5 layers at 25 mm as its "C" (6.1 degrees) where 5.0 and 4. A letter
    // laying at most a third of the overlong stitches at 25 mm and none more at 10 mm may pile
    // one layer more at 10 mm: Oswald's "Ç" ran its bowl's foot on down into the neck, its rows
    // there 3.7 mm long across a foot 2.8 mm thick (7 overlong at 25 mm); its cedilla apart and
    // its bowl's columns cut where their rows lean, 2 (5.5 degrees where 5.8), piling 5 layers at
    // 10 mm against 4 where the neck meets its hook. (Not tried in Lora: its "ç" so piled 10
    // layers at 5 mm against 8.)
    if (stem != "lora") {
        const OutlineFont face = OutlineFont::open(source);
        TrueTypeConversion::Options cedillaOptions = asCatalogFontsAreConverted(options);
        constexpr double kSeamMM = 0.05, kLayerMoreShare = 1.0 / 3;
        auto asConverted = [](std::vector<std::optional<SatinRails>>&, const std::vector<Polyline>&) {};
        auto fromSeam = [](std::vector<std::optional<SatinRails>>& columns, const std::vector<Polyline>& letter) {
            for (auto& column : columns)
                if (column)
                    column = OutlineSatinConversion::pairedFromSeam(*column, letter, kSeamMM);
        };
        log << stem << ": cedillas sewn apart from their letters in \"";
        for (const auto& [lean, twice] : {std::pair{false, false}, {true, false}, {true, true}}) {
            TrueTypeConversion::Options with = cedillaOptions;
            with.outline.cutColumnsWhereRowsLean = lean;
            with.outline.cutColumnsTwiceWhereRowsLean = twice;
            for (const bool paired : {false, true}) {
                EmbroideryFont apart;
                for (const auto& [character, glyph] : font.glyphs)
                    if (kCedillaed.find(character) != std::string::npos) {
                        auto rebuilt = paired ? withCedillaApart(font, character, glyph, face, with, fromSeam)
                                              : withCedillaApart(font, character, glyph, face, with, asConverted);
                        if (rebuilt)
                            apart.glyphs.emplace(character, std::move(*rebuilt));
                    }
                const EmbroideryFont before = font;
                log << takeHeadsApartWhereTheySewBetter(
                    font, before, apart, trials,
                    HeadsApartTerms{.noBarePatchMore = true,
                                    .noMoreLayers = true,
                                    .layerMoreAt10WhereShareAt25 = kLayerMoreShare,
                                    .asItsPlainLetter = true});
            }
        }
        log << "\"\n";
    }
    // Then each glyph whose free ends cut level but slanted across their strokes, their acute
    // corners parted off square across the stroke from the obtuse corner, sews better so, judged
    // as the balls are: the stroke's rows stand square up to the corner, and the triangle beyond
    // turns its rows only from there to its last along the end by the tip, where the end's rows
    // turned over a stroke width to lie along the whole end, longer than the stroke is wide
    // (Noto Sans's "X", its feet on the baseline, 5 cover stitches overlong at 25 mm, none so;
    // its "Y", its arms' tops on the cap line, 3, none so). The triangle's last row is as wide as
    // lettering sews a satin at 25 mm, then, for the glyphs not so taken, 0.6 of the end: at 10
    // mm a narrower one, widened about its centre line, stood up past a lowercase letter's top
    // (Noto Sans's "v" 0.6 mm, refused so; Oswald's "x", its ends parted with the longer last
    // row, 1 overlong at 25 mm where 3). (Tried on each glyph as chosen: its crossings run
    // straight through and its vertices parted as they are.)
    for (const double lastRowShare : {0.0, 0.6}) {
        EmbroideryFont parted = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsPartedAmongOthers(
                glyph, [&](const std::vector<std::optional<SatinRails>>& columns, std::size_t index, double nearMM) {
                    return OutlineSatinConversion::partAcuteCornersOffFreeEnds(columns, index, nearMM, lastRowShare);
                });
        const EmbroideryFont before = font;
        log << stem << ": acute corners parted off free ends, the last row " << lastRowShare << " of the end, in \""
            << takeHeadsApartWhereTheySewBetter(font, before, parted, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
    }
    // Then the stems' heads parted off diagonals' ends again, on the glyphs as now chosen, taken
    // where none is then overlong at 25 mm (as above).
    for (std::size_t nth = 0;; ++nth) {
        EmbroideryFont tops = stemHeadsPartedOff(nth, false);
        if (tops.glyphs.empty())
            break;
        takeStemHeadsApartWhereNoneOverlong(std::move(tops), nth, true);
    }
    // Then each glyph whose stems, parted square across them from the sharp inner corner where
    // they turn into a bend, sew it better takes them so, judged as the balls are: the stem's
    // rows run level down to the corner, where one column shared its rails out over the corner,
    // its outer rail the longer, and leaned the stem's last rows across it (Bree Serif's "G",
    // its stem run on into its bowl's foot).
    {
        EmbroideryFont parted = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : parted.glyphs)
            glyph = withColumnsParted(glyph, OutlineSatinConversion::partStemsAtInnerCorners);
        const EmbroideryFont before = font;
        log << stem << ": stems parted at their inner corners in \""
            << takeHeadsApartWhereTheySewBetter(font, before, parted, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
    }
    // Then each glyph whose columns' ends, sewn from a point at one corner of a square end, sewn
    // from both its corners sew it better takes them so, judged as the balls are: the first row
    // lies along the end and the rest run level, where from the corner they fanned across the
    // end (Bree Serif's "R", the top of its stem beside the serif and the bowl).
    {
        EmbroideryFont squared = withoutBuiltOnPlain(font);
        for (auto& [character, glyph] : squared.glyphs)
            for (auto& component : glyph.components)
                if (auto* satin = std::get_if<SatinObject>(&component.value))
                    satin->rails = OutlineSatinConversion::endsSquaredOffCorners(satin->rails);
        const EmbroideryFont before = font;
        log << stem << ": ends squared off their corners in \""
            << takeHeadsApartWhereTheySewBetter(font, before, squared, trials,
                                                HeadsApartTerms{.noBarePatchMore = true, .noMoreLayers = true})
            << "\"\n";
    }
    log << stem << ": accented letters sewn as their plain letters in \""
        << sewAccentedLettersAsTheirPlainLetters(font, source, options) << "\"\n";
    // Last, each accented letter whose accent's columns, their ends seated along their outline
    // where their longest row comes out at most nine tenths as long, sew it better takes them so,
    // judged as the plain letters' seated ends are, but that it may lean up to a fifth of a
    // degree more at one size: a circumflex's leg, its foot cut level across it and its rails
    // split at the foot's middle, turned its rows from level there, 35 degrees off square, to
    // square at the apex; seated, they stand square from the foot's corner up (Barlow's "Ê", 5
    // stitches overlong at 25 mm, 1 so, 5.1 degrees to 4.5; its "Î", 4 to none, 5.5 degrees to
    // 4.3 at 25 mm and 8.2 to 8.3 at 10 mm, piling 5 layers there against 6).
    {
        constexpr double kAccentShorterShare = 0.9, kAccentLeanSlackDegrees = 0.2;
        HeadsApartTerms accentTerms = kSeatedTerms;
        accentTerms.leanSlackDegrees = kAccentLeanSlackDegrees;
        // (Which letters are drawn on which: the same before and after the trials below, which
        // change no glyph's outline.)
        const auto drawn = accentedLettersDrawnOnPlain(font, source, options);
        EmbroideryFont seated;
        for (const auto& [character, on] : drawn)
            seated.glyphs.emplace(character, withAccentEndsSeated(font.glyphs.at(character), on, kAccentShorterShare));
        const EmbroideryFont chosen = font;
        log << stem << ": accents' ends moved along their outline in \""
            << takeHeadsApartWhereTheySewBetter(font, chosen, seated, trials, accentTerms) << "\"\n";
        // Then, on the same terms, each whose accent's wedges, ended by parallel edges slanted
        // to them, sewn square between their ends sew it better takes them so, on the letter as
        // chosen: Oswald's grave accents, squared where their stroke runs straight, were cut
        // into an end piece longer than the rest, whose rails met in a point on its level top
        // and whose rows fanned from there to the far side, 1 or 2 overlong at 25 mm. Then each
        // whose wedges, so sewn with the foot's sliver level with the foot and the top's on
        // square (`wedgeFeetLevel`), sew it better still takes them so: the slivers sewn across
        // their narrowest, widened at a small size, stood their rows on end past the foot
        // ("È", "ò" and "ó" 2.7 mm from their letter at 25 mm); level, the foot stays where it
        // is drawn (3.3 mm, none overlong at 25 mm where 1).
        TrueTypeConversion::Options wedgeOptions = asCatalogFontsAreConverted(options);
        wedgeOptions.outline.squareSlantedEnds = true;
        wedgeOptions.outline.wedgesBetweenParallelEnds = true;
        wedgeOptions.preserveKerning = false;
        wedgeOptions.characters.clear();
        for (const auto& [character, on] : drawn)
            wedgeOptions.characters += character;
        // (Only the letters whose wedges change them have anything to choose.)
        TrueTypeConversion::Options unwedgedOptions = wedgeOptions;
        unwedgedOptions.outline.wedgesBetweenParallelEnds = false;
        const EmbroideryFont unwedged = wedgeOptions.characters.empty()
                                            ? EmbroideryFont{}
                                            : TrueTypeConversion::convertFile(source, unwedgedOptions).font;
        for (const bool feetLevel : {false, true}) {
            wedgeOptions.outline.wedgeFeetLevel = feetLevel;
            EmbroideryFont wedged;
            if (!wedgeOptions.characters.empty())
                for (const auto& [character, glyph] : TrueTypeConversion::convertFile(source, wedgeOptions).font.glyphs) {
                    if (GlyphTrials::sameForm(glyph, unwedged.glyphs.at(character)))
                        continue;
                    const DrawnOnPlainLetter& on = drawn.at(character);
                    const EmbroideryFont::Glyph& as = font.glyphs.at(character);
                    std::vector<EmbroideryFont::Component> letter;
                    for (const auto& component : as.components)
                        if (on.drawnAs[regionOf(component, on.accentedRegions)])
                            letter.push_back(component);
                    wedged.glyphs.emplace(character,
                                          composedOverLetter(glyph, character, on, letter, as.widenedBetweenLines));
                }
            // (The slivers beyond the cuts sew the wedge's foot out to its corner, where the rows
            // fanning from its end stopped short of it: an accent so sewn may come nearer its
            // letter only while it stands as clear as the catalog's accents do, 0.45 mm at 10 mm
            // and 2.9 at 25, with a tenth of a millimetre to spare. Oswald's "è" and "ò" came to
            // 2.7 mm.)
            constexpr double kLeastGapAt10MM = 0.55, kLeastGapAt25MM = 3.0;
            std::erase_if(wedged.glyphs, [&](const auto& entry) {
                const GlyphReach mine = trials.reach(entry.first, entry.second),
                                 theirs = trials.reach(entry.first, font.glyphs.at(entry.first));
                return (mine.at10.gapMM < theirs.at10.gapMM && mine.at10.gapMM < kLeastGapAt10MM) ||
                       (mine.at25.gapMM < theirs.at25.gapMM && mine.at25.gapMM < kLeastGapAt25MM);
            });
            const EmbroideryFont seatedFont = font;
            log << stem << ": accents' wedges sewn square between their ends" << (feetLevel ? ", their feet level," : "")
                << " in \"" << takeHeadsApartWhereTheySewBetter(font, seatedFont, wedged, trials, accentTerms) << "\"\n";
        }
    }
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
    // The fonts are independent: each is converted on a thread of its own once a slot for glyph
    // work is free, and what each chose is printed in the catalog's order once all are written.
    std::vector<std::ostringstream> logs(stems.size());
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < stems.size(); ++i)
        threads.emplace_back([&, i] {
            GlyphWorkSlots::shared().take();
            try {
                regenerateFont(stems[i], std::filesystem::path(sources) / (stems[i] + ".woff"), options, logs[i]);
            } catch (const std::exception& error) {
                ADD_FAILURE() << stems[i] << ": " << error.what();
            }
            GlyphWorkSlots::shared().give();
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
