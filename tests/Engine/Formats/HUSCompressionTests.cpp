#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "Engine/Formats/Codecs/HUSCompression.h"

using namespace qm;
using HUSError = HUSCompression::Error;

namespace {

// Packs bits most significant first, as the compressed streams do.
struct Bits {
    Bytes bytes;
    std::size_t count = 0;

    Bits& put(std::uint32_t value, int n)
    {
        for (int i = n - 1; i >= 0; --i) {
            if (count % 8 == 0)
                bytes.push_back(0);
            if (value >> i & 1)
                bytes.back() |= static_cast<std::uint8_t>(0x80 >> (count % 8));
            ++count;
        }
        return *this;
    }

    // A code length of the length and distance tables (below 20).
    Bits& codeLength(int length)
    {
        if (length < 7)
            return put(static_cast<std::uint32_t>(length), 3);
        put(7, 3);
        for (int i = 7; i < length; ++i)
            put(1, 1);
        return put(0, 1);
    }

    // The canonical code of a symbol under the given lengths.
    Bits& symbol(const std::vector<int>& lengths, int symbol)
    {
        std::uint32_t code = 0;
        for (int length = 1; length <= 16; ++length) {
            for (std::size_t s = 0; s < lengths.size(); ++s) {
                if (lengths[s] != length)
                    continue;
                if (static_cast<int>(s) == symbol)
                    return put(code, length);
                ++code;
            }
            code <<= 1;
        }
        ADD_FAILURE() << "symbol " << symbol << " has no code";
        return *this;
    }

    // A block header whose symbol table has the given lengths, each written through a length
    // table that gives the symbols 0…19 five-bit codes; the distance table is fixed at
    // `distance` or built from `distanceLengths`.
    Bits& header(std::uint32_t codeCount, const std::vector<int>& symbolLengths,
                 const std::vector<int>& distanceLengths = {}, int distance = 0)
    {
        put(codeCount, 16);
        put(20, 5);
        for (int i = 0; i < 20; ++i) {
            if (i == 3)
                put(0, 2);
            codeLength(5);
        }
        const std::vector<int> lengthLengths(20, 5);
        put(static_cast<std::uint32_t>(symbolLengths.size()), 9);
        for (int length : symbolLengths)
            symbol(lengthLengths, length == 0 ? 0 : length + 2);
        if (distanceLengths.empty()) {
            put(0, 5);
            put(static_cast<std::uint32_t>(distance), 5);
        } else {
            put(static_cast<std::uint32_t>(distanceLengths.size()), 5);
            for (int length : distanceLengths)
                codeLength(length);
        }
        return *this;
    }

    // A block header with three fixed tables.
    Bits& fixedHeader(std::uint32_t codeCount, int symbol, int distance = 0)
    {
        put(codeCount, 16);
        put(0, 5).put(0, 5);
        put(0, 9).put(static_cast<std::uint32_t>(symbol), 9);
        return put(0, 5).put(static_cast<std::uint32_t>(distance), 5);
    }
};

template <class Fn>
HUSError compressionError(Fn fn)
{
    try {
        fn();
    } catch (const HUSError& error) {
        return error;
    }
    ADD_FAILURE() << "no HUSCompression::Error";
    return HUSError::truncated();
}

std::uint32_t bitsAt(const Bytes& data, std::size_t position, int n)
{
    std::uint32_t value = 0;
    for (int i = 0; i < n; ++i, ++position)
        value = value << 1 | (data[position / 8] >> (7 - position % 8) & 1);
    return value;
}

// Lengths of a symbol table of 511 entries with the given symbols at the given lengths.
std::vector<int> symbolLengths(std::initializer_list<std::pair<int, int>> symbols)
{
    std::vector<int> lengths(511, 0);
    for (auto [symbol, length] : symbols)
        lengths[static_cast<std::size_t>(symbol)] = length;
    return lengths;
}

} // namespace

TEST(HUSCompression, ErrorTextIsTheCaseName)
{
    EXPECT_EQ(HUSError::truncated().caseText(), "truncated");
    EXPECT_EQ(HUSError::badTable().caseText(), "badTable");
    EXPECT_NE(HUSError::truncated(), HUSError::badTable());
}

TEST(HUSCompression, EmptyInputIsOneBlockOf75Bytes)
{
    const Bytes out = HUSCompression::compress({});
    ASSERT_EQ(out.size(), 75u);
    EXPECT_EQ(bitsAt(out, 0, 16), 1u); // the end symbol alone
    EXPECT_EQ(bitsAt(out, 589, 8), 0u);
    EXPECT_TRUE(HUSCompression::decompress(out, 0).empty());
}

