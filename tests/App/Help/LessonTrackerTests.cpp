/*
 * Checks how opening, saving, exporting and organizing the sample lesson files become event names
 * of the form "lesson:id:revision:stage". A sample is recognized by the SHA-256 digest of its
 * bytes. Opening one yields a session, which later saves update in place, while organizing works
 * from digests and from what the tracker remembers. A recorder collects the events, so the tests
 * can compare their exact order and number.
 */
#include <fstream>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Help/LessonTracker.h"
#include "Platform/Crypto/Sha256.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// Points into the source tree, so the tests run on the sample files themselves. Changing a single
// byte of a sample changes its digest, and the catalog lookup then fails.
std::filesystem::path lessonFile(const std::string& name)
{
    return std::filesystem::path(QM_SOURCE_DIR) / "Resources" / "Lessons" / name;
}

// Reads in binary mode because any newline translation would change the digest. A file that cannot
// be opened gives an empty string, not an error.
std::string bytesOf(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
}

// The callbacks hold the address of this object, so it must not be copied or moved: a copy's
// tracker would go on using the flag and list of the original. The tracker is declared last, so
// both exist before it is built and until it is gone.
struct Tracking {
    bool allowed = true;
    std::vector<std::string> sent;
    LessonTracker tracker{{[this] { return allowed; }, [this](const std::string& event) { sent.push_back(event); }}};
};

// The cap height decides whether text counts as small; the completion cases use 12 and 3 to land
// on either side of the limit.
DesignObject lettering(std::uint64_t n, const std::string& text, double capHeight = 10)
{
    auto object = satinLettering(n, text);
    object.parameters.heightMM = capHeight;
    return object;
}

// Seven files map to four lessons, because the four library-basics files share one. Four lessons
// with three stages each make the twelve event names.
TEST(LessonCatalog, DigestsOfTheShippedSamplesAndTheTwelveEvents)
{
    struct Row {
        const char* file;
        const char* id;
        const char* revision;
    };
    const std::vector<Row> rows = {
        {"library-basics-heart.dst", "library-basics", "v1"}, {"library-basics-star.dst", "library-basics", "v1"},
        {"library-basics-wave.dst", "library-basics", "v1"},  {"library-basics-square.dst", "library-basics", "v1"},
        {"personalize-name.qmdesign", "personalize-name", "v1"}, {"svg-to-stitches.svg", "svg-to-stitches", "v2"},
        {"export-checks.qmdesign", "export-checks", "v1"},
    };
    EXPECT_EQ(LessonCatalog::lessons().size(), 7u);
    for (const auto& row : rows) {
        const auto digest = sha256Hex(bytesOf(lessonFile(row.file)));
        const auto lesson = LessonCatalog::lesson(digest);
        ASSERT_TRUE(lesson) << row.file;
        EXPECT_EQ(lesson->id, row.id);
        EXPECT_EQ(lesson->revision, row.revision);
        // Letter case does not matter.
        std::string upper = digest;
        // std::toupper is undefined for negative values, hence the cast to unsigned char first.
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(LessonCatalog::lesson(upper), lesson);
    }
    EXPECT_EQ(LessonCatalog::eventNames(),
              (std::set<std::string>{
                  "lesson:library-basics:v1:started", "lesson:library-basics:v1:completed",
                  "lesson:library-basics:v1:exported", "lesson:personalize-name:v1:started",
                  "lesson:personalize-name:v1:completed", "lesson:personalize-name:v1:exported",
                  "lesson:svg-to-stitches:v2:started", "lesson:svg-to-stitches:v2:completed",
                  "lesson:svg-to-stitches:v2:exported", "lesson:export-checks:v1:started",
                  "lesson:export-checks:v1:completed", "lesson:export-checks:v1:exported"}));
    EXPECT_EQ(LessonCatalog::lesson(std::string(64, '0')), std::nullopt);
}

