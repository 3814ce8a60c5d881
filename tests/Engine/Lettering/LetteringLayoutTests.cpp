#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <optional>

#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/ObjectTransformError.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "tests/Engine/Lettering/LetteringTestSupport.h"

namespace qm {
namespace {

using namespace letteringtest;

// The first point of a laid-out run.
FPoint firstPoint(const DesignObject& object)
{
    return object.as<RunObject>()->path.points.front();
}

void expectNear(const FPoint& actual, const FPoint& expected, double tolerance = 1e-9)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
}

TEST(LetteringLayout, StraightLinesSpacingAndDerivedFields)
{
    const auto font = tinyFont();
    auto object = lettering("AB\r\nA", font, 20); // scale 2
    const auto laidOut = LetteringLayout::objects(object, false);
    ASSERT_EQ(laidOut.size(), 3u);
    expectNear(firstPoint(laidOut[0]), {2, 0});
    expectNear(firstPoint(laidOut[1]), {12 + 2, 0});
    // Second line 1.3 × height below the first.
    expectNear(firstPoint(laidOut[2]), {2, 26});

    EXPECT_EQ(laidOut[0].base().name, "A · 1");
    EXPECT_EQ(laidOut[1].base().name, "B · 2");
    EXPECT_EQ(laidOut[2].base().name, "A · 3");
    // Ids differ from the lettering id only in byte 8, exclusive-or'ed with n + 1.
    for (std::size_t n = 0; n < laidOut.size(); ++n) {
        Uuid expected = object.base.id;
        expected.bytes[8] ^= std::uint8_t(n + 1);
        EXPECT_EQ(laidOut[n].id(), expected);
    }
    EXPECT_EQ(LetteringLayout::objects(object, false), laidOut);

    EXPECT_FALSE(laidOut[0].base().jumpBefore.has_value());
    EXPECT_EQ(laidOut[1].base().jumpBefore, true);
    const auto covered = LetteringLayout::objects(object, true);
    EXPECT_FALSE(covered[1].base().jumpBefore.has_value());

    const auto& trail = *laidOut[0].base().decisionTrail;
    ASSERT_EQ(trail.size(), 1u);
    EXPECT_EQ(trail[0].title, "Placed glyph");
    EXPECT_EQ(trail[0].detail, "Tiny (tiny), character ‘A’. Layout uses supplied geometry. Authored stitch settings "
                               "remain except for recorded letter type, cover spacing or width-based underlay "
                               "overrides.");
}

TEST(LetteringLayout, LineBreaksAlignmentAndLetterSpacing)
{
    const auto font = tinyFont();
    EXPECT_EQ(LetteringLayout::objects(lettering("A\r\nB", font), false),
              LetteringLayout::objects(lettering("A\nB", font), false));
    EXPECT_TRUE(LetteringLayout::objects(lettering("\n\n", font), false).empty());

    auto centred = lettering("AB", font);
    centred.parameters.alignment = TextAlignment::center;
    expectNear(firstPoint(LetteringLayout::objects(centred, false)[0]), {-6 + 1, 0});
    centred.parameters.alignment = TextAlignment::right;
    expectNear(firstPoint(LetteringLayout::objects(centred, false)[0]), {-12 + 1, 0});

    // letterSpacing −1: the gap pulls each letter back by the height.
    auto tight = lettering("AB", font);
    tight.parameters.letterSpacing = -1;
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(tight, false); }),
              "Spacing and kerning reverse glyph order. Increase letter spacing.");
    tight.text = "II"; // advance 10 = height: same position passes
    const auto same = LetteringLayout::objects(tight, false);
    expectNear(firstPoint(same[0]), firstPoint(same[1]));

    auto kerned = lettering("AB", font);
    kerned.embeddedFont->kerning = {{"A", "B", -2}};
    expectNear(firstPoint(LetteringLayout::objects(kerned, false)[1]), {4 + 1, 0});
}

