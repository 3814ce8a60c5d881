#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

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
    QMDesignDocument document(makeDesign(1));
    document.history = Bytes(json.begin(), json.end());
    return document;
}

// A stack that holds every command and inverse case.
UndoStack fullStack(Design& design)
{
    UndoStack stack(123456);
    DesignMetadata metadata;
    metadata.author = "Ann";
    metadata.created = Date{1'800'000'000'123};
    stack.perform(C::Insert{makeRun(10), 1}, "Insert", design);
    stack.perform(C::Move{numberedID(10), 0}, "Move", design);
    DesignObject changed = makeRun(10, 5);
    stack.perform(C::ReplaceObject{numberedID(10), changed}, "Edit", design, "drag");
    stack.perform(C::Rename{"Renamed"}, "Rename", design);
    stack.perform(C::SetPalette{{ColorStop{RGB(1, 2, 3), "red"}}}, "Palette", design);
    stack.perform(C::SetHoop{Hoop("Hoop", 100, 120)}, "Hoop", design);
    stack.perform(C::SetHoop{std::nullopt}, "No hoop", design);
    stack.perform(C::SetArtwork{{makeLayer(3, "assets/artwork/a.png")}}, "Artwork", design);
    stack.perform(C::SetMetadata{metadata}, "Metadata", design);
    stack.perform(C::Batch{{C::Remove{numberedID(10)}, C::Batch{{C::Rename{"Inner"}}}}}, "Batch", design);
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
    EXPECT_NE(json.find("\n  \"cursor\": 9,\n  \"droppedSteps\": 0,\n  \"maxEstimatedBytes\": 123456,\n  \"steps\""),
              std::string::npos)
        << json.substr(0, 200);
    EXPECT_NE(json.find("\"created\": \"2027-01-15T08:00:00.123Z\""), std::string::npos);

    // Through a package on disk (the history's artwork is not stored in this package).
    document.design.artwork.clear();
    auto path = std::filesystem::temp_directory_path() / "qm-editing-history.qmdesign";
    document.write(path);
    QMDesignDocument read = QMDesignDocument::read(path);
    std::filesystem::remove(path);
    EXPECT_EQ(openedUndoStack(read), stack);
    EXPECT_TRUE(read.warnings.empty());
}

TEST(HistoryFormat, OptionalKeysAreLeftOut)
{
    UndoStack stack(std::nullopt);
    Design design = makeDesign(1);
    stack.perform(C::SetHoop{std::nullopt}, "No hoop", design);
    const Json json = stack.toJson();
    EXPECT_FALSE(json.contains("maxEstimatedBytes"));
    EXPECT_FALSE(json["steps"][0].contains("coalescingKey"));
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
    return R"({"cursor":)" + std::to_string(cursor) + R"(,"droppedSteps":0,"steps":[{"command":)" + command +
           R"(,"estimatedBytes":10,"inverse":)" + inverse + R"(,"label":"L"}]})";
}

std::string nestedBatch(int depth)
{
    std::string json = R"({"rename":{"to":"x"}})";
    for (int i = 0; i < depth; ++i)
        json = R"({"batch":{"_0":[)" + json + "]}}";
    return json;
}

TEST(HistoryFormat, ReadingTable)
{
    enum class Outcome { reads, corrupt, invalidHistory };
    struct Case {
        const char* name;
        std::string json;
        Outcome outcome;
    };
    const std::string layer = R"({"id":"A1000000-0000-0000-0000-000000000001","name":"n","a":1,"b":0,"c":0,"d":1,"tx":0,"ty":0,"opacity":0.5,"visible":true,"locked":false,"assetPath":")";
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
    EXPECT_EQ(openedUndoStack(document), UndoStack());
    EXPECT_FALSE(document.history);
    EXPECT_EQ(document.warnings, std::set<QMDesignDocument::Warning>{QMDesignDocument::Warning::discardedHistory()});
    EXPECT_EQ(QMDesignDocument::Warning::discardedHistory().caseText(), "discardedHistory");

    // Other damage still fails the open.
    QMDesignDocument broken = documentWithHistory("{");
    EXPECT_THROW((void)openedUndoStack(broken), JsonDecodeError);
    EXPECT_TRUE(broken.history);
}

TEST(HistoryFormat, UnwritableStackKeepsFormerBytes)
{
    Design design = makeDesign(1);
    UndoStack stack;
    stack.perform(C::SetHoop{Hoop("H", 1, 1)}, "Hoop", design);
    QMDesignDocument document(design);
    setUndoStack(document, stack);
    const auto former = document.history;
    stack.steps[0].command = C::SetHoop{Hoop("H", std::nan(""), 1)};
    EXPECT_THROW(setUndoStack(document, stack), JsonEncodeError);
    EXPECT_EQ(document.history, former);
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
    std::ofstream(path, std::ios::binary) << text(*document.history);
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
