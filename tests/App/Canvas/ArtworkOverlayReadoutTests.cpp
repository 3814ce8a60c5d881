// The readout under the artwork being dragged, without a display: what a drag of the body, a
// corner, an edge or the rotate handle shows with and without its modifiers, in millimetres
// and inches.

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <numbers>

#include <QImage>
#include <QTemporaryDir>

#include "App/Canvas/ArtworkTransformOverlay.h"
#include "App/Canvas/FootprintOffsetOverlay.h"
#include "App/Editor/ArtworkOperations.h"
#include "Engine/Editing/ArtworkPlacement.h"
#include "tests/App/Canvas/CanvasTestSupport.h"

namespace qm {
namespace {

// The readouts read the same under a C library locale with a decimal comma (the program
// runs under the user's LC_ALL).
TEST(ArtworkReadout, Texts)
{
    // The returned pointer may be overwritten by a later setlocale call, so the name is copied
    // before the locale changes.
    const std::string previous = std::setlocale(LC_NUMERIC, nullptr);
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // setlocale returns null for a locale that is not installed; such a machine checks the
        // remaining one only.
        if (!std::setlocale(LC_NUMERIC, locale))
            continue;
        struct Case {
            std::string text, expected;
        };
        // Built inside the loop so that the texts are formatted under the locale just set. Offsets
        // carry a sign on both numbers, zero included, while sizes and positive angles have none.
        // Inches divide by 25.4, so -50.8 mm reads -2.00.
        const Case cases[] = {
            {ArtworkDragSession::offsetText(5, 0, MeasurementUnit::millimetres), "+5.00, +0.00 mm"},
            {ArtworkDragSession::offsetText(-3, 4.567, MeasurementUnit::millimetres), "-3.00, +4.57 mm"},
            {ArtworkDragSession::offsetText(25.4, -50.8, MeasurementUnit::inches), "+1.00, -2.00 in"},
            {ArtworkDragSession::sizeText(110, 55, MeasurementUnit::millimetres), "110.00 × 55.00 mm"},
            {ArtworkDragSession::sizeText(254, 127, MeasurementUnit::inches), "10.00 × 5.00 in"},
            {ArtworkDragSession::angleText(-170), "-170.0°"},
            {ArtworkDragSession::angleText(15), "15.0°"},
            {ArtworkDragSession::angleText(180), "180.0°"},
            {FootprintOffsetOverlay::accessibleValue(1.256), "1.26 millimeters"},
        };
        for (const auto& c : cases)
            EXPECT_EQ(c.text, c.expected) << locale;
    }
    // The locale belongs to the whole process, so it is put back for the tests that follow. The
    // checks above are EXPECT, which do not return early and skip this.
    std::setlocale(LC_NUMERIC, previous.c_str());
}

// A 100 × 50 mm picture centred on the design origin, selected for adjustment on a canvas.
struct ReadoutFixture {
    // Declared before canvas and so destroyed after it: the picture file outlasts the editor that
    // imported it.
    QTemporaryDir folder;
    test::CanvasFixture canvas{test::design({})};
    // A copy taken right after the import, used as the starting state of each drag and for the
    // positions from before it.
    ArtworkLayer layer;

