/*
 * Tests the tagged JSON form of design objects, where "kind" names the sibling key that holds the
 * payload, and the rule that a footprint keeps its provenance. JSON fragments are glued together
 * as text so that kind, key and payload can be made to disagree, which the encoder would not
 * produce. Runs get most of the attention because one kind in memory has two written forms, "run"
 * for a path and "curveRun" for a curve. Later tests write to objects through each mutating method
 * and check which changes survive.
 */
#include <gtest/gtest.h>

#include "Engine/Geometry/BezierPathError.h"
#include "Engine/Model/DesignObject.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Tests pass a provenance or colour when the outcome depends on it; otherwise the defaults keep
// bases equal.
ObjectBase makeBase(const char* id, Provenance provenance = Provenance::authored, std::int64_t color = 0)
{
    return ObjectBase(Uuid::fromString(id), "object", color, provenance, true, false);
}

Polyline line(std::initializer_list<FPoint> points, bool closed = false)
{
    return Polyline{points, closed};
}

// Uses the same ids and coordinates as curveJson below, so the two should be changed together.
BezierPath sampleCurve()
{
    return BezierPath(Uuid::fromString("A1A1A1A1-0000-4000-8000-000000000000"),
                      {CubicBezierSegment(Uuid::fromString("B2B2B2B2-0000-4000-8000-000000000000"), FPoint{0, 0},
                                          FPoint{1, 2}, FPoint{3, 2}, FPoint{4, 0})},
                      false);
}

// The same id as in baseJson, which spells its last digit in lower case.
const char* const idA = "00000000-0000-4000-8000-00000000000A";

// These strings are initialised from top to bottom, and later ones are built from earlier ones, so
// the order of the declarations matters.
const std::string baseJson =
    R"({"id":"00000000-0000-4000-8000-00000000000a","name":"o","colorIndex":0,"provenance":"authored","visible":true,"locked":false})";
const std::string runParamsJson = R"({"stitchLength":2.5,"passes":1,"tieIn":false,"tieOff":false,"tieLength":1.0})";
const std::string pathJson = R"({"points":[{"x":0,"y":0},{"x":5,"y":0}],"closed":false})";
const std::string curveJson =
    R"({"id":"A1A1A1A1-0000-4000-8000-000000000000","closed":false,"segments":[{"id":"B2B2B2B2-0000-4000-8000-000000000000",)"
    R"("start":{"x":0,"y":0},"control1":{"x":1,"y":2},"control2":{"x":3,"y":2},"end":{"x":4,"y":0}}]})";

// Base and parameters come first in every payload, so each optional part can start with a comma.
// Asking for both withCurve and nullCurve would write the curve key twice; no caller does.
std::string runPayload(bool withPath, bool withCurve, bool nullCurve = false)
{
    std::string text = R"({"base":)" + baseJson + R"(,"parameters":)" + runParamsJson;
    if (withPath)
        text += R"(,"path":)" + pathJson;
    if (withCurve)
        text += R"(,"curve":)" + curveJson;
    if (nullCurve)
        text += R"(,"curve":null)";
    return text + "}";
}

// Kind and key are separate arguments so that a test can make them disagree. The payload is
// inserted as it stands and must already be valid JSON.
std::string wrap(const std::string& kind, const std::string& key, const std::string& payload)
{
    return R"({"kind":")" + kind + R"(",")" + key + R"(":)" + payload + "}";
}

// Must stay below baseJson and pathJson, which have to be initialised before they are joined here.
// Both rails reuse the same path, which is enough for decoding.
const std::string satinPayload = R"({"base":)" + baseJson + R"(,"rails":{"left":)" + pathJson + R"(,"right":)" +
                                 pathJson + R"(},"parameters":)" + dumpJson(toJson(SatinParameters{})) + "}";
