#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <stdexcept>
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
// compress and decompress are pure functions without shared state; StreamWriter codes streams
// in place, for writers that produce them as they go.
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

    // Writes `N` streams of `count` bytes each, handed over one byte of every stream at a
    // time, straight into N × compressedSize(count) bytes at `out` (the streams back to back):
    // the same bytes as compress on each. Streams of one length share their block layout and
    // bit positions, so one counter serves them all. Whole 32-bit words are stored as they
    // fill: nothing outside those bytes is touched.
    template <std::size_t N>
    class StreamWriter {
    public:
        StreamWriter(std::uint8_t* out, std::size_t count)
            : out_(out), size_(compressedSize(count)), remaining_(count)
        {
            // An empty stream still has one block, holding only the end symbol.
            startBlock();
        }

        // The next `n` bytes of every stream, from one array per stream. Throws
        // std::logic_error past `count` bytes.
        void put(const std::array<const std::uint8_t*, N>& from, std::size_t n)
        {
            std::size_t i = 0;
            while (i < n) {
                if (untilBlock_ == 0)
                    startBlock();
                const std::size_t end = i + std::min(n - i, untilBlock_);
                untilBlock_ -= end - i;
                // Every word the run fills lies within the stream; the loop then keeps its
                // state in registers.
                if ((static_cast<std::size_t>(pending_) + 9 * (end - i)) / 32 * 4 > size_ - written_)
                    throw std::logic_error("HUS stream longer than announced");
                std::array<std::uint64_t, N> acc = acc_;
                int pending = pending_;
                std::uint8_t* at = out_ + written_;
                for (; i < end; ++i) {
                    for (std::size_t k = 0; k < N; ++k)
                        acc[k] = acc[k] << 9 | (std::uint32_t{from[k][i]} + 2); // codes of length 9 start at 2
                    pending += 9;
                    if (pending >= 32) {
                        pending -= 32;
                        for (std::size_t k = 0; k < N; ++k)
                            storeWord(at + k * size_, static_cast<std::uint32_t>(acc[k] >> pending));
                        at += 4;
                    }
                }
                acc_ = acc;
                pending_ = pending;
                written_ = static_cast<std::size_t>(at - out_);
            }
        }

        // The end symbol and the padding. Throws std::logic_error unless exactly `count`
        // bytes were put.
        void finish()
        {
            if (remaining_ != 0 || untilBlock_ != 0)
                throw std::logic_error("HUS stream shorter than announced");
            bits(0, 8); // the end symbol
            while (pending_ > 0) {
                if (written_ == size_)
                    throw std::logic_error("HUS stream longer than announced");
                const int shift = pending_ - 8;
                for (std::size_t k = 0; k < N; ++k)
                    out_[k * size_ + written_] =
                        static_cast<std::uint8_t>(shift >= 0 ? acc_[k] >> shift : acc_[k] << -shift);
                ++written_;
                pending_ = shift > 0 ? shift : 0;
            }
            if (written_ != size_)
                throw std::logic_error("HUS stream shorter than announced");
        }

    private:
        // The low `count` bits (1…32) of value, which has no higher bits set, in every stream.
        void bits(std::uint32_t value, int count)
        {
            for (std::size_t k = 0; k < N; ++k)
                acc_[k] = acc_[k] << count | value;
            pending_ += count;
            if (pending_ >= 32)
                storeWords();
        }

        void storeWords()
        {
            if (size_ - written_ < 4) [[unlikely]]
                throw std::logic_error("HUS stream longer than announced");
            pending_ -= 32;
            for (std::size_t k = 0; k < N; ++k)
                storeWord(out_ + k * size_ + written_, static_cast<std::uint32_t>(acc_[k] >> pending_));
            written_ += 4;
        }

        // Most significant byte first.
        static void storeWord(std::uint8_t* at, std::uint32_t word)
        {
            const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
                                           static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
            std::memcpy(at, bytes, 4);
        }

        void startBlock()
        {
            if (remaining_ == 0 && begun_)
                throw std::logic_error("HUS stream longer than announced");
            begun_ = true;
            const std::size_t count = std::min(blockLimit, remaining_);
            remaining_ -= count;
            untilBlock_ = count;
            // The last block also codes the end symbol.
            bits(static_cast<std::uint32_t>(count + (remaining_ == 0 ? 1 : 0)), 16);

            // Length table: twelve lengths, 0 for entries 0…9 and 1 for entries 10 and 11,
            // with the empty zero-run field after the third.
            bits(12, 5);
            bits(0, 9); // three lengths 0
            bits(0, 2);
            bits(0, 21); // seven lengths 0
            bits(1, 3);
            bits(1, 3);

            // Symbol table: length 9 (code 1) for symbols 0…509, length 8 (code 0) for the end.
            bits(511, 9);
            for (int i = 0; i < 510; i += 30)
                bits((1u << 30) - 1, 30);
            bits(0, 1);

            // Distance table: fixed, symbol 0.
            bits(0, 10);
        }

        std::uint8_t* out_;
        std::size_t size_;           // bytes of one compressed stream
        std::size_t written_ = 0;    // bytes of each stream stored so far
        std::size_t remaining_;      // bytes not yet in a started block
        std::size_t untilBlock_ = 0; // bytes left in the current block
        std::array<std::uint64_t, N> acc_{};
        int pending_ = 0;            // bits in the accumulators not yet stored
        bool begun_ = false;
    };

    // Literals per block of the compressor: the block's code count (plus the end symbol in
    // the last block) must fit its 16-bit field.
    static constexpr std::size_t blockLimit = 65534;

    // The compressed size of `count` bytes: ceil((589 × blocks + 9 × count + 8) / 8).
    static std::size_t compressedSize(std::size_t count);
};

} // namespace qm
