/*
 * Checks the pictures and texts shown for a design, both when only an embedded preview picture is
 * at hand and when its stitches are loaded. Expected strings are compared whole and layouts by
 * single pixels chosen just inside or outside an edge, so a change of margin, strip height or
 * rounding shows up here. Tests that load or draw images call test::guiApp() first, and errorOf()
 * turns an expected exception into a value to compare.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QLocale>
#include <QPainter>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Render/Preview/DesignPreviewCard.h"
#include "Render/Preview/PreviewOnlyImage.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "tests/Engine/Document/OLETestSupport.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

using test::documentFixture;

// Returns the ThumbnailError thrown by `f`; an exception of another type passes through to the
// caller. If nothing is thrown the test is marked as failed, and the returned encodeFailed() only
// fills the place of a result.
ThumbnailError errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const ThumbnailError& e) {
        return e;
    }
    ADD_FAILURE() << "no ThumbnailError";
    return ThumbnailError::encodeFailed();
}

TEST(PreviewOnlyImage, LoadsTheBestPicture)
{
    test::guiApp();
    auto loaded = PreviewOnlyImage::load(documentFixture("ole_v3.cfb"), "Rose.EMB");
    EXPECT_FALSE(loaded.image.isNull());
    EXPECT_EQ(loaded.preview.kind, WilcomPreview::Kind::emb);
    EXPECT_EQ(PreviewOnlyImage::caption(loaded.preview), "Wilcom EMB · preview only · 12 colors");
    auto s = PreviewOnlyImage::summary(loaded.preview);
    // The preview gives a color count but no stitches or size, so of the four numbers only the 12
    // is set.
    EXPECT_EQ(s, (DesignSummary{0, 12, 0, 0, "emb", std::string(WilcomPreview::formatName(WilcomPreview::Kind::emb))}));
    EXPECT_EQ(errorOf([] { PreviewOnlyImage::load(documentFixture("ole_summary_only.cfb"), "report.jan"); }),
              ThumbnailError::decodeFailed("no preview image"));
    // Bytes that are no readable file give the same error kind as a file without a picture, but
    // the text must differ so that the two causes can be told apart.
    const auto broken = errorOf([] { PreviewOnlyImage::load(Bytes{1, 2, 3}, "x.art"); });
    EXPECT_EQ(broken.kind(), ThumbnailError::Case::decodeFailed);
    EXPECT_NE(broken.text(), "no preview image");
}

TEST(PreviewOnlyImage, CaptionWithoutCountAndKeywords)
{
    WilcomPreview p;
    p.kind = WilcomPreview::Kind::art;
    EXPECT_EQ(PreviewOnlyImage::caption(p), std::string(WilcomPreview::formatName(p.kind)) + " · preview only");
    EXPECT_EQ(PreviewOnlyImage::summary(p).colorCount, 0);
    EXPECT_EQ(PreviewOnlyImage::searchKeywords(p),
              (std::vector<std::string>{"Bernina ART", "art", "embroidery", "preview only"}));
    // An author equal to a keyword already in the list adds nothing, so the count stays 4; a new
    // name is put first.
    p.author = "art";
    EXPECT_EQ(PreviewOnlyImage::searchKeywords(p).size(), 4u);
    p.author = "Ann";
    EXPECT_EQ(PreviewOnlyImage::searchKeywords(p).front(), "Ann");
}

TEST(PreviewOnlyImage, Fitted)
{
    test::guiApp();
    // A side of 0 has to be reported as an error, not answered with an empty image.
    EXPECT_EQ(errorOf([] { PreviewOnlyImage::fitted(QImage(4, 4, QImage::Format_RGB32), 0); }),
              ThumbnailError::decodeFailed("bitmap context"));
    QImage wide(200, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    // 200 × 100 is scaled by 0.32 to 64 × 32 and centred, filling rows 16 to 47. Rows 8 and 55 are
    // therefore transparent, while row 17 is red out to the left edge.
    QImage f = PreviewOnlyImage::fitted(wide, 64);
    EXPECT_EQ(f.size(), QSize(64, 64));
    EXPECT_EQ(qAlpha(f.pixel(32, 8)), 0);
    EXPECT_EQ(qAlpha(f.pixel(32, 55)), 0);
    EXPECT_EQ(f.pixel(32, 32), qRgba(255, 0, 0, 255));
    EXPECT_EQ(f.pixel(0, 17), qRgba(255, 0, 0, 255));
    // A source smaller than the target is enlarged: 10 × 10 grows to 256.
    auto r = PreviewOnlyImage::aspectFit(10, 10, 0, 0, 256, 256);
    EXPECT_DOUBLE_EQ(r[2], 256);
}

TEST(DesignPreviewCard, Caption)
{
    // The stitch count is grouped by the default locale, the color count is not, and sizes are
    // rounded to whole millimetres. The default holds for the whole process, so it is set to C
    // again at the end.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    DesignSummary s{12345, 12345, 99.6, 50.4, "dst", "Tajima DST"};
    EXPECT_EQ(DesignPreviewCard::caption(s), "Tajima DST · 12,345 stitches · 12345 colors · 100 × 50 mm");
    QLocale::setDefault(QLocale::c());
}

TEST(DesignPreviewCard, StitchCardLayout)
{
    test::guiApp();
    StitchSequence s;
    s.colors = {{RGB(0, 0, 0)}};
    s.blocks.push_back(test::polylineBlock(0, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}));
    DesignFileLoader::Loaded loaded{StitchScene(s), s, DSTCodec::staticFormat(),
                                    DesignFileLoader::summary(s, DSTCodec::staticFormat()), {}, std::nullopt, {}};
    QImage card = DesignPreviewCard::image(loaded);
    // The picture takes 1024 rows and the caption strip the 56 below it, so the strip starts at
    // row 1080 − 56 = 1024.
    ASSERT_EQ(card.size(), QSize(1024, 1080));
    const QRgb grey97 = QColor::fromRgbF(0.97f, 0.97f, 0.97f).rgba();
    EXPECT_EQ(card.pixel(3, 3), grey97);
    // Separator in the strip's top row.
    EXPECT_EQ(card.pixel(1000, 1080 - 56), QColor::fromRgbF(0.9f, 0.9f, 0.9f).rgba());
    EXPECT_EQ(card.pixel(1000, 1080 - 57), grey97);
    // The square outline fills the picture with 6 % padding: left edge near x = 61.
    EXPECT_LT(qRed(card.pixel(62, 512)), 100);
    if (!test::renderDir().empty())
        card.save(QString::fromStdString(test::renderDir() + "/card-square.png"));
}

TEST(DesignPreviewCard, PreviewOnlyPicturePlacement)
{
    test::guiApp();
    WilcomPreview p;
    p.kind = WilcomPreview::Kind::emb;
    QImage picture(400, 200, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    // A margin of 16 on both sides leaves 1024 − 32 = 992 of width, and the 2:1 picture then is
    // 496 high. Counted from the top it starts at 1080 − 320 − 496 = 264. The probes lie a few
    // pixels inside and outside these edges.
    QImage card = DesignPreviewCard::image(p, picture);
    // Drawn at (16, 320) bottom-up with size 992 × 496: rows 264 … 759 from the top.
    EXPECT_EQ(card.pixel(20, 270), qRgba(0, 0, 255, 255));
    EXPECT_EQ(card.pixel(20, 755), qRgba(0, 0, 255, 255));
    EXPECT_NE(card.pixel(20, 260), qRgba(0, 0, 255, 255));
    EXPECT_NE(card.pixel(20, 764), qRgba(0, 0, 255, 255));
    EXPECT_NE(card.pixel(10, 500), qRgba(0, 0, 255, 255));
}

} // namespace
} // namespace qm