TEST(HUSCompression, FixedTablesAreWrittenBitForBit)
{
    const Bytes out = HUSCompression::compress(Bytes{0x41});
    ASSERT_EQ(out.size(), (589 + 9 + 8 + 7) / 8u);
    EXPECT_EQ(bitsAt(out, 0, 16), 2u);
    EXPECT_EQ(bitsAt(out, 16, 5), 12u);
    // Lengths 0, 0, 0, the empty zero run, six more 0s… then 1, 1.
    EXPECT_EQ(bitsAt(out, 21, 9), 0u);
    EXPECT_EQ(bitsAt(out, 30, 2), 0u);
    EXPECT_EQ(bitsAt(out, 32, 21), 0u);
    EXPECT_EQ(bitsAt(out, 53, 6), 0b001001u);
    EXPECT_EQ(bitsAt(out, 59, 9), 511u);
    for (std::size_t i = 0; i < 510; ++i)
        ASSERT_EQ(bitsAt(out, 68 + i, 1), 1u) << i;
    EXPECT_EQ(bitsAt(out, 578, 1), 0u);
    EXPECT_EQ(bitsAt(out, 579, 10), 0u); // fixed distance table of symbol 0
    EXPECT_EQ(bitsAt(out, 589, 9), 0x43u);
    EXPECT_EQ(bitsAt(out, 598, 8), 0u);
    EXPECT_EQ(HUSCompression::decompress(out, 1), Bytes{0x41});
}

TEST(HUSCompression, BlocksHoldAtMost65534Bytes)
{
    const struct {
        std::size_t size;
        std::vector<std::uint32_t> codeCounts;
    } cases[] = {
        {65533, {65534}},
        {65534, {65535}},
        {65535, {65534, 2}},
        {2 * 65534 + 5, {65534, 65534, 6}},
    };
    for (const auto& c : cases) {
        Bytes input(c.size);
        for (std::size_t i = 0; i < input.size(); ++i)
            input[i] = static_cast<std::uint8_t>(i * 7);
        const Bytes out = HUSCompression::compress(input);
        EXPECT_EQ(out.size(), HUSCompression::compressedSize(c.size)) << c.size;
        EXPECT_EQ(out.size(), (589 * c.codeCounts.size() + 9 * c.size + 8 + 7) / 8) << c.size;
        for (std::size_t b = 0; b < c.codeCounts.size(); ++b)
            EXPECT_EQ(bitsAt(out, b * (589 + 9 * 65534), 16), c.codeCounts[b]) << c.size << " block " << b;
        EXPECT_EQ(HUSCompression::decompress(out, static_cast<std::int64_t>(c.size)), input) << c.size;
    }
}

TEST(HUSCompression, EveryCompressedStreamDecompressesToItsInput)
{
    std::mt19937 random(3);
    std::vector<Bytes> inputs = {Bytes{}, Bytes{0}, Bytes{0xFF}, Bytes(1000, 0x80), Bytes(256)};
    for (std::size_t i = 0; i < 256; ++i)
        inputs[4][i] = static_cast<std::uint8_t>(i);
    for (std::size_t size : {2u, 17u, 4096u, 70000u}) {
        Bytes data(size);
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        inputs.push_back(data);
    }
    for (const Bytes& input : inputs)
        EXPECT_EQ(HUSCompression::decompress(HUSCompression::compress(input), static_cast<std::int64_t>(input.size())),
                  input)
            << input.size();
}

TEST(HUSCompression, MatchesCopyBackwardsAndMayOverlapTheirOwnOutput)
{
    // 'x', then a match of length 10 at distance 1, then the end symbol.
    const auto lengths = symbolLengths({{'x', 2}, {263, 2}, {510, 1}});
    Bits bits;
    bits.header(3, lengths).symbol(lengths, 'x').symbol(lengths, 263).symbol(lengths, 510);
    EXPECT_EQ(HUSCompression::decompress(bits.bytes, 100), Bytes(11, 'x'));
}

TEST(HUSCompression, DistancesTakeExtraBits)
{
    // "abcd", then a match of 3 at distance 4 (distance symbol 2: 2 + one extra bit 1 + 1).
    const auto lengths = symbolLengths({{'a', 3}, {'b', 3}, {'c', 3}, {'d', 3}, {256, 3}, {510, 3}});
    Bits bits;
    bits.header(6, lengths, {1, 2, 2});
    for (int c : {'a', 'b', 'c', 'd'})
        bits.symbol(lengths, c);
    bits.symbol(lengths, 256).symbol({1, 2, 2}, 2).put(1, 1).symbol(lengths, 510);
    EXPECT_EQ(HUSCompression::decompress(bits.bytes, 100), (Bytes{'a', 'b', 'c', 'd', 'a', 'b', 'c'}));
}

TEST(HUSCompression, FixedTablesConsumeNoBitsAndTheNextHeaderFollows)
{
    Bits bits;
    bits.fixedHeader(3, 'A').fixedHeader(1, 510);
    EXPECT_EQ(HUSCompression::decompress(bits.bytes, 100), (Bytes{'A', 'A', 'A'}));
}