TEST(LessonTracker, BeginReadsBoundedRegularFilesOnly)
{
    Tracking t;
    const auto svg = lessonFile("svg-to-stitches.svg");
    auto session = t.tracker.begin(svg);
    ASSERT_TRUE(session);
    EXPECT_EQ(session->lesson, "svg-to-stitches");
    EXPECT_FALSE(session->completed);
    // Opening it again starts it again.
    t.tracker.begin(svg);
    EXPECT_EQ(t.sent, (std::vector<std::string>{"lesson:svg-to-stitches:v2:started",
                                                "lesson:svg-to-stitches:v2:started"}));

    QTemporaryDir folder;
    const auto root = std::filesystem::path(folder.path().toStdString());
    // Exactly 4 MiB is read (an ordinary design: no lesson); one byte more is never read.
    {
        // Each temporary stream is destroyed at the end of its own statement, which flushes and
        // closes the file before begin looks at it.
        std::ofstream(root / "four.bin", std::ios::binary) << std::string(LessonCatalog::maximumFileBytes, 'x');
        std::ofstream(root / "over.bin", std::ios::binary) << std::string(LessonCatalog::maximumFileBytes + 1, 'x');
    }
    EXPECT_EQ(t.tracker.begin(root / "four.bin"), std::nullopt);
    EXPECT_EQ(t.tracker.begin(root / "over.bin"), std::nullopt);
    std::filesystem::create_directory(root / "folder.svg");
    // Opening a pipe for reading normally blocks until something opens it for writing. A plain
    // open in begin would therefore hang the test here instead of returning no session.
    ASSERT_EQ(::mkfifo((root / "pipe.svg").c_str(), 0600), 0);
    for (const char* name : {"folder.svg", "pipe.svg", "missing.svg"})
        EXPECT_EQ(t.tracker.begin(root / name), std::nullopt) << name;
    // A link to a sample is followed.
    std::filesystem::create_symlink(svg, root / "link.svg");
    EXPECT_TRUE(t.tracker.begin(root / "link.svg"));

    // Reporting off: nothing is read or sent, and no session follows later.
    t.sent.clear();
    // The callback reads this flag on each call, so the change takes effect on the tracker that
    // already exists.
    t.allowed = false;
    EXPECT_EQ(t.tracker.begin(svg), std::nullopt);
    EXPECT_TRUE(t.sent.empty());
}

