/*
 * Checks the JSON forms of lettering parameters, their baselines and embroidery fonts. Valid
 * values go through a write and a read and must come back equal; damaged documents must fail, and
 * some tests also fix the error's type, text or location. The helpers supply a complete parameter
 * document with a replaceable baseline and a small font, so a case spells out just the part it is
 * about. Baselines are tested alone first and then inside the parameters that hold them.
 */
#include <gtest/gtest.h>

#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/DesignObject.h"
#include "Engine/Model/EmbroideryFont.h"
#include "Engine/Model/LetteringParameters.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Taken from the encoder, so the cases stay valid when the satin parameters gain or lose a field.
const std::string satinJson =
    dumpJson(toJson(SatinParameters{}));

// Both arguments are pasted in as raw JSON. Extra members must start with a comma, because they
// follow the satin value directly.
std::string params(const std::string& baseline, const std::string& extra = "")
{
    return R"({"heightMM":10,"letterSpacing":0,"baseline":)" + baseline + R"(,"satin":)" + satinJson + extra + "}";
}

// n must be a single digit: the text before it has 35 characters, and one more completes the UUID.
ObjectBase base(int n)
{
    std::string text = "00000000-0000-4000-8000-00000000000" + std::to_string(n);
    return ObjectBase(Uuid::fromString(text), "part", 0, Provenance::authored, true, false);
}

// Uses each of the three component kinds a font allows, run, satin and fill. It also has glyphs
// without components and a key outside ASCII, so empty lists and UTF-8 keys pass through the round
// trip.
EmbroideryFont sampleFont()
{
    RunObject stem(base(1), Polyline{{{0, 0}, {0, -20}}, false}, RunParameters{});
    SatinObject bar(base(2), SatinRails(Polyline{{{0, -10}, {8, -10}}, false}, Polyline{{{0, -12}, {8, -12}}, false}),
                    SatinParameters{});
    FillObject dot(base(3), Polyline{{{0, 0}, {2, 0}, {2, 2}}, true}, {}, FillParameters{});
    std::map<std::string, EmbroideryFont::Glyph> glyphs;
    glyphs["H"] = EmbroideryFont::Glyph(12, {stem, bar});
    glyphs["i"] = EmbroideryFont::Glyph(5, {dot});
    glyphs[" "] = EmbroideryFont::Glyph(6, {});
    glyphs["é"] = EmbroideryFont::Glyph(9, {});
    return EmbroideryFont("sans", "Sans", "OFL-1.1", 20, glyphs, {{"H", "i", -1.5}});
}

} // namespace

TEST(Baseline, EqualityTellsCasesAndPayloadsApart)
{
    EXPECT_NE(Baseline::circle(40, false), Baseline::circle(40, true));
    // The radius is equal on both sides, so only the case can make them differ.
    EXPECT_NE(Baseline::circle(40, false), Baseline::arc(40));
    EXPECT_NE(Baseline::arc(40), Baseline::arc(41));
    EXPECT_EQ(Baseline::straight(), Baseline::straight());
}

