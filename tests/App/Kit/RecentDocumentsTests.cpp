/*
 * Runs RecentDocuments against a real recently-used list in a temporary folder and checks both
 * what it returns and what it leaves on disk. The tests add and clear entries, then read the file
 * back with bookmarks(), a separate XML reader, so a mistake in the class's own reading cannot
 * hide one in its writing. Times are passed in explicitly, which fixes the expected order. Covered
 * are damaged lists, lists shared with other programs, and the order and length of the menu.
 */
#include <gtest/gtest.h>

#include <fstream>

#include <QFile>
#include <QUrl>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include "App/Kit/RecentDocuments.h"

namespace qm {
namespace {

using namespace std::chrono_literals;

const RecentDocuments::Application app{"Quillmarsh", "'quillmarsh %u'"};
// A fixed base time; tests add seconds to it, so the order by recency does not depend on the clock
// or on how fast the adds run.
const auto t0 = std::chrono::system_clock::time_point(1'700'000'000s);

std::string readText(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void writeText(const std::filesystem::path& file, const std::string& text)
{
    // The temporary stream is closed at the end of this statement, so the text is on file when the
    // function returns. It does not create folders; callers make the parent first.
    std::ofstream(file, std::ios::binary) << text;
}

// Returns the path it was given so that creating a file can be nested inside the call that uses
// it.
std::filesystem::path touchFile(const std::filesystem::path& file)
{
    writeText(file, "design");
    return file;
}

std::string url(const std::filesystem::path& file)
{
    // Fully encoded, so that the result can be compared with an href: a space becomes %20 and a
    // "#" becomes %23.
    return QUrl::fromLocalFile(QString::fromStdString(file.string())).toString(QUrl::FullyEncoded).toStdString();
}

// Each bookmark's href with the programs on it ("gedit:3"), as another reader sees the file.
std::map<std::string, std::vector<std::string>> bookmarks(const std::filesystem::path& file)
{
    std::map<std::string, std::vector<std::string>> out;
    QFile input(QString::fromStdString(file.string()));
    EXPECT_TRUE(input.open(QIODevice::ReadOnly));
    QXmlStreamReader in(&input);
    // Keeps the href of the latest bookmark start tag; application elements that follow are filed
    // under it.
    std::string href;
    while (!in.atEnd()) {
        in.readNext();
        if (!in.isStartElement())
            continue;
        if (in.name() == QLatin1String("bookmark")) {
            href = in.attributes().value("href").toString().toStdString();
            // Creates the entry even when no application follows, so the size of the map counts
            // bookmarks without programs too.
            out[href];
        } else if (in.name() == QLatin1String("application") &&
                   in.namespaceUri() == QLatin1String("http://www.freedesktop.org/standards/desktop-bookmarks")) {
            out[href].push_back(in.attributes().value("name").toString().toStdString() + ":" +
                                in.attributes().value("count").toString().toStdString());
        }
    }
    // The loop also ends at a parse error, so this check is what tells a complete file from a
    // malformed one.
    EXPECT_FALSE(in.hasError()) << in.errorString().toStdString();
    return out;
}

// A list as two other programs might leave it: one bookmark used by gedit with a group, and one
// used by Files. SHARED is a placeholder that the test replaces with the URL of a real temporary
// file.
const char* otherPrograms = R"(<?xml version="1.0" encoding="UTF-8"?>
<xbel version="1.0"
      xmlns:bookmark="http://www.freedesktop.org/standards/desktop-bookmarks"
      xmlns:mime="http://www.freedesktop.org/standards/shared-mime-info"
>
  <bookmark href="file:///home/ada/notes.txt" added="2024-01-01T10:00:00.000000Z" modified="2024-01-02T10:00:00.000000Z" visited="2024-01-02T10:00:00.000000Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="text/plain"/>
        <bookmark:groups><bookmark:group>Editors</bookmark:group></bookmark:groups>
        <bookmark:applications>
          <bookmark:application name="gedit" exec="&apos;gedit %u&apos;" modified="2024-01-02T10:00:00.000000Z" count="3"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
  <bookmark href="SHARED" added="2024-01-01T10:00:00Z" modified="2024-01-01T10:00:00Z" visited="2024-01-01T10:00:00Z">
    <info>
      <metadata owner="http://freedesktop.org">
        <mime:mime-type type="application/x-qmdesign"/>
        <bookmark:applications>
          <bookmark:application name="Files" exec="&apos;nautilus %u&apos;" modified="2024-01-01T10:00:00Z" count="1"/>
        </bookmark:applications>
      </metadata>
    </info>
  </bookmark>
</xbel>
)";

// The members depend on each other in declaration order: folder reads dir, list reads folder, and
// recent reads list. Reordering them would use a member before it is constructed. The "share"
// folder is not created here.
struct RecentFixture : ::testing::Test {
    QTemporaryDir dir;
    std::filesystem::path folder = dir.path().toStdString();
    std::filesystem::path list = folder / "share" / "recently-used.xbel";
    RecentDocuments recent{list, app};
};

// A list that is not XBEL, too large, or not a file is refused and never rewritten: the other
// programs' entries in it stay as they were.
TEST_F(RecentFixture, ABadListIsLeftAsItIs)
{
    struct Case {
        const char* name;
        std::string content;
        std::uint64_t size = 0; // a file of this many bytes instead
    };
    // Each entity repeats the one below it sixteen times, and the bookmark repeats the last one
    // sixteen times, so full expansion would hold 16^5 = 1,048,576 copies of the first string.
    const std::string laughs = R"(<?xml version="1.0"?><!DOCTYPE xbel [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;"><!ENTITY e "&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;">
]><xbel version="1.0"><bookmark href="file:///x">&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;&e;</bookmark></xbel>)";
    const std::vector<Case> cases{
        {"unclosed element", "<xbel version=\"1.0\"><bookmark href=\"file:///a\">"},
        {"not XML", "recently used: a.txt, b.txt"},
        {"another root", "<html><body/></html>"},
        {"two roots", "<xbel version=\"1.0\"/><xbel version=\"1.0\"/>"},
        {"undeclared prefix", "<xbel version=\"1.0\"><bookmark href=\"x\"><bookmark:applications/></bookmark></xbel>"},
        {"nested entities", laughs},
        {"larger than the bound", {}, RecentDocuments::maxBytes + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::create_directories(list.parent_path());
        if (c.size) {
            // resize_file needs an existing file, so touchFile makes one first; it then grows to a
            // single byte over the bound.
            std::filesystem::resize_file(touchFile(list), c.size);
        } else {
            writeText(list, c.content);
        }
        // The oversized file is judged by its size alone, so its content is not read into memory.
        const std::string before = c.size ? std::string() : readText(list);
        // Adding, clearing and plain reading must each refuse the list, so a caller learns of the
        // damage whichever it tries first.
        EXPECT_THROW(recent.add(touchFile(folder / "rose.qmdesign"), "application/x-qmdesign", t0),
                     RecentDocumentsError);
        EXPECT_THROW(recent.clear(), RecentDocumentsError);
        EXPECT_THROW(recent.documents(), RecentDocumentsError);
        if (c.size)
            EXPECT_EQ(std::filesystem::file_size(list), c.size);
        else
            EXPECT_EQ(readText(list), before);
        // Counts the entries of the list's folder; one means that just the list itself is there.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(list.parent_path()),
                                std::filesystem::directory_iterator()),
                  1)
            << "no temporary file left";
        std::filesystem::remove(list);
        EXPECT_TRUE(std::filesystem::is_empty(list.parent_path()));
    }
    // A folder where the list belongs is not replaced either.
    std::filesystem::create_directories(list);
    // The list path itself is now a folder. The type of the exception is left open here, unlike in
    // the cases above.
    EXPECT_ANY_THROW(recent.add(touchFile(folder / "rose.qmdesign"), "application/x-qmdesign", t0));
    EXPECT_TRUE(std::filesystem::is_directory(list));
}

