/*
 * Checks two edits offered after a resize: a new cover spacing for an object, and another underlay
 * for satins whose width has moved into a different band. The spacing function returns a changed
 * copy, or nothing for objects without such a spacing. Underlay suggestions come from comparing
 * the design before and after the resize, and carry enough of that state to be refused if the
 * design changes before they are applied.
 */
#include <gtest/gtest.h>

#include "Engine/Editing/CoverSpacing.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::numberedID;
using K = UnderlayKind;

// Both rails are 20 mm long and lie the given width apart. With the reversed option the right rail
// runs against the left one, while the shape stays the same.
SatinObject satinOfWidth(std::uint64_t n, double width, std::set<UnderlayKind> kinds, bool reversed = false)
{
    SatinObject satin;
    satin.base = ObjectBase(numberedID(n), "Satin", 0, Provenance::authored, true, false);
    satin.rails.left = Polyline{{{0, 0}, {20, 0}}, false};
    satin.rails.right = reversed ? Polyline{{{20, width}, {0, width}}, false} : Polyline{{{0, width}, {20, width}}, false};
    satin.parameters.underlay.kinds = std::move(kinds);
    return satin;
}

TEST(CoverSpacing, WhichObjectsTakeASpacing)
{
    SatinObject satin = satinOfWidth(1, 3, {});
    satin.parameters.density = 0.4;
    satin.parameters.endDensity = 0.8;
    // The end density keeps its ratio to the start: 0.4 to 0.3 is a factor of 0.75, which takes
    // 0.8 to 0.6.
    auto spaced = withCoverSpacing(satin, 0.3);
    ASSERT_TRUE(spaced);
    EXPECT_DOUBLE_EQ(spaced->as<SatinObject>()->parameters.density, 0.3);
    EXPECT_DOUBLE_EQ(*spaced->as<SatinObject>()->parameters.endDensity, 0.6);

    FillObject fill;
    EXPECT_EQ(withCoverSpacing(fill, 0.5)->as<FillObject>()->parameters.spacing, 0.5);
    // Three fills that must be left alone: one made of cross-stitch cells, one with a photo
    // coverage field and one whose spacing follows tone.
    FillObject cross;
    cross.parameters.crossStitchCellSizeMM = 2;
    FillObject photo;
    photo.coverage = PhotoCoverageField{};
    FillObject toned;
    toned.base.toneSpacing = true;
    LetteringObject lettering;
    EXPECT_EQ(withCoverSpacing(lettering, 0.5)->as<LetteringObject>()->parameters.coverRowSpacingMM, 0.5);
    // An empty result, rather than an unchanged copy, lets the caller tell that the spacing does
    // not apply.
    for (const DesignObject& none : {DesignObject(cross), DesignObject(photo), DesignObject(toned),
                                     test::makeRun(1), DesignObject(MotifObject()), DesignObject(FootprintObject()),
                                     DesignObject(AppliqueObject()), DesignObject(ImportedStitchObject())})
        EXPECT_EQ(withCoverSpacing(none, 0.5), std::nullopt) << static_cast<int>(none.kind());
}

TEST(SatinUnderlayGuide, BandsRulesAndTexts)
{
    using B = SatinUnderlayGuide::Band;
    // A limit belongs to the band above it. A width that is not a number falls into the medium
    // band, for which the guide suggests no change to a center run below.
    EXPECT_EQ(SatinUnderlayGuide::band(1.999), B::narrow);
    EXPECT_EQ(SatinUnderlayGuide::band(2.0), B::medium);
    EXPECT_EQ(SatinUnderlayGuide::band(3.999), B::medium);
    EXPECT_EQ(SatinUnderlayGuide::band(4.0), B::wide);
    EXPECT_EQ(SatinUnderlayGuide::band(std::nan("")), B::medium);
    // There is nothing to suggest for a satin without underlay, for one that already follows the
    // rule, or for one that includes tatami.
    EXPECT_EQ(SatinUnderlayGuide::suggestion({}, 1), std::nullopt);
    EXPECT_EQ(SatinUnderlayGuide::suggestion({K::centerRun}, 1), std::nullopt);
    EXPECT_EQ(SatinUnderlayGuide::suggestion({K::edgeRun, K::zigzag}, 1), (std::set<K>{K::centerRun}));
    EXPECT_EQ(SatinUnderlayGuide::suggestion({K::centerRun}, 4.5), (std::set<K>{K::edgeRun, K::zigzag}));
    EXPECT_EQ(SatinUnderlayGuide::suggestion({K::centerRun, K::tatami}, 4.5), std::nullopt);
    EXPECT_EQ(SatinUnderlayGuide::suggestion({K::centerRun}, 3), std::nullopt);
    EXPECT_EQ(SatinUnderlayGuide::describe({}), "none");
    // The set sorts its members, so the text does not depend on the order in which they are given.
    EXPECT_EQ(SatinUnderlayGuide::describe({K::tatami, K::centerRun, K::edgeRun, K::zigzag}),
              "center run + edge run + zigzag + tatami");
}

