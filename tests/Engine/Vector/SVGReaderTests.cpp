/*
 * Runs whole SVG documents through the reader and checks the shapes, extents and skipped counts it
 * returns, or the message of the failure it throws. Most inputs are fragments that svg() wraps in
 * a root element; readText() turns the text into bytes for the reader, and failureOf() turns a
 * thrown failure into a string that tables can compare. Limits are probed on both sides, with the
 * largest accepted input next to the smallest refused one. Extents are in millimetres after the
 * view box and all transforms are applied, so the expected numbers depend on the root attributes
 * as well as on the body.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Vector/VectorDocument.h"

using namespace qm;

namespace {

// The failure messages are compared in full, so a change of wording in the reader has to be
// repeated here.
const std::string refused = "Use a UTF-8 SVG under 2 MB without document types or entities.";
// Broken XML and a well-formed drawing with nothing to show share this message, so a row expecting
// it does not tell which of the two occurred.
const std::string noGeometry = "No supported visible vector geometry, or malformed XML.";

// Copies by the string's own length, not up to a terminator, so the zero bytes in the UTF-16 case
// reach the reader.
VectorDocument readText(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return VectorDocument::readSVG(bytes);
}

// The message of the failure, or "" when the read succeeds.
std::string failureOf(const std::string& text)
{
    // Only the reader's own failure type is caught; another exception escapes and fails the
    // running test. The case is checked here too, so each expected message also has to come from
    // an invalid failure.
    try {
        readText(text);
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(failure.errorCase(), VectorDocument::Failure::Case::invalid);
        return failure.message();
    }
    return "";
}

// The body and root attributes are inserted without escaping. The xmlns is already present, so
// rootAttributes must not declare the default namespace again.
std::string svg(const std::string& body, const std::string& rootAttributes = "")
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + body + "</svg>";
}

// Pads a document with a comment to exactly `size` bytes.
std::string padded(const std::string& head, std::size_t size)
{
    // The tail is built first because its length decides how much filler is needed. It closes the
    // comment and adds a drawable rect, so a document of accepted size reads without failure.
    std::string tail = "-->" + svg("<rect width='1' height='1'/>");
    std::string text = head + "<!--";
    // The size must be at least head, "<!--" and tail together. Below that the unsigned
    // subtraction wraps to a huge count and the string constructor throws.
    text += std::string(size - text.size() - tail.size(), 'x');
    return text + tail;
}

} // namespace

TEST(SVGReader, Refusals)
{
    struct Case {
        const char* label;
        std::string text;
        std::string message;
    };
    std::string fiveLevels;
    // A document type alone is accepted, but an internal subset is refused even when it is empty.
    // The undefined entity has no document type, so it gets past that check and is reported as
    // malformed XML instead. The UTF-16 text is given with its length of 14, since a plain literal
    // would end at the first zero byte.
    const std::vector<Case> cases = {
        {"exactly 2,000,000 bytes", padded("", 2'000'000), ""},
        {"2,000,001 bytes", padded("", 2'000'001), refused},
        {"invalid UTF-8", svg("<rect width='1' height='1' id='\xC3\x28'/>"), refused},
        {"Latin-1 declared but bytes not UTF-8", "<?xml version='1.0' encoding='ISO-8859-1'?>" + svg("<rect id='\xE9' width='1' height='1'/>"), refused},
        {"byte order mark", "\xEF\xBB\xBF" + svg("<rect width='1' height='1'/>"), ""},
        {"document type", "<!DOCTYPE svg>" + svg("<rect width='1' height='1'/>"), ""},
        {"the SVG 1.1 document type",
         "<?xml version='1.0' standalone='no'?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
         "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" + svg("<rect width='1' height='1'/>"),
         ""},
        {"empty internal subset", "<!DOCTYPE svg []>" + svg("<rect width='1' height='1'/>"), refused},
        {"entity declaration",
         "<!DOCTYPE svg [<!ENTITY a 'x'>]>" + svg("<rect width='1' height='1' id='&a;'/>"), refused},
        // The external subset is named, never read.
        {"external subset", "<!DOCTYPE svg SYSTEM 'file:///etc/passwd'>" + svg("<rect width='1' height='1'/>"), ""},
        {"external parameter entity",
         "<!DOCTYPE svg [<!ENTITY % p SYSTEM 'http://example.com/x.dtd'> %p;]>" + svg("<rect width='1' height='1'/>"),
         refused},
        {"UTF-16", std::string("\xFF\xFE<\0s\0v\0g\0/\0>\0", 14), refused},
        {"inclusion is not followed",
         svg("<xi:include xmlns:xi='http://www.w3.org/2001/XInclude' href='/etc/hostname' parse='text'/>"), noGeometry},
        {"references only", svg("<use xlink:href='file:///etc/passwd#a' xmlns:xlink='http://www.w3.org/1999/xlink'/>"
                                "<image href='drawing.svg'/>"),
         noGeometry},
        {"undefined entity", svg("<rect width='1' height='1' id='&a;'/>"), noGeometry},
        {"empty", "", noGeometry},
        {"malformed", svg("<rect width='1' height='1'>"), noGeometry},
        {"not svg", "<html><rect width='1' height='1'/></html>", noGeometry},
        {"svg in another namespace", "<svg xmlns='urn:other'><rect width='1' height='1'/></svg>", noGeometry},
        {"nothing drawn", svg("<g/><rect width='0' height='4'/>"), noGeometry},
        {"only text", svg("<text>hi</text>"), noGeometry},
        {"everything unpainted", svg("<rect width='1' height='1' fill='none'/>"), noGeometry},
        {"hidden", svg("<rect width='1' height='1' visibility='hidden'/>"), noGeometry},
        {"display none", svg("<g style='display:none'><rect width='1' height='1'/></g>"), noGeometry},
        {"transparent", svg("<g opacity='0'><rect width='1' height='1'/></g>"), noGeometry},
        {"inside defs", svg("<defs><rect width='1' height='1'/></defs>"), noGeometry},
        {"coordinates overflow", svg("<path d='M0 0 L1e308 0' transform='scale(10)'/>"),
         "The SVG has coordinates too large to import."},
    };
    // In the overflow row, 1e308 is still a finite double, but scale(10) takes it past the largest
    // one, about 1.8e308. The row therefore tests the transformed coordinates, not the parsing of
    // the number.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(failureOf(c.text), c.message);
    }
}

TEST(SVGReader, FailureDescriptions)
{
    // FAIL() is reached only if the empty input is accepted; without it the test would pass with
    // none of the checks in the handler having run.
    try {
        readText("");
        FAIL();
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(*failure.errorDescription(), "SVG import: " + noGeometry);
        EXPECT_EQ(failure.caseText(), "invalid(\"" + noGeometry + "\")");
    }
    // An unreadable failure names its format in both texts, whereas an invalid one carries only
    // the message and is described as an SVG import.
    auto pdf = VectorDocument::Failure::unreadable(VectorDocument::Format::pdf, "The PDF has no pages.");
    EXPECT_EQ(*pdf.errorDescription(), "PDF import: The PDF has no pages.");
    EXPECT_EQ(pdf.caseText(), "unreadable(pdf, \"The PDF has no pages.\")");
    EXPECT_EQ(*VectorDocument::Failure::invalid("File exceeds 2 MB").errorDescription(), "SVG import: File exceeds 2 MB");
    EXPECT_EQ(rawValue(VectorDocument::Format::dxf), "DXF");
    // The lookup is case-sensitive: "PDF" is found and "pdf" is not.
    EXPECT_EQ(vectorFormatFromRaw("PDF"), VectorDocument::Format::pdf);
    EXPECT_EQ(vectorFormatFromRaw("pdf"), std::nullopt);
}

TEST(SVGReader, UnitsAndViewBoxGiveTheExtentInMillimetres)
{
    // The extent is what the body measures in millimetres; unitMM is the size of the unit the root
    // is written in, and declared tells whether the root named one. The two sizes can differ: with
    // width='100mm' and no view box the unit is 1 mm, yet 96 user units measure 25.4 mm.
    struct Case {
        const char* label;
        std::string root;
        std::string body;
        FBounds extent;
        double unitMM;
        bool declared;
    };
    // Fills the 24 by 24 view box exactly, so in most rows its extent shows where the view box
    // itself lands on the page.
    const std::string square = "<rect x='0' y='0' width='24' height='24'/>";
    // With 20 by 10 mm for a 24 by 24 box, meet takes the smaller scale 10/24: the square is 10 mm
    // wide and starts at (20-10)/2 = 5. Slice takes 20/24: it is 20 mm high and runs from -5 to
    // 15. With origin -12 and scale 10/24 the square starts at 12*10/24 = 5. If only the width is
    // given, 48 mm for 24 units sets the scale 2 for both axes.
    const std::vector<Case> cases = {
        {"view box scaled to 40 mm", "width='40.0mm' height='40.0mm' viewBox='0 0 24 24'", square, {0, 0, 40, 40}, 1, true},
        {"centimetres", "width='4cm' height='4cm' viewBox='0 0 24 24'", square, {0, 0, 40, 40}, 10, true},
        {"inches", "width='1in' height='1in' viewBox='0 0 24 24'", square, {0, 0, 25.4, 25.4}, 25.4, true},
        {"points", "width='72pt' height='72pt' viewBox='0 0 24 24'", square, {0, 0, 25.4, 25.4}, 25.4 / 72, true},
        {"unitless: one unit is one millimetre", "width='48' height='48' viewBox='0 0 24 24'", square, {0, 0, 48, 48}, 1, false},
        {"pixels are 1/96 inch", "width='48px' height='48px' viewBox='0 0 24 24'", square, {0, 0, 12.7, 12.7}, 25.4 / 96, true},
        {"a pixel height sets the unit", "height='96px' viewBox='0 0 24 24'", square, {0, 0, 25.4, 25.4}, 25.4 / 96, true},
        {"pixels without view box", "width='500px' height='500px'", "<rect width='96' height='96'/>", {0, 0, 25.4, 25.4}, 25.4 / 96, true},
        {"no size", "viewBox='0 0 24 24'", square, {0, 0, 24, 24}, 1, false},
        {"nothing at all", "", square, {0, 0, 24, 24}, 1, false},
        {"view box origin", "width='10mm' height='10mm' viewBox='-12 -12 24 24'", square, {5, 5, 15, 15}, 1, true},
        {"meet centres the narrow side", "width='20mm' height='10mm' viewBox='0 0 24 24'", square, {5, 0, 15, 10}, 1, true},
        {"xMinYMin", "width='20mm' height='10mm' viewBox='0 0 24 24' preserveAspectRatio='xMinYMin meet'", square, {0, 0, 10, 10}, 1, true},
        {"none stretches", "width='20mm' height='10mm' viewBox='0 0 24 24' preserveAspectRatio='none'", square, {0, 0, 20, 10}, 1, true},
        {"slice", "width='20mm' height='10mm' viewBox='0 0 24 24' preserveAspectRatio='xMidYMid slice'", square, {0, -5, 20, 15}, 1, true},
        {"one size and a view box", "width='48mm' viewBox='0 0 24 12'", "<rect width='24' height='12'/>", {0, 0, 48, 24}, 1, true},
        {"absolute size without view box: user units are CSS pixels", "width='100mm' height='100mm'",
         "<rect width='96' height='48'/>", {0, 0, 25.4, 12.7}, 1, true},
        {"millimetre lengths inside", "width='100mm' height='100mm'", "<rect width='10mm' height='1in'/>", {0, 0, 10, 25.4}, 1, true},
        {"group transforms", "width='10mm' height='10mm' viewBox='0 0 10 10'",
         "<g transform='translate(2 3)'><g transform='scale(2)'><rect width='1' height='1'/></g></g>", {2, 3, 4, 5}, 1, true},
        {"nested svg at x, y", "width='10mm' height='10mm' viewBox='0 0 10 10'",
         "<svg x='3' y='4'><rect width='1' height='1'/></svg>", {3, 4, 4, 5}, 1, true},
        {"percent lengths", "width='10mm' height='20mm' viewBox='0 0 10 20'", "<rect width='50%' height='50%'/>", {0, 0, 5, 10}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        VectorDocument document = readText(svg(c.body, c.root));
        auto extent = document.extentMM();
        ASSERT_TRUE(extent);
        EXPECT_NEAR(extent->minX, c.extent.minX, 1e-9);
        EXPECT_NEAR(extent->minY, c.extent.minY, 1e-9);
        EXPECT_NEAR(extent->maxX, c.extent.maxX, 1e-9);
        EXPECT_NEAR(extent->maxY, c.extent.maxY, 1e-9);
        // This tolerance is below the spacing of doubles near 10 and 25.4, so those units must
        // match to the last bit; the smaller point and pixel units have a little room for
        // rounding.
        EXPECT_NEAR(*document.drawingUnitMM, c.unitMM, 1e-15);
        EXPECT_EQ(document.drawingUnitDeclared, c.declared);
        EXPECT_EQ(document.format, VectorDocument::Format::svg);
    }
}

TEST(SVGReader, FillAndStrokeWithInheritance)
{
    // The root maps 30 units to 30 mm, so widths in the markup are millimetres before an element's
    // own transform. The outer group's paint reaches the leaf unchanged, the inner group overrides
    // it through its style attribute, and the later elements override it singly.
    VectorDocument document = readText(svg(
        "<g fill='#39855C' stroke='red' stroke-width='0.5'>"
        "  <path id='Leaf' d='M0 0 Q5 5 10 0 Z'/>"
        "  <g fill='none' style='stroke: blue; stroke-width: 2'>"
        "    <circle cx='5' cy='5' r='2' transform='scale(2)'/>"
        "    <rect width='4' height='4' fill='inherit' stroke='none' fill-rule='evenodd'/>"
        "  </g>"
        "  <line x1='0' y1='0' x2='10' y2='0' stroke='currentColor' color='#00ff00'/>"
        "  <polyline points='0 0 10 0 10 10' stroke='none' fill='url(#gradient)'/>"
        "  <polygon points='0 0 10 0 10 10 5' stroke='none' fill='rgb(1,2,3)' fill-opacity='0.5'/>"
        "</g>",
        "width='30mm' height='30mm' viewBox='0 0 30 30'"));
    std::vector<std::string> names;
    for (const auto& shape : document.shapes)
        names.push_back(shape.name);
    // The fill comes before the stroke, and the suffix appears only when one element gives both.
    // Elements without an id are named by kind and number. The line inherits a fill but gives only
    // its stroke, and the polygon is drawn in spite of the lone 5 that ends its points.
    EXPECT_EQ(names, (std::vector<std::string>{"Leaf (fill)", "Leaf (stroke)", "Circle 1", "Line 1", "Polygon 1"}));
    const auto& leafFill = document.shapes[0];
    EXPECT_EQ(leafFill.color, RGB(0x39, 0x85, 0x5C));
    EXPECT_FALSE(leafFill.strokeWidthMM);
    EXPECT_TRUE(leafFill.paths.at(0).closed());
    EXPECT_EQ(leafFill.winding, PolygonGeometry::Winding::nonZero);
    const auto& leafStroke = document.shapes[1];
    EXPECT_EQ(leafStroke.color, RGB(255, 0, 0));
    EXPECT_EQ(leafStroke.strokeWidthMM, 0.5);
    EXPECT_EQ(leafStroke.paths.at(0).segments().size(), 2u); // curve and closing line
    const auto& circle = document.shapes[2];
    // The style on the inner group replaces the red inherited from the outer one. The width of 2
    // is doubled by scale(2) to 4 mm.
    EXPECT_EQ(circle.color, RGB(0, 0, 255));
    EXPECT_EQ(circle.strokeWidthMM, 4.0); // scaled with its transform
    EXPECT_EQ(circle.paths.at(0).segments().size(), 4u);
    EXPECT_TRUE(circle.paths.at(0).closed());
    // The rect inherits fill='none' and sets no stroke: nothing is drawn.
    const auto& line = document.shapes[3];
    // currentColor takes the color property, here set on the same element, so the line is green
    // and not the inherited red.
    EXPECT_EQ(line.color, RGB(0, 255, 0));
    EXPECT_FALSE(line.paths.at(0).closed());
    EXPECT_EQ(document.shapes[4].color, RGB(1, 2, 3));
    // Only the polyline's gradient counts as skipped. A paint of none is a choice of the drawing
    // and leaves no entry.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"gradient or pattern paint", 1}}));
    for (const auto& shape : document.shapes) {
        EXPECT_EQ(shape.source, VectorDocument::Format::svg);
        EXPECT_FALSE(shape.layer);
        EXPECT_FALSE(shape.widthIsNominal);
    }
}

TEST(SVGReader, FillRulesAndZeroAreaFills)
{
    // The first path has neither Z nor paint attributes: it gets the default black fill and its
    // outline is closed for filling. The last sets fill-rule twice in one style, where the later
    // declaration wins.
    VectorDocument document = readText(svg("<path d='M0 0 H10' />"
                                           "<path fill-rule='evenodd' d='M0 0 H10 V10 H0 Z M2 2 H8 V8 H2 Z'/>"
                                           "<path style='fill-rule:evenodd;fill-rule:nonzero' d='M0 0 H1 V1 Z'/>"));
    ASSERT_EQ(document.shapes.size(), 3u);
    // A filled line has no area but is still a shape.
    EXPECT_FALSE(document.shapes[0].strokeWidthMM);
    EXPECT_TRUE(document.shapes[0].paths.at(0).closed());
    EXPECT_EQ(document.shapes[1].winding, PolygonGeometry::Winding::evenOdd);
    // Both subpaths stay in one shape; as separate shapes the even-odd rule could not cut the
    // inner square out of the outer one.
    EXPECT_EQ(document.shapes[1].paths.size(), 2u);
    EXPECT_EQ(document.shapes[2].winding, PolygonGeometry::Winding::nonZero);
}

TEST(SVGReader, StrokeWidthInMillimetres)
{
    // A negative widthMM marks a row in which nothing may be drawn, so the read must fail.
    struct Case {
        const char* root;
        const char* element;
        double widthMM;
    };
    // A missing stroke-width is one unit, here 40/20 = 2 mm. In the 200-unit view box a unit is
    // 0.1 mm, so 0.1 units would be 0.01 mm, but the result is raised to 0.05. Under scale(2 4)
    // the width is multiplied by the mean (2+4)/2 = 3; a geometric mean would give about 2.83.
    const Case cases[] = {
        {"width='20mm' height='10mm' viewBox='0 0 20 10'", "<line x2='20' stroke='black' stroke-width='1'/>", 1},
        {"width='40mm' height='40mm' viewBox='0 0 20 20'", "<line x2='20' stroke='black'/>", 2},
        {"width='20mm' height='10mm' viewBox='0 0 20 10'", "<line x2='20' stroke='black' stroke-width='0'/>", -1},
        {"width='20mm' height='10mm' viewBox='0 0 200 100'", "<line x2='20' stroke='black' stroke-width='0.1'/>", 0.05},
        {"width='20mm' height='10mm' viewBox='0 0 20 10'", "<line x2='20' stroke='black' transform='scale(2 4)'/>", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.element);
        if (c.widthMM < 0) {
            // The line is the only element, so with zero width the document has no geometry left
            // and the reader throws instead of returning an empty list.
            EXPECT_EQ(failureOf(svg(c.element, c.root)), noGeometry);
            continue;
        }
        VectorDocument document = readText(svg(c.element, c.root));
        ASSERT_EQ(document.shapes.size(), 1u);
        EXPECT_NEAR(*document.shapes[0].strokeWidthMM, c.widthMM, 1e-12);
    }
}

TEST(SVGReader, SkippedCounts)
{
    // Two texts count: the tspan belongs to its parent, and the texts inside metadata and the
    // undisplayed group are left out. Of the three style sheets only the one with the child
    // selector counts, as the blank one loses nothing and a plain class rule is understood. The
    // reference to a missing id and the one to another file make two. The element in a foreign
    // namespace is neither counted nor drawn.
    VectorDocument document = readText(svg("<style>g > .a { fill: red }</style><style> </style><style>.b { fill: blue }</style>"
                                           "<title>t</title><metadata><text/></metadata>"
                                           "<text>a<tspan>b</tspan></text><text/>"
                                           "<image href='http://example.com/x.png'/>"
                                           "<use href='#missing'/><use href='other.svg#r'/>"
                                           "<foreignObject><div xmlns='http://www.w3.org/1999/xhtml'/></foreignObject>"
                                           "<other:thing xmlns:other='urn:x'><rect width='1' height='1'/></other:thing>"
                                           "<rect id='r' width='1' height='1' stroke='url(#p)'/>"
                                           "<g display='none'><text/></g>"));
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"text", 2},
                                                                     {"image", 1},
                                                                     {"reused element", 2},
                                                                     {"embedded object", 1},
                                                                     {"style sheet", 1},
                                                                     {"gradient or pattern paint", 1}}));
    ASSERT_EQ(document.shapes.size(), 1u);
    // The stroke is a gradient and is dropped, which leaves one shape for the element, so its name
    // has no fill suffix.
    EXPECT_EQ(document.shapes[0].name, "r");
}

TEST(SVGReader, StyleSheetRulesFollowTheCascade)
{
    // r1 takes its fill from the class and its stroke from the rect rule. For special the id rule
    // beats the class. On p1 the class rule beats the fill attribute, and on p2 the style
    // attribute beats the class rule. p4 and the hidden group give no shape, while p5 inherits
    // from its group. The .hide rule stands after the @media block, so it also shows that parsing
    // goes on past a skipped at-rule.
    VectorDocument document = readText(svg(
        "<style><![CDATA[ /* exported */ .cls-1{fill:#ff0000;} #special { fill: #00ff00 }\n"
        "rect { stroke: #0000ff; stroke-width: 2 } path.thin, .cls-2 { fill: none; stroke: #123456 }\n"
        "@media print { rect { fill: black } } .hide { display: none } ]]></style>"
        "<rect class='cls-1' id='r1' width='1' height='1'/>"
        "<rect class='x  cls-1' id='special' width='1' height='1'/>"
        "<path id='p1' class='cls-1' fill='#000' d='M0 0h1v1z'/>"
        "<path id='p2' class='cls-1' style='fill:#0000ff' d='M0 0h1v1z'/>"
        "<path id='p3' class='thin' d='M0 0h1v1z'/>"
        "<path id='p4' class='hide' d='M0 0h1v1z'/>"
        "<g class='hide'><rect width='1' height='1'/></g>"
        "<g class='cls-2'><path id='p5' d='M0 0h1v1z'/></g>"));
    std::vector<std::string> names;
    // Puts name, colour and kind into one string so that a single comparison covers order, cascade
    // and the choice between fill and stroke.
    for (const auto& shape : document.shapes)
        names.push_back(shape.name + " " + shape.color.hex() + (shape.strokeWidthMM ? " stroke" : " fill"));
    EXPECT_EQ(names, (std::vector<std::string>{"r1 (fill) #FF0000 fill", "r1 (stroke) #0000FF stroke",
                                               "special (fill) #00FF00 fill", "special (stroke) #0000FF stroke",
                                               "p1 #FF0000 fill", "p2 #0000FF fill", "p3 #123456 stroke",
                                               "p5 #123456 stroke"}));
    // The at-rule is the part of the sheet that was left out.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"style sheet", 1}}));

    // At most 512 rules are kept; the rest of the sheet counts as left out.
    std::string sheet;
    // Numbering starts at 0, so c511 is the 512th rule and the last one kept. c512 has no rule and
    // falls back to the default black.
    for (int i = 0; i < 600; ++i)
        sheet += ".c" + std::to_string(i) + "{fill:#00ff00}";
    document = readText(svg("<style>" + sheet + "</style><rect class='c511' width='1' height='1'/>"
                            "<rect class='c512' width='1' height='1'/>"));
    // Fatal on mismatch because both shapes are indexed next.
    ASSERT_EQ(document.shapes.size(), 2u);
    EXPECT_EQ(document.shapes[0].color, RGB(0, 255, 0));
    EXPECT_EQ(document.shapes[1].color, RGB(0, 0, 0));
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"style sheet", 1}}));
}

