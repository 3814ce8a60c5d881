/*
 * Checks the limits on a custom motif and the three ways one comes into being. The constructor and
 * decode() apply the validation rules, whereas plain JSON decoding checks the shape alone, so that
 * stored designs still load. Failures therefore differ by type: ParameterError for content or
 * size, JsonDecodeError for malformed or incomplete JSON.
 */
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Engine/Foundation/Json.h"
#include "Engine/Foundation/ParameterError.h"
#include "Engine/Model/CustomMotif.h"

using namespace qm;

namespace {

// Compared byte for byte, including the dashes and the ellipsis, so any rewording of the message
// must be repeated here.
const std::string invalidMotif =
    "Custom motif needs a name (1–120 characters), 2–2,048 finite points, x spanning 0…1, and y within −2…2";

std::vector<FPoint> zigzag()
{
    return {{0, 0}, {0.25, 1}, {0.5, -1}, {0.75, 1}, {1, 0}};
}

// Gives the message of a ParameterError, or nullopt when the body finishes. Other exceptions pass
// through, so a decoding error cannot be mistaken for a validation error.
std::optional<std::string> invalidParameterOf(const std::function<void()>& body)
{
    try {
        body();
    } catch (const ParameterError& error) {
        EXPECT_EQ(error.errorCase(), ParameterError::Case::invalidParameter);
        return error.message();
    }
    return std::nullopt;
}

// Takes a string and not a char, because an accented character may need several bytes.
std::string repeated(const std::string& piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

} // namespace

TEST(CustomMotif, ValidationTable)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Exactly the permitted number of points, with the ends at 0 and 1 to satisfy the x span. The
    // repeated points between them show that duplicates are accepted.
    std::vector<FPoint> many(2048, FPoint{0.5, 0});
    many.front() = {0, 0};
    many.back() = {1, 0};
    std::vector<FPoint> tooMany = many;
    // Inserting behind the first point leaves the span intact, so the count of 2,049 is the one
    // thing wrong.
    tooMany.insert(tooMany.begin() + 1, FPoint{0.5, 0});
    struct Case {
        const char* name;
        std::string motifName;
        std::vector<FPoint> points;
        bool valid;
    };
    // The accented name is 360 bytes and 240 code points but 120 characters, so counting either of
    // the former would refuse it. The x span has a small tolerance, and it works inwards only:
    // starting at 0.000000005 passes, ending at 0.9999999 is too short, and even -0.000000001 is
    // refused.
    const Case cases[] = {
        {"zigzag", "Zigzag", zigzag(), true},
        {"120 characters", repeated("a", 120), zigzag(), true},
        {"121 characters", repeated("a", 121), zigzag(), false},
        // Characters are user-perceived: an e with a combining accent is one.
        {"120 accented characters", repeated("e\xCC\x81", 120), zigzag(), true},
        {"120 characters with the blanks around them", "  " + repeated("b", 116) + "  ", zigzag(), true},
        {"empty name", "", zigzag(), false},
        {"spaces only", "    ", zigzag(), false},
        {"white space and line breaks only", " \t\n\r\u00A0\u2028\u3000", zigzag(), false},
        {"one point", "m", {{0, 0}}, false},
        {"two points", "m", {{0, 0}, {1, 0}}, true},
        {"2,048 points", "m", many, true},
        {"2,049 points", "m", tooMany, false},
        {"x from 0.000000005 to 1", "m", {{0.000000005, 0}, {1, 0}}, true},
        {"x from 0.1 to 1", "m", {{0.1, 0}, {1, 0}}, false},
        {"x from 0 to 0.9999999", "m", {{0, 0}, {0.9999999, 0}}, false},
        {"x below 0", "m", {{-0.000000001, 0}, {1, 0}}, false},
        {"x above 1", "m", {{0, 0}, {1.000000001, 0}}, false},
        {"y of 2", "m", {{0, 2}, {1, -2}}, true},
        {"y of 2.0001", "m", {{0, 2.0001}, {1, 0}}, false},
        {"y of -2.0001", "m", {{0, 0}, {1, -2.0001}}, false},
        {"NaN y", "m", {{0, 0}, {0.5, nan}, {1, 0}}, false},
        {"infinite x", "m", {{0, 0}, {std::numeric_limits<double>::infinity(), 0}, {1, 0}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The full constructor validates, so a bad motif has to be built by filling in the fields
        // of a default one.
        CustomMotif motif;
        motif.name = c.motifName;
        motif.points = c.points;
        const auto error = invalidParameterOf([&] { motif.validate(); });
        EXPECT_EQ(error, c.valid ? std::nullopt : std::optional<std::string>(invalidMotif));
        // Constructing directly must give the same result as validate(), message included.
        EXPECT_EQ(invalidParameterOf([&] { CustomMotif(c.motifName, c.points); }), error);
    }
}

TEST(CustomMotif, JsonCodingDoesNotValidate)
{
    const CustomMotif motif("Zigzag", zigzag());
    const Json json = toJson(motif);
    EXPECT_EQ(dumpJson(json),
              R"({"name":"Zigzag","points":[{"x":0.0,"y":0.0},{"x":0.25,"y":1.0},{"x":0.5,"y":-1.0},)"
              R"({"x":0.75,"y":1.0},{"x":1.0,"y":0.0}]})");
    EXPECT_EQ(fromJson<CustomMotif>(json), motif);

    // A motif stored in a design decodes even when it would not pass validation.
    const auto stored = fromJson<CustomMotif>(parseJson(R"({"name":"","points":[]})"));
    EXPECT_TRUE(stored.name.empty());
    // A missing key is a fault of shape, so it fails even on this path, where empty content is let
    // through.
    EXPECT_THROW(fromJson<CustomMotif>(parseJson(R"({"name":"x"})")), JsonDecodeError);
    EXPECT_THROW(fromJson<CustomMotif>(parseJson(R"({"points":[]})")), JsonDecodeError);
}

TEST(CustomMotif, DecodeReadsAndValidatesAFileOfLimitedSize)
{
    const std::string body = R"({"name":"Zigzag","points":[{"x":0,"y":0},{"x":1,"y":0}]})";
    const CustomMotif expected("Zigzag", {{0, 0}, {1, 0}});
    EXPECT_EQ(CustomMotif::decode(body), expected);

    // White space pads the file to exactly the limit, then one byte beyond it.
    std::string atLimit = body + std::string(CustomMotif::maximumFileBytes - body.size(), ' ');
    // The limit is 256 × 1024 = 262144 bytes, counted with the padding. Pinning it also makes sure
    // that the 262145 bytes used next are exactly one too many.
    ASSERT_EQ(atLimit.size(), 262144u);
    EXPECT_EQ(CustomMotif::decode(atLimit), expected);
    // Beyond the limit the size is refused before anything is parsed.
    const std::string overLimit = std::string(262145, '{');
    // A run of opening braces is not valid JSON, so getting the size message and no
    // JsonDecodeError proves which check comes first.
    EXPECT_EQ(invalidParameterOf([&] { CustomMotif::decode(overLimit); }), "Custom motif JSON exceeds 256 KB");

    // The first two texts fail in decoding, one cut short and one lacking y. The third is well
    // formed and gets as far as validation, where its single point is refused.
    EXPECT_THROW(CustomMotif::decode("{"), JsonDecodeError);
    EXPECT_THROW(CustomMotif::decode(R"({"name":"m","points":[{"x":0}]})"), JsonDecodeError);
    EXPECT_EQ(invalidParameterOf([&] { CustomMotif::decode(R"({"name":"m","points":[{"x":0,"y":0}]})"); }),
              invalidMotif);
}

TEST(CustomMotif, EqualityAndHashingTakeNameAndPoints)
{
    const CustomMotif a("A", zigzag());
    CustomMotif b("A", zigzag());
    EXPECT_EQ(a, b);
    // Equal motifs must hash alike. Nothing is asserted about the hashes of different motifs,
    // since collisions are allowed.
    EXPECT_EQ(std::hash<CustomMotif>()(a), std::hash<CustomMotif>()(b));
    // Changing one coordinate of one point is enough to make the motifs differ.
    b.points[1].y = 0.5;
    EXPECT_NE(a, b);
    EXPECT_NE(a, CustomMotif("B", zigzag()));
}
