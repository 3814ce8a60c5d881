/*
 * Checks DXFVectorReader in two ways: against values recorded from an independent library, and
 * against small drawings assembled as text inside the tests. Bytes go into read, and the tests
 * then look at the shapes, layers and skipped counts of the returned document, or at the message
 * of the Failure it throws. Geometry is mostly judged on flattened paths, so a different but
 * equivalent set of curve segments still passes. Expected coordinates are in millimetres with y
 * pointing down, while the drawings have y pointing up. The tests share helpers and one message
 * constant but no mutable state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Engine/Vector/DXFVectorReader.h"
#include "tests/Engine/Vector/DXFSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Expected whenever the input is accepted as text but leaves nothing to draw: an empty file, text
// entities alone, or only a zero-length line. It is compared character for character.
const std::string noGeometry =
    "No supported visible 2D geometry (lines, polylines, circles, arcs, ellipses or splines).";

// Copies the characters byte for byte, so a raw code page byte such as \xE4 reaches the reader
// unchanged. A Failure is not caught here, so an unexpected refusal fails the calling test.
VectorDocument readText(const std::string& text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    return DXFVectorReader::read(bytes);
}

// Gives the refusal message for comparison. The format and the "DXF import: " prefix of the
// description are checked on the way, so each refusal case covers them too. Exceptions of another
// type pass through and fail the test.
std::string failureOf(const std::vector<std::uint8_t>& bytes)
{
    try {
        DXFVectorReader::read(bytes);
    } catch (const VectorDocument::Failure& failure) {
        EXPECT_EQ(failure.format(), VectorDocument::Format::dxf);
        EXPECT_EQ(*failure.errorDescription(), "DXF import: " + failure.message());
        return failure.message();
    }
    // Reached only when the read succeeded, so a case that expects a refusal message fails its
    // comparison.
    return "";
}

// Bounds of the flattened paths (the curve itself, not its control points).
std::vector<double> curveExtent(const VectorDocument& document)
{
    // Starting from inverted infinities lets the first point set all four bounds. A document
    // without points returns them unchanged, which no finite expected extent matches.
    double lo[2] = {INFINITY, INFINITY}, hi[2] = {-INFINITY, -INFINITY};
    for (const auto& shape : document.shapes)
        for (const auto& path : shape.paths)
            for (const auto& p : path.flattened(0.0005, 30, 1000000).points) {
                lo[0] = std::min(lo[0], p.x);
                lo[1] = std::min(lo[1], p.y);
                hi[0] = std::max(hi[0], p.x);
                hi[1] = std::max(hi[1], p.y);
            }
    // The order minX, minY, maxX, maxY must match the extent arrays of the oracle, which are
    // compared index by index.
    return {lo[0], lo[1], hi[0], hi[1]};
}

std::string kindOf(const std::string& name) { return name.substr(0, name.find(' ')); }

} // namespace

// Every fixture and every shared sample agrees with python3-ezdxf (make_dxf_oracle.py):
// unit, shapes per entity kind (block references expanded), layers in order, closed flags
// of every path in order, curve extents of the drawing and of every shape.
TEST(DXFVectorReader, AgreesWithEzdxfOracle)
{
    std::ifstream in(std::string(QM_TEST_DATA_DIR) + "/vector/dxf_oracle.json");
    ASSERT_TRUE(in.good());
    const auto oracle = nlohmann::json::parse(in);
    const auto samples = samplesDir();
    // Counts the files really read, since entries from the samples folder are skipped where that
    // folder is absent.
    int compared = 0;
    for (const auto& [key, expected] : oracle.items()) {
        SCOPED_TRACE(key);
        std::filesystem::path file;
        // rfind with position 0 can only match at the start, so this is a prefix test. The 8
        // characters of "samples/" are then cut off: "samples/a.dxf" becomes dxf/a.dxf inside the
        // samples folder.
        if (key.rfind("samples/", 0) == 0) {
            if (!samples)
                continue;
            file = *samples / "dxf" / key.substr(8);
        } else {
            file = std::filesystem::path(QM_TEST_DATA_DIR) / "vector" / key;
        }
        // A listed file that cannot be opened yields no bytes, which the reader refuses by
        // throwing, so a missing fixture fails the test instead of being passed over.
        const VectorDocument document = DXFVectorReader::read(readBytes(file));
        ++compared;
        EXPECT_EQ(document.format, VectorDocument::Format::dxf);
        // A null unit stands for a drawing that declares none: the reader must then fall back to 1
        // mm and say that the unit was not declared.
        if (expected["unitMM"].is_null()) {
            EXPECT_FALSE(document.drawingUnitDeclared);
            EXPECT_EQ(document.drawingUnitMM, 1.0);
        } else {
            EXPECT_TRUE(document.drawingUnitDeclared);
            EXPECT_DOUBLE_EQ(*document.drawingUnitMM, expected["unitMM"].get<double>());
        }
        std::map<std::string, int> counts;
        for (const auto& shape : document.shapes)
            ++counts[kindOf(shape.name)];
        std::map<std::string, int> expectedCounts;
        // Both polyline types map to one kind, so their counts are added: 2 LWPOLYLINE and 1
        // POLYLINE expect 3 "Polyline". A type missing from this table makes at() throw, so a new
        // entity type in the oracle needs a row here.
        const std::map<std::string, std::string> kinds{{"LINE", "Line"},         {"LWPOLYLINE", "Polyline"},
                                                       {"POLYLINE", "Polyline"}, {"CIRCLE", "Circle"},
                                                       {"ARC", "Arc"},           {"ELLIPSE", "Ellipse"},
                                                       {"SPLINE", "Spline"},     {"HATCH", "Hatch"}};
        for (const auto& [type, count] : expected["counts"].items())
            expectedCounts[kinds.at(type)] += count.get<int>();
        EXPECT_EQ(counts, expectedCounts);
        EXPECT_EQ(document.layers(), expected["layers"].get<std::vector<std::string>>());
        // One flat list over all shapes, in drawing order. A hatch adds one flag per boundary
        // loop, so the list can be longer than the list of shapes.
        std::vector<bool> closed;
        for (const auto& shape : document.shapes) {
            const bool hatch = kindOf(shape.name) == "Hatch";
            if (!hatch) {
                ASSERT_EQ(shape.paths.size(), 1u);
            }
            for (const auto& path : shape.paths)
                closed.push_back(path.closed());
            EXPECT_TRUE(shape.widthIsNominal);
            EXPECT_EQ(shape.source, VectorDocument::Format::dxf);
            // Hatches are filled areas, everything else a stroked line.
            EXPECT_EQ(shape.strokeWidthMM.has_value(), !hatch);
        }
        EXPECT_EQ(closed, expected["closed"].get<std::vector<bool>>());
        // Shape by shape: block contents placed where ezdxf places them. A spline given by
        // fit points only is drawn through them as a Catmull-Rom curve, not by ezdxf's
        // global interpolation, so it may bow differently between the points.
        const auto shapeExtents = expected["shapeExtentsMM"].get<std::vector<std::vector<double>>>();
        // Must stop the test on a mismatch, because the loop below uses the same index for both
        // lists.
        ASSERT_EQ(shapeExtents.size(), document.shapes.size());
        for (std::size_t k = 0; k < shapeExtents.size(); ++k) {
            // Wrapping a single shape in its own document lets curveExtent measure it alone. An
            // error inside the drawing, which the overall extent would hide, shows up this way.
            VectorDocument one;
            one.shapes.push_back(document.shapes[k]);
            const auto own = curveExtent(one);
            const double tolerance = kindOf(document.shapes[k].name) == "Spline" ? 0.1 : 0.01;
            for (int i = 0; i < 4; ++i)
                EXPECT_NEAR(own[static_cast<std::size_t>(i)], shapeExtents[k][static_cast<std::size_t>(i)], tolerance)
                    << document.shapes[k].name << " " << i;
        }
        const auto extent = curveExtent(document);
        const auto expectedExtent = expected["extentMM"].get<std::vector<double>>();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(extent[i], expectedExtent[i], 0.01) << i;
    }
    // Keeps the test from passing without having compared anything, for example when the oracle is
    // empty or holds only skipped samples.
    EXPECT_GE(compared, 2);
}

TEST(DXFVectorReader, FixtureDetails)
{
    const auto document =
        DXFVectorReader::read(readBytes(std::string(QM_TEST_DATA_DIR) + "/vector/dxf/entities-R2000.dxf"));
    // The whole map is compared, so an entity skipped for any further reason fails here as well.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"on hidden layers", 1}, {"text", 1}}));
    std::map<std::string, const VectorDocument::Shape*> byName;
    for (const auto& shape : document.shapes)
        byName[shape.name] = &shape;
    // Colour by layer (red, blue) or own index 2 (yellow); lineweight by layer 0.50 mm.
    EXPECT_EQ(byName.at("Line 1")->color, RGB(255, 0, 0));
    EXPECT_EQ(byName.at("Circle 1")->color, RGB(255, 255, 0));
    EXPECT_EQ(byName.at("Ellipse 2")->color, RGB(0, 0, 255));
    EXPECT_EQ(*byName.at("Line 1")->strokeWidthMM, 0.25);
    EXPECT_EQ(*byName.at("Circle 1")->strokeWidthMM, 0.5);
    // A nominal width does not scale with the drawing unit.
    const auto inches = document.withDrawingUnit(25.4);
    EXPECT_EQ(*inches.shapes[0].strokeWidthMM, 0.25);
    // The factor is 25.4 / 10: the extent must grow from the fixture's 10 mm unit to inches, while
    // the nominal width above stays at 0.25.
    EXPECT_NEAR(inches.extentMM()->width(), document.extentMM()->width() * 2.54, 1e-9);
}

// Bulges: a positive bulge of 1 from (0,0) to (2,0) is the lower half circle in DXF (y up),
// the upper half in millimetres (y down); a mirrored extrusion flips x.
TEST(DXFVectorReader, BulgesAndExtrusion)
{
    // Group 42 follows the first vertex and so bends the segment that starts there. A bulge is the
    // tangent of a quarter of the sweep: 1 gives 4 × 45° = 180°.
    const auto document = readText(dxfDrawing(
        "0\nLWPOLYLINE\n8\n0\n90\n2\n70\n0\n10\n0\n20\n0\n42\n1\n10\n2\n20\n0\n"
        "0\nCIRCLE\n8\n0\n10\n5\n20\n0\n40\n1\n210\n0\n220\n0\n230\n-1\n"));
    ASSERT_EQ(document.shapes.size(), 2u);
    // With a chord of 2 and a sweep of 180°, the arc has radius 1 around (1, 0). The distance
    // check proves the circle, the sign of y proves which half was drawn.
    for (const auto& p : document.shapes[0].paths[0].flattened(0.001, 30, 100000).points) {
        EXPECT_NEAR(std::hypot(p.x - 1, p.y), 1, 0.002);
        EXPECT_GE(p.y, -1e-9);
    }
    // The centre x of 5 becomes −5 under the extrusion (0, 0, −1), so radius 1 spans −6 to −4.
    const auto circle = document.shapes[1].paths[0].flattened(0.001, 30, 100000).bounds();
    EXPECT_NEAR(circle->minX, -6, 0.002);
    EXPECT_NEAR(circle->maxX, -4, 0.002);
}

// At 1e300 a double cannot resolve a step of 360, so bringing an angle into range by repeated
// adding or subtracting would never end. No time is measured: a reader that loops shows up as a
// test that does not finish.
TEST(DXFVectorReader, HugeAnglesReturnAtOnce)
{
    const auto arc = [](const std::string& start, const std::string& end) {
        return "0\nARC\n8\n0\n10\n0\n20\n0\n40\n10\n50\n" + start + "\n51\n" + end + "\n";
    };
    // Groups 41 and 42 are parameters in radians, unlike the degrees of an arc. The major axis is
    // 10 long and the ratio 0.5, so the same bound of 10 holds for both kinds.
    const auto ellipse = [](const std::string& start, const std::string& end) {
        return "0\nELLIPSE\n8\n0\n10\n0\n20\n0\n11\n10\n21\n0\n40\n0.5\n41\n" + start + "\n42\n" + end + "\n";
    };
    const auto hatchArc = [](const std::string& start, const std::string& end) {
        return "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n92\n1\n93\n1\n72\n2\n10\n0\n20\n0\n"
               "40\n10\n50\n" + start + "\n51\n" + end + "\n73\n1\n97\n0\n75\n0\n76\n1\n98\n0\n";
    };
    struct Case {
        const char* name;
        std::string entity;
    };
    const std::vector<Case> cases = {
        {"arc 1e300 degrees", arc("1e300", "10")},
        {"arc ending at 1e300 degrees", arc("0", "1e300")},
        {"arc both huge", arc("1e300", "1e300")},
        {"arc -1e300 degrees", arc("-1e300", "1e300")},
        {"arc 1e12 degrees", arc("1e12", "1e12")},
        {"ellipse 1e300", ellipse("1e300", "0")},
        {"ellipse -1e300 to 1e300", ellipse("-1e300", "1e300")},
    };
    // A lone arc edge of a hatch: what matters is that reading returns.
    try {
        (void)readText(dxfDrawing(hatchArc("1e300", "-1e300")));
    } catch (const VectorDocument::Failure&) {
    }
    for (const auto& c : cases) {
        const auto document = readText(dxfDrawing(c.entity));
        ASSERT_FALSE(document.shapes.empty()) << c.name;
        const auto bounds = document.shapes[0].paths[0].flattened(0.01, 30, 100000).bounds();
        ASSERT_TRUE(bounds) << c.name;
        // Whatever sweep results from such angles, the curve has to stay on its circle or ellipse:
        // no coordinate beyond 10, plus 0.01 for flattening. NaN would fail the comparison too.
        EXPECT_LE(std::max({std::abs(bounds->minX), std::abs(bounds->maxX), std::abs(bounds->minY),
                            std::abs(bounds->maxY)}),
                  10.01)
            << c.name;
    }
    // A whole number of turns before a quarter sweep keeps the quarter.
    const auto quarter = readText(dxfDrawing(arc("360000000000", "360000000090")));
    // 360000000000 is exactly 10^9 turns of 360°, so the arc above must reduce to 0° to 90° and
    // match this one.
    const auto plain = readText(dxfDrawing(arc("0", "90")));
    const auto bounds = quarter.shapes.at(0).paths.at(0).flattened(0.001, 30, 100000).bounds();
    const auto expected = plain.shapes.at(0).paths.at(0).flattened(0.001, 30, 100000).bounds();
    ASSERT_TRUE(bounds && expected);
    EXPECT_NEAR(bounds->minX, expected->minX, 0.01);
    EXPECT_NEAR(bounds->maxX, expected->maxX, 0.01);
    EXPECT_NEAR(bounds->minY, expected->minY, 0.01);
    EXPECT_NEAR(bounds->maxY, expected->maxY, 0.01);
    // Guards against both arcs being wrong in the same way: a quarter of radius 10 is 10 wide, a
    // full circle would be 20.
    EXPECT_NEAR(bounds->maxX - bounds->minX, 10, 0.01);
}

TEST(DXFVectorReader, NamesInCodePageAndEscapes)
{
    // The first name holds the single byte E4, which is not valid UTF-8 by itself and must be
    // decoded through a code page. The second spells its escape out as plain characters, since the
    // doubled backslash leaves \U+00E9 in the drawing.
    const auto document = readText(dxfDrawing(dxfLine(0, 0, 1, 0, "Ebene\xE4") + dxfLine(0, 0, 1, 1, "Caf\\U+00E9")));
    EXPECT_EQ(document.layers(), (std::vector<std::string>{"Ebene\u00E4", "Caf\u00E9"}));
}

// A true colour (group 420) wins over the index; index 0 (by block) and 7 are black.
TEST(DXFVectorReader, TrueColorAndSpecialIndices)
{
    const auto document = readText(dxfDrawing("0\nLINE\n8\n0\n62\n1\n420\n1193046\n10\n0\n20\n0\n11\n1\n21\n0\n"
                                              "0\nLINE\n8\n0\n62\n0\n10\n0\n20\n0\n11\n1\n21\n1\n"
                                              "0\nLINE\n8\n0\n62\n7\n10\n0\n20\n0\n11\n1\n21\n2\n"));
    ASSERT_EQ(document.shapes.size(), 3u);
    // 1193046 is 0x123456, split into red 0x12, green 0x34 and blue 0x56. The line also has index
    // 1, which must lose.
    EXPECT_EQ(document.shapes[0].color, RGB(0x12, 0x34, 0x56));
    EXPECT_EQ(document.shapes[1].color, RGB(0, 0, 0));
    EXPECT_EQ(document.shapes[2].color, RGB(0, 0, 0));
}

TEST(DXFVectorReader, Refusals)
{
    struct Case {
        std::string name;
        std::vector<std::uint8_t> bytes;
        std::string message;
    };
    auto bytesOf = [](const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); };
    // One line more than the 25000 shapes allowed, each with a different end point.
    std::string manyLines;
    for (int i = 0; i < 25'001; ++i)
        manyLines += dxfLine(0, 0, 1, i + 1);
    // 1,000,002 vertices of an open polyline make 1,000,001 segments, one over the limit. At about
    // 15 bytes per vertex the text stays under the size limit, so the segment count is what
    // refuses it.
    std::string longPolyline = "0\nLWPOLYLINE\n8\n0\n";
    for (int i = 0; i < 1'000'002; ++i)
        longPolyline += "10\n" + std::to_string(i) + "\n20\n" + std::to_string(i % 2) + "\n";
    std::vector<std::uint8_t> oversized(DXFVectorReader::maximumBytes + 1, ' ');
    std::string withNul = dxfDrawing(dxfLine(0, 0, 1, 1));
    // Index 5 is the T of the first SECTION, so the NUL sits inside otherwise valid text.
    withNul[5] = '\0';
    // The binary signature needs its explicit length of 22, or the string would end before its
    // NUL. It has to be recognised ahead of the text check, which would report a different
    // message. In the last case 1e308 still fits a double, but the header declares metres, and
    // times 1000 it overflows.
    const std::vector<Case> cases{
        {"oversized", oversized, "Use a DXF under 20 MB."},
        {"binary", bytesOf(std::string("AutoCAD Binary DXF\r\n\x1a\0", 22)), "Binary DXF is not supported. Save as ASCII DXF."},
        {"NUL byte", bytesOf(withNul), "The file is not text."},
        {"control byte", bytesOf("0\nSECTION\x02\n"), "The file is not text."},
        {"empty", {}, noGeometry},
        {"text only", bytesOf(dxfDrawing("0\nTEXT\n8\n0\n1\nhello\n")), noGeometry},
        {"zero-length line", bytesOf(dxfDrawing(dxfLine(1, 1, 1, 1))), noGeometry},
        {"not a DXF", bytesOf("hello world\n"), noGeometry},
        {"too many shapes", bytesOf(dxfDrawing(manyLines)), "The DXF exceeds 25000 shapes or 1000000 curve segments."},
        {"too many segments", bytesOf(dxfDrawing(longPolyline)), "The DXF exceeds 25000 shapes or 1000000 curve segments."},
        {"huge coordinates", bytesOf(dxfDrawing(dxfLine(0, 0, 1e308, 1e308), "9\n$INSUNITS\n70\n6\n")),
         "The DXF has coordinates too large to import."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(failureOf(c.bytes), c.message) << c.name;
}

TEST(DXFVectorReader, AcceptsTheSizeLimitAndStopsAtMalformedPairs)
{
    std::string text = dxfDrawing(dxfLine(0, 0, 10, 0));
    std::string padding = "999\n";
    // The final 1 is the newline after the filler: padding, filler, newline and drawing add up to
    // exactly maximumBytes. Group 999 is a comment, so the filler is a single value that draws
    // nothing.
    const std::size_t fill = DXFVectorReader::maximumBytes - text.size() - padding.size() - 1;
    std::string big = padding + std::string(fill, 'x') + "\n" + text;
    ASSERT_EQ(big.size(), DXFVectorReader::maximumBytes);
    EXPECT_EQ(readText(big).shapes.size(), 1u);

    // A group code that is not a number ends the read; what came before stays.
    const auto document = readText("0\nSECTION\n2\nENTITIES\n" + dxfLine(0, 0, 5, 0) + "zz\nLINE\n" + dxfLine(0, 0, 1, 1));
    // The line after "zz" is well formed but must not appear. The text also lacks ENDSEC and EOF,
    // so a section cut short still yields its entities.
    EXPECT_EQ(document.shapes.size(), 1u);
    // CRLF lines and a trailing end-of-file mark.
    std::string crlf;
    for (char c : dxfDrawing(dxfLine(0, 0, 5, 0)))
        crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    // The mark 1A is a control character accepted here at the end, whereas a 02 inside the text is
    // refused.
    EXPECT_EQ(readText(crlf + "\x1a").shapes.size(), 1u);
}

// What is dropped for having no length is counted, and a layout's viewport counts as paper space.
TEST(DXFVectorReader, DegenerateGeometryAndViewportsAreCounted)
{
    // A closed polyline whose three vertices coincide: closing it adds no length either.
    const std::string samePoint = "0\nLWPOLYLINE\n8\n0\n70\n1\n10\n5\n20\n5\n10\n5\n20\n5\n10\n5\n20\n5\n";
    const std::string viewport = "0\nVIEWPORT\n8\n0\n67\n1\n10\n0\n20\n0\n40\n100\n41\n80\n69\n2\n";
    const auto document = readText(dxfDrawing(dxfLine(0, 0, 10, 0) + dxfLine(3, 3, 3, 3) + samePoint +
                                                             "0\nCIRCLE\n8\n0\n10\n1\n20\n1\n40\n0\n" + viewport));
    EXPECT_EQ(document.shapes.size(), 1u);
    // The three are the line from (3, 3) to itself, this polyline and the circle of radius 0. The
    // one real line matters, because a drawing with nothing left would be refused instead of
    // returning counts.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{{"degenerate geometry", 3},
                                                                     {"on paper space layouts", 1}}));
}

// Drawings of twelve thousand entities (a font, a plan) are within the limits.
TEST(DXFVectorReader, DrawingsOfTwelveThousandEntitiesImport)
{
    std::string lines;
    for (int i = 0; i < 12'500; ++i)
        lines += dxfLine(0, i, 1, i + 1);
    // Half the shape limit, so the count must come back complete, with no line merged or dropped.
    EXPECT_EQ(readText(dxfDrawing(lines)).shapes.size(), 12'500u);
}
