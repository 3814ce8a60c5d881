/*
 * Runs the hoop check and the batch converter on small designs built in memory, using the standard
 * codec registry plus a JSON codec that can store colours. DST and EXP inputs are written by the
 * real codecs, so a conversion here passes through detection, decoding, placeholder colours where
 * the target needs them, encoding and the loss report. convertAll collects failures as outcomes
 * while convert throws them, and convertError turns the thrown kind into a value to compare.
 * Expected messages are exact, so a change in wording breaks these tests.
 */
#include <gtest/gtest.h>

#include "Engine/Formats/BatchConverter.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/EXPCodec.h"
#include "tests/Engine/Formats/SyntheticSequences.h"

using namespace qm;
using namespace qm::testing;
using Kind = CompatibilityReport::LossKind;

namespace {

// A writable format that keeps its colour table: the sequence as JSON text.
class ColourTableCodec final : public CodecBase<ColourTableCodec> {
public:
    using FormatCodec::write;
    // The first extension equals the id; the second lets a test ask for the target "json" and
    // still reach this codec.
    static const MachineFormat& staticFormat()
    {
        static const MachineFormat f("qmj", "Test JSON", "Test", {"qmj", "json"}, MachineFormat::Kind::stitch);
        return f;
    }
    static const FormatCapabilities& staticCapabilities()
    {
        // storesColorTable is the flag the placeholder test depends on: it makes this target
        // receive made-up colours, which DST does not.
        static const FormatCapabilities c = [] {
            FormatCapabilities caps;
            caps.read = caps.write = caps.storesColorTable = caps.supportsTrim = caps.supportsStop = true;
            return caps;
        }();
        return c;
    }
    // Looks at the first byte alone, so JSON text with leading white space is not recognised by
    // its content.
    bool sniff(ByteView data) const override { return !data.empty() && data[0] == '{'; }
    StitchSequence read(ByteView data) const override
    {
        try {
            return StitchSequence::fromJson(parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size())));
        } catch (const JsonDecodeError&) {
            throw CodecError::corrupt("bad json");
        }
    }
    WriteResult write(const StitchSequence& s, const WriteOptions&) const override
    {
        std::string text = dumpJson(s.toJson());
        WriteResult r;
        r.data = Bytes(text.begin(), text.end());
        r.report = CompatibilityReport(staticFormat());
        return r;
    }
};

// Builds a new registry on each call and adds the test codec to that local object, so tests do not
// share a registry.
CodecRegistry testRegistry()
{
    CodecRegistry r = CodecRegistry::standard();
    r.registerCodec<ColourTableCodec>();
    return r;
}

// Block i uses colour index i while the palette stays empty, as after reading a file without a
// colour table. Each block holds two stitches, at (10i, 0) and (10i + 5, 5).
StitchSequence blocksWithoutColours(int count)
{
    StitchSequence s;
    for (int i = 0; i < count; ++i)
        s.blocks.push_back(makeBlock(i, {S(i * 10, 0), S(i * 10 + 5, 5)}));
    return s;
}

Bytes expFile(int blocks)
{
    return EXPCodec().write(blocksWithoutColours(blocks)).data;
}

// Runs a conversion that has to fail and hands back its error. If convert succeeds, ADD_FAILURE
// marks the test as failed without stopping it, and the error returned after that is filler for
// the return type. An exception of another type is not caught here.
BatchConverter::Error convertError(const BatchConverter& converter, const Bytes& data, const std::string& name,
                                   const std::string& target)
{
    try {
        converter.convert(data, name, target);
    } catch (const BatchConverter::Error& e) {
        return e;
    }
    ADD_FAILURE() << "convert did not fail";
    return BatchConverter::Error::unrecognizedInput("");
}

// Makes a design whose sewn area is width × height in tenths of a millimetre, so 1000 units are
// 100.0 mm. The leading jump to (-5000, -5000) lies far outside: a check that included jumps would
// report a much larger design.
StitchSequence sized(std::int32_t width, std::int32_t height)
{
    StitchSequence s;
    s.blocks.push_back(makeBlock(0, {J(-5000, -5000), S(0, 0), S(width, height)}));
    return s;
}

} // namespace

