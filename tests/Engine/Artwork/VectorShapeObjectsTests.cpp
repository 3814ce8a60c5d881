#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "Engine/Artwork/VectorShapeObjects.h"
#include "Engine/Generation/GenerationError.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Model/SatinObject.h"
#include "Engine/Vector/DXFVectorReader.h"
#include "tests/Engine/Artwork/ArtworkTestSupport.h"
#include "tests/Engine/Vector/DXFSupport.h"

using namespace qm;
using namespace qm::test;
using Mapping = VectorPathMapping;

namespace {

VectorDocument svgText(const std::string& body)
{
    const std::string text = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40mm\" height=\"40mm\" "
                             "viewBox=\"0 0 40 40\">" + body + "</svg>";
    return VectorDocument::readSVG(std::vector<std::uint8_t>(text.begin(), text.end()));
}

std::string failureOf(const VectorDocument::Shape& shape, Mapping mapping, double width)
{
    try {
        shape.objects(mapping, width, 0);
    } catch (const GenerationError& error) {
        return error.message();
    }
    return "";
}

} // namespace

TEST(ShapeDefaultMapping, FillRunOrAutomatic)
{
    const auto document = svgText("<rect width=\"5\" height=\"5\"/>"
                                  "<rect width=\"5\" height=\"5\" fill=\"none\" stroke=\"red\"/>"
                                  "<path d=\"M0 0L5 5\" fill=\"none\" stroke=\"red\"/>");
    ASSERT_EQ(document.shapes.size(), 3u);
    EXPECT_EQ(document.shapes[0].defaultMapping(), Mapping::fill);
    EXPECT_EQ(document.shapes[1].defaultMapping(), Mapping::run);
    EXPECT_EQ(document.shapes[2].defaultMapping(), Mapping::automatic);
    VectorDocument::Shape empty;
    empty.strokeWidthMM = 1;
    EXPECT_EQ(empty.defaultMapping(), Mapping::run);
}

TEST(ShapeObjects, FillsRunsAndTheirTrail)
{
    // A square with a hole, by the even-odd rule: one fill with one hole.
    const auto document = svgText("<path id=\"Frame\" fill-rule=\"evenodd\" fill=\"#123456\" "
                                  "d=\"M0 0H20V20H0Z M5 5H15V15H5Z\"/>"
                                  "<path id=\"Wave\" fill=\"none\" stroke=\"#000\" d=\"M0 30C10 20 20 40 30 30\"/>");
    const auto fills = document.shapes[0].objects(Mapping::fill, 2.0, 3);
    ASSERT_EQ(fills.size(), 1u);
    const FillObject* fill = fills[0].as<FillObject>();
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(fill->holes.size(), 1u);
    EXPECT_EQ(fill->base.colorIndex, 3);
    EXPECT_EQ(fill->base.provenance, Provenance::vectorImport);
    EXPECT_EQ(fill->base.name, "Frame");
    ASSERT_TRUE(fill->base.decisionTrail);
    EXPECT_EQ(fill->base.decisionTrail->at(0).title, "Vector import");
    EXPECT_EQ(fill->base.decisionTrail->at(0).detail, "SVG shape \u201CFrame\u201D imported with fill mapping at 2.0 mm.");

    const auto runs = document.shapes[1].objects(Mapping::run, 1.0, 0);
    ASSERT_EQ(runs.size(), 1u);
    const RunObject* run = runs[0].as<RunObject>();
    ASSERT_NE(run, nullptr);
    ASSERT_TRUE(run->curve);
    EXPECT_EQ(run->curve->segments(), document.shapes[1].paths[0].segments());
    // Automatic on a narrow open path keeps the run; a satin goes through the path conversion.
    EXPECT_EQ(document.shapes[1].objects(Mapping::automatic, 0.5, 0).size(), 1u);
    const auto satins = document.shapes[1].objects(Mapping::satin, 3.0, 0);
    ASSERT_EQ(satins.size(), 1u);
    EXPECT_NE(satins[0].as<SatinObject>(), nullptr);
}