TEST(LetteringLayout, Refusals)
{
    const auto font = tinyFont();
    struct Case {
        const char* name;
        std::function<void(LetteringObject&)> change;
        std::string expected;
    };
    const std::string limits = "Use 1–512 characters, finite height/spacing and line spacing from 0.5 to 5.";
    const std::vector<Case> cases = {
        {"no font", [](LetteringObject& o) { o.embeddedFont.reset(); }, "This lettering needs its embedded embroidery font."},
        {"other id", [](LetteringObject& o) { o.fontID = "other"; }, "This lettering needs its embedded embroidery font."},
        {"blank licence", [](LetteringObject& o) { o.embeddedFont->license = ""; }, "Invalid font metadata, size or glyph budget."},
        {"empty text", [](LetteringObject& o) { o.text = ""; }, limits},
        {"513 characters", [](LetteringObject& o) { o.text = std::string(513, 'A'); }, limits},
        {"height 0.09", [](LetteringObject& o) { o.parameters.heightMM = 0.09; }, limits},
        {"height 500.1", [](LetteringObject& o) { o.parameters.heightMM = 500.1; }, limits},
        {"spacing 5.1", [](LetteringObject& o) { o.parameters.letterSpacing = 5.1; }, limits},
        {"line spacing 0.4", [](LetteringObject& o) { o.parameters.lineSpacing = 0.4; }, limits},
        {"origin nan", [](LetteringObject& o) { o.parameters.origin = FPoint{kNaN, 0}; }, limits},
        {"cover spacing", [](LetteringObject& o) { o.parameters.coverRowSpacingMM = 2.1; },
         "Choose a lettering cover row spacing from 0.2 to 2 mm, or restore font spacing."},
        {"compensation", [](LetteringObject& o) { o.parameters.satinWidthCompensationPercent = -1; },
         "Use satin width compensation from 0 to 100 percent, or restore Font Settings."},
        {"33 lines", [](LetteringObject& o) { o.text = std::string(32, '\n'); }, "Use at most 32 text lines."},
        {"32 lines", [](LetteringObject& o) { o.text = std::string(31, '\n'); }, ""},
        {"arc two lines", [](LetteringObject& o) {
             o.text = "A\nB";
             o.parameters.baseline = Baseline::arc(100);
         }, "Arc and circle baselines support one line."},
        {"missing space", [](LetteringObject& o) { o.text = "A B"; }, "Font has no glyph for ‘ ’."},
        {"override text changed", [](LetteringObject& o) {
             o.parameters.letterOverrides = LetteringOverrides{"B", {}};
         }, "Text changed or letter overrides repeat. Clear and reapply the letter choices."},
    };
    for (const auto& c : cases) {
        auto object = lettering("AB", font);
        c.change(object);
        EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }), c.expected) << c.name;
    }
    auto singular = lettering("AB", font);
    singular.transform = AffineTransformMM{0, 0, 0, 0, 0, 0};
    EXPECT_THROW(LetteringLayout::objects(singular, false), ObjectTransformError);
}

// A font that passed validation once is known again without being validated: changed
// afterwards, in the lettering laid out or in a copy that shares its font, it is validated
// again, and the font it was copied from still lays out.
TEST(LetteringLayout, FontChangedAfterLayoutIsValidatedAgain)
{
    auto object = lettering("AB", tinyFont());
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }), "");
    auto copy = object;
    copy.embeddedFont->license = "";
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(copy, false); }), "Invalid font metadata, size or glyph budget.");
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }), "");
    object.embeddedFont->glyphs["A"].advance = -1;
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }),
              "Invalid glyph key, advance or component count.");
}

