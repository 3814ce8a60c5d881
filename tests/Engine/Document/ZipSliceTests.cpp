/*
 * Checks that data deflated in slices, possibly by several threads, joins into one valid deflate
 * stream with the right size and CRC-32. The first test inflates the result with zlib directly,
 * over sizes around the slice boundary. The second sends sliced, stored and ready-deflated entries
 * through the archive writer and reads them back.
 */
#include <gtest/gtest.h>

#include <zlib.h>

#include "Engine/Document/ZipArchive.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Inflates a raw deflate stream, expecting it to end exactly at its last byte.
Bytes inflateRaw(const Bytes& data, std::size_t expected)
{
    z_stream stream{};
    // Negative window bits tell zlib to expect raw deflate data, without the zlib header and
    // checksum.
    EXPECT_EQ(inflateInit2(&stream, -15), Z_OK);
    // The spare byte lets output that is one too long show up as a difference instead of a full
    // buffer. It also gives zlib a real buffer when the expected size is 0.
    Bytes out(expected + 1);
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(inflate(&stream, Z_FINISH), Z_STREAM_END);
    // Unused input would mean that the stream ended early, for example because a slice in the
    // middle was marked as the final block.
    EXPECT_EQ(stream.avail_in, 0u);
    out.resize(out.size() - stream.avail_out);
    inflateEnd(&stream);
    return out;
}

// Text-like bytes that repeat across slice boundaries, with some noise.
Bytes sample(std::size_t size)
{
    Bytes bytes(size);
    // A fixed start value gives the same bytes on each run, so a failure can be repeated.
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1664525u + 1013904223u;
        // The top byte is below 16 in about one case out of 16, which puts in noise. The other
        // bytes follow an 11-character pattern. As 65536 is not a multiple of 11, each slice
        // starts at a different point in it.
        bytes[i] = (state >> 24) < 16 ? static_cast<std::uint8_t>(state >> 8) : static_cast<std::uint8_t>("{\"x\": 12},\n"[i % 11]);
    }
    return bytes;
}

} // namespace

TEST(ZipSlices, InflateToTheSameBytesWithTheirCRC)
{
    constexpr std::size_t slice = 65536;
    const struct {
        const char* label;
        std::size_t size;
        unsigned threads;
    } cases[] = {
        {"empty", 0, 4},
        {"one byte", 1, 4},
        {"under one slice", slice - 1, 4},
        {"exactly one slice", slice, 4},
        {"just over one slice", slice + 1, 4},
        {"many slices, one thread", slice * 7 + 123, 1},
        {"many slices, more threads than slices", slice * 3 + 5, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const Bytes data = sample(c.size);
        const ZipWriter::Deflated deflated = deflateInSlices(data, 1, slice, c.threads);
        EXPECT_EQ(deflated.size, data.size());
        EXPECT_EQ(deflated.crc, static_cast<std::uint32_t>(crc32_z(0, data.data(), data.size())));
        EXPECT_EQ(inflateRaw(deflated.data, data.size()), data);
    }
}

// Large entries go through the slices and read back through the archive reader, which checks
// their CRC-32, next to small ones compressed by the library.
TEST(ZipSlices, ArchiveWithSlicedEntriesReadsBack)
{
    // Two full slices and 77 bytes over, so the last slice is a short one.
    const Bytes large = sample(ZipWriter::sliceBytes * 2 + 77);
    const Bytes small = bytesOf("small entry");
    ZipWriter writer;
    writer.add("small.txt", small, true, 0);
    writer.add("large.bin", large, true, 0);
    writer.add("stored.bin", large, false, 0);
    writer.addDeflated("given.bin", deflateInSlices(small, 1, 65536, 2), 0);
    const Bytes archive = writer.finish();
    ZipReader reader{ByteView(archive)};
    ASSERT_EQ(reader.entries().size(), 4u);
    EXPECT_EQ(reader.extract(*reader.find("small.txt")), small);
    EXPECT_EQ(reader.extract(*reader.find("large.bin")), large);
    EXPECT_EQ(reader.extract(*reader.find("stored.bin")), large);
    EXPECT_EQ(reader.extract(*reader.find("given.bin")), small);
    // The stored entry takes up the full large size, so the compressed copy and everything else
    // must fit into half of it. This fails if the large entry was not really compressed.
    EXPECT_LT(archive.size(), large.size() + large.size() / 2);
}
