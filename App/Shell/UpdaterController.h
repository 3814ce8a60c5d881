#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include "App/Kit/Clock.h"

class QNetworkAccessManager;

namespace qm {

class DialogService;
class SettingsStore;

enum class UpdateChannel { stable, beta };
const std::vector<UpdateChannel>& allUpdateChannels();
std::string_view updateChannelRawValue(UpdateChannel channel);
// "Stable", "Beta".
std::string_view updateChannelTitle(UpdateChannel channel);
// Anything but exactly "stable" or "beta" reads as stable.
UpdateChannel updateChannelFromStored(std::string_view stored);

// One version in the update feed: {"releases": [{"version": "1.2.0", "channel": "stable",
// "page": "https://…"}]}. The page is where the user downloads it in the browser.
struct UpdateRelease {
    std::string version;
    UpdateChannel channel = UpdateChannel::stable;
    QUrl page;
    bool operator==(const UpdateRelease&) const = default;
};

class UpdateFeedError : public std::runtime_error {
public:
    enum class Case { unreadable, tooLarge };
    explicit UpdateFeedError(Case c);
    Case which() const { return case_; }

private:
    Case case_;
};

struct UpdateFeed {
    UpdateFeed() = delete;
    static constexpr qsizetype maxBytes = 1 << 20;
    // Releases with an unreadable version, an unknown channel or a page that is not an allowed
    // service address are left out. Throws UpdateFeedError for data that is no feed.
    static std::vector<UpdateRelease> parse(const QByteArray& data);
    // Compares dotted numeric versions ("1.10" > "1.9"; missing parts are 0); nothing when
    // either is not such a version.
    static std::optional<int> compareVersions(std::string_view a, std::string_view b);
    // The newest release newer than `current` that the channel accepts (beta accepts both).
    static std::optional<UpdateRelease> newestOffered(const std::vector<UpdateRelease>& releases,
                                                      UpdateChannel channel, std::string_view current);
};

// The application's update checker. It reads the version feed, compares it with the running
// version on the chosen channel and tells the user; when asked it opens the release's page in
// the browser. It never downloads or runs anything itself. Main thread only.
class UpdaterController : public QObject {
    Q_OBJECT
public:
    static constexpr const char* channelKey = "updates.channel";
    static constexpr const char* automaticKey = "updates.automaticChecks";
    static constexpr const char* feedKey = "updates.feed";
    static constexpr std::chrono::hours automaticInterval{24};

    // Fetches a URL and answers its body, or nothing on any failure.
    using Fetch = std::function<void(const QUrl& url, std::function<void(std::optional<QByteArray>)> done)>;
    using OpenUrl = std::function<void(const QUrl& url)>;

    UpdaterController(SettingsStore& settings, std::shared_ptr<Clock> clock, std::shared_ptr<DialogService> dialogs,
                      Fetch fetch, OpenUrl openUrl, std::string currentVersion, QObject* parent = nullptr);
    ~UpdaterController() override;

    static QUrl defaultFeed();
    QUrl feed() const;

    UpdateChannel channel() const { return channel_; }
    // Stores the channel, publishes it, and starts the automatic check cycle again.
    void setChannel(UpdateChannel channel);
    // The channels accepted besides stable, read from the settings now.
    std::set<std::string> allowedChannels() const;

    // False while a check runs.
    bool canCheckForUpdates() const { return !checking_; }
    bool automaticallyChecksForUpdates() const { return automatic_; }
    // Asks for automatic checks (off on a new installation); publishes what is in force after.
    void setAutomaticallyChecksForUpdates(bool on);

    // A check the user asked for: tells the result, up to date or not, and offers the page.
    void checkForUpdates();
    // A check of the automatic cycle: says something only when there is a newer version.
    void checkInBackground();

signals:
    void channelChanged();
    void canCheckForUpdatesChanged();
    void automaticallyChecksForUpdatesChanged();

private:
    void resetCycle();
    void check(bool userInitiated);
    void finishCheck(bool userInitiated, std::optional<QByteArray> body);
    void setChecking(bool checking);

    SettingsStore& settings_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<DialogService> dialogs_;
    Fetch fetch_;
    OpenUrl openUrl_;
    std::string currentVersion_;
    UpdateChannel channel_;
    bool automatic_ = false;
    bool checking_ = false;
    std::unique_ptr<ClockTimer> cycle_;
};

// Fetches over HTTPS (or loopback HTTP) with QNetworkAccessManager: at most UpdateFeed::maxBytes
// and 15 seconds; anything else answers nothing.
class HttpFetcher : public QObject {
    Q_OBJECT
public:
    explicit HttpFetcher(QObject* parent = nullptr);
    void fetch(const QUrl& url, std::function<void(std::optional<QByteArray>)> done);
    UpdaterController::Fetch function();

private:
    QNetworkAccessManager* network_;
};

} // namespace qm