// The hoop limits are inclusive: a design exactly as large as the hoop fits.
TEST(HoopCheck, FitsAndOvershoots)
{
    Hoop hoop("Medium", 100, 100);
    auto exact = HoopCheck::check(sized(1000, 1000), hoop);
    EXPECT_TRUE(exact.fits);
    EXPECT_EQ(exact.message(), "Fits Medium (100.0 × 100.0 mm in 100 × 100 mm)");

    auto wide = HoopCheck::check(sized(1010, 800), hoop);
    EXPECT_FALSE(wide.fits);
    // 1010 units are 101.0 mm, 1.0 mm over the width. The height of 80.0 mm is 20 mm under the
    // limit, and its overshoot is 0.0 rather than negative.
    EXPECT_EQ(wide.designSizeMM, (FSize{101.0, 80.0}));
    EXPECT_EQ(wide.overshootMM.height, 0.0);
    EXPECT_NEAR(wide.overshootMM.width, 1.0, 1e-9);
    EXPECT_EQ(wide.message(), "Design (101.0 × 80.0 mm) exceeds Medium (100 × 100 mm) by 1.0 × 0.0 mm");

    // Hoop sizes lose their fraction in the message: 110.9 shows as 110, where rounding would give
    // 111.
    auto odd = HoopCheck::check(sized(100, 100), Hoop("Large", 126.5, 110.9));
    EXPECT_EQ(odd.message(), "Fits Large (10.0 × 10.0 mm in 126 × 110 mm)");

    // Without a stitch there is no sewn area, however far the jumps go, so both designs measure 0
    // × 0 and fit even a 1 × 1 mm hoop.
    StitchSequence jumpsOnly;
    jumpsOnly.blocks.push_back(makeBlock(0, {J(0, 0), J(99999, 99999)}));
    for (const auto& s : {jumpsOnly, StitchSequence{}}) {
        auto c = HoopCheck::evaluate(s, Hoop("Tiny", 1, 1));
        EXPECT_TRUE(c.fits);
        EXPECT_EQ(c.designSizeMM, (FSize{0, 0}));
    }
    EXPECT_EQ(std::hash<HoopCheck>{}(exact), std::hash<HoopCheck>{}(HoopCheck::check(sized(1000, 1000), hoop)));
}

// Outcomes come item by item and, within an item, in the order of the targets: 2 items × 2 targets
// give 4. The inputs hold DST bytes although no name says so, which means content decides how they
// are read.
TEST(BatchConverter, OutputNamesAndOrder)
{
    BatchConverter converter(testRegistry());
    Bytes dst = DSTCodec().write(blocksWithoutColours(1)).data;
    auto result = converter.convertAll({{"rose.pes", dst}, {"my.design", dst}}, {"dst", "json"});
    ASSERT_EQ(result.outcomes.size(), 4u);
    // The last extension is replaced by the target text as given, even if it belongs to no known
    // format: my.design becomes my.dst.
    const std::pair<const char*, const char*> expected[] = {
        {"rose.pes", "rose.dst"}, {"rose.pes", "rose.json"}, {"my.design", "my.dst"}, {"my.design", "my.json"}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(result.outcomes[i].item.name, expected[i].first);
        EXPECT_EQ(result.outcomes[i].outputName, expected[i].second);
        EXPECT_FALSE(result.outcomes[i].error) << i;
        EXPECT_TRUE(result.outcomes[i].data && result.outcomes[i].report);
        EXPECT_FALSE(result.outcomes[i].hoop);
    }
    // At most one extension is removed, so my.design.pes keeps its .design, and a name without a
    // dot gets the new extension appended.
    auto named = converter.convertAll({{"my.design.pes", dst}, {"plain", dst}}, {"qmj"});
    EXPECT_EQ(named.outcomes[0].outputName, "my.design.qmj");
    EXPECT_EQ(named.outcomes[1].outputName, "plain.qmj");
}

