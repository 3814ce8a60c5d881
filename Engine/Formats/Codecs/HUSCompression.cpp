/*
 * Expands and produces the compressed byte streams of HUS files. Data comes in blocks, each with a
 * code count and three Huffman tables: one decodes the code lengths of the symbol table, the
 * second decodes literals and copy lengths, the third copy distances. BitReader supplies bits from
 * the highest down, and the tables peek 16 bits before skipping only those a code uses.
 * Compression sizes its buffer exactly beforehand and leaves the encoding to StreamWriter.
 */
#include "Engine/Formats/Codecs/HUSCompression.h"

#include <algorithm>
#include <array>

namespace qm {

namespace {

// Bits of one block header written by the compressor.
constexpr std::size_t headerBits = 589;

// Symbols below 256 are literal bytes, 256 to 509 are copies of 3 to 256 bytes, and this one ends
// the stream.
constexpr int endSymbol = 510;

} // namespace

std::string HUSCompression::Error::caseText() const
{
    return case_ == Case::truncated ? "truncated" : "badTable";
}

// MARK: Bit reader

std::uint32_t HUSCompression::BitReader::peekBits() const
{
    // The 24 bits from the current byte on hold any 16 bits starting within it.
    const std::size_t byte = position_ >> 3;
    // Bytes past the end count as zero, so a short code at the very end can still be looked up;
    // skipBits reports codes that really run over.
    std::uint32_t window = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        window <<= 8;
        if (byte + i < bytes_.size())
            window |= bytes_[byte + i];
    }
    const int offset = static_cast<int>(position_ & 7);
    // At bit position 13 the window starts at byte 1 with offset 5. The wanted bits end 3 bits
    // before the window does, hence the shift by 8 - 5.
    return (window >> (8 - offset)) & 0xFFFF;
}

void HUSCompression::BitReader::skipBits(int count)
{
    // Taking the minimum keeps the unsigned subtraction from wrapping if the position lies beyond
    // the end.
    if (count < 0 || totalBits_ - std::min(position_, totalBits_) < static_cast<std::size_t>(count))
        throw Error::truncated();
    position_ += static_cast<std::size_t>(count);
}

std::uint32_t HUSCompression::BitReader::readBits(int count)
{
    // Zero is a regular request: a distance code of 1 has no extra bits.
    if (count <= 0)
        return 0;
    if (totalBits_ - std::min(position_, totalBits_) < static_cast<std::size_t>(count))
        throw Error::truncated();
    std::uint32_t value = 0;
    // A peek yields 16 bits at most, so a read of 20 bits takes 16 and then 4, highest bits first.
    while (count > 0) {
        const int take = std::min(count, 16);
        value = value << take | peekBits() >> (16 - take);
        position_ += static_cast<std::size_t>(take);
        count -= take;
    }
    return value;
}

// Values 0 to 6 stand for themselves. After a 7, each 1 bit adds one until a 0 bit or a length of
// 20, so 111 110 gives 9. Lengths above 16 are rejected later by the table constructor.
int HUSCompression::BitReader::readCodeLength()
{
    int length = static_cast<int>(readBits(3));
    if (length < 7)
        return length;
    while (length < 20) {
        if (readBits(1) == 0)
            break;
        ++length;
    }
    return length;
}

// MARK: Tables

HUSCompression::HuffmanTable HUSCompression::HuffmanTable::fixed(int symbol)
{
    HuffmanTable table;
    table.fixedSymbol = symbol;
    return table;
}

// Expands code lengths into a list indexed by the next maxBits bits. If every length is zero, the
// table yields symbol 0 without reading. Lengths beyond 16 are refused because peekBits supplies
// no more than that.
HUSCompression::HuffmanTable::HuffmanTable(std::vector<int> codeLengths) : lengths(std::move(codeLengths))
{
    int longest = 0;
    for (int length : lengths)
        longest = std::max(longest, length);
    if (longest == 0) {
        fixedSymbol = 0;
        return;
    }
    if (longest > 16)
        throw Error::badTable();
    maxBits = longest;
    isLookup = true;

    // Symbols by length, ascending within one length.
    std::array<std::vector<std::uint16_t>, 17> byLength;
    for (std::size_t symbol = 0; symbol < lengths.size(); ++symbol)
        if (lengths[symbol] > 0)
            byLength[static_cast<std::size_t>(lengths[symbol])].push_back(static_cast<std::uint16_t>(symbol));

    // An over-full code would list more than 2^maxBits entries; a lookup index never reaches
    // past 2^maxBits - 1, so the list stops there.
    const std::size_t capacity = std::size_t{1} << maxBits;
    for (int length = 1; length <= maxBits && entries.size() < capacity; ++length) {
        // A short code fills one entry for each value of the bits after it. Lengths 1, 2, 2 give
        // the list 0, 0, 1, 2: any index starting with a 0 bit finds symbol 0, while 10 and 11
        // find 1 and 2.
        const std::size_t copies = std::size_t{1} << (maxBits - length);
        for (std::uint16_t symbol : byLength[static_cast<std::size_t>(length)]) {
            const std::size_t count = std::min(copies, capacity - entries.size());
            entries.insert(entries.end(), count, symbol);
            if (entries.size() >= capacity)
                break;
        }
    }
}

int HUSCompression::HuffmanTable::decode(BitReader& reader) const
{
    if (!isLookup)
        return fixedSymbol;
    const std::size_t index = reader.peekBits() >> (16 - maxBits);
    // An incomplete code leaves the list shorter than the index range; indices beyond it take the
    // last symbol. The list has an entry here because at least one length is above zero.
    const int symbol = index < entries.size() ? entries[index] : entries.back();
    reader.skipBits(lengths[static_cast<std::size_t>(symbol)]);
    return symbol;
}

