/*
 * Pins the saved form and the defaults of artwork layers, sewing speed profiles and production
 * settings. Known good JSON is edited one key at a time and decoded, which separates required keys
 * from optional ones and shows that values are not coerced between types. Round trips use both
 * default and changed values, so a field left out of the coding cannot pass unnoticed.
 */
#include <gtest/gtest.h>

#include "Engine/Model/ArtworkLayer.h"
#include "Engine/Model/ProductionSettings.h"
#include "Engine/Model/SewSpeedProfile.h"
#include "tests/Engine/Model/ModelTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Holds the twelve required keys, with the id in lower case although the encoder writes upper
// case. Several tests depend on its values, so a change here must be matched in them.
const char* const layerJson = R"({"id":"0b7c4a6e-2f0c-4c55-9d3e-6a1f2b3c4d5e","assetPath":"artwork/a.png","name":"Sketch",
  "a":120,"b":0,"c":0,"d":80,"tx":0,"ty":0,"opacity":0.5,"visible":true,"locked":false})";

// Takes text instead of a parsed value, so it works on the literal above as well as on freshly
// encoded settings.
std::string withoutKey(const std::string& text, const std::string& key)
{
    Json json = parseJson(text);
    json.erase(key);
    return dumpJson(json);
}

// Adds the key when it is absent, as the unknown-key rows need, and overwrites it otherwise.
std::string withKey(const std::string& text, const std::string& key, Json value)
{
    Json json = parseJson(text);
    json[key] = std::move(value);
    return dumpJson(json);
}

} // namespace

TEST(ArtworkLayer, NewLayerDefaults)
{
    // The two sizes differ, so swapping them would be caught.
    ArtworkLayer layer(Uuid::fromString("0B7C4A6E-2F0C-4C55-9D3E-6A1F2B3C4D5E"), "artwork/a.png", "Sketch", 120, 80);
    EXPECT_EQ(layer.a, 120);
    EXPECT_EQ(layer.d, 80);
    EXPECT_EQ(layer.b, 0);
    EXPECT_EQ(layer.c, 0);
    EXPECT_EQ(layer.tx, 0);
    EXPECT_EQ(layer.ty, 0);
    EXPECT_EQ(layer.opacity, 0.5);
    EXPECT_TRUE(layer.visible);
    EXPECT_FALSE(layer.locked);
    EXPECT_FALSE(layer.vectorSourcePath);
    // Hand-written JSON of the same layer (lower-case id) decodes to it.
    EXPECT_EQ(fromJson<ArtworkLayer>(parseJson(layerJson)), layer);
}

TEST(ArtworkLayer, CodingKeysAndRoundTrip)
{
    ArtworkLayer layer = fromJson<ArtworkLayer>(parseJson(layerJson));
    Json json = toJson(layer);
    // An unset vector source is left out when writing, yet the decode table accepts an explicit
    // null for it when reading.
    EXPECT_FALSE(json.contains("vectorSourcePath"));
    EXPECT_EQ(json["id"], "0B7C4A6E-2F0C-4C55-9D3E-6A1F2B3C4D5E");
    // The count catches an unexpected extra key, which checks by name would miss.
    EXPECT_EQ(json.size(), 12u);
    expectRoundTrip(layer);
    // The second round trip fills the optional path and moves two other fields away from their
    // defaults.
    layer.vectorSourcePath = "artwork/a.svg";
    layer.b = 50;
    layer.locked = true;
    expectRoundTrip(layer);
}

TEST(ArtworkLayer, DecodeTable)
{
    // Null is accepted for the optional vector source but not for the name, and 1 does not stand
    // in for true.
    std::vector<DecodeCase> cases = {
        {"hand-written", layerJson, true},
        {"unknown key ignored", withKey(layerJson, "extra", 1), true},
        {"null vector source", withKey(layerJson, "vectorSourcePath", nullptr), true},
        {"missing opacity", withoutKey(layerJson, "opacity"), false},
        {"missing visible", withoutKey(layerJson, "visible"), false},
        {"missing locked", withoutKey(layerJson, "locked"), false},
        {"missing a", withoutKey(layerJson, "a"), false},
        {"null name", withKey(layerJson, "name", nullptr), false},
        {"visible as number", withKey(layerJson, "visible", 1), false},
        {"bad uuid", withKey(layerJson, "id", "not-a-uuid"), false},
        {"vector source as number", withKey(layerJson, "vectorSourcePath", 3), false},
    };
    runDecodeTable<ArtworkLayer>(cases);
}