const std::string fillParamsJson = dumpJson(toJson(FillParameters{}));
// Leaves the holes key out altogether when withHoles is false; otherwise it writes an empty array.
std::string fillPayload(bool withHoles)
{
    return R"({"base":)" + baseJson + R"(,"outline":)" + pathJson + (withHoles ? R"(,"holes":[])" : "") +
           R"(,"parameters":)" + fillParamsJson + "}";
}

} // namespace

TEST(DesignObject, PolylineRunForm)
{
    RunObject run(makeBase(idA), line({{0, 0}, {5, 0}}), RunParameters{});
    DesignObject object(run);
    Json json = toJson(object);
    // With no curve set, the object takes the "run" form and keeps its path in the payload.
    EXPECT_EQ(json["kind"], "run");
    EXPECT_TRUE(json["curveRun"].is_null());
    EXPECT_TRUE(json["run"]["curve"].is_null());
    EXPECT_TRUE(json["run"].contains("path"));
    expectRoundTrip(object);
}

TEST(DesignObject, CurveRunForm)
{
    DesignObject object(RunObject(makeBase(idA), sampleCurve(), RunParameters{}));
    // In memory this is an ordinary run. "curveRun" exists in the written form, so code that
    // compares kind() with the JSON text must allow for the difference.
    EXPECT_EQ(object.kind(), DesignObject::Kind::run);
    Json json = toJson(object);
    EXPECT_EQ(json["kind"], "curveRun");
    EXPECT_TRUE(json["run"].is_null());
    EXPECT_FALSE(json["curveRun"].contains("path"));
    expectRoundTrip(object);

    // A run holding both a path and a curve is written without its path.
    RunObject both(makeBase(idA), line({{0, 0}, {9, 9}}, true), RunParameters{});
    // The path above is closed and has points, so its loss on writing can be told from a path that
    // merely stayed at its default.
    both.curve = sampleCurve();
    DesignObject back = fromJson<DesignObject>(toJson(DesignObject(both)));
    const auto* run = back.as<RunObject>();
    // Stops the test here if the payload is not a run, before the pointer is used below.
    ASSERT_NE(run, nullptr);
    EXPECT_EQ(run->curve, sampleCurve());
    EXPECT_EQ(run->path, Polyline{});
}

TEST(DesignObject, RunFormsDecodeTable)
{
    // The "run" form takes either a path or a curve, and a null curve counts as none, so null
    // without a path fails. The kind decides which key is read, so a good payload under the other
    // key is not found.
    runDecodeTable<DesignObject>({
        {"run with path", wrap("run", "run", runPayload(true, false, true)), true},
        {"run with path, curve key missing", wrap("run", "run", runPayload(true, false)), true},
        {"run with curve only", wrap("run", "run", runPayload(false, true)), true},
        {"run without path or curve", wrap("run", "run", runPayload(false, false)), false},
        {"run with null curve and no path", wrap("run", "run", runPayload(false, false, true)), false},
        {"curveRun", wrap("curveRun", "curveRun", runPayload(false, true)), true},
        {"curveRun under run", wrap("curveRun", "run", runPayload(false, true)), false},
        {"run under curveRun", wrap("run", "curveRun", runPayload(true, false)), false},
        {"kind in capitals", wrap("Run", "Run", runPayload(true, false)), false},
        {"missing kind", R"({"run":)" + runPayload(true, false) + "}", false},
        {"kind not text", R"({"kind":1,"run":)" + runPayload(true, false) + "}", false},
        {"unknown kind", wrap("spiral", "spiral", runPayload(true, false)), false},
    });
    // A run payload that holds a curve becomes a curve-defined run with an empty open path.
    auto object = fromJson<DesignObject>(parseJson(wrap("run", "run", runPayload(true, true))));
    // The payload held both, and the curve wins: the path from the text is dropped on reading just
    // as it is on writing.
    EXPECT_EQ(object.as<RunObject>()->path, Polyline{});
    EXPECT_TRUE(object.as<RunObject>()->curve);
}

