#pragma once

#include <vector>

#include <QWidget>

class QLabel;
class QProgressBar;
class QScrollArea;
class QVBoxLayout;
class QPushButton;

namespace qm {

class DesignEditorModel;
class PlaybackModel;
class PlaybackChecksModel;

// The Checks tab of the sequence panel: the findings of the design checks, how many belong to
// the object the playback has reached, and a row per finding that pauses and selects its
// object.
class PlaybackChecksPanel final : public QWidget {
    Q_OBJECT
public:
    PlaybackChecksPanel(DesignEditorModel* editor, PlaybackModel* playback, PlaybackChecksModel* checks,
                        QWidget* parent = nullptr);

    // The finding rows, in order (tests press them).
    const std::vector<QWidget*>& rows() const { return rowButtons_; }

private:
    void rebuildRows();
    void refreshStatus();

    DesignEditorModel* editor_;
    PlaybackModel* playback_;
    PlaybackChecksModel* checks_;
    QWidget* checking_;
    QLabel* badge_;
    QLabel* noIssues_;
    QScrollArea* scroll_;
    QVBoxLayout* rowsLayout_;
    std::vector<QWidget*> rowButtons_;
    std::vector<QLabel*> currentMarks_;
};

} // namespace qm