TEST(Baseline, SingleKeyForm)
{
    EXPECT_EQ(dumpJson(toJson(Baseline::straight())), R"({"straight":{}})");
    EXPECT_EQ(dumpJson(toJson(Baseline::arc(25))), R"({"arc":{"radiusMM":25.0}})");
    // Keys come out sorted, so clockwise precedes radiusMM, and a whole number keeps its decimal
    // point.
    EXPECT_EQ(dumpJson(toJson(Baseline::circle(40, true))), R"({"circle":{"clockwise":true,"radiusMM":40.0}})");
    for (const auto& baseline : {Baseline::straight(), Baseline::arc(25), Baseline::circle(40, false)})
        expectRoundTrip(baseline);

    struct Case {
        const char* json;
        // Empty means that decoding must fail.
        std::optional<Baseline> expected;
    };
    // Unknown keys are ignored, both beside the case key and inside its payload. Exactly one known
    // case key must be present, and its payload must be an object even for straight, which needs
    // nothing from it. The number 1 doesn't pass for true.
    const Case cases[] = {
        {R"({"straight":{}})", Baseline::straight()},
        {R"({"straight":{"radiusMM":"ignored"}})", Baseline::straight()},
        {R"({"arc":{"radiusMM":30},"other":1})", Baseline::arc(30)},
        {R"({"circle":{"radiusMM":40,"clockwise":false,"x":0}})", Baseline::circle(40, false)},
        {R"({"arc":{"radiusMM":30},"circle":{"radiusMM":40,"clockwise":true}})", std::nullopt},
        {R"({})", std::nullopt},
        {R"({"other":{}})", std::nullopt},
        {R"({"straight":[]})", std::nullopt},
        {R"({"straight":null})", std::nullopt},
        {R"({"arc":{}})", std::nullopt},
        {R"({"circle":{"radiusMM":40}})", std::nullopt},
        {R"({"circle":{"radiusMM":40,"clockwise":1}})", std::nullopt},
        {R"("straight")", std::nullopt},
    };
    for (const auto& c : cases) {
        if (c.expected) {
            EXPECT_EQ(fromJson<Baseline>(parseJson(c.json)), *c.expected) << c.json;
        } else {
            EXPECT_TRUE(decodeError<Baseline>(c.json)) << c.json;
        }
    }
}

TEST(Baseline, WrongNumberOfCaseKeysIsATypeMismatch)
{
    // Only the known case keys count: an arc beside the unknown key "other" is accepted above.
    // Zero and two known keys give the same message.
    for (const char* json : {R"({})", R"({"arc":{"radiusMM":1},"circle":{"radiusMM":1,"clockwise":true}})"}) {
        auto error = decodeError<Baseline>(json);
        ASSERT_TRUE(error) << json;
        EXPECT_EQ(error->kind(), JsonDecodeError::Kind::typeMismatch);
        EXPECT_EQ(error->detail(), "Invalid number of keys found, expected one.");
    }
}

TEST(LetteringParameters, InitialiserWritesOnlyTheFourRequiredKeys)
{
    LetteringParameters p(12, 0.05, Baseline::straight(), SatinParameters{});
    Json json = toJson(p);
    // The optional fields are unset at this point and must leave no keys behind, not even null
    // ones.
    EXPECT_EQ(json.size(), 4u);
    EXPECT_EQ(dumpJson(json["baseline"]), R"({"straight":{}})");
    EXPECT_TRUE(json.contains("heightMM") && json.contains("letterSpacing") && json.contains("satin"));
    expectRoundTrip(p);
    LetteringParameters defaults;
    EXPECT_EQ(defaults.heightMM, 10.0);
    EXPECT_EQ(defaults.letterSpacing, 0);
    EXPECT_EQ(defaults.baseline, Baseline::straight());
    EXPECT_EQ(defaults.satin, SatinParameters{});
}

TEST(LetteringParameters, EveryFieldRoundTrips)
{
    LetteringParameters p(8, -0.1, Baseline::arc(60), SatinParameters{});
    p.satinWidthCompensationPercent = 12;
    p.coverRowSpacingMM = 0.35;
    // False is a set value and must come back as false, not as an absent field.
    p.adaptUnderlayToWidth = false;
    // Counting the newline as a character, index 3 in "Ab\nc" is the c. The text check below
    // expects the newline to be written as an escape.
    p.letterOverrides = LetteringOverrides{"Ab\nc", {{0, LetteringOverrides::Style::fill, 1.5},
                                                     {3, LetteringOverrides::Style::runOutline, 0.8}}};
    p.alignment = TextAlignment::right;
    p.lineSpacing = 1.2;
    p.origin = FPoint{3, -4};
    expectRoundTrip(p);
    Json json = toJson(p);
    EXPECT_EQ(json["alignment"], "right");
    EXPECT_EQ(dumpJson(json["letterOverrides"]),
              R"({"items":[{"characterIndex":0,"style":"fill","widthMM":1.5},)"
              R"({"characterIndex":3,"style":"runOutline","widthMM":0.8}],"sourceText":"Ab\nc"})");
}