TEST(HUSCompression, DecodingStopsAtTheEndSymbolWhateverFollows)
{
    Bits bits;
    bits.fixedHeader(1, 510).put(0xFFFF, 16).put(0x1234, 16);
    EXPECT_TRUE(HUSCompression::decompress(bits.bytes, 10).empty());
}

TEST(HUSCompression, BadStreamsFailWithTheirCase)
{
    struct Case {
        std::string name;
        Bytes data;
        HUSError expected;
    };
    std::vector<Case> cases;
    {
        Bits bits; // a symbol table length of 17
        bits.header(1, symbolLengths({{'a', 17}}));
        cases.push_back({"length 17", bits.bytes, HUSError::badTable()});
    }
    {
        Bits bits; // a distance table length of 17
        bits.header(1, symbolLengths({{'a', 1}}), {17});
        cases.push_back({"distance length 17", bits.bytes, HUSError::badTable()});
    }
    {
        Bits bits; // a match before any output
        const auto lengths = symbolLengths({{256, 1}, {510, 1}});
        bits.header(2, lengths).symbol(lengths, 256).symbol(lengths, 510);
        cases.push_back({"match before output", bits.bytes, HUSError::badTable()});
    }
    {
        Bits bits; // distance 3 after two bytes
        const auto lengths = symbolLengths({{'a', 2}, {256, 2}, {510, 1}});
        bits.header(4, lengths, {0, 0, 1}).symbol(lengths, 'a').symbol(lengths, 'a').symbol(lengths, 256);
        bits.symbol({0, 0, 1}, 2).put(0, 1);
        bits.symbol(lengths, 510);
        cases.push_back({"match too far back", bits.bytes, HUSError::badTable()});
    }
    {
        Bits bits;
        bits.header(1, symbolLengths({{'a', 1}}));
        Bytes cut(bits.bytes.begin(), bits.bytes.begin() + 10);
        cases.push_back({"header cut short", cut, HUSError::truncated()});
    }
    cases.push_back({"count field cut short", Bytes{0x00}, HUSError::truncated()});
    {
        Bits bits; // a symbol whose code needs bits beyond the input
        const auto lengths = symbolLengths({{'a', 9}, {'b', 9}});
        bits.header(2, lengths);
        if (bits.count % 8 == 0)
            bits.put(0, 4); // fewer than 9 bits follow the header either way
        cases.push_back({"code cut short", bits.bytes, HUSError::truncated()});
    }
    {
        Bits bits; // a distance whose extra bits are missing
        const auto lengths = symbolLengths({{'a', 1}, {256, 1}});
        bits.header(3, lengths, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
        bits.symbol(lengths, 'a').symbol(lengths, 256).put(0, 1).put(0, 3);
        cases.push_back({"extra bits cut short", bits.bytes, HUSError::truncated()});
    }
    for (const auto& c : cases)
        EXPECT_EQ(compressionError([&] { HUSCompression::decompress(c.data, 1000); }), c.expected) << c.name;
}

TEST(HUSCompression, LengthTablesOfFourOrMoreCarryTheZeroRunField)
{
    // Size 3: three lengths and nothing else before the symbol table's size.
    Bits small;
    small.put(1, 16).put(3, 5).codeLength(1).codeLength(1).codeLength(0);
    small.put(5, 9).symbol({1, 1, 0}, 1).put(2, 4); // one run of 2 + 3 zeros
    small.put(0, 5).put(0, 5);
    HUSCompression::BitReader reader(small.bytes);
    auto header = HUSCompression::readBlockHeader(reader);
    EXPECT_EQ(reader.bitPosition(), small.count);
    EXPECT_FALSE(header.symbols.isLookup); // all five lengths are 0
    EXPECT_EQ(header.symbols.fixedSymbol, 0);

    // Size 6 with a zero run of 2: lengths 3 and 4 stay 0, length 5 is read.
    Bits large;
    large.put(1, 16).put(6, 5).codeLength(0).codeLength(0).codeLength(0).put(2, 2).codeLength(1);
    large.put(2, 9).symbol({0, 0, 0, 0, 0, 1}, 5).symbol({0, 0, 0, 0, 0, 1}, 5); // two lengths of 3
    large.put(0, 5).put(0, 5);
    HUSCompression::BitReader second(large.bytes);
    header = HUSCompression::readBlockHeader(second);
    EXPECT_EQ(second.bitPosition(), large.count);
    EXPECT_EQ(header.symbols.lengths, (std::vector<int>{3, 3}));

    // A zero run that reaches the end of the table ends it.
    Bits ending;
    ending.put(1, 16).put(5, 5).codeLength(0).codeLength(0).codeLength(1).put(3, 2);
    ending.put(1, 9).symbol({0, 0, 1, 0, 0}, 2).put(0, 9); // a run of 20 zeros
    ending.put(0, 5).put(0, 5);
    HUSCompression::BitReader third(ending.bytes);
    header = HUSCompression::readBlockHeader(third);
    EXPECT_EQ(third.bitPosition(), ending.count);
}

TEST(HUSCompression, CodeLengthsRunUpTo20)
{
    const struct {
        std::uint32_t bits;
        int count;
        int expected;
    } cases[] = {
        {0b000, 3, 0}, {0b110, 3, 6}, {0b1110, 4, 7}, {0b11110, 5, 8}, {0b1111111111111111, 16, 20},
    };
    for (const auto& c : cases) {
        Bits bits;
        bits.put(c.bits, c.count).put(0xFF, 8);
        HUSCompression::BitReader reader(bits.bytes);
        EXPECT_EQ(reader.readCodeLength(), c.expected);
        EXPECT_EQ(reader.bitPosition(), static_cast<std::size_t>(c.count)) << c.expected;
    }
    const Bytes ones{0xFF};
    HUSCompression::BitReader cut(ones);
    EXPECT_EQ(compressionError([&] { cut.readCodeLength(); }), HUSError::truncated());
}

TEST(HUSCompression, TablesBuildCanonicalCodes)
{
    HUSCompression::HuffmanTable table({2, 1, 3, 3});
    EXPECT_EQ(table.maxBits, 3);
    EXPECT_EQ(table.entries, (std::vector<std::uint16_t>{1, 1, 1, 1, 0, 0, 2, 3}));
    EXPECT_FALSE(HUSCompression::HuffmanTable({0, 0, 0}).isLookup);
    EXPECT_EQ(compressionError([] { HUSCompression::HuffmanTable({1, 17}); }), HUSError::badTable());

    // An incomplete code falls back on its last entry past the end.
    HUSCompression::HuffmanTable incomplete({0, 2});
    Bits bits;
    bits.put(0b11, 2);
    HUSCompression::BitReader reader(bits.bytes);
    EXPECT_EQ(incomplete.decode(reader), 1);
    EXPECT_EQ(reader.bitPosition(), 2u);

    // An over-full code never lists more entries than a 16-bit peek can index.
    std::vector<int> overfull(511, 1);
    overfull[0] = 16;
    EXPECT_EQ(HUSCompression::HuffmanTable(overfull).entries.size(), 65536u);
}

TEST(HUSCompression, OutputStopsJustPastTheExpectedCount)
{
    // One literal, then a block of 65,535 matches of 258 bytes that cost no bits at all:
    // a few bytes that would expand to 16 MB.
    Bits bits;
    bits.fixedHeader(1, 'z').fixedHeader(65535, 511, 0);
    for (std::int64_t expected : {0, 1, 5, 1000, 100000}) {
        const Bytes out = HUSCompression::decompress(bits.bytes, expected);
        EXPECT_EQ(out.size(), static_cast<std::size_t>(expected) + 1) << expected;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](std::uint8_t b) { return b == 'z'; }));
    }
    // Literals stop there as well.
    Bits literals;
    literals.fixedHeader(65535, 'q');
    EXPECT_EQ(HUSCompression::decompress(literals.bytes, 10).size(), 11u);
}

