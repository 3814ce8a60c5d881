// A survey of vector import on files made elsewhere: every .svg and .dxf below the folder
// named by QM_IMPORT_SURVEY_DIR goes through the reader and each shape's default conversion
// (as the review sheet starts it), and the design's stitches are counted for what an
// embroiderer would meet: imports that fail, untied trims, long travel left as jumps. Skipped
// without the variable; QM_RENDER_DIR also writes a PNG per file with travel and trims drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "Engine/Artwork/VectorShapeObjects.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Vector/DXFVectorReader.h"
#include "tests/Engine/Artwork/ArtworkTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

struct Tally {
    int files = 0, unreadable = 0, sunk = 0, failedShapes = 0, imported = 0, oversize = 0;
    long trims = 0, untiedTrims = 0, jumpsInsideObjects = 0, longJumps = 0;
    // Trims tied with the plain 1 mm tie the pipeline now adds where ties are left to the user
    // (untied before), and untrimmed travel of 3 to 10 mm between objects.
    long plainTied = 0, shortTravelBetween = 0;
    std::map<std::string, long> insideByKind;
};

bool isTieBack(const std::vector<Stitch>& r, std::size_t a)
{
    // r[a], r[a+1], r[a+2]: anchor, step, anchor.
    return a + 2 < r.size() && r[a].kind == Stitch::Kind::stitch && r[a + 1].kind == Stitch::Kind::stitch &&
           r[a + 2].kind == Stitch::Kind::stitch && r[a].point == r[a + 2].point && r[a].point != r[a + 1].point &&
           r[a].point.distance(r[a + 1].point) <= 12;
}

double mm(const Point& a, const Point& b) { return a.distance(b) / 10.0; }

} // namespace

TEST(ImportSurvey, FilesNamedByTheEnvironment)
{
    const char* root = std::getenv("QM_IMPORT_SURVEY_DIR");
    if (!root)
        GTEST_SKIP() << "QM_IMPORT_SURVEY_DIR not set";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && (entry.path().extension() == ".svg" || entry.path().extension() == ".dxf"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    Tally t;
    for (const auto& file : files) {
        ++t.files;
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        VectorDocument document;
        try {
            document = file.extension() == ".dxf" ? DXFVectorReader::read(bytes) : VectorDocument::read(bytes);
        } catch (const std::exception& error) {
            ++t.unreadable;
            std::printf("%s\tunreadable\t%s\n", file.filename().c_str(), userFacingMessage(error).c_str());
            continue;
        }
        std::vector<ColorStop> colors;
        std::vector<DesignObject> objects;
        int failed = 0;
        std::string firstFailure;
        for (const auto& shape : document.shapes) {
            const std::int64_t index = paletteIndex(colors, shape.color);
            try {
                for (auto& object : shape.objects(shape.defaultMapping(), std::max(0.1, shape.strokeWidthMM.value_or(2.0)), index))
                    objects.push_back(std::move(object));
            } catch (const std::exception& error) {
                if (firstFailure.empty())
                    firstFailure = userFacingMessage(error);
                ++failed;
            }
        }
        t.failedShapes += failed;
        // Before the review left failing shapes out, one of them sank the file.
        if (failed > 0)
            ++t.sunk;
        if (objects.empty() || objects.size() > 512)
            continue;
        markTrimsBeforeLongTravel(objects);
        GeneratedDesignSequence generated;
        try {
            generated = generateDetailedSequence(designOf(colors, objects), GenerationContext::defaultContext());
        } catch (const std::exception& error) {
            std::printf("%s\tgeneration\t%s\n", file.filename().c_str(), userFacingMessage(error).c_str());
            continue;
        }
        ++t.imported;
        long trims = 0, untied = 0, inside = 0, longJumps = 0;
        for (std::size_t b = 0; b < generated.sequence.blocks.size(); ++b) {
            const auto& r = generated.sequence.blocks[b].stitches();
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i].kind == Stitch::Kind::trim && i + 1 < r.size()) {
                    ++trims;
                    std::size_t after = i + 1;
                    while (after < r.size() && r[after].kind == Stitch::Kind::jump)
                        ++after;
                    const bool tiedOff = i >= 3 && isTieBack(r, i - 3);
                    const bool tiedIn = after < r.size() && isTieBack(r, after);
                    untied += !(tiedOff && tiedIn);
                    if (tiedOff && std::abs(r[i - 3].point.distance(r[i - 2].point) - 10) <= 1)
                        ++t.plainTied;
                }
                // Travel: jumps from a stitch to the next stitch.
                if (r[i].kind == Stitch::Kind::jump && i > 0 && r[i - 1].kind == Stitch::Kind::stitch) {
                    std::size_t end = i;
                    bool trimmed = false;
                    while (end < r.size() && (r[end].kind == Stitch::Kind::jump || r[end].kind == Stitch::Kind::trim)) {
                        trimmed = trimmed || r[end].kind == Stitch::Kind::trim;
                        ++end;
                    }
                    if (end >= r.size() || trimmed)
                        continue;
                    const double length = mm(r[i - 1].point, r[end - 1].point);
                    const GeneratedObjectSpan* within = nullptr;
                    for (const auto& span : generated.objectSpans)
                        if (span.blockIndex == static_cast<std::int64_t>(b) && span.records.lowerBound < std::int64_t(i) &&
                            std::int64_t(end) < span.records.upperBound)
                            within = &span;
                    if (within && length > 3) {
                        ++inside;
                        for (const auto& object : objects)
                            if (object.id() == within->objectID)
                                ++t.insideByKind[std::string(rawValue(object.kind()))];
                    }
                    if (!within && length > 3 && length <= 10)
                        ++t.shortTravelBetween;
                    if (length > 10)
                        ++longJumps;
                }
            }
        }
        const Bounds sewn = generated.sequence.sewnBounds();
        const double side = std::max(sewn.maxX - sewn.minX, sewn.maxY - sewn.minY) / 10.0;
        t.oversize += side > 400;
        t.trims += trims;
        t.untiedTrims += untied;
        t.jumpsInsideObjects += inside;
        t.longJumps += longJumps;
        std::printf("%s\tshapes %zu\tfailed %d\tsize %.0f mm\ttrims %ld\tuntied %ld\tjumps>3mm inside %ld\tjumps>10mm %ld%s%s\n",
                    file.filename().c_str(), document.shapes.size(), failed, side, trims, untied, inside, longJumps,
                    firstFailure.empty() ? "" : "\t", firstFailure.c_str());
        writeRenderIfRequested("survey-" + file.stem().string(), generated.sequence,
                               StitchPngOptions{.penetrations = false, .travelMarks = true});
    }
    std::printf("TOTAL files %d unreadable %d sunk-by-one-shape %d failing-shapes %d imported %d over-400mm %d "
                "trims %ld untied %ld jumps>3mm-inside-objects %ld jumps>10mm %ld\n",
                t.files, t.unreadable, t.sunk, t.failedShapes, t.imported, t.oversize, t.trims, t.untiedTrims,
                t.jumpsInsideObjects, t.longJumps);
    std::printf("TOTAL trims tied plainly %ld, untrimmed travel of 3-10 mm between objects %ld\n", t.plainTied,
                t.shortTravelBetween);
    for (const auto& [kind, count] : t.insideByKind)
        std::printf("TOTAL jumps>3mm inside %s objects: %ld\n", kind.c_str(), count);
}