TEST(LetteringParameters, DecodeTable)
{
    // Optional fields may be null, which reads as absent, but a value that is present must be
    // right: alignment names are case-sensitive and unknown ones are refused. The four required
    // keys are removed one by one. Overrides need their item list, and an item needs its width.
    runDecodeTable<LetteringParameters>({
        {"minimal", params(R"({"straight":{}})"), true},
        {"null alignment is absent", params(R"({"straight":{}})", R"(,"alignment":null)"), true},
        {"null origin", params(R"({"straight":{}})", R"(,"origin":null,"lineSpacing":null)"), true},
        {"unknown key", params(R"({"straight":{}})", R"(,"kerningMode":"tight")"), true},
        {"unknown alignment", params(R"({"straight":{}})", R"(,"alignment":"justified")"), false},
        {"alignment in capitals", params(R"({"straight":{}})", R"(,"alignment":"Left")"), false},
        {"bad baseline", params(R"({"arc":{}})"), false},
        {"two baselines", params(R"({"arc":{"radiusMM":3},"straight":{}})"), false},
        {"missing heightMM", R"({"letterSpacing":0,"baseline":{"straight":{}},"satin":)" + satinJson + "}", false},
        {"missing letterSpacing", R"({"heightMM":10,"baseline":{"straight":{}},"satin":)" + satinJson + "}", false},
        {"missing baseline", R"({"heightMM":10,"letterSpacing":0,"satin":)" + satinJson + "}", false},
        {"missing satin", R"({"heightMM":10,"letterSpacing":0,"baseline":{"straight":{}}})", false},
        {"overrides missing items", params(R"({"straight":{}})", R"(,"letterOverrides":{"sourceText":"A"})"), false},
        {"override unknown style",
         params(R"({"straight":{}})",
                R"(,"letterOverrides":{"sourceText":"A","items":[{"characterIndex":0,"style":"bold","widthMM":1}]})"),
         false},
        {"override without width",
         params(R"({"straight":{}})",
                R"(,"letterOverrides":{"sourceText":"A","items":[{"characterIndex":0,"style":"satin"}]})"),
         false},
        {"adaptUnderlayToWidth as text", params(R"({"straight":{}})", R"(,"adaptUnderlayToWidth":"yes")"), false},
    });
    auto read = fromJson<LetteringParameters>(parseJson(params(R"({"straight":{}})", R"(,"alignment":null)")));
    EXPECT_FALSE(read.alignment);
    // A null that was read doesn't return as null; the key is left out when written.
    EXPECT_FALSE(toJson(read).contains("alignment"));
}

TEST(EmbroideryFont, RoundTripsWithComponentForms)
{
    EmbroideryFont font = sampleFont();
    EXPECT_EQ(font.version, 1);
    expectRoundTrip(font);
    Json json = toJson(font);
    // The same seven keys that the decode table removes one at a time, so all of them are both
    // written and required.
    EXPECT_EQ(json.size(), 7u);
    const Json& components = json["glyphs"]["H"]["components"];
    EXPECT_EQ(components[0]["kind"], "run");
    EXPECT_TRUE(components[0].contains("run"));
    EXPECT_EQ(components[1]["kind"], "satin");
    EXPECT_EQ(json["glyphs"]["i"]["components"][0]["kind"], "fill");
    EXPECT_EQ(json["kerning"][0]["adjustment"], -1.5);
    // The component's object is a design object of the same kind and payload.
    auto object = font.glyphs.at("H").components[1].object();
    EXPECT_EQ(object.kind(), DesignObject::Kind::satin);
    // Compares the payload as well as the kind, since a conversion could keep the kind and lose
    // the rails.
    EXPECT_EQ(*object.as<SatinObject>(), std::get<SatinObject>(font.glyphs.at("H").components[1].value));
}

// A run drawn as a curve shares the kind and the key "run" with a plain one. Its payload has no
// path, and the round trip shows that the curve is still recognised.
TEST(EmbroideryFont, CurveRunComponentIsWrittenUnderRun)
{
    auto curve = BezierPath(Uuid::random(),
                            {CubicBezierSegment(Uuid::random(), FPoint{0, 0}, FPoint{1, 1}, FPoint{2, 1}, FPoint{3, 0})},
                            false);
    EmbroideryFont::Component component(RunObject(base(4), curve, RunParameters{}));
    Json json = toJson(component);
    EXPECT_EQ(json["kind"], "run");
    ASSERT_TRUE(json.contains("run"));
    EXPECT_FALSE(json["run"].contains("path"));
    EXPECT_FALSE(json.contains("curveRun"));
    expectRoundTrip(component);
}

