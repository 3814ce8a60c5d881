/*
 * Runs small SVG texts through VectorReferenceArtwork::prepare and checks the measured size, the
 * PNG preview, the refusals, the fill rules and cancellation. The helpers wrap a shape in a fixed
 * SVG root, decode the preview to get its size, and turn a refusal into its message. Each test
 * calls test::guiApp() before it prepares any artwork.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Foundation/Cancellation.h"
#include "Render/Pdf/VectorReferenceArtwork.h"
#include "Engine/Vector/VectorDocument.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

Bytes svg(const std::string& body)
{
    // The 200 mm page with a 200-unit viewBox makes one user unit equal one millimetre, so shape
    // sizes can be read directly as millimetres.
    std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200mm\" height=\"200mm\" viewBox=\"0 0 200 200\">"
                       + body + "</svg>";
    return Bytes(text.begin(), text.end());
}

QSize pngSize(const Bytes& png)
{
    QImage image;
    image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG");
    // If decoding fails, the image stays null and its size is 0 by 0, which fails the comparison
    // in the caller.
    return image.size();
}

const char* kAreaMessage = "The SVG needs a finite, nonempty painted area under 100 metres per side.";

// Returns "(none)" when prepare succeeds, so a missing refusal shows up as an ordinary string
// mismatch.
std::string failureOf(const Bytes& data)
{
    try {
        VectorReferenceArtwork::prepare(data);
    } catch (const VectorDocument::Failure& f) {
        return f.message();
    }
    return "(none)";
}

TEST(VectorReferenceArtwork, SizesAndPreview)
{
    test::guiApp();
    auto a = VectorReferenceArtwork::prepare(svg(R"(<rect x="1" y="2" width="10" height="5" fill="red"/>)"));
    EXPECT_NEAR(a.widthMM, 10, 1e-9);
    EXPECT_NEAR(a.heightMM, 5, 1e-9);
    // The longer side is scaled to 2048 pixels and the other follows: 5/10 of it is 1024.
    EXPECT_EQ(pngSize(a.preview), QSize(2048, 1024));
    EXPECT_EQ(a.source, svg(R"(<rect x="1" y="2" width="10" height="5" fill="red"/>)"));
    auto thin = VectorReferenceArtwork::prepare(svg(R"(<rect x="0" y="0" width="20" height="1" fill="red"/>)"));
    // 2048·1/20 is 102.4, and the expected 103 shows that the shorter side is rounded up.
    EXPECT_EQ(pngSize(thin.preview), QSize(2048, 103));
    auto line = VectorReferenceArtwork::prepare(svg(R"(<path d="M10 10 L30 10" stroke="blue" stroke-width="1" fill="none"/>)"));
    EXPECT_NEAR(line.widthMM, 20, 1e-6);
    // The path itself has no height; the 1 mm comes from the stroke width, so size is measured on
    // painted area.
    EXPECT_NEAR(line.heightMM, 1, 1e-6);
}

TEST(VectorReferenceArtwork, Refusals)
{
    test::guiApp();
    // The same kind of line with only a fill paints nothing and is refused.
    EXPECT_EQ(failureOf(svg(R"(<path d="M10 10 L30 10" fill="red"/>)")), kAreaMessage);
    EXPECT_NE(failureOf(svg("")), "(none)");
    Bytes big(2'000'001, ' ');
    EXPECT_THROW(VectorReferenceArtwork::prepare(big), VectorDocument::Failure);
}

TEST(VectorReferenceArtwork, WindingRules)
{
    test::guiApp();
    // Both squares run in the same direction, so the inner one is crossed twice: even-odd leaves a
    // hole there, while SVG's default nonzero rule sees a winding of 2 and fills it.
    const std::string squares = R"(M0 0 H40 V40 H0 Z M10 10 H30 V30 H10 Z)";
    auto even = VectorReferenceArtwork::prepare(svg("<path d=\"" + squares + "\" fill=\"black\" fill-rule=\"evenodd\"/>"));
    auto nonzero = VectorReferenceArtwork::prepare(svg("<path d=\"" + squares + "\" fill=\"black\"/>"));
    QImage e, n;
    e.loadFromData(even.preview.data(), static_cast<int>(even.preview.size()), "PNG");
    n.loadFromData(nonzero.preview.data(), static_cast<int>(nonzero.preview.size()), "PNG");
    // The 40 mm square fills 2048 pixels, so pixel 1024 is its centre at 20 mm, inside the inner
    // square.
    EXPECT_EQ(qAlpha(e.pixel(1024, 1024)), 0);
    EXPECT_EQ(qAlpha(n.pixel(1024, 1024)), 255);
}

TEST(VectorReferenceArtwork, CancellationBetweenShapes)
{
    test::guiApp();
    std::stop_source stop;
    stop.request_stop();
    // prepare takes no token, so the stop request reaches it through this scope, which must stay
    // alive during the call.
    CancellationScope scope(stop.get_token());
    EXPECT_THROW(VectorReferenceArtwork::prepare(svg(R"(<rect width="10" height="5" fill="red"/>)")), CancellationError);
}

} // namespace
} // namespace qm
