/*
 * Pins down the binary stitch cache byte by byte and checks that damaged data is refused with the
 * right error. The data is a 24-byte header, then for each block an 8-byte header and 9 bytes for
 * each record, with numbers in little-endian order. Tests encode a small sequence, overwrite or
 * cut bytes at offsets worked out from that layout, and decode the result. Colours are not stored,
 * so the caller hands them to the decoder.
 */
#include <gtest/gtest.h>

#include <functional>

#include "Engine/Document/StitchCacheCodec.h"
#include "Engine/Formats/ByteReader.h"
#include "Engine/Formats/CodecError.h"
#include "tests/Engine/Document/OLETestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

using CacheError = StitchCacheCodec::Error;

std::vector<ColorStop> palette()
{
    ColorStop red;
    red.rgb = RGB{200, 10, 20};
    red.name = "Red";
    return {red, ColorStop{}};
}

// The three blocks hold 2, 7 and 0 records. Changing these counts moves the fixed offsets used in
// the damage tests.
StitchSequence sample()
{
    StitchSequence s;
    s.colors = palette();
    s.blocks.push_back(StitchBlock(2, {Stitch::stitchTo({10, -20}), Stitch(Stitch::Kind::end, {10, -20})}));
    // Uses a negative colour index and the two ends of the signed 32-bit range as coordinates. The
    // minimum is written as a subtraction because 2147483648 does not fit an int, so negating it
    // would not give an int.
    s.blocks.push_back(StitchBlock(-1, {Stitch::jumpTo({-2147483647 - 1, 2147483647}), Stitch::stitchTo({0, 0}),
                                        Stitch::stitchTo({30, 40}), Stitch::trim, Stitch::stop, Stitch::colorChange,
                                        Stitch::stitchTo({31, 40})}));
    s.blocks.push_back(StitchBlock(0));
    return s;
}

CacheError errorOf(const Bytes& data)
{
    try {
        StitchCacheCodec::decode(data, {});
    } catch (const CacheError& e) {
        return e;
    }
    ADD_FAILURE() << "no StitchCacheCodec::Error thrown";
    // Reached only after the failure is recorded. The value merely satisfies the return type, and
    // the test fails even if it happens to equal the expected error.
    return CacheError::badMagic();
}

// Builds the expected header by hand, independently of the encoder: magic at 0, version 1 at 4,
// block count at 8, record total at 12, and zeros up to byte 24.
Bytes header(std::uint32_t blocks, std::uint32_t records = 0)
{
    Bytes b = {'Q', 'M', 'S', 'T', 1, 0, 0, 0};
    b.resize(24, 0);
    putU32(b, 8, blocks);
    putU32(b, 12, records);
    return b;
}

} // namespace

TEST(StitchCacheCodec, EmptySequenceIsTheBareHeader)
{
    auto bytes = StitchCacheCodec::encode(StitchSequence{});
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, header(0));
    StitchSequence decoded = StitchCacheCodec::decode(*bytes, palette());
    EXPECT_EQ(decoded.colors, palette());
    EXPECT_TRUE(decoded.blocks.empty());
}

TEST(StitchCacheCodec, LayoutOfOneBlock)
{
    StitchSequence s;
    s.blocks.push_back(StitchBlock(2, {Stitch::stitchTo({10, -20}), Stitch(Stitch::Kind::end, {10, -20})}));
    auto bytes = StitchCacheCodec::encode(s);
    ASSERT_TRUE(bytes);
    // The block header is colour index 2 and record count 2. Each record is a kind byte, then x
    // and y: kind 0 is a stitch, 5 is the end, and EC FF FF FF is -20 in two's complement. The
    // size is 24 + 8 + 2 × 9 = 50.
    Bytes expected = header(1, 2);
    for (std::uint8_t b : {2, 0, 0, 0, 2, 0, 0, 0, 0, 10, 0, 0, 0, 0xEC, 0xFF, 0xFF, 0xFF, 5, 10, 0, 0, 0, 0xEC, 0xFF,
                           0xFF, 0xFF})
        expected.push_back(b);
    EXPECT_EQ(*bytes, expected);
    EXPECT_EQ(bytes->size(), 50u);
}

