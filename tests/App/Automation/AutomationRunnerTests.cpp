/*
 * Runs whole automation scripts through the real runner, library model and editor, and compares
 * the log, the desk calls and the documents left behind. A test prepares its fixture first (open
 * designs, hooks, environment), then run() writes the script, builds the runner and advances a
 * test clock until the runner finishes. Steps that wait therefore take no real time. The fake desk
 * stands in for the windows and records what the runner asked of it. Expected logs are mostly
 * compared as short summary lines, with the exact file bytes checked in two tests.
 */
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Automation/AutomationRunner.h"
#include "App/Canvas/CanvasWorkspace.h"
#include "App/Editor/DesignEditorModel.h"
#include "App/Playback/PlaybackModel.h"
#include "App/Sessions/EditorScreenModel.h"
#include "tests/App/Library/LibraryTestFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// The windows of a run without a display: one main window that never has a sheet.
struct FakeDesk final : AutomationDesk {
    // Empty until the runner quits the program, so a test can tell "stayed open" from "quit with
    // status 0".
    std::optional<int> quitStatus;
    int keys = 0;
    int activations = 0;
    int abouts = 0;
    // The answer showSettings gives. When false, the step fails with the sentence about the
    // missing Settings menu item.
    bool hasSettingsItem = false;
    std::vector<std::string> panes;
    std::optional<std::string> windowDescription() const override { return "window 1 frame 0,0,1200,800"; }
    void activate() override { ++activations; }
    bool setWindowFrame(double, double, double, double) override { return true; }
    bool hasVisibleWindow(const std::string&) const override { return false; }
    bool mainWindowHasSheet() const override { return false; }
    void closeAboutPanel() override {}
    void showAbout() override { ++abouts; }
    bool showSettings(const std::string& pane) override
    {
        // The pane is stored whether or not the window can be opened.
        panes.push_back(pane);
        return hasSettingsItem;
    }
    bool sendKey(const AutomationKey&) override
    {
        // Counts single presses, so a pressKey step with a repeat count shows up here as several.
        ++keys;
        return true;
    }
    // Fixed answers that reappear in the pressKey log line: "none" at its start, the two flags as
    // active and keyWindow, and "no menu" at its end.
    KeyReport keyReport(const AutomationKey&) const override { return {"none", true, true, "no menu"}; }
    void quitApplication(int status) override { quitStatus = status; }
    InspectorPress pressInspectorButton(const std::string&) override { return {"No object inspector is showing.", false}; }
    std::optional<std::string> sheetTitle() const override { return std::nullopt; }
};

// One isolated run: its own folder, library, desk and runner. The order of the members matters.
// The paths are initialized from temp and root, so those come first, and the runner comes last so
// that it is destroyed while the library and desk it works on still exist.
struct RunFixture {
    QTemporaryDir temp;
    LibraryFixture library;
    FakeDesk desk;
    std::filesystem::path root = temp.path().toStdString();
    std::filesystem::path output = root / "out";
    std::filesystem::path script = root / "script.json";
    // Handed over when run() builds the runner, so a test must fill these in before it calls
    // run().
    AutomationRunner::Hooks hooks;
    std::unique_ptr<AutomationRunner> runner;

    // The output folder has to exist before the run, because the runner refuses a missing one and
    // does not create it.
    RunFixture()
    {
        std::filesystem::create_directories(output);
        std::filesystem::create_directories(root / "home");
    }

    // Builds a fresh map on each call, so a test can change or blank one entry and pass the result
    // to run() without touching other runs.
    Environment environment() const
    {
        return {{"QUILLMARSH_AUTOMATION_SCRIPT", script.string()},
                {"QUILLMARSH_AUTOMATION_OUTPUT", output.string()},
                {"HOME", (root / "home").string()}};
    }