TEST(SVGReader, NestingLimit)
{
    // Groups are nested inside one another, so each adds one level. The root and the rect add two
    // more: 254 groups give 256 levels and 255 give 257.
    auto nested = [](int groups) {
        std::string open, close;
        for (int i = 0; i < groups; ++i) {
            open += "<g>";
            close += "</g>";
        }
        return svg(open + "<rect width='1' height='1'/>" + close);
    };
    // The root, 254 groups and the rect make 256 levels.
    EXPECT_EQ(failureOf(nested(254)), "");
    EXPECT_EQ(failureOf(nested(255)), "The SVG nests deeper than 256 levels.");
    // Far deeper nesting is refused without recursion.
    EXPECT_EQ(failureOf(nested(250'000)), "The SVG nests deeper than 256 levels.");
}

TEST(SVGReader, ShapeSegmentAndElementLimits)
{
    // The extra text goes into the tag of each rect, so one helper can also produce rects that
    // give two shapes.
    auto rects = [](int count, const char* extra = "") {
        std::string body;
        for (int i = 0; i < count; ++i)
            body += std::string("<rect width='1' height='1'") + extra + "/>";
        return svg(body);
    };
    EXPECT_EQ(readText(rects(4096)).shapes.size(), 4096u);
    const std::string limit = "The SVG exceeds 4096 shapes or 200000 curve segments.";
    EXPECT_EQ(failureOf(rects(4097)), limit);
    // A fill and a stroke are separate shapes: 2049 rects make 4098, over the limit, though there
    // are far fewer than 4096 elements.
    EXPECT_EQ(failureOf(rects(2049, " stroke='red'")), limit); // two shapes each

    // Alternating between x = 1 and x = 0 gives each segment a length. Repeating the same target
    // would produce degenerate segments, which the path parser leaves out, and the count would
    // fall short.
    auto path = [](int segments) {
        std::string d = "M0 0";
        for (int i = 1; i <= segments; ++i)
            d += i % 2 ? " H1" : " H0";
        return svg("<path d='" + d + "'/>");
    };
    EXPECT_EQ(failureOf(path(200'000)), "");
    EXPECT_EQ(failureOf(path(200'001)), limit);

    std::string many;
    // The root, 99,998 groups and the rect make 100,000 elements.
    for (int i = 0; i < 99'998; ++i)
        many += "<g/>";
    // The empty groups draw nothing but still count as elements, and they are siblings, so the
    // nesting limit is not involved. One more group makes 100,001.
    EXPECT_EQ(failureOf(svg(many + "<rect width='1' height='1'/>")), "");
    EXPECT_EQ(failureOf(svg(many + "<g/><rect width='1' height='1'/>")), "The SVG has more than 100000 elements.");
}

TEST(SVGReader, ReadIsReadSVG)
{
    std::string text = svg("<rect width='2' height='3'/>");
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    // Uses the general entry point with no format given. The root has neither size nor view box,
    // so one unit is one millimetre and the extent equals the rect.
    VectorDocument a = VectorDocument::read(bytes);
    EXPECT_EQ(a.shapes.size(), 1u);
    EXPECT_EQ(a.extentMM(), (FBounds{0, 0, 2, 3}));
}

// A line or outline of no length draws nothing unless its cap makes a dot; what is dropped is
// counted.
TEST(SVGReader, DegenerateGeometryIsCounted)
{
    // The line starts and ends at one point, and the polygon repeats a single point. The rect
    // keeps a drawable shape in the document; without it the read would fail and there would be no
    // counts to look at.
    std::string text = svg("<line x1='1' y1='1' x2='1' y2='1' stroke='black'/>"
                           "<polygon points='5,5 5,5 5,5' fill='red' stroke='black'/>"
                           "<rect width='4' height='4'/>");
    const auto document = VectorDocument::readSVG(std::vector<std::uint8_t>(text.begin(), text.end()));
    EXPECT_EQ(document.shapes.size(), 1u);
    // The polygon asks for both fill and stroke, yet the total is 2 for the two elements.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"degenerate geometry", 2}}));
}

TEST(SVGReader, LayerGroupsNameTheLayerOfTheirShapes)
{
    // The prefix has to be declared on the root, since an undeclared one would make the inkscape
    // attributes invalid for a parser that handles namespaces.
    const std::string inkscape = "xmlns:inkscape='http://www.inkscape.org/namespaces/inkscape'";
    VectorDocument document = readText(svg(
        "<rect id='loose' width='1' height='1'/>"
        "<g inkscape:groupmode='layer' inkscape:label='Fills' id='layer1'>"
        "  <rect id='a' width='1' height='1' fill='red'/>"
        "  <g><rect id='b' width='1' height='1' fill='blue'/></g>"
        "  <g inkscape:groupmode='layer' inkscape:label='Detail'><rect id='c' width='1' height='1'/></g>"
        "  <rect id='d' width='1' height='1' fill='red'/>"
        "</g>"
        "<g inkscape:groupmode='layer' id='layer2'><rect id='e' width='1' height='1'/></g>"
        "<g inkscape:label='Not a layer'><rect id='f' width='1' height='1'/></g>",
        inkscape));
    std::vector<std::pair<std::string, std::optional<std::string>>> layers;
    for (const auto& shape : document.shapes)
        layers.emplace_back(shape.name, shape.layer);
    using Row = std::pair<std::string, std::optional<std::string>>;
    // A shape takes the nearest enclosing layer: b finds Fills through a plain group, c the inner
    // Detail, and d is back in Fills once Detail has closed. A layer without a label goes by its
    // id, as with e. A label without groupmode='layer' makes no layer, so f has none.
    EXPECT_EQ(layers, (std::vector<Row>{{"loose", std::nullopt},
                                        {"a", "Fills"},
                                        {"b", "Fills"},
                                        {"c", "Detail"},
                                        {"d", "Fills"},
                                        {"e", "layer2"},
                                        {"f", std::nullopt}}));
    // Layers are listed once each in order of first appearance; d returns to Fills after Detail
    // without adding a second entry.
    EXPECT_EQ(document.layers(), (std::vector<std::string>{"Fills", "Detail", "layer2"}));
}

TEST(SVGReader, UseDrawsElementsOfTheDocument)
{
    // A view box of 100 units on 100 mm makes user units and millimetres equal, so the expected
    // extents can be read straight from the markup.
    const std::string xlink = "xmlns:xlink='http://www.w3.org/1999/xlink' width='100mm' height='100mm' viewBox='0 0 100 100'";
    // When failure is set, only the message is compared and extents is not looked at.
    struct Case {
        const char* label;
        std::string body;
        std::vector<FBounds> extents; // of the shapes in order
        std::string failure;
    };
    const std::string bar = "<defs><rect id='bar' width='1' height='10'/></defs>";
    // Each group refers to the one before it, so drawing u17 follows 18 nested references down to
    // u0, more than the 16 allowed. There is no loop, so the depth limit is tested apart from the
    // check for self-reference.
    std::string deep = "<defs><rect id='u0' width='1' height='1'/>";
    for (int i = 1; i <= 17; ++i)
        deep += "<g id='u" + std::to_string(i) + "'><use href='#u" + std::to_string(i - 1) + "' x='1'/></g>";
    deep += "</defs>";
    // Ten copies of ten copies of … five levels: over 100000 groups drawn from 56 elements.
    std::string wide = "<defs><g id='w0'/>";
    // Each level multiplies by ten: one use of w5 draws 1+10+100+1000+10000+100000 = 111111
    // groups. Only six references are nested at the deepest point, so the repeat limit is reached
    // and not the depth limit.
    for (int i = 1; i <= 5; ++i) {
        wide += "<g id='w" + std::to_string(i) + "'>";
        for (int k = 0; k < 10; ++k)
            wide += "<use href='#w" + std::to_string(i - 1) + "'/>";
        wide += "</g>";
    }
    wide += "</defs>";
    // Positions add up through nested references: the second bar of the pair lies at 10+3 = 13.
    // Under rotate(90) a point (x, y) goes to (-y, x), so the square from 0 to 2 lands at -2 to 0
    // in x and keeps 0 to 2 in y.
    const std::vector<Case> cases = {
        {"bar code: a shape used at x", bar + "<use href='#bar' x='2'/><use xlink:href='#bar' x='5'/>",
         {{2, 0, 3, 10}, {5, 0, 6, 10}}, ""},
        {"a drawn group used again with a transform",
         "<g id='flake'><rect width='2' height='2'/></g><use href='#flake' transform='translate(10 0)'/>"
         "<use href='#flake' transform='rotate(90)'/>",
         {{0, 0, 2, 2}, {10, 0, 12, 2}, {-2, 0, 0, 2}}, ""},
        {"a reference before its element", "<use href='#later' y='5'/><defs><rect id='later' width='1' height='1'/></defs>",
         {{0, 5, 1, 6}}, ""},
        {"nested references", bar + "<g id='pair'><use href='#bar'/><use href='#bar' x='3'/></g>"
                                    "<use href='#pair' x='10' fill='red'/>",
         {{0, 0, 1, 10}, {3, 0, 4, 10}, {10, 0, 11, 10}, {13, 0, 14, 10}}, ""},
        {"a symbol without its own view box", "<symbol id='s'><rect width='1' height='1'/></symbol><use href='#s' x='4'/>",
         {{4, 0, 5, 1}}, ""},
        {"a reference to itself", "<g id='loop'><rect width='1' height='1'/><use href='#loop'/></g>", {},
         "The SVG has an element that refers to itself."},
        {"references nested past the bound", deep + "<use href='#u17'/><rect width='1' height='1'/>", {},
         "The SVG nests references to other elements deeper than 16 levels."},
        {"references repeated past the bound", wide + "<rect width='1' height='1'/><use href='#w5'/>", {},
         "The SVG repeats referenced elements more than 100000 times."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        if (!c.failure.empty()) {
            EXPECT_EQ(failureOf(svg(c.body, xlink)), c.failure);
            continue;
        }
        VectorDocument document = readText(svg(c.body, xlink));
        // Shapes alone would not show a reference that was given up, so the skipped entry must be
        // absent as well.
        EXPECT_FALSE(document.skipped.contains("reused element"));
        ASSERT_EQ(document.shapes.size(), c.extents.size());
        for (std::size_t i = 0; i < c.extents.size(); ++i) {
            // extentMM() works on a whole document, so each shape is put into a document of its
            // own to measure it separately.
            VectorDocument one;
            one.shapes = {document.shapes[i]};
            const auto extent = *one.extentMM();
            EXPECT_NEAR(extent.minX, c.extents[i].minX, 1e-9) << i;
            EXPECT_NEAR(extent.minY, c.extents[i].minY, 1e-9) << i;
            EXPECT_NEAR(extent.maxX, c.extents[i].maxX, 1e-9) << i;
            EXPECT_NEAR(extent.maxY, c.extents[i].maxY, 1e-9) << i;
        }
    }
    // Paint given on the reference is inherited by what it draws.
    VectorDocument painted = readText(svg(bar + "<use href='#bar' fill='#ff0000'/>", xlink));
    ASSERT_EQ(painted.shapes.size(), 1u);
    EXPECT_EQ(painted.shapes[0].color, RGB(255, 0, 0));
}
