#pragma once

#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QScrollArea;
class QToolButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DecisionTrailModel;
class DesignEditorModel;

// "Why These Stitches": the selected object's current generation decisions, its recorded ones
// behind a disclosure, and its source; "Done" closes it.
class DecisionTrailSheet final : public ModelSheet {
    Q_OBJECT
public:
    DecisionTrailSheet(DecisionTrailModel* model, QWidget* parent = nullptr);
    static DecisionTrailSheet* make(DesignEditorModel& editor, QWidget* parent);
    DecisionTrailModel& model() { return *model_; }

private:
    void refresh();

    DecisionTrailModel* model_;
    QLabel* empty_ = nullptr;
    QLabel* name_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* generation_ = nullptr;
    QToolButton* disclosure_ = nullptr;
    QWidget* recorded_ = nullptr;
    QVBoxLayout* recordedList_ = nullptr;
    QLabel* source_ = nullptr;
};

} // namespace qm