TEST(HUSCompression, StreamWritersStayWithinTheirBytes)
{
    // Parallel streams equal the single ones, and a wrong byte count is refused instead of
    // written past the announced size.
    const Bytes a = {1, 2, 3, 250}, b = {0, 0x80, 0xFF, 7};
    const std::size_t size = HUSCompression::compressedSize(a.size());
    Bytes both(2 * size + 1, 0xEE);
    HUSCompression::StreamWriter<2> writer(both.data(), a.size());
    writer.put({a.data(), b.data()}, 1);
    writer.put({a.data() + 1, b.data() + 1}, a.size() - 1);
    writer.finish();
    EXPECT_EQ(Bytes(both.begin(), both.begin() + static_cast<std::ptrdiff_t>(size)), HUSCompression::compress(a));
    EXPECT_EQ(Bytes(both.begin() + static_cast<std::ptrdiff_t>(size), both.end() - 1), HUSCompression::compress(b));
    EXPECT_EQ(both.back(), 0xEE);

    Bytes one(HUSCompression::compressedSize(2));
    HUSCompression::StreamWriter<1> tooMany(one.data(), 2);
    tooMany.put({a.data()}, 2);
    EXPECT_THROW(tooMany.put({a.data()}, 1), std::logic_error);
    HUSCompression::StreamWriter<1> tooFew(one.data(), 2);
    tooFew.put({a.data()}, 1);
    EXPECT_THROW(tooFew.finish(), std::logic_error);
}