// Tests the goal of each lesson against a design alone, with no session or events. An Organize
// lesson cannot be completed by saving; it is reported through noteOrganized instead.
TEST(LessonTracker, CompletionRules)
{
    using C = LessonCatalog;
    struct Case {
        const char* name;
        C::Completion completion;
        std::vector<DesignObject> objects;
        bool complete;
    };
    // The name is compared without surrounding white space but with letter case: "  Mara\n" still
    // counts as the sample, "mara" counts as changed, and blanks alone do not count as a name.
    // SmallTextCleared needs lettering to be present, so deleting all of it does not meet the
    // goal. The order of fill and run does not matter.
    const std::vector<Case> cases = {
        {"organize never by saving", C::Organize{}, {fill(1), run(2)}, false},
        {"fill without run", C::ImportedFillAndRun{}, {fill(1), fill(2)}, false},
        {"fill and run", C::ImportedFillAndRun{}, {run(1), fill(2)}, true},
        {"sample name", C::LetteringChanged{"Mara"}, {lettering(1, "Mara")}, false},
        {"sample name padded", C::LetteringChanged{"Mara"}, {lettering(1, "  Mara\n")}, false},
        {"spaces only", C::LetteringChanged{"Mara"}, {lettering(1, "   ")}, false},
        {"other case", C::LetteringChanged{"Mara"}, {lettering(1, "mara")}, true},
        {"another name", C::LetteringChanged{"Mara"}, {lettering(1, "Jonas")}, true},
        {"no lettering", C::SmallTextCleared{}, {fill(1)}, false},
        {"large lettering", C::SmallTextCleared{}, {lettering(1, "ABC", 12)}, true},
        {"small lettering", C::SmallTextCleared{}, {lettering(1, "ABC", 3)}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LessonTracker::isComplete(c.completion, design(c.objects)), c.complete) << c.name;
}

TEST(LessonTracker, CompletedAndExportedAreSentOncePerSession)
{
    Tracking t;
    std::optional<LessonSession> session = LessonSession{"svg-to-stitches", false, false};
    // The last argument is true for an export and false for an ordinary save. A lone fill misses
    // this lesson's goal, which needs a run as well, so nothing is sent.
    t.tracker.noteSaved(session, design({fill(1)}), false);
    EXPECT_TRUE(t.sent.empty());
    // An export before the goal: "exported" at once.
    t.tracker.noteSaved(session, design({fill(1)}), true);
    EXPECT_EQ(t.sent, (std::vector<std::string>{"lesson:svg-to-stitches:v2:exported"}));
    t.tracker.noteSaved(session, design({fill(1), run(2)}), false);
    // The export was already reported and the goal already met, so this call adds nothing and the
    // list stays at two events.
    t.tracker.noteSaved(session, design({fill(1), run(2)}), true);
    EXPECT_EQ(t.sent, (std::vector<std::string>{"lesson:svg-to-stitches:v2:exported",
                                                "lesson:svg-to-stitches:v2:completed"}));
    EXPECT_TRUE(session->completed && session->exported);

    // One export that meets the goal: "completed" first.
    t.sent.clear();
    session = LessonSession{"svg-to-stitches", false, false};
    // Both events are due in one call here, so their order is fixed by the tracker and not by the
    // order of the calls.
    t.tracker.noteSaved(session, design({fill(1), run(2)}), true);
    EXPECT_EQ(t.sent, (std::vector<std::string>{"lesson:svg-to-stitches:v2:completed",
                                                "lesson:svg-to-stitches:v2:exported"}));

    // Reporting off: the session stays as it was.
    t.sent.clear();
    t.allowed = false;
    session = LessonSession{"svg-to-stitches", false, false};
    t.tracker.noteSaved(session, design({fill(1), run(2)}), true);
    // Since both flags are still false, a later save with reporting on can still send the events.
    EXPECT_EQ(session, (LessonSession{"svg-to-stitches", false, false}));
    EXPECT_TRUE(t.sent.empty());
    // No session: nothing.
    t.allowed = true;
    std::optional<LessonSession> none;
    t.tracker.noteSaved(none, design({fill(1), run(2)}), true);
    EXPECT_TRUE(t.sent.empty());
}

// The record of finished organize lessons lives in the tracker and not in a session, which is why
// a new Tracking starts afresh.
TEST(LessonTracker, OrganizeLessonsCompleteOncePerRun)
{
    Tracking t;
    const auto heart = sha256Hex(bytesOf(lessonFile("library-basics-heart.dst")));
    const auto star = sha256Hex(bytesOf(lessonFile("library-basics-star.dst")));
    const auto svg = sha256Hex(bytesOf(lessonFile("svg-to-stitches.svg")));
    t.tracker.noteOrganized({});
    // Neither digest counts: the first belongs to no sample, and the second to a lesson that is
    // completed by saving.
    t.tracker.noteOrganized({std::string(64, 'a'), svg});
    EXPECT_TRUE(t.sent.empty());
    // Heart and star belong to the same lesson, so the pair gives one event, and star alone in the
    // next call gives none.
    t.tracker.noteOrganized({heart, star});
    t.tracker.noteOrganized({star});
    EXPECT_EQ(t.sent, (std::vector<std::string>{"lesson:library-basics:v1:completed"}));
    // A new run of the program reports it again.
    Tracking next;
    next.tracker.noteOrganized({star});
    EXPECT_EQ(next.sent.size(), 1u);
}

} // namespace
} // namespace qm
