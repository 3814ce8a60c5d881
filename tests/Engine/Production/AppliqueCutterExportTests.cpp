/*
 * Checks the cutter export of appliqué objects: which objects it refuses, how margin and kerf
 * change the cut size, the text of the SVG and DXF output, and whether outside readers accept both
 * files. Each test builds an object with applique(), adjusts its base or parameters, and passes it
 * to regions, svg or dxf. Refusals come back through cutFailure() as a comparable case, and file
 * bytes go through text() so they can be matched as strings. The last test also needs a Python
 * script and writes its files to a temporary folder.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include "Engine/Production/Export/AppliqueCutterExport.h"
#include "tests/Engine/Production/ExportTestSupport.h"

namespace qm {
namespace {

using namespace productiontest;
using Case = AppliqueCutterExport::Failure::Case;

AppliqueObject applique(Polyline outline, std::vector<Polyline> holes = {})
{
    AppliqueObject object;
    object.base = makeBase("Patch");
    object.outline = std::move(outline);
    object.holes = std::move(holes);
    return object;
}

std::string text(const Bytes& data)
{
    return std::string(data.begin(), data.end());
}

// Gives nullopt when the body returns normally, so comparing with a Case then fails the test. Only
// the exporter's own Failure is caught; another exception type passes through and fails the test
// as an unexpected throw.
template <class F>
std::optional<Case> cutFailure(F&& body)
{
    try {
        body();
    } catch (const AppliqueCutterExport::Failure& error) {
        return error.errorCase();
    }
    return std::nullopt;
}

TEST(AppliqueCutterExport, RefusesStitchDerivedAndSectionOutlines)
{
    auto recovered = applique(rectangle(0, 0, 20, 10));
    recovered.base.provenance = Provenance::recoveredFromStitches;
    recovered.parameters.cutterKerfMM = 99; // invalid, but the provenance is refused first
    EXPECT_EQ(cutFailure([&] { AppliqueCutterExport::regions(recovered); }), Case::stitchDerivedSource);
    auto section = applique(rectangle(0, 0, 20, 10));
    section.base.sewingClip = SewingClip({rectangle(0, 0, 5, 5)}, {});
    EXPECT_EQ(cutFailure([&] { AppliqueCutterExport::svg(section); }), Case::hoopSection);
    auto shrunk = applique(rectangle(0, 0, 20, 10));
    // The margin applies on every side, so a height of 10 mm would lose 12 mm and nothing is left
    // to cut.
    shrunk.parameters.fabricMarginMM = -6;
    // Each of the three entry points must refuse the empty cut itself, whichever is called first.
    for (auto operation : {0, 1, 2})
        EXPECT_EQ(cutFailure([&] {
                      if (operation == 0)
                          AppliqueCutterExport::regions(shrunk);
                      else if (operation == 1)
                          AppliqueCutterExport::svg(shrunk);
                      else
                          AppliqueCutterExport::dxf(shrunk);
                  }),
                  Case::emptyCut);
    EXPECT_EQ(userFacingMessage(AppliqueCutterExport::Failure(Case::emptyCut)),
              "The margin and kerf leave no fabric to cut. Reduce their values.");
}

TEST(AppliqueCutterExport, GrownRectangleAndSvgSize)
{
    auto patch = applique(rectangle(0, 0, 20, 10));
    patch.parameters.fabricMarginMM = 2;
    patch.parameters.cutterKerfMM = 0.2;
    auto regions = AppliqueCutterExport::regions(patch);
    ASSERT_EQ(regions.size(), 1u);
    auto bounds = *regions[0].outline.bounds();
    // The margin counts on both sides and the kerf once across: 20 + 2 × 2 + 0.2 = 24.2, and 10 +
    // 4 + 0.2 = 14.2.
    EXPECT_NEAR(bounds.width(), 24.2, 0.01);
    EXPECT_NEAR(bounds.height(), 14.2, 0.01);
    EXPECT_GT(regions[0].outline.points.size(), 8u); // rounded corners
    std::string svg = text(AppliqueCutterExport::svg(patch));
    // rfind with position 0 matches only at the start, so this is a prefix test. The viewBox has
    // the same size as the millimetre width and height, making one path unit 1 mm; its origin is
    // -(2 + 0.2 / 2) = -2.1.
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24.200mm\" height=\"14.200mm\" "
                        "viewBox=\"-2.100 -2.100 24.200 14.200\">\n  <path d=\"M",
                        0),
              0u)
        << svg;
    EXPECT_TRUE(svg.ends_with(" Z\" fill=\"#000000\" stroke=\"none\" fill-rule=\"evenodd\"/>\n</svg>")) << svg;
}

TEST(AppliqueCutterExport, DxfLayout)
{
    // Margin and kerf stay at their defaults, which must leave the five corners as drawn: the
    // header below expects a vertex count (group 90) of 5 and the closed flag (group 70) of 1.
    auto patch = applique(Polyline{{{0, 0}, {10, 0}, {10, 3.25}, {5, 6}, {0, 3.25}}, true});
    std::string dxf = text(AppliqueCutterExport::dxf(patch));
    EXPECT_EQ(dxf.rfind("0\r\nSECTION\r\n2\r\nHEADER\r\n9\r\n$ACADVER\r\n1\r\nAC1015\r\n9\r\n$INSUNITS\r\n70\r\n4\r\n0\r\n"
                        "ENDSEC\r\n0\r\nSECTION\r\n2\r\nENTITIES\r\n0\r\nLWPOLYLINE\r\n100\r\nAcDbEntity\r\n8\r\nCUT\r\n"
                        "100\r\nAcDbPolyline\r\n90\r\n5\r\n70\r\n1\r\n",
                        0),
              0u)
        << dxf;
    // The y axis is mirrored for DXF, so the corner at y = 3.25 is written as -3.250.
    EXPECT_NE(dxf.find("20\r\n-3.250\r\n"), std::string::npos);
    EXPECT_TRUE(dxf.ends_with("\r\n0\r\nENDSEC\r\n0\r\nEOF\r\n"));
}

// Independent readers: ezdxf for the DXF, rsvg-convert for the SVG.
TEST(AppliqueCutterExport, FilesReadByOtherPrograms)
{
    auto patch = applique(rectangle(0, 0, 40, 20), {rectangle(15, 5, 25, 15)});
    patch.parameters.fabricMarginMM = 1;
    auto regions = AppliqueCutterExport::regions(patch);
    ASSERT_EQ(regions.size(), 1u);
    ASSERT_EQ(regions[0].holes.size(), 1u);
    std::string svg = text(AppliqueCutterExport::svg(patch));
    // Each ring starts with one move command: one for the outline, one for the hole. The count
    // covers the whole file, so a capital M anywhere else in it would break this.
    EXPECT_EQ(std::count(svg.begin(), svg.end(), 'M'), 2);

    TemporaryFolder folder;
    // Both streams are temporaries, closed at the end of their statement, so the files are
    // complete before the script reads them. Binary mode keeps the CRLF line ends unchanged.
    std::ofstream(folder.path / "cut.dxf", std::ios::binary) << text(AppliqueCutterExport::dxf(patch));
    std::ofstream(folder.path / "cut.svg", std::ios::binary) << svg;
    // 42 × 22 mm at 96 dpi; the hole's centre (20, 10) mm lies at (21, 11) mm from the corner.
    auto px = [](double mm) { return static_cast<int>(std::lround(mm / 25.4 * 96)); };
    // The pixel arguments are the image size, 159 × 83, then two points: (79, 42) in the middle of
    // the hole and (19, 42), which is 5 mm from the left edge and so on the fabric beside it.
    std::string command = "/usr/bin/python3 " + std::string(QM_TEST_DATA_DIR) + "/production/check_cutter_files.py " +
                          (folder.path / "cut.dxf").string() + " 2 " + (folder.path / "cut.svg").string() + " " +
                          (folder.path / "cut.png").string() + " " + std::to_string(px(42)) + " " +
                          std::to_string(px(22)) + " " + std::to_string(px(21)) + " " + std::to_string(px(11)) + " " + std::to_string(px(5)) + " " +
                          std::to_string(px(11)) + " > " +
                          (folder.path / "result.txt").string();
    int status = std::system(command.c_str());
    std::ifstream result(folder.path / "result.txt");
    std::string message((std::istreambuf_iterator<char>(result)), std::istreambuf_iterator<char>());
    // Exit status 2 skips the test, with the script's output as the reason. Any other outcome has
    // to print exactly OK, so an interpreter that fails to start leaves the message empty and
    // fails the test.
    if (WIFEXITED(status) && WEXITSTATUS(status) == 2)
        GTEST_SKIP() << message;
    EXPECT_EQ(message, "OK\n");
}

} // namespace
} // namespace qm
