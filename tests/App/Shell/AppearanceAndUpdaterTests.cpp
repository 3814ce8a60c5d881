/*
 * Tests the choice of light or dark appearance and the update checker. The appearance tests
 * resolve a stored text against an environment variable, then check the colours and palettes that
 * follow. The update tests go from parsing a feed and picking a release to the controller, whose
 * fetching, clock, dialogs and page opening are replaced by the fixture, so a test scripts the
 * answers and reads back what was asked for. The body and the dialog answer must be set before a
 * check, since the fetch answers within the call. The last test runs the HTTP fetcher against a
 * local server.
 */
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "App/Kit/DialogService.h"
#include "App/Kit/Appearance.h"
#include "App/Shell/UpdaterController.h"
#include "ShellTestSupport.h"

namespace qm {
namespace {

using test::TempSettings;

// Matching is exact, case included. With "light" stored, "DARK" in the variable is ignored and
// light stays, while a stored "Light" is unknown and falls back to system. "system" in the
// variable is a real override: it beats a stored "dark".
TEST(Appearance, TheEnvironmentOverridesTheStoredChoiceOnlyWithARawValue)
{
    struct Case {
        std::string stored;
        std::optional<std::string> variable;
        Appearance resolved;
    };
    const std::vector<Case> cases = {
        {"system", std::nullopt, Appearance::system}, {"", std::nullopt, Appearance::system},
        {"light", std::nullopt, Appearance::light},   {"light", "dark", Appearance::dark},
        {"dark", "light", Appearance::light},         {"light", "DARK", Appearance::light},
        {"light", "night", Appearance::light},        {"Light", std::nullopt, Appearance::system},
        {"dark", "system", Appearance::system},
    };
    for (const auto& c : cases) {
        Environment environment;
        // Without a value the key is left out altogether, so the lookup meets a missing variable
        // and not an empty one.
        if (c.variable)
            environment["QUILLMARSH_APPEARANCE"] = *c.variable;
        EXPECT_EQ(resolvedAppearance(c.stored, environment), c.resolved) << c.stored;
    }
    EXPECT_EQ(colorScheme(Appearance::system), std::nullopt);
    EXPECT_EQ(colorScheme(Appearance::dark), ColorScheme::dark);
    EXPECT_EQ(appearanceTitle(Appearance::system), "Match System");
    EXPECT_EQ(appearanceFromRawValue("Dark"), std::nullopt);
}

TEST(Appearance, TheSettingStoresTheRawValueAndTheOverrideNeverChangesIt)
{
    TempSettings settings;
    AppearanceSetting setting(*settings, {{"QUILLMARSH_APPEARANCE", "dark"}});
    QSignalSpy changed(&setting, &AppearanceSetting::changed);
    EXPECT_EQ(setting.stored(), "system");
    setting.setStored(Appearance::light);
    // Read from the settings themselves, to show that the raw text was written and not just kept
    // in the object.
    EXPECT_EQ(settings->value("appearance").toString(), "light");
    EXPECT_EQ(setting.stored(), "light");
    EXPECT_EQ(setting.resolved(), Appearance::dark);
    // The signal follows the stored choice: it comes once although the resolved appearance was
    // dark before and after.
    EXPECT_EQ(changed.count(), 1);
}

TEST(Appearance, NeutralColoursAndPalettes)
{
    EXPECT_EQ(canvasNeutralColor(ColorScheme::dark), QColor::fromRgbF(0.98f, 0.98f, 0.98f, 0.75f));
    EXPECT_EQ(canvasNeutralColor(ColorScheme::light), QColor::fromRgbF(0.05f, 0.05f, 0.05f, 0.75f));
    // Lightness runs from 0 to 255, so these bounds only ask for a clearly dark and a clearly
    // light window.
    EXPECT_LT(darkPalette().color(QPalette::Window).lightness(), 80);
    EXPECT_GT(lightPalette().color(QPalette::Window).lightness(), 200);
    // Magenta can only come from the palette passed in, which shows that no scheme means the
    // system's palette is used.
    QPalette system;
    system.setColor(QPalette::Window, Qt::magenta);
    EXPECT_EQ(paletteFor(std::nullopt, system).color(QPalette::Window), QColor(Qt::magenta));
}

// Of the five entries two survive: the "-rc" version, the page without https and the unknown
// channel are dropped one by one, without failing the feed.
TEST(UpdateFeed, ParsesComparesAndOffersPerChannel)
{
    const QByteArray feed = R"({"releases":[
        {"version":"1.2.0","channel":"stable","page":"https://quillmarsh.app/download/1.2.0"},
        {"version":"1.10.0-rc","channel":"beta","page":"https://quillmarsh.app/beta"},
        {"version":"1.3.0","channel":"beta","page":"https://quillmarsh.app/beta/1.3.0"},
        {"version":"9.0","channel":"stable","page":"http://evil.example/download"},
        {"version":"9.1","channel":"nightly","page":"https://quillmarsh.app/x"}]})";
    const auto releases = UpdateFeed::parse(feed);
    ASSERT_EQ(releases.size(), 2u);
    // The stable channel is offered 1.2.0 although the feed holds a higher beta, 1.3.0.
    EXPECT_EQ(UpdateFeed::newestOffered(releases, UpdateChannel::stable, "1.1.0")->version, "1.2.0");
    EXPECT_EQ(UpdateFeed::newestOffered(releases, UpdateChannel::beta, "1.1.0")->version, "1.3.0");
    // Missing parts count as zero, so 1.2 equals 1.2.0 and there is nothing newer to offer.
    EXPECT_FALSE(UpdateFeed::newestOffered(releases, UpdateChannel::stable, "1.2"));
    // Parts compare as numbers: 10 is above 9, where a comparison of text would put "1.10" first.
    EXPECT_EQ(UpdateFeed::compareVersions("1.10", "1.9"), 1);
    EXPECT_EQ(UpdateFeed::compareVersions("1.2", "1.2.0"), 0);
    EXPECT_EQ(UpdateFeed::compareVersions("1.x", "1"), std::nullopt);
    // In turn: a top level that is no object, JSON cut short, and releases that are no array.
    for (const QByteArray& bad : {QByteArray("[]"), QByteArray("{"), QByteArray(R"({"releases":{}})")})
        EXPECT_THROW(UpdateFeed::parse(bad), UpdateFeedError);
    EXPECT_THROW(UpdateFeed::parse(QByteArray(UpdateFeed::maxBytes + 1, ' ')), UpdateFeedError);
}

