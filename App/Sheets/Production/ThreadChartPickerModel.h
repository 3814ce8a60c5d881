#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QObject>
#include <QString>

#include "App/Sheets/Production/ThreadChartStore.h"
#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Formats/Color/ThreadMatcher.h"
#include "Engine/Stitches/RGB.h"

namespace qm {

class DialogService;
class SettingsStore;

// The "Choose Brand Thread" sheet without a display: the stored user chart, the entry nearest
// to the target colour (CIEDE2000) preselected, a search over name, brand, code and hex, and
// the import that replaces the stored chart. It changes nothing but the stored chart; the
// chosen entry goes back to whoever opened it. Main thread only, all work synchronous.
class ThreadChartPickerModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Choose Brand Thread";
    static constexpr const char* emptyTitle = "Import a thread chart";
    static constexpr const char* emptyDescription =
        "Use a Quillmarsh chart JSON with a name and thread entries. Each entry records RGB, brand, and code.";
    static constexpr const char* searchPlaceholder = "Search name, brand, code or hex";
    static constexpr const char* searchAccessibleName = "Search thread name, brand, code or hex color";
    static constexpr const char* noMatch = "No matching threads. Try fewer words or clear the search.";
    static constexpr const char* caption =
        "Nearest matching uses CIEDE2000 on the supplied RGB values. Screen colors and numerical matches do not "
        "guarantee the appearance of physical thread. Imported data is stored locally.";

    ThreadChartPickerModel(RGB target, SettingsStore* settings, std::shared_ptr<DialogService> dialogs,
                           QObject* parent = nullptr);

    RGB target() const { return target_; }
    const std::optional<ThreadChart>& chart() const { return chart_; }
    const QString& query() const { return query_; }
    const std::optional<std::int64_t>& selected() const { return selected_; }
    const std::optional<ThreadMatcher::Match>& match() const { return match_; }
    const std::optional<std::string>& failure() const { return failure_; }
    // The results of the current query; empty while they were computed for another text.
    std::vector<std::int64_t> visibleResults() const;

    // "Chart · 3 entries".
    QString chartLine() const;
    // "Nearest to Red: Brand 100 · ΔE 2.96" (two digits in the user's locale); empty without a match.
    QString nearestLine() const;
    // "2 of 3 threads".
    QString countLine() const;
    // A row: "Brand 100" and the entry's name.
    static QString threadText(const ColorStop& entry);
    bool canUseThread() const;

    // Decodes the stored chart; nothing shown (and no message) when it does not decode.
    void loadStoredChart();
    // Shows the chart: every entry, the nearest one selected, no failure.
    void showChart(ThreadChart chart);
    // Stores the text; the results follow with queryChanged().
    void setQuery(const QString& text);
    void queryChanged();
    void setSelected(std::optional<std::int64_t> index);
    void selectNearest();
    void clearSearch();
    // The selected entry when it is visible.
    std::optional<ColorStop> useThread() const;
    // Asks for a chart file and shows and stores it; a failure goes to failure().
    void importChart();

signals:
    void changed();

private:
    RGB target_;
    SettingsStore* settings_;
    std::shared_ptr<DialogService> dialogs_;
    std::optional<ThreadChart> chart_;
    threadChartStore::ChartSearch search_;
    QString query_;
    std::optional<std::int64_t> selected_;
    std::optional<ThreadMatcher::Match> match_;
    std::optional<std::string> failure_;
    std::vector<std::int64_t> searchResults_;
    QString searchedQuery_;
};

} // namespace qm