TEST(ShapeObjects, FailuresAreSentences)
{
    // A closed zero-area shape (a filled line) has no filled area.
    const auto line = svgText("<path d=\"M0 0L10 0Z\"/>");
    EXPECT_EQ(failureOf(line.shapes[0], Mapping::fill, 1.0),
              "Shape \u201CPath 1\u201D has no filled area; map it to Run or leave it out.");
    EXPECT_EQ(failureOf(line.shapes[0], Mapping::run, 0.0), "Shape \u201CPath 1\u201D needs a width between 0.1 and 100 mm.");
    EXPECT_EQ(failureOf(line.shapes[0], Mapping::run, NAN), "Shape \u201CPath 1\u201D needs a width between 0.1 and 100 mm.");

    // The registered path conversion's failures without a sentence are worded.
    struct CaseError : Error {
        std::string name;
        explicit CaseError(std::string n) : name(std::move(n)) {}
        std::string caseText() const override { return name; }
    };
    const auto wave = svgText("<path id=\"Wave\" fill=\"none\" stroke=\"#000\" d=\"M0 30L30 30\"/>");
    for (const std::string& name : {std::string("sharpCorner"), std::string("selfIntersection"), std::string("emptyResult")}) {
        setVectorPathConverter([name](const RunObject&, Mapping, double) -> std::vector<DesignObject> {
            throw CaseError(name);
        });
        const std::string message = failureOf(wave.shapes[0], Mapping::satin, 3.0);
        EXPECT_EQ(message.rfind("Shape \u201CWave\u201D ", 0), 0u) << message;
        EXPECT_EQ(message.find(name), std::string::npos) << message;
    }
    // A sharp corner names what the mapping makes, with its article.
    struct Wording {
        Mapping mapping;
        double widthMM;
        std::string made;
    };
    for (const auto& w : {Wording{Mapping::automatic, 3.0, "for a satin of"}, Wording{Mapping::automatic, 12.0, "for a fill of"},
                          Wording{Mapping::satin, 3.0, "for a satin of"}, Wording{Mapping::outline, 3.0, "for an outline of"}}) {
        setVectorPathConverter([](const RunObject&, Mapping, double) -> std::vector<DesignObject> {
            throw CaseError("sharpCorner");
        });
        const std::string message = failureOf(wave.shapes[0], w.mapping, w.widthMM);
        EXPECT_NE(message.find(w.made), std::string::npos) << message;
    }
    // Another part's sentence is kept and led by the shape's name.
    setVectorPathConverter([](const RunObject&, Mapping, double) -> std::vector<DesignObject> {
        throw GenerationError::invalidParameter("Too many run stitches");
    });
    EXPECT_EQ(failureOf(wave.shapes[0], Mapping::satin, 3.0), "Shape \u201CWave\u201D cannot be converted: Too many run stitches");
    setVectorPathConverter({});
}

// Every DXF fixture of the project, and every shared DXF sample where they are beside it,
// becomes objects (closed outlines as fills, the rest as runs) whose stitches generate; set
// QM_RENDER_DIR to look at them.
TEST(ShapeObjects, DXFSamplesGenerateStitches)
{
    std::vector<std::filesystem::path> folders{std::filesystem::path(QM_TEST_DATA_DIR) / "vector" / "dxf"};
    if (const auto samples = samplesDir())
        folders.push_back(*samples / "dxf");
    std::vector<std::filesystem::directory_entry> files;
    for (const auto& folder : folders)
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            files.push_back(entry);
    ASSERT_GE(files.size(), 4u);
    for (const auto& entry : files) {
        SCOPED_TRACE(entry.path().filename().string());
        VectorDocument document = DXFVectorReader::read(readBytes(entry.path()));
        // Drawings without a unit are small logos in inches or millimetres; scale those
        // under 20 mm up so their stitches can be judged.
        const auto extent = *document.extentMM();
        if (std::max(extent.width(), extent.height()) < 20)
            document = document.withDrawingUnit(25.4);
        std::vector<ColorStop> colors;
        std::vector<DesignObject> objects;
        for (const auto& shape : document.shapes) {
            const std::int64_t index = paletteIndex(colors, shape.color);
            // Hatches are filled already; closed outlines are filled too.
            const bool closed = shape.defaultMapping() != Mapping::automatic;
            std::vector<DesignObject> made;
            try {
                made = shape.objects(closed ? Mapping::fill : Mapping::run, shape.strokeWidthMM.value_or(1.0), index);
            } catch (const GenerationError& error) {
                // Letters drawn as one closed outline per stroke may self-overlap to nothing.
                EXPECT_NE(error.message().find(" has no filled area"), std::string::npos) << error.message();
                continue;
            }
            for (auto& object : made)
                objects.push_back(std::move(object));
        }
        ASSERT_FALSE(objects.empty());
        const auto sequence = stitched(designOf(colors, objects), "dxf-" + entry.path().stem().string());
        EXPECT_GT(sequence.totalStitchCount(), 10);
    }
}

