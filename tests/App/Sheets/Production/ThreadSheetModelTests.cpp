/*
 * Checks the widget-free side of thread matching: reading and searching thread charts, picking a
 * chart entry, proposing threads for a design's colours, and editing the palette. A chart travels
 * as JSON text, either from a file named by a scripted open panel or straight from the settings
 * store, and the models decode it from there. Tests therefore store the chart, or change the
 * editor, before building a model, and then read the model's lines, selection and failure. Edits
 * land in a shared editor, where the tests compare the design and the undo label to see that a
 * step was made or that nothing changed.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include <sys/stat.h>

#include <QTemporaryDir>

#include "App/Editor/EditorSupport.h"
#include "App/Editor/PaletteOperations.h"
#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sheets/Production/ThreadChartPickerModel.h"
#include "Engine/Editing/UndoStack.h"
#include "App/Sheets/Production/ThreadChartStore.h"
#include "App/Sheets/Production/ThreadEstimationModel.h"
#include "App/Sheets/Production/ThreadPaletteModel.h"
#include "Engine/Editing/UndoStack.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// One chart entry as a test writes it down, before chartJson turns it into text. An empty name
// leaves the key out of the JSON altogether, which is different from a name that is present but
// blank.
struct ChartEntry {
    std::string name; // empty: no name
    RGB rgb;
    std::string brand;
    std::string code;
};

// Builds the chart text by plain concatenation with no escaping, so names, brands and codes passed
// in must not hold quotes or backslashes. An empty entry list still gives a well-formed document
// with an empty colors array.
std::string chartJson(const std::string& name, const std::vector<ChartEntry>& entries)
{
    std::string text = "{\"name\": \"" + name + "\", \"colors\": [";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const auto& e = entries[i];
        // The separator goes in front of every entry but the first, so no trailing comma is left.
        // Wrapping the literal in std::string is what makes the plus a string concatenation; two
        // bare literals could not be added.
        text += (i ? ", " : "") + std::string("{\"rgb\": {\"r\": ") + std::to_string(e.rgb.r) +
                ", \"g\": " + std::to_string(e.rgb.g) + ", \"b\": " + std::to_string(e.rgb.b) + "}";
        if (!e.name.empty())
            text += ", \"name\": \"" + e.name + "\"";
        text += ", \"thread\": {\"brand\": \"" + e.brand + "\", \"code\": \"" + e.code + "\"}}";
    }
    return text + "]}";
}

// The order matters, because tests refer to these entries by index 0 to 3. Their hex values are
// FAF0DC, C81E1E, 1E3A8C and FFFF00, which the search cases rely on, and the third entry has no
// name so that the nameless path is covered too.
const std::vector<ChartEntry> sampleEntries = {
    {"Crème", RGB(250, 240, 220), "Isacord", "0270"},
    {"Signal Red", RGB(200, 30, 30), "Madeira", "1147"},
    {"", RGB(30, 58, 140), "Isacord", "3544"},
    {"Lemon", RGB(255, 255, 0), "Madeira", "1023"},
};

// A settings store, a scripted open panel and a folder for chart files.
struct ChartFixture {
    // Declared first because the settings file lies inside this folder: members are built in order
    // and destroyed in reverse, so the folder exists before the store opens and outlives it.
    QTemporaryDir folder;
    std::unique_ptr<SettingsStore> settings = std::make_unique<SettingsStore>(folder.filePath("settings.ini"));
    // Shared with the models under test, so a test can queue the next panel answer and count the
    // requests after handing the service over.
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();

    // Writes the bytes untranslated, which the exact size cases need, and returns the path. The
    // stream is a temporary that closes at the end of its statement, so the file is complete
    // before any reader opens it.
    std::filesystem::path write(const std::string& name, const std::string& text)
    {
        const std::filesystem::path file = folder.filePath(QString::fromStdString(name)).toStdString();
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    // Puts text under the chart key without passing through the import checks, so a test can also
    // store something that is no chart. Call it before building the model that should find it.
    void storeChart(const std::string& text)
    {
        settings->setValue(threadChartStore::chartKey, QByteArray::fromStdString(text));
    }
};

// Folds both outcomes into one string, so that a table can list "read" beside the refusal
// sentences. The decoded chart is dropped; what counts is whether reading throws.
std::string describeRead(const std::filesystem::path& file)
{
    try {
        threadChartStore::readChartFile(file);
        return "read";
    } catch (const std::exception& error) {
        return editor::describe(error);
    }
}

// A chart padded with blanks to exactly `size` bytes.
std::string padded(const std::string& chart, std::size_t size)
{
    // The size must be at least the length of the chart, since the unsigned subtraction would
    // otherwise wrap to a huge count. Trailing blanks are legal JSON whitespace, so padding
    // changes the size and not the content.
    return chart + std::string(size - chart.size(), ' ');
}

TEST(ThreadChartImport, ReadsOnlyRegularFilesWithinTheBound)
{
    ChartFixture f;
    const std::string chart = chartJson("Brand", sampleEntries);
    // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
    // A reader that opened it like an ordinary file would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo(f.folder.filePath("pipe.json").toLocal8Bit().constData(), 0600), 0);
    std::filesystem::create_directory(f.folder.filePath("folder.json").toStdString());
    const std::string limit = "Thread charts are limited to 2 MB.";
    const std::string nameRule = "Give the chart a name and no more than 10,000 thread entries.";
    // One entry over the limit; the passing case drops the last one to reach exactly 10,000. An
    // entry takes 74 bytes with its separator, so 10,001 of them come to about 740,000 bytes. That
    // is well below the byte bound, so the entry rule is what refuses the chart.
    std::vector<ChartEntry> many(10'001, {"", RGB(1, 2, 3), "B", "1"});
    // The files are written while this table is being initialised, so they are in place before the
    // loop starts. An empty expectation accepts any refusal, provided it comes with some text.
    const struct {
        std::string name;
        std::filesystem::path file;
        std::string expected; // "read" or the sentence
    } cases[] = {
        {"exactly 2,000,000 bytes", f.write("exact.json", padded(chart, ThreadChart::maxBytes)), "read"},
        {"2,000,001 bytes", f.write("over.json", padded(chart, ThreadChart::maxBytes + 1)), limit},
        {"10,000 entries", f.write("tenk.json", chartJson("Big", {many.begin(), many.end() - 1})), "read"},
        {"10,001 entries", f.write("more.json", chartJson("Big", many)), nameRule},
        {"blank name", f.write("blank.json", chartJson("  ", sampleEntries)), nameRule},
        {"entry without code", f.write("code.json", chartJson("C", {{"", RGB(1, 2, 3), "B", " "}})), ""},
        {"damaged JSON", f.write("damaged.json", chart.substr(0, chart.size() / 2)), ""},
        {"a named pipe", f.folder.filePath("pipe.json").toStdString(), ""},
        {"a folder", f.folder.filePath("folder.json").toStdString(), ""},
        {"missing", f.folder.filePath("missing.json").toStdString(), ""},
    };
    for (const auto& c : cases) {
        const auto outcome = describeRead(c.file);
        if (c.expected.empty()) {
            EXPECT_NE(outcome, "read") << c.name;
            EXPECT_FALSE(outcome.empty()) << c.name;
        } else {
            EXPECT_EQ(outcome, c.expected) << c.name;
        }
    }
}

// Follows one picker through a failed, a cancelled and a successful import. The chart in memory
// and the bytes in the settings have to change together or not at all.
TEST(ThreadChartImport, ARefusedImportKeepsTheStoredChartAndASuccessClearsTheFailure)
{
    ChartFixture f;
    const std::string first = chartJson("First", sampleEntries);
    f.storeChart(first);
    ThreadChartPickerModel picker(RGB(200, 30, 30), f.settings.get(), f.dialogs);
    ASSERT_TRUE(picker.chart());

    // The object is never closed, so decoding fails. The stored bytes are compared afterwards,
    // because a chart written to the settings before it was decoded would have replaced the good
    // one.
    f.dialogs->answerOpen({f.write("bad.json", "{\"name\": \"x\"")});
    picker.importChart();
    ASSERT_TRUE(picker.failure());
    EXPECT_EQ(picker.chart()->name(), "First");
    EXPECT_EQ(threadChartStore::storedBytes(f.settings.get()).toStdString(), first);

    // An empty answer stands for a cancelled panel, which is neither a success nor a new failure.
    f.dialogs->answerOpen({});
    picker.importChart();
    EXPECT_TRUE(picker.failure()) << "a cancelled panel keeps the line";

    const std::string second = chartJson("Second", {sampleEntries[3]});
    f.dialogs->answerOpen({f.write("good.json", second)});
    picker.importChart();
    EXPECT_FALSE(picker.failure());
    EXPECT_EQ(picker.chart()->name(), "Second");
    // The settings hold the file's own bytes and not a re-encoded chart, so the comparison is
    // exact down to the spacing.
    EXPECT_EQ(threadChartStore::storedBytes(f.settings.get()).toStdString(), second);
    // The cancelled import counts as well: three calls to importChart open three panels.
    EXPECT_EQ(f.dialogs->requests().size(), 3u);
}

TEST(ThreadChartSearch, MatchesEveryWordInNameBrandCodeOrHex)
{
    // Converted in order, so an index in the results is also an index into sampleEntries. An empty
    // name becomes nullopt, as in a decoded chart that lacks the key.
    std::vector<ColorStop> entries;
    for (const auto& e : sampleEntries)
        entries.push_back(ColorStop{e.rgb, e.name.empty() ? std::nullopt : std::optional(e.name),
                                    ThreadRef{e.brand, e.code}});
    // Words are separated by any run of blanks and may match in different fields, but an entry has
    // to satisfy all of them: a brand and a code together leave one entry, while a brand with an
    // unknown word leaves none. Case and accents are ignored, a lone # restricts nothing, and
    // results keep chart order.
    const struct {
        QString query;
        std::vector<std::int64_t> expected;
    } cases[] = {
        {"", {0, 1, 2, 3}},
        {"   ", {0, 1, 2, 3}},
        {"#", {0, 1, 2, 3}},
        {"creme", {0}},
        {"CRÈME", {0}},
        {"#ff", {3}},      // only Lemon's hex holds FF
        {"#FFFF00", {3}},
        {"isacord 3544", {2}},
        {"  3544   isacord ", {2}},
        {"madeira", {1, 3}},
        {"madeira blue", {}},
        {"1", {1, 2, 3}},  // 1147, #1E3A8C and 1023; Crème holds no 1
    };
    // One search object serves all the queries, so no query may narrow what a later one can find.
    const threadChartStore::ChartSearch search(entries);
    for (const auto& c : cases)
        EXPECT_EQ(search.matching(c.query), c.expected) << c.query.toStdString();
}

TEST(ThreadChartPicker, PreselectsTheNearestAndSearchKeepsOnlyVisibleSelections)
{
    ChartFixture f;
    // Two equal entries at the smallest distance: the earlier one is preselected.
    auto entries = sampleEntries;
    // Has the same colour as entry 1, so both lie equally far from the picker's target, which
    // differs from them by 1 in red. Index 1 has to win over index 4.
    entries.push_back({"Twin", RGB(200, 30, 30), "Twin", "1"});
    f.storeChart(chartJson("Brand", entries));
    ThreadChartPickerModel picker(RGB(201, 30, 30), f.settings.get(), f.dialogs);
    ASSERT_TRUE(picker.match());
    EXPECT_EQ(picker.selected(), 1);
    EXPECT_EQ(picker.chartLine(), "Brand · 5 entries");
    EXPECT_EQ(picker.countLine(), "5 of 5 threads");
    EXPECT_TRUE(picker.nearestLine().startsWith("Nearest to "));
    // The distance is taken from the match and formatted with the default locale, so the expected
    // text has the right decimal sign on any machine.
    EXPECT_TRUE(picker.nearestLine().contains(": Madeira 1147 · ΔE " + QLocale().toString(picker.match()->deltaE, 'f', 2)));
    EXPECT_TRUE(picker.canUseThread());

    // Right after a keystroke the list is empty until the search has run.
    picker.setQuery("isacord");
    // Setting the query empties the results and queryChanged fills them again. In between nothing
    // can be used, so a quick confirmation cannot take a thread that the new query may exclude.
    EXPECT_TRUE(picker.visibleResults().empty());
    EXPECT_FALSE(picker.canUseThread());
    picker.queryChanged();
    EXPECT_EQ(picker.visibleResults(), (std::vector<std::int64_t>{0, 2}));
    // Entry 1 has a different brand, so it drops out of the results {0, 2} and the selection goes
    // with it. No other entry is chosen in its place, and useThread gives nothing until
    // setSelected is called.
    EXPECT_FALSE(picker.selected()) << "the nearest entry is not among the results";
    EXPECT_FALSE(picker.useThread());
    picker.setSelected(2);
    ASSERT_TRUE(picker.useThread());
    // The second call returns the entry again, so asking for the thread does not use up the
    // selection.
    EXPECT_EQ(picker.useThread()->thread, (ThreadRef{"Isacord", "3544"}));

    picker.setQuery("nothing here");
    picker.queryChanged();
    EXPECT_EQ(picker.countLine(), "0 of 5 threads");
    EXPECT_FALSE(picker.canUseThread());
    // Has to clear the query as well, since the nearest entry is hidden by the search that finds
    // nothing. The full list is back at once, without a call to queryChanged.
    picker.selectNearest();
    EXPECT_EQ(picker.query(), "");
    EXPECT_EQ(picker.visibleResults().size(), 5u);
    EXPECT_EQ(picker.selected(), 1);
}

TEST(ThreadChartPicker, NothingStoredOrUndecodableShowsTheInvitationSilently)
{
    // The empty string stands for a store that was never written, because the storing step is
    // skipped for it. A new fixture in each round keeps one case's settings away from the other.
    for (const std::string& stored : {std::string(), std::string("not a chart")}) {
        ChartFixture f;
        if (!stored.empty())
            f.storeChart(stored);
        ThreadChartPickerModel picker(RGB(1, 2, 3), f.settings.get(), f.dialogs);
        EXPECT_FALSE(picker.chart());
        // Stored text that cannot be decoded is not reported; a failure line belongs to an import
        // the user asked for.
        EXPECT_FALSE(picker.failure());
        EXPECT_FALSE(picker.canUseThread());
    }
}

// ---- Estimation --------------------------------------------------------------------------

TEST(ThreadEstimation, GradesAndTheCloseMatchSet)
{
    // The rows sit on the edges of the grades: 3.0 is already noticeable, and 6.0 is already poor
    // while 5.9 still gets its check. NaN needs a row of its own because any ordered comparison
    // with it is false, so a plain test for 6 or more would let it pass as a good match.
    const struct {
        double deltaE;
        QString grade;
        bool poor;
        bool checked;
    } cases[] = {
        {0.4, "Exact", false, true},
        {2.96, "Close", false, true},
        {3.0, "Noticeable difference", false, true},
        {5.9, "Noticeable difference", false, true},
        {6.0, "Poor match", true, false},
        {40, "Poor match", true, false},
        {std::nan(""), "Poor match", true, false},
    };
    // The colour index equals the row number of the table, so the expected close set works out as
    // {0, 1, 2, 3}.
    std::vector<ThreadEstimation::Suggestion> suggestions;
    std::set<std::int64_t> expectedClose;
    std::int64_t index = 0;
    for (const auto& c : cases) {
        EXPECT_EQ(ThreadEstimationModel::gradeText(c.deltaE), c.grade) << c.deltaE;
        EXPECT_EQ(ThreadEstimationModel::isPoor(c.deltaE), c.poor) << c.deltaE;
        ThreadEstimation::Suggestion s;
        s.colorIndex = index;
        s.match.deltaE = c.deltaE;
        suggestions.push_back(s);
        if (c.checked)
            expectedClose.insert(index);
        ++index;
    }
    EXPECT_EQ(ThreadEstimationModel::closeMatches(suggestions), expectedClose);
    // The text shows one decimal, so 2.96 reads as 3.0 although its grade is still Close: grading
    // uses the unrounded distance.
    EXPECT_EQ(ThreadEstimationModel::deltaText(2.96), "ΔE " + QLocale().toString(3.0, 'f', 1));
}

// A design sewing palette entries 0, 1 and 2 (entry 3 unused) and a chart with a thread near each.
struct EstimationFixture : ChartFixture {
    // The function is qualified because the bare name would refer to this member. In a run the
    // last argument is the palette index, and the 4 after the list is the palette size, which
    // leaves entry 3 unsewn.
    std::unique_ptr<DesignEditorModel> editor = test::editor(design({run(1, 0, 0, 0), run(2, 0, 5, 1), run(3, 0, 9, 2)}, 4));

    // Stores the chart during construction, so a model built from the fixture finds it at once.
    // The second thread has no name, which lets a test see that applying it keeps the palette's
    // own name.
    EstimationFixture()
    {
        storeChart(chartJson("Brand", {{"Navy", RGB(30, 58, 139), "B", "1"},
                                       {"", RGB(201, 30, 30), "B", "2"},
                                       {"Far", RGB(255, 255, 255), "B", "3"}}));
    }
};

TEST(ThreadEstimation, ProposesSewnColoursAndAppliesTheCheckedOnesAsOneStep)
{
    EstimationFixture f;
    ThreadEstimationModel model(f.editor.get(), f.settings.get(), f.dialogs);
    ASSERT_EQ(model.suggestions().size(), 3u) << "the unused entry gets no row";
    // The third colour has a row but starts unchecked, so applying it takes an explicit
    // setAccepted, as the first case below does.
    EXPECT_EQ(model.accepted(), (std::set<std::int64_t>{0, 1}));
    EXPECT_EQ(model.applyTitle(), "Apply 2 Matches");
    EXPECT_EQ(model.importTitle(), "Replace Chart…");
    EXPECT_EQ(model.chartLine(), "Nearest thread in Brand (3 entries) for each color the design sews.");

    // A single match changes both the button title and the undo label to the singular. Entry 1 is
    // checked in both cases, so the assertions on colors[1] hold for either row.
    const struct {
        std::set<std::int64_t> checked;
        bool useChartColor;
        QString title;
        std::string label;
    } cases[] = {
        {{0, 1, 2}, true, "Apply 3 Matches", "Match Threads"},
        {{1}, false, "Apply 1 Match", "Match Thread"},
    };
    const Design before = f.editor->design();
    for (const auto& c : cases) {
        // Clears the checks left by the model's defaults or by the previous case; setAccepted then
        // adds to an empty set.
        model.uncheckAll();
        for (const auto index : c.checked)
            model.setAccepted(index, true);
        model.setUseChartColor(c.useChartColor);
        EXPECT_EQ(model.applyTitle(), c.title);
        ASSERT_TRUE(model.apply()) << model.failure().value_or("");
        EXPECT_EQ(f.editor->undoLabel(), c.label);
        EXPECT_EQ(f.editor->design().colors[1].thread, (ThreadRef{"B", "2"}));
        // Compares two truth values: the palette takes the chart's colour exactly when the option
        // is on, while the thread is recorded either way.
        EXPECT_EQ(f.editor->design().colors[1].rgb == RGB(201, 30, 30), c.useChartColor);
        EXPECT_EQ(f.editor->design().colors[1].name, before.colors[1].name) << "a chart entry without a name";
        EXPECT_EQ(f.editor->design().objects, before.objects);
        // One undo has to bring the whole design back even after three matches, which shows they
        // were applied as one step. The next case then starts from the same palette.
        f.editor->undo();
        ASSERT_EQ(f.editor->design(), before);
    }
    EXPECT_FALSE(model.useChartColor());
    // The last case turned the option off, and the choice is written to the settings as well as
    // kept in the model.
    EXPECT_EQ(f.settings->value(threadChartStore::useChartColorKey).toBool(), false);
}

TEST(ThreadEstimation, AChangedPaletteOrAFailedImportKeepsTheSheetOpenWithTheSentence)
{
    EstimationFixture f;
    ThreadEstimationModel model(f.editor.get(), f.settings.get(), f.dialogs);
    // applyPaletteEdit returns a failure if there is one, so ASSERT_FALSE means the edit went
    // through. It runs after the model was built, which makes the model's proposals out of date.
    ASSERT_FALSE(paletteOperations::applyPaletteEdit(*f.editor, "Edit Color", [](const Design& d) {
        Design changed = d;
        changed.colors[0].rgb = RGB(9, 9, 9);
        return changed;
    }));
    const Design before = f.editor->design();
    EXPECT_FALSE(model.apply());
    EXPECT_EQ(model.failure(), "The palette changed after these matches were proposed. Review the matches again.");
    EXPECT_EQ(f.editor->design(), before);

    // One byte too many, and nothing but blanks. The text is no JSON either, so getting the size
    // sentence shows that the size is checked before decoding. The sentence also replaces the one
    // left by the refused apply.
    f.dialogs->answerOpen({f.write("big.json", std::string(ThreadChart::maxBytes + 1, ' '))});
    model.importChart();
    EXPECT_EQ(model.failure(), "Thread charts are limited to 2 MB.");
    // The rows proposed from the stored chart survive the failed import.
    EXPECT_EQ(model.suggestions().size(), 3u);

    // The same bytes again: nothing to refresh, but the failure is over.
    f.dialogs->answerOpen({f.write("same.json", threadChartStore::storedBytes(f.settings.get()).toStdString())});
    model.importChart();
    EXPECT_FALSE(model.failure());
}

TEST(ThreadEstimation, RecordedColoursOnlyWhenAskedAndTogglingResetsTheChecks)
{
    EstimationFixture f;
    // Gives every entry a thread before the model is built, so that by default there is nothing
    // left to propose.
    ASSERT_FALSE(paletteOperations::applyPaletteEdit(*f.editor, "Edit Color", [](const Design& d) {
        Design changed = d;
        for (auto& color : changed.colors)
            color.thread = ThreadRef{"Old", "9"};
        return changed;
    }));
    ThreadEstimationModel model(f.editor.get(), f.settings.get(), f.dialogs);
    EXPECT_TRUE(model.suggestions().empty());
    EXPECT_EQ(model.applyTitle(), "Apply 0 Matches");
    model.setIncludeRecorded(true);
    EXPECT_EQ(model.suggestions().size(), 3u);
    // Clearing the checks first makes the reset visible: after switching off and on again the
    // default set {0, 1} is back, not the empty one.
    model.uncheckAll();
    model.setIncludeRecorded(false);
    model.setIncludeRecorded(true);
    EXPECT_EQ(model.accepted(), (std::set<std::int64_t>{0, 1}));
    // The number in front counts from one, while the colour's name comes from the palette: index 0
    // reads "1. Color 0".
    EXPECT_EQ(ThreadEstimationModel::colorTitle(model.suggestions()[0]), "1. Color 0");
}

// ---- Palette -----------------------------------------------------------------------------

TEST(ThreadPalette, EditedColourFromTheFields)
{
    // The hex field takes exactly six digits in either case with at most one leading #, and no
    // blanks around them. A thread needs both parts or neither, judged after trimming, so a brand
    // of two blanks with code 12 is refused. The name keeps its trailing blank, while brand and
    // code are trimmed.
    const struct {
        QString hex, name, brand, code;
        std::optional<ColorStop> expected;
    } cases[] = {
        {"#ff0000", "", "", "", ColorStop{RGB(255, 0, 0)}},
        {"FF0000", "Red ", " Isa ", "12 ", ColorStop{RGB(255, 0, 0), "Red ", ThreadRef{"Isa", "12"}}},
        {"#FF000", "", "", "", std::nullopt},
        {"#FF00000", "", "", "", std::nullopt},
        {"##FF0000", "", "", "", std::nullopt},
        {" #FF0000", "", "", "", std::nullopt},
        {"#FF0000 ", "", "", "", std::nullopt},
        {"#FF0000", "", "Isa", "", std::nullopt},
        {"#FF0000", "", "  ", "12", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ThreadPaletteModel::editedColor(c.hex, c.name, c.brand, c.code), c.expected) << c.hex.toStdString();
}

// The steps build on one another: later indices depend on the moves, merges and deletions before
// them, so inserting or reordering a step shifts what follows.
TEST(ThreadPalette, EachEditIsOneStepWithItsLabel)
{
    // Entry 2 used by objects 3 and 4; entry 3 by nothing.
    auto editor = test::editor(design({run(1, 0, 0, 0), run(2, 0, 5, 1), run(3, 0, 9, 2), run(4, 0, 12, 2)}, 4));
    ThreadPaletteModel model(editor.get());
    // Reads the design afresh on each call and returns a copy, so no reference to a palette from
    // before an edit is kept.
    const auto palette = [&] { return editor->design().colors; };

    model.select(2);
    EXPECT_EQ(model.usageCaption(),
              "Used by 2 objects. Only an unused color can be deleted; merge it into another color instead.");
    EXPECT_FALSE(model.canDeleteUnused());
    model.select(0);
    EXPECT_EQ(model.usageCaption(),
              "Used by 1 object. Only an unused color can be deleted; merge it into another color instead.");

    // Apply Color stores the trimmed thread and shows the stored hex.
    model.setHex("a1b2c3");
    model.setBrand(" Isa ");
    model.setCode("12");
    ASSERT_TRUE(model.applyColor());
    EXPECT_EQ(editor->undoLabel(), "Edit Color");
    EXPECT_EQ(model.hex(), "#A1B2C3");
    EXPECT_EQ(model.brand(), "Isa");
    // The label line names the colour; the thread has a line of its own.
    EXPECT_EQ(model.rowLabel(0), "1. Color 0");

    // Move Down on entry 3 of 4: entry 4 is selected and holds the colour; objects keep theirs.
    model.select(2);
    const RGB moved = palette()[2].rgb;
    ASSERT_TRUE(model.moveDown());
    EXPECT_EQ(editor->undoLabel(), "Reorder Palette");
    EXPECT_EQ(model.selection(), 3);
    EXPECT_EQ(palette()[3].rgb, moved);
    // Object 3 pointed at index 2 and now points at 3. A move renumbers the references so that
    // objects keep their colour.
    EXPECT_EQ(editor->design().objects[2].base().colorIndex, 3);
    EXPECT_FALSE(model.canMoveDown());
    ASSERT_TRUE(model.moveUp());
    EXPECT_EQ(model.selection(), 2);

    // Merge entry 2 into entry 1: its objects take entry 1's colour; the picker resets.
    EXPECT_EQ(model.mergeOptions().front().second, "Choose color");
    // Three other entries plus the placeholder at the front, whose presence makes the count equal
    // to the palette size.
    EXPECT_EQ(model.mergeOptions().size(), 4u) << "every entry but the selected one";
    model.setMergeTarget(1);
    ASSERT_TRUE(model.merge());
    EXPECT_EQ(editor->undoLabel(), "Merge Colors");
    EXPECT_EQ(palette().size(), 3u);
    // The palette shrinks from four entries to three, so the unused entry moves from index 3 to
    // index 2, where the next step selects it.
    EXPECT_EQ(editor->design().objects[2].base().colorIndex, 1);
    EXPECT_EQ(model.mergeTarget(), -1);

    // The last entry is unused now: delete it.
    model.select(2);
    EXPECT_EQ(model.usageCaption(), "Not used by any object, so it can be deleted.");
    ASSERT_TRUE(model.deleteUnused());
    EXPECT_EQ(editor->undoLabel(), "Delete Color");
    EXPECT_EQ(model.selection(), 1) << "clamped to the shorter palette";

    // Add Color selects the new last entry.
    model.setHex("#123456");
    model.setBrand("");
    model.setCode("");
    ASSERT_TRUE(model.addColor());
    EXPECT_EQ(editor->undoLabel(), "Add Color");
    EXPECT_EQ(model.selection(), 2);
    EXPECT_EQ(model.hex(), "#123456");
}

TEST(ThreadPalette, ARefusedEditShowsItsSentenceAndNeverMovesTheSelection)
{
    auto locked = run(2, 0, 5, 1);
    // The lock is on the object that uses entry 1. Merging entry 1 into entry 0 would recolour it,
    // so the merge has to be refused as a whole.
    locked.modifyBase([](ObjectBase& b) { b.locked = true; });
    auto editor = test::editor(design({run(1, 0, 0, 0), locked}, 3));
    ThreadPaletteModel model(editor.get());
    model.select(1);
    model.setMergeTarget(0);
    const Design before = editor->design();
    EXPECT_FALSE(model.merge());
    EXPECT_EQ(model.failure(), "Unlock objects using this color before recoloring or merging it.");
    EXPECT_EQ(editor->design(), before);
    EXPECT_EQ(model.selection(), 1);

    // A separate editor and model, so the read-only refusals do not disturb the failure line still
    // standing in the first model.
    auto readOnly = readOnlyEditor(design({run(1)}, 3));
    ThreadPaletteModel frozen(readOnly.get());
    frozen.select(1);
    EXPECT_FALSE(frozen.moveDown());
    EXPECT_EQ(frozen.selection(), 1);
    EXPECT_EQ(frozen.failure(), std::string(DesignEditorModel::readOnlyMessage));
    EXPECT_FALSE(frozen.addColor());
    EXPECT_EQ(frozen.selection(), 1);
    EXPECT_EQ(readOnly->design().colors.size(), 3u);

    // A successful edit clears the line.
    model.select(2);
    ASSERT_TRUE(model.applyColor());
    EXPECT_FALSE(model.failure());
}

TEST(ThreadPalette, OpensOnTheSelectedObjectsColourAndFollowsOtherEdits)
{
    auto editor = test::editor(design({run(1, 0, 0, 2)}, 3));
    // Has to come before the model is built, since the opening selection is taken from the
    // selected object: its colour index is 2.
    editor->setSelectedObjectID(id(1));
    ThreadPaletteModel model(editor.get());
    EXPECT_EQ(model.selection(), 2);
    // Neither the typed name nor the merge target has been committed. An edit from elsewhere
    // reloads the fields from the palette and drops the target, so the sheet cannot later write
    // back stale values.
    model.setName("Typed");
    model.setMergeTarget(0);
    ASSERT_FALSE(paletteOperations::applyPaletteEdit(*editor, "Edit Color", [](const Design& d) {
        Design changed = d;
        changed.colors[2].name = "Elsewhere";
        return changed;
    }));
    EXPECT_EQ(model.name(), "Elsewhere");
    EXPECT_EQ(model.mergeTarget(), -1);

    // The chart picker fills the fields without committing.
    const auto steps = editor->undoStack().steps.size();
    model.chooseChartEntry(ColorStop{RGB(1, 2, 3), std::nullopt, ThreadRef{"B", "7"}});
    EXPECT_EQ(model.hex(), "#010203");
    // An entry without a name empties the field instead of leaving the previous name there.
    EXPECT_EQ(model.name(), "");
    EXPECT_EQ(model.code(), "7");
    EXPECT_EQ(editor->undoStack().steps.size(), steps);
}

} // namespace
} // namespace qm