    void run(const std::string& json, Environment environment)
    {
        // The temporary stream closes at the end of this statement, so the script is completely on
        // disk before the runner reads it.
        std::ofstream(script) << json;
        // The runner gets the library's own clock, so one advance moves the script's waits and the
        // library's timed work together.
        runner = std::make_unique<AutomationRunner>(*library.model, desk, std::move(environment), library.clock,
                                                    hooks);
        runner->start();
        // Gives the script at most 1000 steps of 10 ms, ten seconds of clock time. A run that
        // fails at start-up is already finished and advances nothing. A script that needs longer
        // just drops out of the loop, and its missing log lines then fail the test.
        for (int k = 0; k < 1000 && !runner->isFinished(); ++k)
            library.clock->advance(std::chrono::milliseconds(10));
    }
    void run(const std::string& json) { run(json, environment()); }

    // Reads the log as raw bytes, so line ends are compared too. A file that was never written
    // gives an empty string.
    std::string logFile() const
    {
        std::ifstream in(output / AutomationLog::fileName, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    // Puts each entry into one line: step number, verb, status, then the detail after a colon.
    // Step 1 marking "A" becomes "1 mark ok: A". The begin, end and load entries have no step
    // number and start with the verb, and an entry without a detail stops after its status.
    std::vector<std::string> summary() const
    {
        std::vector<std::string> out;
        for (const auto& entry : runner->log().entries())
            out.push_back((entry.step ? std::to_string(*entry.step) + " " : std::string()) + entry.verb + " " +
                          entry.status + (entry.detail ? ": " + *entry.detail : std::string()));
        return out;
    }
};

} // namespace

TEST(AutomationRunnerTest, LogsEveryStepAsSortedJsonLinesAndQuits)
{
    RunFixture f;
    f.run(R"({"steps": [{"do": "mark", "label": "A"}, {"do": "wait", "seconds": 0.25}, {"do": "quit"}]})");
    // Keys stand in alphabetical order, and begin and end carry no "step". The time is the clock's
    // seconds when the step finished: the wait is logged at 0.25, after 25 advances of 10 ms, and
    // later entries keep that time because the clock did not move again.
    EXPECT_EQ(f.logFile(), "{\"detail\":\"window 1 frame 0,0,1200,800\",\"do\":\"begin\",\"status\":\"ok\",\"t\":0}\n"
                           "{\"detail\":\"A\",\"do\":\"mark\",\"status\":\"ok\",\"step\":1,\"t\":0}\n"
                           "{\"do\":\"wait\",\"status\":\"ok\",\"step\":2,\"t\":0.25}\n"
                           "{\"do\":\"quit\",\"status\":\"ok\",\"step\":3,\"t\":0.25}\n"
                           "{\"detail\":\"quit\",\"do\":\"end\",\"status\":\"ok\",\"t\":0.25}\n");
    EXPECT_EQ(f.desk.quitStatus, 0);
    EXPECT_TRUE(f.runner->quitRequested());
}

TEST(AutomationRunnerTest, FailurePolicies)
{
    struct Case {
        std::string json;
        std::vector<std::string> log;
        // The status the program quits with; empty when it must stay open.
        std::optional<int> quit;
    };
    // Without "onFailure" the first failed step ends the run, so the mark "C" never appears in the
    // first log; with "continue" it does. Both runs still close with "end ok", since that line
    // reports the end of the run and not the success of its steps.
    const std::vector<Case> cases{
        {R"({"steps": [{"do": "mark", "label": "A"}, {"do": "selectObject", "name": "x"}, {"do": "mark", "label": "C"}]})",
         {"begin ok: window 1 frame 0,0,1200,800", "1 mark ok: A", "2 selectObject failed: No design is open.", "end ok"},
         std::nullopt},
        {R"({"onFailure": "continue", "steps": [{"do": "mark", "label": "A"}, {"do": "setSpeed", "name": "warp"},
            {"do": "mark", "label": "C"}]})",
         {"begin ok: window 1 frame 0,0,1200,800", "1 mark ok: A", "2 setSpeed failed: Speeds: slow, normal, fast, turbo.",
          "3 mark ok: C", "end ok"},
         std::nullopt},
        // A run that stopped before its final quit still closes everything and quits.
        {R"({"steps": [{"do": "newDesign"}, {"do": "closeDesign"}, {"do": "closeDesign"}, {"do": "quit"}]})",
         {"begin ok: window 1 frame 0,0,1200,800", "1 newDesign ok", "2 closeDesign ok",
          "3 closeDesign failed: No design is open.", "end ok"},
         0},
        {R"({"steps": []})", {"begin ok: window 1 frame 0,0,1200,800", "end ok"}, std::nullopt},
    };
    // Each case gets a new fixture, so no design or quit status carries over from the one before.
    for (const auto& c : cases) {
        RunFixture f;
        f.run(c.json);
        EXPECT_EQ(f.summary(), c.log) << c.json;
        // In the third case the quit step itself is never reached or logged, yet the program still
        // ends with status 0.
        EXPECT_EQ(f.desk.quitStatus, c.quit) << c.json;
        // Reads as "if the run quits, no session is left". Cases that stay open pass whatever they
        // leave behind.
        EXPECT_TRUE(f.library.model->documents().sessions().empty() || !c.quit) << c.json;
    }
}

