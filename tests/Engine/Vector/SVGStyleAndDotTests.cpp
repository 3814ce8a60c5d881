#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "Engine/Vector/VectorDocument.h"

using namespace qm;

namespace {

VectorDocument readSvg(const std::string& body, const std::string& rootAttributes = "")
{
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + body + "</svg>";
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return VectorDocument::readSVG(bytes);
}

} // namespace

// Style sheets apply wherever they stand: inside <defs>, after the shapes, several sheets.
TEST(SVGStyleSheets, ReadBeforeStylesResolve)
{
    struct Case {
        std::string name;
        std::string body;
    };
    const std::vector<Case> cases{
        {"in defs", "<defs><style>.a{fill:#ff0000}</style></defs><rect class=\"a\" width=\"4\" height=\"4\"/>"},
        {"after the shapes", "<rect class=\"a\" width=\"4\" height=\"4\"/><style>.a{fill:#ff0000}</style>"},
        {"CDATA in defs", "<defs><style><![CDATA[ rect.a { fill: rgb(255,0,0) } ]]></style></defs>"
                          "<rect class=\"a\" width=\"4\" height=\"4\"/>"},
        {"second sheet", "<style>.b{fill:blue}</style><rect class=\"a\" width=\"4\" height=\"4\"/>"
                         "<defs><style>.a{fill:red}</style></defs>"},
    };
    for (const auto& c : cases) {
        const auto document = readSvg(c.body);
        ASSERT_EQ(document.shapes.size(), 1u) << c.name;
        EXPECT_EQ(document.shapes[0].color, RGB(255, 0, 0)) << c.name;
        EXPECT_TRUE(document.skipped.empty()) << c.name;
    }
}

// Colours with alpha and functional forms are read; alpha 0 paints nothing; a colour the
// reader cannot read is counted instead of turning black silently.
TEST(SVGColors, AlphaAndFunctionalForms)
{
    struct Case {
        std::string fill;
        std::optional<RGB> color; // nothing: not painted
    };
    const std::vector<Case> cases{
        {"transparent", std::nullopt},
        {"rgba(10, 20, 30, 0)", std::nullopt},
        {"#11223300", std::nullopt},
        {"#1230", std::nullopt},
        {"hsla(120, 100%, 50%, 0)", std::nullopt},
        {"rgba(10, 20, 30, 0.5)", RGB(10, 20, 30)},
        {"rgb(10 20 30 / 50%)", RGB(10, 20, 30)},
        {"#112233cc", RGB(0x11, 0x22, 0x33)},
        {"#123f", RGB(0x11, 0x22, 0x33)},
        {"hsl(0, 100%, 50%)", RGB(255, 0, 0)},
        {"hsl(120deg 100% 25%)", RGB(0, 128, 0)},
        {"hsl(240, 100%, 50%)", RGB(0, 0, 255)},
        {"HSL(0, 0%, 100%)", RGB(255, 255, 255)},
    };
    for (const auto& c : cases) {
        const std::string body = "<rect width=\"4\" height=\"4\" fill=\"" + c.fill +
                                 "\"/><rect x=\"10\" width=\"4\" height=\"4\" fill=\"#000001\"/>";
        const auto document = readSvg(body);
        if (c.color) {
            ASSERT_EQ(document.shapes.size(), 2u) << c.fill;
            EXPECT_EQ(document.shapes[0].color, *c.color) << c.fill;
        } else {
            EXPECT_EQ(document.shapes.size(), 1u) << c.fill;
        }
        EXPECT_TRUE(document.skipped.empty()) << c.fill;
    }
    // An unreadable colour keeps the inherited paint and is counted.
    const auto document = readSvg("<g fill=\"#00ff00\"><rect width=\"4\" height=\"4\" fill=\"color(display-p3 1 0 0)\"/></g>");
    ASSERT_EQ(document.shapes.size(), 1u);
    EXPECT_EQ(document.shapes[0].color, RGB(0, 255, 0));
    EXPECT_EQ(document.skipped.at("unsupported colour"), 1);
    // currentColor that is transparent paints nothing.
    EXPECT_EQ(readSvg("<g color=\"transparent\"><rect width=\"4\" height=\"4\" fill=\"currentColor\"/></g>"
                      "<rect x=\"9\" width=\"1\" height=\"1\"/>")
                  .shapes.size(),
              1u);
}

