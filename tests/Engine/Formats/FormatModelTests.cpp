/*
 * Pins the small value types that codecs share: format descriptions, capabilities, write options,
 * errors and the byte reader. Most checks build a value, or decode it from JSON, and compare it as
 * a whole, so equality, hashing and the JSON form have to agree with each other. The reader test
 * is one sequence in which each successful read moves the offset that the next expectation starts
 * from.
 */
#include <gtest/gtest.h>

#include <unordered_set>

#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Formats/FormatCapabilities.h"
#include "Engine/Formats/MachineFormat.h"
#include "Engine/Formats/WriteOptions.h"

using namespace qm;

// Lower-casing covers the non-ASCII Ä as well, and the repeated dst that results is kept, so
// positions in the list match the input.
TEST(MachineFormat, CreationLowerCasesExtensionsKeepingOrderAndDuplicates)
{
    MachineFormat f("dst", "Tajima DST", "Tajima", {"DST", "dst", "ÄBC"}, MachineFormat::Kind::stitch);
    EXPECT_EQ(f.extensions, (std::vector<std::string>{"dst", "dst", "äbc"}));
    EXPECT_EQ(f.id, "dst");
    EXPECT_EQ(f.name, "Tajima DST");
}

// Decoding does not apply the constructor's lower-casing: "DST" stays upper case, so a decoded
// value encodes to the same strings again.
TEST(MachineFormat, JsonKeepsStringsAsGivenAndRoundTrips)
{
    Json json = parseJson(R"({"id":"dst","name":"Tajima DST","vendor":"Tajima","extensions":["DST"],"kind":"stitch"})");
    MachineFormat f = MachineFormat::fromJson(json);
    EXPECT_EQ(f.extensions, std::vector<std::string>{"DST"});
    EXPECT_EQ(MachineFormat::fromJson(f.toJson()), f);
    EXPECT_EQ(f.toJson()["kind"], "stitch");
}

TEST(MachineFormat, KindRawValuesAreExact)
{
    EXPECT_EQ(MachineFormat::kindFromRawValue("stitch"), MachineFormat::Kind::stitch);
    EXPECT_EQ(MachineFormat::kindFromRawValue("object"), MachineFormat::Kind::object);
    // Matching is case-sensitive. The lookup answers an unknown name with nullopt, while the JSON
    // decoder below throws for it and does not fall back to a default kind.
    EXPECT_EQ(MachineFormat::kindFromRawValue("Stitch"), std::nullopt);
    EXPECT_EQ(MachineFormat::rawValue(MachineFormat::Kind::object), "object");
    Json json = parseJson(R"({"id":"x","name":"x","vendor":"x","extensions":[],"kind":"Stitch"})");
    EXPECT_THROW(MachineFormat::fromJson(json), JsonDecodeError);
}

TEST(FormatCapabilities, OptionalLimitsAreLeftOutAndReadAsAbsent)
{
    FormatCapabilities c;
    c.read = true;
    c.maxStitches = 5;
    c.storesColorTable = true;
    c.maxStitchDeltaMM = 12.1;
    c.maxDesignSizeMM = FSize{100, 80};
    Json json = c.toJson();
    // A limit that is not set has no key at all, not a null value.
    EXPECT_FALSE(json.contains("maxColors"));
    EXPECT_EQ(json["maxStitches"], 5);
    EXPECT_EQ(FormatCapabilities::fromJson(json), c);

    // A missing optional key reads as no limit, but a missing read flag throws, so that capability
    // is never filled in by default.
    json.erase("maxStitches");
    EXPECT_EQ(FormatCapabilities::fromJson(json).maxStitches, std::nullopt);
    json.erase("read");
    EXPECT_THROW(FormatCapabilities::fromJson(json), JsonDecodeError);
}

// 0.0 and -0.0 compare equal but differ in their bits. A hash over the raw bits would give equal
// values different hashes and break lookups in unordered containers.
TEST(FormatCapabilities, EqualValuesHashAlikeAndSignedZeroHashesTheSame)
{
    FormatCapabilities a;
    a.maxStitchDeltaMM = 0.0;
    FormatCapabilities b;
    b.maxStitchDeltaMM = -0.0;
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<FormatCapabilities>{}(a), std::hash<FormatCapabilities>{}(b));
    EXPECT_EQ(std::hash<FSize>{}(FSize{0.0, 1}), std::hash<FSize>{}(FSize{-0.0, 1}));
}

TEST(WriteOptions, DefaultsAreTheSharedConstant)
{
    WriteOptions o;
    // Ties a default-constructed object to defaults(); the checks after it pin the actual values,
    // since both could change together and still be equal.
    EXPECT_EQ(o, WriteOptions::defaults());
    EXPECT_FALSE(o.truncateToStitchLimit || o.trimsBecomeJumps || o.dstExtendedHeader || o.jefTrimsAsZeroJumps);
    EXPECT_EQ(o.pesVersion, 6);
    EXPECT_EQ(o.jefDate, std::nullopt);
}

