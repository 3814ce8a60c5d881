/*
 * Checks a JSON feed for a newer release and offers its download page; nothing is downloaded or
 * installed here. A check, started by the user or by the timer, goes from check() through the
 * injected fetch function to finishCheck(), which parses the feed, picks a release and shows a
 * dialog. The flag checking_ allows one check at a time, and it clears only when the fetch
 * function calls back. HttpFetcher supplies such a function over the network, and QPointer guards
 * cover callbacks that arrive after their owner is gone.
 */
#include "App/Shell/UpdaterController.h"

#include <charconv>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>

#include "App/Kit/DialogService.h"
#include "App/Kit/SettingsStore.h"
#include "App/Shell/ServiceUrl.h"

namespace qm {

const std::vector<UpdateChannel>& allUpdateChannels()
{
    static const std::vector<UpdateChannel> all = {UpdateChannel::stable, UpdateChannel::beta};
    return all;
}

std::string_view updateChannelRawValue(UpdateChannel channel)
{
    return channel == UpdateChannel::beta ? "beta" : "stable";
}

std::string_view updateChannelTitle(UpdateChannel channel)
{
    return channel == UpdateChannel::beta ? "Beta" : "Stable";
}

UpdateChannel updateChannelFromStored(std::string_view stored)
{
    // Unknown or missing text means stable, so beta releases are offered only after an explicit
    // choice.
    return stored == "beta" ? UpdateChannel::beta : UpdateChannel::stable;
}

namespace {

const char* feedErrorText(UpdateFeedError::Case c)
{
    switch (c) {
    case UpdateFeedError::Case::unreadable:
        return "The update feed could not be read.";
    case UpdateFeedError::Case::tooLarge:
        return "The update feed is too large.";
    }
    // Reached only by a value outside the enumeration; the switch has no default, which lets a
    // compiler point out a newly added case.
    return "The update feed could not be read.";
}

// Splits a version into numbers: "1.10.2" gives {1, 10, 2}. Empty text, "v1.2", "1..2", "1.2." and
// "1.2-rc" give nothing.
std::optional<std::vector<long long>> versionParts(std::string_view text)
{
    std::vector<long long> parts;
    while (true) {
        long long value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        // Covers a missing digit, a number too large for long long, a negative part such as in
        // "1.-2", and a ninth part; eight parts are the most accepted.
        if (error != std::errc() || end == text.data() || value < 0 || parts.size() >= 8)
            return std::nullopt;
        parts.push_back(value);
        text.remove_prefix(static_cast<std::size_t>(end - text.data()));
        if (text.empty())
            return parts;
        if (text.front() != '.')
            return std::nullopt;
        text.remove_prefix(1);
    }
}

} // namespace

UpdateFeedError::UpdateFeedError(Case c) : std::runtime_error(feedErrorText(c)), case_(c) {}

// Throws UpdateFeedError when the feed as a whole is too large or is not an object with a
// "releases" array. A single bad entry is only skipped, so the rest stay usable, and an empty
// array is a readable feed with nothing to offer.
std::vector<UpdateRelease> UpdateFeed::parse(const QByteArray& data)
{
    if (data.size() > maxBytes)
        throw UpdateFeedError(UpdateFeedError::Case::tooLarge);
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject() ||
        !document.object().value("releases").isArray())
        throw UpdateFeedError(UpdateFeedError::Case::unreadable);
    std::vector<UpdateRelease> releases;
    for (const auto& value : document.object().value("releases").toArray()) {
        // An entry that is not an object becomes an empty one here and then fails the version test
        // below.
        const auto object = value.toObject();
        const auto version = object.value("version").toString().toStdString();
        const auto channel = object.value("channel").toString();
        const QUrl page(object.value("page").toString(), QUrl::StrictMode);
        // The channel is tested by name because updateChannelFromStored would turn an unknown one
        // into stable and offer it to everyone.
        if (!versionParts(version) || (channel != "stable" && channel != "beta") || !isAllowedServiceUrl(page))
            continue;
        releases.push_back({version, updateChannelFromStored(channel.toStdString()), page});
    }
    return releases;
}

std::optional<int> UpdateFeed::compareVersions(std::string_view a, std::string_view b)
{
    auto left = versionParts(a);
    auto right = versionParts(b);
    if (!left || !right)
        return std::nullopt;
    // The shorter version is filled with zeros, so "1.2" equals "1.2.0". Parts compare as numbers,
    // which puts "1.10" above "1.9".
    const auto size = std::max(left->size(), right->size());
    left->resize(size, 0);
    right->resize(size, 0);
    if (*left == *right)
        return 0;
    return *left < *right ? -1 : 1;
}

