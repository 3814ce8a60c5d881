/*
 * Keeps named event counts per local calendar day, saves them as JSON in the settings and sends
 * them day by day as reports over HTTP. Recording adds to the pending day, and a flush prunes old
 * days, builds reports from what is pending and hands them one at a time to the transport, whose
 * answer decides whether the day is marked as reported or stays pending. The reporter knows the
 * transport only as a function, so the HTTP sender at the end can be replaced. Start must run
 * before periodic sending happens; the constructor only restores the choice and the state.
 */
#include "App/Shell/UsageReporter.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QSysInfo>

#include "App/Kit/SettingsStore.h"
#include "App/Shell/ServiceUrl.h"

namespace qm {

namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QJsonObject countsJson(const std::map<std::string, std::int64_t>& counts)
{
    QJsonObject object;
    for (const auto& [event, count] : counts)
        object.insert(qs(event), static_cast<qint64>(count));
    return object;
}

// A single bad count rejects the whole map, and through fromJson the whole state, so half-read
// counts are never used.
std::optional<std::map<std::string, std::int64_t>> countsFromJson(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    std::map<std::string, std::int64_t> counts;
    const auto object = value.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        // JSON numbers are read as doubles, so whole ones are accepted by comparing with the
        // floor: 3 and 3.0 pass, 2.5 does not. A value that is no number gives NaN, which also
        // fails the check.
        const double number = it.value().toDouble(std::nan(""));
        if (!it.value().isDouble() || number != std::floor(number))
            return std::nullopt;
        counts[it.key().toStdString()] = static_cast<std::int64_t>(number);
    }
    return counts;
}

} // namespace

