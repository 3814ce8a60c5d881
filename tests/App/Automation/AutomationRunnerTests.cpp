#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "App/Automation/AutomationRunner.h"
#include "App/Editor/DesignEditorModel.h"
#include "tests/App/Library/LibraryTestFixture.h"

using namespace qm;
using namespace qm::test;

namespace {

// The windows of a run without a display: one main window that never has a sheet.
struct FakeDesk final : AutomationDesk {
    std::optional<int> quitStatus;
    int keys = 0;
    std::optional<std::string> windowDescription() const override { return "window 1 frame 0,0,1200,800"; }
    void activate() override {}
    bool setWindowFrame(double, double, double, double) override { return true; }
    bool hasVisibleWindow(const std::string&) const override { return false; }
    bool mainWindowHasSheet() const override { return false; }
    void closeAboutPanel() override {}
    void showAbout() override {}
    bool showSettings(const std::string&) override { return false; }
    bool sendKey(const AutomationKey&) override
    {
        ++keys;
        return true;
    }
    KeyReport keyReport(const AutomationKey&) const override { return {"none", true, true, "no menu"}; }
    void quitApplication(int status) override { quitStatus = status; }
    InspectorPress pressInspectorButton(const std::string&) override { return {"No object inspector is showing.", false}; }
    std::optional<std::string> sheetTitle() const override { return std::nullopt; }
};

struct RunFixture {
    QTemporaryDir temp;
    LibraryFixture library;
    FakeDesk desk;
    std::filesystem::path root = temp.path().toStdString();
    std::filesystem::path output = root / "out";
    std::filesystem::path script = root / "script.json";
    AutomationRunner::Hooks hooks;
    std::unique_ptr<AutomationRunner> runner;

    RunFixture()
    {
        std::filesystem::create_directories(output);
        std::filesystem::create_directories(root / "home");
    }

    Environment environment() const
    {
        return {{"QUILLMARSH_AUTOMATION_SCRIPT", script.string()},
                {"QUILLMARSH_AUTOMATION_OUTPUT", output.string()},
                {"HOME", (root / "home").string()}};
    }

    void run(const std::string& json, Environment environment)
    {
        std::ofstream(script) << json;
        runner = std::make_unique<AutomationRunner>(*library.model, desk, std::move(environment), library.clock,
                                                    hooks);
        runner->start();
        for (int k = 0; k < 400 && !runner->isFinished(); ++k)
            library.clock->advance(std::chrono::milliseconds(10));
    }
    void run(const std::string& json) { run(json, environment()); }