// With version 1.0 running and a feed of 1.1 stable and 1.2 beta, the stable channel gets 1.1 and
// the beta channel 1.2.
std::optional<UpdateRelease> UpdateFeed::newestOffered(const std::vector<UpdateRelease>& releases,
                                                       UpdateChannel channel, std::string_view current)
{
    std::optional<UpdateRelease> newest;
    for (const auto& release : releases) {
        if (release.channel == UpdateChannel::beta && channel != UpdateChannel::beta)
            continue;
        // A version that cannot be compared counts as equal, so an unreadable current version
        // leads to no offer.
        if (compareVersions(release.version, current).value_or(0) <= 0)
            continue;
        // Strictly newer is required, so of two equal versions the one listed first is kept.
        if (!newest || compareVersions(release.version, newest->version).value_or(0) > 0)
            newest = release;
    }
    return newest;
}

UpdaterController::UpdaterController(SettingsStore& settings, std::shared_ptr<Clock> clock,
                                     std::shared_ptr<DialogService> dialogs, Fetch fetch, OpenUrl openUrl,
                                     std::string currentVersion, QObject* parent)
    : QObject(parent), settings_(settings), clock_(std::move(clock)), dialogs_(std::move(dialogs)),
      fetch_(std::move(fetch)), openUrl_(std::move(openUrl)), currentVersion_(std::move(currentVersion)),
      channel_(updateChannelFromStored(settings_.value(channelKey).toString().toStdString())),
      automatic_(settings_.value(automaticKey).toString() == "true")
{
    resetCycle();
}

UpdaterController::~UpdaterController() = default;

QUrl UpdaterController::defaultFeed()
{
    return QUrl("https://updates.quillmarsh.app/linux/feed.json");
}

QUrl UpdaterController::feed() const
{
    // A stored address replaces the default one; check() still puts it through isAllowedServiceUrl
    // before use.
    const auto stored = settings_.value(feedKey).toString();
    return stored.isEmpty() ? defaultFeed() : QUrl(stored);
}

void UpdaterController::setChannel(UpdateChannel channel)
{
    // The text is passed without a length, which works because updateChannelRawValue returns whole
    // literals that end in a null character.
    settings_.setValue(channelKey, QString::fromUtf8(updateChannelRawValue(channel).data()));
    channel_ = channel;
    emit channelChanged();
    resetCycle();
}

// Names only what is added to the stable releases, so the stable channel gives an empty set.
std::set<std::string> UpdaterController::allowedChannels() const
{
    if (updateChannelFromStored(settings_.value(channelKey).toString().toStdString()) == UpdateChannel::beta)
        return {"beta"};
    return {};
}

void UpdaterController::setAutomaticallyChecksForUpdates(bool on)
{
    settings_.setValue(automaticKey, on ? "true" : "false");
    // The setting is read back, so the state follows what the store really holds even if the write
    // did not take.
    const bool inForce = settings_.value(automaticKey).toString() == "true";
    if (automatic_ != inForce) {
        automatic_ = inForce;
        resetCycle();
    }
    // Sent even when nothing changed, so that a toggle can return to the value in force.
    emit automaticallyChecksForUpdatesChanged();
}

// Drops the running timer and starts a new interval if automatic checks are on. It is called at
// start and after a change of channel or of the automatic setting.
void UpdaterController::resetCycle()
{
    cycle_.reset();
    if (!automatic_)
        return;
    QPointer<UpdaterController> self(this);
    cycle_ = clock_->schedule(automaticInterval, true, [self] {
        if (self)
            self->checkInBackground();
    });
}

void UpdaterController::checkForUpdates()
{
    check(true);
}

void UpdaterController::checkInBackground()
{
    check(false);
}

void UpdaterController::setChecking(bool checking)
{
    if (checking_ == checking)
        return;
    checking_ = checking;
    emit canCheckForUpdatesChanged();
}