// Every start-up failure is one "load" line and no step; the program stays open, except when
// a script that ends with quit fails validation: then it closes its designs and ends with 1.
TEST(AutomationRunnerTest, StartUpFailuresLeaveTheProgramOpenUnlessAValidatedScriptEndsWithQuit)
{
    struct Case {
        const char* name;
        std::string json;
        std::map<std::string, std::string> environment; // "" for the fixture's own folder
        std::string load;                               // the "load" line's detail ("…" ends a prefix)
        // Empty when the program stays open. A set value also means that quitRequested() is true
        // and that the open design has been closed.
        std::optional<int> quit;
    };
    // The pairs differ in one thing at a time. The same seek of 1.5 appears without and with a
    // final quit, and only the second ends with status 1. The undecodable script also ends with
    // quit but stays open, because it never got as far as validation.
    const std::vector<Case> cases{
        {"relative script path", R"({"steps": [{"do": "quit"}]})", {{"QUILLMARSH_AUTOMATION_SCRIPT", "script.json"}},
         "Automation paths must be absolute.", std::nullopt},
        {"missing output folder", R"({"steps": [{"do": "quit"}]})", {{"QUILLMARSH_AUTOMATION_OUTPUT", "missing"}},
         "The automation output folder does not exist. Create it first; Quillmarsh will not.", std::nullopt},
        {"undecodable script ending with quit", R"({"steps": [{"do": "Wait"}, {"do": "quit"}]})", {},
         "The script could not be read at steps › step 1 › do: …", std::nullopt},
        {"invalid step, no final quit", R"({"steps": [{"do": "mark", "label": "A"}, {"do": "seek", "value": 1.5}]})", {},
         "Step 2: “value” is a fraction of the design from 0 to 1.", std::nullopt},
        {"invalid step, final quit",
         R"({"steps": [{"do": "mark", "label": "A"}, {"do": "seek", "value": 1.5}, {"do": "quit"}]})", {},
         "Step 2: “value” is a fraction of the design from 0 to 1.", 1},
        {"saving without an output folder, final quit",
         R"({"steps": [{"do": "save", "name": "a.qmdesign"}, {"do": "quit"}]})", {{"QUILLMARSH_AUTOMATION_OUTPUT", ""}},
         "Step 1: “save” needs QUILLMARSH_AUTOMATION_OUTPUT to name the folder it may use.", 1},
    };
    for (const auto& c : cases) {
        RunFixture f;
        // A saved design is open: only a quitting run closes it.
        f.library.model->newDesign();
        auto environment = f.environment();
        // Only a non-empty output value is placed under the fixture's root, so "missing" becomes
        // an absolute path to a folder that does not exist. The empty value stays empty, and
        // "script.json" stays relative, which is the very fault that case needs.
        for (const auto& [key, value] : c.environment)
            environment[key] = key == "QUILLMARSH_AUTOMATION_OUTPUT" && !value.empty() ? (f.root / value).string() : value;
        f.run(c.json, environment);
        const auto log = f.summary();
        // Stops the test here if the count is wrong, since log[0] is read below. One line also
        // proves that no begin entry and no step was logged.
        ASSERT_EQ(log.size(), 1u) << c.name;
        const std::string prefix = "load failed: ";
        // The ellipsis takes three bytes in UTF-8, hence the 3. Searching backwards from position
        // 0 can match only at the very start, so the comparison with 0 is a prefix test. It serves
        // the case whose message goes on with the decoder's own wording.
        if (c.load.size() >= 3 && c.load.compare(c.load.size() - 3, 3, "…") == 0)
            EXPECT_EQ(log[0].rfind(prefix + c.load.substr(0, c.load.size() - 3), 0), 0u) << c.name << ": " << log[0];
        else
            EXPECT_EQ(log[0], prefix + c.load) << c.name;
        EXPECT_EQ(f.desk.quitStatus, c.quit) << c.name;
        EXPECT_EQ(f.runner->quitRequested(), c.quit.has_value()) << c.name;
        EXPECT_EQ(f.library.model->documents().sessions().empty(), c.quit.has_value()) << c.name;
        EXPECT_TRUE(f.runner->isFinished()) << c.name;
    }
    // The failure of the output folder itself reaches no file; the others are in the log file.
    RunFixture f;
    // The output folder is valid here and only the script path is wrong, so the runner has
    // somewhere to write its load line.
    auto environment = f.environment();
    environment["QUILLMARSH_AUTOMATION_SCRIPT"] = "script.json";
    f.run(R"({"steps": []})", environment);
    EXPECT_EQ(f.logFile(), "{\"detail\":\"Automation paths must be absolute.\",\"do\":\"load\",\"status\":\"failed\","
                           "\"t\":0}\n");
    EXPECT_FALSE(std::filesystem::exists(f.root / "missing"));
}