TEST(StitchCacheCodec, RoundTripKeepsRecordsAndDerivedValues)
{
    StitchSequence original = sample();
    auto bytes = StitchCacheCodec::encode(original);
    ASSERT_TRUE(bytes);
    // Three blocks and nine records give 24 + 24 + 81 = 129 bytes, which leaves no room for
    // bounds, counts or lengths. The decoder has to work these out again, so the loop below
    // compares them one by one.
    EXPECT_EQ(bytes->size(), 24u + 8u * 3u + 9u * 9u);
    EXPECT_EQ(getU32(*bytes, 12), 9u);
    StitchSequence decoded = StitchCacheCodec::decode(*bytes, original.colors);
    EXPECT_EQ(decoded, original);
    for (std::size_t i = 0; i < original.blocks.size(); ++i) {
        const auto& a = original.blocks[i];
        const auto& b = decoded.blocks[i];
        EXPECT_EQ(a.bounds(), b.bounds());
        EXPECT_EQ(a.sewnBounds(), b.sewnBounds());
        EXPECT_EQ(a.stitchCount(), b.stitchCount());
        EXPECT_EQ(a.jumpCount(), b.jumpCount());
        EXPECT_EQ(a.trimCount(), b.trimCount());
        EXPECT_EQ(a.threadLength(), b.threadLength());
        EXPECT_EQ(a.lastPosition(), b.lastPosition());
    }
}

TEST(StitchCacheCodec, IgnoresRecordTotalAndTrailingBytes)
{
    Bytes bytes = *StitchCacheCodec::encode(sample());
    // The real total is 9. The decoder must go by each block's own count, so a false total and
    // extra bytes after the last block change nothing.
    putU32(bytes, 12, 12345);
    bytes.push_back(0xAA);
    bytes.push_back(0xBB);
    EXPECT_EQ(StitchCacheCodec::decode(bytes, palette()), sample());
}

TEST(StitchCacheCodec, RefusesDamagedCaches)
{
    Bytes valid = *StitchCacheCodec::encode(sample());
    auto changed = [&](std::size_t at, std::uint8_t v) {
        Bytes b = valid;
        b[at] = v;
        return b;
    };
    auto cut = [&](std::size_t n) { return Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(n)); };
    // The first block's second record starts at 24 + 8 + 9 = 41.
    Bytes badLastKind = cut(50 + 8 + 5);
    badLastKind[50 + 8] = 6;
    struct Case {
        const char* what;
        Bytes data;
        CacheError expected;
    };
    // The version is read as a whole 32-bit number, so a 1 in its second byte means 256 and not 0.
    // The last block's header starts at 121, which puts its record count at 125. Kinds end at 5,
    // so 6 is the first refused. Huge counts must end as truncated data.
    const std::vector<Case> cases = {
        {"23 bytes with the magic", cut(23), CacheError::truncated()},
        {"empty", {}, CacheError::truncated()},
        {"magic off by one letter", changed(3, 'U'), CacheError::badMagic()},
        {"version 2", changed(4, 2), CacheError::unsupportedVersion(2)},
        {"version 256", [&] {
             Bytes b = changed(4, 0);
             b[5] = 1;
             return b;
         }(),
         CacheError::unsupportedVersion(256)},
        {"one block announced, none present", header(1), CacheError::truncated()},
        {"4294967295 blocks over a short body", header(0xFFFFFFFF), CacheError::truncated()},
        {"last block's record count beyond the data", [&] {
             Bytes b = valid;
             putU32(b, 125, 0xFFFFFFFF);
             return b;
         }(),
         CacheError::truncated()},
        {"kind 6", changed(41, 6), CacheError::badKind(6)},
        {"kind 255", changed(32, 255), CacheError::badKind(255)},
        {"kind 6 cut after x", badLastKind, CacheError::truncated()},
        {"cut inside a block header", cut(30), CacheError::truncated()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(errorOf(c.data), c.expected) << c.what << ": " << errorOf(c.data).caseText();
}

// The colour index is 64 bits wide in memory but 32 in the file. Values one step outside the
// signed range give no data at all, rather than a wrapped index, and -2147483648 itself still
// survives the round trip.
TEST(StitchCacheCodec, RefusesToEncodeBeyondTheFormat)
{
    StitchSequence wide;
    wide.blocks.push_back(StitchBlock(2147483648LL));
    EXPECT_EQ(StitchCacheCodec::encode(wide), std::nullopt);
    wide.blocks[0].colorIndex = -2147483649LL;
    EXPECT_EQ(StitchCacheCodec::encode(wide), std::nullopt);
    wide.blocks[0].colorIndex = -2147483648LL;
    auto bytes = StitchCacheCodec::encode(wide);
    ASSERT_TRUE(bytes);
    EXPECT_EQ(StitchCacheCodec::decode(*bytes, {}).blocks[0].colorIndex, -2147483648LL);
}

// Errors that carry a number show it in brackets and the others are the bare name. The failure
// messages of the damage tests print these texts.
TEST(StitchCacheCodec, ErrorCaseTexts)
{
    EXPECT_EQ(CacheError::unsupportedVersion(2).caseText(), "unsupportedVersion(2)");
    EXPECT_EQ(CacheError::badKind(6).caseText(), "badKind(6)");
    EXPECT_EQ(CacheError::badMagic().caseText(), "badMagic");
    EXPECT_EQ(CacheError::truncated().caseText(), "truncated");
    EXPECT_FALSE(CacheError::truncated().errorDescription().has_value());
}