TEST(DesignObject, CurveRunWithoutCurveIsCorrupt)
{
    // The payload has a usable path in both rounds, yet an absent or null curve is an error; a
    // curveRun does not fall back to its path.
    for (bool nullCurve : {false, true}) {
        auto error = decodeError<DesignObject>(wrap("curveRun", "curveRun", runPayload(true, false, nullCurve)));
        ASSERT_TRUE(error);
        EXPECT_EQ(error->kind(), JsonDecodeError::Kind::dataCorrupted);
        EXPECT_EQ(error->detail(), "curveRun requires cubic source");
        // The reported path is "run" even though the key in the text is "curveRun".
        EXPECT_EQ(error->codingPath(), "run");
    }
}

TEST(DesignObject, PayloadKeyMustMatchKind)
{
    // A sibling that the kind does not name is not examined, so even a number under "fill" does no
    // harm to a satin. The named payload must be there and be an object.
    runDecodeTable<DesignObject>({
        {"satin", wrap("satin", "satin", satinPayload), true},
        {"satin under fill", wrap("satin", "fill", satinPayload), false},
        {"fill", wrap("fill", "fill", fillPayload(true)), true},
        {"fill without holes", wrap("fill", "fill", fillPayload(false)), false},
        {"null payload", R"({"kind":"satin","satin":null})", false},
        {"payload of wrong type", R"({"kind":"satin","satin":[]})", false},
        {"extra sibling ignored", R"({"kind":"satin","fill":5,"satin":)" + satinPayload + "}", true},
    });
}

TEST(DesignObject, BadProvenanceAndBadCurveFail)
{
    std::string badProvenance = runPayload(true, false);
    // The length of 10 covers the eight letters and both quotation marks.
    badProvenance.replace(badProvenance.find("\"authored\""), 10, "\"drawn\"");
    EXPECT_TRUE(decodeError<DesignObject>(wrap("run", "run", badProvenance)));

    // A curve whose segments do not connect fails with the curve's own error.
    std::string disconnected = curveJson;
    // The first "]}" closes the segment list and the curve. Its replacement adds a second segment
    // before closing them again. The first segment ends at (4, 0) and the second starts at (9, 9),
    // which breaks the chain.
    disconnected.replace(disconnected.find("]}"), 2,
                         R"(,{"id":"C3C3C3C3-0000-4000-8000-000000000000","start":{"x":9,"y":9},"control1":{"x":1,"y":2},)"
                         R"("control2":{"x":3,"y":2},"end":{"x":4,"y":0}}]})");
    std::string payload = R"({"base":)" + baseJson + R"(,"parameters":)" + runParamsJson + R"(,"curve":)" + disconnected + "}";
    // The geometry error comes through as it is, so callers that catch JsonDecodeError alone would
    // miss it.
    EXPECT_THROW((void)fromJson<DesignObject>(parseJson(wrap("curveRun", "curveRun", payload))), BezierPathError);
}

