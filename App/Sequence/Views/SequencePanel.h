#pragma once

#include <functional>
#include <memory>
#include <optional>

#include <QWidget>

#include "App/Kit/Executor.h"
#include "Engine/Foundation/Uuid.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;
class QToolButton;

namespace qm {

class CanvasWorkspace;
class DesignEditorModel;
class PlaybackModel;
class PlaybackChecksPanel;
class SequencePanelModel;
class StitchListView;

// The side panel beside a design canvas: the objects in sewing order as block rows with
// their visibility and move buttons, regrouping, tie and travel settings, the sewing-order
// suggestion, and under the list either the selected block's records or the object's
// inspector; a second tab shows the playback checks.
class SequencePanel final : public QWidget {
    Q_OBJECT
public:
    // Builds the object inspector of one object; the panel hosts what it returns. By default
    // the editor's inspector panel.
    using InspectorFactory = std::function<QWidget*(DesignEditorModel*, const Uuid&)>;

    // `executor` runs the playback checks.
    SequencePanel(DesignEditorModel* editor, PlaybackModel* playback, CanvasWorkspace* workspace,
                  std::shared_ptr<Executor> executor = poolExecutor(), QWidget* parent = nullptr);
    ~SequencePanel() override;

    SequencePanelModel& model() { return *model_; }
    QListView* blockList() const { return blocks_; }
    StitchListView* stitchList() const { return records_; }
    void setInspectorFactory(InspectorFactory factory);

private:
    QWidget* buildSequenceTab();
    void refresh();
    void syncSelection();
    void showBlockMenu(const QPoint& position);

    SequencePanelModel* model_;
    InspectorFactory inspectorFactory_;
    QToolButton* sequenceTab_ = nullptr;
    QToolButton* checksTab_ = nullptr;
    QStackedWidget* tabs_ = nullptr;
    PlaybackChecksPanel* checksPanel_ = nullptr;
    QPushButton* suggest_ = nullptr;
    QToolButton* regroup_ = nullptr;
    QComboBox* ties_ = nullptr;
    QCheckBox* travel_ = nullptr;
    QWidget* settings_ = nullptr;
    QLabel* notice_ = nullptr;
    QListView* blocks_ = nullptr;
    QStackedWidget* area_ = nullptr;
    QPushButton* recover_ = nullptr;
    StitchListView* records_ = nullptr;
    QWidget* inspectorHost_ = nullptr;
    QWidget* inspector_ = nullptr;
    std::optional<Uuid> inspectorFor_;
    bool syncing_ = false;
};

} // namespace qm
