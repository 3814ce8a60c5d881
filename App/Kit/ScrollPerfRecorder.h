#pragma once

#include <optional>
#include <string>
#include <vector>

#include <QByteArray>
#include <QString>

#include "App/Kit/AppEnvironment.h"

namespace qm {

// The frame timings of the first scroll, for performance runs: with QUILLMARSH_PERF_LOG set,
// the first scroll starts a measurement of frame intervals for QUILLMARSH_PERF_SECONDS
// (default 4), after which one JSON object of seven figures is written to the log file. One
// measurement per probe; a finished probe stays finished.
class ScrollPerfRecorder {
public:
    struct Figures {
        long long frames = 0;
        long long over20ms = 0;
        long long over34ms = 0;
        double maxMs = 0;
        double meanMs = 0;
        double wallMaxMs = 0;
        long long wallOver20ms = 0;
        bool operator==(const Figures&) const = default;
        QByteArray toJson() const;
    };

    // The measurement length: a decimal number in the C locale; empty, leading white space,
    // unparsable or absent reads 4.
    static double durationSeconds(const Environment& environment);
    static bool isEnabled(const Environment& environment) { return environment.count("QUILLMARSH_PERF_LOG") > 0; }

    // True when this call began the measurement (false once started).
    bool start();
    bool isStarted() const { return started_; }
    bool isMeasuring() const { return started_ && !finished_; }
    // One frame: the frame's timestamp and the wall clock, both in seconds.
    void tick(double frameSeconds, double wallSeconds);
    // Stops measuring; writes the figures to QUILLMARSH_PERF_LOG when it is set (failures are
    // ignored). Returns the figures.
    Figures finish(const Environment& environment);

    static Figures figures(const std::vector<double>& samples, const std::vector<double>& wall);
    const std::vector<double>& samples() const { return samples_; }

private:
    std::vector<double> samples_;
    std::vector<double> wall_;
    double last_ = 0;
    double lastWall_ = 0;
    bool started_ = false;
    bool finished_ = false;
};

} // namespace qm
