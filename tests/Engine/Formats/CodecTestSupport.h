#pragma once

// Helpers shared by the codec tests: catching a codec's error, flattening what a reader gave
// back, reading sample files, and the robustness sweep over damaged copies of a valid file.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/CodecError.h"
#include "Engine/Stitches/StitchSequence.h"
#include "tests/SampleFiles.h"

namespace qm::testing {

// Little-endian integers appended to a file being built, and read from a written one.
inline void putU16LE(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>(v >> 8 & 0xFF));
}

inline void putU32LE(Bytes& out, std::uint32_t v)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<std::uint8_t>(v >> shift & 0xFF));
}

inline std::uint32_t u16LEAt(const Bytes& d, std::size_t at)
{
    return std::uint32_t(d[at]) | std::uint32_t(d[at + 1]) << 8;
}

inline std::uint32_t u32LEAt(const Bytes& d, std::size_t at)
{
    return u16LEAt(d, at) | u16LEAt(d, at + 2) << 16;
}

inline std::int32_t i16LEAt(const Bytes& d, std::size_t at)
{
    return std::int16_t(std::uint16_t(u16LEAt(d, at)));
}

inline std::int32_t i32LEAt(const Bytes& d, std::size_t at)
{
    return std::int32_t(u32LEAt(d, at));
}

// The CodecError that `fn` throws; a test failure when it throws none.
template <class Fn>
CodecError codecError(Fn fn)
{
    try {
        fn();
    } catch (const CodecError& error) {
        return error;
    }
    ADD_FAILURE() << "no CodecError";
    return CodecError::unrecognized();
}

// All records of the sequence, block after block.
inline std::vector<Stitch> recordsOf(const StitchSequence& s)
{
    std::vector<Stitch> out;
    for (const auto& block : s.blocks)
        out.insert(out.end(), block.stitches().begin(), block.stitches().end());
    return out;
}

// A record of any kind at (x, y).
inline Stitch at(Stitch::Kind kind, int x, int y)
{
    return Stitch(kind, Point(x, y));
}

// The kinds of a block's records, in order.
inline std::vector<Stitch::Kind> kinds(const StitchBlock& block)
{
    std::vector<Stitch::Kind> out;
    for (const Stitch& s : block.stitches())
        out.push_back(s.kind);
    return out;
}

// The kinds of all records of the sequence, in order.
inline std::vector<Stitch::Kind> kinds(const StitchSequence& s)
{
    std::vector<Stitch::Kind> out;
    for (const auto& r : recordsOf(s))
        out.push_back(r.kind);
    return out;
}

// A whole file; empty when it cannot be read.
inline Bytes readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A machine file made by another program (an extra: tests about one skip without it).
inline std::filesystem::path samplePath(const std::string& name)
{
    return ::qm::test::otherProgramsFile("machine-files/" + name);
}

inline Bytes readSample(const std::string& name)
{
    return readFile(samplePath(name));
}

// Every prefix of a valid file, and corrupted and random copies of it, read as a sequence or
// fail with CodecError; any other exception fails the test.
template <class Codec>
void expectOnlyCodecErrors(const Bytes& valid)
{
    const Codec codec;
    auto attempt = [&codec](const Bytes& data) {
        try {
            codec.read(data);
        } catch (const CodecError&) {
        }
    };
    // Every cut near the start and the end, and some hundreds in between.
    const std::size_t stride = std::max<std::size_t>(1, valid.size() / 400);
    for (std::size_t n = 0; n <= valid.size(); ++n)
        if (n < 700 || n + 64 > valid.size() || n % stride == 0)
            attempt(Bytes(valid.begin(), valid.begin() + std::ptrdiff_t(n)));
    std::mt19937 random(7);
    for (int i = 0; i < 400; ++i) {
        Bytes data = valid;
        for (int flips = 1 + int(random() % 8); flips > 0; --flips)
            data[random() % data.size()] = std::uint8_t(random());
        attempt(data);
    }
    for (int i = 0; i < 100; ++i) {
        Bytes data(valid.begin(), valid.begin() + std::ptrdiff_t(std::min<std::size_t>(valid.size(), 8)));
        for (std::size_t n = random() % 2048; n > 0; --n)
            data.push_back(std::uint8_t(random()));
        attempt(data);
    }
}

} // namespace qm::testing
