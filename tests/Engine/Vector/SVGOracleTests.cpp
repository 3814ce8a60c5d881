// Compares the filled shapes of the SVG reader with the painted pixels of an independent
// renderer. tests/data/vector/make_oracle.py rasterised every file of
// tests/data/vector/oracle/ with rsvg-convert at 10 pixels per millimetre; here the shapes
// read from the same files are filled by their winding rules at pixel centres on the same
// grid. Arcs, transforms, view boxes, units and fill rules all show in the mask, so a wrong
// sign or a wrong matrix order moves far more pixels than anti-aliasing at the edges does.

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Vector/VectorDocument.h"

using namespace qm;

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct Edge {
    double x0, y0, x1, y1;
};

std::vector<Edge> flattened(const VectorDocument::Shape& shape, double scale)
{
    std::vector<Edge> edges;
    constexpr int steps = 24;
    for (const auto& path : shape.paths) {
        const auto& segments = path.segments();
        if (segments.empty())
            continue;
        std::vector<FPoint> points{segments.front().start()};
        for (const auto& s : segments)
            for (int i = 1; i <= steps; ++i) {
                double t = static_cast<double>(i) / steps, u = 1 - t;
                double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
                points.push_back(FPoint{a * s.start().x + b * s.control1().x + c * s.control2().x + d * s.end().x,
                                        a * s.start().y + b * s.control1().y + c * s.control2().y + d * s.end().y});
            }
        points.push_back(points.front()); // filled shapes are closed
        for (std::size_t i = 0; i + 1 < points.size(); ++i)
            edges.push_back({points[i].x * scale, points[i].y * scale, points[i + 1].x * scale, points[i + 1].y * scale});
    }
    return edges;
}

// Pixel-centre coverage of the union of all filled shapes.
std::vector<std::vector<bool>> rasterise(const VectorDocument& document, int width, int height, double scale)
{
    std::vector<std::vector<bool>> mask(static_cast<std::size_t>(height), std::vector<bool>(static_cast<std::size_t>(width)));
    for (const auto& shape : document.shapes) {
        if (shape.strokeWidthMM)
            continue;
        auto edges = flattened(shape, scale);
        bool evenOdd = shape.winding == PolygonGeometry::Winding::evenOdd;
        for (int y = 0; y < height; ++y) {
            double cy = y + 0.5;
            std::vector<std::pair<double, int>> crossings;
            for (const auto& e : edges) {
                if ((e.y0 <= cy) == (e.y1 <= cy))
                    continue;
                double x = e.x0 + (cy - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0);
                crossings.push_back({x, e.y1 > e.y0 ? 1 : -1});
            }
            std::sort(crossings.begin(), crossings.end());
            int winding = 0;
            for (std::size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].second;
                bool inside = evenOdd ? (i % 2 == 0) : winding != 0;
                if (!inside)
                    continue;
                for (int x = std::max(0, static_cast<int>(std::ceil(crossings[i].first - 0.5)));
                     x < width && x + 0.5 < crossings[i + 1].first; ++x)
                    mask[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = true;
            }
        }
    }
    return mask;
}

TEST(SVGOracle, FilledAreasMatchAnIndependentRenderer)
{
    const std::string folder = std::string(QM_TEST_DATA_DIR) + "/vector/";
    Json oracle = parseJson(fileText(folder + "oracle.json"));
    const double scale = oracle.at("pixelsPerMM").get<double>();
    ASSERT_GE(oracle.at("cases").size(), 9u);
    for (const auto& [name, expected] : oracle.at("cases").items()) {
        SCOPED_TRACE(name);
        std::string text = fileText(folder + "oracle/" + name);
        ASSERT_FALSE(text.empty());
        VectorDocument document = VectorDocument::readSVG(std::vector<std::uint8_t>(text.begin(), text.end()));
        const int width = expected.at("width").get<int>(), height = expected.at("height").get<int>();
        auto ours = rasterise(document, width, height, scale);

        std::int64_t painted = 0, different = 0, edgeLength = 0;
        for (int y = 0; y < height; ++y) {
            std::vector<bool> row(static_cast<std::size_t>(width));
            const auto& runs = expected.at("rows").at(static_cast<std::size_t>(y));
            for (std::size_t i = 0; i + 1 < runs.size(); i += 2)
                for (int x = runs[i].get<int>(), n = runs[i + 1].get<int>(); n > 0; ++x, --n)
                    row[static_cast<std::size_t>(x)] = true;
            for (int x = 0; x < width; ++x) {
                bool theirs = row[static_cast<std::size_t>(x)];
                painted += theirs;
                different += theirs != ours[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
                edgeLength += x > 0 && theirs != row[static_cast<std::size_t>(x - 1)];
            }
        }
        ASSERT_GT(painted, 0);
        // Anti-aliased edge pixels may fall either way; anything else must agree.
        EXPECT_LE(different, edgeLength / 2 + painted / 100)
            << different << " of " << painted << " painted pixels differ (" << edgeLength << " edge crossings)";
    }
}

} // namespace