TEST(LetteringLayout, ArcAndCirclePlacement)
{
    const auto font = tinyFont();
    // Arc: the origin is the top of a circle of radius r centred at (0, r).
    auto arc = lettering("I", font, 10);
    arc.parameters.baseline = Baseline::arc(10);
    arc.text = "III"; // width 30 ≤ π·10
    auto laidOut = LetteringLayout::objects(arc, false);
    expectNear(firstPoint(laidOut[0]), {0, 0});
    const double theta = 1.0;
    expectNear(firstPoint(laidOut[1]), {10 * std::sin(theta), 10 * (1 - std::cos(theta))});
    arc.text = "IIII"; // width 40 > π·10
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(arc, false); }),
              "Arc radius must be at least the text height and text must fit within a semicircle.");
    arc.text = "I";
    for (double radius : {9.99, 10000.1, kNaN})
        EXPECT_EQ(failureText([&] {
                      arc.parameters.baseline = Baseline::arc(radius);
                      LetteringLayout::objects(arc, false);
                  }),
                  "Arc radius must be at least the text height and text must fit within a semicircle.")
            << radius;
    arc.parameters.baseline = Baseline::arc(10000);
    EXPECT_NO_THROW(LetteringLayout::objects(arc, false));

    // Exactly a semicircle: width π·r passes (scale chosen so the width is exactly π·r).
    auto exact = lettering("I", font, 10);
    exact.embeddedFont->glyphs["I"].advance = std::numbers::pi * 10;
    exact.parameters.baseline = Baseline::arc(10);
    EXPECT_NO_THROW(LetteringLayout::objects(exact, false));

    // Clockwise circle: the first letter stands upright at the top, r above the centre.
    auto circle = lettering("A", font, 10);
    circle.parameters.origin = FPoint{50, 50};
    circle.parameters.baseline = Baseline::circle(20, true);
    auto up = LetteringLayout::objects(circle, false)[0].as<RunObject>()->path.points;
    expectNear(up[0], {51, 30});
    expectNear(up[1], {51, 20});
    // Counter-clockwise: the same place, turned half a turn.
    circle.parameters.baseline = Baseline::circle(20, false);
    auto down = LetteringLayout::objects(circle, false)[0].as<RunObject>()->path.points;
    expectNear(down[0], {49, 30});
    expectNear(down[1], {49, 40});
    circle.text = std::string(13, 'I'); // 130 > 2π·20
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(circle, false); }),
              "Circle radius must be at least the text height and text must fit one circumference.");
}

TEST(LetteringLayout, TransformAndForcedSettings)
{
    auto font = tinyFont();
    SatinObject satin(ObjectBase(Uuid::random(), "s", 0, Provenance::authored, true, false),
                      SatinRails({{{0, 0}, {0, -10}}, false}, {{{2, 0}, {2, -10}}, false}), SatinParameters());
    font.glyphs["S"] = EmbroideryFont::Glyph(6, {satin});
    auto object = lettering("AS", font);
    const auto plain = LetteringLayout::objects(object, false);
    object.transform = AffineTransformMM{1, 0, 0, 1, 10, 0};
    object.parameters.satinWidthCompensationPercent = 30;
    const auto moved = LetteringLayout::objects(object, false);
    ASSERT_EQ(moved.size(), 2u);
    expectNear(firstPoint(moved[0]), {firstPoint(plain[0]).x + 10, firstPoint(plain[0]).y});
    EXPECT_EQ(moved[0].id(), plain[0].id());
    EXPECT_EQ(moved[0].base().name, plain[0].base().name);
    EXPECT_EQ(moved[0].as<RunObject>()->parameters, plain[0].as<RunObject>()->parameters);
    const auto& satinParameters = moved[1].as<SatinObject>()->parameters;
    EXPECT_EQ(satinParameters.pullCompensation, 0);
    EXPECT_EQ(satinParameters.pullCompensationPercent, 30);
}

