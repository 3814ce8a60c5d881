/*
 * Pins down, with GoogleTest, how automation scripts are read from JSON, checked, confined to an
 * output folder, turned into key presses, logged and animated. Script text goes through decoding
 * and then validation, and both kinds of failure come back as one readable sentence that the tests
 * compare with the expected wording. The folder, file name, key, log and animation rules are
 * tested directly, without running a script. The tests share helper functions but no state, so
 * they can run in any order; those that touch the disk work in a temporary folder of their own.
 * Much of the expected text is compared exactly, so rewording a message means changing it here
 * too.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "App/Automation/AutomationAnimation.h"
#include "App/Automation/AutomationKey.h"
#include "App/Automation/AutomationLog.h"
#include "App/Automation/AutomationSandbox.h"
#include "App/Automation/AutomationScript.h"
#include "Engine/Document/ArtworkAssets.h"
#include "Engine/Editing/ArtworkPlacement.h"

using namespace qm;

namespace {

// Copies the characters one by one, so multi-byte UTF-8 passes through unchanged and no
// terminating zero is added.
Bytes bytesOf(const std::string& text)
{
    return Bytes(text.begin(), text.end());
}

// The sentence a document gives, from decoding or validation; empty when it passes.
std::string loadSentence(const std::string& json, bool hasOutput = true)
{
    try {
        // Decoding and validation share one try block: a script that cannot be decoded never
        // reaches validation, and either exception ends up as the returned sentence. The flag
        // tells validation whether an output folder is available, which steps such as “save”
        // depend on.
        AutomationScript::decode(bytesOf(json)).validate(hasOutput);
        return {};
    } catch (const std::exception& error) {
        return describeAutomationError(error);
    }
}

// Returns the leading bytes instead of a yes or no, so a failed comparison prints the text that
// was really produced. The count is in bytes, which suits callers passing size(), since “›” takes
// three bytes in UTF-8.
std::string startsWith(const std::string& text, std::size_t count)
{
    return text.substr(0, std::min(count, text.size()));
}

// Owns a fresh directory for the length of a scope. Pass it by reference if it is ever shared,
// because a copy would delete the same directory when it goes out of scope.
struct TempFolder {
    std::filesystem::path path;
    TempFolder()
    {
        // mkdtemp overwrites the six X characters in place with a unique ending, so the pattern
        // has to be a writable string and not a literal.
        std::string pattern = (std::filesystem::temp_directory_path() / "qm-automation-XXXXXX").string();
        path = mkdtemp(pattern.data());
    }
    // remove_all deletes symbolic links themselves without following them, so tests may leave
    // links in the folder.
    ~TempFolder() { std::filesystem::remove_all(path); }
};

} // namespace

TEST(AutomationScriptTest, DecodesStepsWithTheirFieldsAndIgnoresUnknownKeys)
{
    // Two unknown keys are planted, “comment” inside a step and “extra” at the top level, and
    // neither may cause an error. The null “on” has to read the same as a missing one.
    const auto script = AutomationScript::decode(bytesOf(
        R"({"steps": [{"do": "wait", "seconds": 2, "comment": "x"}, {"do": "export", "name": "a.dst", "on": null,
            "frame": [1, 2.5], "acknowledgeWarnings": true}], "onFailure": "continue", "extra": 1})"));
    // Stops the test here on a wrong count, because the indexing below would otherwise run past
    // the end.
    ASSERT_EQ(script.steps.size(), 2u);
    EXPECT_EQ(script.steps[0].verb, AutomationScript::Verb::wait);
    EXPECT_EQ(script.steps[0].seconds, 2.0);
    EXPECT_EQ(script.steps[1].verb, AutomationScript::Verb::exportFile);
    EXPECT_EQ(script.steps[1].name, "a.dst");
    EXPECT_EQ(script.steps[1].on, std::nullopt);
    EXPECT_EQ(script.steps[1].frame, (std::vector<double>{1, 2.5}));
    EXPECT_EQ(script.steps[1].acknowledgeWarnings, true);
    EXPECT_EQ(script.onFailure, AutomationScript::OnFailure::continueRun);

    // An empty step list is valid input, and a null “onFailure” stays unset instead of turning
    // into a default at this stage.
    const auto empty = AutomationScript::decode(bytesOf(R"({"steps": [], "onFailure": null})"));
    EXPECT_TRUE(empty.steps.empty());
    EXPECT_EQ(empty.onFailure, std::nullopt);
    // With no steps there is no last one to look at, so the answer has to be false and the list
    // must not be read.
    EXPECT_FALSE(empty.endsWithQuit());
    EXPECT_TRUE(AutomationScript::decode(bytesOf(R"({"steps": [{"do": "mark", "label": "A"}, {"do": "quit"}]})"))
                    .endsWithQuit());
}

TEST(AutomationScriptTest, EveryVerbRoundTripsThroughItsText)
{
    for (const auto verb : AutomationScript::allVerbs())
        EXPECT_EQ(AutomationScript::verb(AutomationScript::verbText(verb)), verb);
    // The round trip above would still pass if a verb's text were changed in both directions at
    // once, so two spellings are fixed literally. This one also differs from its enumerator,
    // exportFile.
    EXPECT_EQ(AutomationScript::verbText(AutomationScript::Verb::exportFile), "export");
    // Also fixes which verb is last in the list; a verb added after it means updating this line.
    EXPECT_EQ(AutomationScript::verbText(AutomationScript::allVerbs().back()), "pressInspectorButton");
}

TEST(AutomationScriptTest, DecodingFailuresNameTheirPath)
{
    struct Case {
        std::string json;
        std::string prefix; // the sentence up to the reader's own description
    };
    // Positions count from one, so the bad third entry is “step 3”, and an index inside “frame” is
    // worded as a step too. A missing “do” is reported at the step that lacks it, while a null or
    // misspelt one is reported at “do” itself. Verbs are case-sensitive: “Wait” fails.
    const std::vector<Case> cases{
        {R"({"steps": [{"do": "wait", "seconds": 1}, {"do": "mark", "label": "a"}, {"do": "Wait"}]})",
         "The script could not be read at steps › step 3 › do: "},
        {R"({"steps": [{"verb": "wait"}]})", "The script could not be read at steps › step 1: "},
        {R"({"step": []})", "The script could not be read: "},
        {R"({"steps": [], "onFailure": "Continue"})", "The script could not be read at onFailure: "},
        {R"({"steps": [{"do": "wait", "on": 1}]})", "The script could not be read at steps › step 1 › on: "},
        {R"({"steps": [{"do": "wait"}, {"do": "setWindowFrame", "frame": ["a"]}]})",
         "The script could not be read at steps › step 2 › frame › step 1: "},
        {R"({"steps": [{"do": null}]})", "The script could not be read at steps › step 1 › do: "},
        {R"({"steps": [3]})", "The script could not be read at steps › step 1: "},
        {R"([1, 2])", "The script could not be read: "},
        {"not json", "The script could not be read: "},
    };
    for (const auto& c : cases) {
        const auto sentence = loadSentence(c.json);
        // Only the part before the reader's own description is compared, so that description may
        // change freely.
        EXPECT_EQ(startsWith(sentence, c.prefix.size()), c.prefix) << c.json;
        // Strictly longer than the prefix: some description has to follow the colon.
        EXPECT_GT(sentence.size(), c.prefix.size()) << c.json;
    }
}

TEST(AutomationScriptTest, ValidationNamesTheFirstBrokenRule)
{
    // The steps are written without the surrounding brackets, so one case can hold several,
    // separated by commas. An empty sentence means the script must pass.
    struct Case {
        std::string steps;
        std::string sentence;
        // Cases that leave this out run with an output folder; only those about a missing folder
        // set it to false.
        bool hasOutput = true;
    };
    // Limits are tried on both sides: a width of 799.5 fails and 800 by 520 passes; seeking to 1.5
    // fails while 0 and 1 pass. “Needs name” is about a missing field, as searching for an empty
    // name passes. The .qmdesign ending is matched whatever its case. Steps after “quit” are still
    // checked, which is why “openOutput” is reported as step 2.
    const std::vector<Case> cases{
        {R"({"do": "wait"})", "Step 1: “wait” needs “seconds”."},
        {R"({"do": "mark"})", "Step 1: “mark” needs “label”."},
        {R"({"do": "setWindowFrame", "frame": [0, 0, 799.5, 520]})",
         "Step 1: “frame” must be [x, y, width ≥ 800, height ≥ 520]."},
        {R"({"do": "setWindowFrame", "frame": [0, 0, 800]})", "Step 1: “frame” must be [x, y, width ≥ 800, height ≥ 520]."},
        {R"({"do": "search"})", "Step 1: “search” needs “name”."},
        {R"({"do": "selectObject"})", "Step 1: “selectObject” needs “name”."},
        {R"({"do": "importArtwork"})", "Step 1: “importArtwork” needs “name”."},
        {R"({"do": "openDesign"})", "Step 1: “openDesign” needs “name”."},
        {R"({"do": "selectDesign"})", "Step 1: “selectDesign” needs “name”."},
        {R"({"do": "setBackground"})", "Step 1: “setBackground” needs “name”."},
        {R"({"do": "setSpeed"})", "Step 1: “setSpeed” needs “name”."},
        {R"({"do": "showSheet"})", "Step 1: “showSheet” needs “name”."},
        {R"({"do": "digitizeRaster"})", "Step 1: “digitizeRaster” needs “name”."},
        {R"({"do": "importVectors"})", "Step 1: “importVectors” needs “name”."},
        {R"({"do": "sortLibrary"})", "Step 1: “name” must be one of name, dateAdded, dateModified, rating, stitchCount."},
        {R"({"do": "setOverlay", "name": "grid", "on": true})",
         "Step 1: “name” must be one of density, jumps, nodes, rulers, sequence, checks."},
        {R"({"do": "setOverlay", "name": "jumps"})", "Step 1: “setOverlay” needs “on”."},
        {R"({"do": "setZoom"})", "Step 1: “setZoom” needs “value”."},
        {R"({"do": "setTilt"})", "Step 1: “setTilt” needs “value”."},
        {R"({"do": "mark", "label": "a"}, {"do": "wait", "seconds": 1}, {"do": "seek", "value": 1.5})",
         "Step 3: “value” is a fraction of the design from 0 to 1."},
        {R"({"do": "scrub", "from": 0, "to": 1, "seconds": 0})",
         "Step 1: “scrub” needs “from” and “to” (0 to 1) and “seconds” above zero."},
        {R"({"do": "showSettings", "name": "general"})", "Step 1: “showSettings” needs “name”: appearance, privacy."},
        {R"({"do": "showExport"})", "Step 1: “showExport” needs “format”."},
        {R"({"do": "save", "name": "a.qmdesign"})",
         "Step 1: “save” needs QUILLMARSH_AUTOMATION_OUTPUT to name the folder it may use.", false},
        {R"({"do": "quit"}, {"do": "openOutput", "name": "a.qmdesign"})",
         "Step 2: “openOutput” needs QUILLMARSH_AUTOMATION_OUTPUT to name the folder it may use.", false},
        {R"({"do": "export"})", "Step 1: “export” needs “name”."},
        {R"({"do": "export", "name": "a/b.dst"})", "Step 1: “a/b.dst” is not a plain file name. Give a name, not a path."},
        {R"({"do": "save", "name": "test"})", "Step 1: “name” must end in .qmdesign."},
        {R"({"do": "openOutput", "name": "a.dst"})", "Step 1: “name” must end in .qmdesign."},
        {R"({"do": "placeText", "name": "Hi"})", "Step 1: “placeText” needs “frame” as [x, y] in millimetres."},
        {R"({"do": "placeText", "frame": [1, 2]})", "Step 1: “placeText” needs “name”."},
        {R"({"do": "pressKey"})", "Step 1: “pressKey” needs “name”."},
        {R"({"do": "pressKey", "name": "alt-a"})", "Step 1: “pressKey” does not know the key “alt-a”."},
        {R"({"do": "animateSelection", "name": "move"})", "Step 1: “animateSelection” needs “value”."},
        {R"({"do": "animateArtwork", "value": 2})", "Step 1: “animateArtwork” needs “name”: move, scale or rotate."},
        // Passing steps.
        {R"({"do": "save", "name": "Test.QMDESIGN"}, {"do": "export", "name": "out.dst"})", ""},
        {R"({"do": "setWindowFrame", "frame": [0, 0, 800, 520]}, {"do": "applyFix", "name": "x", "value": 3}, {"do": "quit"})", ""},
        {R"({"do": "search", "name": ""}, {"do": "seek", "value": 0}, {"do": "seek", "value": 1})", ""},
    };
    // Wraps the fragment into a whole script, so {"do": "wait"} becomes {"steps": [{"do":
    // "wait"}]} and goes through the same decoding as a real document.
    for (const auto& c : cases)
        EXPECT_EQ(loadSentence(R"({"steps": [)" + c.steps + "]}", c.hasOutput), c.sentence) << c.steps;
}

TEST(AutomationSandboxTest, PathRules)
{
    TempFolder temp;
    // The home folder is handed to the sandbox as an argument, so a made-up one inside the
    // temporary folder keeps the test independent of the real home.
    const auto home = temp.path / "home";
    std::filesystem::create_directories(home / "Documents" / "inner");
    std::filesystem::create_directories(home / "Desktop2");
    std::filesystem::create_directories(temp.path / "out");
    // Both links sit outside the made-up home but lead into it, so a check of the path as written
    // would miss them; the sandbox has to judge where they lead.
    std::filesystem::create_symlink(home / "Documents" / "inner", temp.path / "toDocuments");
    std::filesystem::create_symlink(home, temp.path / "toHome");
    // The unnamed stream is destroyed at the end of the statement, which closes the file before
    // the checks look at it.
    std::ofstream(temp.path / "plain") << "x";

    const auto sentence = [&](const std::string& path) -> std::string {
        try {
            // The folder rules are enforced in the constructor, so building the object is the
            // whole check. Any exception other than AutomationInvalid escapes the lambda and fails
            // the test.
            AutomationSandbox sandbox(path, home);
            return {};
        } catch (const AutomationInvalid& invalid) {
            return invalid.description();
        }
    };
    // The message shows the resolved path, and the system's temporary folder may itself lie behind
    // a link, so the expected text has to be resolved in the same way. It names Documents, not the
    // inner folder that the link points to.
    const auto documents = AutomationSandbox::resolved(home).string() + "/Documents";
    EXPECT_EQ(sentence("out/run1"), "Automation paths must be absolute.");
    EXPECT_EQ(sentence((temp.path / "toDocuments").string()),
              "Automation may not use cloud-synced or privacy-protected folders (" + documents + ").");
    EXPECT_EQ(sentence((temp.path / "toHome").string()), "Automation may not use the home folder or the volume root.");
    EXPECT_EQ(sentence("/"), "Automation may not use the home folder or the volume root.");
    // Lying under the home folder is no reason for refusal in itself, nor is a name that merely
    // begins with “Desktop”.
    EXPECT_EQ(sentence((home / "Desktop2").string()), "");
    EXPECT_EQ(sentence((temp.path / "out" / ".." / "out").string()), "");
    // An ordinary file at the path gets the same answer as nothing at all, because a folder is
    // required.
    EXPECT_EQ(sentence((temp.path / "plain").string()),
              "The automation output folder does not exist. Create it first; Quillmarsh will not.");
    EXPECT_EQ(sentence((temp.path / "missing").string()),
              "The automation output folder does not exist. Create it first; Quillmarsh will not.");
}

TEST(AutomationSandboxTest, FileNamesAndNoOverwriting)
{
    const auto plain = [](const std::string& name) {
        try {
            AutomationSandbox::checkPlainFileName(name);
            return true;
        } catch (const AutomationInvalid&) {
            return false;
        }
    };
    EXPECT_TRUE(plain("a.qmdesign"));
    // 120 characters is the longest name allowed; the list of refused names below includes one of
    // 121.
    EXPECT_TRUE(plain(std::string(120, 'a')));
    // 120 user-perceived characters of several bytes each are still plain.
    std::string accented;
    // Each round adds an “e” and a combining accent, three bytes in all. The result is 360 bytes
    // and 240 code points but 120 visible characters, so a limit counted in bytes or code points
    // would refuse it.
    for (int k = 0; k < 120; ++k)
        accented += "e\xcc\x81";
    EXPECT_TRUE(plain(accented));
    // The name with a zero byte is built with an explicit length of 3; without it the string would
    // end at the zero and become just “a”.
    for (const auto& name : {std::string(".hidden"), std::string("a/b"), std::string("a:b"), std::string(),
                             std::string(121, 'a'), std::string("a\0b", 3)})
        EXPECT_FALSE(plain(name)) << name;

    TempFolder temp;
    std::ofstream(temp.path / "kept.dst") << "old";
    // The home folder given here need not exist for the sandbox to be built.
    const AutomationSandbox sandbox(temp.path.string(), "/nonexistent-home");
    EXPECT_EQ(sandbox.newFile("new.dst"), AutomationSandbox::resolved(temp.path) / "new.dst");
    EXPECT_EQ(sandbox.existingFile("kept.dst"), AutomationSandbox::resolved(temp.path) / "kept.dst");
    try {
        sandbox.newFile("kept.dst");
        // Reached only if no exception was thrown; without it, a call that wrongly succeeds would
        // go unnoticed.
        ADD_FAILURE();
    } catch (const AutomationInvalid& invalid) {
        EXPECT_EQ(invalid.description(), "“kept.dst” already exists in the output folder; automation does not overwrite files.");
    }
    try {
        sandbox.existingFile("absent.qmdesign");
        ADD_FAILURE();
    } catch (const AutomationInvalid& invalid) {
        EXPECT_EQ(invalid.description(), "“absent.qmdesign” is not in the output folder.");
    }
    // Reads the file back to show that the refused request left its content alone. Reading a
    // single word is enough for “old”.
    std::ifstream kept(temp.path / "kept.dst");
    std::string content;
    kept >> content;
    EXPECT_EQ(content, "old");
}

TEST(AutomationKeyTest, ParsesNamesIntoKeysAndQtKeys)
{
    struct Case {
        std::string name;
        std::uint16_t code;
        std::string characters;
        std::uint32_t flags;
        Qt::Key qt;
        Qt::KeyboardModifiers modifiers;
    };
    // Names ignore case and tolerate a doubled hyphen. Flags combine: command gives 0x100000 and
    // shift 0x20000, so both give 0x120000. Command becomes Qt's ControlModifier and control its
    // MetaModifier, following Qt's convention on macOS. Shift turns “s” into “S” but leaves “.” as
    // it is, and shift with tab becomes Key_Backtab.
    const std::vector<Case> cases{
        {"Shift-Tab", 48, "\x19", 0x20000, Qt::Key_Backtab, Qt::ShiftModifier},
        {"shift--tab", 48, "\x19", 0x20000, Qt::Key_Backtab, Qt::ShiftModifier},
        {"command-s", 1, "s", 0x100000, Qt::Key_S, Qt::ControlModifier},
        {"command-shift-s", 1, "S", 0x120000, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier},
        {"left", 123, "\xef\x9c\x82", 0xA00000, Qt::Key_Left, {}},
        {"shift-left", 123, "\xef\x9c\x82", 0xA20000, Qt::Key_Left, Qt::ShiftModifier},
        {"ESCAPE", 53, "\x1b", 0, Qt::Key_Escape, {}},
        {"return", 36, "\r", 0, Qt::Key_Return, {}},
        {".", 47, ".", 0, Qt::Key_Period, {}},
        {"period", 47, ".", 0, Qt::Key_Period, {}},
        {"shift-.", 47, ".", 0x20000, Qt::Key_Period, Qt::ShiftModifier},
        {"option-control-7", 26, "7", 0xC0000, Qt::Key_7, Qt::AltModifier | Qt::MetaModifier},
    };
    for (const auto& c : cases) {
        const auto key = AutomationKey::parse(c.name);
        // The result is dereferenced below, so an unparsed name has to end the test here.
        ASSERT_TRUE(key) << c.name;
        EXPECT_EQ(key->code, c.code) << c.name;
        EXPECT_EQ(key->characters, c.characters) << c.name;
        EXPECT_EQ(key->flags, c.flags) << c.name;
        EXPECT_EQ(key->qtKey(), c.qt) << c.name;
        EXPECT_EQ(key->qtModifiers(), c.modifiers) << c.name;
    }
    // A modifier needs a key after it, so “shift” and “shift-” both fail. Near misses such as
    // “esc” and “alt-a” are refused rather than mapped to “escape” or “option-a”.
    for (const auto* name : {"esc", "enter", "f1", "-", "shift-", "alt-a", "", "shift", "command-shift"})
        EXPECT_FALSE(AutomationKey::parse(name)) << name;
}

TEST(AutomationLogTest, WritesSortedCompactLinesAndAppends)
{
    AutomationLogEntry step{.t = AutomationLogEntry::roundedSeconds(1.23456), .verb = "openOutput", .status = "failed",
                            .step = 2, .detail = "“a/b” is \"odd\"\n"};
    // Keys come out in alphabetical order, not in the order of the fields, and the verb is written
    // under “do”. Slashes, straight quotes and line breaks are escaped, while curly quotes stay as
    // they are. The time 1.23456 is rounded to 1.235.
    EXPECT_EQ(step.json(),
              R"({"detail":"“a\/b” is \"odd\"\n","do":"openOutput","status":"failed","step":2,"t":1.235})");
    AutomationLogEntry end{.t = AutomationLogEntry::roundedSeconds(2.0004), .verb = "end", .status = "ok"};
    // An unset step or detail is left out instead of being written as null, and 2.0004 rounds to a
    // plain 2 with no decimals.
    EXPECT_EQ(end.json(), R"({"do":"end","status":"ok","t":2})");
    // Half a thousandth rounds up, not down to zero.
    EXPECT_EQ(AutomationLogEntry::roundedSeconds(0.0005), 0.001);
    // Long runs must keep their fraction: the six significant digits C++ streams print by default
    // would lose the .5.
    EXPECT_EQ((AutomationLogEntry{.t = 123456.5, .verb = "end", .status = "ok"}).json(),
              R"({"do":"end","status":"ok","t":123456.5})");

    TempFolder temp;
    std::string echoed;
    // Opens the same folder twice with separate log objects, so the second run shows that earlier
    // lines in the file are kept.
    for (int run = 0; run < 2; ++run) {
        AutomationLog log(temp.path, [&](const std::string& line) { echoed += line; });
        log.append(end);
        // Counts only what this object appended; lines already in the file from the first run are
        // not loaded.
        EXPECT_EQ(log.entries().size(), 1u);
    }
    // Binary mode keeps line endings untranslated, so the comparison is exact to the byte. The
    // echo receives the same text, line break included.
    std::ifstream in(temp.path / AutomationLog::fileName, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string line = R"({"do":"end","status":"ok","t":2})" "\n";
    EXPECT_EQ(written, line + line);
    EXPECT_EQ(echoed, line + line);
    // A folder that cannot be written loses the line from the file only.
    AutomationLog lost(temp.path / "missing", [](const std::string&) {});
    // Appending must not throw here, and the entry still has to be kept in memory.
    lost.append(end);
    EXPECT_EQ(lost.entries().size(), 1u);
}

TEST(AutomationAnimationTest, ScalingFollowsTheLayersOwnAxesAlsoWhenTurned)
{
    // A layer 40 wide and 20 high with its origin at (10, 5) and no rotation, which keeps the
    // expected numbers easy to follow.
    ArtworkLayer upright;
    upright.assetPath = std::string(RasterArtwork::assetFolder) + "picture.png";
    upright.a = 40;
    upright.d = 20;
    upright.tx = 10;
    upright.ty = 5;
    // The arguments are the kind of change, its full amount, how far it has progressed from 0 to
    // 1, and the starting layer. Scaling by 0.5 at full progress gives 20 by 10 and leaves the
    // origin in place.
    const auto halved = AutomationAnimation::artworkLayer("scale", 0.5, 1, upright);
    ASSERT_TRUE(halved);
    EXPECT_NEAR(ArtworkPlacement::width(*halved), 20, 1e-9);
    EXPECT_NEAR(ArtworkPlacement::height(*halved), 10, 1e-9);
    EXPECT_NEAR(halved->tx, 10, 1e-9);
    EXPECT_NEAR(halved->ty, 5, 1e-9);

    // The same layer turned a quarter turn: its own width and height double too.
    const auto turned = ArtworkPlacement::rotated(upright, 90);
    const auto doubled = AutomationAnimation::artworkLayer("scale", 2, 1, turned);
    ASSERT_TRUE(doubled);
    EXPECT_NEAR(ArtworkPlacement::width(*doubled), 80, 1e-6);
    EXPECT_NEAR(ArtworkPlacement::height(*doubled), 40, 1e-6);
    // The corner is taken from the turned layer, since turning may have moved it away from (10,
    // 5). Scaling has to keep that point fixed.
    const auto corner = ArtworkPlacement::point(turned, 0, 0);
    EXPECT_NEAR(ArtworkPlacement::point(*doubled, 0, 0).x, corner.x, 1e-6);
    EXPECT_NEAR(ArtworkPlacement::point(*doubled, 0, 0).y, corner.y, 1e-6);

    // A move goes down by 0.4 of its distance across. Half of a move by 10 is therefore 5 across
    // and 2 down, taking (10, 5) to (15, 7).
    const auto moved = AutomationAnimation::artworkLayer("move", 10, 0.5, upright);
    EXPECT_NEAR(moved->tx, 15, 1e-9);
    EXPECT_NEAR(moved->ty, 7, 1e-9);
    EXPECT_EQ(AutomationAnimation::artworkLabel("scale"), "Resize Artwork");
    // An unknown kind falls back to the label for moving.
    EXPECT_EQ(AutomationAnimation::selectionLabel("spin"), "Move");
    EXPECT_EQ(AutomationAnimation::smoothstep(0.5), 0.5);
    // A move does not depend on the bounds, so empty ones will do; the full distance of 10 gives 4
    // down, the same ratio as for artwork.
    EXPECT_EQ(AutomationAnimation::selectionDrag("move", 10, 1, FBounds{}),
              (SelectionDrag{SelectionDrag::Move{10, 4}}));
    // Scaling is anchored at the first corner of the bounds, (1, 2), with the same factor on both
    // axes.
    EXPECT_EQ(AutomationAnimation::selectionDrag("scale", 2, 1, FBounds{1, 2, 5, 6}),
              (SelectionDrag{SelectionDrag::Scale{2, 2, FPoint{1, 2}}}));
    // Rotation turns about the middle of the bounds: halfway along 4 and 6 is (2, 3).
    EXPECT_EQ(AutomationAnimation::selectionDrag("rotate", 90, 1, FBounds{0, 0, 4, 6}),
              (SelectionDrag{SelectionDrag::Rotate{90, FPoint{2, 3}}}));
}
