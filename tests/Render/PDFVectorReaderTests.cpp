/*
 * Checks the reading of vector paths from the first page of a PDF, from the file header to the
 * finished shapes. Tests write a few drawing operators as text, a builder wraps them into a
 * document, and the reader returns shapes in millimetres with the y axis pointing down, along with
 * counts of what it skipped. A page that yields no shape is itself a failure, so tests about
 * skipped content add a plain line to draw. Limits on size, nesting, shapes and segments are
 * tested through the message of the failure they raise.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include <zlib.h>

#include "Render/Pdf/PDFVectorReader.h"
#include "tests/Render/PdfTestSupport.h"

namespace qm {
namespace {

using test::PdfBuilder;

Bytes pdfWith(const std::string& content)
{
    PdfBuilder b;
    b.pageContents = {content};
    return b.build();
}

// Gives the text of a reader failure, or a fixed phrase when reading succeeds, which then fails
// the comparison. Exceptions of other types pass through.
std::string messageOf(const Bytes& data)
{
    try {
        PDFVectorReader::read(data);
    } catch (const VectorDocument::Failure& f) {
        return f.message();
    }
    return "(no failure)";
}

TEST(PDFVectorReader, HeaderChecks)
{
    // One byte over the limit is refused for its size. Exactly 20,000,000 bytes pass that check
    // and fail on the missing header instead, which shows which check came first.
    Bytes big(20'000'001, ' ');
    EXPECT_EQ(messageOf(big), "Use a PDF or Illustrator file under 20 MB.");
    Bytes exact(20'000'000, ' ');
    EXPECT_EQ(messageOf(exact), "The file is not a readable PDF.");
    // The text holds a PDF marker at offset 15, but a PostScript start must win, or the user would
    // get the general message and not the advice on saving again.
    std::string ps = "%!PS-Adobe-3.0 %PDF-1.4";
    EXPECT_EQ(messageOf(Bytes(ps.begin(), ps.end())),
              "This Illustrator file has no PDF content. In Illustrator, save it with Create PDF Compatible File "
              "turned on, or export PDF or SVG.");
    // "%PDF" at offset 1,020 is found; at 1,024 it is not.
    Bytes doc = pdfWith("0 0 m 72 0 l S");
    // At 1,020 the four characters of the marker end exactly at the 1,024th byte. At 1,024 they
    // lie wholly beyond it.
    Bytes at1020(1020, ' ');
    at1020.insert(at1020.end(), doc.begin(), doc.end());
    EXPECT_NO_THROW(PDFVectorReader::read(at1020));
    Bytes at1024(1024, ' ');
    at1024.insert(at1024.end(), doc.begin(), doc.end());
    EXPECT_EQ(messageOf(at1024), "The file is not a readable PDF.");
    std::string junk = "%PDF-1.4 nothing else";
    EXPECT_EQ(messageOf(Bytes(junk.begin(), junk.end())), "The file is not a readable PDF.");
}

TEST(PDFVectorReader, StrokedLine)
{
    auto doc = PDFVectorReader::read(pdfWith("0 0 m 72 0 l S"));
    EXPECT_EQ(doc.format, VectorDocument::Format::pdf);
    EXPECT_TRUE(doc.drawingUnitDeclared);
    EXPECT_FALSE(doc.drawingUnitMM);
    ASSERT_EQ(doc.shapes.size(), 1u);
    const auto& s = doc.shapes[0];
    EXPECT_EQ(s.name, "Path 1");
    ASSERT_EQ(s.paths.size(), 1u);
    EXPECT_FALSE(s.paths[0].closed());
    ASSERT_EQ(s.paths[0].segments().size(), 1u);
    EXPECT_NEAR(s.paths[0].segments()[0].start().x, 0, 1e-9);
    // The page is 792 points high and PDF counts y from the bottom, so y = 0 lands at 792 × 25.4 /
    // 72 = 279.4 mm from the top.
    EXPECT_NEAR(s.paths[0].segments()[0].start().y, 279.4, 1e-9);
    EXPECT_NEAR(s.paths[0].segments()[0].end().x, 25.4, 1e-9);
    // Straight lines are kept as cubic curves with control points at the thirds.
    EXPECT_NEAR(s.paths[0].segments()[0].control1().x, 25.4 / 3, 1e-9);
    ASSERT_TRUE(s.strokeWidthMM);
    // No width was set, so the PDF default of 1 point applies: 25.4 / 72 mm.
    EXPECT_NEAR(*s.strokeWidthMM, 0.3528, 1e-4);
    EXPECT_EQ(s.winding, PolygonGeometry::Winding::nonZero);
    EXPECT_EQ(s.source, VectorDocument::Format::pdf);
}

TEST(PDFVectorReader, RectanglesAndPaintingOperators)
{
    auto fill = PDFVectorReader::read(pdfWith("10 10 100 50 re f"));
    ASSERT_EQ(fill.shapes.size(), 1u);
    EXPECT_TRUE(fill.shapes[0].paths[0].closed());
    EXPECT_EQ(fill.shapes[0].paths[0].segments().size(), 4u);
    EXPECT_FALSE(fill.shapes[0].strokeWidthMM);

    auto both = PDFVectorReader::read(pdfWith("10 10 100 50 re B 0 0 m 5 5 l 0 5 l f*"));
    ASSERT_EQ(both.shapes.size(), 3u);
    // Filling and stroking in one operator gives two shapes that share a number. The next number
    // follows the count of shapes, not of paths, so the triangle after them is 3.
    EXPECT_EQ(both.shapes[0].name, "Path 1 (fill)");
    EXPECT_EQ(both.shapes[1].name, "Path 1 (stroke)");
    EXPECT_EQ(both.shapes[2].name, "Path 3");
    EXPECT_EQ(both.shapes[2].winding, PolygonGeometry::Winding::evenOdd);
    EXPECT_TRUE(both.shapes[2].paths[0].closed());
    // Two lines were drawn; the fill adds the third segment that closes the triangle.
    EXPECT_EQ(both.shapes[2].paths[0].segments().size(), 3u);

    // A path ended without painting leaves no shape, and neither does a stroke of no length with
    // the default cap, so both pages count as empty.
    EXPECT_EQ(messageOf(pdfWith("10 10 100 50 re n")), "No filled or stroked vector paths on the first page.");
    EXPECT_EQ(messageOf(pdfWith("5 5 m 5 5 l S")), "No filled or stroked vector paths on the first page.");
}

TEST(PDFVectorReader, StrokeWidthsColoursAndPatterns)
{
    // The scale of 2 stays in force for the whole content, so it applies to the second width as
    // well as the first.
    auto doc = PDFVectorReader::read(pdfWith("2 0 0 2 0 0 cm 0 w 0 0 m 10 0 l S 1 w 0 0 m 10 0 l S "
                                             "0.5 g 0 0 m 10 10 l 0 10 l f 1 0 0 0 k 0 0 m 10 10 l 0 10 l f "
                                             "1.5 0 -1 rg 0 0 m 10 10 l 0 10 l f /P1 scn 0 0 m 10 10 l 0 10 l f "
                                             "0 0 1 rg 0 0 m 10 10 l 0 10 l f"));
    ASSERT_EQ(doc.shapes.size(), 6u);
    // A width of 0 means the thinnest possible line in PDF, so it becomes 0.05 mm and not zero.
    // The 1 point line is doubled by the scale to 0.7056 mm.
    EXPECT_NEAR(*doc.shapes[0].strokeWidthMM, 0.05, 1e-12);
    EXPECT_NEAR(*doc.shapes[1].strokeWidthMM, 0.7056, 1e-4);
    // Half grey is 127.5 and rounds up to 128. Full cyan ink leaves no red. Components of 1.5 and
    // -1 are clamped to 1 and 0.
    EXPECT_EQ(doc.shapes[2].color, RGB(128, 128, 128));
    EXPECT_EQ(doc.shapes[3].color, RGB(0, 255, 255));
    EXPECT_EQ(doc.shapes[4].color, RGB(255, 0, 0));
    EXPECT_EQ(doc.shapes[5].color, RGB(0, 0, 255));
    // The fill made with a pattern is counted here and gives no shape, so six shapes come from
    // seven painted paths. The colour set after it makes fills work again.
    EXPECT_EQ(doc.skipped.at("pattern or gradient fills"), 1);
}

TEST(PDFVectorReader, SkippedCountsAndPages)
{
    PdfBuilder b;
    // The image data is a raw byte, and the line after it must still be read, so the reader has to
    // find where the data ends. In the literal, the space after \x7f is needed: a following E
    // would be taken as part of the escape.
    b.pageContents = {"BT /F1 12 Tf (hi) Tj ET /Sh0 sh BI /W 1 /H 1 /BPC 8 /CS /G ID \x7f EI 0 0 m 10 0 l S", "0 0 m 1 1 l S"};
    auto doc = PDFVectorReader::read(b.build());
    EXPECT_EQ(doc.skipped.at("text"), 1);
    EXPECT_EQ(doc.skipped.at("gradients"), 1);
    EXPECT_EQ(doc.skipped.at("images"), 1);
    EXPECT_EQ(doc.skipped.at("pages after the first"), 1);
    EXPECT_EQ(doc.shapes.size(), 1u);
}

TEST(PDFVectorReader, RoundCappedStrokesOfNoLengthAreDots)
{
    // 4 points wide: discs of 4 × 25.4 / 72 mm across, centred where the pen touched.
    auto doc = PDFVectorReader::read(pdfWith("1 J 4 w 0 0 1 RG 72 720 m 72 720 l 144 720 m h S 216 720 m 216 720 l S"));
    ASSERT_EQ(doc.shapes.size(), 2u);
    EXPECT_EQ(doc.shapes[0].name, "Path 1 (dots)");
    ASSERT_EQ(doc.shapes[0].paths.size(), 2u);
    EXPECT_EQ(doc.shapes[0].color, RGB(0, 0, 255));
    EXPECT_FALSE(doc.shapes[0].strokeWidthMM) << "a dot is filled";
    const auto& disc = doc.shapes[0].paths[0];
    EXPECT_TRUE(disc.closed());
    // Four curves make the circle, beginning at its rightmost point and going up first, which is
    // towards smaller y here.
    ASSERT_EQ(disc.segments().size(), 4u);
    const double r = 2 * 25.4 / 72;
    EXPECT_NEAR(disc.segments()[0].start().x, 25.4 + r, 1e-9);
    EXPECT_NEAR(disc.segments()[0].start().y, 25.4, 1e-9);
    EXPECT_NEAR(disc.segments()[1].start().y, 25.4 - r, 1e-9);
    EXPECT_EQ(doc.shapes[1].name, "Path 2 (dot)");

    // A square cap makes a square; a butt cap draws nothing for a stroke of no length; a
    // stroke with length is no dot whatever its cap.
    auto square = PDFVectorReader::read(pdfWith("2 J 4 w 72 720 m 72 720 l S"));
    ASSERT_EQ(square.shapes.size(), 1u);
    // The square starts at its upper right corner, half the line width from the centre on both
    // axes.
    EXPECT_NEAR(square.shapes[0].paths[0].segments()[0].start().x, 25.4 + r, 1e-9);
    EXPECT_NEAR(square.shapes[0].paths[0].segments()[0].start().y, 25.4 - r, 1e-9);
    EXPECT_EQ(messageOf(pdfWith("4 w 10 10 m 10 10 l S")), "No filled or stroked vector paths on the first page.");
    auto line = PDFVectorReader::read(pdfWith("1 J 4 w 10 10 m 20 10 l S"));
    ASSERT_EQ(line.shapes.size(), 1u);
    EXPECT_EQ(line.shapes[0].name, "Path 1");
}

TEST(PDFVectorReader, ClipsAndFillsWithoutAreaAreCounted)
{
    // The content holds two clips, a two-point line that is filled, and a path that runs out and
    // back and is both filled and stroked. Both of those fills enclose nothing, so they are
    // counted, not drawn. The last rectangle is an ordinary fill.
    auto doc = PDFVectorReader::read(pdfWith("0 0 100 100 re W n 0 0 m 50 50 l f 10 10 m 60 10 l 10 10 l b "
                                             "q 0 0 50 50 re W* n 10 10 20 20 re f Q"));
    EXPECT_EQ(doc.skipped.at("clipping paths"), 2);
    EXPECT_EQ(doc.skipped.at("fills without area"), 2);
    ASSERT_EQ(doc.shapes.size(), 2u);
    ASSERT_TRUE(doc.shapes[0].strokeWidthMM) << "the stroke of a filled-and-stroked line stays";
    EXPECT_FALSE(doc.shapes[1].strokeWidthMM);
    EXPECT_EQ(doc.shapes[1].paths[0].segments().size(), 4u);
}

TEST(PDFVectorReader, ContentsThatCannotBeParsedAreNotAnEmptyPage)
{
    // The page object is changed as text after building. The assertion on the search comes first
    // because replacing at a position that wasn't found would throw.
    PdfBuilder b;
    b.pageContents = {"0 0 m 72 0 l S"};
    const Bytes plain = b.build();
    std::string text(plain.begin(), plain.end());
    const std::string reference = "/Contents 4 0 R";
    const auto at = text.find(reference);
    ASSERT_NE(at, std::string::npos);
    // Nesting this deep is refused by the parser. The reader must say that the content was
    // unreadable, not that the page has no paths, which would mislead the user.
    const std::size_t depth = 100'000;
    text.replace(at, reference.size(), "/Contents " + std::string(depth, '[') + "4 0 R" + std::string(depth, ']'));
    const std::string message = messageOf(Bytes(text.begin(), text.end()));
    EXPECT_EQ(message, "The page's drawing instructions could not be read.");
    // One level of array around the streams is how contents are often split.
    text = std::string(plain.begin(), plain.end());
    text.replace(text.find(reference), reference.size(), "/Contents [4 0 R]");
    EXPECT_EQ(PDFVectorReader::read(Bytes(text.begin(), text.end())).shapes.size(), 1u);
}

TEST(PDFVectorReader, GraphicsStackNeverEmpties)
{
    // Restores without a matching save must be ignored. Red is set at the bottom level, so it has
    // to survive both the balanced pair that sets green and the two surplus restores after it.
    auto doc = PDFVectorReader::read(pdfWith("Q Q 1 0 0 rg q 0 1 0 rg Q Q Q 0 0 m 10 10 l 0 10 l f"));
    ASSERT_EQ(doc.shapes.size(), 1u);
    EXPECT_EQ(doc.shapes[0].color, RGB(255, 0, 0));
}

TEST(PDFVectorReader, OptionalContentLayers)
{
    PdfBuilder b;
    b.resources = "<< /Properties << /L1 << /Type /OCG /Name (Outer) >> /L2 << /Type /OCG /Name (Inner) >> >> >>";
    // Three groups are opened and three closed. The one in the middle is no layer and adds no
    // name, but it still uses up one EMC; the second triangle lies outside all of them.
    b.pageContents = {"/OC /L1 BDC /Span << /X 1 >> BDC /OC /L2 BDC 0 0 m 10 10 l 0 10 l f EMC EMC EMC 0 0 m 5 5 l 0 5 l f"};
    auto doc = PDFVectorReader::read(b.build());
    ASSERT_EQ(doc.shapes.size(), 2u);
    EXPECT_EQ(doc.shapes[0].layer, "Outer / Inner");
    EXPECT_EQ(doc.shapes[1].layer, std::nullopt);
}

// A chain of forms: form i draws form i + 1; the last draws a line.
Bytes nestedForms(int depth)
{
    PdfBuilder b;
    b.pageContents = {"/X0 Do"};
    const int first = b.extraNumber(0);
    b.resources = "<< /XObject << /X0 " + std::to_string(first) + " 0 R >> >>";
    for (int i = 0; i < depth; ++i) {
        const bool last = i == depth - 1;
        std::string res = last ? "<< >>" : "<< /XObject << /X0 " + std::to_string(first + i + 1) + " 0 R >> >>";
        b.extra.push_back(PdfBuilder::stream("<< /Type /XObject /Subtype /Form /BBox [0 0 100 100] /Matrix [1 0 0 1 1 0] /Resources " + res + " >>",
                                             last ? "0 0 m 10 0 l S" : "/X0 Do"));
    }
    return b.build();
}

TEST(PDFVectorReader, FormNestingAndMatrix)
{
    // Sixteen levels are the deepest allowed. The matrices add up to 16 points, about 5.64 mm, and
    // a seventeenth level must fail and not be dropped silently.
    auto doc = PDFVectorReader::read(nestedForms(16));
    ASSERT_EQ(doc.shapes.size(), 1u);
    // Each form moves one point to the right.
    EXPECT_NEAR(doc.shapes[0].paths[0].segments()[0].start().x, 16 * 25.4 / 72, 1e-9);
    EXPECT_EQ(messageOf(nestedForms(17)), "Nested drawings go deeper than 16 levels.");
}

TEST(PDFVectorReader, FormsDrawingFormsAreCappedInTotal)
{
    // Every level draws the next level twice: 2^15 invocations within the depth limit.
    PdfBuilder b;
    b.pageContents = {"/X0 Do"};
    const int first = b.extraNumber(0);
    b.resources = "<< /XObject << /X0 " + std::to_string(first) + " 0 R >> >>";
    // Form i is drawn 2^i times, 32,767 in total, while the depth of 15 stays under the limit of
    // 16. So the cap on the total has to stop it.
    for (int i = 0; i < 15; ++i) {
        const bool last = i == 14;
        std::string res = last ? "<< >>" : "<< /XObject << /X0 " + std::to_string(first + i + 1) + " 0 R >> >>";
        b.extra.push_back(PdfBuilder::stream("<< /Type /XObject /Subtype /Form /Resources " + res + " >>",
                                             last ? "q Q" : "/X0 Do /X0 Do"));
    }
    EXPECT_EQ(messageOf(b.build()), "The page draws more than 10000 nested drawings.");
}

TEST(PDFVectorReader, ImagesAsExternalObjects)
{
    PdfBuilder b;
    // A name missing from the resources is passed over: it's neither a failure nor counted as an
    // image.
    b.pageContents = {"/Im0 Do /Missing Do 0 0 m 10 0 l S"};
    const int image = b.extraNumber(0);
    b.resources = "<< /XObject << /Im0 " + std::to_string(image) + " 0 R >> >>";
    b.extra.push_back(PdfBuilder::stream("<< /Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 /ColorSpace /DeviceGray >>", "A"));
    auto doc = PDFVectorReader::read(b.build());
    EXPECT_EQ(doc.skipped.at("images"), 1);
}

std::string repeated(const std::string& piece, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += piece;
    return out;
}

TEST(PDFVectorReader, ShapeAndSegmentLimits)
{
    // Each triangle has three segments, 12,288 in all, so the shape limit is the one being tested
    // here.
    EXPECT_EQ(PDFVectorReader::read(pdfWith(repeated("0 0 m 10 10 l 0 10 l f\n", 4096))).shapes.size(), 4096u);
    EXPECT_EQ(messageOf(pdfWith(repeated("0 0 m 10 10 l 0 10 l f\n", 4097))),
              "The page exceeds 4096 shapes or 200000 curve segments.");
    // The last operator starts with 4,095 shapes, below the limit, and adds its fill and stroke
    // together. The result may therefore hold one shape more than the limit.
    EXPECT_EQ(PDFVectorReader::read(pdfWith(repeated("0 0 m 10 10 l 0 10 l f\n", 4095) + "0 0 m 10 10 l 0 10 l B\n")).shapes.size(),
              4097u);
    // Segments are counted as they are made, even on a path that is never painted.
    EXPECT_EQ(messageOf(pdfWith("0 0 m " + repeated("10 0 l 0 0 l ", 100'001) + "n")),
              "The page exceeds 4096 shapes or 200000 curve segments.");
}

TEST(PDFVectorReader, DecompressedContentIsCapped)
{
    // 70 MB of blanks deflate to a small stream: the reader stops at its content budget.
    std::string plain(70 * 1024 * 1024, ' ');
    // The line comes after the blanks. Without the cap the page would read normally and give one
    // shape.
    plain += "0 0 m 10 0 l S";
    uLongf size = compressBound(static_cast<uLong>(plain.size()));
    std::string packed(size, '\0');
    // The size goes in as the capacity of the buffer and comes back as the length used, so the
    // string is cut to it afterwards.
    ASSERT_EQ(compress2(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(plain.data()),
                        static_cast<uLong>(plain.size()), 9),
              Z_OK);
    packed.resize(size);
    PdfBuilder b;
    b.pageContents = {"0 0 m 10 0 l S"};
    const int content = b.extraNumber(0);
    b.extra.push_back(PdfBuilder::stream("<< /Filter /FlateDecode >>", packed));
    Bytes data = b.build();
    // Point the page at the compressed stream.
    std::string text(data.begin(), data.end());
    const std::string from = "/Contents 4 0 R";
    text.replace(text.find(from), from.size(), "/Contents " + std::to_string(content) + " 0 R");
    EXPECT_EQ(messageOf(Bytes(text.begin(), text.end())), "The page's drawing instructions are larger than 64 MB.");
}

TEST(PDFVectorReader, NonFiniteCoordinatePassesTheCurveError)
{
    // 10^300 scaled by the ctm overflows to infinity (PDF numbers have no exponent form).
    const std::string huge = "1" + std::string(300, '0') + ".0";
    // The product is 10^600, beyond the largest double of about 1.8 × 10^308. The error is the
    // curve type's own, not a reader failure, so callers have to expect both.
    EXPECT_THROW(PDFVectorReader::read(pdfWith(huge + " 0 0 " + huge + " 0 0 cm 0 0 m " + huge + " 0 l S")),
                 BezierPathError);
}

TEST(PDFVectorReader, CairoPdfGeometry)
{
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/render/cairo_shapes.pdf", std::ios::binary);
    Bytes data{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Opening a missing file doesn't throw, it just yields no bytes, so this stops the test with a
    // clear cause.
    ASSERT_FALSE(data.empty());
    auto doc = PDFVectorReader::read(data);
    ASSERT_EQ(doc.shapes.size(), 2u);
    const auto& rect = doc.shapes[0];
    EXPECT_EQ(rect.color, RGB(255, 0, 0));
    // The box is gathered from end points alone, which is enough for straight edges and doesn't
    // depend on the corner where the rectangle begins or its direction.
    FPoint lo{1e9, 1e9}, hi{-1e9, -1e9};
    for (const auto& seg : rect.paths[0].segments()) {
        for (auto p : {seg.start(), seg.end()}) {
            lo = {std::min(lo.x, p.x), std::min(lo.y, p.y)};
            hi = {std::max(hi.x, p.x), std::max(hi.y, p.y)};
        }
    }
    EXPECT_NEAR(lo.x, 10, 0.01);
    EXPECT_NEAR(lo.y, 10, 0.01);
    EXPECT_NEAR(hi.x, 40, 0.01);
    // The y values are measured from the top of the page, so the rectangle spans 10 to 30 mm
    // downwards and 10 to 40 mm across.
    EXPECT_NEAR(hi.y, 30, 0.01);
    const auto& line = doc.shapes[1];
    EXPECT_EQ(line.color, RGB(0, 0, 255));
    ASSERT_TRUE(line.strokeWidthMM);
    EXPECT_NEAR(*line.strokeWidthMM, 2, 0.01);
    EXPECT_NEAR(line.paths[0].segments().front().start().x, 50, 0.01);
    EXPECT_NEAR(line.paths[0].segments().front().start().y, 40, 0.01);
}

} // namespace
} // namespace qm