TEST(ShapeObjects, LongTravelBetweenPiecesOfOneColourIsTrimmed)
{
    struct Case {
        const char* body;
        Mapping mapping;
        std::vector<bool> trimmed;
    } const cases[] = {
        // Two strokes 35 mm apart, then one 1 mm on.
        {"<path fill=\"none\" stroke=\"#000\" d=\"M0 0H5 M35 35H40 M39 36H30\"/>", Mapping::run, {false, true, false}},
        // Two filled squares far apart in one shape.
        {"<path fill=\"#000\" d=\"M0 0H6V6H0Z M30 30H36V36H30Z\"/>", Mapping::fill, {false, true}},
        // Strokes 1 mm apart.
        {"<path fill=\"none\" stroke=\"#000\" d=\"M0 0H5 M6 0H10 M11 0H15\"/>", Mapping::run, {false, false, false}},
        // Strokes 3 and 5 mm apart: travel over bare fabric that a jump would leave as a loose thread.
        {"<path fill=\"none\" stroke=\"#000\" d=\"M0 0H5 M8 0H10 M15 0H20\"/>", Mapping::run, {false, true, true}},
        // Squares 4 mm apart.
        {"<path fill=\"#000\" d=\"M0 0H6V6H0Z M10 0H16V6H10Z\"/>", Mapping::fill, {false, true}},
    };
    for (const auto& c : cases) {
        const auto document = svgText(c.body);
        ASSERT_EQ(document.shapes.size(), 1u) << c.body;
        const auto objects = document.shapes[0].objects(c.mapping, 1.0, 0);
        std::vector<bool> trimmed;
        for (const auto& object : objects)
            trimmed.push_back(object.base().trimBefore.value_or(false));
        EXPECT_EQ(trimmed, c.trimmed) << c.body;
    }
}

