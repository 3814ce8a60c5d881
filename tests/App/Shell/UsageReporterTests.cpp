/*
 * Drives a usage reporter through its daily cycle with a hand-moved clock, temporary settings and
 * fake transports, so no test of the cycle waits for real time or touches a network. Tests that
 * need earlier history write a state into the settings first, then build the reporter and call
 * start(), which sends past days, while today goes out at a later 600-second tick. The transport's
 * yes or no answer decides whether a day is marked as reported or stays pending. The later tests
 * check the day, age, version and status helpers directly, and post real requests to a local
 * server.
 */
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

#include "App/Shell/UsageReporter.h"
#include "ShellTestSupport.h"

namespace qm {
namespace {

using namespace std::chrono;
using test::TempSettings;

// These three values come back as "app", "build" and "os" in the expected JSON below, so a change
// here must be made there too.
const UsageAppInfo info{"1.2.0", 42, "12.0"};

// A transport that keeps each report and answers only when the test says so.
struct HeldTransport {
    std::vector<UsageReport> sent;
    std::vector<std::function<void(bool)>> waiting;
    UsageReporter::Transport function()
    {
        // The lambda captures this, so the transport must outlive the reporter that holds it and
        // must not be moved meanwhile. The same goes for InstantTransport.
        return [this](const UsageReport& report, std::function<void(bool)> done) {
            sent.push_back(report);
            waiting.push_back(std::move(done));
        };
    }
    void answer(bool delivered)
    {
        // The callback is taken out of the list before it runs, because the reporter may send its
        // next report from inside it, and that pushes to waiting again. At least one send must be
        // waiting, since front() on an empty vector is undefined.
        auto done = std::move(waiting.front());
        waiting.erase(waiting.begin());
        done(delivered);
    }
};

// A transport that answers at once.
struct InstantTransport {
    std::vector<UsageReport> sent;
    bool delivered = true;
    UsageReporter::Transport function()
    {
        return [this](const UsageReport& report, std::function<void(bool)> done) {
            sent.push_back(report);
            // The answer is given inside the send call, so a flush over several days is finished
            // by the time start() or advance() returns. The report is stored first, which keeps
            // sent in sending order.
            done(delivered);
        };
    }
};

// Defaults to noon, well away from midnight, for tests where just the date matters.
system_clock::time_point utc(int y, unsigned m, unsigned d, int h = 12, int min = 0)
{
    return sys_days{year{y} / month{m} / day{d}} + hours(h) + minutes(min);
}

struct Fixture : ::testing::Test {
    // Day strings follow the local zone, so pinning it to UTC makes the dates passed to utc()
    // match the expected days on any machine.
    test::ScopedTimeZone zone{"UTC"};
    TempSettings settings;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    InstantTransport transport;