TEST(AutomationRunnerTest, RefusesAProfileWithWorkItDidNotMake)
{
    RunFixture f;
    f.library.model->newDesign();
    // The recovered mark alone causes the refusal; other tests here start with a plain new design
    // open and run normally.
    f.library.model->documents().sessions().front().editor->setRecovered(true);
    f.run(R"({"steps": [{"do": "quit"}]})");
    // The script's only step is quit, and even that does not run: the refusal comes before any
    // step.
    EXPECT_EQ(f.summary(), std::vector<std::string>{"load failed: Automation does not run in a profile with unsaved "
                                                    "designs or recovery copies. Give it a profile of its own."});
    // The recovered design is still there for its owner, and the program stays open with it.
    EXPECT_EQ(f.library.model->documents().sessions().size(), 1u);
    EXPECT_EQ(f.desk.quitStatus, std::nullopt);
}

TEST(AutomationRunnerTest, DesignVerbsDriveTheEditor)
{
    RunFixture f;
    // Several steps fail on purpose, and "continue" lets the later ones run. Names are matched
    // with their case: "lettering", "Tie" and "Export" are refused where "Lettering", "hideTravel"
    // and "palette" work.
    f.run(R"({"onFailure": "continue", "steps": [
        {"do": "newDesign"},
        {"do": "placeText", "name": "Hi", "frame": [10, 20]},
        {"do": "selectObject", "name": "Lettering"},
        {"do": "selectObject", "name": "lettering"},
        {"do": "animateSelection", "name": "move", "value": 10, "seconds": 0.2},
        {"do": "setSequenceOption", "name": "hideTravel"},
        {"do": "setSequenceOption", "name": "Tie"},
        {"do": "showSheet", "name": "palette"},
        {"do": "showSheet", "name": "Export"},
        {"do": "showExport", "format": "dst", "hoop": "130 × 180 mm"},
        {"do": "export", "name": "a.dst", "seconds": 0},
        {"do": "save", "name": "hi.qmdesign"},
        {"do": "save", "name": "hi.qmdesign"},
        {"do": "pressKey", "name": "command-z", "value": 2.9},
        {"do": "showLibrary"},
        {"do": "placeText", "name": "x", "frame": [0, 0]}]})");
    const auto log = f.summary();
    // Begin, 16 steps and end. As begin takes index 0, log[n] is step n in the checks below.
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(log[2], "2 placeText ok: Hi");
    EXPECT_EQ(log[4], "4 selectObject failed: No object named “lettering”.");
    EXPECT_EQ(log[5], "5 animateSelection ok: move");
    EXPECT_EQ(log[7], "7 setSequenceOption failed: setSequenceOption name: tie, lock or hideTravel.");
    EXPECT_EQ(log[8], "8 showSheet ok: palette");
    EXPECT_EQ(log[9].rfind("9 showSheet failed: Sheets: help, shortcuts, duplicates, diagnostics, export, transform,", 0), 0u);
    // The step allowed 0 seconds for the report, so it fails at once instead of waiting for it.
    EXPECT_EQ(log[11], "11 export failed: The export report was not ready in time.");
    EXPECT_EQ(log[12], "12 save ok: hi.qmdesign");
    EXPECT_EQ(log[13], "13 save failed: “hi.qmdesign” already exists in the output folder; automation does not "
                       "overwrite files.");
    // The line also names the editor's current undo step. That is Hide Travel, from step 6,
    // because none of the steps after it added an undo step.
    EXPECT_EQ(log[14], "14 pressKey ok: none · undo: Hide Travel · active=true keyWindow=true · no menu");
    // After showLibrary the design still has its session, as checked below, but no longer counts
    // as open for the design verbs.
    EXPECT_EQ(log[16], "16 placeText failed: No design is open.");
    // The repeat count of 2.9 is cut down to 2, not rounded up to 3.
    EXPECT_EQ(f.desk.keys, 2);

    const auto& sessions = f.library.model->documents().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& design = sessions.front().editor->design();
    // The one object comes from step 2; the refused placeText of step 16 added nothing.
    ASSERT_EQ(design.objects.size(), 1u);
    EXPECT_EQ(design.objects.front().base().name, "Lettering");
    EXPECT_EQ(design.metadata.hiddenTravel, true);
    EXPECT_EQ(sessions.front().editor->undoLabel(), "Hide Travel");
    EXPECT_TRUE(std::filesystem::exists(f.output / "hi.qmdesign"));
    // An export that timed out must leave no file behind.
    EXPECT_FALSE(std::filesystem::exists(f.output / "a.dst"));
}