TEST(EmbroideryFont, DecodeTable)
{
    const std::string full = dumpJson(toJson(sampleFont()));
    std::vector<DecodeCase> cases = {{"full", full, true}};
    // A font has no optional keys among these: leaving out any one must fail.
    for (const char* key : {"version", "id", "name", "license", "capHeight", "glyphs", "kerning"}) {
        Json json = parseJson(full);
        json.erase(key);
        cases.push_back({key, dumpJson(json), false});
    }
    // Each variant starts from a new parse of the full font, so it contains a single change and a
    // failure can be traced to it.
    Json extra = parseJson(full);
    extra["designer"] = "someone";
    cases.push_back({"unknown key", dumpJson(extra), true});
    Json badGlyph = parseJson(full);
    badGlyph["glyphs"]["x"] = Json{{"components", Json::array()}};
    cases.push_back({"glyph without advance", dumpJson(badGlyph), false});
    Json badKerning = parseJson(full);
    badKerning["kerning"][0].erase("right");
    cases.push_back({"kerning without right", dumpJson(badKerning), false});
    Json fractionalVersion = parseJson(full);
    // A version has to be a whole number; 1.5 must be refused, not cut down to 1.
    fractionalVersion["version"] = 1.5;
    cases.push_back({"fractional version", dumpJson(fractionalVersion), false});
    runDecodeTable<EmbroideryFont>(cases);
}

TEST(EmbroideryFont, ComponentOfAnotherKindIsRefused)
{
    // A valid run component serves as the base, so changing the kind is the only difference in the
    // loop.
    Json run = toJson(sampleFont().glyphs.at("H").components[0]);
    // Covers kinds that designs know but fonts don't allow, and wrong spellings of run. "curveRun"
    // is refused too, because curves are stored under "run".
    for (const char* kind : {"motif", "lettering", "curveRun", "Run", "applique"}) {
        Json component = run;
        component["kind"] = kind;
        try {
            (void)fromJson<EmbroideryFont::Component>(component);
            ADD_FAILURE() << kind;
        } catch (const ParameterError& e) {
            // A kind that isn't allowed raises ParameterError, not JsonDecodeError. Another
            // exception type would leave the loop uncaught and fail the test.
            EXPECT_EQ(e, ParameterError::invalidParameter("Font components must be run, satin or fill objects."));
        }
    }
    Json missingPayload = run;
    // Satin is an allowed kind, so this gets past the kind check and fails on the missing "satin"
    // payload, this time as a decode error.
    missingPayload["kind"] = "satin";
    EXPECT_THROW((void)fromJson<EmbroideryFont::Component>(missingPayload), JsonDecodeError);
    Json missingKind = run;
    missingKind.erase("kind");
    EXPECT_THROW((void)fromJson<EmbroideryFont::Component>(missingKind), JsonDecodeError);
}

// The coding path of a failure inside a baseline names each key once.
TEST(Baseline, ErrorLocationsNameTheCaseKeyOnce)
{
    // A missing radiusMM is reported at the object that lacks it, baseline.arc, while a value of
    // the wrong type is reported at its own key, baseline.circle.radiusMM.
    const struct {
        const char* baseline;
        const char* path;
    } cases[] = {
        {R"({"arc":null})", "baseline.arc"},
        {R"({"arc":{}})", "baseline.arc"},
        {R"({"circle":{"radiusMM":"x","clockwise":true}})", "baseline.circle.radiusMM"},
    };
    for (const auto& c : cases) {
        try {
            // Decodes the whole parameters, not a bare baseline, so that the path has an outer key
            // that could be repeated by mistake.
            fromJson<LetteringParameters>(parseJson(params(c.baseline)));
            ADD_FAILURE() << c.baseline << " decoded";
        } catch (const JsonDecodeError& error) {
            EXPECT_EQ(error.codingPath(), c.path) << c.baseline;
        }
    }
}