// Other programs' bookmarks, and their entries on a design this program also uses, survive an
// addition and Clear Menu; Clear Menu drops only the bookmarks no program is left on.
TEST_F(RecentFixture, OtherProgramsEntriesAreKept)
{
    const auto shared = touchFile(folder / "shared.qmdesign");
    const auto own = touchFile(folder / "own.pes");
    std::filesystem::create_directories(list.parent_path());
    std::string text = otherPrograms;
    // The 6 is the length of the placeholder SHARED.
    text.replace(text.find("SHARED"), 6, url(shared));
    writeText(list, text);

    recent.add(shared, "application/x-qmdesign", t0);
    recent.add(own, "application/x-pes", t0 + 1s);
    // The second add of the same file raises its count to 2 and makes it newer than own.pes, which
    // was added one second earlier. That is why the menu below lists shared before own.
    recent.add(shared, "application/x-qmdesign", t0 + 2s);
    using Programs = std::vector<std::string>;
    auto marks = bookmarks(list);
    // The two bookmarks that were there plus own.pes; the shared design gains a program entry
    // instead of a second bookmark.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(marks["file:///home/ada/notes.txt"], (Programs{"gedit:3"}));
    EXPECT_EQ(marks[url(shared)], (Programs{"Files:1", "Quillmarsh:2"}));
    EXPECT_EQ(marks[url(own)], (Programs{"Quillmarsh:1"}));
    const std::string written = readText(list);
    EXPECT_NE(written.find("<bookmark:group>Editors</bookmark:group>"), std::string::npos) << written;
    EXPECT_NE(written.find("<mime:mime-type type=\"application/x-pes\"/>"), std::string::npos) << written;
    // notes.txt, which carries just gedit's entry, does not show up in this program's menu.
    EXPECT_EQ(recent.documents(), (std::vector<std::filesystem::path>{shared, own}));

    recent.clear();
    marks = bookmarks(list);
    // own.pes had no program but this one and goes away, while the shared design keeps its
    // bookmark for Files.
    ASSERT_EQ(marks.size(), 2u);
    EXPECT_EQ(marks["file:///home/ada/notes.txt"], (Programs{"gedit:3"}));
    EXPECT_EQ(marks[url(shared)], (Programs{"Files:1"}));
    EXPECT_TRUE(recent.documents().empty());
}

