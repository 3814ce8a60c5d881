#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QObject>
#include <QPointer>
#include <QString>

#include "Engine/Formats/Color/ThreadChart.h"
#include "Engine/Formats/Color/ThreadEstimation.h"

namespace qm {

class DesignEditorModel;
class DialogService;
class SettingsStore;

// The "Match Threads to Chart" sheet without a display: for every palette colour the design
// sews, the nearest thread of the stored user chart by CIEDE2000, graded; the close ones
// (ΔE below 6) checked; the checked matches written into the palette as one step "Match
// Thread" or "Match Threads". Follows the stored chart as it changes. Main thread only, all
// work synchronous.
class ThreadEstimationModel final : public QObject {
    Q_OBJECT
public:
    static constexpr const char* title = "Match Threads to Chart";
    static constexpr const char* includeRecordedTitle = "Include colors that already record a brand thread";
    static constexpr const char* useChartColorTitle = "Show the chart's thread colors on screen";
    static constexpr const char* chartColorNote =
        "Palette colors change to the chart's display colors. Stitches and sewing order stay the same.";
    static constexpr const char* labelsOnlyNote =
        "Only brand, code and name are recorded; the design keeps its current screen colors.";
    static constexpr const char* caption =
        "Matches use CIEDE2000 on screen RGB values. Check physical thread against a real color card before sewing.";
    static constexpr const char* allRecordedTitle = "Every sewn color already records a thread";
    static constexpr const char* allRecordedDescription = "Include recorded colors to compare them with this chart.";

    ThreadEstimationModel(DesignEditorModel* editor, SettingsStore* settings, std::shared_ptr<DialogService> dialogs,
                          QObject* parent = nullptr);

    // The palette indices whose ΔE is below 6 (exact, close and noticeable together).
    static std::set<std::int64_t> closeMatches(const std::vector<ThreadEstimation::Suggestion>& suggestions);
    // "Exact", "Close", "Noticeable difference", "Poor match".
    static QString gradeText(double deltaE);
    // True for "Poor match", shown in orange.
    static bool isPoor(double deltaE);
    // "ΔE 3.0": one digit in the user's locale.
    static QString deltaText(double deltaE);
    // "3. Red" and, when it records one, "Recorded: Brand 100".
    static QString colorTitle(const ThreadEstimation::Suggestion& suggestion);

    const std::optional<ThreadChart>& chart() const { return chart_; }
    const std::vector<ThreadEstimation::Suggestion>& suggestions() const { return suggestions_; }
    const std::set<std::int64_t>& accepted() const { return accepted_; }
    bool includeRecorded() const { return includeRecorded_; }
    bool useChartColor() const;
    const std::optional<std::string>& failure() const { return failure_; }

    // "Import Chart…" or "Replace Chart…".
    QString importTitle() const;
    // "Nearest thread in Chart (3 entries) for each color the design sews."
    QString chartLine() const;
    // "Apply 1 Match", "Apply 3 Matches".
    QString applyTitle() const;
    // "Match Thread" for one kept suggestion, else "Match Threads".
    static std::string undoLabel(std::size_t kept);

    void refresh();
    void setIncludeRecorded(bool on);
    void setUseChartColor(bool on);
    void setAccepted(std::int64_t colorIndex, bool on);
    void checkCloseMatches();
    void uncheckAll();
    void importChart();
    // True when the sheet may close; else failure() holds the refusal.
    bool apply();
    // Lowers the editor's estimation flag.
    void close();

signals:
    void changed();

private:
    QPointer<DesignEditorModel> editor_;
    SettingsStore* settings_;
    std::shared_ptr<DialogService> dialogs_;
    std::optional<ThreadChart> chart_;
    bool includeRecorded_ = false;
    std::vector<ThreadEstimation::Suggestion> suggestions_;
    std::set<std::int64_t> accepted_;
    std::optional<std::string> failure_;
};

} // namespace qm