    ReadoutFixture()
    {
        QImage image(200, 100, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        const auto file = folder.filePath("wide.png");
        EXPECT_TRUE(image.save(file));
        artworkOperations::importArtwork(*canvas.editor, file.toStdString());
        layer = canvas.editor->design().artwork.at(0);
        canvas.editor->selectArtwork(layer.id);
    }

    // Dereferences the optional view point, so it may be called only for points the camera can
    // map.
    Float2 view(FPoint mm) { return *canvas.canvas().viewPoint(Float2{float(mm.x), float(mm.y)}); }

    // The readout and the previewed layer after a drag of `hit` from `from` to `to` (millimetres).
    std::pair<std::optional<std::string>, std::optional<ArtworkLayer>>
    drag(ArtworkHit hit, FPoint from, FPoint to, bool shift, bool option, MeasurementUnit unit)
    {
        // Press and move are both given in view points, as the session expects, while the callers
        // think in millimetres. The results are taken before cancel, and the session is cancelled
        // and not ended, so a row of a table does not build on the drag of the row before.
        ArtworkDragSession session(hit, layer, view(from));
        session.moved(view(to), shift, option, canvas.canvas(), *canvas.editor, unit);
        auto result = std::pair(session.readout(), canvas.editor->artworkPreview());
        session.cancel(*canvas.editor);
        return result;
    }
};

// Where a handle of the layer lies in millimetres: the handle gives a unit position, which the
// layer's own placement maps to the design. It works on the imported layer and on a preview alike,
// so the two can be compared.
FPoint at(const ArtworkLayer& layer, SelectionHandle handle)
{
    const auto [u, v] = ArtworkPlacement::unitPosition(handle);
    return ArtworkPlacement::point(layer, u, v);
}

TEST(ArtworkReadout, WhatADragShows)
{
    ReadoutFixture f;
    const FPoint centre = ArtworkPlacement::center(f.layer);
    const FPoint corner = at(f.layer, SelectionHandle::bottomRight);
    const FPoint right = at(f.layer, SelectionHandle::right);
    // y grows downwards: adding to the y of the bottom right corner makes the picture taller.
    const auto plus = [](FPoint p, double dx, double dy) { return FPoint{p.x + dx, p.y + dy}; };
    const ArtworkHit body{std::nullopt};
    const ArtworkHit bottomRight{SelectionHandle::bottomRight};
    const ArtworkHit rightEdge{SelectionHandle::right};
    const auto mm = MeasurementUnit::millimetres;
    const auto in = MeasurementUnit::inches;
    struct Case {
        const char* name;
        ArtworkHit hit;
        FPoint to;
        bool shift, option;
        MeasurementUnit unit;
        std::string readout;
        double width, height;
        // The corner that stays where it was, as a unit position, or the centre.
        std::optional<SelectionHandle> fixed;
    };
    // A corner dragged by (10, 0) puts the pointer at (110, 50) from the fixed corner. Projected
    // on the diagonal (100, 50) this gives (110 × 100 + 50 × 50) / (100² + 50²) = 1.08, hence 108
    // × 54. With option the half size grows from 50 × 25 to 60 × 30, hence 120 × 60. Past the
    // fixed corner the short side stops at 1 mm and the proportions make the other 2; with shift
    // each side stops by itself.
    const Case cases[] = {
        {"move", body, plus(centre, 3, -4), false, false, mm, "+3.00, -4.00 mm", 100, 50, {}},
        {"shift-move, a tie keeps the horizontal", body, plus(centre, 5, 5), true, false, mm, "+5.00, +0.00 mm", 100,
         50, {}},
        {"shift-move, the larger is vertical", body, plus(centre, 3, -4), true, false, mm, "+0.00, -4.00 mm", 100, 50,
         {}},
        {"move in inches", body, plus(centre, 25.4, 0), false, false, in, "+1.00, +0.00 in", 100, 50, {}},
        {"corner keeps proportions", bottomRight, plus(corner, 10, 5), false, false, mm, "110.00 × 55.00 mm", 110, 55,
         SelectionHandle::topLeft},
        {"corner along one side only still keeps them", bottomRight, plus(corner, 10, 0), false, false, mm,
         "108.00 × 54.00 mm", 108, 54, SelectionHandle::topLeft},
        {"shift frees the proportions", bottomRight, plus(corner, 10, 0), true, false, mm, "110.00 × 50.00 mm", 110, 50,
         SelectionHandle::topLeft},
        {"option works from the centre", bottomRight, plus(corner, 10, 5), false, true, mm, "120.00 × 60.00 mm", 120, 60,
         std::nullopt},
        {"corner size in inches", bottomRight, plus(corner, 10, 5), false, false, in, "4.33 × 2.17 in", 110, 55,
         SelectionHandle::topLeft},
        {"across the fixed corner stops at 1 mm", bottomRight, plus(corner, -150, -80), false, false, mm,
         "2.00 × 1.00 mm", 2, 1, SelectionHandle::topLeft},
        {"and with shift at 1 mm each way", bottomRight, plus(corner, -150, -80), true, false, mm, "1.00 × 1.00 mm", 1,
         1, SelectionHandle::topLeft},
        {"an edge dragged diagonally stretches one way", rightEdge, plus(right, 10, 10), false, false, mm,
         "110.00 × 50.00 mm", 110, 50, SelectionHandle::left},
    };
    for (const auto& c : cases) {
        // The press has to lie on the part being dragged. Only the body, the right edge and the
        // bottom right corner are told apart, so a row with another handle needs a branch here.
        const FPoint from = !c.hit.handle ? centre : *c.hit.handle == SelectionHandle::right ? right : corner;
        const auto [readout, preview] = f.drag(c.hit, from, c.to, c.shift, c.option, c.unit);
        ASSERT_TRUE(readout) << c.name;
        EXPECT_EQ(*readout, c.readout) << c.name;
        ASSERT_TRUE(preview) << c.name;
        // Measured on the previewed layer in millimetres whatever the unit of the text: the inch
        // row shows 4.33 × 2.17 but still expects 110 × 55.
        EXPECT_NEAR(ArtworkPlacement::width(*preview), c.width, 0.01) << c.name;
        EXPECT_NEAR(ArtworkPlacement::height(*preview), c.height, 0.01) << c.name;
        // Never mirrored: the edges keep their directions.
        EXPECT_GT(preview->a, 0) << c.name;
        EXPECT_GT(preview->d, 0) << c.name;
        // A body drag moves every point, so there is no fixed one to compare.
        if (!c.hit.handle)
            continue;
        // An empty fixed stands for the centre, which stays put when option resizes both sides at
        // once. Otherwise the named handle is looked up on the layer before and after the drag.
        const FPoint before = c.fixed ? at(f.layer, *c.fixed) : centre;
        const FPoint after = c.fixed ? at(*preview, *c.fixed) : ArtworkPlacement::center(*preview);
        EXPECT_NEAR(after.x, before.x, 0.01) << c.name;
        EXPECT_NEAR(after.y, before.y, 0.01) << c.name;
    }
}

TEST(ArtworkReadout, TurnsAreRelativeAndWrapped)
{
    ReadoutFixture f;
    const FPoint centre = ArtworkPlacement::center(f.layer);
    // A point 20 mm from the centre, at the given angle. The drag starts at angle 0, right of the
    // centre and not on the drawn rotate handle, so the turn has to come from the sweep around the
    // centre alone. With y downwards, positive degrees go clockwise.
    const auto swept = [&](double degrees) {
        const double r = degrees * std::numbers::pi / 180;
        return FPoint{centre.x + 20 * std::cos(r), centre.y + 20 * std::sin(r)};
    };
    struct Case {
        const char* name;
        double sweep;
        bool shift;
        std::string readout;
        double angle;
    };
    // 190 is beyond a half turn and reads 190 - 360 = -170. Shift rounds to steps of 15, so the
    // change comes at 7.5: 7.6 goes up to 15 and 7.4 falls back to 0.
    const Case cases[] = {
        {"a quarter turn", 90, false, "90.0°", 90},
        {"backwards", -30, false, "-30.0°", -30},
        {"beyond a half turn wraps", 190, false, "-170.0°", -170},
        {"shift snaps up to 15°", 7.6, true, "15.0°", 15},
        {"and down to -15°", -7.6, true, "-15.0°", -15},
        {"shift below half a step stays square", 7.4, true, "0.0°", 0},
    };
    for (const auto& c : cases) {
        // Inches are passed on purpose: the readout of a turn stays in degrees whatever the unit.
        const auto [readout, preview] =
            f.drag(ArtworkHit{SelectionHandle::rotate}, swept(0), swept(c.sweep), c.shift, false, MeasurementUnit::inches);
        ASSERT_TRUE(readout) << c.name;
        EXPECT_EQ(*readout, c.readout) << c.name;
        ASSERT_TRUE(preview) << c.name;
        // The imported layer is not turned, so its absolute angle equals the relative one in the
        // readout.
        EXPECT_NEAR(ArtworkPlacement::angle(*preview), c.angle, 0.05) << c.name;
        EXPECT_NEAR(ArtworkPlacement::center(*preview).x, centre.x, 1e-6) << c.name;
        EXPECT_NEAR(ArtworkPlacement::center(*preview).y, centre.y, 1e-6) << c.name;
    }
}

} // namespace
} // namespace qm