// MARK: Block header

HUSCompression::BlockHeader HUSCompression::readBlockHeader(BitReader& reader)
{
    BlockHeader header;
    header.codeCount = reader.readBits(16);

    // The table of the symbol table's code lengths.
    HuffmanTable lengthTable;
    // In all three tables a count of zero means that a single fixed symbol follows instead of code
    // lengths.
    if (const int n = static_cast<int>(reader.readBits(5)); n == 0) {
        lengthTable = HuffmanTable::fixed(static_cast<int>(reader.readBits(5)));
    } else {
        std::vector<int> lengths(static_cast<std::size_t>(n), 0);
        int i = 0;
        while (i < n) {
            // The two skip bits are present only if more than three lengths are declared.
            if (i == 3) {
                // Up to three lengths after the third one may be left at zero.
                i = 3 + static_cast<int>(reader.readBits(2));
                if (i >= n)
                    break;
            }
            lengths[static_cast<std::size_t>(i)] = reader.readCodeLength();
            ++i;
        }
        lengthTable = HuffmanTable(std::move(lengths));
    }

    if (const int n = static_cast<int>(reader.readBits(9)); n == 0) {
        header.symbols = HuffmanTable::fixed(static_cast<int>(reader.readBits(9)));
    } else {
        std::vector<int> lengths(static_cast<std::size_t>(n), 0);
        int i = 0;
        while (i < n) {
            // Values 0 to 2 leave lengths at zero: one entry, a run of 3 to 18, or a run of 20 to
            // 531. Larger values store v - 2, so 3 means length 1. A run may pass n, which just
            // ends the loop.
            const int v = lengthTable.decode(reader);
            if (v == 0)
                i += 1;
            else if (v == 1)
                i += static_cast<int>(reader.readBits(4)) + 3;
            else if (v == 2)
                i += static_cast<int>(reader.readBits(9)) + 20;
            else
                lengths[static_cast<std::size_t>(i++)] = v - 2;
        }
        header.symbols = HuffmanTable(std::move(lengths));
    }

    if (const int n = static_cast<int>(reader.readBits(5)); n == 0) {
        header.distances = HuffmanTable::fixed(static_cast<int>(reader.readBits(5)));
    } else {
        std::vector<int> lengths(static_cast<std::size_t>(n), 0);
        for (auto& length : lengths)
            length = reader.readCodeLength();
        header.distances = HuffmanTable(std::move(lengths));
    }
    return header;
}

// MARK: Decompression

Bytes HUSCompression::decompress(ByteView data, std::int64_t expectedCount)
{
    const std::size_t expected = expectedCount > 0 ? static_cast<std::size_t>(expectedCount) : 0;
    Bytes out;
    // The reservation is also tied to the input size, so a large expected count alone does not
    // claim memory.
    out.reserve(std::min(data.size() * 8 + 1024, expected));

    BitReader reader(data);
    BlockHeader block;
    std::int64_t remaining = 0;
    // A table may decode symbols without consuming bits, so the output bound ends the loop
    // as surely as the input does.
    while (!reader.atEnd() && out.size() <= expected) {
        if (remaining <= 0) {
            block = readBlockHeader(reader);
            remaining = block.codeCount;
        }
        --remaining;
        const int symbol = block.symbols.decode(reader);
        if (symbol < 256) {
            out.push_back(static_cast<std::uint8_t>(symbol));
            continue;
        }
        if (symbol == endSymbol)
            break;

        const std::size_t length = static_cast<std::size_t>(symbol - 253);
        const int d = block.distances.decode(reader);
        std::uint64_t back = 0;
        // Code 0 means the previous byte. Otherwise the code gives the highest bit and the
        // remaining bits follow: code 5 covers 16 to 31.
        if (d > 0)
            back = (std::uint64_t{1} << (d - 1)) + reader.readBits(d - 1);
        // The source lies back + 1 bytes before the end of the output and must not start before
        // its beginning.
        if (out.size() < back + 1)
            throw Error::badTable();
        // Never more than one byte past what the caller expects.
        const std::size_t count = std::min(length, expected + 1 - out.size());
        std::size_t from = out.size() - static_cast<std::size_t>(back) - 1;
        // Copying byte by byte lets the source overlap the new output: with back 0, a single A and
        // length 3 become AAAA. An index is used because push_back may move the buffer.
        for (std::size_t k = 0; k < count; ++k)
            out.push_back(out[from++]);
    }
    return out;
}

// MARK: Compression

std::size_t HUSCompression::compressedSize(std::size_t count)
{
    // Empty input still takes one block.
    const std::size_t blocks = std::max<std::size_t>(1, (count + blockLimit - 1) / blockLimit);
    // Adds 9 bits per byte and 8 closing bits to the headers, then rounds up. For empty input that
    // is 589 + 8 = 597 bits, or 75 bytes.
    return (headerBits * blocks + 9 * count + 8 + 7) / 8;
}

Bytes HUSCompression::compress(ByteView data)
{
    Bytes out(compressedSize(data.size()));
    // The writer gets a raw pointer into the output, so the buffer must keep its size until
    // finish() is done.
    StreamWriter<1> writer(out.data(), data.size());
    writer.put({data.data()}, data.size());
    writer.finish();
    return out;
}

} // namespace qm