void UpdaterController::check(bool userInitiated)
{
    // A request made during a check is dropped, not queued.
    if (checking_)
        return;
    const QUrl url = feed();
    if (!isAllowedServiceUrl(url)) {
        // A refused address is reported like a failed fetch, without contacting it.
        finishCheck(userInitiated, std::nullopt);
        return;
    }
    setChecking(true);
    QPointer<UpdaterController> self(this);
    fetch_(url, [self, userInitiated](std::optional<QByteArray> body) {
        if (self)
            self->finishCheck(userInitiated, std::move(body));
    });
}

void UpdaterController::finishCheck(bool userInitiated, std::optional<QByteArray> body)
{
    // Cleared before any dialog, so the next check does not have to wait for an answer.
    setChecking(false);
    std::optional<UpdateRelease> offered;
    bool readable = body.has_value();
    if (body) {
        try {
            // Uses the channel chosen now, which may have changed since the fetch began.
            offered = UpdateFeed::newestOffered(UpdateFeed::parse(*body), channel_, currentVersion_);
        } catch (const UpdateFeedError&) {
            readable = false;
        }
    }
    if (!dialogs_)
        return;
    // Failures and "up to date" are shown only to a user who asked; a background check speaks up
    // only when there is a release to offer.
    if (!readable) {
        if (userInitiated)
            dialogs_->alert({.title = "Couldn't check for updates.",
                             .message = "The update server could not be reached. Try again later.",
                             .style = AlertRequest::Style::warning});
        return;
    }
    if (!offered) {
        if (userInitiated)
            dialogs_->alert({.title = "You're up to date.",
                             .message = "Quillmarsh " + currentVersion_ + " is the newest version available.",
                             .style = AlertRequest::Style::informational});
        return;
    }
    const auto answer = dialogs_->alert(
        {.title = "Quillmarsh " + offered->version + " is available.",
         .message = "You have version " + currentVersion_ +
                    ". The download page opens in your browser; install the new version from there.",
         .buttons = {{"Open Download Page", AlertButton::Role::normal}, {"Later", AlertButton::Role::cancel}},
         .style = AlertRequest::Style::informational});
    // Answer 0 is the first button, Open Download Page. The address is tested again right before
    // it is handed on.
    if (answer == 0 && openUrl_ && isAllowedServiceUrl(offered->page))
        openUrl_(offered->page);
}

HttpFetcher::HttpFetcher(QObject* parent) : QObject(parent), network_(new QNetworkAccessManager(this))
{
    // Without a cookie jar the manager has nowhere to keep cookies between requests.
    network_->setCookieJar(nullptr);
}

void HttpFetcher::fetch(const QUrl& url, std::function<void(std::optional<QByteArray>)> done)
{
    if (!isAllowedServiceUrl(url)) {
        // Queued, so that done runs after fetch() has returned, as it does for a real transfer.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(url);
    // The value is in milliseconds: a transfer stalled for 15 seconds is aborted and ends in the
    // finished handler with an error.
    request.setTransferTimeout(15000);
    QNetworkReply* reply = network_->get(request);
    // Both handlers below hold copies of finish, so the flag is shared between them to keep done
    // from being called twice.
    auto answered = std::make_shared<bool>(false);
    auto finish = [answered, done](std::optional<QByteArray> body) {
        if (*answered)
            return;
        *answered = true;
        done(std::move(body));
    };
    // A body beyond the limit ends the transfer at once.
    connect(reply, &QNetworkReply::downloadProgress, this, [reply, finish](qint64 received, qint64) {
        if (received > UpdateFeed::maxBytes) {
            // The answer must come before abort(), because aborting emits finished, whose handler
            // would otherwise answer first. A body of exactly maxBytes is still accepted, as in
            // UpdateFeed::parse.
            finish(std::nullopt);
            reply->abort();
        }
    });
    connect(reply, &QNetworkReply::finished, this, [reply, finish] {
        reply->deleteLater();
        // A reply without an HTTP status gives 0 here and so counts as a failure.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (reply->error() != QNetworkReply::NoError || status < 200 || status > 299) {
            finish(std::nullopt);
            return;
        }
        finish(reply->readAll());
    });
}

UpdaterController::Fetch HttpFetcher::function()
{
    QPointer<HttpFetcher> self(this);
    return [self](const QUrl& url, std::function<void(std::optional<QByteArray>)> done) {
        // A fetcher that is already gone still answers, with nothing, so the controller's check
        // can end.
        if (self)
            self->fetch(url, std::move(done));
        else
            done(std::nullopt);
    };
}

} // namespace qm

#include "moc_UpdaterController.cpp"