// The import marks travel between shapes as it does between the pieces of one shape: the
// objects of all shapes, in import order, go through the same marking once more.
TEST(ShapeObjects, LongTravelBetweenShapesOfOneColourIsTrimmed)
{
    struct Case {
        const char* name;
        std::string entities;
        std::vector<bool> trimmed;
    };
    const std::vector<Case> cases = {
        {"two lines 54 mm apart", dxfLine(0, 0, 20, 0) + dxfLine(0, 54, 20, 54), {false, true}},
        {"three lines, the last 2 mm on", dxfLine(0, 0, 20, 0) + dxfLine(0, 30, 20, 30) + dxfLine(20, 32, 0, 32),
         {false, true, false}},
        {"lines end to end", dxfLine(0, 0, 20, 0) + dxfLine(20, 0, 40, 0), {false, false}},
    };
    for (const auto& c : cases) {
        const auto text = dxfDrawing(c.entities, "9\n$INSUNITS\n70\n4\n");
        const VectorDocument document = DXFVectorReader::read(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
        ASSERT_EQ(document.shapes.size(), c.trimmed.size()) << c.name;
        std::vector<DesignObject> objects;
        for (const auto& shape : document.shapes)
            for (auto& object : shape.objects(Mapping::run, 1.0, 0))
                objects.push_back(std::move(object));
        // Each shape alone has nothing to trim.
        for (const auto& object : objects)
            EXPECT_FALSE(object.base().trimBefore.value_or(false)) << c.name;
        markTrimsBeforeLongTravel(objects);
        std::vector<bool> trimmed;
        for (const auto& object : objects)
            trimmed.push_back(object.base().trimBefore.value_or(false));
        EXPECT_EQ(trimmed, c.trimmed) << c.name;
        // Sewn: no travel over 10 mm without a trim before it.
        const auto sequence = stitched(designOf({ColorStop{RGB(0, 0, 0)}}, objects), std::string("dxf-travel"));
        std::optional<Point> last;
        bool trimSeen = false;
        for (const auto& block : sequence.blocks)
            for (const auto& record : block.stitches()) {
                if (record.kind == Stitch::Kind::trim)
                    trimSeen = true;
                if (record.kind != Stitch::Kind::stitch)
                    continue;
                if (last && !trimSeen) {
                    EXPECT_LE(std::hypot(record.point.x - last->x, record.point.y - last->y), 100.0) << c.name;
                }
                last = record.point;
                trimSeen = false;
            }
    }
}

namespace {

// A closed cubic B-spline through `n` control points on a circle of radius r mm about
// (r, r), with clamped uniform knots written out.
std::string splineGroups(int n, double r, bool hatchEdge)
{
    const int degree = 3;
    std::vector<double> knots;
    for (int i = 0; i <= degree; ++i)
        knots.push_back(0);
    for (int i = 1; i + degree < n; ++i)
        knots.push_back(i);
    for (int i = 0; i <= degree; ++i)
        knots.push_back(n - degree);
    std::string g = hatchEdge ? "72\n4\n94\n3\n73\n0\n74\n0\n95\n" + std::to_string(knots.size()) + "\n96\n" +
                                    std::to_string(n) + "\n"
                              : "70\n1\n71\n3\n72\n" + std::to_string(knots.size()) + "\n73\n" + std::to_string(n) + "\n";
    for (double k : knots)
        g += "40\n" + std::to_string(k) + "\n";
    for (int i = 0; i < n; ++i) {
        const double a = 2 * M_PI * (i == n - 1 ? 0 : i) / (n - 1);
        g += "10\n" + std::to_string(r + r * std::cos(a)) + "\n20\n" +
             std::to_string(r + r * std::sin(a)) + "\n";
    }
    return g;
}

} // namespace

TEST(ShapeObjects, SplineDiscsAreFlattenedByToleranceAndFill)
{
    // Drawing units are millimetres ($INSUNITS 4).
    const std::string header = "9\n$INSUNITS\n70\n4\n";
    for (int controls : {12, 200, 1500}) {
        const std::string spline = "0\nSPLINE\n8\n0\n" + splineGroups(controls, 25, false);
        const std::string hatch = "0\nHATCH\n8\n0\n2\nSOLID\n70\n1\n91\n1\n92\n1\n93\n1\n" +
                                  splineGroups(controls, 25, true) + "97\n0\n75\n0\n76\n1\n98\n0\n";
        for (const auto& entity : {spline, hatch}) {
            const std::string text = dxfDrawing(entity, header);
            const auto document = DXFVectorReader::read(
                std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
            ASSERT_EQ(document.shapes.size(), 1u) << controls;
            std::size_t segments = 0;
            for (const auto& path : document.shapes[0].paths)
                segments += path.segments().size();
            EXPECT_LT(segments, 1500u) << controls; // a 50 mm disc within 0.02 mm
            std::vector<DesignObject> objects;
            EXPECT_NO_THROW(objects = document.shapes[0].objects(Mapping::fill, 1.0, 0)) << controls;
            ASSERT_EQ(objects.size(), 1u) << controls;
            const auto bounds = objects[0].as<FillObject>()->outline.bounds();
            ASSERT_TRUE(bounds);
            EXPECT_NEAR(bounds->maxX - bounds->minX, 50, 3.0) << controls;
        }
    }
}