// The closures given to an updater hold this fixture's address, so an updater must not outlive it.
struct UpdaterFixture : ::testing::Test {
    TempSettings settings;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ScriptedDialogService> dialogs = std::make_shared<ScriptedDialogService>();
    std::vector<QUrl> opened;
    std::vector<QUrl> fetched;
    // The answer to the next fetch, read when the fetch happens, so a test can change it between
    // checks. No value stands for a failed download.
    std::optional<QByteArray> body;

    // Each call builds another controller on the same settings, as a restart of the program would.
    std::unique_ptr<UpdaterController> make()
    {
        return std::make_unique<UpdaterController>(
            *settings, clock, dialogs,
            [this](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
                fetched.push_back(url);
                done(body);
            },
            [this](const QUrl& url) { opened.push_back(url); }, "1.1.0");
    }
};

TEST_F(UpdaterFixture, TheStoredChannelAndTheChannelsAllowed)
{
    for (const auto& [stored, channel, allowed] :
         std::vector<std::tuple<QString, UpdateChannel, std::set<std::string>>>{
             {"", UpdateChannel::stable, {}},
             {"beta", UpdateChannel::beta, {"beta"}},
             {"Beta", UpdateChannel::stable, {}},
             {"nightly", UpdateChannel::stable, {}}}) {
        // Removing the key tests the default for a setting that is missing.
        if (stored.isEmpty())
            settings->remove(UpdaterController::channelKey);
        else
            settings->setValue(UpdaterController::channelKey, stored);
        auto updater = make();
        EXPECT_EQ(updater->channel(), channel);
        EXPECT_EQ(updater->allowedChannels(), allowed);
    }
    // The key still holds "nightly" from the last row, which reads as stable, so choosing beta
    // below is a real change.
    auto updater = make();
    QSignalSpy changed(updater.get(), &UpdaterController::channelChanged);
    // The slot runs during the emission, so it sees the settings as they are at that moment; a
    // look afterwards could not tell the order.
    QObject::connect(updater.get(), &UpdaterController::channelChanged, [&] {
        EXPECT_EQ(settings->value(UpdaterController::channelKey).toString(), "beta"); // stored first
    });
    updater->setChannel(UpdateChannel::beta);
    EXPECT_EQ(changed.count(), 1);
}

