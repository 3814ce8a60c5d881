/*
 * Checks the tilt projection, the render option presets and the viewport fitting against worked
 * numbers. The projection is tested both ways: a point is projected, compared with a
 * hand-calculable result and then unprojected back to its start. Unprojecting can yield no point,
 * so results are tested before they are dereferenced. Viewport tests feed bounds in tenths of a
 * millimetre and read back a scale in pixels per millimetre plus a pixel offset.
 */
#include <gtest/gtest.h>

#include "Render/Scene/RenderOptions.h"
#include "Render/Scene/StitchScene.h"

namespace qm {
namespace {

TEST(TiltProjection, ClampsAndFlat)
{
    // Angles are clamped to 0 to 75 degrees, so 90 becomes 75 and -5 becomes 0.
    EXPECT_EQ(TiltProjection(90).degrees, 75.0f);
    EXPECT_EQ(TiltProjection(-5).degrees, 0.0f);
    TiltProjection flat = TiltProjection::flat();
    EXPECT_TRUE(flat.isFlat());
    EXPECT_EQ(flat.focal, 2.4f);
    EXPECT_EQ(flat.matrix(), Matrix4::identity());
    EXPECT_EQ(flat.project({0.3f, -0.7f}), (Float2{0.3f, -0.7f}));
    EXPECT_EQ(flat.unproject({0.3f, -0.7f}), (Float2{0.3f, -0.7f}));
    // The pixel forms convert to normalised coordinates and back, so rounding calls for a
    // tolerance where the plain forms above compare exactly.
    auto px = flat.projectPixels({12.5f, 40}, 200, 100);
    EXPECT_NEAR(px.x, 12.5f, 1e-4);
    EXPECT_NEAR(px.y, 40.0f, 1e-4);
    auto back = flat.unprojectPixels({12.5f, 40}, 200, 100);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, 12.5f, 1e-4);
    EXPECT_NEAR(back->y, 40.0f, 1e-4);
}

struct TiltCase {
    float degrees;
    Float2 in;
    Float2 out;
};

class TiltValues : public ::testing::TestWithParam<TiltCase> {};

TEST_P(TiltValues, Projects)
{
    const auto& c = GetParam();
    TiltProjection t(c.degrees, 2.4f);
    auto p = t.project(c.in);
    EXPECT_NEAR(p.x, c.out.x, 1e-5);
    EXPECT_NEAR(p.y, c.out.y, 1e-5);
    auto back = t.unproject(p);
    ASSERT_TRUE(back);
    EXPECT_NEAR(back->x, c.in.x, 1e-5);
    EXPECT_NEAR(back->y, c.in.y, 1e-5);
}

// The expected values follow from dividing by w = 1 + y·sin(angle)/focal. For 30 degrees and (0,
// 1), w = 1 + 0.5/2.4 = 1.20833 and y = 0.866025/1.20833 = 0.71671. With y = -1, w drops to
// 0.79167, so the near edge grows to -1.09393. Points with y = 0 keep their place at any angle.
INSTANTIATE_TEST_SUITE_P(Examples, TiltValues,
                         ::testing::Values(TiltCase{30, {0, 1}, {0, 0.71671f}}, TiltCase{30, {0, -1}, {0, -1.09393f}},
                                           TiltCase{30, {1, 0}, {1, 0}}, TiltCase{75, {0, 1}, {0, 0.18455f}},
                                           TiltCase{45, {0.5f, -0.25f}, {0.539757f, -0.190833f}}));

TEST(TiltProjection, HorizonAt75Degrees)
{
    TiltProjection t(75, 2.4f);
    // As y grows without bound, the projected y approaches focal·cos/sin = 2.4·0.258819/0.965926 =
    // 0.6431. Nothing on the plane lands above that, so 0.65 has no source point while 0.64 still
    // has one.
    EXPECT_FALSE(t.unproject({0, 0.65f}));
    EXPECT_TRUE(t.unproject({0, 0.64f}));
    // The top 17.8 % of a 1000-pixel view lies above the horizon.
    EXPECT_FALSE(t.unprojectPixels({500, 177}, 1000, 1000));
    // Pixel rows count down from the top: row 179 of 1000 is y = 1 - 2·0.179 = 0.642, just under
    // the horizon, while row 177 gives 0.646, just over it.
    EXPECT_TRUE(t.unprojectPixels({500, 179}, 1000, 1000));
    auto centre = t.projectPixels({400, 300}, 800, 600);
    EXPECT_NEAR(centre.x, 400, 1e-3);
    EXPECT_NEAR(centre.y, 300, 1e-3);
}

TEST(TiltProjection, MatrixColumns)
{
    TiltProjection t(30, 2.4f);
    auto m = t.matrix();
    const float th = 30 * 3.1415925f / 180;
    // The first index is the column, so m[1] holds what y contributes, and its last entry,
    // sin/focal, is the perspective term that makes w depend on y.
    EXPECT_FLOAT_EQ(m.m[1][1], std::cos(th));
    EXPECT_FLOAT_EQ(m.m[1][3], std::sin(th) / 2.4f);
    EXPECT_FLOAT_EQ(m.m[2][1], -std::sin(th));
    EXPECT_FLOAT_EQ(m.m[2][3], std::cos(th) / 2.4f);
    EXPECT_EQ(m.m[3][3], 1.0f);
}

TEST(RenderOptions, PresetsAndInitialiser)
{
    const auto& d = RenderOptions::defaults();
    const auto& t = RenderOptions::thumbnail();
    EXPECT_EQ(d.padding, 0.05);
    EXPECT_EQ(t.padding, 0.06);
    EXPECT_EQ(d.background, t.background);
    EXPECT_EQ(d.threadWidthMM, t.threadWidthMM);
    EXPECT_EQ(d.showJumps, t.showJumps);
    EXPECT_EQ(d.lightDirection, t.lightDirection);
    EXPECT_NEAR(d.lightDirection.x, -0.4534f, 1e-4);
    EXPECT_NEAR(d.lightDirection.y, -0.6046f, 1e-4);
    EXPECT_NEAR(d.lightDirection.z, 0.6549f, 1e-4);
    RenderOptions o(RenderBackground::transparent(), 0.3f, true, 0);
    // The constructor call names no light, tilt or visible segments, so these must come from the
    // same defaults as the presets.
    EXPECT_EQ(o.lightDirection, d.lightDirection);
    EXPECT_FALSE(o.visibleSegments);
    EXPECT_TRUE(o.tilt.isFlat());
    EXPECT_EQ(o.threadWidthMM, 0.3f);
}

TEST(RenderOptions, BackgroundsAndFabric)
{
    using render::FabricPreset;
    EXPECT_FALSE(render::fabricPresetFromRawValue("Linen"));
    EXPECT_EQ(render::fabricPresetFromRawValue("felt"), FabricPreset::felt);
    EXPECT_EQ(render::allFabricPresets[0], FabricPreset::linen);
    EXPECT_EQ(render::allFabricPresets[4], FabricPreset::satin);
    EXPECT_EQ(render::fabricKind(FabricPreset::knit), 3);
    EXPECT_EQ(RenderBackground::color({1, 0, 0, 1}), RenderBackground::color({1, 0, 0, 1}));
    EXPECT_NE(RenderBackground::color({1, 0, 0, 1}), RenderBackground::color({1, 0, 0, 0.5f}));
    EXPECT_NE(RenderBackground::fabricTinted(FabricPreset::linen, {1, 1, 1, 1}),
              RenderBackground::fabricTinted(FabricPreset::twill, {1, 1, 1, 1}));
    // Equality compares the kind of background as well as its colour, so plain white differs from
    // an opaque white colour.
    EXPECT_NE(RenderBackground::white(), RenderBackground::color({1, 1, 1, 1}));
}

TEST(Viewport, Fitting)
{
    StitchScene empty{StitchSequence{}};
    auto v = Viewport::fitting(empty, 640, 480, 0.05);
    // An empty scene has no extent to divide by, so it gets scale 1 with the origin at the view's
    // centre.
    EXPECT_EQ(v, (Viewport{1, {320, 240}}));

    auto fit = Viewport::fitting(Bounds{0, 0, 1000, 500}, 1000, 1000, 0.05);
    // The 1000 by 500 units are 100 by 50 mm. Padding of 0.05 on both sides leaves 900 pixels,
    // hence 900/100 = 9, and the offsets centre the design: (1000 - 900)/2 = 50 and (1000 - 450)/2
    // = 275.
    EXPECT_FLOAT_EQ(fit.scale, 9);
    EXPECT_FLOAT_EQ(fit.offset.x, 50);
    EXPECT_FLOAT_EQ(fit.offset.y, 275);
    EXPECT_EQ(fit.toPixels({0, 0}), (Float2{50, 275}));
    EXPECT_EQ(fit.toPixels({100, 50}), (Float2{950, 725}));
    auto mm = fit.toMM(fit.toPixels({12.3f, 4.5f}));
    EXPECT_NEAR(mm.x, 12.3f, 1e-4);
    EXPECT_NEAR(mm.y, 4.5f, 1e-4);

    // A single point is fitted as a 0.1 mm square centred on it.
    auto point = Viewport::fitting(Bounds{100, 200, 100, 200}, 100, 100, 0);
    EXPECT_FLOAT_EQ(point.scale, 1000);
    EXPECT_NEAR(point.toPixels({10, 20}).x, 50, 1e-3);
    EXPECT_NEAR(point.toPixels({10, 20}).y, 50, 1e-3);

    // Extreme 32-bit bounds do not overflow.
    auto wide = Viewport::fitting(Bounds{-2147483647 - 1, 0, 2147483647, 10}, 1000, 1000, 0);
    // The width here is 4294967295 units, beyond a signed 32-bit integer, so a subtraction in that
    // type would spoil the scale.
    EXPECT_GT(wide.scale, 0);
}

} // namespace
} // namespace qm