TEST(AutomationRunnerTest, DismissSheetsHidesTheLibrarySheetsTheHooksShow)
{
    RunFixture f;
    std::vector<std::string> shown;
    int shows = 0;
    int dismissals = 0;
    // No design is open, so both sheets go to this hook. Its result of true lets the step log ok.
    f.hooks.showLibrarySheet = [&shown, &shows](const std::string& name) {
        shown.push_back(name);
        ++shows;
        return true;
    };
    f.hooks.dismissLibrarySheets = [&shown, &dismissals] {
        shown.clear();
        ++dismissals;
    };
    f.run(R"({"steps": [{"do": "showSheet", "name": "help"}, {"do": "showSheet", "name": "diagnostics"},
        {"do": "dismissSheets"}]})");
    EXPECT_EQ(f.summary(), (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800", "1 showSheet ok: help",
                                                     "2 showSheet ok: diagnostics", "3 dismissSheets ok",
                                                     "end ok"}));
    // Counted apart from the list, which the dismissal empties; an empty list alone would also fit
    // a run that showed nothing.
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(shown.empty());
    // One call hides both sheets; the runner does not dismiss them one by one.
    EXPECT_EQ(dismissals, 1);
}

// The window verbs hand the desk what they ask of it and the run goes on: the About panel and
// the settings window do not hold the next step up.
TEST(AutomationRunnerTest, WindowVerbsReachTheDeskAndTheRunGoesOn)
{
    RunFixture f;
    f.run(R"({"onFailure": "continue", "steps": [{"do": "activate"}, {"do": "showAbout"},
        {"do": "showSettings", "name": "privacy"}, {"do": "mark", "label": "after"}]})");
    // The desk has no Settings item, so step 3 fails, and "continue" carries the run on to the
    // mark.
    EXPECT_EQ(f.summary(), (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800", "1 activate ok",
                                                     "2 showAbout ok", "3 showSettings failed: The Settings menu item is missing.",
                                                     "4 mark ok: after", "end ok"}));
    EXPECT_EQ(f.desk.activations, 1);
    EXPECT_EQ(f.desk.abouts, 1);
    // The desk was asked for the pane even though the step failed.
    EXPECT_EQ(f.desk.panes, std::vector<std::string>{"privacy"});

    RunFixture g;
    // The same verb with a desk that can open the window: both steps succeed, and the panes arrive
    // in script order.
    g.desk.hasSettingsItem = true;
    g.run(R"({"steps": [{"do": "showSettings", "name": "appearance"}, {"do": "showSettings", "name": "privacy"}]})");
    EXPECT_EQ(g.summary(), (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800",
                                                     "1 showSettings ok: appearance", "2 showSettings ok: privacy",
                                                     "end ok"}));
    EXPECT_EQ(g.desk.panes, (std::vector<std::string>{"appearance", "privacy"}));
}

