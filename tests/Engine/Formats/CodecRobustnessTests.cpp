#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

namespace {

// Reads the bytes with the codec: a sequence or a CodecError, nothing else.
void expectSafeRead(const FormatCodec& codec, ByteView data, const std::string& what)
{
    try {
        codec.sniff(data);
        codec.read(data);
    } catch (const CodecError&) {
    } catch (const std::exception& e) {
        ADD_FAILURE() << codec.format().id << " " << what << ": " << e.what();
    }
}

// Count and length fields that claim the maximum (four 0xFF bytes at every `stride`-th offset
// of the first 600), and the file with trailing bytes.
void expectSafeWithLyingFieldsAndOversized(const FormatCodec& codec, const Bytes& file, std::size_t stride)
{
    for (std::size_t at = 0; at + 4 <= std::min<std::size_t>(file.size(), 600); at += stride) {
        Bytes lying = file;
        lying[at] = lying[at + 1] = lying[at + 2] = lying[at + 3] = 0xFF;
        expectSafeRead(codec, lying, "lying field at " + std::to_string(at));
    }
    Bytes longer = file;
    longer.resize(file.size() + 100000, 0xAB);
    expectSafeRead(codec, longer, "oversized");
}

// Valid files of every writable codec, made from the synthetic sequences.
std::vector<std::pair<CodecRegistry::CodecPtr, Bytes>> writtenFiles(const CodecRegistry& registry)
{
    std::vector<std::pair<CodecRegistry::CodecPtr, Bytes>> files;
    for (const auto& format : registry.writableFormats()) {
        auto codec = registry.codecForFormatID(format.id);
        for (const auto& c : syntheticSequences()) {
            try {
                files.emplace_back(codec, codec->write(c.sequence).data);
            } catch (const CodecError&) {
                // A format may refuse a sequence (too many colours for a fixed table, …).
            }
        }
    }
    return files;
}

} // namespace

TEST(CodecRobustness, EveryTruncationOfAWrittenFileFailsCleanly)
{
    const auto registry = CodecRegistry::standard();
    for (const auto& [codec, file] : writtenFiles(registry)) {
        std::size_t step = std::max<std::size_t>(1, file.size() / 300);
        for (std::size_t length = 0; length < file.size(); length += step)
            expectSafeRead(*codec, ByteView(file).first(length), "prefix " + std::to_string(length));
    }
}

TEST(CodecRobustness, CorruptedBytesAndTrailingGarbageFailCleanly)
{
    const auto registry = CodecRegistry::standard();
    std::mt19937 random(7);
    for (const auto& [codec, file] : writtenFiles(registry)) {
        for (int round = 0; round < 40; ++round) {
            Bytes bad = file;
            if (bad.empty())
                bad.push_back(0);
            for (int flips = 0; flips < 4; ++flips)
                bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
            expectSafeRead(*codec, bad, "flipped");
        }
        expectSafeWithLyingFieldsAndOversized(*codec, file, 1);
    }
}

TEST(CodecRobustness, RandomInputFailsCleanlyInEveryCodec)
{
    const auto registry = CodecRegistry::standard();
    std::mt19937 random(11);
    for (const auto& format : registry.readableFormats()) {
        auto codec = registry.codecForFormatID(format.id);
        for (std::size_t size : {0, 1, 2, 3, 4, 7, 16, 100, 511, 512, 513, 4096}) {
            for (int round = 0; round < 8; ++round) {
                Bytes data(size);
                for (auto& b : data)
                    b = static_cast<std::uint8_t>(random());
                expectSafeRead(*codec, data, "random " + std::to_string(size));
            }
            expectSafeRead(*codec, Bytes(size, 0x00), "zeros");
            expectSafeRead(*codec, Bytes(size, 0xFF), "ones");
        }
    }
}

// The real files, the only valid input of several read-only formats: cut short, with lying
// count fields, oversized, and read by every other codec.
TEST(CodecRobustness, DamagedRealFilesFailCleanly)
{
    const auto registry = CodecRegistry::standard();
    // The project's own designs, and the real files of other programs where they are present.
    const auto files = ::qm::test::designFiles();
    ASSERT_GE(files.size(), 5u) << "the build writes the sample designs into " << ::qm::test::ownDesignsFolder();
    for (const auto& path : files) {
        const std::filesystem::directory_entry entry(path);
        const auto codec = registry.codecForFileNamed(entry.path().filename().string());
        if (!codec)
            continue;
        const Bytes file = readFile(entry.path());
        SCOPED_TRACE(entry.path().filename().string());
        const std::size_t step = std::max<std::size_t>(1, file.size() / 200);
        for (std::size_t length = 0; length < file.size(); length += step)
            expectSafeRead(*codec, ByteView(file).first(length), "prefix " + std::to_string(length));
        expectSafeWithLyingFieldsAndOversized(*codec, file, 2);
        for (const auto& format : registry.readableFormats())
            expectSafeRead(*registry.codecForFormatID(format.id), file, "read as " + format.id);
    }
}