// Lettering is laid out again after every edit: a glyph, size or setting changed since the
// last layout is laid out as it now is, even where the font is changed in place under the
// same name and only a later point of a piece moves; a font made invalid is refused again.
TEST(LetteringLayout, LaysOutWhatChangedSinceTheLastLayout)
{
    auto font = tinyFont();
    SatinObject satin(ObjectBase(Uuid::random(), "s", 0, Provenance::authored, true, false),
                      SatinRails({{{0, 0}, {0, -10}}, false}, {{{2, 0}, {2, -10}}, false}), SatinParameters());
    font.glyphs["S"] = EmbroideryFont::Glyph(6, {satin});
    auto object = lettering("AS", font);
    auto lastOfA = [](const std::vector<DesignObject>& laidOut) {
        return laidOut.at(0).as<RunObject>()->path.points.back();
    };
    auto satinOf = [](const std::vector<DesignObject>& laidOut) { return *laidOut.at(1).as<SatinObject>(); };
    const auto before = LetteringLayout::objects(object, false);
    expectNear(lastOfA(before), {1, -10});
    EXPECT_EQ(LetteringLayout::objects(object, false), before);

    std::get<RunObject>(object.embeddedFont->glyphs["A"].components[0].value).path.points[1] = {2, -10};
    expectNear(lastOfA(LetteringLayout::objects(object, false)), {2, -10});

    std::get<SatinObject>(object.embeddedFont->glyphs["S"].components[0].value).parameters.density = 0.55;
    EXPECT_EQ(satinOf(LetteringLayout::objects(object, false)).parameters.density, 0.55);

    object.parameters.coverRowSpacingMM = 0.7;
    EXPECT_EQ(satinOf(LetteringLayout::objects(object, false)).parameters.density, 0.7);
    object.parameters.coverRowSpacingMM.reset();
    object.parameters.satinWidthCompensationPercent = 30;
    EXPECT_EQ(satinOf(LetteringLayout::objects(object, false)).parameters.pullCompensationPercent, 30);

    object.parameters.heightMM = 20;
    expectNear(lastOfA(LetteringLayout::objects(object, false)), {4, -20});

    object.embeddedFont->glyphs["A"].advance = -1;
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }),
              "Invalid glyph key, advance or component count.");

    // A letter of two pieces laid out again after a point between their ends moved: its
    // pieces sew as they now are, not in the order kept for the letter before the move.
    auto bentFont = tinyFont();
    bentFont.glyphs["W"] = EmbroideryFont::Glyph(
        6, {runComponent({{{0, 0}, {0, -10}}, false}), runComponent({{{0, -10}, {1, -5}, {4, 0}}, false})});
    auto bent = lettering("W", bentFont);
    auto bend = [](const std::vector<DesignObject>& laidOut) {
        for (const auto& piece : laidOut)
            if (const auto& points = piece.as<RunObject>()->path.points; points.size() == 3)
                return points[1];
        return FPoint{kNaN, kNaN};
    };
    expectNear(bend(LetteringLayout::objects(bent, false)), {1, -5});
    std::get<RunObject>(bent.embeddedFont->glyphs["W"].components[1].value).path.points[1] = {3, -4};
    expectNear(bend(LetteringLayout::objects(bent, false)), {3, -4});
}

// The glyphs laid out lately stay prepared however many others pass through the prepared
// pieces kept once those are at their bound: the letter being edited is not prepared again
// when a few hundred other sizes have been laid out meanwhile, while one not laid out since is.
// (A glyph's preparation checks for cancellation once for each of its pieces: the checks a
// layout makes count the glyphs it prepares.)
TEST(LetteringLayout, KeepsTheGlyphsLaidOutLatelyPreparedOnceManyOthersPassThrough)
{
    auto font = tinyFont();
    // (An advance of its own keeps it clear of other tests' glyphs.)
    font.glyphs["K"] = EmbroideryFont::Glyph(7.125, {runComponent({{{0, 0}, {0, -10}}, false}),
                                                     runComponent({{{0, -5}, {4, -10}}, false}),
                                                     runComponent({{{1, -6}, {4, 0}}, false})});
    auto checks = [](const LetteringObject& object) {
        const CancellationProbe probe;
        LetteringLayout::objects(object, false);
        return probe.checks();
    };
    const auto edited = lettering("K", font, 10.125), left = lettering("K", font, 10.25);
    const std::int64_t prepared = checks(edited), kept = checks(edited);
    ASSERT_EQ(prepared, kept + 3);
    ASSERT_EQ(checks(left), prepared);
    // Others, each at a size of its own, pass through: more than the bound of 1024.
    for (int i = 0; i < 1100; ++i) {
        checks(lettering("B", font, 5 + i / 1024.0));
        if (i % 50 == 49) {
            EXPECT_EQ(checks(edited), kept) << "after " << i + 1 << " others";
        }
    }
    EXPECT_EQ(checks(left), prepared);
}

