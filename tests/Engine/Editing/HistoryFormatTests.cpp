/*
 * Checks how an undo stack is stored as JSON in a design document and read back. setUndoStack
 * writes the entry without a design hash, while writeDocument ties it to the design's text.
 * undoStack decodes strictly and throws on damage; openedUndoStack instead turns a damaged or
 * mismatched history into a new stack, clears document.history and records a warning. Further
 * tests cover size: fittedHistoryEntry trims steps to a byte limit, which PackageWriter offers
 * while it builds the archive. Helpers supply a stack with a fixed step order and raw JSON for
 * damaged entries.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "Engine/Document/PackageReader.h"
#include "Engine/Document/PackageWriter.h"
#include "Engine/Document/ZipArchive.h"
#include "Engine/Editing/DocumentHistory.h"
#include "Engine/Editing/UndoStack.h"
#include "EditingTestSupport.h"

namespace qm {
namespace {

using test::makeDesign;
using test::makeLayer;
using test::makeRun;
using test::numberedID;
using C = DesignCommand;
using I = DesignCommand::Inverse;

std::string text(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

QMDesignDocument documentWithHistory(const std::string& json)
{
    // Sets the raw bytes directly instead of going through setUndoStack, so a test can supply text
    // that no stack would produce.
    QMDesignDocument document(makeDesign(1));
    document.history = Bytes(json.begin(), json.end());
    return document;
}

// A stack that holds every command and inverse case.
UndoStack fullStack(Design& design)
{
    // Ten steps are performed and the last is undone, so the cursor ends at 9 with one redo step.
    // The order matters: the round trip checks the cursor, and the Python test addresses steps 0,
    // 2, 6 and 9 by index.
    UndoStack stack(123456);
    DesignMetadata metadata;
    metadata.author = "Ann";
    // Milliseconds since 1970. The trailing 123 shows that the fraction survives: the text must
    // read 2027-01-15T08:00:00.123Z.
    metadata.created = Date{1'800'000'000'123};
    stack.perform(C::Insert{makeRun(10), 1}, "Insert", design);
    stack.perform(C::Move{numberedID(10), 0}, "Move", design);
    DesignObject changed = makeRun(10, 5);
    // The fourth argument is the coalescing key. No other step here has one, so this is the step
    // whose full key list the Python test checks.
    stack.perform(C::ReplaceObject{numberedID(10), changed}, "Edit", design, "drag");
    stack.perform(C::Rename{"Renamed"}, "Rename", design);
    stack.perform(C::SetPalette{{ColorStop{RGB(1, 2, 3), "red"}}}, "Palette", design);
    stack.perform(C::SetHoop{Hoop("Hoop", 100, 120)}, "Hoop", design);
    stack.perform(C::SetHoop{std::nullopt}, "No hoop", design);
    stack.perform(C::SetArtwork{{makeLayer(3, "assets/artwork/a.png")}}, "Artwork", design);
    stack.perform(C::SetMetadata{metadata}, "Metadata", design);
    // A batch inside a batch makes the writer and reader recurse.
    stack.perform(C::Batch{{C::Remove{numberedID(10)}, C::Batch{{C::Rename{"Inner"}}}}}, "Batch", design);
    // Leaves design as it stands after nine steps. Tests build their document from it afterwards,
    // so the stored history matches the design it is opened with.
    stack.undo(design);
    return stack;
}

TEST(HistoryFormat, DocumentRoundTrip)
{
    Design design = makeDesign(2);
    UndoStack stack = fullStack(design);
    QMDesignDocument document(design);
    setUndoStack(document, stack);
    ASSERT_TRUE(document.history);
    EXPECT_EQ(undoStack(document), stack);
    // Pretty printed with sorted keys.
    const std::string json = text(*document.history);
    // The keys are sorted, so a designHash would stand between cursor and droppedSteps. Its
    // absence here shows that setUndoStack does not tie the history to a design.
    EXPECT_NE(json.find("\n  \"cursor\": 9,\n  \"droppedSteps\": 0,\n  \"maxEstimatedBytes\": 123456,\n  \"steps\""),
              std::string::npos)
        << json.substr(0, 200);
    EXPECT_NE(json.find("\"created\": \"2027-01-15T08:00:00.123Z\""), std::string::npos);

    // Through a package on disk, with the asset of the history's artwork layer.
    document.extraEntries["assets/artwork/a.png"] = PackageWriter::placeholderThumbnailPNG();
    auto path = std::filesystem::temp_directory_path() / "qm-editing-history.qmdesign";
    document.write(path);
    QMDesignDocument read = QMDesignDocument::read(path);
    std::filesystem::remove(path);
    // Unlike undoStack above, this also checks the history against the design that was read, so
    // the design must be in the state the stack left it in.
    EXPECT_EQ(openedUndoStack(read), stack);
    EXPECT_TRUE(read.warnings.empty());
}

TEST(HistoryFormat, OptionalKeysAreLeftOut)
{
    UndoStack stack(std::nullopt);
    Design design = makeDesign(1);
    stack.perform(C::SetHoop{std::nullopt}, "No hoop", design);
    const Json json = stack.toJson();
    // An unset optional drops its key instead of writing null, and reading takes the missing key
    // as unset, so the stack still compares equal at the end.
    EXPECT_FALSE(json.contains("maxEstimatedBytes"));
    EXPECT_FALSE(json["steps"][0].contains("coalescingKey"));
    // Clearing the hoop is written as an empty object, which keeps the case key that tells the
    // commands apart.
    EXPECT_EQ(dumpJson(json["steps"][0]["command"]), R"({"setHoop":{}})");
    EXPECT_EQ(UndoStack::fromJson(json), stack);
}

TEST(HistoryFormat, NoEntryReadsAsNewStack)
{
    QMDesignDocument document(makeDesign(1));
    EXPECT_EQ(undoStack(document), UndoStack());
}

std::string history(const std::string& command, std::int64_t cursor = 1, const std::string& inverse = R"({"rename":{"to":"a"}})")
{
    // Builds a history of exactly one step. Command and inverse are inserted as raw JSON, so
    // either can be malformed on its own, and the default cursor of 1 marks the step as applied.
    return R"({"cursor":)" + std::to_string(cursor) + R"(,"droppedSteps":0,"steps":[{"command":)" + command +
           R"(,"estimatedBytes":10,"inverse":)" + inverse + R"(,"label":"L"}]})";
}

std::string nestedBatch(int depth)
{
    std::string json = R"({"rename":{"to":"x"}})";
    // Wraps from the inside out: depth 0 is the bare rename, depth 2 is a batch holding a batch
    // holding the rename.
    for (int i = 0; i < depth; ++i)
        json = R"({"batch":{"_0":[)" + json + "]}}";
    return json;
}

TEST(HistoryFormat, ReadingTable)
{
    // Corrupt stands for text that cannot be decoded, invalidHistory for text that decodes but
    // whose cursor does not fit the steps.
    enum class Outcome { reads, corrupt, invalidHistory };
    struct Case {
        const char* name;
        std::string json;
        Outcome outcome;
    };
    // Ends inside the open assetPath string; each case that uses it appends a path and the closing
    // quote and brace.
    const std::string layer = R"({"id":"A1000000-0000-0000-0000-000000000001","name":"n","a":1,"b":0,"c":0,"d":1,"tx":0,"ty":0,"opacity":0.5,"visible":true,"locked":false,"assetPath":")";
    // The cursor counts applied steps, so with one step 1 is the highest valid value, and 2 and -1
    // are refused. A command needs exactly one known case key; unknown keys beside it are ignored.
    // Artwork paths are checked in commands, in inverses and inside batches. The very deep case
    // must end in an ordinary decode error, not exhaust the call stack.
    const std::vector<Case> cases = {
        {"cursor at count", history(R"({"rename":{"to":"b"}})"), Outcome::reads},
        {"cursor above count", history(R"({"rename":{"to":"b"}})", 2), Outcome::invalidHistory},
        {"negative cursor", history(R"({"rename":{"to":"b"}})", -1), Outcome::invalidHistory},
        {"two case keys", history(R"({"rename":{"to":"b"},"move":{"id":"A1000000-0000-0000-0000-000000000001","to":0}})"), Outcome::corrupt},
        {"unknown key beside case", history(R"({"rename":{"to":"b"},"later":{}})"), Outcome::reads},
        {"no case key", history(R"({"later":{}})"), Outcome::corrupt},
        {"bad id", history(R"({"remove":{"id":"nope"}})"), Outcome::corrupt},
        {"bad date", history(R"({"setMetadata":{"_0":{"created":"yesterday"}}})"), Outcome::corrupt},
        {"missing label", R"({"cursor":0,"droppedSteps":0,"steps":[{"command":{"rename":{"to":"b"}},"estimatedBytes":1,"inverse":{"rename":{"to":"a"}}}]})", Outcome::corrupt},
        {"fraction in integer", R"({"cursor":0.5,"droppedSteps":0,"steps":[]})", Outcome::corrupt},
        {"nesting at cap", history(nestedBatch(DesignCommand::maxNestingDepth)), Outcome::reads},
        {"nesting past cap", history(nestedBatch(DesignCommand::maxNestingDepth + 1)), Outcome::corrupt},
        {"very deep nesting", history(nestedBatch(20000)), Outcome::corrupt},
        {"safe artwork", history(R"({"setArtwork":{"_0":[)" + layer + R"(assets/artwork/a.png"}]}})"), Outcome::reads},
        {"artwork escaping in command", history(R"({"setArtwork":{"_0":[)" + layer + R"(assets/artwork/../../../etc/x"}]}})"), Outcome::corrupt},
        {"artwork escaping in inverse", history(R"({"rename":{"to":"b"}})", 1, R"({"batch":{"_0":[{"setArtwork":{"_0":[)" + layer + R"(/tmp/x.png"}]}}]}})"), Outcome::corrupt},
        {"not json", "{", Outcome::corrupt},
    };
    for (const auto& c : cases) {
        // Holds unless a catch block replaces it. An exception of any other type leaves the loop
        // and fails the test.
        Outcome outcome = Outcome::reads;
        try {
            (void)undoStack(documentWithHistory(c.json));
        } catch (const JsonDecodeError&) {
            outcome = Outcome::corrupt;
        } catch (const UndoStack::Error& e) {
            EXPECT_EQ(e, UndoStack::Error(UndoStack::Error::Case::invalidHistory)) << c.name;
            outcome = Outcome::invalidHistory;
        }
        EXPECT_EQ(outcome, c.outcome) << c.name;
    }
}

TEST(HistoryFormat, ExactTexts)
{
    try {
        (void)undoStack(documentWithHistory(history(R"({"rename":{"to":"b"},"move":{"id":"A1000000-0000-0000-0000-000000000001","to":0}})")));
        // Reached only if nothing was thrown; without it, text that decoded would pass unnoticed.
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.kind(), JsonDecodeError::Kind::typeMismatch);
        EXPECT_EQ(e.detail(), "Invalid number of keys found, expected one.");
    }
    try {
        (void)undoStack(documentWithHistory(history(R"({"setMetadata":{"_0":{"created":"yesterday"}}})")));
        FAIL();
    } catch (const JsonDecodeError& e) {
        EXPECT_EQ(e.detail(), "Bad RFC 3339 date: yesterday");
    }
}

TEST(HistoryFormat, UnsafeArtworkDropsTheHistoryOnOpen)
{
    const std::string layer = R"({"id":"A1000000-0000-0000-0000-000000000001","name":"n","a":1,"b":0,"c":0,"d":1,"tx":0,"ty":0,"opacity":0.5,"visible":true,"locked":false,"assetPath":"../../secret"})";
    QMDesignDocument document = documentWithHistory(history(R"({"setArtwork":{"_0":[)" + layer + "]}}"));
    // The call changes the document as well as returning a stack: the history is cleared, and the
    // warning set then holds this one entry only.
    EXPECT_EQ(openedUndoStack(document), UndoStack());
    EXPECT_FALSE(document.history);
    EXPECT_EQ(document.warnings, std::set<QMDesignDocument::Warning>{QMDesignDocument::Warning::discardedHistory()});
    EXPECT_EQ(QMDesignDocument::Warning::discardedHistory().caseText(), "discardedHistory");

    // Other damage drops the history the same way; the design still opens.
    QMDesignDocument broken = documentWithHistory("{");
    EXPECT_EQ(openedUndoStack(broken), UndoStack());
    EXPECT_FALSE(broken.history);
    EXPECT_TRUE(broken.warnings.contains(QMDesignDocument::Warning::discardedHistory()));
}

TEST(HistoryFormat, UnwritableStackKeepsFormerBytes)
{
    Design design = makeDesign(1);
    UndoStack stack;
    stack.perform(C::SetHoop{Hoop("H", 1, 1)}, "Hoop", design);
    QMDesignDocument document(design);
    setUndoStack(document, stack);
    // A copy, so the last check compares against the bytes as they were before the failed write.
    const auto former = document.history;
    // Swaps the step in the list directly, without perform, so the design never receives the NaN.
    // JSON has no way to write NaN, which makes encoding throw.
    UndoStack::Step unwritable = stack.steps[0];
    unwritable.command = C::SetHoop{Hoop("H", std::nan(""), 1)};
    stack.steps.replace(0, std::move(unwritable));
    EXPECT_THROW(setUndoStack(document, stack), JsonEncodeError);
    // Encoding has to finish before document.history is assigned; assigning earlier would lose the
    // former bytes when it throws.
    EXPECT_EQ(document.history, former);
}

// A stack of `count` renames, each carrying a name of `length` characters.
UndoStack renames(Design& design, int count, std::size_t length)
{
    UndoStack stack(std::nullopt);
    // Each step uses its own letter, 'a' up to 'h' for a count of eight, so a shift by one step
    // shows up in comparisons.
    for (int i = 0; i < count; ++i)
        stack.perform(C::Rename{std::string(length, static_cast<char>('a' + i))}, "R" + std::to_string(i), design);
    return stack;
}

TEST(HistoryFormat, FittedEntryKeepsTheNewestStepsThatFit)
{
    Design design = makeDesign(1);
    const UndoStack stack = renames(design, 8, 10'000);
    // There is room for all eight steps here. The hash passed in is written to the entry but is
    // not part of the stack, so the stack read back still equals the original.
    const auto whole = fittedHistoryEntry(stack, "sha256:x", 1'000'000);
    ASSERT_TRUE(whole);
    EXPECT_EQ(undoStack(documentWithHistory(text(*whole))), stack);

    struct Case {
        const char* name;
        std::int64_t cursor;
        std::uint64_t room;
        std::size_t keptSteps;
        std::int64_t keptCursor;
    };
    // Each step writes a little over 20,000 bytes (the name in the command and in the inverse).
    const std::vector<Case> cases = {
        {"all applied, room for three", 8, 3 * 20'400, 3, 3},
        {"two undone, room for three", 6, 3 * 20'400, 3, 1},
        {"all undone, room for two", 0, 2 * 20'400, 2, 0},
        {"room for none", 8, 400, 0, 0},
    };
    // Second case traced: with cursor 6, steps 0 to 5 are applied and 6 and 7 are redo steps. Room
    // for three drops the applied steps 0 to 4, which leaves 5, 6 and 7 with cursor 1, and
    // droppedSteps is 6 - 1 = 5.
    for (const auto& c : cases) {
        UndoStack moved = stack;
        Design working = design;
        // Undoing on a copy of the design moves the cursor back and keeps working in step with the
        // stack, which the undo check at the end of the loop relies on.
        while (moved.cursor > c.cursor)
            moved.undo(working);
        const auto entry = fittedHistoryEntry(moved, std::nullopt, c.room);
        ASSERT_TRUE(entry) << c.name;
        EXPECT_LE(entry->size(), c.room) << c.name;
        const UndoStack read = undoStack(documentWithHistory(text(*entry)));
        ASSERT_EQ(read.steps.size(), c.keptSteps) << c.name;
        EXPECT_EQ(read.cursor, c.keptCursor) << c.name;
        // Applied steps go oldest first; redo steps newest first.
        const std::size_t firstKept = c.cursor > 0 ? static_cast<std::size_t>(c.cursor) - static_cast<std::size_t>(c.keptCursor) : 0;
        for (std::size_t i = 0; i < read.steps.size(); ++i)
            EXPECT_EQ(read.steps[i], moved.steps[firstKept + i]) << c.name;
        // Counts only steps removed from the front. In the case with everything undone, six redo
        // steps go from the back and the count stays 0.
        EXPECT_EQ(read.droppedSteps, static_cast<std::int64_t>(firstKept)) << c.name;
        // What is kept still undoes from the design it was written with.
        Design reopened = working;
        UndoStack again = read;
        // Nothing is compared afterwards; the check is that each kept step can be undone without
        // an exception.
        while (again.canUndo())
            again.undo(reopened);
    }
    // Twenty bytes cannot hold even a history without steps, so there is no entry at all, while
    // 400 bytes above still gave an empty one.
    EXPECT_EQ(fittedHistoryEntry(stack, std::nullopt, 20), std::nullopt);
}

TEST(HistoryFormat, WrittenHistoryFitsTheRoomThePackageLeaves)
{
    Design design = makeDesign(2);
    QMDesignDocument document(design);
    // Starting from 0 makes the check below fail if the callback is never called.
    std::uint64_t offered = 0;
    const Bytes small = PackageWriter::archiveBytes(document, [&](std::uint64_t room, const std::string& hash) {
        offered = room;
        EXPECT_EQ(hash.rfind("sha256:", 0), 0u);
        return std::optional<Bytes>(Bytes{'{', '}'});
    });
    // For a small design the room is bounded by the limit for a single entry, which the reader
    // applies too.
    EXPECT_EQ(offered, QMDesignDocument::maxEntryBytes);
    EXPECT_TRUE(ZipReader(small).find(QMDesignDocument::historyEntry));

    // A history larger than the room is left out rather than written where the reader refuses it.
    const Bytes left = PackageWriter::archiveBytes(document, [&](std::uint64_t room, const std::string&) {
        // One byte more than was offered. The archive is still produced, only without the history
        // entry.
        return std::optional<Bytes>(Bytes(static_cast<std::size_t>(room) + 1, ' '));
    });
    EXPECT_FALSE(ZipReader(left).find(QMDesignDocument::historyEntry));
}

TEST(HistoryFormat, OversizedStoredHistoryIsDroppedNotTheDesign)
{
    // A package as an earlier version wrote it: a history over the entry limit. The archive
    // reads the entries' bytes when it is finished, so they are kept until then.
    const Bytes history(static_cast<std::size_t>(QMDesignDocument::maxEntryBytes) + 1, ' ');
    const Bytes plain = PackageWriter::archiveBytes(QMDesignDocument(makeDesign(2)));
    ZipReader written(plain);
    std::vector<Bytes> kept;
    // Room for every entry up front keeps the vector from reallocating, so references to its
    // elements stay valid while the archive holds on to them.
    kept.reserve(written.entries().size());
    ZipWriter archive;
    for (std::size_t i = 0; i < written.entries().size(); ++i) {
        kept.push_back(written.extract(i));
        // The mimetype entry stays stored rather than compressed when it is copied; the others,
        // and the history added last, are passed as compressed.
        const bool stored = written.entries()[i].path == QMDesignDocument::mimetypeEntry;
        archive.add(written.entries()[i].path, kept.back(), !stored, 0);
    }
    archive.add(std::string(QMDesignDocument::historyEntry), history, true, 0);
    const Bytes package = archive.finish();

    QMDesignDocument read = PackageReader::read(ByteView(package));
    EXPECT_EQ(read.design, makeDesign(2));
    EXPECT_FALSE(read.history);
    EXPECT_TRUE(read.warnings.contains(QMDesignDocument::Warning::discardedHistory()));
}

TEST(HistoryFormat, HistoryOfAnotherDesignIsDroppedAtOpen)
{
    const auto path = std::filesystem::temp_directory_path() / "qm-editing-tied.qmdesign";
    // Written with its design: it reads back, tied by the design hash.
    Design design = makeDesign(3);
    UndoStack stack(std::nullopt);
    stack.perform(C::Move{numberedID(3), 0}, "Move", design);
    QMDesignDocument document(design);
    writeDocument(document, stack, path);
    ASSERT_TRUE(document.history);
    // writeDocument also updates document.history, so the tied entry can be read here and reused
    // for the other package below.
    EXPECT_NE(text(*document.history).find("\"designHash\": \"sha256:"), std::string::npos);
    QMDesignDocument read = QMDesignDocument::read(path);
    EXPECT_EQ(openedUndoStack(read), stack);
    EXPECT_TRUE(read.warnings.empty());

    // The same history in a package of another design with the same objects.
    Design other = makeDesign(3);
    // A changed name is enough to change the design text and with it the hash.
    other.name = "Other";
    QMDesignDocument foreign(other);
    // document.write stores these bytes as they are, so the entry keeps the hash of the first
    // design.
    foreign.history = document.history;
    foreign.write(path);
    QMDesignDocument opened = QMDesignDocument::read(path);
    std::filesystem::remove(path);
    EXPECT_EQ(openedUndoStack(opened), UndoStack());
    EXPECT_FALSE(opened.history);
    EXPECT_TRUE(opened.warnings.contains(QMDesignDocument::Warning::discardedHistory()));
}

TEST(HistoryFormat, UntiedHistoryMustReplayOntoTheDesign)
{
    Design design = makeDesign(2);
    UndoStack stack(std::nullopt);
    // The stack ends with an applied replacement, whose result must be found in the design, and an
    // undone rename, which must be able to apply again.
    stack.perform(C::ReplaceObject{numberedID(1), makeRun(1, 50)}, "Edit", design);
    stack.perform(C::Rename{"Later"}, "Rename", design);
    stack.undo(design);

    QMDesignDocument matching(design);
    setUndoStack(matching, stack);
    EXPECT_EQ(openedUndoStack(matching), stack);
    EXPECT_TRUE(matching.warnings.empty());

    // Hand-edited: the stored step names an object of the design but not its state there, or
    // a redo step cannot apply.
    Design changed = design;
    // The applied step left object 1 as makeRun(1, 50), but the design now holds makeRun(1, 70).
    // With no hash to compare, this mismatch is what rejects the history.
    changed.objects[0] = makeRun(1, 70);
    QMDesignDocument elsewhere(changed);
    setUndoStack(elsewhere, stack);
    EXPECT_EQ(openedUndoStack(elsewhere), UndoStack());
    EXPECT_TRUE(elsewhere.warnings.contains(QMDesignDocument::Warning::discardedHistory()));

    QMDesignDocument corrupt(design);
    corrupt.history = Bytes{'{'};
    EXPECT_EQ(openedUndoStack(corrupt), UndoStack());
    EXPECT_TRUE(corrupt.warnings.contains(QMDesignDocument::Warning::discardedHistory()));
}

TEST(HistoryFormat, RepeatedObjectIDsOpenReadOnly)
{
    Design design = makeDesign(2);
    // Adds a second object with id 1. Writing accepts the repeated id; it is reading that sets
    // isReadOnly and adds the warning.
    design.objects.push_back(makeRun(1, 80));
    const Bytes package = PackageWriter::archiveBytes(QMDesignDocument(design));
    QMDesignDocument read = PackageReader::read(ByteView(package));
    EXPECT_TRUE(read.isReadOnly);
    EXPECT_TRUE(read.warnings.contains(QMDesignDocument::Warning::duplicateObjectIDs(1)));
    EXPECT_EQ(QMDesignDocument::Warning::duplicateObjectIDs(1).caseText(), "duplicateObjectIDs(1)");
    // The same design without the extra object opens for editing, so the repeated id is the cause.
    EXPECT_FALSE(PackageReader::read(ByteView(PackageWriter::archiveBytes(QMDesignDocument(makeDesign(2))))).isReadOnly);
}

// Python's json module reads the entry, with the keys in the order of the format tables.
TEST(HistoryFormat, PythonReadsTheKeyOrder)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        GTEST_SKIP() << "no python3";
    Design design = makeDesign(2);
    UndoStack stack = fullStack(design);
    QMDesignDocument document(design);
    setUndoStack(document, stack);
    auto path = std::filesystem::temp_directory_path() / "qm-editing-history.json";
    // The temporary stream closes at the end of the statement, so the file is complete before
    // Python opens it. The script below is written the same way.
    std::ofstream(path, std::ios::binary) << text(*document.history);
    // Python dictionaries keep insertion order, so list(h) gives the keys as they stand in the
    // file. A failed assert makes the interpreter exit with a nonzero status. Step 9 is the undone
    // batch, which shows that redo steps are written too.
    const std::string script =
        "import json,sys\n"
        "h=json.load(open(sys.argv[1]))\n"
        "assert list(h)==['cursor','droppedSteps','maxEstimatedBytes','steps'], list(h)\n"
        "s=h['steps'][2]\n"
        "assert list(s)==['coalescingKey','command','estimatedBytes','inverse','label'], list(s)\n"
        "assert list(s['command']['replaceObject'])==['after','id']\n"
        "assert list(s['inverse']['restoreObject'])==['before','id']\n"
        "assert list(h['steps'][0]['command']['insert'])==['at','object']\n"
        "assert h['steps'][9]['command']['batch']['_0'][1]=={'batch':{'_0':[{'rename':{'to':'Inner'}}]}}\n"
        "assert h['steps'][6]['command']=={'setHoop':{}}\n";
    auto scriptPath = std::filesystem::temp_directory_path() / "qm-editing-history.py";
    std::ofstream(scriptPath) << script;
    const int status = std::system(("/usr/bin/python3 " + scriptPath.string() + " " + path.string()).c_str());
    std::filesystem::remove(path);
    std::filesystem::remove(scriptPath);
    EXPECT_EQ(status, 0);
}

} // namespace
} // namespace qm

namespace qm {
namespace {

// A design with an imported block large enough for design.json to hold its records compact.
Design designWithLargeBlock()
{
    Design design = makeDesign(2);
    std::vector<Stitch> records;
    // Lays 2000 distinct points in rows of 97: record 0 is at (0, 0), record 97 at (0, 1) and the
    // last, 1999, at (59, 20).
    for (int i = 0; i < 2000; ++i)
        records.push_back(Stitch::stitchTo(Point{i % 97, i / 97}));
    design.objects.push_back(ImportedStitchObject(
        ObjectBase(numberedID(20), "Imported", 0, Provenance::imported, true, false), StitchBlock(0, std::move(records))));
    return design;
}

} // namespace

// A package whose design.json was pretty-printed throughout, as earlier versions wrote it, opens
// with its history; saved again it holds the compact text and still opens with its history.
TEST(HistoryFormat, HistoryOfALargeImportedDesignSurvivesTheTextForm)
{
    const auto path = std::filesystem::temp_directory_path() / "qm-editing-text-form.qmdesign";
    Design design = designWithLargeBlock();
    UndoStack stack(std::nullopt);
    stack.perform(C::Rename{"Renamed"}, "Rename", design);
    QMDesignDocument document(design);
    writeDocument(document, stack, path);

    // Filled by the first replacement and hashed in the second, so the design entry has to be
    // replaced before the history entry.
    std::string pretty;
    PackageWriter::replaceEntry(path, QMDesignDocument::designEntry, [&](const Bytes& compact) {
        pretty = dumpJsonPretty(parseJson(text(compact)));
        // More than double the size proves that the stored text really was compact and that the
        // two forms differ.
        EXPECT_LT(compact.size() * 2, pretty.size());
        return Bytes(pretty.begin(), pretty.end());
    });
    PackageWriter::replaceEntry(path, QMDesignDocument::historyEntry, [&](const Bytes&) {
        // The hash covers the text, not the decoded design, so the history must be tied again to
        // the pretty form; the hash written earlier belongs to the compact bytes.
        return *fittedHistoryEntry(stack, QMDesignDocument::designHash(std::string_view(pretty)), 1 << 20);
    });
    QMDesignDocument earlier = QMDesignDocument::read(path);
    EXPECT_EQ(earlier.design, design);
    EXPECT_EQ(openedUndoStack(earlier), stack);
    EXPECT_FALSE(earlier.warnings.contains(QMDesignDocument::Warning::discardedHistory()));

    // Saving writes the design compactly again and renews the hash to match, which is why the
    // reopened history is accepted without a warning.
    writeDocument(earlier, stack, path);
    const Bytes written = QMDesignDocument::entryData(path, QMDesignDocument::designEntry);
    EXPECT_LT(written.size() * 2, pretty.size());
    QMDesignDocument reopened = QMDesignDocument::read(path);
    std::filesystem::remove(path);
    EXPECT_EQ(reopened.design, design);
    EXPECT_EQ(openedUndoStack(reopened), stack);
    EXPECT_TRUE(reopened.warnings.empty());
}

} // namespace qm
