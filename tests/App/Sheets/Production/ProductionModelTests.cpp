/*
 * Tests the models behind the production sheets (sew-time estimate, thread shopping list,
 * production order and stitch-out worksheet) and the store of speed profiles. Settings live in a
 * temporary folder, and models run on an inline executor, mostly without a delay, so a result can
 * be checked right after the call that caused it; one test uses a real pause and the event loop.
 * The profile list travels as JSON text: save() returns a new list, which the caller hands to the
 * next call. The last test runs the sheets' background work under a stop already requested.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <QTest>

#include "App/Editor/ProductionOperations.h"
#include "App/Kit/SettingsStore.h"
#include "App/Sheets/Production/ProductionOrderModel.h"
#include "App/Kit/SewSpeedProfileStore.h"
#include "App/Sheets/Production/SewTimeSheetModel.h"
#include "App/Sheets/Production/StitchOutModel.h"
#include "App/Sheets/Production/ThreadShoppingList.h"
#include "App/Sheets/Production/ThreadShoppingListModel.h"
#include "Engine/Foundation/Cancellation.h"
#include "Engine/Foundation/Json.h"
#include "Engine/Generation/GenerationContext.h"
#include "Engine/Generation/GenerationPipeline.h"
#include "Engine/Production/Sewing/SewTimeEstimator.h"
#include "Render/Renderers/CPUStitchRenderer.h"
#include "Render/Scene/StitchScene.h"
#include "tests/App/Editor/EditorTestSupport.h"

namespace qm {
namespace {

using namespace test;

// A settings store in a folder of its own.
struct Store {
    // The order matters: store takes its path from dir, and destruction in reverse order removes
    // the folder only after the store is gone.
    QTemporaryDir dir;
    SettingsStore store{dir.filePath("settings.ini")};
};

std::vector<std::string> names(const std::vector<SewSpeedProfile>& profiles)
{
    std::vector<std::string> out;
    for (const auto& p : profiles)
        out.push_back(p.name);
    return out;
}

// A valid profile whose 700 stitches per minute differ from the 600 and 800 of the built-in ones,
// so a test can tell which profile is in force.
SewSpeedProfile custom(const std::string& id, const std::string& name = "Shop machine")
{
    return SewSpeedProfile{id, name, 700, 0.8, 40, 4, 20, 10};
}

// Builds the list in its saved form, a JSON array with one element per profile.
std::string stored(const std::vector<SewSpeedProfile>& profiles)
{
    Json array = Json::array();
    for (const auto& p : profiles)
        array.push_back(p.toJson());
    return dumpJson(array);
}

TEST(SewSpeedProfiles, ListAndProfileInForce)
{
    const std::string previous = "Previous speed settings";
    // An empty listed skips the comparison of names. The trim value is compared only when
    // "previous-settings" is in force, so in the other rows it has no effect.
    struct Case {
        std::string name;
        std::vector<std::pair<QString, QVariant>> values;
        std::string data;
        std::vector<std::string> listed;
        std::string inForce;
        double speed;
        double trim;
    };
    const std::string saved = stored({custom("ABC")});
    std::string missingEfficiency = stored({custom("ABC")});
    // The 12 characters are the key with its quotes. Changing one letter keeps the JSON well
    // formed but leaves the profile without its efficiency.
    missingEfficiency.replace(missingEfficiency.find("\"efficiency\""), 12, "\"efficiencz\"");
    // A selected id wins when it is found. With no selection, either older estimate key brings
    // "previous-settings" into force, with 600 stitches per minute and 2 seconds per trim for
    // whatever is not given. The older speed is read strictly, so " 750" and "7,5" count as not
    // given. In all remaining cases the generic single-needle profile applies. A saved profile
    // with a built-in id is listed, but the built-in one is found first, hence 800 and not 700.
    const std::vector<Case> cases = {
        {"nothing stored", {}, "", {"Generic single needle", "Generic multi needle"}, "generic-single", 600, 3},
        {"older trim only",
         {{"estimate.trim", "4"}},
         "",
         {"Generic single needle", "Generic multi needle", previous},
         "previous-settings",
         600,
         4},
        {"older speed as a number", {{"estimate.speed", 750}}, "", {}, "previous-settings", 750, 2},
        {"older speed not a number", {{"estimate.speed", "fast"}}, "", {}, "previous-settings", 600, 2},
        {"older speed with a blank", {{"estimate.speed", " 750"}}, "", {}, "previous-settings", 600, 2},
        {"older speed with a comma", {{"estimate.speed", "7,5"}}, "", {}, "previous-settings", 600, 2},
        {"selection beats older keys",
         {{"estimate.trim", "4"}, {"selectedSewSpeedProfile", "ABC"}},
         saved,
         {"Generic single needle", "Generic multi needle", previous, "Shop machine"},
         "ABC",
         700,
         4},
        {"unknown selection", {{"selectedSewSpeedProfile", "gone"}}, saved, {}, "generic-single", 600, 3},
        {"built-in multi beats a saved twin",
         {{"selectedSewSpeedProfile", "generic-multi"}},
         stored({custom("generic-multi")}),
         {"Generic single needle", "Generic multi needle", "Shop machine"},
         "generic-multi",
         800,
         3},
        {"one element lacks a key",
         {{"selectedSewSpeedProfile", "ABC"}},
         missingEfficiency,
         {"Generic single needle", "Generic multi needle"},
         "generic-single",
         600,
         3},
        {"damaged data", {}, "[{", {"Generic single needle", "Generic multi needle"}, "generic-single", 600, 3},
    };
    for (const auto& c : cases) {
        // A new store for each case, so keys set by one cannot reach the next.
        Store s;
        for (const auto& [key, value] : c.values)
            s.store.setValue(key, value);
        if (!c.listed.empty()) {
            EXPECT_EQ(names(SewSpeedProfileStore::profiles(s.store, c.data)), c.listed) << c.name;
        }
        const auto inForce =
            SewSpeedProfileStore::currentProfile(s.store, SewSpeedProfileStore::selectedID(s.store), c.data);
        EXPECT_EQ(inForce.id, c.inForce) << c.name;
        EXPECT_EQ(inForce.stitchesPerMinute, c.speed) << c.name;
        if (c.inForce == "previous-settings") {
            EXPECT_EQ(inForce.trimSeconds, c.trim) << c.name;
            // These fields have no older key in the cases above and must come out at fixed
            // defaults.
            EXPECT_EQ(inForce.efficiency, 1) << c.name;
            EXPECT_EQ(inForce.travelMMPerSecond, 50) << c.name;
            EXPECT_EQ(inForce.colorChangeSeconds, 15) << c.name;
            EXPECT_EQ(inForce.stopSeconds, 30) << c.name;
        }
        // Reading never writes or removes the older keys.
        for (const auto& [key, value] : c.values)
            EXPECT_TRUE(s.store.contains(key)) << c.name;
    }
}

TEST(SewSpeedProfiles, SavingGivesNewIdsAndReplacesSavedOnes)
{
    Store s;
    SewSpeedProfile edited = SewSpeedProfile::multiNeedle();
    edited.stitchesPerMinute = 1000;
    // Saving an edited built-in does not overwrite it. The copy gets a new id in upper case, 36
    // characters long like a UUID without braces, and the built-in keeps its place in the list.
    const auto first = SewSpeedProfileStore::save(edited, "");
    EXPECT_EQ(first.profile.id.size(), 36u);
    EXPECT_EQ(QString::fromStdString(first.profile.id).toUpper().toStdString(), first.profile.id);
    EXPECT_NE(first.profile.id, "generic-multi");
    auto listed = SewSpeedProfileStore::profiles(s.store, first.profilesData);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[1], SewSpeedProfile::multiNeedle());
    EXPECT_EQ(listed[2], first.profile);

    // An empty id adds a profile, so the list now holds two saved ones behind the two built-in
    // ones.
    const auto second = SewSpeedProfileStore::save(custom("", "Second"), first.profilesData);
    SewSpeedProfile again = first.profile;
    again.trimSeconds = 9;
    // An id that is already in the saved list is replaced in place: the profile keeps index 2,
    // "Second" stays behind it, and the list does not grow.
    const auto replaced = SewSpeedProfileStore::save(again, second.profilesData);
    EXPECT_EQ(replaced.profile.id, first.profile.id);
    listed = SewSpeedProfileStore::profiles(s.store, replaced.profilesData);
    ASSERT_EQ(listed.size(), 4u);
    EXPECT_EQ(listed[2], again);
    EXPECT_EQ(listed[3].name, "Second");

    // An undecodable list is replaced by the one saved profile.
    const auto fresh = SewSpeedProfileStore::save(custom("x"), "not json");
    // The two built-in profiles and the one just saved; the unreadable text adds nothing and
    // raises no error.
    EXPECT_EQ(SewSpeedProfileStore::profiles(s.store, fresh.profilesData).size(), 3u);

    SewSpeedProfile invalid = custom("y");
    invalid.efficiency = 1.5;
    // Caught by hand because the sentence shown to the user is compared as well; ADD_FAILURE
    // covers the case that nothing is thrown.
    try {
        SewSpeedProfileStore::save(invalid, first.profilesData);
        ADD_FAILURE() << "an invalid profile was saved";
    } catch (const std::exception& error) {
        EXPECT_EQ(userFacingMessage(error),
                  "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.");
    }
}

TEST(SewTimeTexts, DurationsAndCounts)
{
    // Exactly zero is written as such, while 0.4, negative values and NaN all become "<1 s". The
    // unit is chosen before rounding: 59.6 is below 60, stays in seconds and rounds to "60 s".
    // From 60 on, minutes have one decimal: 754 / 60 = 12.57 gives "12.6 min".
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0 s"},         {0.4, "<1 s"},      {-3, "<1 s"},           {std::nan(""), "<1 s"}, {42.4, "42 s"},
        {59.6, "60 s"},     {60, "1.0 min"},    {754, "12.6 min"},      {36000, "600.0 min"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(SewTimeSheetModel::durationText(seconds), text) << seconds;
    SewTimeBreakdown b;
    b.stitchCount = 12345;
    b.colorChanges = 3;
    b.trims = 2;
    b.stops = 1;
    EXPECT_EQ(SewTimeSheetModel::countsText(b, QLocale(QLocale::English, QLocale::UnitedStates)),
              "12,345 needle cycles · 3 color changes · 2 trims · 1 stops");
    b.colorChanges = 1234;
    // The needle cycles are grouped as the locale does it, but 1234 color changes stay without a
    // separator.
    EXPECT_EQ(SewTimeSheetModel::countsText(b, QLocale(QLocale::German, QLocale::Germany)),
              "12.345 needle cycles · 1234 color changes · 2 trims · 1 stops");
}

TEST(SewTimeSheet, OpensWithTheProfileInForceAndSavesEdits)
{
    Store s;
    auto e = editor(design({run(1), satin(2, 40, 1)}));
    SewTimeSheetModel model(e.get(), &s.store, std::chrono::milliseconds(0), inlineExecutor());
    EXPECT_EQ(model.profile(), SewSpeedProfile::standard());
    // Opening the sheet already writes the id of the profile in force to the store, which was
    // empty before.
    EXPECT_EQ(s.store.value("selectedSewSpeedProfile").toString(), "generic-single");
    ASSERT_TRUE(model.estimate());
    EXPECT_FALSE(model.calculating());
    EXPECT_GT(model.estimate()->stitchCount, 0);

    model.pick("generic-multi");
    auto edited = model.profile();
    // An invalid value removes the estimate, blocks saving and sets the failure text. Correcting
    // it below brings the estimate back without any further call.
    edited.efficiency = 1.5;
    model.setProfile(edited);
    EXPECT_FALSE(model.canSave());
    EXPECT_FALSE(model.estimate());
    EXPECT_EQ(model.failure(), "Enter a name, positive speeds, efficiency between 0 and 1, and nonnegative pause times.");
    edited.efficiency = 0.9;
    model.setProfile(edited);
    EXPECT_TRUE(model.estimate());
    model.save();
    EXPECT_EQ(model.savedMessage(), "Saved for future estimates.");
    // The edited built-in was saved as a new profile, which becomes both the current one in the
    // sheet and the stored selection.
    EXPECT_NE(model.profile().id, "generic-multi");
    EXPECT_EQ(s.store.value("selectedSewSpeedProfile").toString().toStdString(), model.profile().id);
    EXPECT_EQ(model.profiles().back(), model.profile());
    // Every reader sees the saved profile in force.
    EXPECT_EQ(SewSpeedProfileStore::currentProfile(&s.store), model.profile());
    // The message belongs to the profile just saved, so picking another one clears it.
    model.pick("generic-single");
    EXPECT_FALSE(model.savedMessage());
}

TEST(SewTimeSheet, TypingWithinThePauseStartsOneRunForTheLastValues)
{
    Store s;
    auto e = editor(design({run(1), satin(2, 40, 1)}));
    SewTimeSheetModel model(e.get(), &s.store, std::chrono::milliseconds(150), inlineExecutor());
    auto profile = model.profile();
    // All four edits fall within the pause of 150 ms. calculating() is true from the first one on,
    // although no run has started yet.
    for (const char* name : {"S", "Sh", "Sho", "Shop"}) {
        profile.name = name;
        model.setProfile(profile);
        EXPECT_TRUE(model.calculating());
    }
    EXPECT_EQ(model.startedRuns(), 0u);
    // Runs the event loop in steps of 20 ms so that the delayed start can happen, for about a
    // second at most, and leaves as soon as the estimate is there.
    for (int i = 0; i < 50 && model.calculating(); ++i)
        QTest::qWait(20);
    EXPECT_EQ(model.startedRuns(), 1u);
    ASSERT_TRUE(model.estimate());
    // A closed sheet starts and writes nothing more.
    model.setProfile(SewSpeedProfile::standard());
    model.close();
    // Longer than the pause, so a run still pending at close() would show up in the count.
    QTest::qWait(200);
    EXPECT_EQ(model.startedRuns(), 1u);
}

TEST(ShoppingList, RowsScaleWithCopiesAndSettingsAreChecked)
{
    // Three objects in two colors: the lengths are gathered by color, so there are two rows.
    const Design d = design({run(1), satin(2, 40, 1), run(3, 0, 10)});
    const auto one = ThreadShoppingList::rows(d, {1, 1.5, 0.1});
    ASSERT_EQ(one.size(), 2u);
    EXPECT_EQ(one[0].colorIndex, 0);
    EXPECT_EQ(one[1].colorIndex, 1);
    const auto three = ThreadShoppingList::rows(d, {3, 1.5, 0.1});
    // Copies multiply the length in each row and leave the number and order of rows alone.
    for (std::size_t i = 0; i < one.size(); ++i)
        EXPECT_DOUBLE_EQ(three[i].meters, 3 * one[i].meters);
    EXPECT_TRUE(ThreadShoppingList::rows(design({}), {}).empty());

    const double nan = std::nan("");
    const double inf = std::numeric_limits<double>::infinity();
    // The valid rows include the lowest accepted values and the largest number of copies; a tail
    // of -0.0 counts as zero. Each invalid row spoils a single value, so a failure points to one
    // check.
    const std::vector<std::pair<ThreadShoppingList::Settings, bool>> ranges = {
        {{1, 1, 0}, true},       {{10'000, 100, 100}, true}, {{1, 1.5, -0.0}, true}, {{0, 1.5, 0.1}, false},
        {{10'001, 1.5, 0.1}, false}, {{1, 0.99, 0.1}, false}, {{1, 100.01, 0.1}, false}, {{1, 1.5, -0.1}, false},
        {{1, nan, 0.1}, false},  {{1, 1.5, inf}, false},
    };
    for (const auto& [settings, valid] : ranges) {
        if (valid) {
            EXPECT_NO_THROW(settings.validate());
        } else {
            try {
                settings.validate();
                ADD_FAILURE() << settings.copies << " " << settings.multiplier << " " << settings.tailMeters;
            } catch (const std::exception& error) {
                EXPECT_EQ(userFacingMessage(error), ThreadShoppingList::rangeMessage);
            }
        }
    }
}

TEST(ShoppingList, UsagesBeyondRangeGiveTheOverflowSentenceAndNoRows)
{
    // Only the index and the length vary; the fixed color is there to show that rows take it over.
    const auto usage = [](std::int64_t index, double meters) {
        StitchOutReport::ThreadUsage u;
        u.colorIndex = index;
        u.color = ColorStop{RGB(10, 20, 30), std::nullopt, std::nullopt};
        u.estimatedMeters = meters;
        return u;
    };
    // Half the largest double fits once, but three copies would be 1.5 times the largest and
    // overflow to infinity.
    const double big = std::numeric_limits<double>::max() / 2;
    struct Case {
        std::string name;
        std::vector<StitchOutReport::ThreadUsage> usages;
        ThreadShoppingList::Settings settings;
        std::optional<std::string> failure;
        std::vector<double> meters;
    };
    // One unusable length rejects the whole list, even when the usage before it is fine. The
    // settings are checked before the lengths, so 10,001 copies give the range message although
    // the product would overflow too. Rows keep the order of the usages and are not sorted by
    // color index: 4 comes before 0.
    const std::vector<Case> cases = {
        {"none", {}, {3, 1.5, 0.1}, std::nullopt, {}},
        {"near the largest double, once", {usage(0, big)}, {1, 1.5, 0.1}, std::nullopt, {big}},
        {"near the largest double, three copies", {usage(0, 2), usage(1, big)}, {3, 1.5, 0.1},
         ThreadShoppingList::overflowMessage, {}},
        {"negative", {usage(0, 2), usage(1, -0.5)}, {3, 1.5, 0.1}, ThreadShoppingList::overflowMessage, {}},
        {"not a number", {usage(0, std::nan(""))}, {1, 1.5, 0.1}, ThreadShoppingList::overflowMessage, {}},
        {"negative zero", {usage(4, -0.0), usage(0, 1.25)}, {3, 1.5, 0.1}, std::nullopt, {-0.0, 3.75}},
        {"settings first", {usage(0, big)}, {10'001, 1.5, 0.1}, ThreadShoppingList::rangeMessage, {}},
    };
    for (const auto& c : cases) {
        try {
            const auto rows = ThreadShoppingList::rows(c.usages, c.settings);
            EXPECT_FALSE(c.failure) << c.name;
            ASSERT_EQ(rows.size(), c.meters.size()) << c.name;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                EXPECT_EQ(rows[i].colorIndex, c.usages[i].colorIndex) << c.name;
                EXPECT_EQ(rows[i].color, c.usages[i].color) << c.name;
                // Only the copies are applied here: 3 times 1.25 gives 3.75, without the
                // multiplier of 1.5 or the tail. Negative zero compares equal to zero.
                EXPECT_EQ(rows[i].meters, c.meters[i]) << c.name;
            }
        } catch (const std::exception& error) {
            // A throw in a case that expects none is compared with "no failure" and so reported;
            // the opposite mistake is caught by the first expectation inside the try block.
            EXPECT_EQ(userFacingMessage(error), c.failure.value_or("no failure")) << c.name;
        }
    }
    // A report's rows are those of its usages.
    const Design d = design({run(1), satin(2, 40, 1)});
    const StitchOutReport report(d, 1.5, 0.1, SewSpeedProfile::standard());
    // Both sides use the same report, so this checks that the two overloads agree and not how long
    // the threads are.
    EXPECT_EQ(ThreadShoppingList::rows(report, {2, 1.5, 0.1}), ThreadShoppingList::rows(report.threads(), {2, 1.5, 0.1}));
}

TEST(ShoppingList, ListAndPlanTexts)
{
    ColorStop threaded{RGB(200, 30, 30), std::nullopt, ThreadRef{"Isacord", "1902"}};
    ColorStop plain{RGB(20, 160, 60), std::nullopt, std::nullopt};
    // The printed number is the color index plus one, and rows stay in the given order, so index 4
    // is listed as "5." ahead of index 0 as "1.". The total is 12.345 + 1.5 = 13.845, shown as
    // 13.85.
    const std::vector<ThreadShoppingList::Row> rows = {{4, threaded, 12.345}, {0, plain, 1.5}};
    EXPECT_EQ(rows[0].displayName(), "Color 5");
    EXPECT_EQ(rows[0].brandText(), "Isacord 1902");
    EXPECT_EQ(rows[1].brandText(), "No brand set");
    // The green has a name of its own instead of the numbered form. The test does not spell it out
    // but reuses it in the texts below.
    const std::string green = rows[1].displayName();
    EXPECT_NE(green, "Color 1");
    EXPECT_EQ(ThreadShoppingList::listText(rows),
              "5. Color 5 — Isacord 1902 — 12.35 m\n1. " + green + " — No brand set — 1.50 m\nTotal: 13.85 m");
    EXPECT_EQ(ThreadShoppingList::listText({}), "Total: 0.00 m");
    const QLocale german(QLocale::German, QLocale::Germany);
    // The set {4} holds the indexes of colors already owned: their rows are left out of both the
    // list and the total.
    EXPECT_EQ(ThreadShoppingList::planText(rows, {2, 1.5, 0.1}, {4}, QLocale(QLocale::English)),
              "Thread plan for 2 copies · 1.5× path length · 0.1 m tails per block/trim per copy\n1. " + green +
                  " — No brand set — 1.50 m\nTotal: 1.50 m\nPlanning estimate only; bobbin excluded.");
    // With both colors owned no row remains, and the total is zero. The locale changes the figures
    // in the heading (0,25) but not the lengths, which keep their decimal point.
    EXPECT_EQ(ThreadShoppingList::planText(rows, {1, 2, 0.25}, {0, 4}, german),
              "Thread plan for 1 copy · 2× path length · 0,25 m tails per block/trim per copy\nTotal: 0.00 m\n"
              "Planning estimate only; bobbin excluded.");
}

TEST(ShoppingListSheet, TicksCopyAndResetWithTheRequest)
{
    auto e = editor(design({run(1), satin(2, 40, 1)}));
    QString clipboard;
    // Lets the copy function below report failure, as a clipboard that cannot be written would.
    bool refuse = false;
    ThreadShoppingListModel model(
        e.get(),
        [&](const QString& text) {
            if (refuse)
                return false;
            clipboard = text;
            return true;
        },
        std::chrono::milliseconds(0), inlineExecutor());
    ASSERT_EQ(model.visibleRows().size(), 2u);
    model.setOwned(0, true);
    EXPECT_EQ(model.neededRows().size(), 1u);
    model.copy(true);
    EXPECT_EQ(model.copied(), "Needed thread copied to the clipboard.");
    // Three line breaks make four lines: the heading, the one color not owned, the total and the
    // closing note.
    EXPECT_EQ(clipboard.count('\n'), 3);
    model.setOwned(1, true);
    // A tick changes which threads are needed, so the message about the earlier copy is withdrawn.
    EXPECT_FALSE(model.copied());
    EXPECT_TRUE(model.neededRows().empty());
    model.copy(false);
    EXPECT_EQ(model.copied(), "Full thread plan copied to the clipboard.");
    // The full plan ignores the ticks: both colors are owned, yet both rows are there, which makes
    // five lines.
    EXPECT_EQ(clipboard.count('\n'), 4);
    refuse = true;
    model.copy(false);
    EXPECT_EQ(model.copied(), "Couldn’t copy the list. Try again.");
    // Resetting allowances that are already the initial ones keeps the ticks.
    model.resetAllowances();
    EXPECT_TRUE(model.isOwned(0));
    auto settings = model.settings();
    // A real change of the settings clears the ticks, unlike the reset above. An invalid number of
    // copies also empties the rows until a valid one is set.
    settings.copies = 0;
    model.setSettings(settings);
    EXPECT_FALSE(model.isOwned(0));
    EXPECT_EQ(model.failure(), ThreadShoppingList::rangeMessage);
    EXPECT_TRUE(model.visibleRows().empty());
    settings.copies = 1;
    model.setSettings(settings);
    EXPECT_EQ(model.visibleRows().size(), 2u);
}

TEST(ProductionOrder, RawNumberEntry)
{
    const std::vector<std::pair<QString, std::optional<std::int64_t>>> integers = {
        {"25", 25},        {" +7\t", 7},    {"-3", -3}, {"0", 0}, {"", std::nullopt}, {"1,000", std::nullopt},
        {"12a", std::nullopt}, {"9223372036854775807", INT64_MAX}, {"9223372036854775808", std::nullopt},
        {"+-1", std::nullopt}, {"\u20031\u2003", 1},
    };
    for (const auto& [text, value] : integers)
        EXPECT_EQ(ProductionOrderModel::parseInteger(text), value) << text.toStdString();
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    // The German locale takes a decimal comma as well as a point. Group separators are refused,
    // since "1,000.5" does not read even in English, and so is anything that is not finite,
    // including 1e400, which overflows.
    const std::vector<std::tuple<QString, QLocale, std::optional<double>>> decimals = {
        {"12.5", english, 12.5},      {"12,5", german, 12.5},       {"12.5", german, 12.5},
        {"1,000.5", english, std::nullopt}, {" 3 ", english, 3.0},  {"-2e3", english, -2000.0},
        {"", english, std::nullopt},  {"inf", english, std::nullopt}, {"nan", english, std::nullopt},
        {"1e400", english, std::nullopt}, {"abc", english, std::nullopt},
    };
    for (const auto& [text, locale, value] : decimals)
        EXPECT_EQ(ProductionOrderModel::parseDecimal(text, locale), value) << text.toStdString();
    EXPECT_EQ(ProductionOrderModel::decimalText(0), "0.0");
    EXPECT_EQ(ProductionOrderModel::decimalText(12.5), "12.5");
    EXPECT_EQ(ProductionOrderModel::decimalText(0.1), "0.1");

    // The typed text stays as typed; the value changes only when it parses.
    auto e = editor(design({run(1)}));
    ProductionOrderModel model(e.get(), nullptr, inlineExecutor());
    model.editField("Materials per item", "12,5", german);
    EXPECT_EQ(model.settings().materialsPerItem, 12.5);
    EXPECT_EQ(model.fieldText("Materials per item"), "12,5");
    // Empty text does not parse, so the quantity keeps its value of 1 while the field is reported
    // as invalid.
    model.editField("Quantity", "", english);
    EXPECT_EQ(model.settings().quantity, 1);
    EXPECT_EQ(model.invalidNumbersText(), "Enter a valid number for: Quantity.");
    // The invalid fields are not listed in the order of the edits: Quantity went wrong first but
    // is named last.
    model.editField("Labor cost per hour", "x", english);
    EXPECT_EQ(model.invalidNumbersText(), "Enter a valid number for: Labor cost per hour, Quantity.");
    EXPECT_FALSE(model.canSaveSettings());
    // Zero parses, so both fields leave the list of invalid numbers. The value is still below the
    // allowed 1 item, and the refusal now comes from the check of the settings as a whole.
    model.editField("Quantity", "0", english);
    model.editField("Labor cost per hour", "20", english);
    EXPECT_FALSE(model.invalidNumbersText());
    EXPECT_EQ(model.failure(), "Use a three-letter currency code, 1–10,000 items, nonnegative costs and times, and a "
                               "margin from 0 to 95 percent.");
    // A field that was never edited shows its value in the form decimalText gives it.
    EXPECT_EQ(model.fieldText("Order setup minutes"), "0.0");
}

TEST(ProductionOrder, CurrencyTexts)
{
    const QLocale us(QLocale::English, QLocale::UnitedStates);
    const QLocale germany(QLocale::German, QLocale::Germany);
    // Dollar and euro amounts are held in hundredths: 123450 is 1,234.50. The code decides the
    // currency sign and the decimals, none for JPY, and the locale decides separators and
    // placement. German puts a no-break space (U+00A0) before the sign, which an ordinary blank
    // would not match.
    const std::vector<std::tuple<Money, std::string, QLocale, QString>> cases = {
        {Money{123450}, "USD", us, "$1,234.50"},
        {Money{123450}, "EUR", germany, QString::fromUtf8("1.234,50\u00A0€")},
        {Money{5}, "EUR", us, "€0.05"},
        {Money{0}, "JPY", us, "¥0"},
        {Money{-250}, "USD", us, "-$2.50"},
    };
    for (const auto& [amount, code, locale, text] : cases)
        EXPECT_EQ(ProductionOrderModel::currencyText(amount, code, locale), text) << code << " " << amount.text();
}

TEST(ProductionOrder, NamesAndTheirLimits)
{
    // Lines without text are dropped, but names are not trimmed: "Bea " keeps its blank. CR LF,
    // U+2028 and the vertical tab end a name just as a line feed does.
    EXPECT_EQ(ProductionOrderModel::parsedNames("Ada\n\n   \nBea \r\nCy\u2028Dee\x0b"),
              (std::vector<std::string>{"Ada", "Bea ", "Cy", "Dee"}));
    Design d = design({run(1)});
    // A lettering object beside the run; the model picks it without being told, as the check of
    // letteringID() shows.
    d.objects.push_back(satinLettering(2, "Name"));
    auto e = editor(d);
    ProductionOrderModel model(e.get(), nullptr, inlineExecutor());
    ASSERT_TRUE(model.letteringID());
    // Puts breaks only between the names, so n names come with n - 1 line breaks.
    const auto lines = [](int count, const QString& name) {
        QStringList list;
        for (int i = 0; i < count; ++i)
            list << name;
        return list.join('\n');
    };
    struct Case {
        std::string name;
        QString names;
        bool allowed;
    };
    // Two limits apply, one on the number of names and one on their size in UTF-8. Two lines of
    // 9,999 letters and their break make 19,999 bytes and pass; two of 10,000 make 20,001 and do
    // not. An é takes two bytes, so 6,700 of them are 13,400 bytes, while 10,001 are 20,002 and
    // too many, although the text is only about half as many characters long.
    const std::vector<Case> cases = {
        {"none", "", false},
        {"blank lines", "  \n\t\n", false},
        {"one", "Ada", true},
        {"100 names", lines(100, "Ada"), true},
        {"101 names", lines(101, "Ada"), false},
        {"20,000 bytes", lines(2, QString(9'999, 'a')), true},
        {"20,001 bytes", lines(2, QString(10'000, 'a')), false},
        {"few lines of many bytes", QString(6'700, u'é'), true},
        {"few lines over the byte limit", QString(10'001, u'é'), false},
    };
    for (const auto& c : cases) {
        model.setNames(c.names);
        EXPECT_EQ(model.canCreate(), c.allowed) << c.name;
    }
    model.setNames("Ada\nBea");
    // Compares only the first eight characters, which are exactly "2 names."; the rest of the
    // caption is left open.
    EXPECT_EQ(model.namesCaption().substr(0, 8), "2 names.");
}

TEST(ProductionOrder, PersonalizedDocumentsCarryNothingOfTheTemplate)
{
    Design d = design({run(1)});
    QMDesignDocument base(d);
    // Fills the fields that must not be passed on, since an empty one would look right even if it
    // were copied. Stitches and picture made for the template would not match a design with
    // another name in it.
    base.cachedStitches = StitchSequence{};
    base.thumbnailPNG = pngBytes(Qt::red);
    base.history = Bytes{1, 2, 3};
    base.isReadOnly = true;
    base.originalDesignJSON = StoredDesignJson(Bytes{'{', '}'});
    base.extraEntries["notes.txt"] = Bytes{'h', 'i'};
    Design copy = d;
    copy.name = "Test — Ada";
    // One document comes back for each design handed in, even when two designs are equal.
    const auto documents = productionOperations::personalizedDocuments(base, {copy, copy});
    ASSERT_EQ(documents.size(), 2u);
    for (const auto& document : documents) {
        EXPECT_EQ(document.design, copy);
        EXPECT_FALSE(document.cachedStitches);
        EXPECT_FALSE(document.thumbnailPNG);
        EXPECT_FALSE(document.history);
        EXPECT_FALSE(document.originalDesignJSON);
        EXPECT_FALSE(document.isReadOnly);
        // Unlike the fields above, the extra entries and the meta are taken over unchanged.
        EXPECT_EQ(document.extraEntries, base.extraEntries);
        EXPECT_EQ(document.meta, base.meta);
    }
}

TEST(StitchOut, SuggestedNamesAndWorksheet)
{
    // The path comes before the document's name. Only the last extension is dropped, so
    // "My.Rose.pes" keeps "My.Rose".
    EXPECT_EQ(StitchOutModel::suggestedFileName(std::filesystem::path("/x/Rose.qmdesign"), "Other"),
              "Rose-stitch-out.pdf");
    EXPECT_EQ(StitchOutModel::suggestedFileName(std::nullopt, "Rose.dst"), "Rose-stitch-out.pdf");
    EXPECT_EQ(StitchOutModel::suggestedFileName(std::nullopt, "Rose"), "Rose-stitch-out.pdf");
    EXPECT_EQ(StitchOutModel::suggestedFileName(std::nullopt, "My.Rose.pes"), "My.Rose-stitch-out.pdf");

    Store s;
    auto e = editor(design({run(1), satin(2, 40, 1)}));
    StitchOutModel model(e.get(), &s.store, nullptr, std::chrono::milliseconds(0), inlineExecutor());
    ASSERT_TRUE(model.currentPDF());
    // PDF files begin with this signature; the content is not examined further.
    EXPECT_TRUE(model.currentPDF()->startsWith("%PDF"));
    // Invalid settings take the preview away, so no worksheet is shown that does not belong to the
    // values entered.
    model.setMultiplier(0.5);
    EXPECT_FALSE(model.currentPDF());
    EXPECT_EQ(model.failure(),
              "Thread multiplier must be at least 1 and tail allowance nonnegative; both must be finite.");
    // The lowest accepted values, 1 and 0. Once both are valid, the failure text goes and the
    // preview comes back.
    model.setMultiplier(1);
    model.setTailMeters(0);
    EXPECT_TRUE(model.currentPDF());
    EXPECT_FALSE(model.failure());
    // A new profile in force makes a new worksheet; the sheet itself writes no profile keys.
    const auto runs = model.startedRuns();
    // Written straight to the store, past the model, as another sheet would do it. The model
    // notices by itself and starts exactly one new run.
    s.store.setValue("selectedSewSpeedProfile", "generic-multi");
    EXPECT_EQ(model.startedRuns(), runs + 1);
    EXPECT_FALSE(s.store.contains("sewSpeedProfiles"));
    // A write that fails shows the system's reason and keeps the preview.
    EXPECT_FALSE(model.writePDF("/nonexistent-folder/x.pdf"));
    EXPECT_TRUE(model.failure());
    EXPECT_TRUE(model.currentPDF());
}

TEST(ProductionWork, SupersededWorkStopsInsteadOfFinishing)
{
    // The background work of the sheets, each run under a stop already requested.
    const Design d = design({run(1), imported(2, 1, 400)});
    // Built once, before any stop is requested, so the rendering entry below measures only the
    // rendering.
    const StitchScene scene(generateSequence(d, GenerationContext::defaultContext()));
    // Rendering an empty scene could finish without ever meeting a check for the stop.
    ASSERT_FALSE(scene.segments().empty());
    const std::vector<std::pair<std::string, std::function<void()>>> work = {
        {"worksheet", [&] { StitchOutModel::worksheet({d, 1.5, 0.1, SewSpeedProfile::standard()}); }},
        {"sew-time generation", [&] { generateDetailedSequence(d, GenerationContext::defaultContext()); }},
        {"shopping list", [&] { ThreadShoppingList::rows(d, {}); }},
        {"preview rendering", [&] { CPUStitchRenderer().render(scene, QSizeF(660, 470)); }},
    };
    for (const auto& [name, run] : work) {
        // The first run has no stop and must finish, so that the exception further down can only
        // come from the stop.
        EXPECT_NO_THROW(run()) << name;
        std::stop_source stop;
        // The stop is requested before the work begins, so the outcome does not depend on timing:
        // work that never looks at the token would finish and fail the test.
        stop.request_stop();
        // The functions take no token as an argument; the scope makes it known to them while it
        // exists. It ends with each pass of the loop, so the next entry's first run is not
        // stopped.
        CancellationScope scope(stop.get_token());
        EXPECT_THROW(run(), CancellationError) << name;
    }
}

} // namespace
} // namespace qm