TEST_F(UpdaterFixture, ACheckTellsTheUserAndOnlyOpensTheDownloadPage)
{
    body = R"({"releases":[{"version":"1.2.0","channel":"stable","page":"https://quillmarsh.app/download"}]})";
    auto updater = make();
    dialogs->answerAlert("Open Download Page");
    updater->checkForUpdates();
    ASSERT_EQ(dialogs->alerts().size(), 1u);
    EXPECT_EQ(dialogs->alerts()[0].title, "Quillmarsh 1.2.0 is available.");
    EXPECT_EQ(opened, std::vector<QUrl>{QUrl("https://quillmarsh.app/download")});
    EXPECT_EQ(fetched.at(0), UpdaterController::defaultFeed());
    EXPECT_TRUE(updater->canCheckForUpdates());

    body = R"({"releases":[]})";
    dialogs->answerAlertIndex(0);
    updater->checkForUpdates();
    EXPECT_EQ(dialogs->alerts().back().title, "You're up to date.");
    // With no body the fetch fails, which must read differently from a feed without releases.
    body.reset();
    dialogs->answerAlertIndex(0);
    updater->checkForUpdates();
    EXPECT_EQ(dialogs->alerts().back().title, "Couldn't check for updates.");
    // An automatic check says nothing unless there is something new.
    updater->checkInBackground();
    // The three alerts belong to the three checks made by hand. The background check also met a
    // failed fetch, and stayed silent.
    EXPECT_EQ(dialogs->alerts().size(), 3u);
    EXPECT_EQ(opened.size(), 1u);
}

TEST_F(UpdaterFixture, AutomaticChecksAreOffUntilSwitchedOnAndRunDaily)
{
    body = R"({"releases":[]})";
    auto updater = make();
    EXPECT_FALSE(updater->automaticallyChecksForUpdates());
    // Two days pass with the switch off, so a daily check would have shown itself by now.
    clock->advance(std::chrono::hours(48));
    EXPECT_TRUE(fetched.empty());
    updater->setAutomaticallyChecksForUpdates(true);
    EXPECT_TRUE(updater->automaticallyChecksForUpdates());
    clock->advance(std::chrono::hours(24));
    // One fetch in all from switching on to 24 hours later.
    EXPECT_EQ(fetched.size(), 1u);
    // A new controller reads the switch back from the shared settings.
    EXPECT_TRUE(make()->automaticallyChecksForUpdates());
}

TEST_F(UpdaterFixture, AFeedThatIsNotAllowedIsNeverFetched)
{
    settings->setValue(UpdaterController::feedKey, "http://updates.example.com/feed.json");
    auto updater = make();
    dialogs->answerAlertIndex(0);
    updater->checkForUpdates();
    // The address is refused before the fetch closure is reached, and the user gets the same
    // message as for a failed download.
    EXPECT_TRUE(fetched.empty());
    EXPECT_EQ(dialogs->alerts().back().title, "Couldn't check for updates.");
}

TEST(HttpFetcher, ReadsTheFeedFromALocalServerAndRefusesFailures)
{
    test::LocalHttpServer server;
    server.script({{200, "feed"}, {500, "oops"}});
    HttpFetcher fetcher;
    std::vector<std::optional<QByteArray>> bodies;
    for (int i = 0; i < 2; ++i) {
        // A new flag each round makes the wait below last until this request's own answer has
        // come.
        bool done = false;
        fetcher.fetch(server.url("/feed.json"), [&](std::optional<QByteArray> body) {
            bodies.push_back(std::move(body));
            done = true;
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return done; }, 20000));
    }
    // The text sent with status 500 is dropped: a failure yields no body at all.
    EXPECT_EQ(bodies, (std::vector<std::optional<QByteArray>>{QByteArray("feed"), std::nullopt}));
}

} // namespace
} // namespace qm