TEST(ArtworkLayer, NonFiniteNumberCannotBeWritten)
{
    ArtworkLayer layer(Uuid::random(), "a.png", "A", 10, 10);
    // JSON has no way to write infinity, so encoding has to throw instead of producing a document
    // that could not be read back.
    layer.tx = std::numeric_limits<double>::infinity();
    EXPECT_THROW((void)toJson(layer), JsonEncodeError);
}

TEST(SewSpeedProfile, BuiltInProfilesAndCoding)
{
    auto standard = SewSpeedProfile::standard();
    EXPECT_EQ(standard.id, "generic-single");
    EXPECT_EQ(standard.name, "Generic single needle");
    EXPECT_EQ(standard.stitchesPerMinute, 600);
    EXPECT_EQ(standard.colorChangeSeconds, 45);
    EXPECT_EQ(SewSpeedProfile::multiNeedle().id, "generic-multi");
    EXPECT_EQ(SewSpeedProfile::multiNeedle().colorChangeSeconds, 8);
    // Comparing the text pins the alphabetical key order and the ".0" on whole-valued doubles,
    // both of which a comparison of parsed values could miss.
    EXPECT_EQ(dumpJson(toJson(standard)),
              R"({"colorChangeSeconds":45.0,"efficiency":0.75,"id":"generic-single","name":"Generic single needle",)"
              R"("stitchesPerMinute":600.0,"stopSeconds":30.0,"travelMMPerSecond":50.0,"trimSeconds":3.0})");
    expectRoundTrip(standard);
    // Decoding does not validate.
    SewSpeedProfile odd{"", "", -1, 7, 0, -3, 0, 0};
    expectRoundTrip(odd);
}

TEST(ProductionSettings, DefaultsRoundTripAndRequiredKeys)
{
    ProductionSettings settings;
    EXPECT_EQ(settings.currency, "USD");
    EXPECT_EQ(settings.quantity, 1);
    EXPECT_EQ(settings.speed, SewSpeedProfile::standard());
    expectRoundTrip(settings);
    // Values other than the defaults show that these fields are really carried through the JSON.
    settings.quantity = 250;
    settings.marginPercent = 30;
    settings.speed = SewSpeedProfile::multiNeedle();
    expectRoundTrip(settings);

    const std::string full = dumpJson(toJson(ProductionSettings{}));
    std::vector<DecodeCase> cases = {{"all keys", full, true}, {"unknown key", withKey(full, "x", "y"), true}};
    for (const char* key : {"currency", "quantity", "materialsPerItem", "machineHourlyRate", "laborHourlyRate",
                            "setupMinutes", "handlingMinutesPerItem", "marginPercent", "speed"}) {
        // Each key is tried both absent and null, since neither may fall back to the default. Both
        // rows carry the same label, so a failure report does not tell them apart by name.
        cases.push_back({key, withoutKey(full, key), false});
        cases.push_back({key, withKey(full, key, nullptr), false});
    }
    // Quantity is a whole number: 1.5 is refused, not rounded, and the text "1" is not converted.
    cases.push_back({"quantity fraction", withKey(full, "quantity", 1.5), false});
    cases.push_back({"quantity as text", withKey(full, "quantity", "1"), false});
    // An incomplete nested profile makes the whole settings object fail; the gap is not filled
    // from the standard profile.
    Json speedWithoutStop = toJson(SewSpeedProfile::standard());
    speedWithoutStop.erase("stopSeconds");
    cases.push_back({"speed missing stopSeconds", withKey(full, "speed", speedWithoutStop), false});
    runDecodeTable<ProductionSettings>(cases);
}