// A bad target does not stop the batch. Each item gets its own failed outcome, which still carries
// an output name but no data.
TEST(BatchConverter, UnknownTargetFailsForEveryItem)
{
    BatchConverter converter(testRegistry());
    Bytes dst = DSTCodec().write(blocksWithoutColours(1)).data;
    auto result = converter.convertAll({{"a.dst", dst}, {"b.dst", dst}}, {"xyz"});
    ASSERT_EQ(result.outcomes.size(), 2u);
    for (const auto& outcome : result.outcomes) {
        EXPECT_EQ(outcome.outputName, outcome.item.name.substr(0, 1) + ".xyz");
        EXPECT_EQ(outcome.error, BatchConverter::Error::targetNotWritable("xyz"));
        EXPECT_FALSE(outcome.data);
    }
    EXPECT_EQ(result.summary.itemsFailed, 2);
    // Runs if the registry knows "shv": a format that is found but cannot be written gives the
    // same error as an unknown one.
    if (testRegistry().codecForFormatID("shv")) {
        EXPECT_EQ(convertError(converter, dst, "a.dst", "shv"), BatchConverter::Error::targetNotWritable("shv"));
    }
}

TEST(BatchConverter, Failures)
{
    BatchConverter converter(testRegistry());
    EXPECT_EQ(convertError(converter, Bytes{1, 2, 3}, "notes.foo", "dst"),
              BatchConverter::Error::unrecognizedInput("notes.foo"));
    // Ten bytes are too few to show a DST file by content, so the extension picks the codec, whose
    // read then fails for want of 512 bytes.
    auto truncated = convertError(converter, Bytes(10, 'x'), "rose.dst", "DST");
    EXPECT_EQ(truncated, BatchConverter::Error::decodeFailed("rose.dst", "truncated(needed: 512, have: 10)"));
    EXPECT_EQ(truncated.caseText(), "decodeFailed(\"rose.dst\", \"truncated(needed: 512, have: 10)\")");

    // 1001 blocks have 1000 colour changes between them, one over the limit of 999. The reported
    // number is that of the changes, not of the blocks.
    StitchSequence many;
    for (int i = 0; i < 1001; ++i)
        many.blocks.push_back(makeBlock(i, {S(0, i % 2)}));
    std::string json = dumpJson(many.toJson());
    auto encode = convertError(converter, Bytes(json.begin(), json.end()), "many.qmj", "dst");
    EXPECT_EQ(encode.kind(), BatchConverter::Error::Case::encodeFailed);
    EXPECT_EQ(encode.reason(), "limitExceeded(maxColors, limit: 999, actual: 1000)");
    EXPECT_EQ(BatchConverter::Error::targetNotWritable("x\"y").caseText(), "targetNotWritable(\"x\\\"y\")");
}

// Content wins over the name. EXP bytes are found through the extension, whatever its letter case,
// and without an extension the result is null.
TEST(BatchConverter, DetectsByContentThenByExtension)
{
    BatchConverter converter(testRegistry());
    Bytes dst = DSTCodec().write(blocksWithoutColours(1)).data;
    EXPECT_EQ(converter.detect(dst, "misnamed.exp")->format().id, "dst");
    EXPECT_EQ(converter.detect(expFile(2), "file.EXP")->format().id, "exp");
    EXPECT_EQ(converter.detect(expFile(2), "file"), nullptr);
}

