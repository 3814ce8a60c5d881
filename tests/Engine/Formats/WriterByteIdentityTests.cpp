// Every writer's output, byte for byte, on varied designs: the digest of each file (or the
// text of the error it raises) is checked against tests/data/formats/writer-digests.txt, so
// that work on a writer's speed cannot change a single byte it writes.
//
// The generation goldens are among the designs: when they are regenerated on purpose, their
// lines here change with them. After an intended change of output, regenerate the table with
// QM_WRITE_WRITER_DIGESTS=1 qm_test_formats --gtest_filter='WriterByteIdentity.*'
// and review the lines that changed.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/PESCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

namespace {

const std::filesystem::path digestFile = std::filesystem::path(QM_TEST_DATA_DIR) / "formats" / "writer-digests.txt";

std::string hexDigest(const Bytes& bytes)
{
    // FNV-1a, 64 bits, plus the size: enough to notice any changed, added or lost byte.
    std::uint64_t h = 14695981039346656037ull;
    for (std::uint8_t b : bytes) {
        h ^= b;
        h *= 1099511628211ull;
    }
    std::ostringstream out;
    out << std::hex << h << std::dec << " " << bytes.size();
    return out.str();
}

std::string readWhole(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

struct Design {
    std::string name;
    StitchSequence sequence;
};

// A large random walk whose steps reach `maxStep` units, with a trim and a stop now and then.
StitchSequence walk(std::int64_t stitches, int colors, std::int32_t maxStep, std::uint32_t seed)
{
    StitchSequence s = largeSequence(stitches, colors, maxStep);
    std::uint32_t state = seed;
    for (auto& block : s.blocks) {
        StitchBlock changed(block.colorIndex);
        for (const Stitch& record : block.stitches()) {
            state = state * 1664525u + 1013904223u;
            if ((state >> 8) % 211 == 0)
                changed.append(Stitch::trim);
            if ((state >> 8) % 977 == 1)
                changed.append(Stitch::stop);
            changed.append(record);
        }
        block = std::move(changed);
    }
    return s;
}

std::vector<Design> designs()
{
    std::vector<Design> all;
    for (auto& c : syntheticSequences())
        all.push_back({c.name, std::move(c.sequence)});
    all.push_back({"walk20k", largeSequence(20000, 12, 100)});
    all.push_back({"walkLongSteps", walk(6000, 5, 700, 7)});
    all.push_back({"walkTrimsAndStops", walk(9000, 9, 60, 11)});
    all.push_back({"walkFarOut", [] {
                       StitchSequence s = largeSequence(3000, 3, 120);
                       for (auto& block : s.blocks) {
                           StitchBlock moved(block.colorIndex);
                           for (const Stitch& r : block.stitches())
                               moved.append(Stitch(r.kind, Point(r.point.x * 7 + 3, r.point.y * 5 - 11)));
                           block = std::move(moved);
                       }
                       return s;
                   }()});
    // One run longer than a 16-bit count, over the PCS record limit.
    all.push_back({"longRun70k", [] {
                       StitchSequence s;
                       s.colors = {namedColor(250, 250, 245, "Snow")};
                       StitchBlock b(0);
                       appendRun(b, -900, -900, 1, 0, 1800);
                       for (int row = 0; row < 38; ++row)
                           appendRun(b, row % 2 ? 900 : -900, -900 + 45 * row, row % 2 ? -1 : 1, 1 - row % 2, 1800);
                       s.blocks.push_back(std::move(b));
                       return s;
                   }()});
    // Long stitches from a far jump and from the previous block: their pieces reach past the
    // other stitches, so the sewn extent in a header grows with them.
    all.push_back({"longStitchPieces", [] {
                       StitchSequence s;
                       s.colors = {namedColor(20, 90, 160, "Blue"), namedColor(200, 40, 40, "Red")};
                       StitchBlock first(0);
                       first.append(Stitch::jumpTo(Point(1500, -1200)));
                       first.append(Stitch::stitchTo(Point(0, 0)));
                       appendRun(first, 0, 0, 1, 1, 40);
                       s.blocks.push_back(std::move(first));
                       StitchBlock second(1);
                       second.append(Stitch::stitchTo(Point(-900, 2100)));
                       appendRun(second, -900, 2100, -1, 0, 30);
                       second.append(Stitch::jumpTo(Point(-3300, -2500)));
                       second.append(Stitch::stitchTo(Point(-3280, -2510)));
                       s.blocks.push_back(std::move(second));
                       return s;
                   }()});
    const auto goldens = std::filesystem::path(QM_TEST_DATA_DIR) / "generation" / "golden";
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(goldens))
        if (entry.path().string().ends_with(".stitches.json"))
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const auto& path : files)
        all.push_back({"golden_" + path.filename().string(), StitchSequence::fromJsonText(readWhole(path))});
    return all;
}

