/*
 * Covers the stitch settings for runs, satin columns, fills and motifs: their default values, the
 * keys they write and the JSON they accept. Most tests start from a default object, round-trip it,
 * set its optional fields and round-trip it again. Tables then take valid JSON, drop or replace
 * one key and check whether it still decodes. Decoding tests shape and type, so unusual values
 * such as negative passes or an unknown pattern id get through.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "Engine/Model/FillParameters.h"
#include "Engine/Model/MotifParameters.h"
#include "Engine/Model/RunParameters.h"
#include "Engine/Model/SatinParameters.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// The order is that in which the JSON object lists its keys, and the expected lists below are
// alphabetical to match.
std::vector<std::string> keys(const Json& json)
{
    std::vector<std::string> out;
    for (const auto& [key, value] : json.items())
        out.push_back(key);
    return out;
}

std::string without(const Json& json, const std::string& key)
{
    Json copy = json;
    copy.erase(key);
    return dumpJson(copy);
}

// Adds the key when it is missing and overwrites it otherwise. Working on a copy lets a table
// reuse one base value for many cases.
std::string with(const Json& json, const std::string& key, Json value)
{
    Json copy = json;
    copy[key] = std::move(value);
    return dumpJson(copy);
}

const char* const kUnderlay = R"({"kinds":["tatami"],"density":3,"inset":0.5})";

} // namespace

TEST(CornerStyle, Texts)
{
    EXPECT_EQ(toJson(CornerStyle::miter), "miter");
    EXPECT_EQ(toJson(CornerStyle::rounded), "rounded");
    EXPECT_EQ(toJson(CornerStyle::capped), "capped");
    EXPECT_EQ(enumFromText<CornerStyle>("capped"), CornerStyle::capped);
    EXPECT_FALSE(enumFromText<CornerStyle>("Miter"));
    EXPECT_THROW(fromJson<CornerStyle>(Json("round")), JsonDecodeError);
}

TEST(RunParameters, DefaultsAndCoding)
{
    RunParameters run;
    EXPECT_EQ(run, RunParameters(2.5, 1, false, false, 1.0));
    // An absent corner is a state of its own here, unlike in satin, where the corner is required
    // and defaults to miter.
    EXPECT_FALSE(run.corner);
    EXPECT_FALSE(run.cornerRadiusMM);

    // Only stitchLength and passes are required; the three fallbacks apply.
    RunParameters minimal = fromJson<RunParameters>(parseJson(R"({"stitchLength":2,"passes":1})"));
    EXPECT_EQ(minimal, RunParameters(2, 1, false, false, 1.0));
    // The three fallback values are written out although the input lacked them, while the two
    // unset optionals are left out.
    EXPECT_EQ(keys(toJson(minimal)), (std::vector<std::string>{"passes", "stitchLength", "tieIn", "tieLength", "tieOff"}));
    // A null counts as missing for keys with a fallback, so tieIn becomes false and tieLength 1.0,
    // while the given tieOff is kept.
    EXPECT_EQ(fromJson<RunParameters>(parseJson(R"({"stitchLength":2,"passes":3,"tieIn":null,"tieOff":true,"tieLength":null})")),
              RunParameters(2, 3, false, true, 1.0));

    run.corner = CornerStyle::rounded;
    EXPECT_EQ(toJson(run)["corner"], "rounded");
    EXPECT_FALSE(toJson(run).contains("cornerRadiusMM"));
    run.cornerRadiusMM = 0.75;
    run.tieIn = true;
    run.tieLength = 0.4;
    run.passes = -2; // any value is accepted here
    expectRoundTrip(run);
    EXPECT_TRUE(toJson(run)["passes"].is_number_integer());

    const Json base = parseJson(R"({"stitchLength":2,"passes":1})");
    // A number with a point is accepted for passes if it is whole, so 2.0 decodes and 1.5 does
    // not. The number 1 is no substitute for true.
    runDecodeTable<RunParameters>({
        {"without passes", without(base, "passes"), false},
        {"without stitchLength", without(base, "stitchLength"), false},
        {"passes null", with(base, "passes", nullptr), false},
        {"fractional passes", with(base, "passes", 1.5), false},
        {"whole passes written with a point", with(base, "passes", 2.0), true},
        {"tieIn number", with(base, "tieIn", 1), false},
        {"tieLength text", with(base, "tieLength", "1"), false},
        {"unknown corner", with(base, "corner", "bevel"), false},
        {"corner null", with(base, "corner", nullptr), true},
        {"cornerRadiusMM null", with(base, "cornerRadiusMM", nullptr), true},
        {"unknown key", with(base, "tieStyle", "compactLock"), true},
    });
}

TEST(SatinParameters, DefaultsAndCoding)
{
    SatinParameters satin;
    EXPECT_EQ(satin.density, 0.4);
    EXPECT_EQ(satin.pullCompensation, 0.2);
    EXPECT_EQ(satin.underlay, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3));
    EXPECT_EQ(satin.corner, CornerStyle::miter);
    EXPECT_EQ(satin.maxColumnWidth, 10.0);
    EXPECT_EQ(satin, SatinParameters(0.4, 0.2, Underlay({UnderlayKind::centerRun, UnderlayKind::zigzag}, 2.0, 0.3),
                                      CornerStyle::miter, 10.0));
    EXPECT_EQ(keys(toJson(satin)),
              (std::vector<std::string>{"corner", "density", "maxColumnWidth", "pullCompensation", "underlay"}));
    expectRoundTrip(satin);

    SatinParameters full = satin;
    full.entryPoint = FPoint{1, 2};
    full.exitPoint = FPoint{-3, 4.5};
    full.endDensity = 0.6;
    full.blendProfile = SatinBlendProfile{0.2, 0.8};
    full.pullCompensationPercent = 12.5;
    full.startCompensationMM = -0.5;
    full.endCompensationMM = 0.25;
    full.corner = CornerStyle::capped;
    full.splitFractions = std::vector<double>{0.25, 0.5};
    full.splitPaths = std::vector<Polyline>{Polyline{{{0, 0}, {1, 1}}, false}};
    // The five required keys plus nine optionals. Changing the corner adds no key, since it is
    // already written.
    EXPECT_EQ(toJson(full).size(), 14u);
    expectRoundTrip(full);

    // An empty split list is present, written as an empty array and unequal to absent.
    SatinParameters emptySplits = satin;
    emptySplits.splitFractions = std::vector<double>{};
    EXPECT_NE(emptySplits, satin);
    EXPECT_EQ(toJson(emptySplits)["splitFractions"], Json::array());
    expectRoundTrip(emptySplits);

    // Unset optionals are not written, so this holds exactly the five required keys and dropping
    // any of them must fail.
    const Json minimal = toJson(satin);
    SatinParameters read = fromJson<SatinParameters>(parseJson(with(minimal, "endDensity", nullptr)));
    EXPECT_FALSE(read.endDensity);
    // A nested value must be complete once present: a point without y or a profile with one weight
    // fails the whole object, though null in the same place reads as absent. An empty point list
    // is still a valid polyline.
    runDecodeTable<SatinParameters>({
        {"without corner", without(minimal, "corner"), false},
        {"without density", without(minimal, "density"), false},
        {"without pullCompensation", without(minimal, "pullCompensation"), false},
        {"without underlay", without(minimal, "underlay"), false},
        {"without maxColumnWidth", without(minimal, "maxColumnWidth"), false},
        {"entryPoint null", with(minimal, "entryPoint", nullptr), true},
        {"entryPoint without y", with(minimal, "entryPoint", parseJson(R"({"x":1})")), false},
        {"blendProfile partial", with(minimal, "blendProfile", parseJson(R"({"startWeight":1})")), false},
        {"splitFractions text", with(minimal, "splitFractions", "0.5"), false},
        {"splitPaths open polyline", with(minimal, "splitPaths", parseJson(R"([{"points":[],"closed":false}])")), true},
        {"unknown key", with(minimal, "satinStyle", 1), true},
    });
}

TEST(FillParameters, DefaultsAndCoding)
{
    FillParameters fill;
    Json json = toJson(fill);
    EXPECT_EQ(keys(json), (std::vector<std::string>{"angle", "jitterAmount", "jitterSeed", "patternID",
                                                    "pullCompensation", "spacing", "stitchLength", "underlay"}));
    EXPECT_EQ(json["patternID"], "tatami-standard");
    EXPECT_EQ(json["angle"], 45);
    EXPECT_EQ(json["underlay"]["kinds"], parseJson(R"(["tatami"])"));
    EXPECT_EQ(json["underlay"]["density"], 3.0);
    EXPECT_EQ(json["underlay"]["inset"], 0.5);
    EXPECT_EQ(fill.spacing, 0.4);
    EXPECT_EQ(fill.stitchLength, 3.5);
    EXPECT_EQ(fill.pullCompensation, 0.15);
    expectRoundTrip(fill);

    // The full unsigned 64-bit seed survives.
    fill.jitterSeed = std::numeric_limits<std::uint64_t>::max();
    // A point at the origin is still a present value and must not be mistaken for an unset one.
    fill.entryPoint = FPoint{0, 0};
    fill.exitPoint = FPoint{10, 10};
    fill.crossStitchCellSizeMM = 2.5;
    fill.pullCompensationPercent = 10;
    fill.underlay.overrides = {{UnderlayKind::tatami, 2, 0.2, 3}};
    expectRoundTrip(fill);
    EXPECT_EQ(dumpJson(toJson(fill)["jitterSeed"]), "18446744073709551615");
    EXPECT_EQ(fromJson<FillParameters>(parseJson(dumpJson(toJson(fill)))).jitterSeed, 18446744073709551615ULL);

    const Json minimal = toJson(FillParameters());
    EXPECT_FALSE(fromJson<FillParameters>(parseJson(with(minimal, "pullCompensationPercent", nullptr)))
                     .pullCompensationPercent);
    // The seed is accepted up to 2^64 − 1 and refused one above that, as well as below zero. The
    // pattern id only has to be text here.
    std::vector<DecodeCase> cases = {
        {"hand-written", std::string(R"({"angle":30,"spacing":0.5,"stitchLength":4,"patternID":"tatami-7",)") +
                             R"("jitterSeed":7,"jitterAmount":0.1,"pullCompensation":0,"underlay":)" + kUnderlay + "}",
         true},
        {"seed 2^64 − 1", with(minimal, "jitterSeed", parseJson("18446744073709551615")), true},
        {"seed 2^64", with(minimal, "jitterSeed", parseJson("18446744073709551616")), false},
        {"negative seed", with(minimal, "jitterSeed", -1), false},
        {"fractional seed", with(minimal, "jitterSeed", 1.5), false},
        {"seed text", with(minimal, "jitterSeed", "1"), false},
        {"patternID number", with(minimal, "patternID", 3), false},
        {"unknown pattern id still decodes", with(minimal, "patternID", "no-such-pattern"), true},
        {"crossStitchCellSizeMM text", with(minimal, "crossStitchCellSizeMM", "2"), false},
    };
    // Each required key doubles as the name of its case, so a failure shows which one was wrongly
    // treated as optional.
    for (const char* key : {"angle", "spacing", "stitchLength", "patternID", "jitterSeed", "jitterAmount",
                            "pullCompensation", "underlay"})
        cases.push_back({key, without(minimal, key), false});
    runDecodeTable<FillParameters>(cases);
}

TEST(FillParameters, CoverChoiceAndPatterns)
{
    // The steps build on one object to show precedence: the pattern id turns rows into contour,
    // then a cross-stitch cell size wins although the contour pattern is still set.
    FillParameters fill;
    EXPECT_EQ(fill.cover(), FillParameters::Cover::rows);
    fill.patternID = "contour-echo";
    EXPECT_EQ(fill.cover(), FillParameters::Cover::contour);
    fill.crossStitchCellSizeMM = 2;
    EXPECT_EQ(fill.cover(), FillParameters::Cover::crossStitch);
}

TEST(MotifParameters, DefaultsAndCoding)
{
    MotifParameters motif;
    EXPECT_EQ(toJson(motif), parseJson(R"({"motifSizeMM":6.0,"spacingMM":1.0,"mirrorAlternate":false})"));
    motif.mirrorAlternate = true;
    // Zero must survive as a written value instead of falling back to the default of 1.0.
    motif.spacingMM = 0;
    expectRoundTrip(motif);
    // No key has a fallback here, so even mirrorAlternate must be given, unlike the tie flags of a
    // run.
    runDecodeTable<MotifParameters>({
        {"all three", R"({"motifSizeMM":4,"spacingMM":0.5,"mirrorAlternate":true,"x":1})", true},
        {"without mirrorAlternate", R"({"motifSizeMM":4,"spacingMM":0.5})", false},
        {"without motifSizeMM", R"({"spacingMM":0.5,"mirrorAlternate":true})", false},
        {"without spacingMM", R"({"motifSizeMM":4,"mirrorAlternate":true})", false},
        {"mirrorAlternate number", R"({"motifSizeMM":4,"spacingMM":0.5,"mirrorAlternate":1})", false},
    });
}