TEST(BatchConverter, PlaceholderColoursOnlyForTargetsWithAColourTable)
{
    BatchConverter converter(testRegistry());
    auto toTable = converter.convert(expFile(3), "three.exp", "qmj");
    ASSERT_EQ(toTable.sequence.colors.size(), 3u);
    const char* hexes[] = {"#1E3A8A", "#DC2626", "#16A34A"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(toTable.sequence.colors[static_cast<std::size_t>(i)].rgb.hex(), hexes[i]);
        EXPECT_EQ(toTable.sequence.colors[static_cast<std::size_t>(i)].name, "Color " + std::to_string(i + 1));
        EXPECT_EQ(toTable.sequence.colors[static_cast<std::size_t>(i)].thread, std::nullopt);
    }
    // The substitution is reported as the last loss, with the number of colours added.
    EXPECT_EQ(toTable.report.losses.back(), (CompatibilityReport::Loss{Kind::defaultColorsAssigned, 3, std::nullopt}));
    EXPECT_EQ(toTable.sourceFormat.id, "exp");
    // The colours have to be in the written bytes too, not just in the returned sequence.
    EXPECT_EQ(ColourTableCodec().read(toTable.data).colors, toTable.sequence.colors);

    auto toDST = converter.convert(expFile(3), "three.exp", "dst");
    EXPECT_TRUE(toDST.sequence.colors.empty());
    EXPECT_FALSE(toDST.report.loss(Kind::defaultColorsAssigned));

    // The 16 placeholder colours repeat: block 17 has index 16, and 16 mod 16 = 0 gives the first
    // one again, while the names count on to Color 17.
    auto seventeen = converter.convert(expFile(17), "many.exp", "qmj");
    ASSERT_EQ(seventeen.sequence.colors.size(), 17u);
    EXPECT_EQ(seventeen.sequence.colors[16].rgb, BatchConverter::placeholderColors()[0]);
    EXPECT_EQ(seventeen.sequence.colors[16].name, "Color 17");
    EXPECT_EQ(BatchConverter::placeholderColors().size(), 16u);
}

TEST(BatchConverter, SummaryCountsConversionsAndLists)
{
    BatchConverter converter(testRegistry());
    // 200.0 mm breaks the 100 mm hoop. This is also the one design with a colour, so
    // colorTableNotStored is counted for it alone.
    StitchSequence big = sized(2000, 100);
    big.colors = {namedColor(1, 2, 3)};
    std::string bigJson = dumpJson(big.toJson());
    std::string smallJson = dumpJson(sized(100, 100).toJson());
    std::vector<BatchConverter::Item> items = {
        {"big.qmj", Bytes(bigJson.begin(), bigJson.end())},
        {"small.qmj", Bytes(smallJson.begin(), smallJson.end())},
        {"broken.dst", Bytes(20, 'x')},
    };
    auto result = converter.convertAll(items, {"dst"}, Hoop("Medium", 100, 100));
    ASSERT_EQ(result.outcomes.size(), 3u);
    // The optional hoop result is set for converted items. The unreadable one has none and is not
    // counted as a violation.
    EXPECT_FALSE(result.outcomes[0].hoop->fits);
    EXPECT_TRUE(result.outcomes[1].hoop->fits);
    EXPECT_FALSE(result.outcomes[2].hoop);
    const auto& summary = result.summary;
    EXPECT_EQ(summary.itemsSucceeded, 2);
    EXPECT_EQ(summary.itemsFailed, 1);
    EXPECT_EQ(summary.hoopViolations, 1);
    // lossCounts holds the number of files with a kind of loss, not how often it occurred within
    // them.
    EXPECT_EQ(summary.lossCounts.at(Kind::colorTableNotStored), 1);
    EXPECT_EQ(summary.lossCounts.at(Kind::jumpsImplyTrim), 2); // the long jump to the start
    EXPECT_EQ(summary.text(),
              "2 of 3 conversions succeeded. 1 exceed the selected hoop.\n"
              "\u2022 1 file: Thread colors are not saved in this format; the machine will show its own defaults\n"
              "\u2022 2 files: 1 long jump will make the machine trim (3+ consecutive jumps)\n"
              "\u2022 2 files: 1 stitch longer than the format allows were split\n"
              "\u2717 broken.dst: decodeFailed(\"broken.dst\", \"truncated(needed: 512, have: 20)\")");

    // The total is succeeded plus failed, here 3 + 0. With no losses, failures or hoop violations
    // the text is a single line.
    BatchConverter::Summary clean;
    clean.itemsSucceeded = 3;
    EXPECT_EQ(clean.text(), "3 of 3 conversions succeeded.");
}