struct Variant {
    std::string name;
    WriteOptions options;
};

std::vector<Variant> variants()
{
    // JEF stamps the current time unless given a date.
    WriteOptions plain;
    plain.jefDate = "20240102030405";
    std::vector<Variant> all{{"default", plain}};
    WriteOptions truncating = plain;
    truncating.truncateToStitchLimit = true;
    truncating.trimsBecomeJumps = true;
    all.push_back({"truncatingTrimsAsJumps", truncating});
    WriteOptions pes1 = plain;
    pes1.pesVersion = 1;
    pes1.dstExtendedHeader = true;
    pes1.jefTrimsAsZeroJumps = true;
    all.push_back({"pes1ExtendedDstJefTrims", pes1});
    return all;
}

// One line per design, format and variant: "<design> <format> <variant> <digest or error>".
std::map<std::string, std::string> computeDigests()
{
    std::map<std::string, std::string> lines;
    const auto registry = CodecRegistry::standard();
    for (const auto& design : designs())
        for (const auto& format : registry.writableFormats())
            for (const auto& variant : variants()) {
                const std::string key = design.name + " " + format.id + " " + variant.name;
                try {
                    lines[key] = hexDigest(registry.codecForFormatID(format.id)->write(design.sequence, variant.options).data);
                } catch (const CodecError& error) {
                    lines[key] = std::string("error ") + error.caseText();
                }
            }
    // A named PES with metadata, written through the codec's own entry point.
    for (const auto& design : designs()) {
        PESMetadata metadata;
        metadata.author = "Ann";
        metadata.comments = "Two words";
        try {
            lines[design.name + " pes named"] =
                hexDigest(PESCodec().write(design.sequence, WriteOptions::defaults(), "Rose garden", metadata).data);
        } catch (const CodecError& error) {
            lines[design.name + " pes named"] = std::string("error ") + error.caseText();
        }
    }
    return lines;
}

std::map<std::string, std::string> storedDigests()
{
    std::map<std::string, std::string> lines;
    std::istringstream in(readWhole(digestFile));
    std::string line;
    while (std::getline(in, line)) {
        const auto tab = line.find('\t');
        if (tab != std::string::npos)
            lines[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return lines;
}

} // namespace

TEST(WriterByteIdentity, EveryWriterWritesTheStoredBytes)
{
    const auto computed = computeDigests();
    if (std::getenv("QM_WRITE_WRITER_DIGESTS")) {
        std::filesystem::create_directories(digestFile.parent_path());
        std::ofstream out(digestFile, std::ios::binary);
        for (const auto& [key, value] : computed)
            out << key << '\t' << value << '\n';
        GTEST_SKIP() << "wrote " << digestFile;
    }
    const auto stored = storedDigests();
    ASSERT_FALSE(stored.empty()) << "no digest table at " << digestFile;
    EXPECT_EQ(stored.size(), computed.size());
    for (const auto& [key, value] : computed) {
        const auto found = stored.find(key);
        if (found == stored.end())
            ADD_FAILURE() << "no stored digest for " << key;
        else
            EXPECT_EQ(value, found->second) << key;
    }
}