// Zero-length subpaths drawn with round (or square) caps become dots of the stroke width:
// filled discs (squares) centred on the point, in the stroke colour.
TEST(SVGDots, ZeroLengthSubpathsWithCaps)
{
    const std::string root = "width=\"48mm\" height=\"48mm\" viewBox=\"0 0 24 24\" fill=\"none\" stroke=\"#2a6568\" "
                             "stroke-width=\"2\"";
    // The divide motif: a line and two dots.
    const auto document = readSvg("<path stroke-linecap=\"round\" d=\"M5 12h14M12 6h.01M12 18v0\"/>", root);
    ASSERT_EQ(document.shapes.size(), 2u);
    const auto& stroke = document.shapes[0];
    const auto& dots = document.shapes[1];
    EXPECT_EQ(stroke.paths.size(), 2u); // "h.01" has a length: it stays a line
    EXPECT_FALSE(dots.strokeWidthMM.has_value());
    EXPECT_EQ(dots.color, RGB(0x2a, 0x65, 0x68));
    EXPECT_EQ(dots.name, "Path 1 (dots)");
    ASSERT_EQ(dots.paths.size(), 1u);
    const auto bounds = dots.paths[0].flattened(0.001, 30, 100000).bounds();
    // Centre (12, 18) units = (24, 36) mm; diameter 2 units = 4 mm.
    EXPECT_NEAR(bounds->minX, 22, 0.01);
    EXPECT_NEAR(bounds->maxX, 26, 0.01);
    EXPECT_NEAR(bounds->minY, 34, 0.01);
    EXPECT_NEAR(bounds->maxY, 38, 0.01);

    struct Case {
        std::string body;
        std::size_t shapes;
    };
    const std::vector<Case> cases{
        {"<path stroke-linecap=\"round\" d=\"M3 3Z\"/>", 1},
        {"<path stroke-linecap=\"square\" d=\"M3 3l0 0\"/>", 1},
        {"<line stroke-linecap=\"round\" x1=\"3\" y1=\"3\" x2=\"3\" y2=\"3\"/>", 1},
        {"<circle cx=\"3\" cy=\"3\" r=\"1\"/><path d=\"M3 3Z\"/>", 1},          // butt caps: no dot
        {"<circle cx=\"3\" cy=\"3\" r=\"1\"/><path stroke-linecap=\"round\" d=\"M3 3\"/>", 1}, // moveto alone
    };
    for (const auto& c : cases) {
        std::size_t count = 0;
        try {
            count = readSvg(c.body, root).shapes.size();
        } catch (const VectorDocument::Failure& failure) {
            ADD_FAILURE() << c.body << ": " << failure.message();
        }
        EXPECT_EQ(count, c.shapes) << c.body;
    }
}

// <switch> draws its first child whose conditions hold, not every child.
TEST(SVGSwitch, DrawsFirstEligibleChild)
{
    const auto document = readSvg(
        "<switch><foreignObject requiredExtensions=\"http://example.com/ext\"><p/></foreignObject>"
        "<rect id=\"chosen\" width=\"4\" height=\"4\"/><rect id=\"fallback\" width=\"8\" height=\"8\"/></switch>"
        "<switch><circle id=\"first\" r=\"2\"/><circle id=\"second\" r=\"3\"/></switch>");
    std::vector<std::string> names;
    for (const auto& shape : document.shapes)
        names.push_back(shape.name);
    EXPECT_EQ(names, (std::vector<std::string>{"chosen", "first"}));
    EXPECT_TRUE(document.skipped.empty());
}