    // Every reporter made here shares the fixture's settings, so a second call acts like a restart
    // of the app on the same stored state.
    std::unique_ptr<UsageReporter> make(bool silenced = false)
    {
        return std::make_unique<UsageReporter>(*settings, silenced, clock, transport.function(), info);
    }
};

// Comparing parsed objects instead of text makes key order and white space irrelevant.
QJsonObject json(const QByteArray& data)
{
    return QJsonDocument::fromJson(data).object();
}

TEST_F(Fixture, FirstRunSendsTodayAtTheFirstTickAsANewInstall)
{
    clock->setWallNow(utc(2026, 1, 15, 9));
    auto reporter = make();
    reporter->start();
    EXPECT_TRUE(transport.sent.empty());
    EXPECT_EQ(reporter->state().installDay, "2026-01-15");
    reporter->record("designsOpened");
    reporter->record("designsOpened");
    reporter->record("designsSaved");
    // 599 seconds is one short of the tick; the next second completes the 600 and triggers the
    // send.
    clock->advance(seconds(599));
    EXPECT_TRUE(transport.sent.empty());
    clock->advance(seconds(1));
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(json(transport.sent[0].toJson()),
              json(R"({"kind":"app","v":1,"day":"2026-01-15","app":"1.2.0","build":42,"os":"12.0",
                       "installAge":"new","newInstall":true,"continued":false,
                       "counts":{"designsOpened":2,"designsSaved":1}})"));
    // The delivered counts are gone but today's entry stays as an empty map, since the day is not
    // over and can still collect events.
    EXPECT_EQ(reporter->state().pending.at("2026-01-15"), (std::map<std::string, std::int64_t>{}));
    EXPECT_EQ(reporter->state().reportedDays, std::vector<std::string>{"2026-01-15"});

    // Nothing new: the next tick sends nothing; new events go out as a continued day.
    clock->advance(seconds(600));
    EXPECT_EQ(transport.sent.size(), 1u);
    reporter->record("letteringPlaced");
    clock->advance(seconds(600));
    ASSERT_EQ(transport.sent.size(), 2u);
    // The day is already in reportedDays, so this report is a continued one, no longer a new
    // install, and carries just the count added since the last delivery.
    EXPECT_EQ(json(transport.sent[1].toJson()),
              json(R"({"kind":"app","v":1,"day":"2026-01-15","app":"1.2.0","build":42,"os":"12.0",
                       "installAge":"new","newInstall":false,"continued":true,"counts":{"letteringPlaced":1}})"));
}

TEST_F(Fixture, TheStateSurvivesARestartAndALaterDayIsSentAndRemovedAtStart)
{
    clock->setWallNow(utc(2026, 1, 15));
    {
        auto reporter = make();
        reporter->start();
        reporter->record("designsCreated");
    }
    clock->setWallNow(utc(2026, 1, 17));
    auto reporter = make();
    reporter->start();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].day, "2026-01-15");
    // The age is measured at the reported day, not at the sending day: 15 January is day 0 and
    // gives "new", though two days have passed by now.
    EXPECT_EQ(transport.sent[0].installAge, "new");
    EXPECT_TRUE(transport.sent[0].newInstall);
    EXPECT_EQ(reporter->state().pending.count("2026-01-15"), 0u);
    EXPECT_EQ(reporter->state().pending.count("2026-01-17"), 1u);
}

TEST_F(Fixture, PruneKeepsSevenDaysAndTheReportedListHoldsThirty)
{
    clock->setWallNow(utc(2026, 3, 10));
    UsageState state;
    state.installDay = "2026-01-01";
    // With today at 10 March, 3 March is exactly seven days back and is kept, while 2 March is
    // eight days back and is dropped unsent.
    state.pending = {{"2026-03-02", {{"a", 1}}}, {"2026-03-03", {{"b", 1}}}};
    for (int day = 1; day <= 30; ++day)
        state.reportedDays.push_back(QDate(2026, 1, day).toString("yyyy-MM-dd").toStdString());
    settings->setValue(UsageReporter::stateKey, state.toJson());
    auto reporter = make();
    reporter->start();
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(transport.sent[0].day, "2026-03-03");
    // 1 January to 3 March is 31 + 28 + 2 = 61 days.
    EXPECT_EQ(transport.sent[0].installAge, "30-89d");
    EXPECT_EQ(reporter->state().reportedDays.size(), 30u);
    // The list was full with 1 to 30 January; adding 3 March makes 31, so the oldest day falls out
    // at the front.
    EXPECT_EQ(reporter->state().reportedDays.front(), "2026-01-02");
    EXPECT_EQ(reporter->state().reportedDays.back(), "2026-03-03");
}

