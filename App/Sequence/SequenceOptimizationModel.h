#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include <QObject>
#include <QPointer>
#include <QString>

#include "App/Kit/LatestJobs.h"
#include "Engine/Editing/SequenceOptimizer.h"

namespace qm {

class DesignEditorModel;

// The sewing-order suggestion sheet without a display. Opening it analyses a copy of the
// editor's design in the background; "Analyze Again" starts a new analysis that cancels the
// running one, whose outcome is then never shown. The proposal is applied as one undo step.
// Main thread only.
class SequenceOptimizationModel final : public QObject {
    Q_OBJECT
public:
    enum class State { analysing, failed, nothingToImprove, ready, outOfDate };
    using Suggest = std::function<SequenceOptimizer::Proposal(const Design&)>;

    // One row of an order list.
    struct Row {
        Uuid id;
        std::int64_t position = 0; // 1-based in its list
        QString name;
        QString caption;           // "Thread 2 · originally 5"
        std::optional<RGB> dot;    // absent when the colour index is outside the palette
        bool locked = false;
        bool hidden = false;
        QString accessibilityLabel;
        bool operator==(const Row&) const = default;
    };

    // Starts the first analysis. `suggest` defaults to the engine's optimizer.
    explicit SequenceOptimizationModel(DesignEditorModel* editor, std::shared_ptr<Executor> executor = poolExecutor(),
                                       Suggest suggest = {}, QObject* parent = nullptr);
    ~SequenceOptimizationModel() override;

    const std::optional<SequenceOptimizer::Proposal>& proposal() const { return proposal_; }
    const std::optional<QString>& failure() const { return failure_; }
    std::int64_t revision() const { return revision_; }
    const std::optional<Uuid>& selectedID() const { return selectedID_; }
    State state() const;

    // Adds 1 to the revision: clears everything and analyses afresh.
    void analyzeAgain();
    // Highlights the object in both lists.
    void selectRow(const Uuid& id);
    // Applies the proposal; true when the sheet should close.
    bool apply();
    // The sheet closes: a running analysis is cancelled and the editor's sheet flag cleared.
    void close();

    bool canAnalyzeAgain() const { return proposal_ || failure_; }
    bool canApply() const;
    bool isOutOfDate() const;

    QString headline() const;
    // "3", "12.5 mm".
    static QString countText(std::int64_t count);
    static QString travelText(double mm);
    QString constraintLine() const;
    std::vector<Row> currentOrder() const;
    std::vector<Row> suggestedOrder() const;

    static constexpr const char* title = "Suggest Sewing Order";
    static constexpr const char* progressText = "Analyzing object geometry and sewing order…";
    static constexpr const char* readyHeadline = "Review the suggested order before applying.";
    static constexpr const char* noChangeHeadline = "No improving reordering was found under these constraints.";
    static constexpr const char* travelCaption = "Travel is the straight-line distance between objects, excluding "
                                                 "travel within each object. Fewer color changes can mean more travel.";
    static constexpr const char* explanation =
        "Overlapping bounds with a 1 mm clearance preserve stacking order. Locked, hidden, empty and machine-control "
        "objects stay in place. Existing short sewn connections are protected. This heuristic may not find the best "
        "order; review playback before sewing.";
    static constexpr const char* outOfDateNotice = "The design has changed. Analyze again to review a current suggestion.";

signals:
    void changed();

private:
    void analyze();
    std::vector<Row> rows(const std::vector<Uuid>& ids, const QString& listTitle) const;

    QPointer<DesignEditorModel> editor_;
    Suggest suggest_;
    std::optional<SequenceOptimizer::Proposal> proposal_;
    std::optional<QString> failure_;
    std::int64_t revision_ = 0;
    std::optional<Uuid> selectedID_;
    LatestJobs jobs_;
};

} // namespace qm
