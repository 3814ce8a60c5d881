// A survey of vector import on files made elsewhere: every .svg and .dxf below the folder
// named by QM_IMPORT_SURVEY_DIR goes through the reader and the import as the review sheet's
// defaults make it (each shape's default mapping, without the fabric's tuning, which lies above
// this layer; shapes whose conversion fails left out, trims marked before travel that would show, the object and record
// caps), and the exported stitches are counted for what an embroiderer would meet: files that
// do not import whole, untied trims, long jumps inside objects, short untrimmed travel over
// bare fabric, colour changes beyond the colours. Skipped without the variable; QM_RENDER_DIR
// also writes a PNG per file with travel and trims drawn.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Engine/Artwork/VectorShapeObjects.h"
#include "Engine/Generation/EntryExitTravel.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Generation/TravelTrims.h"
#include "Engine/Vector/DXFVectorReader.h"
#include "tests/Engine/Artwork/ArtworkTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Sums over all surveyed files. Each file ends in exactly one of whole, partly or failed, so these
// three add up to files. withUnconvertible is independent of them: it also counts files that lost
// shapes and then failed altogether, so it can be larger than partly.
struct Tally {
    int files = 0, whole = 0, partly = 0, failed = 0, withUnconvertible = 0, failedShapes = 0, oversize = 0;
    long trims = 0, untiedTrims = 0, jumpsInsideOver10 = 0, bareTravel3to10 = 0, bareTravelInside = 0;
    long colorChanges = 0, colorsUsed = 0;
    int extraChanges10 = 0;
    double seconds = 0, slowest = 0;
    std::string slowestFile;
    std::map<std::string, int> failures;     // files that import nothing, by reason
    std::map<std::string, int> shapeReasons; // shapes left out, by reason
    std::map<std::string, int> sizes;        // imported designs by their longer side
    std::map<std::string, long> insideByKind, bareByKind;
};

// Recognises a tie: a short step away from a point and straight back to it. Positions are in
// tenths of a millimetre, so the step may be at most 1.2 mm long: (0, 0), (6, 0), (0, 0) is a tie,
// while a step of 13 units or of zero length is not. The size check comes first, so any start
// index may be passed.
bool isTieBack(const std::vector<Stitch>& r, std::size_t a)
{
    // r[a], r[a+1], r[a+2]: anchor, step, anchor.
    return a + 2 < r.size() && r[a].kind == Stitch::Kind::stitch && r[a + 1].kind == Stitch::Kind::stitch &&
           r[a + 2].kind == Stitch::Kind::stitch && r[a].point == r[a + 2].point && r[a].point != r[a + 1].point &&
           r[a].point.distance(r[a + 1].point) <= 12;
}

// Distance in millimetres between two points given in tenths of a millimetre.
double mm(const Point& a, const Point& b) { return a.distance(b) / 10.0; }

// A failure's sentence with the shape's name (in curly quotes) and numbers left out, so that
// failures of one kind count together.
std::string reasonOf(const std::string& sentence)
{
    // Works in one pass over the bytes. A quoted name becomes a star between its quotes, a run of
    // digits becomes one #, and a point right after a # is dropped, so "12.5 mm" and "3 mm" both
    // become "# mm". A full stop that directly follows a number is lost in the same way.
    std::string out;
    bool quoted = false;
    for (std::size_t i = 0; i < sentence.size(); ++i) {
        if (sentence.compare(i, 3, "\u201C") == 0) {
            quoted = true;
            out += "\u201C*";
            // The quote takes three bytes in UTF-8; two are skipped here and the third by the
            // loop.
            i += 2;
        } else if (sentence.compare(i, 3, "\u201D") == 0) {
            quoted = false;
            out += "\u201D";
            i += 2;
        } else if (!quoted) {
            const char c = sentence[i];
            if (c >= '0' && c <= '9') {
                if (out.empty() || out.back() != '#')
                    out += '#';
            } else if (!(c == '.' && !out.empty() && out.back() == '#')) {
                out += c;
            }
        }
    }
    return out.substr(0, 110);
}

std::string sizeBucket(double side)
{
    // The limits are inclusive and must stay in ascending order, since the first one that fits
    // wins: 50 mm falls in "<= 50 mm", 50.1 mm in "<= 100 mm".
    for (const double limit : {50.0, 100.0, 200.0, 400.0})
        if (side <= limit)
            return "<= " + std::to_string(static_cast<int>(limit)) + " mm";
    return "> 400 mm";
}

} // namespace