TEST_F(Fixture, AnUndeliveredReportStopsTheFlushAndStaysPending)
{
    clock->setWallNow(utc(2026, 1, 20));
    UsageState state;
    state.installDay = "2026-01-10";
    state.pending = {{"2026-01-18", {{"a", 1}}}, {"2026-01-19", {{"b", 2}}}};
    settings->setValue(UsageReporter::stateKey, state.toJson());
    transport.delivered = false;
    auto reporter = make();
    reporter->start();
    // The failure on 18 January ends the flush, so 19 January is not even tried and both keep
    // their counts.
    ASSERT_EQ(transport.sent.size(), 1u);
    EXPECT_EQ(reporter->state().pending.count("2026-01-18"), 1u);
    EXPECT_EQ(reporter->state().pending.count("2026-01-19"), 1u);
    EXPECT_TRUE(reporter->state().reportedDays.empty());
    transport.delivered = true;
    clock->advance(seconds(600));
    // One failed try plus three deliveries makes four. Today is sent although nothing was
    // recorded, because it has not been reported yet; its entry is the one left in pending.
    EXPECT_EQ(transport.sent.size(), 4u); // both past days and today
    EXPECT_EQ(reporter->state().pending.size(), 1u);
}

TEST_F(Fixture, FlushesNeverOverlapAndASecondRequestJoinsTheRunningOne)
{
    clock->setWallNow(utc(2026, 1, 20));
    UsageState state;
    state.installDay = "2026-01-10";
    state.pending = {{"2026-01-19", {{"b", 2}}}};
    settings->setValue(UsageReporter::stateKey, state.toJson());
    HeldTransport held;
    UsageReporter reporter(*settings, false, clock, held.function(), info);
    reporter.start();
    ASSERT_EQ(held.sent.size(), 1u);
    EXPECT_TRUE(reporter.isFlushing());
    reporter.record("designsOpened");
    clock->advance(seconds(600)); // the tick joins the running flush
    clock->advance(seconds(600));
    // Two ticks passed during the open flush, yet they lead to a single follow-up flush, as the
    // count of two sends at the end shows.
    EXPECT_EQ(held.sent.size(), 1u);
    held.answer(true);
    // One more flush runs, with today, built from the state the first one left.
    ASSERT_EQ(held.sent.size(), 2u);
    EXPECT_EQ(held.sent[1].day, "2026-01-20");
    held.answer(true);
    EXPECT_FALSE(reporter.isFlushing());
    EXPECT_EQ(held.sent.size(), 2u);
    EXPECT_EQ(reporter.state().reportedDays, (std::vector<std::string>{"2026-01-19", "2026-01-20"}));
}

TEST_F(Fixture, SwitchingOffDiscardsCountsAndAnAnswerArrivingWhileOffChangesNothing)
{
    clock->setWallNow(utc(2026, 1, 20));
    HeldTransport held;
    UsageReporter reporter(*settings, false, clock, held.function(), info);
    reporter.start();
    reporter.record("designsOpened");
    clock->advance(seconds(600));
    ASSERT_EQ(held.sent.size(), 1u);
    reporter.setEnabled(false);
    EXPECT_EQ(settings->value(UsageReporter::enabledKey).toString(), "false");
    EXPECT_TRUE(reporter.state().pending.empty());
    EXPECT_FALSE(reporter.isRunning());
    // The report was sent before the switch went off, so its late answer must not put the day back
    // into the state that was just cleared.
    held.answer(true);
    EXPECT_TRUE(reporter.state().reportedDays.empty());
    reporter.record("designsOpened");
    EXPECT_TRUE(reporter.state().pending.empty());
    reporter.setEnabled(true);
    EXPECT_TRUE(reporter.isRunning());
    EXPECT_EQ(reporter.state().installDay, "2026-01-20");
}

