/*
 * Checks how design files become a sequence, a scene and a summary, and which error comes out when
 * they can't. Small sequences are written with the real codecs or as native documents, then loaded
 * back from bytes or from a path. The extension is tried in any letter case and the content
 * decides when nothing claims it. Failures fall into two groups: thumbnail errors, which a helper
 * catches and returns for comparison, and errors of the document or the file system, which pass
 * through unchanged.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Formats/Codecs/DSTCodec.h"
#include "Engine/Formats/Codecs/JEFCodec.h"
#include "Render/Loader/DesignFileLoader.h"
#include "Render/Thumbnails/ThumbnailError.h"
#include "tests/Engine/Document/PackageTestSupport.h"
#include "tests/Render/RenderTestSupport.h"

namespace qm {
namespace {

using test::bytesOf;

Bytes dstBytes(const StitchSequence& s)
{
    return DSTCodec().write(s).data;
}

// Two colours in two blocks. The stitches span x from -100 to 250 and y from 0 to 80 in tenths of
// a millimetre, which the summary test expects back as 35 by 8 mm.
StitchSequence sampleSequence()
{
    StitchSequence s;
    s.colors = {{RGB(10, 20, 30)}, {RGB(200, 0, 0)}};
    StitchBlock a(0);
    a.append(Stitch::stitchTo({-100, 0}));
    a.append(Stitch::stitchTo({250, 80}));
    s.blocks.push_back(a);
    StitchBlock b(1);
    b.append(Stitch::stitchTo({0, 40}));
    s.blocks.push_back(b);
    return s;
}

// Runs the call and hands back the error it throws, so that tests can compare it. Exceptions of
// other types are not caught and fail the test by themselves.
template <class F>
ThumbnailError thumbnailErrorOf(F&& f)
{
    try {
        f();
    } catch (const ThumbnailError& e) {
        return e;
    }
    ADD_FAILURE() << "no ThumbnailError";
    // Reached when nothing was thrown. The failure is already recorded, and this value serves only
    // to give the caller something to compare.
    return ThumbnailError::encodeFailed();
}

TEST(DesignFileLoader, NativeFormatAndExtensions)
{
    const auto& f = DesignFileLoader::nativeFormat();
    EXPECT_EQ(f.id, "qmdesign");
    EXPECT_EQ(f.name, "Quillmarsh Design");
    EXPECT_EQ(f.vendor, "Quillmarsh");
    EXPECT_EQ(f.extensions, std::vector<std::string>{"qmdesign"});
    EXPECT_EQ(f.kind, MachineFormat::Kind::object);
    const auto list = DesignFileLoader::supportedExtensions(CodecRegistry::standard());
    // The list must be sorted and name the native extension once, even though that format is added
    // beside the codecs of the registry.
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
    EXPECT_EQ(std::count(list.begin(), list.end(), "qmdesign"), 1);
    EXPECT_NE(std::find(list.begin(), list.end(), "dst"), list.end());
}

TEST(DesignFileLoader, MachineFileSummaryAndScene)
{
    const auto registry = CodecRegistry::standard();
    const Bytes data = dstBytes(sampleSequence());
    // The upper-case extension must find the codec just as a lower-case one does.
    auto loaded = DesignFileLoader::load(data, "Rose.DST", std::nullopt, registry);
    EXPECT_EQ(loaded.format.id, "dst");
    EXPECT_EQ(loaded.summary.formatID, "dst");
    EXPECT_EQ(loaded.summary.formatName, loaded.format.name);
    EXPECT_EQ(loaded.summary.stitchCount, loaded.sequence.totalStitchCount());
    EXPECT_EQ(loaded.summary.colorCount, loaded.sequence.usedColorCount());
    EXPECT_NEAR(loaded.summary.widthMM, 35.0, 1e-9);
    EXPECT_NEAR(loaded.summary.heightMM, 8.0, 1e-9);
    // A machine file of this kind carries stitches but no tags, name or objects, so these stay
    // empty while the scene still has segments.
    EXPECT_TRUE(loaded.embeddedTags.empty());
    EXPECT_FALSE(loaded.name);
    EXPECT_FALSE(loaded.scene.segments().empty());
    EXPECT_TRUE(loaded.scene.objectRanges().empty());

    // Extension nobody claims: read by content.
    auto sniffed = DesignFileLoader::load(data, "Rose.bin", std::nullopt, registry);
    EXPECT_EQ(sniffed.format.id, "dst");
}

// A machine file cut inside its stitch data loads what it holds, with the reader's warning;
// a whole file loads without one.
TEST(DesignFileLoader, FileCutShortLoadsWithTheReadersWarning)
{
    const auto registry = CodecRegistry::standard();
    const Bytes whole = JEFCodec().write(sampleSequence()).data;
    // Dropping the last three bytes ends the file inside its stitch data, with the header and the
    // earlier stitches intact.
    const Bytes cut(whole.begin(), whole.end() - 3);
    // The data is held by reference, so both byte arrays must outlive the table of cases.
    struct Case {
        const char* what;
        const Bytes& data;
        std::vector<ReadWarning> warnings;
    };
    const Case cases[] = {
        {"whole", whole, {}},
        {"cut", cut, {ReadWarning::stitchDataCutShort}},
    };
    for (const Case& c : cases) {
        const auto loaded = DesignFileLoader::load(c.data, "Rose.jef", std::nullopt, registry);
        EXPECT_EQ(loaded.warnings, c.warnings) << c.what;
        EXPECT_GT(loaded.summary.stitchCount, 0) << c.what;
        // The list starts with an unrelated warning to show that decoding replaces its contents.
        // If it appended, the whole file would seem to have a warning.
        std::vector<ReadWarning> decoded{ReadWarning::threadTableSkipped};
        DesignFileLoader::decodeMachineFile(c.data, "Rose.jef", registry, true, &decoded);
        EXPECT_EQ(decoded, c.warnings) << c.what;
    }
    EXPECT_TRUE(DesignFileLoader::load(dstBytes(sampleSequence()), "Rose.dst", std::nullopt, registry).warnings.empty());
}

TEST(DesignFileLoader, SummaryOfEmptyAndJumpOnlySequences)
{
    StitchSequence jumps;
    // The jumps reach 10 mm along both axes, yet the size must be zero: movement without a stitch
    // doesn't count towards the extent.
    jumps.blocks.emplace_back(0, std::vector<Stitch>{Stitch::jumpTo({0, 0}), Stitch::jumpTo({100, 100})});
    for (const auto& s : {StitchSequence{}, jumps}) {
        auto summary = DesignFileLoader::summary(s, DesignFileLoader::nativeFormat());
        EXPECT_EQ(summary.widthMM, 0);
        EXPECT_EQ(summary.heightMM, 0);
    }
}

TEST(DesignFileLoader, UnsupportedAndSymbolExport)
{
    const auto registry = CodecRegistry::standard();
    const Bytes text = bytesOf("hello, this is plain text and nothing else\n");
    // With no extension the error carries the file name as given. With an unknown one it carries
    // the extension in lower case, without the name.
    EXPECT_EQ(thumbnailErrorOf([&] { DesignFileLoader::load(text, "README", std::nullopt, registry); }),
              ThumbnailError::unsupportedFormat("README"));
    EXPECT_EQ(thumbnailErrorOf([&] { DesignFileLoader::load(text, "Rose.XYZ", std::nullopt, registry); }),
              ThumbnailError::unsupportedFormat("xyz"));
    // The extension exp is shared with a symbol export that has nothing to do with embroidery, so
    // content that isn't stitches gets its own message. Three bytes are enough to reach that
    // answer.
    for (const Bytes& data : {bytesOf("abc"), text}) {
        EXPECT_EQ(thumbnailErrorOf([&] { DesignFileLoader::load(data, "sym.exp", std::nullopt, registry); }),
                  ThumbnailError::unsupportedFormat("exp (symbol export, not embroidery)"));
    }
    // A codec that fails: decodeFailed with the codec's case text.
    const Bytes shortDst(10, 0x20);
    auto error = thumbnailErrorOf([&] { DesignFileLoader::load(shortDst, "broken.dst", std::nullopt, registry); });
    EXPECT_EQ(error.kind(), ThumbnailError::Case::decodeFailed);
    EXPECT_FALSE(error.text().empty());
}

TEST(DesignFileLoader, NativeDocuments)
{
    const auto registry = CodecRegistry::standard();
    test::ScratchFolder folder;
    {
        test::GenerationScope generation(test::fakeStitches);
        QMDesignDocument document(test::smallDesign());
        document.meta.tags = std::vector<std::string>{"rose", "spring"};
        document.write(folder / "Design.QMDESIGN");
    }
    // The path overload also has to accept the native extension in capitals.
    auto loaded = DesignFileLoader::load(folder / "Design.QMDESIGN", registry);
    EXPECT_EQ(loaded.format, DesignFileLoader::nativeFormat());
    EXPECT_EQ(loaded.embeddedTags, (std::vector<std::string>{"rose", "spring"}));
    EXPECT_EQ(loaded.name, "Small");
    EXPECT_EQ(loaded.summary.formatID, "qmdesign");
    EXPECT_EQ(loaded.sequence, *test::fakeStitches(test::smallDesign()));

    // The same bytes without a path are read in memory.
    const Bytes bytes = PackageReader::readFile(folder / "Design.QMDESIGN");
    auto fromBytes = DesignFileLoader::load(bytes, "x.qmdesign", std::nullopt, registry);
    EXPECT_EQ(fromBytes.sequence, loaded.sequence);

    {
        // With a generator that yields nothing, the document is written without stitches. Loading
        // must then report that and not return an empty design.
        test::GenerationScope generation(test::noStitches);
        QMDesignDocument(test::smallDesign()).write(folder / "nocache.qmdesign");
    }
    EXPECT_EQ(thumbnailErrorOf([&] { DesignFileLoader::load(folder / "nocache.qmdesign", registry); }),
              ThumbnailError::unsupportedFormat("qmdesign without stitch cache"));
    // Bytes that are no package raise the document's own error, and a missing file raises the file
    // system's. Neither is wrapped as a thumbnail error, so callers have to handle these types
    // too.
    EXPECT_THROW(DesignFileLoader::load(bytesOf("not a zip"), "x.qmdesign", std::nullopt, registry), QMDesignDocument::Error);
    EXPECT_THROW(DesignFileLoader::load(folder / "missing.dst", registry), std::filesystem::filesystem_error);
}

TEST(DesignFileLoader, EverySampleMachineFileLoads)
{
    const auto registry = CodecRegistry::standard();
    // The project's own designs, and the real files of other programs where they are present.
    int count = 0;
    for (const auto& path : test::designFiles()) {
        auto loaded = DesignFileLoader::load(path, registry);
        EXPECT_GT(loaded.summary.stitchCount, 0) << path;
        EXPECT_FALSE(loaded.scene.segments().empty()) << path;
        ++count;
    }
    // Guards against a folder that isn't found: with no files the loop would run zero times and
    // the test would pass without checking a thing.
    EXPECT_GE(count, 7);
}

} // namespace
} // namespace qm
