#pragma once

// The user thread chart: the bytes of the last chart file imported successfully, kept in the
// settings store exactly as read, and decoded by each sheet when it needs the chart. There is
// no built-in chart. Also the stored switch of the thread estimation sheet. Main thread only.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <QByteArray>

#include "Engine/Formats/Bytes.h"
#include "Engine/Formats/Color/ThreadChart.h"

namespace qm {

class DialogService;
class SettingsStore;

namespace threadChartStore {

inline constexpr char chartKey[] = "threadChart.userData";
inline constexpr char useChartColorKey[] = "threadEstimation.useChartColor";
inline constexpr char tooLargeSentence[] = "Thread charts are limited to 2 MB.";

// A chart file read and decoded: its bytes as read and the chart they hold.
struct ImportedChart {
    QByteArray bytes;
    ThreadChart chart;
};

// The stored bytes (empty when absent or without a store).
QByteArray storedBytes(const SettingsStore* settings);
// The chart the stored bytes decode to; none when nothing is stored or the bytes do not decode
// (never reported to the user).
std::optional<ThreadChart> storedChart(const SettingsStore* settings);
// Replaces the stored chart with the imported bytes.
void store(SettingsStore* settings, const ImportedChart& imported);

// Whether accepting a thread match also takes the chart's colour; on when absent.
bool useChartColor(const SettingsStore* settings);
void setUseChartColor(SettingsStore* settings, bool on);

// Reads a chart file: only a regular file (a folder, a pipe or a device is refused before any
// read), at most ThreadChart::maxBytes bytes whatever size the file claims (a larger file,
// or one that grows past the limit while it is read, fails with tooLargeSentence), then decoded
// and validated by ThreadChart::read. Throws the first failure.
ImportedChart readChartFile(const std::filesystem::path& file);

// Asks for one JSON file and reads it with readChartFile. None when the user cancels; throws
// what reading throws. Stores nothing.
std::optional<ImportedChart> chooseChartFile(DialogService& dialogs);

// chooseChartFile, and a chart read is stored in place of the earlier one. None when the user
// cancels; throws what reading throws, storing nothing then.
std::optional<ThreadChart> importChart(DialogService& dialogs, SettingsStore* settings);

// Case- and accent-insensitive form of a text, for the chart search.
QString folded(const QString& text);

// The indices of the entries, in chart order, whose name, brand, code and hex together hold
// every blank-separated word of the query (folded); every entry for a query without words.
std::vector<std::int64_t> search(const std::vector<ColorStop>& entries, const QString& query);

// The search over one chart with the entries' folded texts prepared once.
class ChartSearch {
public:
    ChartSearch() = default;
    explicit ChartSearch(const std::vector<ColorStop>& entries);
    std::vector<std::int64_t> matching(const QString& query) const;

private:
    std::vector<QString> texts_;
};

} // namespace threadChartStore

} // namespace qm
