/*
 * Checks the folder of recovery copies, where each copy is a design package named after its
 * session's id. Archive::write stores a design together with its metadata record, Archive::scan
 * reads the folder back into recovered copies and a list of failed names, and Archive::remove
 * deletes one copy. The tests use a real folder in a temporary directory, often alter it between a
 * write and a scan, and check the file system as well as the result.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <sys/stat.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "tests/App/Sessions/SessionTestSupport.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using Archive = DocumentRecoveryArchive;
using Clock = std::chrono::system_clock;

struct ArchiveFixture {
    // Must stay above folder, whose initializer reads this path; members are initialized in the
    // order they are declared.
    QTemporaryDir temp;
    // The folder is named but not created, so a test can begin with it missing.
    fs::path folder = fs::path(temp.path().toStdString()) / "Recovery";

    Archive::Metadata record(std::uint64_t n, double secondsSince2001, std::optional<fs::path> original = {})
    {
        // 978307200 is the number of seconds from the start of 1970 to the start of 2001 in UTC.
        // For example, 12.25 becomes 978307212.25 after 1970.
        const auto since1970 = std::chrono::duration<double>(secondsSince2001 + 978'307'200.0);
        return {test::id(n), "Design " + std::to_string(n), std::move(original),
                Clock::time_point(std::chrono::duration_cast<Clock::duration>(since1970))};
    }

    std::pair<QMDesignDocument, UndoStack> snapshot(int objects = 1)
    {
        std::vector<DesignObject> list;
        for (int i = 0; i < objects; ++i)
            list.push_back(test::run(static_cast<std::uint64_t>(i + 1)));
        QMDesignDocument document(test::design(list));
        // An entry that is neither the design nor the record, used to check that a copy carries
        // extra entries through unchanged.
        document.extraEntries["extensions/other.json"] = Bytes{'{', '}'};
        return {document, UndoStack(std::nullopt)};
    }

    void touch(const std::string& name, const std::string& text = "x")
    {
        fs::create_directories(folder);
        std::ofstream(folder / name) << text;
    }
};

TEST(RecoveryArchive, ScanningAMissingFolderFindsNothingAndCreatesNothing)
{
    ArchiveFixture f;
    EXPECT_EQ(Archive::scan(f.folder), Archive::Scan{});
    EXPECT_FALSE(fs::exists(f.folder));
}

TEST(RecoveryArchive, FilesThatAreNotCopiesAreNeitherCopiesNorFailures)
{
    ArchiveFixture f;
    f.touch("notes.txt");
    f.touch(".quillmarsh-0000.tmp");
    // The extension is matched by case, so this name is passed over although its id is valid. An
    // id in lower case with the right extension is treated differently: it is reported as a
    // failure.
    f.touch(test::id(1).string() + ".QMDESIGN");
    EXPECT_EQ(Archive::scan(f.folder), Archive::Scan{});
}

TEST(RecoveryArchive, AWrittenCopyReadsBackWithItsRecordAndWithoutTheRecordEntry)
{
    ArchiveFixture f;
    const auto record = f.record(1, 12.25, fs::path("/home/u/rose.qmdesign"));
    Archive::write(f.snapshot(2), record, f.folder);
    const auto name = test::id(1).string() + ".qmdesign";
    // 36 characters of id and 9 of ".qmdesign" make 45.
    ASSERT_EQ(name.size(), 45u);
    EXPECT_TRUE(fs::exists(f.folder / name));
    // Digits and hyphens pass this test too; only a lower-case letter fails it. The cast matters
    // because islower is undefined for negative char values.
    for (char c : test::id(1).string())
        EXPECT_FALSE(std::islower(static_cast<unsigned char>(c)));

    const auto scan = Archive::scan(f.folder);
    ASSERT_EQ(scan.recovered.size(), 1u);
    EXPECT_TRUE(scan.failures.empty());
    EXPECT_EQ(scan.recovered[0].metadata, record);
    EXPECT_EQ(scan.recovered[0].document.design.objects.size(), 2u);
    // The record travels as an entry inside the package. It is taken out on reading so that it
    // does not end up among the restored design's own entries.
    EXPECT_FALSE(scan.recovered[0].document.extraEntries.count(std::string(Archive::recordEntry)));
    EXPECT_TRUE(scan.recovered[0].document.extraEntries.count("extensions/other.json"));
}

TEST(RecoveryArchive, TheRecordIsCompactJsonWithUpperCaseIdAndSecondsSince2001)
{
    ArchiveFixture f;
    const auto json = f.record(10, 788'000'000.5, fs::path("/tmp/a b.qmdesign")).encode();
    EXPECT_EQ(json.find('\n'), std::string::npos);
    const auto object = QJsonDocument::fromJson(QByteArray::fromStdString(json)).object();
    EXPECT_EQ(object.value("sessionID").toString().toStdString(), test::id(10).string());
    EXPECT_DOUBLE_EQ(object.value("updated").toDouble(), 788'000'000.5);
    // The space in the path is expected as it is, not as %20.
    EXPECT_EQ(object.value("originalURL").toString(), "file:///tmp/a b.qmdesign");
    // Without an original file the key is left out altogether, not written as null.
    EXPECT_FALSE(QJsonDocument::fromJson(QByteArray::fromStdString(f.record(1, 0).encode()))
                     .object()
                     .contains("originalURL"));
}

TEST(RecoveryArchive, RecordsThatCannotBeRead)
{
    const std::string id = test::id(3).string();
    struct Case {
        std::string json;
        bool readable;
    };
    // The readable cases show that a null URL, a lower-case id and an unknown key are tolerated.
    // The others lack a required field, hold a value that cannot be used, or are not an object at
    // all.
    const Case cases[] = {
        {R"({"sessionID":")" + id + R"(","name":"A","updated":1.5})", true},
        {R"({"sessionID":")" + id + R"(","name":"A","updated":1.5,"originalURL":null})", true},
        {R"({"sessionID":"e1000000-0000-0000-0000-000000000003","name":"A","updated":1,"extra":1})", true},
        {R"({"name":"A","updated":1.5})", false},
        {R"({"sessionID":")" + id + R"(","updated":1.5})", false},
        {R"({"sessionID":")" + id + R"(","name":"A"})", false},
        {R"({"sessionID":")" + id + R"(","name":"A","updated":"today"})", false},
        {R"({"sessionID":"not-a-uuid","name":"A","updated":1})", false},
        {R"({"sessionID":")" + id + R"(","name":"A","updated":1,"originalURL":":: no"})", false},
        {R"([1,2])", false},
    };
    for (const auto& c : cases) {
        // Adds the JSON to any failure in this pass, since the checks below do not say which case
        // they belong to.
        SCOPED_TRACE(c.json);
        if (c.readable) {
            const auto record = Archive::Metadata::decode(c.json);
            EXPECT_EQ(record.sessionID, test::id(3));
            EXPECT_FALSE(record.originalURL);
        } else {
            EXPECT_ANY_THROW(Archive::Metadata::decode(c.json));
        }
    }
}

TEST(RecoveryArchive, UnusableEntriesAreFailuresAndStayWhereTheyAre)
{
    ArchiveFixture f;
    Archive::write(f.snapshot(), f.record(1, 1), f.folder);
    Archive::write(f.snapshot(), f.record(2, 1), f.folder);
    Archive::write(f.snapshot(), f.record(3, 1), f.folder);
    // Gives the path a copy must have for its id, so renaming to copy(9) leaves a record inside
    // that no longer agrees with the name.
    const auto copy = [&](std::uint64_t n) { return f.folder / Archive::fileName(test::id(n)); };
    // Renamed to another session's id, and to its own id in lower case.
    fs::rename(copy(1), copy(9));
    std::string lower = Archive::fileName(test::id(2));
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
    fs::rename(copy(2), f.folder / lower);
    // A link with a valid copy name: never followed.
    fs::create_symlink(copy(3), copy(4));
    // A design package without a record.
    QMDesignDocument(test::design({})).write(copy(5));
    // Not a package at all.
    f.touch(Archive::fileName(test::id(6)), "garbage");

    const auto scan = Archive::scan(f.folder);
    // Copy 3 is the one left untouched. The link to it must not bring it back a second time.
    ASSERT_EQ(scan.recovered.size(), 1u);
    EXPECT_EQ(scan.recovered[0].metadata.sessionID, test::id(3));
    std::vector<std::string> expected{Archive::fileName(test::id(4)), Archive::fileName(test::id(5)),
                                      Archive::fileName(test::id(6)), Archive::fileName(test::id(9)), lower};
    // Failures are expected in sorted order, so the list is sorted rather than relying on how the
    // names were typed.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(scan.failures, expected);
    // symlink_status looks at the link itself, so the link counts as present without being
    // followed.
    for (const auto& name : expected)
        EXPECT_TRUE(fs::symlink_status(f.folder / name).type() != fs::file_type::not_found);
}

TEST(RecoveryArchive, CopiesComeBackOldestFirstThenByName)
{
    ArchiveFixture f;
    Archive::write(f.snapshot(), f.record(1, 300), f.folder);
    Archive::write(f.snapshot(), f.record(2, 100), f.folder);
    Archive::write(f.snapshot(), f.record(4, 200), f.folder);
    // Copies 3 and 4 share the time 200 and 4 is written first, so the order 3, 4 can come only
    // from the names. The times 100, 200, 200, 300 give 2, 3, 4, 1.
    Archive::write(f.snapshot(), f.record(3, 200), f.folder);
    std::vector<Uuid> order;
    for (const auto& copy : Archive::scan(f.folder).recovered)
        order.push_back(copy.metadata.sessionID);
    EXPECT_EQ(order, (std::vector<Uuid>{test::id(2), test::id(3), test::id(4), test::id(1)}));
}

TEST(RecoveryArchive, WritingCreatesPrivateFoldersAndReplacesTheCopy)
{
    ArchiveFixture f;
    const auto deep = f.folder / "a" / "b";
    Archive::write(f.snapshot(1), f.record(1, 1), deep);
    // The same id again: the second write must replace the first, leaving one entry in the folder
    // and no temporary file beside it.
    Archive::write(f.snapshot(3), f.record(1, 2), deep);
    for (const auto& folder : {f.folder, f.folder / "a", deep}) {
        // The struct keyword is needed because a function of the same name hides the type.
        struct stat info {};
        ASSERT_EQ(::stat(folder.c_str(), &info), 0);
        // The mask keeps the permission bits and drops the file type. Parent folders made on the
        // way must be closed to other users as well.
        EXPECT_EQ(info.st_mode & 0777, 0700u) << folder;
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(deep), fs::directory_iterator()), 1);
    const auto scan = Archive::scan(deep);
    ASSERT_EQ(scan.recovered.size(), 1u);
    EXPECT_EQ(scan.recovered[0].document.design.objects.size(), 3u);
}

TEST(RecoveryArchive, SymbolicLinksInPlaceOfTheFolderAreRefused)
{
    ArchiveFixture f;
    const auto elsewhere = fs::path(f.temp.path().toStdString()) / "elsewhere";
    fs::create_directories(elsewhere);
    // The link stands where the folder should be. Both writing and scanning must throw, and the
    // target must stay empty.
    fs::create_symlink(elsewhere, f.folder);
    EXPECT_ANY_THROW(Archive::write(f.snapshot(), f.record(1, 1), f.folder));
    EXPECT_ANY_THROW(Archive::scan(f.folder));
    EXPECT_TRUE(fs::is_empty(elsewhere));
}

TEST(RecoveryArchive, ACopyNameThatIsALinkIsReplacedNotWrittenThrough)
{
    ArchiveFixture f;
    const auto outside = fs::path(f.temp.path().toStdString()) / "precious.txt";
    std::ofstream(outside) << "keep me";
    fs::create_directories(f.folder);
    fs::create_symlink(outside, f.folder / Archive::fileName(test::id(1)));
    Archive::write(f.snapshot(), f.record(1, 1), f.folder);
    // The link itself has been replaced by a regular file. Writing through it would have
    // overwritten the text checked below.
    EXPECT_FALSE(fs::is_symlink(f.folder / Archive::fileName(test::id(1))));
    std::ifstream in(outside);
    std::string text;
    std::getline(in, text);
    EXPECT_EQ(text, "keep me");
    EXPECT_EQ(Archive::scan(f.folder).recovered.size(), 1u);
}

TEST(RecoveryArchive, DeletingAMissingCopySucceeds)
{
    ArchiveFixture f;
    // Not even the folder exists at this point, and that must not count as an error either.
    EXPECT_NO_THROW(Archive::remove(test::id(1), f.folder));
    Archive::write(f.snapshot(), f.record(1, 1), f.folder);
    Archive::remove(test::id(1), f.folder);
    // is_empty throws for a missing path, so this also shows that the folder outlives its last
    // copy.
    EXPECT_TRUE(fs::is_empty(f.folder));
}

} // namespace
} // namespace qm
