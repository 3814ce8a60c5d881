/*
 * Checks the bundled sample designs from the outside: the bytes are generated, written to a
 * temporary place and read back through the ordinary file reader. One test walks the whole set
 * once with the asset fonts, and a second repeats the generation without usable fonts. The last
 * one lets the library write into a folder itself and compares the folder's contents with the
 * paths it reports. No exact list of files is fixed here; the tests set lower bounds and name a
 * few files that must be present or absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <set>

#include "App/Library/SampleDesigns.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Formats/CodecRegistry.h"
#include "Engine/Lettering/LetteringLayout.h"
#include "Engine/Model/DesignObject.h"
#include "tests/App/Export/ExportTestSupport.h"

namespace qm {
namespace {

std::filesystem::path assetFonts()
{
    return std::filesystem::path(QM_SOURCE_DIR) / "Resources" / "AssetCollection" / "fonts";
}

// Every design reads back through the program's own readers as a design that sews, the
// showcase document with its lettering; the files cover the native document and several
// machine formats.
TEST(SampleDesigns, EveryFileReadsBackAsADesignWithStitches)
{
    registerLetteringGeneration();
    const auto files = SampleDesigns::make(assetFonts());
    const auto registry = CodecRegistry::standard();
    std::set<std::string> names;
    std::set<std::string> extensions;
    test::ExportFixture fixture;
    for (const auto& file : files) {
        SCOPED_TRACE(file.name);
        // The insertion reports false for a name already in the set, so two designs that would
        // overwrite each other on disk fail here.
        EXPECT_TRUE(names.insert(file.name).second) << "a name twice";
        extensions.insert(DesignFileReader::lowerExtension(file.name));
        const auto path = fixture.path(file.name);
        test::writeBytes(path, file.data);
        const auto design = DesignFileReader::design(path, registry);
        // A fatal check: the first file that reads back without objects ends the test, and the
        // files after it are not looked at.
        ASSERT_FALSE(design.objects.empty());
        if (file.name == "Showcase.qmdesign") {
            EXPECT_TRUE(DesignFileReader::file(path, registry).document);
            EXPECT_TRUE(std::any_of(design.objects.begin(), design.objects.end(), [](const DesignObject& object) {
                return object.kind() == DesignObjectKind::lettering;
            }));
        }
    }
    EXPECT_TRUE(names.count("lettering-lora.u01")) << "the asset collection's font letters one design";
    EXPECT_GE(files.size(), 8u);
    // Counts distinct lower-cased extensions, so two files of one format add only one; at least
    // seven formats have to be covered.
    EXPECT_GE(extensions.size(), 7u);
    EXPECT_TRUE(extensions.count("qmdesign") && extensions.count("dst") && extensions.count("pes"));
}

// Without the asset collection (or with a folder that lacks the font) the other designs stand.
TEST(SampleDesigns, WithoutTheAssetFontsTheOtherDesignsStand)
{
    test::ExportFixture fixture;
    // Two ways of lacking the font: no folder given at all, and a path inside the fixture that
    // this test never creates.
    for (const std::optional<std::filesystem::path>& fonts : {std::optional<std::filesystem::path>(),
                                                             std::optional(fixture.path("no-fonts"))}) {
        const auto files = SampleDesigns::make(fonts);
        // One fewer than the minimum of eight with fonts, since just the lettering design may drop
        // out.
        EXPECT_GE(files.size(), 7u);
        for (const auto& file : files)
            EXPECT_NE(file.name, "lettering-lora.u01");
    }
}

// Writing replaces files of the same names and leaves no temporary file behind.
TEST(SampleDesigns, WriteReplacesTheFilesOfTheSameNames)
{
    test::ExportFixture fixture;
    const auto folder = fixture.path("designs");
    std::filesystem::create_directories(folder);
    // The old file is only three bytes long, so the size check at the end passes only if its
    // contents were replaced.
    test::writeBytes(folder / "showcase.dst", std::vector<std::uint8_t>{1, 2, 3});
    const auto written = SampleDesigns::write(folder);
    const auto made = SampleDesigns::make();
    ASSERT_EQ(written.size(), made.size());
    std::set<std::string> present;
    // Every entry in the folder is collected, not just the expected names, so a leftover temporary
    // file would make the two sets differ.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        present.insert(entry.path().filename().string());
    std::set<std::string> expected;
    for (const auto& path : written)
        expected.insert(path.filename().string());
    EXPECT_EQ(present, expected);
    EXPECT_GT(std::filesystem::file_size(folder / "showcase.dst"), 3u);
}

} // namespace
} // namespace qm