TEST(AutomationRunnerTest, RescanLibraryFindsFilesAddedSinceTheLastScan)
{
    RunFixture f;
    TempFolder folder;
    writeBytes(folder / "a.dst", designBytes("dst", 1));
    f.library.model->addAndScan(folder.path);
    ASSERT_EQ(f.library.model->designs().size(), 1u);
    // Written after the first scan, so the library still counts one design until the script
    // rescans.
    writeBytes(folder / "b.dst", designBytes("dst", 2));
    writeBytes(folder / "c.pes", designBytes("pes", 3));
    f.run(R"({"steps": [{"do": "rescanLibrary"}, {"do": "rescanLibrary"}]})");
    // The count in the detail covers the whole library, not just the new files. The second rescan
    // still says 3, so files already known are not added twice.
    EXPECT_EQ(f.summary(), (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800",
                                                     "1 rescanLibrary ok: 3 designs", "2 rescanLibrary ok: 3 designs",
                                                     "end ok"}));
    // The step reports only after its scan has ended, so nothing is still scanning when the run
    // finishes.
    EXPECT_FALSE(f.library.model->isScanning());
}

// seek pauses playback and moves it to the stitch at the fraction, rounded half away from zero.
TEST(AutomationRunnerTest, SeekMovesPlaybackToTheFractionOfTheDesign)
{
    struct Case {
        double value;
        std::int64_t position;
    };
    // Positions are the fraction times 200 stitches. 0.3326 gives 66.52 and lands on 67, while
    // 0.3324 gives 66.48 and lands on 66. The ends 0 and 1 map to the first position and the full
    // count.
    const std::vector<Case> cases{{0, 0}, {0.25, 50}, {0.3326, 67}, {0.3324, 66}, {1, 200}};
    for (const auto& c : cases) {
        RunFixture f;
        f.library.model->newDesign();
        auto& editor = *f.library.model->documents().sessions().front().editor;
        CanvasWorkspace workspace(f.library.clock);
        // Attaching a workspace stands in for the canvas appearing; without one the seek step has
        // no playback to move.
        editor.setWorkspace(&workspace);
        workspace.playback().setCount(200);
        // Starts at 120, which none of the cases expects, and playing, so both the move and the
        // pause must come from the step.
        workspace.playback().seek(120);
        workspace.playback().play();
        f.run(R"({"steps": [{"do": "seek", "value": )" + std::to_string(c.value) + "}]}");
        EXPECT_EQ(f.summary(), (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800", "1 seek ok", "end ok"}))
            << c.value;
        EXPECT_EQ(workspace.playback().position(), c.position) << c.value;
        EXPECT_FALSE(workspace.playback().isPlaying()) << c.value;
        // The workspace is declared after the fixture and is destroyed first, so the editor must
        // let go of it before the loop body ends.
        editor.setWorkspace(nullptr);
    }
    // Without a design, or before its canvas appears, the step fails with the sentence.
    RunFixture none;
    none.run(R"({"steps": [{"do": "seek", "value": 0.5}]})");
    // Index 0 is the begin line, so index 1 is the seek step.
    EXPECT_EQ(none.summary()[1], "1 seek failed: No design is open.");
    RunFixture noCanvas;
    noCanvas.library.model->newDesign();
    // The design is open but no workspace is ever attached. The step gives up within the clock
    // time that run() allows, so its failure is in the log.
    noCanvas.run(R"({"steps": [{"do": "seek", "value": 0.5}]})");
    EXPECT_EQ(noCanvas.summary()[1], "1 seek failed: The canvas did not appear.");
}

TEST(AutomationRunnerTest, UseRunAsSatinSplitTurnsTheSelectedRunIntoTheSatinsSplit)
{
    RunFixture f;
    f.library.model->newDesign();
    auto& editor = *f.library.model->documents().sessions().front().editor;
    // Three objects: the satin, the run "Seam" that is to become its split, and another run that
    // must come through untouched.
    DesignEditorModelAccess::assignDesign(
        editor, design({satin(1), RunObject(base(2, "Seam"), line({{0, -8}, {0, 8}}), RunParameters(2.5, 1, false, false, 1.0)),
                        run(3, 30)}));
    // A copy, so the comparisons below still see the design as it was before the script.
    const auto before = editor.design();
    // "on" adds Seam to the selection instead of replacing it, so step 4 finds the satin and the
    // run together. Step 2 had only the satin, and step 5 has only the satin again.
    f.run(R"({"onFailure": "continue", "steps": [
        {"do": "selectObject", "name": "Satin 1"}, {"do": "useRunAsSatinSplit"},
        {"do": "selectObject", "name": "Seam", "on": true}, {"do": "useRunAsSatinSplit"},
        {"do": "useRunAsSatinSplit"}]})");
    EXPECT_EQ(f.summary(),
              (std::vector<std::string>{"begin ok: window 1 frame 0,0,1200,800", "1 selectObject ok: Satin 1",
                                        "2 useRunAsSatinSplit failed: Select one unlocked run and one satin.",
                                        "3 selectObject ok: Seam", "4 useRunAsSatinSplit ok",
                                        "5 useRunAsSatinSplit failed: Select one unlocked run and one satin.", "end ok"}));
    // The run is used up: three objects become two. The satin keeps its place but has changed, and
    // the uninvolved run moves up from index 2 to 1 unchanged.
    ASSERT_EQ(editor.design().objects.size(), 2u);
    EXPECT_NE(editor.design().objects[0], before.objects[0]);
    EXPECT_EQ(editor.design().objects[1], before.objects[2]);
    // The satin keeps its id and is left as the whole selection, which is why the repeated verb in
    // step 5 is refused.
    EXPECT_EQ(editor.selectedObjectIDs(), std::set<Uuid>{before.objects[0].id()});
    EXPECT_EQ(editor.undoLabel(), "Use Run as Satin Split");
}

