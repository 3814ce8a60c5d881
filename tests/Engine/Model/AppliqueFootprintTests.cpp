/*
 * Checks the accepted ranges, JSON shape and constructor defaults of the appliqué and footprint
 * models. Small helpers build a valid object, encode it and change or drop one key at a time, and
 * each resulting text goes into a table with the outcome expected when it is decoded. Range
 * checking and decoding are tested apart, because an object with out-of-range numbers still has to
 * load. The footprint tests also pin that the constructor replaces the provenance it is handed,
 * while decoding keeps the stored one.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/AppliqueObject.h"
#include "Engine/Model/FootprintObject.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

ObjectBase sampleBase(Provenance provenance = Provenance::authored)
{
    return ObjectBase(Uuid::fromString("11111111-2222-4333-8444-555555555555"), "Patch", 1, provenance, true, false);
}

Polyline triangle()
{
    return Polyline{{{0, 0}, {20, 0}, {10, 15}}, true};
}

// Erases from a copy, so one encoded object can serve many cases without one case affecting the
// next.
std::string without(const Json& json, const std::string& key)
{
    Json copy = json;
    copy.erase(key);
    return dumpJson(copy);
}

// Replaces the value when the key exists and adds it otherwise, which is how the unknown-key cases
// are made.
std::string with(const Json& json, const std::string& key, Json value)
{
    Json copy = json;
    copy[key] = std::move(value);
    return dumpJson(copy);
}

// Turns the throw from validate() into a bool, so a table can hold the expected outcome. The text
// is compared on every rejection, so the fields must share one message. Other exception types are
// not caught here and fail the test.
bool passes(const AppliqueParameters& parameters)
{
    try {
        parameters.validate();
    } catch (const ParameterError& e) {
        EXPECT_EQ(e.message(), "Appliqué parameters are outside supported ranges");
        return false;
    }
    return true;
}

} // namespace

TEST(AppliqueParameters, RangeCheck)
{
    // Each row below alters one field of a default object, so a rejection can be blamed on that
    // field only if the defaults pass.
    EXPECT_TRUE(passes(AppliqueParameters()));
    // Comparisons with NaN are false, so a check written as "below minimum or above maximum" would
    // let it through. The NaN rows guard against that.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The smallest positive double. Accepting it while refusing 0 shows that the run length has an
    // exclusive lower bound of zero.
    const double tiny = std::numeric_limits<double>::denorm_min();
    using Field = double AppliqueParameters::*;
    // A pointer to member lets each row name the field it sets. Rows sit close to both sides of a
    // bound: cover widths 0.1 and 20 pass while 0.09 and 20.01 fail, so both ends of that range
    // are inclusive.
    const struct {
        const char* name;
        Field field;
        double value;
        bool valid;
    } cases[] = {
        {"runLength 0", &AppliqueParameters::runLengthMM, 0, false},
        {"runLength tiny", &AppliqueParameters::runLengthMM, tiny, true},
        {"runLength infinite", &AppliqueParameters::runLengthMM, inf, false},
        {"inset 0", &AppliqueParameters::tackdownInsetMM, 0, true},
        {"inset 100", &AppliqueParameters::tackdownInsetMM, 100, true},
        {"inset 100.0001", &AppliqueParameters::tackdownInsetMM, 100.0001, false},
        {"inset negative", &AppliqueParameters::tackdownInsetMM, -0.01, false},
        {"cover width 0.1", &AppliqueParameters::coverWidthMM, 0.1, true},
        {"cover width 20", &AppliqueParameters::coverWidthMM, 20, true},
        {"cover width 0.09", &AppliqueParameters::coverWidthMM, 0.09, false},
        {"cover width 20.01", &AppliqueParameters::coverWidthMM, 20.01, false},
        {"cover spacing 0.1", &AppliqueParameters::coverSpacingMM, 0.1, true},
        {"cover spacing 1000", &AppliqueParameters::coverSpacingMM, 1000, true},
        {"cover spacing 0.099", &AppliqueParameters::coverSpacingMM, 0.099, false},
        {"cover spacing infinite", &AppliqueParameters::coverSpacingMM, inf, false},
        {"maximum stitch 0", &AppliqueParameters::maximumCoverStitchMM, 0, false},
        {"maximum stitch NaN", &AppliqueParameters::maximumCoverStitchMM, nan, false},
        {"margin -100", &AppliqueParameters::fabricMarginMM, -100, true},
        {"margin 100", &AppliqueParameters::fabricMarginMM, 100, true},
        {"margin -100.5", &AppliqueParameters::fabricMarginMM, -100.5, false},
        {"margin NaN", &AppliqueParameters::fabricMarginMM, nan, false},
        {"kerf 5", &AppliqueParameters::cutterKerfMM, 5, true},
        {"kerf -0.01", &AppliqueParameters::cutterKerfMM, -0.01, false},
        {"kerf 5.01", &AppliqueParameters::cutterKerfMM, 5.01, false},
    };
    for (const auto& c : cases) {
        // A fresh object for each row keeps a bad value from carrying over into the next.
        AppliqueParameters parameters;
        parameters.*c.field = c.value;
        EXPECT_EQ(passes(parameters), c.valid) << c.name;
    }
}

TEST(AppliqueObject, Coding)
{
    AppliqueParameters parameters;
    // Comparing the whole object pins the defaults and the key names together, so a new field or a
    // changed default shows up here.
    EXPECT_EQ(toJson(parameters),
              parseJson(R"({"runLengthMM":2.5,"tackdownInsetMM":0.5,"coverWidthMM":3.0,"coverSpacingMM":0.4,)"
                        R"("maximumCoverStitchMM":10.0,"fabricMarginMM":0,"cutterKerfMM":0})"));
    AppliqueObject object(sampleBase(), triangle(), {Polyline{{{8, 2}, {12, 2}, {10, 5}}, true}}, parameters);
    // Both fields default to 0. Other values are needed for the round trip to notice if one of
    // them were not coded.
    object.parameters.cutterKerfMM = 0.2;
    object.parameters.fabricMarginMM = -3;
    expectRoundTrip(object);

    const Json json = toJson(object);
    // A missing holes key fails but an empty array passes, so an object without holes must still
    // write the key.
    std::vector<DecodeCase> cases = {{"as written", dumpJson(json), true},
                                     {"no holes key", without(json, "holes"), false},
                                     {"holes empty", with(json, "holes", Json::array()), true},
                                     {"unknown key", with(json, "kind", "applique"), true}};
    for (const char* key : {"base", "outline", "holes", "parameters"})
        cases.push_back({key, without(json, key), false});
    for (const char* key : {"runLengthMM", "tackdownInsetMM", "coverWidthMM", "coverSpacingMM", "maximumCoverStitchMM",
                            "fabricMarginMM", "cutterKerfMM"}) {
        // The key is removed from the nested object, which is then parsed again so that it goes
        // back in as an object and not as a string.
        cases.push_back({key, with(json, "parameters", parseJson(without(json["parameters"], key))), false});
    }
    // The text "0" is not converted to the number 0.
    cases.push_back({"parameter text", with(json, "parameters", parseJson(with(json["parameters"], "cutterKerfMM", "0"))),
                     false});
    runDecodeTable<AppliqueObject>(cases);
    // Out-of-range values decode unchanged; the check is separate.
    AppliqueObject wild = object;
    // 500 is far beyond the cover width limit of 20, so validate() would refuse it.
    wild.parameters.coverWidthMM = 500;
    EXPECT_EQ(fromJson<AppliqueObject>(toJson(wild)).parameters.coverWidthMM, 500);
}

TEST(FootprintObject, InitialiserDefaults)
{
    // Authored is passed in on purpose: the constructor is expected to override it and to keep the
    // rest of the base, such as the name.
    FootprintObject footprint(sampleBase(Provenance::authored), {triangle()},
                              {Uuid::fromString("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")}, 0.4, 0.05,
                              FootprintObject::Mode::border);
    EXPECT_EQ(footprint.base.provenance, Provenance::recoveredFromStitches);
    EXPECT_EQ(footprint.base.name, "Patch");
    EXPECT_EQ(footprint.offsetMM, 2.0);
    EXPECT_EQ(footprint.join, PolygonGeometry::Join::round);
    EXPECT_EQ(footprint.mode, FootprintObject::Mode::border);
    EXPECT_EQ(footprint.threadWidthMM, 0.4);
    EXPECT_EQ(footprint.simplificationMM, 0.05);

    // The constructor call names no fill or run values, so everything checked from here on is set
    // by the object itself.
    const FillParameters& fill = footprint.fill;
    EXPECT_FALSE(fill.entryPoint);
    EXPECT_FALSE(fill.exitPoint);
    EXPECT_FALSE(fill.crossStitchCellSizeMM);
    EXPECT_FALSE(fill.pullCompensationPercent);
    EXPECT_EQ(fill.angle, 45);
    EXPECT_EQ(fill.spacing, 2.0);
    EXPECT_EQ(fill.stitchLength, 3.5);
    EXPECT_EQ(fill.patternID, "tatami-standard");
    EXPECT_EQ(fill.jitterSeed, 0u);
    EXPECT_EQ(fill.jitterAmount, 0);
    EXPECT_EQ(fill.pullCompensation, 0);
    EXPECT_EQ(fill.underlay, Underlay({}, 2.0, 0.3));
    EXPECT_EQ(footprint.run, RunParameters(2.5, 1, false, false, 1.0));
    EXPECT_FALSE(footprint.run.corner);
    EXPECT_FALSE(footprint.run.cornerRadiusMM);
}

TEST(FootprintObject, Coding)
{
    FootprintObject footprint(sampleBase(), {triangle()}, {Uuid::fromString("AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE")},
                              0.4, 0.05, FootprintObject::Mode::knockdown);
    // Square and -1.5 differ from the defaults, round and 2.0, so a lost value cannot hide behind
    // a default.
    footprint.join = PolygonGeometry::Join::square;
    footprint.offsetMM = -1.5;
    expectRoundTrip(footprint);
    const Json json = toJson(footprint);
    // The join is stored as a number and the mode as a word. Square is 2, and the table below
    // accepts 0 but refuses 3 and -1, so reordering the join values would change the meaning of
    // saved designs.
    EXPECT_EQ(json["join"], 2);
    EXPECT_EQ(json["mode"], "knockdown");
    EXPECT_EQ(json["sourceIDs"][0], "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE");
    // The base was built as authored; the JSON already carries the value the constructor put in
    // its place.
    EXPECT_EQ(json["base"]["provenance"], "recoveredFromStitches");

    // Reading is strict about the case of the mode but not about that of ids, and a null number
    // counts as an error, not as a request for the default.
    std::vector<DecodeCase> cases = {
        {"as written", dumpJson(json), true},
        {"border", with(json, "mode", "border"), true},
        {"mode with capital", with(json, "mode", "Border"), false},
        {"join miter", with(json, "join", 0), true},
        {"join 3", with(json, "join", 3), false},
        {"join -1", with(json, "join", -1), false},
        {"join as text", with(json, "join", "round"), false},
        {"lower-case source id", with(json, "sourceIDs", parseJson(R"(["aaaaaaaa-bbbb-4ccc-8ddd-eeeeeeeeeeee"])")), true},
        {"bad source id", with(json, "sourceIDs", parseJson(R"(["not-a-uuid"])")), false},
        {"offsetMM null", with(json, "offsetMM", nullptr), false},
        {"unknown key", with(json, "area", 12), true},
    };
    for (const char* key : {"base", "contours", "sourceIDs", "threadWidthMM", "simplificationMM", "offsetMM", "join",
                            "mode", "fill", "run"})
        cases.push_back({key, without(json, key), false});
    runDecodeTable<FootprintObject>(cases);
    // Decoding keeps the stored provenance; the design object enforces the footprint's.
    EXPECT_EQ(fromJson<FootprintObject>(parseJson(with(json, "base", toJson(sampleBase())))).base.provenance,
              Provenance::authored);
}