TEST(DesignObject, EveryKindRoundTrips)
{
    FillObject fill(makeBase(idA), line({{0, 0}, {10, 0}, {10, 10}}, true), {line({{2, 2}, {3, 2}, {3, 3}}, true)},
                    FillParameters{});
    // A field of 2 by 1 cells with its two values, and a shifted transform so that a lost one
    // would show.
    PhotoCoverageField coverage;
    coverage.width = 2;
    coverage.height = 1;
    coverage.pitchMM = 0.5;
    coverage.values = {0, 1};
    coverage.transform.tx = 4;
    fill.coverage = coverage;

    MotifObject motif(makeBase(idA), line({{0, 0}, {20, 0}}), "heart", MotifParameters{});
    // The variant is a copy, so the plain motif stays without optional members for the key checks
    // at the end. The same is done with the lettering below.
    MotifObject motifArea = motif;
    motifArea.customMotif = CustomMotif{"Zig", {{0, 0}, {0.5, 0.25}, {1, 0}}};
    motifArea.area = MotifArea({line({{1, 1}, {2, 1}, {2, 2}}, true)}, 15);

    LetteringObject lettering(makeBase(idA), "Hi", "sans", LetteringParameters{});
    LetteringObject placed = lettering;
    // A placement and an arc baseline differ from the plain lettering, so both have to survive the
    // round trip.
    placed.transform = AffineTransformMM{1, 0, 0, 1, 5, 6};
    placed.parameters.baseline = Baseline::arc(50);

    FootprintObject footprint(makeBase(idA), {line({{0, 0}, {4, 0}, {4, 4}}, true)},
                              {Uuid::fromString("00000000-0000-4000-8000-0000000000FF")}, 0.4, 0.2,
                              FootprintObject::Mode::border);
    AppliqueObject applique(makeBase(idA), line({{0, 0}, {9, 0}, {9, 9}}, true), {}, AppliqueParameters{});
    StitchBlock block(1, {Stitch::stitchTo(Point{0, 0}), Stitch::jumpTo(Point{100, -20})});
    ImportedStitchObject imported(makeBase(idA, Provenance::imported), block);
    SatinObject satin(makeBase(idA), SatinRails(line({{0, 0}, {0, 9}}), line({{3, 0}, {3, 9}})), SatinParameters{});

    // Each object is paired with the word expected both as its kind and as its payload key. The
    // fill with a one-point outline shows that coding does not judge geometry. Runs are covered by
    // their own tests above because their written kind can differ.
    const std::vector<std::pair<DesignObject, const char*>> objects = {
        {DesignObject(satin), "satin"},
        {DesignObject(fill), "fill"},
        {DesignObject(FillObject(makeBase(idA), line({{0, 0}}), {}, FillParameters{})), "fill"},
        {DesignObject(motif), "motif"},
        {DesignObject(motifArea), "motif"},
        {DesignObject(footprint), "footprint"},
        {DesignObject(applique), "applique"},
        {DesignObject(lettering), "lettering"},
        {DesignObject(placed), "lettering"},
        {DesignObject(imported), "importedStitches"},
    };
    for (const auto& [object, kind] : objects) {
        Json json = toJson(object);
        EXPECT_EQ(json["kind"], kind);
        EXPECT_TRUE(json.contains(kind));
        // Two keys mean the kind and one payload, with no empty entries for the other kinds.
        EXPECT_EQ(json.size(), 2u) << kind;
        EXPECT_EQ(rawValue(object.kind()), kind);
        expectRoundTrip(object);
    }
    // Optional members are written only when present.
    EXPECT_FALSE(toJson(DesignObject(motif))["motif"].contains("customMotif"));
    EXPECT_FALSE(toJson(DesignObject(motif))["motif"].contains("area"));
    EXPECT_FALSE(toJson(DesignObject(lettering))["lettering"].contains("embeddedFont"));
    EXPECT_FALSE(toJson(DesignObject(lettering))["lettering"].contains("transform"));
    // The fill above was given a coverage field, so the check for an absent key needs a copy with
    // it cleared.
    FillObject plain = fill;
    plain.coverage.reset();
    EXPECT_FALSE(toJson(DesignObject(plain))["fill"].contains("coverage"));
}

TEST(DesignObject, CoverageFieldRequiresEveryKey)
{
    Json field = toJson(PhotoCoverageField{2, 1, 0.5, {0, 1}, AffineTransformMM{}});
    std::vector<DecodeCase> cases = {{"full", dumpJson(field), true}};
    for (const char* key : {"width", "height", "pitchMM", "values", "transform"}) {
        // Starts from the full field in each round, so exactly one key is missing.
        Json missing = field;
        missing.erase(key);
        cases.push_back({key, dumpJson(missing), false});
    }
    Json fractional = field;
    // Cell counts are whole numbers, and 2.5 is refused instead of being cut to 2.
    fractional["width"] = 2.5;
    cases.push_back({"fractional width", dumpJson(fractional), false});
    runDecodeTable<PhotoCoverageField>(cases);
}