TEST(SatinUnderlayGuide, MedianWidth)
{
    EXPECT_DOUBLE_EQ(*medianWidthMM(satinOfWidth(1, 3, {})), 3.0);
    // Pairing the rails point by point would measure from (0,0) to (20,3), about 20.2 mm. The
    // opposite direction has to be recognised to get 3.
    EXPECT_DOUBLE_EQ(*medianWidthMM(satinOfWidth(1, 3, {}, true)), 3.0);
    SatinObject flat = satinOfWidth(1, 3, {});
    // A rail of one point has no length, so no width can be measured.
    flat.rails.right.points.resize(1);
    EXPECT_EQ(medianWidthMM(flat), std::nullopt);
}

TEST(UnderlaySuggestions, ProposeAndApply)
{
    Design earlier;
    // Five satins before and after the resize. The first goes from wide to narrow and the second
    // from narrow to wide, so both get a suggestion. The third stays in the medium band, the
    // fourth has no underlay and the fifth includes tatami.
    earlier.objects = {satinOfWidth(1, 5, {K::edgeRun, K::zigzag}), satinOfWidth(2, 1.5, {K::centerRun}),
                       satinOfWidth(3, 2.5, {K::centerRun}), satinOfWidth(4, 5, {}),
                       satinOfWidth(5, 1.5, {K::centerRun, K::tatami})};
    Design now;
    now.objects = {satinOfWidth(1, 1.5, {K::edgeRun, K::zigzag}), satinOfWidth(2, 4.5, {K::centerRun}),
                   satinOfWidth(3, 3.5, {K::centerRun}), satinOfWidth(4, 1, {}),
                   satinOfWidth(5, 4.5, {K::centerRun, K::tatami})};
    std::set<Uuid> all;
    for (int i = 1; i <= 5; ++i)
        all.insert(numberedID(i));
    auto suggestions = underlaySuggestions(now, earlier, all);
    ASSERT_EQ(suggestions.size(), 2u);
    EXPECT_EQ(suggestions[0].suggested, (std::set<K>{K::centerRun}));
    EXPECT_EQ(suggestions[0].message(),
              "Satin is now about 1.5 mm wide (was 5.0 mm). A rule of thumb for that width is center run underlay "
              "instead of edge run + zigzag; it is not a machine limit, so sew a test.");
    EXPECT_EQ(suggestions[1].suggested, (std::set<K>{K::edgeRun, K::zigzag}));
    // Satins outside the given ids are not considered, and the third alone gives nothing.
    EXPECT_TRUE(underlaySuggestions(now, earlier, {numberedID(3)}).empty());

    Design applied = now;
    applyUnderlaySuggestions(applied, suggestions);
    EXPECT_EQ(applied.objects[0].as<SatinObject>()->parameters.underlay.kinds, (std::set<K>{K::centerRun}));

    // Stale: the second satin was locked meanwhile; nothing changes, also not the first.
    Design locked = now;
    locked.objects[1].modifyBase([](ObjectBase& b) { b.locked = true; });
    const Design before = locked;
    try {
        applyUnderlaySuggestions(locked, suggestions);
        FAIL();
    } catch (const UnderlaySuggestionError& e) {
        EXPECT_EQ(e.errorDescription(),
                  "Satin changed after the suggestion was made. Resize again to get a current suggestion.");
    }
    EXPECT_EQ(locked, before);
    Design resized = now;
    // A width of 1.4 is still narrow and would lead to the same underlay, but the suggestion was
    // made for 1.5 and counts as out of date.
    resized.objects[0] = satinOfWidth(1, 1.4, {K::edgeRun, K::zigzag});
    EXPECT_THROW(applyUnderlaySuggestions(resized, suggestions), UnderlaySuggestionError);
    Design removed = now;
    // A satin that no longer exists is refused in the same way, not passed over.
    removed.objects.erase(removed.objects.begin());
    EXPECT_THROW(applyUnderlaySuggestions(removed, suggestions), UnderlaySuggestionError);
}

} // namespace
} // namespace qm
