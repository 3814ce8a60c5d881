/*
 * Puts native packages, DST files, damaged files, folders and pipes into a scratch folder, hands
 * their paths to DesignFileReader and checks the design or the error that comes back. Packages are
 * put together with packageEntries and buildZip, so a test can spoil one entry and leave the
 * others as they were. Where a DesignFileReaderError is expected, readError turns the throw into a
 * value; elsewhere the test catches the exception itself and compares its sentence or its case.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Document/DesignFileReader.h"
#include "Engine/Formats/CodecRegistry.h"
#include "tests/Engine/Document/PackageTestSupport.h"

using namespace qm;
using namespace qm::test;

namespace {

// Catches DesignFileReaderError alone; another exception type passes through and fails the calling
// test. An empty result means the file was read, so callers assert on it before looking inside.
std::optional<DesignFileReaderError> readError(const std::filesystem::path& file, const CodecRegistry& registry)
{
    try {
        DesignFileReader::design(file, registry);
    } catch (const DesignFileReaderError& error) {
        return error;
    }
    return std::nullopt;
}

// Encodes with the registry's own codec, so a refusal of these bytes under another file name can't
// be blamed on their content.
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
    // The upper-case extension shows that the choice of format ignores case; the package must
    // still come back as an equal design.
    QMDesignDocument(design).write(folder / "Design.QMDESIGN");
    EXPECT_EQ(DesignFileReader::design(folder / "Design.QMDESIGN", registry), design);

    writeBytes(folder / "flower.DST", dstBytes(registry));
    Design imported = DesignFileReader::design(folder / "flower.DST", registry);
    EXPECT_EQ(imported.name, "flower.DST");
    EXPECT_FALSE(imported.objects.empty());

    // Both files hold valid DST data, so only the extension can cause the refusal: the content is
    // not used to guess a format.
    writeBytes(folder / "noextension", dstBytes(registry));
    writeBytes(folder / "x.abc", dstBytes(registry));
    auto none = readError(folder / "noextension", registry);
    ASSERT_TRUE(none);
    // A missing extension is reported as an empty string and gets a sentence of its own, because
    // there is no ".abc" to name.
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
    // The reader returns a plain Design, which has no place for an object of an unknown kind, so
    // it must refuse instead of dropping the object.
    json["objects"].push_back(Json{{"kind", "laser"}, {"laser", Json::object()}});
    writeBytes(folder / "foreign.qmdesign", buildZip(packageEntries(design, dumpJsonPretty(json))));
    auto foreign = readError(folder / "foreign.qmdesign", registry);
    ASSERT_TRUE(foreign);
    EXPECT_EQ(foreign->errorDescription(),
              "This document has content from a newer version of Quillmarsh and can't be edited here.");

    auto entries = packageEntries(design);
    // Relies on the order of packageEntries: index 1 is the meta entry. The design JSON stays
    // readable, so the required reader version alone causes the refusal.
    entries[1].data = bytesOf(metaText(design, [](QMDesignMeta& meta) { meta.minReaderVersion = "0.9.0"; }));
    writeBytes(folder / "newer.qmdesign", buildZip(entries));
    auto newer = readError(folder / "newer.qmdesign", registry);
    ASSERT_TRUE(newer);
    EXPECT_EQ(*newer, DesignFileReaderError::newerVersion());
    EXPECT_EQ(newer->errorDescription(),
              "This document was made by a newer version of Quillmarsh and can't be edited here.");
}

// Each refusal names its own cause, in a sentence: never a case name, never another cause.
TEST(DesignFileReader, EachRefusalNamesItsOwnCause)
{
    const CodecRegistry registry = CodecRegistry::standard();
    ScratchFolder folder;
    const Design design = smallDesign();

    Design repeated = design;
    // Slots 0 and 1 both receive the object built with id 1, which makes the repeated id.
    repeated.objects[1] = runObject(1);
    repeated.objects[0] = runObject(1);
    writeBytes(folder / "repeated.qmdesign", buildZip(packageEntries(repeated)));
    auto without = packageEntries(design);
    without.pop_back();
    writeBytes(folder / "nodesign.qmdesign", buildZip(without));
    auto huge = packageEntries(design);
    // One byte over the limit: 256 × 1024 × 1024 = 268,435,456. Only the declared size changes and
    // the real data stays small, so the refusal can't come from unpacking too much. Index 2 is
    // design.json.
    huge[2].declaredSize = 268'435'457;
    writeBytes(folder / "huge.qmdesign", buildZip(huge));
    writeBytes(folder / "junk.qmdesign", bytesOf("not a package"));
    writeBytes(folder / "cut.dst", Bytes(100, 0x20));
    std::filesystem::create_directory(folder / "folder.qmdesign");
    std::filesystem::create_directory(folder / "folder.dst");
    // Opening a pipe for reading blocks until something opens it for writing. Nothing does here,
    // so a reader that opened it before checking the file type would hang the test.
    ASSERT_EQ(::mkfifo((folder / "pipe.qmdesign").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((folder / "pipe.dst").c_str(), 0600), 0);

    struct Case {
        std::string file;
        std::string sentence;
    };
    const auto path = [&](const char* name) { return (folder / name).string(); };
    const std::vector<Case> cases = {
        {"repeated.qmdesign", "Several objects in this document share one id, so it can't be edited here."},
        {"nodesign.qmdesign", "The document's “design.json” part is missing."},
        {"huge.qmdesign", "The document's “design.json” part is too large to open (more than 256 MB unpacked)."},
        {"junk.qmdesign", "The file is not a Quillmarsh document, or it is damaged."},
        {"cut.dst", "The file ends before its stitch data is complete."},
        // Never read, and never waited on like a pipe.
        {"folder.qmdesign", "“" + path("folder.qmdesign") + "” is not a file."},
        {"folder.dst", "“" + path("folder.dst") + "” is not a file."},
        {"pipe.qmdesign", "“" + path("pipe.qmdesign") + "” is not a file."},
        {"pipe.dst", "“" + path("pipe.dst") + "” is not a file."},
    };
    for (const auto& c : cases) {
        // Catches std::exception because the cases don't all have to end in one error type;
        // userFacingMessage gives the sentence for whichever arrives. ADD_FAILURE only records the
        // failure, so the loop goes on to the next case.
        try {
            DesignFileReader::design(folder / c.file, registry);
            ADD_FAILURE() << c.file << " was read";
        } catch (const std::exception& error) {
            EXPECT_EQ(userFacingMessage(error), c.sentence) << c.file;
        }
    }
}

// Exporting reads the design alone: an undo history, stitch cache or extra entry that is damaged
// (or merely large) costs nothing, while opening the document for writing back still refuses it.
TEST(DesignFileReader, DesignAloneLeavesTheHistoryUnread)
{
    const CodecRegistry registry = CodecRegistry::standard();
    ScratchFolder folder;
    const Design design = smallDesign();
    auto entries = packageEntries(design);
    // An empty list is valid JSON but not a valid history, as the corruptEntry error below shows.
    entries.emplace_back("history.json", bytesOf("[]"), std::nullopt, 0100644, true);
    entries.emplace_back("extensions/notes.json", bytesOf("{}"), std::nullopt, 0100644, true);
    writeBytes(folder / "history.qmdesign", buildZip(entries));
    EXPECT_EQ(DesignFileReader::design(folder / "history.qmdesign", registry), design);
    try {
        DesignFileReader::file(folder / "history.qmdesign", registry);
        ADD_FAILURE() << "the damaged history was not read";
    } catch (const QMDesignDocument::Error& error) {
        EXPECT_EQ(error.errorCase(), QMDesignDocument::Error::Case::corruptEntry);
    }
}
