#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// One event of an automation run: the start-up's failure ("load"), "begin", a step, "end".
struct AutomationLogEntry {
    // Seconds since the run began, rounded to the nearest millisecond.
    double t = 0;
    std::string verb; // the "do" text
    std::string status; // "ok" or "failed"
    // The step's position in the script, from 1.
    std::optional<std::int64_t> step;
    std::optional<std::string> detail;

    bool operator==(const AutomationLogEntry&) const = default;

    // Rounds half away from zero to the thousandth.
    static double roundedSeconds(double seconds);
    // One compact JSON object with its keys in sorted order, "/" written as "\/", no line feed.
    std::string json() const;
};

// The run's log: every entry kept in order, appended as one line to "automation-log.jsonl"
// in the output folder (opened, written, flushed and closed per entry, so a line is on disk
// before the next step starts) and echoed to the standard error stream. A line that cannot be
// written is lost from the file only.
class AutomationLog {
public:
    static constexpr const char* fileName = "automation-log.jsonl";

    // `folder` none: no file. `echo` gets each line (with its line feed); stderr when empty.
    explicit AutomationLog(std::optional<std::filesystem::path> folder,
                           std::function<void(const std::string&)> echo = {});

    void append(AutomationLogEntry entry);
    const std::vector<AutomationLogEntry>& entries() const { return entries_; }

private:
    std::optional<std::filesystem::path> file_;
    std::function<void(const std::string&)> echo_;
    std::vector<AutomationLogEntry> entries_;
};

} // namespace qm