TEST(CodecError, ComparesCaseAndPayload)
{
    EXPECT_EQ(CodecError::truncated(3, 1), CodecError::truncated(3, 1));
    EXPECT_FALSE(CodecError::truncated(3, 1) == CodecError::truncated(3, 2));
    EXPECT_FALSE(CodecError::unrecognized() == CodecError::writeUnsupported());
    // The same text in two different cases must not compare equal.
    EXPECT_FALSE(CodecError::corrupt("a") == CodecError::unsupportedVersion("a"));
    EXPECT_EQ(CodecError::limitExceeded(CodecError::Limit::maxColors, 2, 3),
              CodecError::limitExceeded(CodecError::Limit::maxColors, 2, 3));
}

// Each error has two renderings. caseText quotes a text payload and escapes the quotes and
// newlines in it, so the result stays on one line, while the user's sentence inserts the payload
// as it is. The design size sentence leaves out the numbers 4000 and 4100, which caseText still
// shows.
TEST(CodecError, CaseTextNamesTheCaseAndPayloadAndTheUserReadsASentence)
{
    struct Case {
        CodecError error;
        std::string text;
        std::string sentence;
    };
    const Case cases[] = {
        {CodecError::truncated(512, 10), "truncated(needed: 512, have: 10)",
         "The file ends before its stitch data is complete."},
        {CodecError::corrupt("delta exceeds 12.1 mm after preflight"),
         "corrupt(\"delta exceeds 12.1 mm after preflight\")",
         "The file is damaged (delta exceeds 12.1 mm after preflight)."},
        {CodecError::corrupt("say \"hi\"\n"), "corrupt(\"say \\\"hi\\\"\\n\")", "The file is damaged (say \"hi\"\n)."},
        {CodecError::unsupportedVersion("#PES0099"), "unsupportedVersion(\"#PES0099\")",
         "The file is of a version Quillmarsh cannot read (#PES0099)."},
        {CodecError::limitExceeded(CodecError::Limit::maxStitches, 5, 6), "limitExceeded(maxStitches, limit: 5, actual: 6)",
         "The design has 6 stitches; the format allows at most 5."},
        {CodecError::limitExceeded(CodecError::Limit::maxColors, 99, 120), "limitExceeded(maxColors, limit: 99, actual: 120)",
         "The design has 120 colors; the format allows at most 99."},
        {CodecError::limitExceeded(CodecError::Limit::maxDesignSize, 4000, 4100),
         "limitExceeded(maxDesignSize, limit: 4000, actual: 4100)", "The design is larger than the format allows."},
        {CodecError::unrecognized(), "unrecognized", "The file is not in the format its name gives."},
        {CodecError::writeUnsupported(), "writeUnsupported", "Quillmarsh can't write this format."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.error.caseText(), c.text);
        EXPECT_EQ(userFacingMessage(c.error), c.sentence);
    }
}

TEST(CodecError, LimitRawValues)
{
    EXPECT_EQ(CodecError::limitFromRawValue("maxDesignSize"), CodecError::Limit::maxDesignSize);
    EXPECT_EQ(CodecError::limitFromRawValue("MaxColors"), std::nullopt);
    EXPECT_EQ(CodecError::rawValue(CodecError::Limit::maxColors), "maxColors");
}

// Starting at offset 1, the bytes 2 and 3 are read low byte first and give 0x0302, which leaves 2
// of the 5 bytes.
TEST(ByteReader, ReadsSlicesAndRefusesWhatIsNotThere)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    ByteReader reader(ByteView(bytes), 1);
    EXPECT_EQ(reader.readUInt16LE(), 0x0302);
    try {
        reader.read(3);
        FAIL();
    } catch (const CodecError& e) {
        EXPECT_EQ(e, CodecError::truncated(3, 2));
    }
    // A refused read must leave the offset alone; the read of 2 bytes below succeeds only because
    // of that.
    EXPECT_EQ(reader.offset, 3u);
    // A negative count is reported as a codec error and not converted to a huge unsigned size.
    EXPECT_THROW(reader.read(-1), CodecError);
    EXPECT_EQ(reader.read(2).size(), 2u);
    EXPECT_EQ(reader.remaining(), 0u);
    try {
        reader.read(1);
        FAIL();
    } catch (const CodecError& e) {
        EXPECT_EQ(e, CodecError::truncated(1, 0));
    }
    // A start beyond the data counts as nothing left: 5 - 9 must not wrap around to a large
    // remainder, and a read of zero bytes still succeeds.
    ByteReader past(ByteView(bytes), 9);
    EXPECT_EQ(past.remaining(), 0u);
    EXPECT_EQ(past.read(0).size(), 0u);
}