TEST_F(Fixture, TheStoredSwitchAndSilencing)
{
    struct Case {
        std::optional<QVariant> stored;
        bool enabled;
    };
    // A missing value means enabled, and so does text that does not read as false. Each case gets
    // fresh settings so that no stored value carries over to the next.
    for (const auto& c : std::vector<Case>{{std::nullopt, true}, {QVariant("anything"), true}, {QVariant(true), true},
                                           {QVariant(false), false}}) {
        TempSettings fresh;
        if (c.stored)
            fresh->setValue(UsageReporter::enabledKey, *c.stored);
        UsageReporter reporter(*fresh, false, clock, transport.function(), info);
        EXPECT_EQ(reporter.isEnabled(), c.enabled);
        reporter.start();
        EXPECT_EQ(reporter.isRunning(), c.enabled);
    }
    auto silenced = make(true);
    silenced->start();
    silenced->record("designsOpened");
    EXPECT_FALSE(silenced->isRunning());
    // Silencing leaves the state wholly untouched, without even an install day, yet the user's
    // choice made below is still stored.
    EXPECT_EQ(silenced->state(), UsageState{});
    silenced->setEnabled(false);
    EXPECT_EQ(settings->value(UsageReporter::enabledKey).toString(), "false");
    EXPECT_TRUE(UsageReporter::isSilencedByEnvironment({{"QUILLMARSH_TEST_HOST", ""}}));
    EXPECT_TRUE(UsageReporter::isSilencedByEnvironment({{"QUILLMARSH_AUTOMATION_SCRIPT", "x"}}));
    EXPECT_FALSE(UsageReporter::isSilencedByEnvironment({{"HOME", "/root"}}));
}

TEST_F(Fixture, StoredStateThatDoesNotDecodeStartsEmpty)
{
    // One broken part rejects the whole state: the second text lacks reportedDays, and the third
    // has a string where a count belongs.
    for (const char* stored : {"not json", R"({"pending":{}})", R"({"pending":{"d":{"a":"x"}},"reportedDays":[]})"}) {
        settings->setValue(UsageReporter::stateKey, QByteArray(stored));
        EXPECT_EQ(make()->state(), UsageState{}) << stored;
    }
    // A missing install day is valid, unlike a missing list: it is left out of the JSON and reads
    // back as empty. A day with no counts must survive the round trip too.
    UsageState state{.installDay = std::nullopt, .pending = {{"2026-01-01", {}}}, .reportedDays = {"2026-01-01"}};
    EXPECT_EQ(UsageState::fromJson(state.toJson()), state);
    EXPECT_FALSE(json(state.toJson()).contains("installDay"));
}

TEST_F(Fixture, InstallAgeBuckets)
{
    UsageState state;
    state.installDay = "2026-01-01";
    settings->setValue(UsageReporter::stateKey, state.toJson());
    // No start() is needed, as the stored install day is already in use after construction.
    auto reporter = make();
    // The cases sit on both sides of each bucket limit. A day before the install, such as -3,
    // counts as "new".
    const std::vector<std::pair<int, std::string>> cases = {{0, "new"},     {1, "1-6d"},    {6, "1-6d"},
                                                            {7, "7-29d"},   {29, "7-29d"},  {30, "30-89d"},
                                                            {89, "30-89d"}, {90, "90d+"},   {-3, "new"}};
    for (const auto& [days, age] : cases) {
        const auto day = QDate(2026, 1, 1).addDays(days).toString("yyyy-MM-dd").toStdString();
        EXPECT_EQ(reporter->installAge(day), age) << days;
    }
    // Without zero padding the text is not accepted as a day and falls back to "new"; read as 5
    // January it would be four days and give "1-6d".
    EXPECT_EQ(reporter->installAge("2026-1-5"), "new");
}

TEST(UsageReporterDays, DayStringsFollowTheLocalTimeZoneAcrossMidnightAndDaylightSaving)
{
    test::ScopedTimeZone zone("America/New_York");
    // 23:30 local on 7 March is 04:30 UTC on 8 March.
    EXPECT_EQ(UsageReporter::dayString(utc(2026, 3, 8, 4, 30)), "2026-03-07");
    EXPECT_EQ(UsageReporter::dayString(utc(2026, 3, 8, 5, 0)), "2026-03-08");
    // 8 March has 23 hours; its start lies 23 hours before the start of 9 March.
    const auto start8 = UsageReporter::dateFromDay("2026-03-08");
    const auto start9 = UsageReporter::dateFromDay("2026-03-09");
    ASSERT_TRUE(start8 && start9);
    EXPECT_EQ(*start9 - *start8, hours(23));
    // A date that does not exist is refused instead of rolling over into March.
    EXPECT_FALSE(UsageReporter::dateFromDay("2026-02-30"));
    EXPECT_FALSE(UsageReporter::dateFromDay("yesterday"));

    TempSettings settings;
    UsageState state;
    state.installDay = "2026-03-07";
    settings->setValue(UsageReporter::stateKey, state.toJson());
    // This reporter is silenced and never started, so the empty transport is not called; just its
    // age calculation is used.
    UsageReporter reporter(*settings, true, std::make_shared<ManualClock>(), {}, info);
    EXPECT_EQ(reporter.installAge("2026-03-08"), "1-6d"); // 23 hours round to one day
    // The clock change leaves 167 hours between these two midnights. Rounding gives 7 days, where
    // cutting off would give 6 and the wrong bucket.
    EXPECT_EQ(reporter.installAge("2026-03-14"), "7-29d");
}