TEST(DesignObject, WritingBaseKeepsFootprintProvenance)
{
    // Colour 3 differs from the footprint's 0. It shows that setBase really copies the base and
    // holds back the provenance alone.
    ObjectBase authored = makeBase(idA, Provenance::authored, 3);
    DesignObject footprint(FootprintObject(makeBase(idA), {}, {}, 0.4, 0.2, FootprintObject::Mode::knockdown));
    footprint.setBase(authored);
    EXPECT_EQ(footprint.base().provenance, Provenance::recoveredFromStitches);
    EXPECT_EQ(footprint.base().colorIndex, 3);
    // The callback edits the base directly, so the rule has to be applied again after it returns.
    footprint.modifyBase([](ObjectBase& base) { base.provenance = Provenance::vectorImport; });
    EXPECT_EQ(footprint.base().provenance, Provenance::recoveredFromStitches);

    // The rule belongs to footprints: a fill takes over whatever provenance it is given.
    DesignObject fill(FillObject(makeBase(idA, Provenance::imported), line({}), {}, FillParameters{}));
    fill.setBase(authored);
    EXPECT_EQ(fill.base().provenance, Provenance::authored);
    EXPECT_EQ(fill.id(), Uuid::fromString(idA));
}

// True if the provenance could be assigned through as() on a non-const object. The requires
// expression depends on a template parameter, so code that does not compile yields false instead
// of stopping the build.
template <class Object>
constexpr bool footprintBaseWritable =
    requires(Object& o) { o.template as<FootprintObject>()->base.provenance = Provenance::authored; };

TEST(DesignObject, EveryWriteOfAFootprintKeepsItsProvenance)
{
    // Writing through the payload is one more way to the base: it keeps the rule too, and
    // a footprint's record is not handed out for writing any other way.
    DesignObject footprint(FootprintObject(makeBase(idA), {}, {}, 0.4, 0.2, FootprintObject::Mode::knockdown));
    footprint.modifyPayload([](DesignObject::Payload& payload) {
        auto& record = std::get<FootprintObject>(payload);
        record.base.provenance = Provenance::authored;
        // An unrelated edit in the same callback shows that the change is accepted and only the
        // provenance is put back.
        record.offsetMM = 1.5;
    });
    EXPECT_EQ(footprint.base().provenance, Provenance::recoveredFromStitches);
    EXPECT_EQ(footprint.as<FootprintObject>()->offsetMM, 1.5);
    footprint.modifyPayload([](DesignObject::Payload& payload) {
        // Replaces the whole base, a wider write than setting one field, and the rule must still
        // hold. The generic lambda also needs every payload type to have a base member.
        std::visit([](auto& record) { record.base = ObjectBase(); }, payload);
    });
    EXPECT_EQ(footprint.base().provenance, Provenance::recoveredFromStitches);
    // Checked at compile time: making as() return a writable footprint would break the build here.
    static_assert(!footprintBaseWritable<DesignObject>);

    DesignObject run(RunObject(makeBase(idA, Provenance::imported), line({}), RunParameters{}));
    // For a run the same route stores the provenance exactly as written.
    run.modifyPayload([](DesignObject::Payload& payload) { std::get<RunObject>(payload).base.provenance = Provenance::authored; });
    EXPECT_EQ(run.base().provenance, Provenance::authored);
}

TEST(DesignObject, EqualityComparesCaseAndPayload)
{
    // Both objects share base and outline, so the difference has to come from the type of payload.
    FillObject fill(makeBase(idA), line({{0, 0}}), {}, FillParameters{});
    AppliqueObject applique(makeBase(idA), line({{0, 0}}), {}, AppliqueParameters{});
    EXPECT_NE(DesignObject(fill), DesignObject(applique));
    FillObject other = fill;
    // Even an empty hole counts, because the lists of holes then differ in length.
    other.holes.push_back(line({}));
    EXPECT_NE(DesignObject(fill), DesignObject(other));
    EXPECT_EQ(DesignObject(fill), DesignObject(FillObject(fill)));
}