// Holds no expectations: the results are the printed lines, one tab-separated line per file and
// then the totals. A file that cannot be imported is counted and the loop goes on.
TEST(ImportSurvey, FilesNamedByTheEnvironment)
{
    const char* root = std::getenv("QM_IMPORT_SURVEY_DIR");
    if (!root)
        GTEST_SKIP() << "QM_IMPORT_SURVEY_DIR not set";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        if (entry.is_regular_file() && (entry.path().extension() == ".svg" || entry.path().extension() == ".dxf"))
            files.push_back(entry.path());
    // Directory iteration has no defined order; sorting makes the output of two runs comparable
    // line by line.
    std::sort(files.begin(), files.end());
    Tally t;
    for (const auto& file : files) {
        ++t.files;
        const auto started = std::chrono::steady_clock::now();
        // Adds the time since the file was started. It runs once per file, either through fail or
        // after the stitches are generated, so counting and rendering are not part of the time.
        auto account = [&] {
            const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
            t.seconds += seconds;
            if (seconds > t.slowest) {
                t.slowest = seconds;
                t.slowestFile = file.filename().string();
            }
        };
        // Books the file as failed under its generalised reason, but prints the full sentence. It
        // does not leave the loop body: each caller must continue afterwards, or the file would be
        // counted a second time.
        auto fail = [&](const std::string& sentence) {
            ++t.failed;
            ++t.failures[reasonOf(sentence)];
            std::printf("%s\tfailed\t%s\n", file.filename().c_str(), sentence.c_str());
            account();
        };
        std::ifstream in(file, std::ios::binary);
        const std::vector<std::uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        VectorDocument document;
        try {
            document = file.extension() == ".dxf" ? DXFVectorReader::read(bytes) : VectorDocument::read(bytes);
        } catch (const std::exception& error) {
            fail(userFacingMessage(error));
            continue;
        }
        // The review's defaults: each shape's default mapping and starting width; a shape whose
        // objects or stitches fail is left out (unticked) with its reason.
        std::vector<ColorStop> colors;
        std::vector<DesignObject> objects;
        int failed = 0;
        std::string firstFailure;
        std::int64_t records = 0;
        for (const auto& shape : document.shapes) {
            // Works on a copy of the palette, so that a shape that fails later leaves no unused
            // colour behind. The copy replaces the real palette only once all the shape's objects
            // have been made and stitched.
            std::vector<ColorStop> palette = colors;
            const std::int64_t index = paletteIndex(palette, shape.color);
            std::vector<DesignObject> made;
            try {
                // A shape without a stroke width starts at 2 mm, and narrower strokes are raised
                // to 0.1 mm.
                for (auto& object :
                     shape.objects(shape.defaultMapping(), std::max(0.1, shape.strokeWidthMM.value_or(2.0)), index)) {
                    made.push_back(std::move(object));
                    // Stitching each object on its own shows a failure while the shape can still
                    // be left out; later it would fail the whole design. The stitches themselves
                    // are dropped and only their number is kept for the record cap.
                    records += static_cast<std::int64_t>(
                        generateStitches(made.back(), GenerationContext::defaultContext()).stitches().size());
                }
            } catch (const std::exception& error) {
                // Objects already in made are dropped with the shape, so a shape is imported
                // completely or not at all. Every reason is tallied, but only the first is printed
                // with the file.
                ++failed;
                ++t.shapeReasons[reasonOf(userFacingMessage(error))];
                if (firstFailure.empty())
                    firstFailure = userFacingMessage(error);
                continue;
            }
            colors = std::move(palette);
            for (auto& object : made)
                objects.push_back(std::move(object));
        }
        t.failedShapes += failed;
        t.withUnconvertible += failed > 0;
        // Tells a file whose shapes were all refused from one that gave nothing to convert.
        if (objects.empty()) {
            fail(failed > 0 ? "No shape converts: " + firstFailure : "No importable geometry");
            continue;
        }
        // Exactly 512 objects still pass.
        if (objects.size() > 512) {
            fail("Import exceeds 512 editable objects");
            continue;
        }
        if (records > 2'000'000) {
            fail("Import exceeds two million generated records");
            continue;
        }
        // Has to come before designOf, which takes a copy of the objects: marks set later would
        // not reach the design.
        markTrimsBeforeVisibleTravel(objects);
        const Design design = designOf(colors, objects);
        GeneratedDesignSequence generated;
        // Objects that stitch one by one can still fail together, and then the whole file counts
        // as failed.
        try {
            generated = generateDetailedSequence(design, GenerationContext::defaultContext());
        } catch (const std::exception& error) {
            fail("generation: " + userFacingMessage(error));
            continue;
        }
        account();
        (failed > 0 ? t.partly : t.whole) += 1;

        // Where each object's stitches cover the fabric, to tell travel over bare fabric.
        TravelCoverage coverage;
        // Spans name their object only by id; this map gives the kind for the tallies by kind.
        std::map<Uuid, std::string> kinds;
        for (const auto& object : design.objects) {
            coverage.push_back(clippedCoverageRings(object));
            kinds[object.id()] = std::string(rawValue(object.kind()));
        }
        long trims = 0, untied = 0, inside10 = 0, bare = 0;
        std::set<std::int64_t> used;
        // Each block is one run of a single colour. The inner loop looks at every record for three
        // things: a trim inside the block, a trim that ends it, and the start of a run of travel.
        for (std::size_t b = 0; b < generated.sequence.blocks.size(); ++b) {
            const auto& r = generated.sequence.blocks[b].stitches();
            used.insert(generated.sequence.blocks[b].colorIndex);
            for (std::size_t i = 0; i < r.size(); ++i) {
                if (r[i].kind == Stitch::Kind::trim && i + 1 < r.size()) {
                    ++trims;
                    // Skips the jumps after the trim to find the first stitch of the next run. In
                    // stitch, stitch, stitch, trim, jump, stitch, stitch, stitch the trim is at 3
                    // and after becomes 5, so the ties are looked for at records 0 and 5.
                    std::size_t after = i + 1;
                    while (after < r.size() && r[after].kind == Stitch::Kind::jump)
                        ++after;
                    // The tie must be the last three records before the trim. Testing i >= 3 first
                    // keeps the unsigned subtraction from wrapping around.
                    const bool tiedOff = i >= 3 && isTieBack(r, i - 3);
                    const bool tiedIn = after < r.size() && isTieBack(r, after);
                    // A trim counts as tied only with a tie on both sides; with one missing it
                    // adds one.
                    untied += !(tiedOff && tiedIn);
                }
                // A trim at a colour change ends its block: the next block's first stitch
                // must be tied in.
                if (r[i].kind == Stitch::Kind::trim && i + 1 == r.size() && b + 1 < generated.sequence.blocks.size()) {
                    // The trim that closes the last block has no stitches after it and is not
                    // counted at all.
                    ++trims;
                    const auto& next = generated.sequence.blocks[b + 1].stitches();
                    std::size_t first = 0;
                    while (first < next.size() && next[first].kind == Stitch::Kind::jump)
                        ++first;
                    untied += !(i >= 3 && isTieBack(r, i - 3) && isTieBack(next, first));
                }
                // Travel: jumps from a stitch to the next stitch.
                if (r[i].kind == Stitch::Kind::jump && i > 0 && r[i - 1].kind == Stitch::Kind::stitch) {
                    std::size_t end = i;
                    bool trimmed = false;
                    while (end < r.size() && (r[end].kind == Stitch::Kind::jump || r[end].kind == Stitch::Kind::trim)) {
                        trimmed = trimmed || r[end].kind == Stitch::Kind::trim;
                        ++end;
                    }
                    // A run that reaches the end of the block has no next stitch, and one with a
                    // trim in it leaves no thread across the fabric.
                    if (end >= r.size() || trimmed)
                        continue;
                    // Measures the straight line from the last stitch to the end of the last jump,
                    // not the path between: jumps from (0, 0) over (60, 0) to (120, 0) make 12 mm.
                    const Point from = r[i - 1].point, to = r[end - 1].point;
                    const double length = mm(from, to);
                    // The travel lies within an object only if the stitch before it, i - 1, and
                    // the stitch after it, end, both belong to that object's span, whose upper
                    // bound is exclusive.
                    const GeneratedObjectSpan* within = nullptr;
                    for (const auto& span : generated.objectSpans)
                        if (span.blockIndex == static_cast<std::int64_t>(b) && span.records.lowerBound < std::int64_t(i) &&
                            std::int64_t(end) < span.records.upperBound)
                            within = &span;
                    if (within && length > 10) {
                        ++inside10;
                        ++t.insideByKind[kinds[within->objectID]];
                    }
                    // Dividing by 20 takes the mean and turns tenths into millimetres: x values of
                    // 100 and 160 give 13.0.
                    const FPoint middle{(from.x + to.x) / 20.0, (from.y + to.y) / 20.0};
                    // Only the middle of the travel is tested against the coverage. Travel above
                    // 10 mm between two objects enters neither this count nor the one above.
                    if (length > 3 && length <= 10 && !pointInCoverage(middle, coverage)) {
                        ++bare;
                        t.bareTravelInside += within != nullptr;
                        ++t.bareByKind[within ? kinds[within->objectID] : std::string("between objects")];
                    }
                }
            }
        }
        // Is -1 for a design without blocks, hence the clamp to zero when it is added to the
        // total.
        const long changes = static_cast<long>(generated.sequence.blocks.size()) - 1;
        const long colorsUsed = static_cast<long>(used.size());
        const Bounds sewn = generated.sequence.sewnBounds();
        const double side = std::max(sewn.maxX - sewn.minX, sewn.maxY - sewn.minY) / 10.0;
        t.oversize += side > 400;
        ++t.sizes[sizeBucket(side)];
        t.trims += trims;
        t.untiedTrims += untied;
        t.jumpsInsideOver10 += inside10;
        t.bareTravel3to10 += bare;
        t.colorChanges += std::max(0L, changes);
        t.colorsUsed += colorsUsed;
        // A design needs one change fewer than it has colours. With 4 colours and 14 blocks there
        // are 13 changes where 3 would do, which is just enough to count.
        t.extraChanges10 += changes - (colorsUsed - 1) >= 10;
        std::printf("%s\tshapes %zu\tleft out %d\tsize %.0f mm\ttrims %ld\tuntied %ld\tjumps>10mm inside %ld\t"
                    "bare travel 3-10mm %ld\tcolor changes %ld for %ld colors%s%s\n",
                    file.filename().c_str(), document.shapes.size(), failed, side, trims, untied, inside10, bare,
                    changes, colorsUsed, firstFailure.empty() ? "" : "\t", firstFailure.c_str());
        writeRenderIfRequested("survey-" + file.stem().string(), generated.sequence,
                               StitchPngOptions{.penetrations = false, .travelMarks = true});
    }
    std::printf("TOTAL files %d whole %d with-shapes-left-out %d failed %d; %.1f s in all, slowest %.2f s (%s)\n",
                t.files, t.whole, t.partly, t.failed, t.seconds, t.slowest, t.slowestFile.c_str());
    std::printf("TOTAL files with an unconvertible shape %d, shapes left out %d\n", t.withUnconvertible, t.failedShapes);
    // The maps print in the order of their text, not by frequency.
    for (const auto& [reason, count] : t.failures)
        std::printf("TOTAL failed: %d\t%s\n", count, reason.c_str());
    for (const auto& [reason, count] : t.shapeReasons)
        std::printf("TOTAL shape left out: %d\t%s\n", count, reason.c_str());
    std::printf("TOTAL trims %ld untied %ld; jumps>10mm inside objects %ld; untrimmed travel 3-10 mm over bare fabric "
                "%ld (%ld inside objects)\n",
                t.trims, t.untiedTrims, t.jumpsInsideOver10, t.bareTravel3to10, t.bareTravelInside);
    for (const auto& [kind, count] : t.insideByKind)
        std::printf("TOTAL jumps>10mm inside %s objects: %ld\n", kind.c_str(), count);
    for (const auto& [kind, count] : t.bareByKind)
        std::printf("TOTAL bare travel 3-10 mm, %s: %ld\n", kind.c_str(), count);
    std::printf("TOTAL color changes %ld for %ld colors used; designs with at least 10 more than needed %d\n",
                t.colorChanges, t.colorsUsed, t.extraChanges10);
    for (const auto& [bucket, count] : t.sizes)
        std::printf("TOTAL size %s: %d\n", bucket.c_str(), count);
    std::printf("TOTAL over 400 mm %d\n", t.oversize);
}
