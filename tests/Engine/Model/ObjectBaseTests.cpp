/*
 * Checks how the fields shared by design objects travel between ObjectBase and JSON, and does the
 * same for the small decision record held in its trail. One hand-written text and one matching
 * object serve as the baseline. The tests compare the two directly, fill in the optional fields
 * for a round trip, then break the text one key at a time. The edited texts go through
 * runDecodeTable, which only asks whether decoding threw a JsonDecodeError.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Engine/Model/ObjectBase.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Holds just the six required keys. The id is in lower case on purpose, so that decoding it and
// writing it back in upper case are both exercised.
const char* const kBaseJson =
    R"({"id":"6f1c2b3a-4d5e-4f60-8a9b-0c1d2e3f4a5b","name":"Leaf","colorIndex":2,"provenance":"vectorImport",)"
    R"("visible":true,"locked":false})";

ObjectBase leafBase()
{
    return ObjectBase(Uuid::fromString("6F1C2B3A-4D5E-4F60-8A9B-0C1D2E3F4A5B"), "Leaf", 2, Provenance::vectorImport,
                      true, false);
}

// A null pointer erases the key, while a pointer to a JSON null writes an explicit null. The
// decode table needs both, because a missing key and a null value are different inputs.
std::string edited(const std::string& text, const std::string& key, const Json* value)
{
    Json json = parseJson(text);
    if (value)
        json[key] = *value;
    else
        json.erase(key);
    return dumpJson(json);
}

} // namespace

TEST(ObjectBase, InitialiserAndHandWrittenJson)
{
    ObjectBase base = leafBase();
    // These fields are optionals, so the checks ask whether a value is present. A stored false
    // would count as present and fail here.
    EXPECT_FALSE(base.jumpBefore);
    EXPECT_FALSE(base.trimBefore);
    EXPECT_FALSE(base.toneSpacing);
    EXPECT_FALSE(base.decisionTrail);
    EXPECT_FALSE(base.sewingClip);
    EXPECT_EQ(fromJson<ObjectBase>(parseJson(kBaseJson)), base);

    Json json = toJson(base);
    EXPECT_EQ(json.size(), 6u);
    EXPECT_EQ(json["id"], "6F1C2B3A-4D5E-4F60-8A9B-0C1D2E3F4A5B");
    EXPECT_EQ(json["provenance"], "vectorImport");
    EXPECT_EQ(json["colorIndex"], 2);
}

TEST(ObjectBase, RoundTripsEveryField)
{
    ObjectBase base = leafBase();
    expectRoundTrip(base);
    base.jumpBefore = true;
    base.trimBefore = false;
    base.toneSpacing = true;
    base.decisionTrail = std::vector<DigitizingDecision>{{"Satin", "Narrow column"}, {"Underlay", "Centre run"}};
    base.sewingClip = SewingClip({Polyline{{{0, 0}, {1, 0}, {1, 1}}, true}}, {Polyline{{{0, 0}, {1, 0}}, false}});
    // The smallest 64-bit value is built by subtraction because its positive magnitude does not
    // fit a signed 64-bit literal.
    base.colorIndex = -9223372036854775807 - 1;
    expectRoundTrip(base);
    Json json = toJson(base);
    // Six required keys plus the five optionals set above.
    EXPECT_EQ(json.size(), 11u);
    EXPECT_EQ(json["trimBefore"], false); // a present false is written
    EXPECT_EQ(json["decisionTrail"][0]["title"], "Satin");
}

TEST(ObjectBase, EmptyTrailDiffersFromAbsent)
{
    ObjectBase base = leafBase();
    base.decisionTrail = std::vector<DigitizingDecision>{};
    Json json = toJson(base);
    EXPECT_EQ(json["decisionTrail"], Json::array());
    ObjectBase back = fromJson<ObjectBase>(json);
    // Stops the test here if the trail is absent, since the next line dereferences it.
    ASSERT_TRUE(back.decisionTrail);
    EXPECT_TRUE(back.decisionTrail->empty());
    EXPECT_NE(back, leafBase());
}

TEST(ObjectBase, DecodeTable)
{
    const Json null = nullptr;
    const Json text = "yes";
    const Json number = 1.5;
    const Json big = 9223372036854775807LL;
    // The trailing space matters: provenance text must match exactly, with no trimming.
    const Json unknown = "authored ";
    const Json partialTrail = parseJson(R"([{"title":"a"}])");
    const Json partialClip = parseJson(R"({"rings":[]})");
    // Required keys fail when missing or null, whereas an optional key may be null but not of the
    // wrong type. Partial nested values also fail the whole object.
    std::vector<DecodeCase> cases = {
        {"all six keys, lower-case id", kBaseJson, true},
        {"unknown key ignored", edited(kBaseJson, "colour", &text), true},
        {"jumpBefore null", edited(kBaseJson, "jumpBefore", &null), true},
        {"sewingClip null", edited(kBaseJson, "sewingClip", &null), true},
        {"largest colour index", edited(kBaseJson, "colorIndex", &big), true},
        {"without id", edited(kBaseJson, "id", nullptr), false},
        {"without name", edited(kBaseJson, "name", nullptr), false},
        {"without colorIndex", edited(kBaseJson, "colorIndex", nullptr), false},
        {"without provenance", edited(kBaseJson, "provenance", nullptr), false},
        {"without visible", edited(kBaseJson, "visible", nullptr), false},
        {"without locked", edited(kBaseJson, "locked", nullptr), false},
        {"visible null", edited(kBaseJson, "visible", &null), false},
        {"fractional colour index", edited(kBaseJson, "colorIndex", &number), false},
        {"unknown provenance", edited(kBaseJson, "provenance", &unknown), false},
        {"bad id text", edited(kBaseJson, "id", &text), false},
        {"jumpBefore text", edited(kBaseJson, "jumpBefore", &text), false},
        {"decisionTrail text", edited(kBaseJson, "decisionTrail", &text), false},
        {"decision without detail", edited(kBaseJson, "decisionTrail", &partialTrail), false},
        {"clip without excludedEdges", edited(kBaseJson, "sewingClip", &partialClip), false},
    };
    runDecodeTable<ObjectBase>(cases);

    // A null optional reads as absent and is not written back.
    ObjectBase nulled = fromJson<ObjectBase>(parseJson(edited(kBaseJson, "jumpBefore", &null)));
    EXPECT_FALSE(nulled.jumpBefore);
    EXPECT_FALSE(toJson(nulled).contains("jumpBefore"));
}

TEST(DigitizingDecision, Coding)
{
    DigitizingDecision decision("Fill angle", "Follows the longest edge");
    expectRoundTrip(decision);
    // Keys may come in any order and an unknown one is ignored, so only title and detail reach the
    // result.
    EXPECT_EQ(fromJson<DigitizingDecision>(parseJson(R"({"detail":"d","title":"t","why":1})")),
              DigitizingDecision("t", "d"));
    runDecodeTable<DigitizingDecision>({
        {"no title", R"({"detail":"d"})", false},
        {"no detail", R"({"title":"t"})", false},
        {"detail null", R"({"title":"t","detail":null})", false},
        {"title number", R"({"title":1,"detail":"d"})", false},
    });
    EXPECT_NE(DigitizingDecision("a", "b"), DigitizingDecision("a", "c"));
}