// A new list is made where there was none; the menu lists the designs most recent first,
// each once, without those whose file is gone, and at most the limit.
TEST_F(RecentFixture, TheMenuListsExistingDesignsMostRecentFirst)
{
    // No list file exists yet, which reads as an empty menu and not as an error.
    EXPECT_TRUE(recent.documents().empty());
    std::vector<std::filesystem::path> files;
    for (int i = 0; i < 12; ++i) {
        // The space and the "#" in the name must survive the trip into a URL and back, or the path
        // would not match or be found.
        files.push_back(touchFile(folder / ("design " + std::to_string(i) + " #1.dst")));
        recent.add(files.back(), "application/x-dst", t0 + std::chrono::seconds(i));
    }
    // Moves design 3 to the front. Design 11 would come next but its file is removed, so design 10
    // follows.
    recent.add(files[3], "application/x-dst", t0 + 100s);
    std::filesystem::remove(files[11]);
    const auto listed = recent.documents();
    ASSERT_EQ(listed.size(), RecentDocuments::menuLimit);
    EXPECT_EQ(listed[0], files[3]);
    EXPECT_EQ(listed[1], files[10]);
    // The order is 3, 10, 9, 8, 7, 6, 5, 4, 2, 1: ten entries, with design 0 cut off by the limit.
    EXPECT_EQ(listed.back(), files[1]);
    // The file still holds all twelve: adding design 3 again made no duplicate, and neither the
    // vanished file nor the menu limit removes an entry.
    EXPECT_EQ(bookmarks(list).size(), 12u);
}

} // namespace
} // namespace qm
