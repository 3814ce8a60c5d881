// Golden designs: fifteen small designs covering every object kind that generates on its own
// and the design-level sewing decisions (entry and exit points, hidden travel, ties, sewing
// clips). Each design is built below, stored as tests/data/generation/golden/<name>.design.json
// and its generated stitches as <name>.stitches.json (one record per line). The test checks that
// the stored design decodes to the design built here and that generating it gives exactly the
// stored stitches.
//
// After an intended change of the generators, regenerate, cross-check and review the diff:
//     QM_UPDATE_GOLDEN=1 build/<dir>/tests/qm_test_generation --gtest_filter='Designs/GoldenDesign*'
//     python3 tests/data/generation/golden/verify_golden.py
// To look at the results, QM_RENDER_DIR=/tmp/golden writes one PNG per design (and one per
// object, <name>.<index>.png) into that folder, and the stored stitches as <name>.stored.png, travel
// and trims drawn on both.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <numbers>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Generation/ObjectGeneration.h"
#include "Engine/Model/SewingClip.h"
#include "Engine/Generation/Ties.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignJson.h"
#include "PipelineTestSupport.h"
#include "StitchPng.h"

using namespace qm;
using namespace qm::test;

namespace {

const std::filesystem::path goldenDir = std::filesystem::path(QM_TEST_DATA_DIR) / "generation" / "golden";

bool updatingGolden()
{
    const char* flag = std::getenv("QM_UPDATE_GOLDEN");
    return flag != nullptr && std::string(flag) == "1";
}

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

void writeWhole(const std::filesystem::path& path, const std::string& text)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

ColorStop colour(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return ColorStop{RGB(r, g, b), std::nullopt, std::nullopt};
}

Design baseDesign(int n, std::string name, std::vector<ColorStop> colors)
{
    Design design;
    design.id.bytes[0] = 0x60;
    design.id.bytes[15] = static_cast<std::uint8_t>(n);
    design.name = std::move(name);
    design.colors = std::move(colors);
    design.metadata.created = Date::fromSecondsSince1970(1'800'000'000);
    return design;
}

// A regular polygon approximating a circle.
Polyline circle(double cx, double cy, double radius, int count = 48)
{
    std::vector<FPoint> points;
    for (int i = 0; i < count; ++i) {
        const double a = 2 * std::numbers::pi * i / count;
        points.push_back({cx + radius * std::cos(a), cy + radius * std::sin(a)});
    }
    return Polyline{std::move(points), true};
}

// Runs: miter corners with a tie in and out, rounded corners in two passes, capped corners in
// three passes, and a closed run.
Design runCorners()
{
    Design design = baseDesign(1, "Run corners", {colour(20, 20, 160), colour(180, 30, 30)});
    const std::vector<FPoint> zigzag{{0, 0}, {10, 8}, {20, 0}, {30, 8}, {40, 0}};
    auto shifted = [&](double dy) {
        std::vector<FPoint> points = zigzag;
        for (auto& p : points)
            p.y += dy;
        return Polyline{points, false};
    };
    RunParameters tied(2.5, 1, true, true, 1.0);
    design.append(RunObject(makeBase(1, 0, "Miter tied"), shifted(0), tied));
    RunParameters rounded(2.0, 2, false, false, 1.0);
    rounded.corner = CornerStyle::rounded;
    rounded.cornerRadiusMM = 2.0;
    design.append(RunObject(makeBase(2, 0, "Rounded double"), shifted(14), rounded));
    RunParameters capped(2.0, 3, false, false, 1.0);
    capped.corner = CornerStyle::capped;
    design.append(RunObject(makeBase(3, 1, "Capped triple"), shifted(28), capped));
    design.append(RunObject(makeBase(4, 1, "Closed"), rect(0, 42, 40, 52), RunParameters{}));
    return design;
}

// A curved satin column with all underlay passes and a split at half width, and a straight
// wide column split along a diagonal seam.
Design satinUnderlaySplits()
{
    Design design = baseDesign(2, "Satin underlay and splits", {colour(200, 120, 20), colour(30, 130, 60)});
    std::vector<FPoint> left, right;
    for (int i = 0; i <= 16; ++i) {
        const double a = std::numbers::pi * i / 16;
        left.push_back({20 - 14 * std::cos(a), 20 - 14 * std::sin(a)});
        right.push_back({20 - 20 * std::cos(a), 20 - 20 * std::sin(a)});
    }
    SatinParameters curved;
    curved.underlay = Underlay({UnderlayKind::centerRun, UnderlayKind::edgeRun, UnderlayKind::zigzag}, 2.0, 0.4);
    curved.splitFractions = std::vector<double>{0.5};
    design.append(SatinObject(makeBase(1, 0, "Arch"), SatinRails(Polyline{left, false}, Polyline{right, false}),
                              curved));

    SatinParameters seamed;
    seamed.underlay = Underlay({UnderlayKind::tatami}, 1.5, 0.5);
    seamed.maxColumnWidth = 14;
    seamed.splitPaths = std::vector<Polyline>{Polyline{{{4, 30}, {8, 50}}, false}};
    seamed.pullCompensationPercent = 10;
    design.append(SatinObject(makeBase(2, 1, "Wide seamed"),
                              SatinRails(Polyline{{{0, 30}, {0, 50}}, false}, Polyline{{{12, 30}, {12, 50}}, false}),
                              seamed));
    return design;
}

// A tatami fill at 30 degrees with a round hole, entered and left at chosen points.
Design tatamiHole()
{
    Design design = baseDesign(3, "Tatami with hole", {colour(40, 90, 200)});
    FillParameters parameters;
    parameters.angle = 30;
    parameters.entryPoint = FPoint{0, 0};
    parameters.spacing = 0.6;
    parameters.exitPoint = FPoint{24, 16};
    design.append(FillObject(makeBase(1, 0, "Field"), rect(0, 0, 24, 16), {circle(12, 8, 4, 24)}, parameters));
    return design;
}

Design contourFill()
{
    Design design = baseDesign(4, "Contour fill", {colour(150, 40, 150)});
    FillParameters parameters;
    parameters.patternID = "contour-echo";
    parameters.spacing = 1.0;
    parameters.underlay = Underlay({UnderlayKind::edgeRun}, 3.0, 0.5);
    design.append(FillObject(makeBase(1, 0, "Ring"), circle(15, 15, 15), {circle(15, 15, 4, 16)}, parameters));
    return design;
}

Design crossStitchFill()
{
    Design design = baseDesign(5, "Cross stitch", {colour(200, 30, 60)});
    FillParameters parameters;
    parameters.crossStitchCellSizeMM = 2.5;
    parameters.pullCompensation = 0;
    parameters.underlay = Underlay();
    design.append(FillObject(makeBase(1, 0, "Heart-ish"),
                             ring({{10, 4}, {14, 0}, {20, 2}, {20, 8}, {10, 20}, {0, 8}, {0, 2}, {6, 0}}), {},
                             parameters));
    return design;
}

// Motifs along an open path (mirrored every other repeat) and over a rectangle with a hole.
Design motifs()
{
    Design design = baseDesign(6, "Motifs", {colour(0, 120, 120), colour(120, 60, 0)});
    MotifParameters path;
    path.motifSizeMM = 5;
    path.spacingMM = 0.5;
    path.mirrorAlternate = true;
    design.append(
        MotifObject(makeBase(1, 0, "Border"), Polyline{{{0, 0}, {30, 0}, {45, 10}}, false}, "triangle", path));

    MotifObject area(makeBase(2, 1, "Area"), rect(0, 15, 40, 40), "diamond", MotifParameters{});
    area.area = MotifArea({rect(15, 23, 25, 32)}, 20);
    design.append(area);
    return design;
}

Design applique()
{
    Design design = baseDesign(7, "Applique", {colour(220, 160, 0)});
    AppliqueParameters parameters;
    parameters.coverSpacingMM = 0.8;
    design.append(AppliqueObject(makeBase(1, 0, "Patch"), ring({{0, 0}, {20, 0}, {20, 14}, {10, 20}, {0, 14}}),
                                 {circle(10, 8, 3, 20)}, parameters));
    return design;
}

// A knockdown footprint under a satin and a border footprint around a fill.
Design footprints()
{
    Design design = baseDesign(8, "Footprints", {colour(210, 210, 210), colour(30, 30, 30)});
    design.append(FootprintObject(makeBase(1, 0, "Knockdown"), {rect(0, 0, 20, 12)}, {}, 0.4, 0.05,
                                  FootprintObject::Mode::knockdown));
    design.append(SatinObject(makeBase(2, 1, "Bar"),
                              SatinRails(Polyline{{{2, 4}, {18, 4}}, false}, Polyline{{{2, 8}, {18, 8}}, false}),
                              SatinParameters{}));
    FootprintObject border(makeBase(3, 0, "Border"), {circle(35, 6, 6, 24)}, {}, 0.4, 0.05,
                           FootprintObject::Mode::border);
    border.offsetMM = 1.5;
    design.append(border);
    return design;
}

// Imported stitches with their own jumps, trims and end records, in two colours.
Design importedStitches()
{
    Design design = baseDesign(9, "Imported", {colour(100, 100, 100), colour(200, 0, 0)});
    ObjectBase first = makeBase(1, 0, "Stored A");
    first.provenance = Provenance::imported;
    std::vector<Stitch> records;
    for (int i = 0; i <= 10; ++i)
        records.push_back(st(i * 20, (i % 2) * 40));
    records.push_back(Stitch::trim);
    records.push_back(jp(300, 0));
    records.push_back(st(300, 100));
    records.push_back(st(250, 150));
    records.push_back(Stitch::end);
    design.append(ImportedStitchObject(first, StitchBlock(0, records)));

    ObjectBase second = makeBase(2, 1, "Stored B");
    second.provenance = Provenance::imported;
    second.trimBefore = true;
    design.append(ImportedStitchObject(second, StitchBlock(1, {st(0, 200), st(100, 200), st(100, 260), st(0, 260)})));
    return design;
}

// Three same-colour fills and a run joined with automatic ties and hidden travel: the second
// fill overlaps the first (travel hides inside), the third lies apart (tie-off, jump, tie-in),
// the run carries its own ties.
Design joinedTravel()
{
    Design design = baseDesign(10, "Joined with travel", {colour(20, 110, 40), colour(200, 60, 20)});
    FillParameters first;
    first.angle = 0;
    first.spacing = 0.6;
    first.entryPoint = FPoint{0, 0};
    first.exitPoint = FPoint{15, 10};
    design.append(FillObject(makeBase(1, 0, "Left"), rect(0, 0, 15, 10), {}, first));
    FillParameters second = first;
    second.angle = 90;
    second.entryPoint = FPoint{25, 0};
    second.exitPoint = FPoint{25, 10};
    design.append(FillObject(makeBase(2, 0, "Overlapping"), rect(11, 0, 25, 10), {}, second));
    FillParameters third = first;
    third.angle = 135;
    third.entryPoint.reset();
    third.exitPoint.reset();
    design.append(FillObject(makeBase(3, 0, "Apart"), rect(0, 16, 10, 24), {}, third));
    RunParameters run(2.5, 1, true, true, 1.0);
    design.append(RunObject(makeBase(4, 1, "Outline"), rect(-2, -2, 27, 26), run));
    design.metadata.tiePolicy = TiePolicy::automatic;
    design.metadata.hiddenTravel = true;
    return design;
}

// Compact lock ties between colours, jumpBefore and trimBefore, an invisible object.
Design lockTies()
{
    Design design = baseDesign(11, "Lock ties", {colour(0, 0, 0), colour(0, 90, 200)});
    design.append(SatinObject(makeBase(1, 0, "Stem"),
                              SatinRails(Polyline{{{0, 0}, {0, 30}}, false}, Polyline{{{3, 0}, {3, 30}}, false}),
                              SatinParameters{}));
    ObjectBase jumped = makeBase(2, 0, "Jumped");
    jumped.jumpBefore = true;
    design.append(RunObject(jumped, Polyline{{{3, 30}, {20, 30}}, false}, RunParameters{}));
    ObjectBase hidden = makeBase(3, 0, "Hidden");
    hidden.visible = false;
    design.append(RunObject(hidden, Polyline{{{0, 40}, {20, 40}}, false}, RunParameters{}));
    ObjectBase trimmed = makeBase(4, 0, "Trimmed");
    trimmed.trimBefore = true;
    design.append(RunObject(trimmed, Polyline{{{20, 30}, {20, 0}}, false}, RunParameters{}));
    design.append(FillObject(makeBase(5, 1, "Leaf"), ring({{8, 10}, {14, 4}, {17, 12}, {12, 20}}), {},
                             FillParameters{}));
    design.metadata.tiePolicy = TiePolicy::lockStitch;
    return design;
}

// Sewing boundaries: a fill cut to a circle, and a satin cut to two halves of a shared edge.
Design sewingClips()
{
    Design design = baseDesign(12, "Sewing clips", {colour(160, 0, 90), colour(60, 60, 200)});
    ObjectBase clipped = makeBase(1, 0, "Clipped fill");
    clipped.sewingClip = SewingClip({circle(10, 10, 8, 36)}, {});
    FillParameters fill;
    fill.angle = 60;
    fill.spacing = 0.6;
    design.append(FillObject(clipped, rect(0, 0, 20, 20), {}, fill));

    ObjectBase half = makeBase(2, 1, "Left half");
    half.sewingClip = SewingClip({rect(30, 0, 40, 15)}, {Polyline{{{40, 0}, {40, 15}}, false}});
    design.append(SatinObject(half,
                              SatinRails(Polyline{{{34, 0}, {34, 15}}, false}, Polyline{{{46, 0}, {46, 15}}, false}),
                              SatinParameters{}));
    ObjectBase otherHalf = makeBase(3, 1, "Right half");
    otherHalf.sewingClip = SewingClip({rect(40, 0, 50, 15)}, {Polyline{{{40, 0}, {40, 15}}, false}});
    design.append(SatinObject(otherHalf,
                              SatinRails(Polyline{{{34, 0}, {34, 15}}, false}, Polyline{{{46, 0}, {46, 15}}, false}),
                              SatinParameters{}));
    return design;
}

// A run along a cubic curve, and a satin with rounded rail corners, a density gradient,
// endpoint compensation, percentage pull compensation and entry and exit points.
Design curvesAndGradient()
{
    Design design = baseDesign(13, "Curve run and satin gradient", {colour(90, 40, 160), colour(200, 80, 120)});
    Uuid curveID;
    curveID.bytes[0] = 0x70;
    auto segmentID = [](int n) {
        Uuid id;
        id.bytes[0] = 0x71;
        id.bytes[15] = static_cast<std::uint8_t>(n);
        return id;
    };
    const BezierPath curve(curveID,
                           {CubicBezierSegment(segmentID(1), {0, 10}, {5, -5}, {15, -5}, {20, 10}),
                            CubicBezierSegment(segmentID(2), {20, 10}, {25, 25}, {35, 25}, {40, 10})},
                           false);
    design.append(RunObject(makeBase(1, 0, "Wave"), curve, RunParameters(2.0, 1, false, false, 1.0)));

    SatinParameters gradient;
    gradient.endDensity = 1.2;
    gradient.startCompensationMM = 1.0;
    gradient.endCompensationMM = -1.0;
    gradient.pullCompensationPercent = 1;
    gradient.corner = CornerStyle::rounded;
    gradient.entryPoint = FPoint{2, 30};
    gradient.exitPoint = FPoint{37, 43};
    gradient.underlay = Underlay({UnderlayKind::edgeRun}, 2.0, 0.5);
    design.append(SatinObject(makeBase(2, 1, "Bent column"),
                              SatinRails(Polyline{{{0, 30}, {20, 30}, {40, 40}}, false},
                                         Polyline{{{0, 36}, {18, 36}, {36, 46}}, false}),
                              gradient));
    return design;
}

// A row fill on an L shape with every underlay kind, a 5-step stagger, jitter and
// percentage pull compensation.
Design fillUnderlays()
{
    Design design = baseDesign(14, "Fill underlays", {colour(30, 140, 160)});
    FillParameters parameters;
    parameters.angle = 15;
    parameters.spacing = 0.5;
    parameters.patternID = "tatami-5";
    parameters.jitterSeed = 42;
    parameters.jitterAmount = 0.2;
    parameters.pullCompensationPercent = 10;
    parameters.underlay =
        Underlay({UnderlayKind::edgeRun, UnderlayKind::centerRun, UnderlayKind::zigzag, UnderlayKind::tatami}, 2.5,
                 0.6);
    design.append(FillObject(makeBase(1, 0, "L"), ring({{0, 0}, {30, 0}, {30, 10}, {10, 10}, {10, 25}, {0, 25}}), {},
                             parameters));
    return design;
}

// Continuous photo coverage: a fill whose row density follows a 4 × 2 tone field.
Design photoFill()
{
    Design design = baseDesign(15, "Photo fill", {colour(60, 60, 60)});
    FillParameters parameters;
    parameters.angle = 0;
    parameters.spacing = 0.5;
    parameters.underlay = Underlay({UnderlayKind::edgeRun}, 2.0, 0.5);
    FillObject fill(makeBase(1, 0, "Gradient"), rect(0, 0, 20, 10), {}, parameters);
    PhotoCoverageField field;
    field.width = 4;
    field.height = 2;
    field.pitchMM = 5;
    field.values = {1.0, 0.75, 0.5, 0.25, 0.1, 0.3, 0.6, 0.9};
    fill.coverage = field;
    design.append(fill);
    return design;
}

struct GoldenCase {
    const char* name;
    std::function<Design()> build;
};

void PrintTo(const GoldenCase& golden, std::ostream* out)
{
    *out << golden.name;
}

const std::vector<GoldenCase>& goldenCases()
{
    static const std::vector<GoldenCase> cases{
        {"run_corners", runCorners},       {"satin_underlay_splits", satinUnderlaySplits},
        {"tatami_hole", tatamiHole},       {"contour_fill", contourFill},
        {"cross_stitch_fill", crossStitchFill}, {"motifs", motifs},
        {"applique", applique},            {"footprints", footprints},
        {"imported_stitches", importedStitches}, {"joined_travel", joinedTravel},
        {"lock_ties", lockTies},           {"sewing_clips", sewingClips},
        {"curves_and_gradient", curvesAndGradient}, {"fill_underlays", fillUnderlays},
        {"photo_fill", photoFill},
    };
    return cases;
}

// StitchSequence JSON with one record per line, so that a change reads well as a diff.
std::string goldenText(const StitchSequence& sequence)
{
    const Json json = sequence.toJson();
    std::string text = "{\n\"colors\": " + dumpJson(json.at("colors")) + ",\n\"blocks\": [";
    const Json& blocks = json.at("blocks");
    for (std::size_t b = 0; b < blocks.size(); ++b) {
        text += b == 0 ? "\n" : ",\n";
        text += "{\"colorIndex\": " + dumpJson(blocks[b].at("colorIndex")) + ", \"stitches\": [\n";
        const Json& records = blocks[b].at("stitches");
        for (std::size_t i = 0; i < records.size(); ++i)
            text += dumpJson(records[i]) + (i + 1 < records.size() ? ",\n" : "\n");
        text += "]}";
    }
    return text + "\n]\n}\n";
}

void renderForEyes(const std::string& name, const Design& design, const StitchSequence& sequence,
                   const StitchSequence& stored)
{
    // Travel and trims drawn, beside the stored stitches, to compare a change by eye.
    const StitchPngOptions marked{.penetrations = false, .travelMarks = true};
    if (writeRenderIfRequested(name, sequence, marked).empty())
        return;
    writeRenderIfRequested(name + ".stored", stored, marked);
    for (std::size_t i = 0; i < design.objects.size(); ++i) {
        StitchSequence single;
        single.colors = design.colors;
        single.blocks.push_back(generateStitches(design.objects[i], GenerationContext{}));
        writeRenderIfRequested(name + "." + std::to_string(i), single);
    }
}

std::string describe(const Stitch& record)
{
    return std::string(rawValue(record.kind)) + " (" + std::to_string(record.point.x) + ", " +
           std::to_string(record.point.y) + ")";
}

class GoldenDesign : public ::testing::TestWithParam<GoldenCase> {};

TEST_P(GoldenDesign, GeneratesStoredStitches)
{
    const GoldenCase& golden = GetParam();
    const Design built = golden.build();
    const auto designPath = goldenDir / (std::string(golden.name) + ".design.json");
    const auto stitchesPath = goldenDir / (std::string(golden.name) + ".stitches.json");

    if (updatingGolden()) {
        writeWhole(designPath, designJsonText(built));
        const auto generated = generateDetailedSequence(built, GenerationContext{});
        writeWhole(stitchesPath, goldenText(generated.sequence));
    }

    ASSERT_TRUE(std::filesystem::exists(designPath)) << designPath << " missing; run with QM_UPDATE_GOLDEN=1";
    const DesignJsonContent stored = readDesignJson(readWhole(designPath));
    EXPECT_TRUE(stored.setAsideObjects.empty());
    ASSERT_EQ(stored.design, built) << "the stored design differs from the one built here; regenerate on purpose";

    const auto generated = generateDetailedSequence(stored.design, GenerationContext{});
    EXPECT_TRUE(generated.sequence.validationIssues().empty());

    // The first differing record is reported, which points at the generator that changed.
    const StitchSequence expected = StitchSequence::fromJsonText(readWhole(stitchesPath));
    renderForEyes(golden.name, stored.design, generated.sequence, expected);
    EXPECT_EQ(generated.sequence.colors, expected.colors);
    ASSERT_EQ(generated.sequence.blocks.size(), expected.blocks.size());
    for (std::size_t b = 0; b < expected.blocks.size(); ++b) {
        const auto& got = generated.sequence.blocks[b].stitches();
        const auto& want = expected.blocks[b].stitches();
        EXPECT_EQ(generated.sequence.blocks[b].colorIndex, expected.blocks[b].colorIndex) << "block " << b;
        for (std::size_t i = 0; i < std::min(got.size(), want.size()); ++i)
            ASSERT_TRUE(got[i] == want[i]) << "block " << b << " record " << i << ": got " << describe(got[i])
                                           << ", stored " << describe(want[i]);
        ASSERT_EQ(got.size(), want.size()) << "block " << b;
    }
}

INSTANTIATE_TEST_SUITE_P(Designs, GoldenDesign, ::testing::ValuesIn(goldenCases()),
                         [](const ::testing::TestParamInfo<GoldenCase>& info) { return std::string(info.param.name); });

} // namespace