    std::string logFile() const
    {
        std::ifstream in(output / AutomationLog::fileName, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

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
        std::optional<int> quit;
    };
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
    for (const auto& c : cases) {
        RunFixture f;
        f.run(c.json);
        EXPECT_EQ(f.summary(), c.log) << c.json;
        EXPECT_EQ(f.desk.quitStatus, c.quit) << c.json;
        EXPECT_TRUE(f.library.model->documents().sessions().empty() || !c.quit) << c.json;
    }
}

TEST(AutomationRunnerTest, StartUpFailuresAreLoggedAndEndTheProgramWithStatusOne)
{
    {
        RunFixture f;
        auto environment = f.environment();
        environment["QUILLMARSH_AUTOMATION_SCRIPT"] = "script.json";
        f.run(R"({"steps": []})", environment);
        EXPECT_EQ(f.logFile(), "{\"detail\":\"Automation paths must be absolute.\",\"do\":\"load\",\"status\":\"failed\","
                               "\"t\":0}\n");
        EXPECT_EQ(f.desk.quitStatus, 1);
    }
    {
        RunFixture f;
        f.run(R"({"steps": [{"do": "mark", "label": "A"}, {"do": "seek", "value": 1.5}, {"do": "quit"}]})");
        EXPECT_EQ(f.summary(),
                  std::vector<std::string>{"load failed: Step 2: “value” is a fraction of the design from 0 to 1."});
        EXPECT_EQ(f.desk.quitStatus, 1);
    }
    {
        // No output folder: nothing reaches a file, and the program still ends.
        RunFixture f;
        auto environment = f.environment();
        environment["QUILLMARSH_AUTOMATION_OUTPUT"] = (f.root / "missing").string();
        f.run(R"({"steps": []})", environment);
        EXPECT_EQ(f.summary(), std::vector<std::string>{"load failed: The automation output folder does not exist. "
                                                        "Create it first; Quillmarsh will not."});
        EXPECT_FALSE(std::filesystem::exists(f.root / "missing"));
        EXPECT_EQ(f.desk.quitStatus, 1);
    }
    {
        RunFixture f;
        f.run(R"({"steps": [{"do": "Wait"}]})");
        ASSERT_EQ(f.summary().size(), 1u);
        EXPECT_EQ(f.summary()[0].rfind("load failed: The script could not be read at steps › step 1 › do: ", 0), 0u);
    }
}

TEST(AutomationRunnerTest, RefusesAProfileWithWorkItDidNotMake)
{
    RunFixture f;
    f.library.model->newDesign();
    f.library.model->documents().sessions().front().editor->setRecovered(true);
    f.run(R"({"steps": [{"do": "quit"}]})");
    EXPECT_EQ(f.summary(), std::vector<std::string>{"load failed: Automation does not run in a profile with unsaved "
                                                    "designs or recovery copies. Give it a profile of its own."});
    // The recovered design is still there for its owner, and the program stays open with it.
    EXPECT_EQ(f.library.model->documents().sessions().size(), 1u);
    EXPECT_EQ(f.desk.quitStatus, std::nullopt);
}

TEST(AutomationRunnerTest, DesignVerbsDriveTheEditor)
{
    RunFixture f;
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
    ASSERT_EQ(log.size(), 18u);
    EXPECT_EQ(log[2], "2 placeText ok: Hi");
    EXPECT_EQ(log[4], "4 selectObject failed: No object named “lettering”.");
    EXPECT_EQ(log[5], "5 animateSelection ok: move");
    EXPECT_EQ(log[7], "7 setSequenceOption failed: setSequenceOption name: tie, lock or hideTravel.");
    EXPECT_EQ(log[8], "8 showSheet ok: palette");
    EXPECT_EQ(log[9].rfind("9 showSheet failed: Sheets: help, shortcuts, duplicates, diagnostics, export, transform,", 0), 0u);
    EXPECT_EQ(log[11], "11 export failed: The export report was not ready in time.");
    EXPECT_EQ(log[12], "12 save ok: hi.qmdesign");
    EXPECT_EQ(log[13], "13 save failed: “hi.qmdesign” already exists in the output folder; automation does not "
                       "overwrite files.");
    EXPECT_EQ(log[14], "14 pressKey ok: none · undo: Hide Travel · active=true keyWindow=true · no menu");
    EXPECT_EQ(log[16], "16 placeText failed: No design is open.");
    EXPECT_EQ(f.desk.keys, 2);

    const auto& sessions = f.library.model->documents().sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& design = sessions.front().editor->design();
    ASSERT_EQ(design.objects.size(), 1u);
    EXPECT_EQ(design.objects.front().base().name, "Lettering");
    EXPECT_EQ(design.metadata.hiddenTravel, true);
    EXPECT_EQ(sessions.front().editor->undoLabel(), "Hide Travel");
    EXPECT_TRUE(std::filesystem::exists(f.output / "hi.qmdesign"));
    EXPECT_FALSE(std::filesystem::exists(f.output / "a.dst"));
}

TEST(AutomationRunnerTest, DismissSheetsHidesTheLibrarySheetsTheHooksShow)
{
    RunFixture f;
    std::vector<std::string> shown;
    int shows = 0;
    int dismissals = 0;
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
    EXPECT_EQ(shows, 2);
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(dismissals, 1);
}
