/*
 * Checks the list of monogram styles and the step that turns a source design, a style, initials, a
 * font and a height into letters, a frame and a combined design. The first tests pin names, ids
 * and catalogue order; the later ones build a MonogramPreparation and inspect its new objects, its
 * preview paths, its colours and the merged result. Most go through prepare(), which fixes the
 * font and the use, and measure with boundsOf(). The last tests pass the merged design to
 * generateSequence() and expect a sequence without validation issues.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Lettering/BuiltInFonts.h"
#include "Engine/Lettering/BundledAssetCatalog.h"
#include "Engine/Lettering/LetteringGeometry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Lettering/Monogram.h"
#include "Engine/Lettering/MonogramPreparation.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/Engine/Generation/StitchPng.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;
using Monogram::Arrangement;
using Monogram::Frame;
using Monogram::Initials;
using Monogram::Style;
using Monogram::Use;

// Initials are given in the order first, middle, last, partner's first. All four are filled so
// that one value serves every arrangement; arrangements ignore the ones they do not show.
const Initials kABCD{"A", "B", "C", "D"};

// Union of the objects' bounds, or nothing when no object has any. Lettering is measured as laid
// out and appliqué by its outline, each replacing the general geometry bounds, so heights compare
// with the finished size asked for.
std::optional<FBounds> boundsOf(const std::vector<DesignObject>& objects)
{
    std::optional<FBounds> out;
    for (const auto& object : objects) {
        auto b = objectGeometryBounds(object);
        if (const auto* lettering = object.as<LetteringObject>())
            b = LetteringLayout::bounds(*lettering);
        if (const auto* applique = object.as<AppliqueObject>())
            b = applique->outline.bounds();
        // An object without bounds is passed over rather than counted as a point, which would
        // stretch the union.
        if (!b)
            continue;
        // The first bounds seed the union. Starting from zeros instead would pull the origin into
        // it and spoil the checks on monograms placed away from there.
        if (!out)
            out = b;
        out->minX = std::min(out->minX, b->minX);
        out->minY = std::min(out->minY, b->minY);
        out->maxX = std::max(out->maxX, b->maxX);
        out->maxY = std::max(out->maxY, b->maxY);
    }
    return out;
}

// The height argument decides the finished size: callers pass 50 or 400 while the use stays at
// towel, whose own height is the default of 80 mm.
MonogramPreparation prepare(const Design& source, Style style, const Initials& initials = kABCD,
                            double heightMM = 80)
{
    return MonogramPreparation(source, style, initials, BuiltInFonts::satinSans(), Use::towel, heightMM);
}

TEST(Monogram, NamesSummariesAndHeights)
{
    std::vector<std::string> names;
    std::vector<std::string> summaries;
    for (auto a : Monogram::allArrangements()) {
        names.emplace_back(Monogram::name(a));
        summaries.emplace_back(Monogram::summary(a));
    }
    // The lists are compared whole, so the order in which arrangements are enumerated is pinned
    // along with their wording. The same holds for frames and uses below.
    EXPECT_EQ(names, (std::vector<std::string>{"Traditional", "Block", "Stacked", "Single initial", "Couple"}));
    EXPECT_EQ(summaries, (std::vector<std::string>{
                             "First, LAST, middle — the surname initial larger in the centre.",
                             "First, middle, last in order, all the same size.",
                             "Large surname initial with first and middle stacked beside it.",
                             "The surname initial alone.",
                             "Both first initials either side of the larger shared surname initial.",
                         }));
    names.clear();
    for (auto f : Monogram::allFrames())
        names.emplace_back(Monogram::name(f));
    EXPECT_EQ(names, (std::vector<std::string>{"No frame", "Circle", "Double circle", "Oval", "Diamond", "Square",
                                               "Scalloped circle"}));
    names.clear();
    std::vector<double> heights;
    for (auto u : Monogram::allUses()) {
        names.emplace_back(Monogram::name(u));
        heights.push_back(Monogram::heightMM(u));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"Towel (80 mm)", "Baby clothing (50 mm)", "Cap front (45 mm)"}));
    EXPECT_EQ(heights, (std::vector<double>{80.0, 50.0, 45.0}));
}

TEST(Monogram, StyleIdsAndNames)
{
    struct Case {
        Style style;
        const char* id;
        const char* name;
    };
    // An id joins the arrangement and the frame with a hyphen and adds "-applique" where it
    // applies. Names are worded separately: the id part "doubleCircle" reads "double circle", and
    // "scallop" reads "scalloped circle".
    const Case cases[] = {
        {{Arrangement::traditional, Frame::none, false}, "traditional-none", "Traditional · no frame"},
        {{Arrangement::couple, Frame::square, true}, "couple-square-applique", "Couple · square appliqué"},
        {{Arrangement::single, Frame::doubleCircle, false}, "single-doubleCircle", "Single initial · double circle"},
        {{Arrangement::stacked, Frame::scallop, false}, "stacked-scallop", "Stacked · scalloped circle"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.style.id(), c.id);
        EXPECT_EQ(c.style.name(), c.name);
    }
}

TEST(Monogram, CatalogueHoldsElevenStylesPerArrangementInOrder)
{
    const auto& styles = Monogram::catalogue();
    // Five arrangements times eleven styles: the seven frame choices, no frame included, plus
    // appliqué versions of circle, oval, diamond and square. The size is asserted because the
    // lines below index into the list.
    ASSERT_EQ(styles.size(), 55u);
    std::set<std::string> ids;
    for (const auto& s : styles)
        ids.insert(s.id());
    // A set drops duplicates, so 55 entries left means that no two styles share an id.
    EXPECT_EQ(ids.size(), 55u);
    std::vector<std::string> traditional;
    for (std::size_t i = 0; i < 11; ++i)
        traditional.push_back(styles[i].id());
    EXPECT_EQ(traditional,
              (std::vector<std::string>{"traditional-none", "traditional-circle", "traditional-doubleCircle",
                                        "traditional-oval", "traditional-diamond", "traditional-square",
                                        "traditional-scallop", "traditional-circle-applique",
                                        "traditional-oval-applique", "traditional-diamond-applique",
                                        "traditional-square-applique"}));
    // Styles are grouped by arrangement in blocks of eleven, so integer division finds the group:
    // index 10 gives 0, index 11 gives 1 and the last, 54, gives 4.
    for (std::size_t i = 0; i < styles.size(); ++i)
        EXPECT_EQ(styles[i].arrangement, Monogram::allArrangements()[i / 11]);
    EXPECT_EQ(styles[11].id(), "block-none");
    EXPECT_EQ(styles.back().id(), "couple-square-applique");
}

TEST(MonogramPreparation, Refusals)
{
    const Design empty;
    const Style traditional{Arrangement::traditional, Frame::circle, false};
    const Style single{Arrangement::single, Frame::none, false};
    const Style couple{Arrangement::couple, Frame::none, false};
    auto noLicence = tinyFont();
    noLicence.license = "";
    // The only stroke of this "A" runs level from (0, 0) to (5, 0). The glyph exists and has
    // width, but no height from which a scale to the wanted size could be worked out.
    auto flat = tinyFont();
    flat.glyphs["A"] = EmbroideryFont::Glyph(6, {runComponent({{{0, 0}, {5, 0}}, false})});

    struct Case {
        const char* what;
        std::function<void()> body;
        const char* message;
    };
    // Each case breaks a rule and expects its exact message. NaN is listed apart from the limits
    // because every ordering comparison with it is false, so a test for "below 10 or above 400"
    // alone would let it through. "ß" is one letter as typed but becomes "SS" in upper case, and
    // "q" is reported as ‘Q’, so both checks work on the upper-cased text. The single arrangement
    // needs just the last initial, which is why the others may be absent there.
    const Case cases[] = {
        {"too low", [&] { prepare(empty, traditional, kABCD, 5); }, "Choose a monogram height from 10 to 400 mm."},
        {"too high", [&] { prepare(empty, traditional, kABCD, 400.5); },
         "Choose a monogram height from 10 to 400 mm."},
        {"not a number", [&] { prepare(empty, traditional, kABCD, std::nan("")); },
         "Choose a monogram height from 10 to 400 mm."},
        {"two letters", [&] { prepare(empty, traditional, {"ab", "B", "C", {}}); },
         "Enter one letter for the first initial."},
        {"sharp s upper-cases to two letters", [&] { prepare(empty, traditional, {"A", "ß", "C", {}}); },
         "Enter one letter for the middle initial."},
        {"blank last", [&] { prepare(empty, single, {"A", "B", " \t", {}}); },
         "Enter one letter for the last initial."},
        {"absent partner", [&] { prepare(empty, couple, {"A", {}, "C", {}}); },
         "Enter one letter for the partner's first initial."},
        {"first is checked before last", [&] { prepare(empty, traditional, {"", "B", "", {}}); },
         "Enter one letter for the first initial."},
        {"missing glyph",
         [&] { MonogramPreparation(empty, single, {{}, {}, "q", {}}, tinyFont(), Use::cap, 45); },
         "The font has no glyph for ‘Q’."},
        {"flat glyph", [&] { MonogramPreparation(empty, single, {{}, {}, "A", {}}, flat, Use::cap, 45); },
         "The font's glyphs have no height."},
        {"invalid font", [&] { MonogramPreparation(empty, single, {{}, {}, "A", {}}, noLicence, Use::cap, 45); },
         "Invalid font metadata, size or glyph budget."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureText(c.body, "no failure"), c.message);
    }
}

TEST(MonogramPreparation, InitialsAreTrimmedAndUpperCased)
{
    // White space is stripped from both ends, line breaks included, before the initial is counted
    // and upper-cased; otherwise "  j\n" would be refused as more than one letter.
    const auto p = prepare(Design(), {Arrangement::single, Frame::none, false}, {{}, {}, "  j\n", {}}, 50);
    ASSERT_FALSE(p.objects.empty());
    const auto* letter = p.objects[0].as<LetteringObject>();
    ASSERT_NE(letter, nullptr);
    EXPECT_EQ(letter->text, "J");
}

TEST(MonogramPreparation, PaletteSeedingAndFrameColour)
{
    const Style circle{Arrangement::single, Frame::circle, false};
    const ColorStop red{RGB{200, 0, 0}, std::string("Red"), std::nullopt};
    const ColorStop green{RGB{0, 200, 0}, std::string("Green"), std::nullopt};
    struct Case {
        std::vector<ColorStop> palette;
        std::vector<ColorStop> expected;
        std::int64_t frameColor;
    };
    // An empty palette is seeded with navy and gold; a palette with colours is kept as it is. The
    // frame takes the second colour where there is one, and with a single colour it shares index 0
    // with the letters, since index 1 would point past the end.
    const Case cases[] = {
        {{},
         {ColorStop{RGB{0x1E, 0x3A, 0x8A}, std::string("Navy"), std::nullopt},
          ColorStop{RGB{0xB0, 0x8D, 0x57}, std::string("Gold"), std::nullopt}},
         1},
        {{red}, {red}, 0},
        {{red, green}, {red, green}, 1},
    };
    for (const auto& c : cases) {
        Design source;
        source.colors = c.palette;
        const auto p = prepare(source, circle, kABCD, 50);
        EXPECT_EQ(p.colors, c.expected);
        EXPECT_EQ(p.result.colors, c.expected);
        ASSERT_GE(p.objects.size(), 2u);
        EXPECT_EQ(p.objects.front().base().colorIndex, 0);
        // A stitched frame comes after the letters, so the last object is the frame and the first
        // is a letter.
        EXPECT_EQ(p.objects.back().base().name, "Monogram frame");
        EXPECT_EQ(p.objects.back().base().colorIndex, c.frameColor);
    }
}

TEST(MonogramPreparation, ResultKeepsTheSourceFirstAndSitsBelowTheVisibleContent)
{
    Design source;
    source.colors = {ColorStop{RGB{1, 2, 3}}};
    // The visible run spans y from -10 to 25, and y grows downwards, so 25 is the lower edge under
    // which the monogram has to go. Its middle lies at x = -5, off the origin, which lets the
    // centring check below tell the two apart.
    source.objects.emplace_back(runComponent({{{-40, -10}, {30, 25}}, false}));
    auto hidden = runComponent({{{0, 0}, {0, 300}}, false});
    // Hidden content must not push the monogram down: if this run counted, the top would land near
    // 308 instead of 33.
    hidden.base.visible = false;
    source.objects.emplace_back(hidden);

    const auto p = prepare(source, {Arrangement::traditional, Frame::oval, false}, kABCD, 80);
    EXPECT_EQ(p.source, source);
    // The merged design holds the source objects first, unchanged and in order, followed by the
    // new ones, so existing object indices stay valid.
    ASSERT_EQ(p.result.objects.size(), source.objects.size() + p.objects.size());
    for (std::size_t i = 0; i < source.objects.size(); ++i)
        EXPECT_EQ(p.result.objects[i], source.objects[i]);
    for (std::size_t i = 0; i < p.objects.size(); ++i)
        EXPECT_EQ(p.result.objects[source.objects.size() + i], p.objects[i]);

    const auto b = boundsOf(p.objects);
    ASSERT_TRUE(b);
    // The monogram starts 8 mm below the visible content and is centred on x = 0, not on the
    // content. The oval is 1.3 times as wide as it is high, hence 104 for a height of 80.
    EXPECT_NEAR(b->minY, 25 + 8, 1e-6);
    EXPECT_NEAR(b->minX + b->maxX, 0, 1e-6);
    EXPECT_NEAR(b->height(), 80, 1e-6);
    EXPECT_NEAR(b->width(), 104, 1e-6);
}

TEST(MonogramPreparation, ArrangementsPlaceAndSizeTheLetters)
{
    // Bounds of the lettering object of each letter.
    auto letterBounds = [](const MonogramPreparation& p, const std::string& letter) {
        std::vector<DesignObject> mine;
        for (const auto& o : p.objects)
            if (const auto* lettering = o.as<LetteringObject>(); lettering && lettering->text == letter)
                mine.push_back(o);
        // Each initial has to be a lettering object of its own; the letters used in one monogram
        // differ, so the text identifies it.
        EXPECT_EQ(mine.size(), 1u) << letter;
        return *boundsOf(mine);
    };
    const Design empty;
    {
        // The initials are J first, M middle and S last, but the surname goes in the centre, so
        // the order from left to right is J, S, M.
        const auto p = prepare(empty, {Arrangement::traditional, Frame::none, false}, {"J", "M", "S", {}}, 60);
        const auto j = letterBounds(p, "J"), s = letterBounds(p, "S"), m = letterBounds(p, "M");
        EXPECT_LT(j.maxX, s.minX);
        EXPECT_LT(s.maxX, m.minX);
        EXPECT_NEAR(s.height(), 60, 0.5);
        EXPECT_LT(m.height(), 0.7 * s.height());
        // Side letters centred on the large one (within 0.05 mm: the narrowest satin lettering
        // sews is the same at every size, so a letter's bounds do not scale exactly).
        EXPECT_NEAR((m.minY + m.maxY) / 2, (s.minY + s.maxY) / 2, 0.05);
        const auto whole = *boundsOf(p.objects);
        // With nothing in the source to sit below, the monogram is centred on the origin both
        // ways.
        EXPECT_NEAR(whole.minX + whole.maxX, 0, 1e-6);
        EXPECT_NEAR(whole.minY + whole.maxY, 0, 1e-6);
    }
    {
        // S stands at the left with J above M beside it. The stack fills the large letter's
        // height: the top of J meets the top of S, and the foot of M meets its foot.
        const auto p = prepare(empty, {Arrangement::stacked, Frame::none, false}, {"J", "M", "S", {}}, 60);
        const auto j = letterBounds(p, "J"), s = letterBounds(p, "S"), m = letterBounds(p, "M");
        EXPECT_LT(s.maxX, j.minX);
        EXPECT_LT(s.maxX, m.minX);
        EXPECT_LT(j.maxY, m.minY);
        EXPECT_NEAR(j.minY, s.minY, 0.01);
        EXPECT_NEAR(m.maxY, s.maxY, 0.01);
    }
    {
        const auto p = prepare(empty, {Arrangement::block, Frame::none, false}, {"H", "I", "L", {}}, 30);
        const auto h = letterBounds(p, "H"), i = letterBounds(p, "I"), l = letterBounds(p, "L");
        // Same size on one baseline: the stems of H and I start and end together.
        EXPECT_NEAR(h.minY, i.minY, 0.01);
        EXPECT_NEAR(h.maxY, i.maxY, 0.01);
        EXPECT_LT(h.maxX, i.minX);
        EXPECT_LT(i.maxX, l.minX);
    }
}

TEST(MonogramPreparation, FramesEncloseTheLettersAtTheFinishedHeight)
{
    for (const auto frame : Monogram::allFrames()) {
        if (frame == Frame::none)
            continue;
        // Both ways of making a frame are tried for every shape, which includes pairs such as a
        // double circle in appliqué that the catalogue list above does not offer.
        for (const bool applique : {false, true}) {
            SCOPED_TRACE((Style{Arrangement::couple, frame, applique}.id()));
            const auto p = prepare(Design(), {Arrangement::couple, frame, applique}, kABCD, 50);
            std::vector<DesignObject> frames, letters;
            for (const auto& o : p.objects)
                (o.base().name == "Monogram frame" ? frames : letters).push_back(o);
            ASSERT_FALSE(frames.empty());
            // Appliqué comes first so that the letters are sewn on top of its fabric; a stitched
            // frame leaves a letter in front.
            EXPECT_EQ(p.objects.front().kind() == DesignObject::Kind::applique, applique);
            const auto f = *boundsOf(frames);
            const auto l = *boundsOf(letters);
            // The height asked for is that of the frame, not of the letters, which must keep more
            // than 2 mm clear of it on all four sides.
            EXPECT_NEAR(f.height(), 50, 1e-6);
            EXPECT_GT(l.minX, f.minX + 2);
            EXPECT_LT(l.maxX, f.maxX - 2);
            EXPECT_GT(l.minY, f.minY + 2);
            EXPECT_LT(l.maxY, f.maxY - 2);

            std::size_t framePaths = 0;
            for (const auto& path : p.paths) {
                EXPECT_GE(path.path.points.size(), 2u);
                framePaths += path.isFrame ? 1 : 0;
            }
            // A double circle contributes two frame paths, the other shapes one.
            EXPECT_EQ(framePaths, frame == Frame::doubleCircle ? 2u : 1u);
            // Paths follow the sewing order. A stitched frame ends the list. In appliqué the frame
            // leads, moving the first letter to index 1, and the list ends with a letter unless a
            // double circle still has a ring to draw.
            EXPECT_EQ(p.paths.back().isFrame, !applique || frame == Frame::doubleCircle);
            EXPECT_FALSE(p.paths[applique ? 1 : 0].isFrame);
        }
    }
}

TEST(MonogramPreparation, SmallestAndLargestHeightsSew)
{
    // The smallest letters come with a double circle or a diamond at 10 mm; the largest with no frame at 400 mm.
    struct Case {
        Style style;
        double heightMM;
    };
    const Case cases[] = {
        {{Arrangement::stacked, Frame::doubleCircle, false}, 10},
        {{Arrangement::couple, Frame::diamond, true}, 10},
        {{Arrangement::block, Frame::none, false}, 400},
        {{Arrangement::single, Frame::none, false}, 400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style.id());
        const auto p = prepare(Design(), c.style, kABCD, c.heightMM);
        const auto b = *boundsOf(p.objects);
        // The tolerance grows with the size: 0.1 mm at a height of 10 and 4 mm at 400.
        EXPECT_NEAR(b.height(), c.heightMM, 0.01 * c.heightMM);
        EXPECT_TRUE(generateSequence(p.result, GenerationContext::defaultContext()).validationIssues().empty());
    }
}

TEST(MonogramPreparation, EveryCatalogueStyleSewsWithTheBuiltInFonts)
{
    // Two fonts times 55 styles make 110 monograms, each generated in full; the trace names the
    // font and the style of a failing one.
    for (const auto* font : {&BuiltInFonts::satinSans(), &BuiltInFonts::runSans()}) {
        for (const auto& style : Monogram::catalogue()) {
            SCOPED_TRACE(font->id + " " + style.id());
            const MonogramPreparation p(Design(), style, kABCD, *font, Use::baby, 50);
            ASSERT_FALSE(p.objects.empty());
            ASSERT_FALSE(p.paths.empty());
            const auto sequence = generateSequence(p.result, GenerationContext::defaultContext());
            EXPECT_FALSE(sequence.blocks.empty());
            EXPECT_TRUE(sequence.validationIssues().empty());
            // The font is compared by address, which relies on satinSans() returning the same
            // object at each call. Renders are limited to a few styles that between them show each
            // arrangement and most frame shapes.
            if (font == &BuiltInFonts::satinSans() &&
                (style.id() == "traditional-circle" || style.id() == "stacked-square" ||
                 style.id() == "couple-diamond-applique" || style.id() == "block-scallop" ||
                 style.id() == "single-doubleCircle" || style.id() == "traditional-oval-applique"))
                test::writeRenderIfRequested("monogram-" + style.id(), sequence, {1200, 12, true, true});
        }
    }
}

TEST(MonogramPreparation, CatalogFontsMakeMonograms)
{
    // This has to come before fonts(), because the resource folder is looked up once per process
    // and the catalog fonts are loaded from it.
    useRepositoryResources();
    const auto& fonts = BundledAssetCatalog::fonts();
    ASSERT_EQ(fonts.size(), 6u);
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.id);
        // Lower-case initials are used on purpose: they also show that the glyphs are looked up
        // after upper-casing.
        const MonogramPreparation p(Design(), {Arrangement::traditional, Frame::circle, false}, {"e", "m", "w", {}},
                                    font, Use::baby, 50);
        const auto sequence = generateSequence(p.result, GenerationContext::defaultContext());
        EXPECT_TRUE(sequence.validationIssues().empty());
        test::writeRenderIfRequested("monogram-" + font.id, sequence, {1200, 12, true, true});
    }
    // This monogram is built just for its picture; nothing is asserted about it, though an
    // exception while preparing or generating it would still fail the test.
    const MonogramPreparation run(Design(), {Arrangement::couple, Frame::scallop, false}, kABCD,
                                  BuiltInFonts::runSans(), Use::cap, 45);
    test::writeRenderIfRequested("monogram-run-sans-couple-scallop",
                                 generateSequence(run.result, GenerationContext::defaultContext()),
                                 {1200, 12, true, true});
}

} // namespace
} // namespace qm
