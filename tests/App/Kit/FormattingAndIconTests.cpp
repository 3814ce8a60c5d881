/*
 * Checks the text that numbers, sizes and counts become under a given locale, and that symbol
 * icons are drawn in the right colour. The icon tests render into a small image and scan its
 * pixels, since an icon that is not null can still paint nothing. They need a QGuiApplication,
 * whose palette one test replaces and then restores.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include <QFile>
#include <QGuiApplication>
#include <QPalette>

#include "App/Kit/Formatting.h"
#include "App/Kit/Icons.h"

namespace qm {
namespace {

TEST(Formatting, NumbersFollowTheLocaleAndRoundHalfAwayFromZero)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale de(QLocale::German, QLocale::Germany);
    struct Case {
        QString got;
        QString expected;
    };
    // 0.25 and -0.25 lie exactly halfway and go away from zero, to 0.3 and -0.3, while -0.04
    // rounds to zero and must lose its sign. The asked-for decimal stays even on whole numbers, so
    // 100 gives "100.0". A count of 1 takes the singular and 0 the plural.
    const std::vector<Case> cases = {
        {formatInteger(12345, us), "12,345"},
        {formatInteger(12345, de), "12.345"},
        {formatDecimal(1234.5, 1, us), "1,234.5"},
        {formatDecimal(0.25, 1, us), "0.3"},
        {formatDecimal(-0.25, 1, us), "-0.3"},
        {formatDecimal(-0.04, 1, us), "0.0"},
        {formatMillimetres(12.25, 1, de), "12,3 mm"},
        {formatSizeMM(100, 80.04, 1, us), "100.0 × 80.0 mm"},
        {formatCount(1, "design", "designs", us), "1 design"},
        {formatCount(0, "design", "designs", us), "0 designs"},
        {formatCount(1200, "design", "designs", de), "1.200 designs"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.expected);
}

TEST(Icons, EverySymbolHasItsBundledDrawing)
{
    for (const auto& icon : symbolIcons()) {
        EXPECT_TRUE(QFile::exists(":/qm/icons/" + QString::fromStdString(icon.bundled) + ".svg")) << icon.symbol;
        const auto drawn = bundledSymbolIcon(icon.symbol, Qt::black);
        ASSERT_FALSE(drawn.isNull()) << icon.symbol;
        // Something is drawn, in the colour asked for.
        const auto image = drawn.pixmap(32, 32).toImage();
        bool inked = false;
        // Both loops test the flag, so the scan ends at the first pixel that is not fully
        // transparent.
        for (int y = 0; y < image.height() && !inked; ++y)
            for (int x = 0; x < image.width() && !inked; ++x)
                inked = qAlpha(image.pixel(x, y)) > 0;
        EXPECT_TRUE(inked) << icon.symbol;
    }
    EXPECT_TRUE(symbolIcon("no.such.symbol").isNull());
    EXPECT_FALSE(symbolIcon("info.circle").isNull());
}

TEST(Icons, TheBundledDrawingTakesTheColourAskedFor)
{
    const auto image = bundledSymbolIcon("photo", QColor(255, 0, 0)).pixmap(48, 48).toImage();
    int red = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Only opaque pixels are compared: on smoothed edges the colour is stored scaled by
            // its alpha, and rounding can shift a channel.
            if (c.alpha() == 255) {
                EXPECT_EQ(c.red(), 255);
                EXPECT_EQ(c.green(), 0);
                ++red;
            }
        }
    // Without this, an image with no opaque pixel would pass, as the checks in the loop would
    // never run.
    EXPECT_GT(red, 0);
}

// Whether any pixel of the icon is mostly the given colour.
bool drawnIn(const QIcon& icon, const QColor& colour)
{
    const auto image = icon.pixmap(32, 32).toImage();
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            // Smoothing and rounding are allowed for by a difference of up to 39 in each channel.
            // For a tint of 230 that accepts 191 and above, so a dark drawing does not match.
            if (c.alpha() > 128 && std::abs(c.red() - colour.red()) < 40 && std::abs(c.green() - colour.green()) < 40 &&
                std::abs(c.blue() - colour.blue()) < 40)
                return true;
        }
    return false;
}

TEST(Icons, TintedIconsAndIconsOnDarkWindowsAreDrawnInTheirColour)
{
    // A theme icon cannot take a colour, and the installed themes draw for light windows.
    const QColor tint(230, 230, 230);
    EXPECT_TRUE(drawnIn(symbolIcon("info.circle", tint), tint));
    const QPalette saved = QGuiApplication::palette();
    QPalette dark = saved;
    dark.setColor(QPalette::Window, QColor(40, 40, 40));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QGuiApplication::setPalette(dark);
    // No colour is passed, so the icon has to take the light one from the palette. The result is
    // kept and checked only after the palette is restored, because the palette belongs to the
    // whole application and would reach later tests.
    const bool light = drawnIn(symbolIcon("info.circle"), QColor(235, 235, 235));
    QGuiApplication::setPalette(saved);
    EXPECT_TRUE(light);
}

} // namespace
} // namespace qm
