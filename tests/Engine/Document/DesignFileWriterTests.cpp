/*
 * Checks the bytes DesignFileWriter::data returns for a design, where the extension of the given
 * path picks the format. Native output is read back with PackageReader, machine output with the
 * codec from the registry. A native write can also take the document the design was opened from,
 * which supplies the parts a Design can't hold. A machine write needs stitches, and these come
 * from the function a GenerationScope installs.
 */
#include <gtest/gtest.h>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Document/DesignFileWriter.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

TEST(DesignFileWriter, NativeBytesLeaveNothingInTheTemporaryFolder)
{
    const CodecRegistry registry = CodecRegistry::standard();
    // Counts the packages lying directly in the temporary folder. The test compares the count
    // before and after, so packages that were already there don't matter.
    auto temporaries = [] {
        std::size_t count = 0;
        for (const auto& item : std::filesystem::directory_iterator(std::filesystem::temp_directory_path()))
            if (item.path().extension() == ".qmdesign")
                ++count;
        return count;
    };
    const std::size_t before = temporaries();
    const Design design = smallDesign();
    // The result is returned as bytes, so the path may name a folder that doesn't exist.
    auto output = DesignFileWriter::data(design, "/nowhere/out.qmdesign", registry);
    EXPECT_EQ(output.fileExtension, "qmdesign");
    EXPECT_EQ(PackageReader::read(ByteView(output.data)).design, design);

    Design withArtwork = design;
    ArtworkLayer layer;
    layer.id = testID(3);
    layer.assetPath = "assets/artwork/x.raster";
    layer.a = layer.d = 10;
    withArtwork.artwork.push_back(layer);
    // The layer names an asset, but no opened document is passed that could supply its bytes, so
    // the write must throw. The count below therefore covers a failed write as well as a
    // successful one.
    EXPECT_THROW(DesignFileWriter::data(withArtwork, "out.qmdesign", registry), RasterArtwork::Error);
    EXPECT_EQ(temporaries(), before);
}

// Writing back through the document the design was opened from keeps unknown keys, extra
// entries and artwork assets; a read-only source is refused.
TEST(DesignFileWriter, WritesBackThroughTheOpenedDocument)
{
    const CodecRegistry registry = CodecRegistry::standard();
    ScratchFolder folder;
    Design design = smallDesign();
    ArtworkLayer layer;
    layer.id = testID(3);
    layer.assetPath = "assets/artwork/x.raster";
    layer.a = layer.d = 10;
    layer.opacity = 1;
    design.artwork.push_back(layer);
    Json json = parseJson(designJsonText(design));
    // Goes into the stored text only. Design has no field for it, so it can come back only through
    // the opened document.
    json["futureTop"] = 1;
    auto entries = packageEntries(design, dumpJsonPretty(json));
    entries.push_back({"assets/artwork/x.raster", PackageWriter::placeholderThumbnailPNG()});
    entries.push_back({"extensions/keep.txt", bytesOf("keep")});
    writeBytes(folder / "in.qmdesign", buildZip(entries));

    DesignFile file = DesignFileReader::file(folder / "in.qmdesign", registry);
    ASSERT_TRUE(file.document);
    file.design.name = "With lettering";
    // The design carries the edited name while the document still holds the package as it was
    // read; the output must combine the two.
    auto output = DesignFileWriter::data(file.design, folder / "in.qmdesign", registry, &*file.document);
    QMDesignDocument written = PackageReader::read(ByteView(output.data));
    EXPECT_EQ(written.design, file.design);
    EXPECT_EQ(written.extraEntries.at("extensions/keep.txt"), bytesOf("keep"));
    EXPECT_EQ(written.extraEntries.at("assets/artwork/x.raster"), PackageWriter::placeholderThumbnailPNG());
    // Looks in the JSON text of the written package, since the decoded design would not show an
    // unknown key.
    EXPECT_EQ(parseJson(textOf(written.originalDesignJSON->bytes()))["futureTop"], 1);

    // A copy of the document that was just accepted, with only the flag changed, so the flag is
    // what causes the refusal.
    QMDesignDocument readOnly = *file.document;
    readOnly.isReadOnly = true;
    EXPECT_THROW(DesignFileWriter::data(file.design, "x.qmdesign", registry, &readOnly), QMDesignDocument::Error);
}

TEST(DesignFileWriter, MachineFormats)
{
    const CodecRegistry registry = CodecRegistry::standard();
    const Design design = smallDesign();
    {
        // The braces confine each scope object to its own check. Without stitches there is nothing
        // to encode, and the export must fail instead of giving an empty file.
        GenerationScope noGeneration(noStitches);
        EXPECT_THROW(DesignFileWriter::data(design, "out.pes", registry), DesignFileWriter::ExportError);
    }
    {
        GenerationScope generation(fakeStitches);
        auto output = DesignFileWriter::data(design, "out.PES", registry);
        EXPECT_EQ(output.fileExtension, "pes");
        EXPECT_EQ(registry.codecForExtension("pes")->read(output.data).totalStitchCount(), 6);
    }
    // Looks for a format that can be read but not written instead of naming one, so the test
    // doesn't depend on a particular codec. The pointer refers into the local formats list, which
    // has to stay alive until the extension is copied.
    const MachineFormat* readOnlyFormat = nullptr;
    const auto formats = registry.formats();
    for (const auto& format : formats) {
        auto codec = registry.codecForFormatID(format.id);
        if (codec->capabilities().read && !codec->capabilities().write) {
            readOnlyFormat = &format;
            break;
        }
    }
    ASSERT_NE(readOnlyFormat, nullptr);
    const std::string extension = readOnlyFormat->extensions.front();
    try {
        // A format without write support gives the same error as an unknown extension, and so does
        // a path with no extension at all.
        DesignFileWriter::data(design, "out." + extension, registry);
        ADD_FAILURE() << "no error";
    } catch (const DesignFileReaderError& error) {
        EXPECT_EQ(error, DesignFileReaderError::unsupportedFormat(extension));
    }
    EXPECT_THROW(DesignFileWriter::data(design, "out", registry), DesignFileReaderError);
}
