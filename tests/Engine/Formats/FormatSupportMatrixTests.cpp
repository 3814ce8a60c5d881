/*
 * Checks the table that describes each registered codec as one row, and its JSON form.
 * FormatSupportMatrix::current builds the rows from a registry, json encodes them to bytes, and
 * decode turns such bytes back into an equal matrix. The standard registry is used for the full
 * list and its order, and small registries for exact text. Sorting belongs to current, while
 * decode keeps the order it is given.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/FormatSupportMatrix.h"

using namespace qm;

namespace {
// Makes the encoded bytes comparable with string literals and searchable with find.
std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}
} // namespace

TEST(FormatSupportMatrix, RowsOfTheStandardRegistrySortedById)
{
    const auto matrix = FormatSupportMatrix::current(CodecRegistry::standard());
    ASSERT_FALSE(matrix.formats.empty());
    // Strict less-than also rules out two rows with the same id.
    for (std::size_t i = 1; i < matrix.formats.size(); ++i)
        EXPECT_LT(matrix.formats[i - 1].id, matrix.formats[i].id);
    for (const auto& row : matrix.formats)
        EXPECT_EQ(row.kind, "stitch");
    // Plain string order of the identifiers: "dst" sorts before "dsz".
    std::vector<std::string> ids;
    for (const auto& row : matrix.formats)
        ids.push_back(row.id);
    // Digits sort before letters, so "10o" comes first. The whole list is compared, so a codec
    // added to the standard registry needs its id here at the sorted place.
    EXPECT_EQ(ids, (std::vector<std::string>{"10o", "csd", "dst", "dsz", "emd", "exp", "exy", "fxy",
                                             "gt",  "hus", "jef", "ksm", "pat", "pcm", "pcs", "pec",
                                             "pes", "sew", "shv", "tap", "u01", "vip", "vp3", "xxx"}));
    auto dst = std::find_if(matrix.formats.begin(), matrix.formats.end(), [](const auto& r) { return r.id == "dst"; });
    ASSERT_NE(dst, matrix.formats.end());
    // The row is filled by position. The five flags are read, write, storesColorTable,
    // supportsTrim and supportsStop, so two swapped values would still compile.
    FormatSupportMatrix::Row expected{"dst", "Tajima DST", "Tajima", {"dst"}, "stitch", true, true, false, true, true,
                                      12.1, std::nullopt, std::nullopt};
    EXPECT_EQ(*dst, expected);
}

TEST(FormatSupportMatrix, JsonLayoutAndRoundTrip)
{
    // With a single codec registered, the exact text below does not change when the standard
    // registry grows.
    CodecRegistry registry;
    registry.registerCodec<DSTCodec>();
    const auto matrix = FormatSupportMatrix::current(registry);
    const std::string json = text(matrix.json());
    // Pins keys in alphabetical order, two-space indentation and a closing newline. The stitch and
    // colour limits that DST lacks have no key.
    EXPECT_EQ(json, "{\n"
                    "  \"formats\": [\n"
                    "    {\n"
                    "      \"extensions\": [\n"
                    "        \"dst\"\n"
                    "      ],\n"
                    "      \"id\": \"dst\",\n"
                    "      \"kind\": \"stitch\",\n"
                    "      \"maxStitchDeltaMM\": 12.1,\n"
                    "      \"name\": \"Tajima DST\",\n"
                    "      \"read\": true,\n"
                    "      \"storesColorTable\": false,\n"
                    "      \"supportsStop\": true,\n"
                    "      \"supportsTrim\": true,\n"
                    "      \"vendor\": \"Tajima\",\n"
                    "      \"write\": true\n"
                    "    }\n"
                    "  ]\n"
                    "}\n");
    EXPECT_EQ(FormatSupportMatrix::decode(matrix.json()), matrix);

    const auto standard = FormatSupportMatrix::current(CodecRegistry::standard());
    EXPECT_EQ(FormatSupportMatrix::decode(standard.json()), standard);
    ASSERT_TRUE(std::any_of(standard.formats.begin(), standard.formats.end(), [](const auto& r) { return r.id == "vp3"; }));
    // Finds the vendor only if the slash is written plainly, without a backslash before it.
    EXPECT_NE(text(standard.json()).find("\"Husqvarna Viking / Pfaff\""), std::string::npos);
}

TEST(FormatSupportMatrix, EmptyRegistryAndOptionalKeys)
{
    EXPECT_EQ(text(FormatSupportMatrix::current(CodecRegistry()).json()), "{\n  \"formats\": []\n}\n");
    // The first row gives maxStitches as null and the second leaves it out; both forms are
    // accepted. The kind is kept as plain text in a row.
    const std::string row = R"({"formats":[{"id":"b","name":"B","vendor":"V","extensions":[],"kind":"stitch",
        "read":true,"write":false,"storesColorTable":true,"supportsTrim":false,"supportsStop":false,
        "maxStitches":null,"maxColors":16},{"id":"a","name":"A","vendor":"V","extensions":["a"],"kind":"object",
        "read":true,"write":true,"storesColorTable":true,"supportsTrim":true,"supportsStop":true}]})";
    auto matrix = FormatSupportMatrix::decode(Bytes(row.begin(), row.end()));
    ASSERT_EQ(matrix.formats.size(), 2u);
    EXPECT_EQ(matrix.formats[0].id, "b"); // file order, not sorted
    EXPECT_EQ(matrix.formats[0].maxStitches, std::nullopt);
    EXPECT_EQ(matrix.formats[0].maxColors, 16);
    EXPECT_EQ(matrix.formats[1].kind, "object");

    // Only supportsStop is absent here. The flags are required, so decoding throws and does not
    // assume false.
    const std::string missing = R"({"formats":[{"id":"b","name":"B","vendor":"V","extensions":[],"kind":"stitch",
        "read":true,"write":false,"storesColorTable":true,"supportsTrim":false}]})";
    EXPECT_THROW(FormatSupportMatrix::decode(Bytes(missing.begin(), missing.end())), JsonDecodeError);
    const std::string malformed = "{\"formats\": [";
    // Text that is not valid JSON ends in the same exception type as a missing key, so a caller
    // needs one handler for both.
    EXPECT_THROW(FormatSupportMatrix::decode(Bytes(malformed.begin(), malformed.end())), JsonDecodeError);
}
