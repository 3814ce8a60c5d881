#pragma once

#include <QDialog>

class QGridLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class SequenceOptimizationModel;
class SheetRouter;

// The sewing-order suggestion sheet: the analysis progress, the before and after figures, the
// current and suggested orders side by side, and "Apply Suggested Order". Closing it cancels a
// running analysis and leaves the design untouched.
class SequenceOptimizationSheet final : public QDialog {
    Q_OBJECT
public:
    explicit SequenceOptimizationSheet(DesignEditorModel* editor, QWidget* parent = nullptr);
    // A sheet over a model made elsewhere (tests inject its background work).
    SequenceOptimizationSheet(SequenceOptimizationModel* model, QWidget* parent = nullptr);

    SequenceOptimizationModel& model() { return *model_; }

protected:
    void done(int result) override;

private:
    void build();
    void refresh();
    QWidget* orderList(const QString& title, bool suggested);

    SequenceOptimizationModel* model_;
    QWidget* progress_ = nullptr;
    QWidget* proposalArea_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* metrics_[4] = {};
    QLabel* constraints_ = nullptr;
    QLabel* outOfDate_ = nullptr;
    QVBoxLayout* currentRows_ = nullptr;
    QVBoxLayout* suggestedRows_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* again_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// Presents the sheet in the editor window while the editor's showSequenceOptimization flag is
// raised, and lowers the flag when it closes.
void addSequenceOptimizationRoute(SheetRouter& router, DesignEditorModel& editor);

} // namespace qm
