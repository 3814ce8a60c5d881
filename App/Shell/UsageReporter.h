#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QObject>
#include <QUrl>

#include "App/Kit/AppEnvironment.h"
#include "App/Kit/Clock.h"

class QNetworkAccessManager;

namespace qm {

class SettingsStore;

// The counting state kept in the settings under "usageStatisticsState" as JSON.
struct UsageState {
    std::optional<std::string> installDay;
    // Day string -> event name -> count; a day may map to nothing.
    std::map<std::string, std::map<std::string, std::int64_t>> pending;
    // Days of which a report was delivered, oldest first, at most 30.
    std::vector<std::string> reportedDays;

    bool operator==(const UsageState&) const = default;

    QByteArray toJson() const;
    // Nothing when the data is no state ("pending" and "reportedDays" are required).
    static std::optional<UsageState> fromJson(const QByteArray& data);
};

// One daily report, the request body.
struct UsageReport {
    std::string kind = "app";
    std::int64_t v = 1;
    std::string day;
    std::string app;
    std::int64_t build = 1;
    std::string os;
    std::string installAge;
    bool newInstall = false;
    bool continued = false;
    std::map<std::string, std::int64_t> counts;

    bool operator==(const UsageReport&) const = default;
    QByteArray toJson() const;
};

// What a report says about the running application.
struct UsageAppInfo {
    std::string app = "0.0.0";
    std::int64_t build = 1;
    std::string os;
    bool operator==(const UsageAppInfo&) const = default;

    // This program: its version, the build it was made from (the number the build carries, as
    // `buildNumber` reads it) and the operating system's version.
    static UsageAppInfo current(const std::string& build);
    // "0.0.0" for a missing version.
    static std::string appVersion(const std::string& version);
    // A decimal integer with an optional sign; 1 for anything else.
    static std::int64_t buildNumber(const std::string& text);
    // Major and minor of a version text ("12" reads "12.0", "14.5.1" reads "14.5").
    static std::string osVersion(const std::string& productVersion);
};

// Counts named product events per calendar day (local time) while the user allows it and
// sends each day's counts to the metrics service. Test hosts and automation runs never count
// or send. Main thread only; the state is saved after every change.
//
// One flush runs at a time: a flush asked for while one is sending joins it, and one more
// flush runs after it (including today when either asked for it), built from the state the
// first one left.
class UsageReporter : public QObject {
    Q_OBJECT
public:
    // Sends one report and answers, once and on the main thread, whether it was delivered.
    using Transport = std::function<void(const UsageReport& report, std::function<void(bool delivered)> done)>;

    static constexpr const char* enabledKey = "shareUsageStatistics";
    static constexpr const char* stateKey = "usageStatisticsState";
    static constexpr std::chrono::seconds flushInterval{600};
    static constexpr std::size_t maxReportedDays = 30;

    UsageReporter(SettingsStore& settings, bool silenced, std::shared_ptr<Clock> clock, Transport transport,
                  UsageAppInfo info, QObject* parent = nullptr);
    ~UsageReporter() override;

    bool isEnabled() const { return enabled_; }
    // Stores the choice; on starts reporting, off discards every unsent count.
    void setEnabled(bool enabled);
    bool isSilenced() const { return silenced_; }
    const UsageState& state() const { return state_; }
    // What every report says about the program.
    const UsageAppInfo& appInfo() const { return info_; }
    bool isRunning() const { return timer_ != nullptr; }
    bool isFlushing() const { return flushing_; }

    // Starts counting and sending: a flush of past days now, then every 10 minutes of all days.
    void start();
    void record(const std::string& event);
    // Sends the pending reports (today too when `includeToday`).
    void flush(bool includeToday);

    std::vector<UsageReport> makeReports(bool includeToday) const;
    // Drops pending days older than seven days.
    void prune();
    std::string installAge(const std::string& day) const;

    // The day string ("yyyy-MM-dd") of a time in the local time zone.
    static std::string dayString(std::chrono::system_clock::time_point time);
    // The start of that day in the local time zone; nothing for a text that is no day.
    static std::optional<std::chrono::system_clock::time_point> dateFromDay(const std::string& day);
    // QUILLMARSH_TEST_HOST or QUILLMARSH_AUTOMATION_SCRIPT present.
    static bool isSilencedByEnvironment(const Environment& environment);

signals:
    void enabledChanged(bool enabled);

private:
    void save();
    std::string today() const { return dayString(clock_->wallNow()); }
    void send(std::vector<UsageReport> reports, std::size_t index);
    void finishFlush();

    SettingsStore& settings_;
    bool silenced_;
    std::shared_ptr<Clock> clock_;
    Transport transport_;
    UsageAppInfo info_;
    bool enabled_ = true;
    UsageState state_;
    std::unique_ptr<ClockTimer> timer_;
    bool flushing_ = false;
    std::optional<bool> joined_; // a flush asked for while one runs; true when it wants today
};

// Whether an HTTP status means the service has the report. Client errors count (a refused
// report is not sent again) except 408 and 429, which ask to try later; 5xx does not.
bool usageReportDelivered(int httpStatus);

// The transport of the running application: one HTTPS POST of the report's JSON per report,
// 15 seconds at most, nothing cached.
class HttpUsageTransport : public QObject {
    Q_OBJECT
public:
    static constexpr const char* endpointKey = "usage.endpoint";
    static QUrl defaultEndpoint();

    // An endpoint that isAllowedServiceUrl refuses is never contacted: every send is undelivered.
    explicit HttpUsageTransport(QUrl endpoint, QObject* parent = nullptr);
    void send(const UsageReport& report, std::function<void(bool)> done);
    UsageReporter::Transport transport();

private:
    QUrl endpoint_;
    QNetworkAccessManager* network_;
};

} // namespace qm