// A refused raster or photo creation leaves the waiting picture and the raster preparation sheet
// as they were, so the script (or the user) can try again.
TEST(AutomationRunnerTest, ARefusedRasterCreationKeepsThePictureAndItsSheet)
{
    // Both creation verbs must leave the same state behind when they are refused.
    for (const std::string verb : {"createRasterFills", "createPhotoStitch"}) {
        RunFixture f;
        f.library.model->newDesign();
        auto& editor = *f.library.model->documents().sessions().front().editor;
        auto& screen = EditorScreenModel::of(editor);
        const EditorScreenModel::PendingRaster picture{"blue.png", pngBytes(QColor(20, 40, 200), 8, 8)};
        screen.setPendingRaster(picture);
        screen.setShowing(EditorSheet::rasterPreparation, true);
        // Set last, once the picture and its sheet are in place, so the read-only design is what
        // makes the creation fail.
        DesignEditorModelAccess::setReadOnly(editor, true);
        f.run(R"({"steps": [{"do": ")" + verb + R"("}]})");
        const auto log = f.summary();
        // Begin, the failed step and end. The count is checked first because log[1] is read next.
        ASSERT_EQ(log.size(), 3u) << verb;
        // Only the start is compared; the sentence that explains the refusal may differ between
        // the two verbs.
        EXPECT_EQ(log[1].rfind("1 " + verb + " failed: ", 0), 0u) << log[1];
        EXPECT_TRUE(screen.isShowing(EditorSheet::rasterPreparation)) << verb;
        EXPECT_EQ(screen.pendingRaster(), picture) << verb;
        // A refused creation must not leave some of its objects in the design either.
        EXPECT_TRUE(editor.design().objects.empty()) << verb;
    }
}