TEST(LetteringLayout, OverridesAddTheirDecision)
{
    auto font = tinyFont();
    auto object = lettering("AB", font);
    object.parameters.letterOverrides = LetteringOverrides{"AB", {{1, LetteringOverrides::Style::satin, 2.25}}};
    const auto laidOut = LetteringLayout::objects(object, false);
    ASSERT_EQ(laidOut.size(), 2u);
    EXPECT_NE(laidOut[1].as<SatinObject>(), nullptr);
    const auto& trail = *laidOut[1].base().decisionTrail;
    ASSERT_EQ(trail.size(), 2u);
    EXPECT_EQ(trail[1].title, "Letter override");
    EXPECT_EQ(trail[1].detail, "Character position 2: satin, run-source stroke width 2.25 mm before Arrange "
                               "transforms. Supplied vector geometry only.");

    object.parameters.letterOverrides = LetteringOverrides{"AB", {{0, LetteringOverrides::Style::fill, 0.05}}};
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }),
              "Choose a nonblank character and a stroke width from 0.1 to 100 mm.");
    object.parameters.letterOverrides = LetteringOverrides{
        "AB", {{0, LetteringOverrides::Style::fill, 1}, {0, LetteringOverrides::Style::satin, 1}}};
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }),
              "Text changed or letter overrides repeat. Clear and reapply the letter choices.");
}

TEST(LetteringLayout, ComponentLimit)
{
    auto font = tinyFont();
    font.glyphs["A"].components.assign(64, runComponent({{{0, 0}, {0, -10}}, false}));
    auto object = lettering(std::string(32, 'A'), font);
    EXPECT_EQ(LetteringLayout::objects(object, false).size(), 2048u);
    object.text += "B";
    EXPECT_EQ(failureText([&] { LetteringLayout::objects(object, false); }), "Lettering exceeds 2,048 components.");
}

TEST(LetteringLayout, BoundsOfTheLaidOutObjects)
{
    const auto bounds = LetteringLayout::bounds(lettering("AB", tinyFont(), 20));
    ASSERT_TRUE(bounds);
    EXPECT_EQ(*bounds, (FBounds{2, -20, 18, 0}));
    EXPECT_FALSE(LetteringLayout::bounds(lettering("A C", tinyFont())));
}