QByteArray UsageState::toJson() const
{
    QJsonObject object;
    if (installDay)
        object.insert("installDay", qs(*installDay));
    QJsonObject pendingObject;
    for (const auto& [day, counts] : pending)
        pendingObject.insert(qs(day), countsJson(counts));
    // Written even when empty, as is the list of reported days, because fromJson refuses a state
    // that lacks either. The install day is optional and is left out when unset.
    object.insert("pending", pendingObject);
    QJsonArray reported;
    for (const auto& day : reportedDays)
        reported.append(qs(day));
    object.insert("reportedDays", reported);
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// Reading is all or nothing: one wrong type anywhere gives no state, and the constructor then
// carries on with an empty one.
std::optional<UsageState> UsageState::fromJson(const QByteArray& data)
{
    QJsonParseError error;
    const auto document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const auto object = document.object();
    UsageState state;
    if (object.contains("installDay")) {
        if (!object.value("installDay").isString())
            return std::nullopt;
        state.installDay = object.value("installDay").toString().toStdString();
    }
    if (!object.value("pending").isObject() || !object.value("reportedDays").isArray())
        return std::nullopt;
    const auto pendingObject = object.value("pending").toObject();
    for (auto it = pendingObject.begin(); it != pendingObject.end(); ++it) {
        auto counts = countsFromJson(it.value());
        if (!counts)
            return std::nullopt;
        state.pending[it.key().toStdString()] = std::move(*counts);
    }
    for (const auto& day : object.value("reportedDays").toArray()) {
        if (!day.isString())
            return std::nullopt;
        state.reportedDays.push_back(day.toString().toStdString());
    }
    return state;
}

// The counts may be an empty object, which is how a day on which nothing was recorded is reported.
QByteArray UsageReport::toJson() const
{
    QJsonObject object{{"kind", qs(kind)},
                       {"v", static_cast<qint64>(v)},
                       {"day", qs(day)},
                       {"app", qs(app)},
                       {"build", static_cast<qint64>(build)},
                       {"os", qs(os)},
                       {"installAge", qs(installAge)},
                       {"newInstall", newInstall},
                       {"continued", continued},
                       {"counts", countsJson(counts)}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

UsageAppInfo UsageAppInfo::current(const std::string& build)
{
    UsageAppInfo info;
    info.app = appVersion(QCoreApplication::applicationVersion().toStdString());
    info.build = buildNumber(build);
    info.os = osVersion(QSysInfo::productVersion().toStdString());
    return info;
}

std::string UsageAppInfo::appVersion(const std::string& version)
{
    return version.empty() ? "0.0.0" : version;
}

std::int64_t UsageAppInfo::buildNumber(const std::string& text)
{
    std::string_view digits = text;
    // from_chars takes a minus but no plus, so one leading plus is removed by hand: "+12" gives 12
    // and "-3" gives -3. The next check refuses a second sign, as in "+-3", which from_chars would
    // otherwise read as -3.
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1);
    if (digits.empty() || (digits.size() < text.size() && (digits.front() == '+' || digits.front() == '-')))
        return 1;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // A number too large for 64 bits sets the error, and trailing text such as "12a" stops the end
    // pointer early; both give 1.
    if (error != std::errc() || end != digits.data() + digits.size())
        return 1;
    return value;
}

// Takes the leading digits and, after one dot, the digits that follow; the rest is ignored. "11."
// gives "11.0", and a text that does not begin with a digit gives "0.0".
std::string UsageAppInfo::osVersion(const std::string& productVersion)
{
    std::string major, minor;
    std::size_t at = 0;
    while (at < productVersion.size() && std::isdigit(static_cast<unsigned char>(productVersion[at])))
        major += productVersion[at++];
    if (at < productVersion.size() && productVersion[at] == '.') {
        ++at;
        while (at < productVersion.size() && std::isdigit(static_cast<unsigned char>(productVersion[at])))
            minor += productVersion[at++];
    }
    if (major.empty())
        return "0.0";
    return major + "." + (minor.empty() ? "0" : minor);
}

UsageReporter::UsageReporter(SettingsStore& settings, bool silenced, std::shared_ptr<Clock> clock, Transport transport,
                             UsageAppInfo info, QObject* parent)
    : QObject(parent), settings_(settings), silenced_(silenced), clock_(std::move(clock)),
      transport_(std::move(transport)), info_(std::move(info))
{
    const QVariant stored = settings_.value(enabledKey);
    // INI files keep no types: only the texts of a Boolean count as one.
    const QString text = stored.toString();
    // Sharing is on unless a false was stored, so an empty or unknown text also leaves it on.
    enabled_ = !(stored.typeId() == QMetaType::Bool ? !stored.toBool() : text == "false");
    if (auto decoded = UsageState::fromJson(settings_.value(stateKey).toByteArray()))
        state_ = std::move(*decoded);
}

UsageReporter::~UsageReporter() = default;

// The new choice is already in force when the signal goes out, but it is stored, and the state
// started or cleared, only afterwards.
void UsageReporter::setEnabled(bool enabled)
{
    enabled_ = enabled;
    emit enabledChanged(enabled);
    settings_.setValue(enabledKey, enabled);
    if (enabled) {
        start();
        return;
    }
    // Only the unsent counts go. The install day and the reported days stay, so switching on again
    // does not make this look like a new installation.
    state_.pending.clear();
    save();
    timer_.reset();
}

void UsageReporter::save()
{
    settings_.setValue(stateKey, state_.toJson());
}

void UsageReporter::start()
{
    if (!enabled_ || silenced_)
        return;
    const auto day = today();
    if (!state_.installDay)
        state_.installDay = day;
    // An empty entry makes a day without events count too: makeReports skips empty days only once
    // they have been reported. An entry that already exists keeps its counts.
    state_.pending.try_emplace(day);
    save();
    flush(false);
    QPointer<UsageReporter> self(this);
    // Assigning replaces the timer of an earlier start. The guarded pointer makes a late tick
    // harmless once the reporter is gone.
    timer_ = clock_->schedule(flushInterval, true, [self] {
        if (self)
            self->flush(true);
    });
}

void UsageReporter::record(const std::string& event)
{
    if (!enabled_ || silenced_)
        return;
    const auto day = today();
    if (!state_.installDay)
        state_.installDay = day;
    ++state_.pending[day][event];
    save();
}

void UsageReporter::prune()
{
    // 604800 seconds are seven days. On the 10th the cutoff is the 3rd: the 3rd stays and the 2nd
    // goes. Comparing the texts works because year, month and day are zero-padded and in that
    // order.
    const auto cutoff = dayString(clock_->wallNow() - std::chrono::seconds(604800));
    std::erase_if(state_.pending, [&](const auto& entry) { return entry.first < cutoff; });
    save();
}

// Changes nothing, so the days stay pending until send sees them delivered. The map is sorted by
// day, so the oldest report comes first.
std::vector<UsageReport> UsageReporter::makeReports(bool includeToday) const
{
    const auto day = today();
    std::vector<UsageReport> reports;
    for (const auto& [pendingDay, counts] : state_.pending) {
        if (!includeToday && !(pendingDay < day))
            continue;
        const bool alreadyReported =
            std::find(state_.reportedDays.begin(), state_.reportedDays.end(), pendingDay) != state_.reportedDays.end();
        if (alreadyReported && counts.empty())
            continue;
        UsageReport report;
        report.day = pendingDay;
        report.app = info_.app;
        report.build = info_.build;
        report.os = info_.os;
        report.installAge = installAge(pendingDay);
        // Only the first report of the install day carries this. If today is sent with 3 events
        // and 2 more are recorded later, the next report holds just those 2, marked as continued
        // and no longer as a new install.
        report.newInstall = state_.installDay == pendingDay && !alreadyReported;
        report.continued = alreadyReported;
        report.counts = counts;
        reports.push_back(std::move(report));
    }
    return reports;
}

std::string UsageReporter::installAge(const std::string& day) const
{
    if (!state_.installDay)
        return "new";
    const auto install = dateFromDay(*state_.installDay);
    const auto date = dateFromDay(day);
    if (!install || !date)
        return "new";
    const double seconds = std::chrono::duration<double>(*date - *install).count();
    // Local days can last 23 or 25 hours when the clocks change, hence rounding: 23 hours are 0.96
    // days and count as 1. A day before the install day comes out below 1 and reads as new.
    const double days = std::round(seconds / 86400.0);
    if (days < 1)
        return "new";
    if (days <= 6)
        return "1-6d";
    if (days <= 29)
        return "7-29d";
    if (days <= 89)
        return "30-89d";
    return "90d+";
}

void UsageReporter::flush(bool includeToday)
{
    if (flushing_) {
        // Requests merge into one follow-up flush, and once one of them wants today, later ones
        // cannot take that back.
        joined_ = joined_.value_or(false) || includeToday;
        return;
    }
    if (!enabled_ || silenced_)
        return;
    prune();
    auto reports = makeReports(includeToday);
    if (reports.empty())
        return;
    // Must be set before sending, since a transport may answer within the call and finishFlush
    // would then clear the flag too early.
    flushing_ = true;
    send(std::move(reports), 0);
}

void UsageReporter::send(std::vector<UsageReport> reports, std::size_t index)
{
    if (index >= reports.size()) {
        finishFlush();
        return;
    }
    QPointer<UsageReporter> self(this);
    // Copied out because the list itself moves into the callback within the same call.
    auto report = reports[index];
    transport_(report, [self, reports = std::move(reports), index](bool delivered) mutable {
        if (!self)
            return;
        // One failure ends the flush, and the remaining days wait for the next one. If sharing was
        // switched off meanwhile, the answer is ignored and nothing more is sent.
        if (!delivered || !self->enabled_) {
            self->finishFlush();
            return;
        }
        auto& state = self->state_;
        const auto& day = reports[index].day;
        state.pending[day].clear();
        // A past day is finished and leaves the map. Today keeps its empty entry, which
        // makeReports skips until something is recorded again.
        if (day < self->today())
            state.pending.erase(day);
        if (std::find(state.reportedDays.begin(), state.reportedDays.end(), day) == state.reportedDays.end()) {
            state.reportedDays.push_back(day);
            if (state.reportedDays.size() > maxReportedDays)
                state.reportedDays.erase(state.reportedDays.begin(),
                                         state.reportedDays.end() - static_cast<std::ptrdiff_t>(maxReportedDays));
        }
        self->save();
        // Has to come last, because the day used above is a reference into the list being moved.
        self->send(std::move(reports), index + 1);
    });
}

void UsageReporter::finishFlush()
{
    // Cleared first, or the follow-up flush would only join itself. The exchange empties the
    // request before it runs, so it runs once; this also happens after a failed delivery.
    flushing_ = false;
    if (auto joined = std::exchange(joined_, std::nullopt))
        flush(*joined);
}

std::string UsageReporter::dayString(std::chrono::system_clock::time_point time)
{
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::LocalTime).date().toString("yyyy-MM-dd").toStdString();
}

std::optional<std::chrono::system_clock::time_point> UsageReporter::dateFromDay(const std::string& day)
{
    const QDate date = QDate::fromString(qs(day), "yyyy-MM-dd");
    // Formatting the date back and comparing accepts only the exact spelling that dayString
    // produces.
    if (!date.isValid() || date.toString("yyyy-MM-dd").toStdString() != day)
        return std::nullopt;
    // Asks for the start of the day instead of assuming midnight, which some time zones skip when
    // the clocks go forward.
    const auto start = date.startOfDay(Qt::LocalTime);
    return std::chrono::system_clock::time_point(std::chrono::milliseconds(start.toMSecsSinceEpoch()));
}

bool UsageReporter::isSilencedByEnvironment(const Environment& environment)
{
    // Only presence matters: a variable set to "0" silences as well.
    return environment.count("QUILLMARSH_TEST_HOST") > 0 || environment.count("QUILLMARSH_AUTOMATION_SCRIPT") > 0;
}

// The answer decides whether counts are dropped or kept: after 400 the day is cleared, after 503
// it stays pending for a later flush.
bool usageReportDelivered(int httpStatus)
{
    if (httpStatus == 408 || httpStatus == 429)
        return false;
    return httpStatus >= 200 && httpStatus <= 499;
}

QUrl HttpUsageTransport::defaultEndpoint()
{
    return QUrl("https://metrics.quillmarsh.app/api/metrics");
}

HttpUsageTransport::HttpUsageTransport(QUrl endpoint, QObject* parent)
    : QObject(parent), endpoint_(std::move(endpoint)), network_(new QNetworkAccessManager(this))
{
    // Nothing is kept between reports: no cookies, no cache.
    network_->setCookieJar(nullptr);
    network_->setCache(nullptr);
}

void HttpUsageTransport::send(const UsageReport& report, std::function<void(bool)> done)
{
    if (!isAllowedServiceUrl(endpoint_)) {
        // Queued so that the caller gets its answer after send has returned, as with a real
        // request.
        QMetaObject::invokeMethod(this, [done = std::move(done)] { done(false); }, Qt::QueuedConnection);
        return;
    }
    QNetworkRequest request(endpoint_);
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    // Milliseconds without any data moving before the request is aborted. An aborted request still
    // emits finished, so the flush waiting for the answer goes on.
    request.setTransferTimeout(15000);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    QNetworkReply* reply = network_->post(request, report.toJson());
    connect(reply, &QNetworkReply::finished, this, [reply, done = std::move(done)] {
        reply->deleteLater();
        // Without a response from the server there is no status, and the report counts as
        // undelivered.
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        done(status.isValid() && usageReportDelivered(status.toInt()));
    });
}

UsageReporter::Transport HttpUsageTransport::transport()
{
    // The returned function may outlive this object; it then answers undelivered at once, so a
    // flush still comes to its end.
    QPointer<HttpUsageTransport> self(this);
    return [self](const UsageReport& report, std::function<void(bool)> done) {
        if (self)
            self->send(report, std::move(done));
        else
            done(false);
    };
}

} // namespace qm

#include "moc_UsageReporter.cpp"
