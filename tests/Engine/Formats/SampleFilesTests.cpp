#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/CodecTestSupport.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;

namespace {

#define REQUIRE_SAMPLE(name) QM_SKIP_WITHOUT(samplePath(name))

} // namespace

void expectNear(const Bounds& a, const Bounds& b, int tolerance)
{
    EXPECT_NEAR(a.minX, b.minX, tolerance);
    EXPECT_NEAR(a.minY, b.minY, tolerance);
    EXPECT_NEAR(a.maxX, b.maxX, tolerance);
    EXPECT_NEAR(a.maxY, b.maxY, tolerance);
}

// The extents a DST header states, as model bounds (y down).
Bounds headerBounds(const std::map<std::string, std::string>& header)
{
    return Bounds(-std::stoi(header.at("-X")), -std::stoi(header.at("+Y")), std::stoi(header.at("+X")),
                  std::stoi(header.at("-Y")));
}

// The word "Embroidermodder" in one colour: about 222.5 × 51.4 mm and 3,400 stitches.
TEST(SampleFiles, EmbroidermodderReadsAsTheSameDesignInDSTAndEXP)
{
    REQUIRE_SAMPLE("Embroidermodder.DST");
    REQUIRE_SAMPLE("Embroidermodder.EXP");
    const auto registry = CodecRegistry::standard();

    Bytes dstData = readSample("Embroidermodder.DST");
    ASSERT_EQ(registry.sniff(dstData), registry.codecForFormatID("dst"));
    auto dst = DSTCodec().read(dstData);
    Bounds dstBounds = dst.sewnBounds();
    EXPECT_NEAR(dstBounds.widthMM(), 222.5, 0.2);
    EXPECT_NEAR(dstBounds.heightMM(), 51.4, 0.2);
    expectNear(dstBounds, headerBounds(DSTCodec::parseHeader(ByteView(dstData).first(512))), 1);
    EXPECT_NEAR(dst.totalStitchCount(), 3400, 30);
    EXPECT_EQ(dst.blocks.size(), 1u);

    Bytes expData = readSample("Embroidermodder.EXP");
    EXPECT_TRUE(EXPCodec::looksLikeStitchData(expData));
    EXPECT_EQ(registry.sniff(expData), nullptr);
    auto exp = registry.codecForFileNamed("Embroidermodder.EXP")->read(expData);
    expectNear(exp.sewnBounds(), dstBounds, 2);
    EXPECT_NEAR(exp.totalStitchCount(), dst.totalStitchCount(), 5);
    EXPECT_EQ(exp.blocks.size(), 1u);
    EXPECT_TRUE(exp.colors.empty());
}

// A shamrock in one colour: about 50 mm square and 1,470 stitches.
TEST(SampleFiles, ShamrockDST)
{
    REQUIRE_SAMPLE("shamrockin.dst");
    Bytes data = readSample("shamrockin.dst");
    EXPECT_TRUE(DSTCodec().sniff(data));
    auto s = DSTCodec().read(data);
    Bounds b = s.sewnBounds();
    EXPECT_NEAR(b.widthMM(), 50, 1.5);
    EXPECT_NEAR(b.heightMM(), 50, 1.5);
    expectNear(b, headerBounds(DSTCodec::parseHeader(ByteView(data).first(512))), 1);
    EXPECT_NEAR(s.totalStitchCount(), 1470, 15);
    EXPECT_EQ(s.blocks.size(), 1u);
}

// What our writers make of a real design reads back with the same stitches.
TEST(SampleFiles, RealDesignRoundTripsThroughDSTAndEXP)
{
    REQUIRE_SAMPLE("Embroidermodder.DST");
    auto original = DSTCodec().read(readSample("Embroidermodder.DST"));
    auto dst = DSTCodec().read(DSTCodec().write(original).data);
    EXPECT_EQ(stitchPoints(dst), stitchPoints(original));
    auto exp = EXPCodec().read(EXPCodec().write(original).data);
    EXPECT_EQ(stitchPoints(exp), stitchPoints(original));
}

// Every real file of the design reads as the DST does: the same extents within a stitch or
// two of rounding and the same penetrations give or take the records a format adds. The PES
// file holds the design turned a quarter turn, so its width and height swap.
TEST(SampleFiles, EveryFormatReadsAsTheDSTDesign)
{
    REQUIRE_SAMPLE("Embroidermodder.DST");
    const auto registry = CodecRegistry::standard();
    const StitchSequence dst = DSTCodec().read(readSample("Embroidermodder.DST"));
    const Bounds reference = dst.sewnBounds();
    struct Case {
        std::string file;
        std::string id;
        bool sniffs;  // found by content, not only by extension
        bool turned;  // stored a quarter turn from the DST
        int boundsTolerance = 3;    // units
        int stitchTolerance = 10;   // penetrations
    };
    const std::vector<Case> cases = {
        {"Embroidermodder.CSD", "csd", true, false}, {"Embroidermodder.DSZ", "dsz", false, false},
        {"Embroidermodder.EXP", "exp", false, false}, {"Embroidermodder.HUS", "hus", true, false},
        // The PAT was digitised anew by the program that wrote it: tie stitches and a slightly
        // taller outline.
        {"Embroidermodder.PAT", "pat", true, false, 7, 40}, {"Embroidermodder.PEC", "pec", true, false},
        {"Embroidermodder.PES", "pes", true, true},   {"Embroidermodder.SHV", "shv", false, false},
        {"Embroidermodder.XXX", "xxx", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        if (!std::filesystem::exists(samplePath(c.file)))
            continue;
        const Bytes data = readSample(c.file);
        const auto codec = registry.codecForFileNamed(c.file);
        ASSERT_TRUE(codec);
        EXPECT_EQ(codec->format().id, c.id);
        if (c.sniffs) {
            EXPECT_EQ(registry.sniff(data), codec);
        }
        StitchSequence s;
        try {
            s = codec->read(data);
        } catch (const CodecError& error) {
            ADD_FAILURE() << "read failed: " << error.what();
            continue;
        }
        const Bounds b = s.sewnBounds();
        const double width = c.turned ? b.heightMM() : b.widthMM();
        const double height = c.turned ? b.widthMM() : b.heightMM();
        EXPECT_NEAR(width, reference.widthMM(), 0.1 * c.boundsTolerance);
        EXPECT_NEAR(height, reference.heightMM(), 0.1 * c.boundsTolerance);
        if (!c.turned)
            expectNear(b, reference, c.boundsTolerance);
        EXPECT_NEAR(double(s.totalStitchCount()), double(dst.totalStitchCount()), c.stitchTolerance);
        EXPECT_EQ(stitchPointsByBlock(s).size(), 1u);
        // One colour, as the gallery and the metadata count it: no block without a colour.
        EXPECT_EQ(s.blocks.size(), 1u);
    }
}
