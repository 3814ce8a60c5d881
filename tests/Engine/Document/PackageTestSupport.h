#pragma once

// Helpers of the package tests: a hand-rolled ZIP builder that can write what libzip's
// writer refuses (duplicate names, links, lying sizes, bad CRCs), the parts of a valid
// package, scratch folders and fake stitch generation.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Document/QMDesignDocument.h"
#include "Engine/Document/ZipArchive.h"
#include "Engine/Formats/Bytes.h"
#include "Engine/Model/Design.h"
#include "Engine/Model/DesignJson.h"

namespace qm::test {

inline Bytes bytesOf(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

inline std::string textOf(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

inline std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline void writeBytes(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// One entry of a hand-built archive, always stored (method 0).
struct RawEntry {
    std::string name;
    Bytes data;
    // The uncompressed size written in the headers; the data length when absent.
    std::optional<std::uint32_t> declaredSize;
    // Unix mode in the external attributes (regular file 0100644, link 0120777, dir 040755).
    std::uint32_t unixMode = 0100644;
    bool badCRC = false;
    // Raw deflate (method 8) instead of stored.
    bool deflate = false;

    RawEntry(std::string name, Bytes data, std::optional<std::uint32_t> declaredSize = std::nullopt,
             std::uint32_t unixMode = 0100644, bool badCRC = false, bool deflate = false)
        : name(std::move(name)), data(std::move(data)), declaredSize(declaredSize), unixMode(unixMode),
          badCRC(badCRC), deflate(deflate)
    {
    }
};

inline Bytes rawDeflate(const Bytes& data)
{
    z_stream stream{};
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    Bytes out(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

inline void put16(Bytes& out, std::uint32_t v)
{
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}

inline void put32(Bytes& out, std::uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

inline Bytes buildZip(const std::vector<RawEntry>& entries)
{
    Bytes out;
    Bytes central;
    for (const auto& entry : entries) {
        std::uint32_t crc = static_cast<std::uint32_t>(
            crc32(0, entry.data.data(), static_cast<uInt>(entry.data.size())));
        if (entry.badCRC)
            crc ^= 0xA5A5A5A5u;
        const Bytes payload = entry.deflate ? rawDeflate(entry.data) : entry.data;
        const auto size = static_cast<std::uint32_t>(payload.size());
        const std::uint32_t declared =
            entry.declaredSize.value_or(static_cast<std::uint32_t>(entry.data.size()));
        const std::uint32_t method = entry.deflate ? 8 : 0;
        const auto offset = static_cast<std::uint32_t>(out.size());
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, 0x0800); // UTF-8 names
        put16(out, method);
        put16(out, 0);
        put16(out, 0x21);
        put32(out, crc);
        put32(out, size);
        put32(out, declared);
        put16(out, static_cast<std::uint32_t>(entry.name.size()));
        put16(out, 0);
        out.insert(out.end(), entry.name.begin(), entry.name.end());
        out.insert(out.end(), payload.begin(), payload.end());

        put32(central, 0x02014b50);
        put16(central, (3u << 8) | 20); // made by Unix
        put16(central, 20);
        put16(central, 0x0800);
        put16(central, method);
        put16(central, 0);
        put16(central, 0x21);
        put32(central, crc);
        put32(central, size);
        put32(central, declared);
        put16(central, static_cast<std::uint32_t>(entry.name.size()));
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put16(central, 0);
        put32(central, entry.unixMode << 16);
        put32(central, offset);
        central.insert(central.end(), entry.name.begin(), entry.name.end());
    }
    const auto centralOffset = static_cast<std::uint32_t>(out.size());
    out.insert(out.end(), central.begin(), central.end());
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(central.size()));
    put32(out, centralOffset);
    put16(out, 0);
    return out;
}

inline Uuid testID(int n)
{
    char text[37];
    std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012d", n);
    return Uuid::fromString(text);
}

inline DesignObject runObject(int id, std::int64_t color = 0)
{
    return RunObject(ObjectBase(testID(id), "run " + std::to_string(id), color, Provenance::authored, true, false),
                     Polyline{{{0, 0}, {static_cast<double>(id), 2}}, false}, RunParameters{});
}

// An imported object of `records` stitches with a jump every 50.
inline DesignObject importedObject(int id, std::int64_t color, int records)
{
    std::vector<Stitch> stitches;
    for (int i = 0; i < records; ++i)
        stitches.push_back(Stitch(i % 50 == 0 ? Stitch::Kind::jump : Stitch::Kind::stitch,
                                  Point{(i * 7919) % 4001 - 2000, (i / 3) % 3001 - 1500}));
    return ImportedStitchObject(ObjectBase(testID(id), "block " + std::to_string(id), color, Provenance::imported,
                                           true, false),
                                StitchBlock(color, std::move(stitches)));
}

inline Design smallDesign(int objects = 3, std::size_t colors = 2)
{
    std::vector<DesignObject> list;
    for (int i = 1; i <= objects; ++i)
        list.push_back(runObject(i, (i - 1) % static_cast<int>(colors)));
    std::vector<ColorStop> palette;
    for (std::size_t i = 0; i < colors; ++i)
        palette.push_back(ColorStop{RGB{static_cast<std::uint8_t>(40 * i), 10, 200}, "Colour " + std::to_string(i), std::nullopt});
    return Design(testID(900), "Small", palette, std::move(list), std::nullopt,
                  DesignMetadata(std::string("Ann"), std::nullopt, Date{1'800'000'000'123}, std::nullopt,
                                 std::nullopt));
}

inline const std::filesystem::path& allKindsFixture()
{
    static const std::filesystem::path path = std::filesystem::path(QM_TEST_DATA_DIR) / "model/all-kinds.design.json";
    return path;
}

// The meta.json text of a new document for the design, with a change applied.
template <class Change>
std::string metaText(const Design& design, Change change)
{
    QMDesignMeta meta = QMDesignDocument(design).meta;
    change(meta);
    return QMDesignMeta::makeEncoder().encode(meta);
}

inline std::string metaText(const Design& design)
{
    return metaText(design, [](QMDesignMeta&) {});
}

// The entries of a minimal valid package for the design: mimetype, meta, design.
inline std::vector<RawEntry> packageEntries(const Design& design, const std::string& designJSON = {})
{
    return {{"mimetype", bytesOf(QMDesignDocument::mimeType)},
            {"meta.json", bytesOf(metaText(design))},
            {"design.json", bytesOf(designJSON.empty() ? designJsonText(design) : designJSON)}};
}

// A fresh folder under the system's temporary folder, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder()
    {
        path_ = std::filesystem::temp_directory_path() / ("qm-docpkg-" + Uuid::random().string());
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

    // Names in the folder that begin with ".quillmarsh-" (temporary files of a write).
    std::vector<std::string> leftovers() const
    {
        std::vector<std::string> names;
        for (const auto& item : std::filesystem::directory_iterator(path_)) {
            const std::string name = item.path().filename().string();
            if (name.rfind(".quillmarsh-", 0) == 0)
                names.push_back(name);
        }
        return names;
    }

private:
    std::filesystem::path path_;
};

// Installs a stitch generation for the scope of a test and restores the default after.
class GenerationScope {
public:
    explicit GenerationScope(QMDesignDocument::StitchGeneration generation)
    {
        QMDesignDocument::setStitchGeneration(std::move(generation));
    }
    ~GenerationScope() { QMDesignDocument::setStitchGeneration(nullptr); }
    GenerationScope(const GenerationScope&) = delete;
    GenerationScope& operator=(const GenerationScope&) = delete;
};

// Stitch generation that never yields stitches, for tests of what happens without them.
inline std::optional<StitchSequence> noStitches(const Design&)
{
    return std::nullopt;
}

// A stand-in for stitch generation: per object one block of its colour with two stitches
// whose places follow the object's position, so different designs give different stitches.
inline std::optional<StitchSequence> fakeStitches(const Design& design)
{
    StitchSequence sequence;
    sequence.colors = design.colors;
    std::int32_t step = 0;
    for (const auto& object : design.objects) {
        ++step;
        sequence.blocks.emplace_back(object.base().colorIndex,
                                     std::vector<Stitch>{Stitch(Stitch::Kind::stitch, Point{step * 10, 5}),
                                                         Stitch(Stitch::Kind::stitch, Point{step * 10 + 30, 45})});
    }
    return sequence;
}

// Reads the package written for a document.
inline QMDesignDocument writeAndRead(const QMDesignDocument& document)
{
    return PackageReader::read(ByteView(PackageWriter::archiveBytes(document)));
}

} // namespace qm::test