TEST(LetteringLayout, RightToLeftScriptsAreRefusedNotReversed)
{
    struct Case {
        std::string text;
        std::string message; // empty: laid out
    } const cases[] = {
        {"\u05E9\u05DC\u05D5\u05DD", "‘\u05E9’ belongs to a right-to-left script, which lettering does not lay out. Use "
                                         "left-to-right text."},
        {"AB \u0645\u0631", "‘\u0645’ belongs to a right-to-left script, which lettering does not lay out. Use "
                              "left-to-right text."},
        {"AIB", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureText([&] { LetteringLayout::objects(lettering(c.text, tinyFont(), 10), false); }), c.message)
            << c.text;
}

// Lowercase letters are spaced so that the white between them reads as the white between two
// "n". A thin tip of the n's foot, sewn as a run where the conversion cut its stem and not at
// all where it did not, moves none of them: the n is measured on its columns.
TEST(LetteringLayout, LowercaseSpacingIsFittedToTheColumnsOfTheN)
{
    auto stem = [](double x, double top) {
        return SatinObject(ObjectBase(Uuid::random(), "stem", 0, Provenance::authored, true, false),
                           SatinRails({{{x, 0}, {x, top}}, false}, {{{x + 1.2, 0}, {x + 1.2, top}}, false}),
                           SatinParameters());
    };
    auto font = [&](bool footTip) {
        std::vector<EmbroideryFont::Component> n = {stem(1, -5), stem(5, -5)};
        // The tip runs 1.4 mm beyond the right stem, 0.6 mm short of the next n.
        if (footTip)
            n.emplace_back(runComponent({{{6.2, -0.2}, {7.6, -0.2}}, false}));
        std::map<std::string, EmbroideryFont::Glyph> glyphs;
        glyphs["n"] = EmbroideryFont::Glyph(7.2, n);
        glyphs["l"] = EmbroideryFont::Glyph(3.2, {stem(1, -10)});
        return EmbroideryFont("stems", "Stems", "Test font licence.", 10, std::move(glyphs), {});
    };
    auto secondLetterAt = [](const EmbroideryFont& f, const std::string& text) {
        const auto laidOut = LetteringLayout::objects(lettering(text, f, 10), false);
        return laidOut.back().as<SatinObject>()->rails.left.points.front().x;
    };
    // Two l stand as two n's stems do, 2 mm apart, as the font sets them.
    EXPECT_NEAR(secondLetterAt(font(false), "ll"), 3.2 + 1, 1e-6);
    EXPECT_NEAR(secondLetterAt(font(true), "ll"), 3.2 + 1, 1e-6);
}

// A letter's columns unite into its outline whichever way each is wound: a bar crossing a stem
// with its rails the other way round leaves no counter where they overlap (a user's font may
// be so drawn), so the layout keeps no column off one and the stem is laid out as it is
// beside a bar wound alike.
TEST(LetteringLayout, ColumnsWoundOppositeWaysUniteWithoutAFalseCounter)
{
    auto column = [](Polyline left, Polyline right) {
        return SatinObject(ObjectBase(Uuid::random(), "column", 0, Provenance::authored, true, false),
                           SatinRails(std::move(left), std::move(right)), SatinParameters());
    };
    const Polyline upper{{{0, -4}, {6, -4}}, false}, lower{{{0, -5.2}, {6, -5.2}}, false};
    struct Case {
        const char* name;
        bool barUpperRailLeft;
    };
    const Case cases[] = {{"bar's upper rail left", true}, {"bar's upper rail right", false}};
    std::optional<SatinRails> stemBefore;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = tinyFont();
        // A stem 1.2 mm wide with a bar crossing it, both overlapping in a 1.2 mm square.
        font.glyphs["t"] = EmbroideryFont::Glyph(
            7, {column({{{2, 0}, {2, -10}}, false}, {{{3.2, 0}, {3.2, -10}}, false}),
                c.barUpperRailLeft ? column(upper, lower) : column(lower, upper)});
        const auto laidOut = LetteringLayout::objects(lettering("t", font), false);
        const auto united = LetteringLayout::unitedOutline(laidOut);
        ASSERT_EQ(united.size(), 1u);
        EXPECT_TRUE(united[0].holes.empty());
        const auto stem = std::find_if(laidOut.begin(), laidOut.end(), [](const DesignObject& o) {
            const auto* satin = o.as<SatinObject>();
            return satin && satin->rails.left.points.front().x == satin->rails.left.points.back().x;
        });
        ASSERT_NE(stem, laidOut.end());
        if (stemBefore) {
            EXPECT_EQ(stem->as<SatinObject>()->rails, *stemBefore);
        }
        stemBefore = stem->as<SatinObject>()->rails;
    }
}

} // namespace
} // namespace qm