TEST(UsageAppInfo, VersionsAndBuildNumbers)
{
    // One sign followed by digits is accepted; a second sign or any letter makes the whole text
    // fall back to 1.
    const std::vector<std::pair<std::string, std::int64_t>> builds = {
        {"42", 42}, {"+7", 7}, {"-3", -3}, {"", 1}, {"4a", 1}, {"a", 1}, {"++1", 1}, {"+-1", 1}};
    for (const auto& [text, number] : builds)
        EXPECT_EQ(UsageAppInfo::buildNumber(text), number) << text;
    EXPECT_EQ(UsageAppInfo::appVersion(""), "0.0.0");
    EXPECT_EQ(UsageAppInfo::osVersion("14.5.1"), "14.5");
    EXPECT_EQ(UsageAppInfo::osVersion("12"), "12.0");
}

TEST(UsageTransport, TimeoutsThrottlingAndServerErrorsAreNotDelivered)
{
    // Delivered here means that the day need not be sent again. A 400 or 404 counts as delivered,
    // so a refused report does not block the days behind it, while 408, 429 and 5xx keep it
    // pending.
    const std::vector<std::pair<int, bool>> cases = {{200, true},  {204, true},  {400, true},  {404, true},
                                                     {408, false}, {429, false}, {500, false}, {503, false},
                                                     {199, false}, {302, true}};
    for (const auto& [status, delivered] : cases)
        EXPECT_EQ(usageReportDelivered(status), delivered) << status;
}

TEST(UsageTransport, PostsTheReportAndReadsTheStatusFromALocalServer)
{
    test::LocalHttpServer server;
    // The replies are used up in order, one per request, and match the five answers expected
    // below.
    server.script({{500, {}}, {429, {}}, {408, {}}, {404, {}}, {200, {}}});
    HttpUsageTransport transport(server.url("/api/metrics"));
    UsageReport report;
    report.day = "2026-01-15";
    report.counts = {{"designsOpened", 1}};
    const auto send = [&](HttpUsageTransport& through) {
        std::optional<bool> answer;
        through.send(report, [&](bool delivered) { answer = delivered; });
        // The answer comes through the event loop, so the wait has to keep that loop running, for
        // at most 20 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return answer.has_value(); }, 20000));
        return answer.value_or(true);
    };
    std::vector<bool> answers;
    for (int i = 0; i < 5; ++i)
        answers.push_back(send(transport));
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true, true}));
    ASSERT_EQ(server.requests().size(), 5u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(server.requests()[0].path, "/api/metrics");
    EXPECT_EQ(server.requests()[0].contentType, "application/json");
    EXPECT_EQ(json(server.requests()[0].body), json(report.toJson()));

    // Nobody listening: not delivered.
    quint16 closedPort = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of the block, which
        // leaves a port number with no listener.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    HttpUsageTransport unreachable(QUrl(QStringLiteral("http://127.0.0.1:%1/api/metrics").arg(closedPort)));
    EXPECT_FALSE(send(unreachable));
    // Anything but HTTPS or this machine is never contacted.
    HttpUsageTransport elsewhere(QUrl("http://example.com/api/metrics"));
    // The refused address must still produce an answer, because a reporter stays in its flush
    // until the callback runs.
    EXPECT_FALSE(send(elsewhere));
}

} // namespace
} // namespace qm
