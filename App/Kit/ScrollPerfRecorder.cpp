/*
 * Turns frame timestamps into intervals in milliseconds and reduces them to counts, maxima and a
 * mean. start() opens the single measurement, tick() feeds two parallel series, one per clock, and
 * finish() closes it, computes the figures and saves them as JSON when a log is named. Ticks
 * outside that window are dropped.
 */
#include "App/Kit/ScrollPerfRecorder.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <numeric>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace qm {

QByteArray ScrollPerfRecorder::Figures::toJson() const
{
    QJsonObject object{{"frames", frames},
                       {"over20ms", over20ms},
                       {"over34ms", over34ms},
                       {"maxMs", maxMs},
                       {"meanMs", meanMs},
                       {"wallMaxMs", wallMaxMs},
                       {"wallOver20ms", wallOver20ms}};
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

double ScrollPerfRecorder::durationSeconds(const Environment& environment)
{
    constexpr double fallback = 4;
    const auto it = environment.find("QUILLMARSH_PERF_SECONDS");
    if (it == environment.end())
        return fallback;
    const std::string& text = it->second;
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())))
        return fallback;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The number must use up the whole text, so "10s" gives 4. The negated test also turns away
    // NaN, which value < 0 would let through; 3600 itself is accepted.
    if (error != std::errc() || end != text.data() + text.size() || !(value >= 0) || value > 3600)
        return fallback;
    return value;
}

bool ScrollPerfRecorder::start()
{
    if (started_)
        return false;
    started_ = true;
    return true;
}

void ScrollPerfRecorder::tick(double frameSeconds, double wallSeconds)
{
    if (!isMeasuring())
        return;
    // The first tick only sets the baseline: frames at 1.000 and 1.016 s give one sample of 16 ms.
    if (last_ > 0) {
        samples_.push_back((frameSeconds - last_) * 1000);
        wall_.push_back((wallSeconds - lastWall_) * 1000);
    }
    last_ = frameSeconds;
    lastWall_ = wallSeconds;
}

ScrollPerfRecorder::Figures ScrollPerfRecorder::figures(const std::vector<double>& samples,
                                                        const std::vector<double>& wall)
{
    Figures f;
    f.frames = static_cast<long long>(samples.size());
    // Samples of 16, 21 and 38 ms give over20ms 2, over34ms 1 and meanMs 25; the longest counts in
    // both.
    f.over20ms = std::count_if(samples.begin(), samples.end(), [](double v) { return v > 20.5; });
    f.over34ms = std::count_if(samples.begin(), samples.end(), [](double v) { return v > 34; });
    // An empty series has no maximum to dereference and no count to divide by, so the zeros stay.
    if (!samples.empty()) {
        f.maxMs = *std::max_element(samples.begin(), samples.end());
        f.meanMs = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(samples.size());
    }
    if (!wall.empty())
        f.wallMaxMs = *std::max_element(wall.begin(), wall.end());
    f.wallOver20ms = std::count_if(wall.begin(), wall.end(), [](double v) { return v > 20.5; });
    return f;
}

ScrollPerfRecorder::Figures ScrollPerfRecorder::finish(const Environment& environment)
{
    finished_ = true;
    const auto result = figures(samples_, wall_);
    const auto it = environment.find("QUILLMARSH_PERF_LOG");
    if (it == environment.end())
        return result;
    // QSaveFile replaces the target only on commit(), so a failed write leaves an earlier log
    // intact.
    QSaveFile file(QString::fromStdString(it->second));
    if (file.open(QIODevice::WriteOnly)) {
        file.write(result.toJson());
        file.commit();
    }
    return result;
}

} // namespace qm
