#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Foundation/Error.h"

namespace qm {

// The compression of the stitch streams of HUS and VIP files: a block-structured LZ77 code
// whose symbols are coded with canonical Huffman tables carried in every block (laid out
// like LHA's static-Huffman methods, with a symbol set of its own). Bits are packed most
// significant first.
//
// The decompressor understands the whole code: per-block tables, literals, back-references
// and the end symbol. The compressor writes a fixed subset that is part of the file format
// and reproduced bit for bit: the same predefined tables in every block, every byte as a
// literal, no back-references.
//
// Both directions are pure functions without shared state.
struct HUSCompression {
    HUSCompression() = delete;

    // Why a stream could not be decompressed. Its text is the case name.
    class Error : public qm::Error {
    public:
        enum class Case {
            truncated, // a field, a code or a distance's extra bits lie beyond the input
            badTable,  // a code length above 16, or a back-reference before the first byte
        };

        explicit Error(Case c) : case_(c) {}
        static Error truncated() { return Error(Case::truncated); }
        static Error badTable() { return Error(Case::badTable); }

        Case kind() const { return case_; }
        bool operator==(const Error& other) const { return case_ == other.case_; }

        // "truncated" or "badTable".
        std::string caseText() const override;

    private:
        Case case_;
    };

    // A read cursor over the bits of a compressed stream. Peeking past the end yields zero
    // bits; consuming past the end throws truncated.
    class BitReader {
    public:
        explicit BitReader(ByteView bytes) : bytes_(bytes), totalBits_(bytes.size() * 8) {}

        std::size_t bitPosition() const { return position_; }
        bool atEnd() const { return position_ >= totalBits_; }

        // The next `count` bits (0…24) as an unsigned number, consumed.
        std::uint32_t readBits(int count);
        // The next 16 bits, zero-padded past the end, not consumed.
        std::uint32_t peekBits() const;
        // Consumes `count` bits that were peeked.
        void skipBits(int count);
        // A code length of the length and distance tables: 3 bits, extended by a run of 1
        // bits when they read 7; 0…20.
        int readCodeLength();

    private:
        ByteView bytes_;
        std::size_t totalBits_ = 0;
        std::size_t position_ = 0;
    };

    // A decoding table built from code lengths: canonical codes, shorter codes first and
    // ascending symbols within one length. A fixed table decodes every code as one symbol
    // without consuming bits.
    struct HuffmanTable {
        std::vector<int> lengths;           // per symbol; 0 = not used
        std::vector<std::uint16_t> entries; // symbol per maxBits-bit prefix; empty when fixed
        int maxBits = 0;                    // 1…16; 0 when fixed
        int fixedSymbol = 0;
        bool isLookup = false;

        // The fixed table of symbol 0.
        HuffmanTable() = default;
        // Throws badTable for a length above 16. All lengths 0 give the fixed table of symbol 0.
        explicit HuffmanTable(std::vector<int> lengths);
        static HuffmanTable fixed(int symbol);

        // One symbol, consuming its code's bits.
        int decode(BitReader& reader) const;
    };

    // The three tables of one block and the number of symbols coded with them.
    struct BlockHeader {
        std::int64_t codeCount = 0;
        HuffmanTable symbols;
        HuffmanTable distances;
    };
    static BlockHeader readBlockHeader(BitReader& reader);

    // Decompresses a stream. expectedCount only bounds the work: decoding stops at the end
    // symbol, at the end of the input, or once the output has passed expectedCount bytes
    // (it then holds expectedCount + 1 bytes). Callers check the length themselves.
    static Bytes decompress(ByteView data, std::int64_t expectedCount);

    // The stream of the given bytes: blocks of at most 65,534 literals with the predefined
    // tables, then the end symbol, padded to whole bytes. Never fails.
    static Bytes compress(ByteView data);

    // The compressed size of `count` bytes: ceil((589 × blocks + 9 × count + 8) / 8).
    static std::size_t compressedSize(std::size_t count);
};

} // namespace qm
