#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "Engine/Vector/DXFVectorReader.h"
#include "tests/Engine/Vector/DXFSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

VectorDocument readText(const std::string& text)
{
    return DXFVectorReader::read(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string failureOf(const std::string& text)
{
    try {
        readText(text);
    } catch (const VectorDocument::Failure& failure) {
        return failure.message();
    }
    return "";
}

// A drawing whose BLOCKS section follows its ENTITIES, as some writers leave it.
std::string withBlocks(const std::string& entities, const std::string& blocks)
{
    return "0\nSECTION\n2\nENTITIES\n" + entities + "0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n" + blocks +
           "0\nENDSEC\n0\nEOF\n";
}

std::string block(const std::string& name, const std::string& entities, double baseX = 0, double baseY = 0)
{
    return "0\nBLOCK\n8\n0\n2\n" + name + "\n70\n0\n10\n" + std::to_string(baseX) + "\n20\n" + std::to_string(baseY) +
           "\n3\n" + name + "\n" + entities + "0\nENDBLK\n8\n0\n";
}

std::string insert(const std::string& name, double x = 0, double y = 0, const std::string& more = "",
                   const std::string& layer = "0")
{
    return "0\nINSERT\n8\n" + layer + "\n2\n" + name + "\n10\n" + std::to_string(x) + "\n20\n" + std::to_string(y) + "\n" + more;
}

std::vector<FPoint> endPoints(const VectorDocument::Shape& shape)
{
    std::vector<FPoint> points;
    for (const auto& path : shape.paths)
        for (const auto& segment : path.segments()) {
            points.push_back(segment.start());
            points.push_back(segment.end());
        }
    return points;
}

bool hasPoint(const std::vector<FPoint>& points, FPoint p)
{
    for (const auto& q : points)
        if (std::hypot(q.x - p.x, q.y - p.y) < 1e-6)
            return true;
    return false;
}

std::map<std::string, const VectorDocument::Shape*> byName(const VectorDocument& document)
{
    std::map<std::string, const VectorDocument::Shape*> names;
    for (const auto& shape : document.shapes)
        names[shape.name] = &shape;
    return names;
}

} // namespace

// The ezdxf fixture of nested, rotated, scaled, mirrored and gridded references: what is
// left out, and what the contents inherit from their reference (the oracle test compares
// the geometry).
TEST(DXFBlockReferences, FixtureDetails)
{
    const auto document = DXFVectorReader::read(readBytes(std::string(QM_TEST_DATA_DIR) + "/vector/dxf/blocks-R2000.dxf"));
    // One reference carries an attribute (the petal's attribute definition draws nothing);
    // the centre's line and one reference are on a hidden layer; one names no block.
    EXPECT_EQ(document.skipped, (std::map<std::string, std::int64_t>{
                                    {"block reference", 1}, {"on hidden layers", 2}, {"text", 1}}));
    const auto names = byName(document);
    // The first petal of the flower (green, on "Outline"): the petal reference inside it is
    // on layer "0" by layer, so it is on "Outline" and red; the outline is BYBLOCK and takes
    // that red, as does the arc on layer "0".
    const auto* outline = names.at("Polyline 1");
    EXPECT_EQ(outline->color, RGB(255, 0, 0));
    EXPECT_EQ(outline->layer, "Outline");
    EXPECT_EQ(names.at("Arc 1")->color, RGB(255, 0, 0));
    EXPECT_EQ(names.at("Circle 1")->layer, "Detail");
    // Base point (1, 0) lands on the insertion point (20, 20); (6, 0) five units further,
    // doubled, along 30°; y points down in millimetres.
    const auto points = endPoints(*outline);
    EXPECT_TRUE(hasPoint(points, FPoint{20, -20}));
    EXPECT_TRUE(hasPoint(points, FPoint{20 + 10 * std::cos(std::numbers::pi / 6), -25}));
}

TEST(DXFBlockReferences, GridsMirrorsAndLayerInheritance)
{
    const std::string unit = block("Unit", dxfLine(0, 0, 1, 0) + "0\nLINE\n8\n0\n62\n0\n10\n0\n20\n0\n11\n0\n21\n1\n");
    // A 2 × 3 grid (rows × columns) at spacing 10 × 5, rotated 90°: columns go up, rows left.
    const auto grid = readText(withBlocks(
        insert("Unit", 100, 0, "62\n4\n50\n90\n70\n3\n71\n2\n44\n10\n45\n5\n", "Parts"), unit));
    ASSERT_EQ(grid.shapes.size(), 12u);
    std::vector<FPoint> starts;
    for (const auto& shape : grid.shapes)
        starts.push_back(shape.paths[0].segments()[0].start());
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(hasPoint(starts, FPoint{100.0 - row * 5.0, -(column * 10.0)})) << row << " " << column;
    for (const auto& shape : grid.shapes)
        EXPECT_EQ(shape.layer, "Parts");
    // The BYBLOCK line takes the reference's cyan; the BYLAYER one its layer's default.
    EXPECT_EQ(grid.shapes[1].color, RGB(0, 255, 255));
    EXPECT_EQ(grid.shapes[0].color, RGB(0, 0, 0));

    // A negative x scale mirrors; a reference seen from below (extrusion 0, 0, −1) too.
    const auto mirrored = readText(withBlocks(insert("Unit", 5, 0, "41\n-2\n") + insert("Unit", 5, 0, "230\n-1\n"), unit));
    ASSERT_EQ(mirrored.shapes.size(), 4u);
    EXPECT_TRUE(hasPoint(endPoints(mirrored.shapes[0]), FPoint{3, 0}));
    EXPECT_TRUE(hasPoint(endPoints(mirrored.shapes[2]), FPoint{-6, 0}));
}

// Cycles, deep chains and fan-outs are refused by the depth and expansion caps, quickly; a
// chain exactly at the depth cap is read.
TEST(DXFBlockReferences, NestingAndExpansionLimits)
{
    auto chain = [](int length) {
        std::string blocks;
        for (int i = 0; i < length; ++i)
            blocks += block("B" + std::to_string(i),
                            i + 1 < length ? insert("B" + std::to_string(i + 1), 1, 0) : dxfLine(0, 0, 1, 0));
        return withBlocks(insert("B0"), blocks);
    };
    // `levels` blocks, each placing the next `width` times; the last holds `width` leaves.
    auto fan = [](int levels, int width, bool lines) {
        std::string blocks;
        for (int level = 0; level < levels; ++level) {
            std::string entities;
            for (int k = 0; k < width; ++k)
                entities += level + 1 < levels ? insert("L" + std::to_string(level + 1), k, 0)
                            : lines            ? dxfLine(k, 0, k, 1)
                                               : "0\nPOINT\n8\n0\n10\n0\n20\n0\n";
            blocks += block("L" + std::to_string(level), entities);
        }
        return withBlocks(insert("L0"), blocks);
    };
    const std::string deeper = "The DXF nests block references deeper than 32 levels.";
    const std::string wider = "The DXF block references expand to more than 100000 entities.";
    struct Case {
        std::string name;
        std::string text;
        std::string message;
    };
    const std::vector<Case> cases{
        {"self reference", withBlocks(insert("A"), block("A", dxfLine(0, 0, 1, 0) + insert("A", 1, 1))), deeper},
        {"two-block cycle", withBlocks(insert("A"), block("A", insert("B")) + block("B", insert("A"))), deeper},
        {"chain of 33", chain(33), deeper},
        {"ten to the sixth", fan(6, 10, false), wider},
        {"grid of 400 × 400", withBlocks(insert("U", 0, 0, "70\n400\n71\n400\n44\n1\n45\n1\n"), block("U", dxfLine(0, 0, 1, 0))),
         wider},
    };
    for (const auto& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(failureOf(c.text), c.message) << c.name;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << c.name;
    }
    const auto deepest = readText(chain(32));
    ASSERT_EQ(deepest.shapes.size(), 1u);
    EXPECT_TRUE(hasPoint(endPoints(deepest.shapes[0]), FPoint{31, 0}));
    // 40,000 lines through two levels stay under the cap but over the shape limit.
    EXPECT_EQ(failureOf(fan(2, 200, true)), "The DXF exceeds 25000 shapes or 1000000 curve segments.");
}

// Hatches: the ezdxf fixture's boundaries as filled even-odd shapes, each loop closed.
TEST(DXFHatches, BoundariesBecomeClosedFilledShapes)
{
    const auto document = DXFVectorReader::read(readBytes(std::string(QM_TEST_DATA_DIR) + "/vector/dxf/hatches-R2010.dxf"));
    EXPECT_TRUE(document.skipped.empty());
    const auto names = byName(document);
    const auto* island = names.at("Hatch 1");
    EXPECT_FALSE(island->strokeWidthMM.has_value());
    EXPECT_EQ(island->winding, PolygonGeometry::Winding::evenOdd);
    EXPECT_EQ(island->defaultMapping(), VectorPathMapping::fill);
    EXPECT_EQ(island->paths.size(), 2u);
    EXPECT_EQ(island->color, RGB(255, 255, 0));
    EXPECT_EQ(island->layer, "Fill");
    for (const auto& shape : document.shapes)
        for (const auto& path : shape.paths) {
            ASSERT_TRUE(path.closed()) << shape.name;
            EXPECT_EQ(path.segments().back().end(), path.segments().front().start()) << shape.name;
            // Consecutive edges meet exactly: no hairline gaps for the fill to trip on.
            for (std::size_t k = 1; k < path.segments().size(); ++k)
                EXPECT_EQ(path.segments()[k - 1].end(), path.segments()[k].start()) << shape.name << " " << k;
        }
    // The hatch in the block is BYBLOCK: it takes the reference's magenta.
    EXPECT_EQ(names.at("Hatch 4")->color, RGB(255, 0, 255));
}

TEST(DXFHatches, HandWrittenEdgesAndBrokenHatches)
{
    // Edges stored out of turn (the second line runs backwards) join into one loop; a
    // clockwise arc edge keeps its complementary angles.
    const std::string edges = "0\nHATCH\n8\n0\n10\n0\n20\n0\n30\n0\n2\nSOLID\n70\n1\n71\n0\n91\n1\n"
                              "92\n1\n93\n4\n"
                              "72\n1\n10\n0\n20\n0\n11\n10\n21\n0\n"
                              "72\n1\n10\n10\n20\n10\n11\n10\n21\n0\n"
                              "72\n1\n10\n10\n20\n10\n11\n0\n21\n10\n"
                              "72\n2\n10\n0\n20\n5\n40\n5\n50\n90\n51\n270\n73\n0\n"
                              "97\n0\n75\n0\n76\n1\n98\n0\n";
    const auto document = readText(dxfDrawing(edges));
    ASSERT_EQ(document.shapes.size(), 1u);
    const auto& path = document.shapes[0].paths[0];
    EXPECT_TRUE(path.closed());
    const auto bounds = *path.flattened(0.001, 30, 100000).bounds();
    // Stored clockwise as 90 and 270, the arc is the left half circle (counter-clockwise
    // from 90° to 270°): x down to −5.
    EXPECT_NEAR(bounds.minX, -5, 1e-3);
    EXPECT_NEAR(bounds.maxX, 10, 1e-9);

    // No paths, a truncated path and an unknown edge kind: counted, never a failure.
    struct Case {
        std::string name;
        std::string groups;
    };
    const std::vector<Case> broken{
        {"no paths", "0\nHATCH\n8\n0\n91\n0\n"},
        {"no count", "0\nHATCH\n8\n0\n"},
        {"truncated", "0\nHATCH\n8\n0\n91\n1\n92\n2\n72\n0\n73\n1\n93\n4\n10\n0\n"},
        {"unknown edge", "0\nHATCH\n8\n0\n91\n1\n92\n1\n93\n1\n72\n9\n10\n0\n20\n0\n"},
        {"huge counts", "0\nHATCH\n8\n0\n91\n999999999\n92\n1\n93\n999999999\n72\n1\n10\n0\n20\n0\n"},
    };
    for (const auto& c : broken) {
        const auto read = readText(dxfDrawing(c.groups + dxfLine(0, 0, 1, 0)));
        EXPECT_EQ(read.shapes.size(), 1u) << c.name;
        EXPECT_EQ(read.skipped.at("hatch"), 1) << c.name;
    }
}
