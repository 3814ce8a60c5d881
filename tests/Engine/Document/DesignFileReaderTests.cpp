#include <gtest/gtest.h>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

std::optional<DesignFileReaderError> readError(const std::filesystem::path& file, const CodecRegistry& registry)
{
    try {
        DesignFileReader::design(file, registry);
    } catch (const DesignFileReaderError& error) {
        return error;
    }
    return std::nullopt;
}

Bytes dstBytes(const CodecRegistry& registry)
{
    return registry.codecForExtension("dst")->write(*fakeStitches(smallDesign())).data;
}

} // namespace

TEST(DesignFileReader, ChoosesByExtension)
{
    const CodecRegistry registry = CodecRegistry::standard();
    ScratchFolder folder;
    const Design design = smallDesign();
    QMDesignDocument(design).write(folder / "Design.QMDESIGN");
    EXPECT_EQ(DesignFileReader::design(folder / "Design.QMDESIGN", registry), design);

    writeBytes(folder / "flower.DST", dstBytes(registry));
    Design imported = DesignFileReader::design(folder / "flower.DST", registry);
    EXPECT_EQ(imported.name, "flower.DST");
    EXPECT_FALSE(imported.objects.empty());

    writeBytes(folder / "noextension", dstBytes(registry));
    writeBytes(folder / "x.abc", dstBytes(registry));
    auto none = readError(folder / "noextension", registry);
    ASSERT_TRUE(none);
    EXPECT_EQ(*none, DesignFileReaderError::unsupportedFormat(""));
    EXPECT_EQ(none->errorDescription(), "Quillmarsh can't read this file.");
    auto abc = readError(folder / "x.abc", registry);
    ASSERT_TRUE(abc);
    EXPECT_EQ(abc->errorDescription(), "Quillmarsh can't read .abc files.");
}

TEST(DesignFileReader, RefusesWhatASaveWouldLose)
{
    const CodecRegistry registry = CodecRegistry::standard();
    ScratchFolder folder;
    const Design design = smallDesign();

    Json json = parseJson(designJsonText(design));
    json["objects"].push_back(Json{{"kind", "laser"}, {"laser", Json::object()}});
    writeBytes(folder / "foreign.qmdesign", buildZip(packageEntries(design, dumpJsonPretty(json))));
    auto foreign = readError(folder / "foreign.qmdesign", registry);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->errorDescription(),
              "This document has content from a newer version of Quillmarsh and can't be edited here.");

    auto entries = packageEntries(design);
    entries[1].data = bytesOf(metaText(design, [](QMDesignMeta& meta) { meta.minReaderVersion = "0.9.0"; }));
    writeBytes(folder / "newer.qmdesign", buildZip(entries));
    auto newer = readError(folder / "newer.qmdesign", registry);
    ASSERT_TRUE(newer);
    EXPECT_EQ(*newer, DesignFileReaderError::newerVersion());
    EXPECT_EQ(newer->errorDescription(),
              "This document was made by a newer version of Quillmarsh and can't be edited here.");
}
