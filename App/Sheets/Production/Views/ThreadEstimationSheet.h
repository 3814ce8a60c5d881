#pragma once

#include <memory>
#include <vector>

#include "App/Sheets/Production/ThreadEstimationModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

struct ThreadSheetServices;

// "Match Threads to Chart" over a ThreadEstimationModel: one row per sewn palette colour with
// its nearest chart thread and grade, the two switches, and the apply button.
class ThreadEstimationSheet final : public ModelSheet {
    Q_OBJECT
public:
    // `ownsFlag`: closing lowers the editor's estimation flag (not when another sheet opened it).
    ThreadEstimationSheet(ThreadEstimationModel* model, bool ownsFlag, QWidget* parent = nullptr);
    static ThreadEstimationSheet* make(DesignEditorModel& editor, const ThreadSheetServices& services, bool ownsFlag,
                                       QWidget* parent);

    ThreadEstimationModel& model() { return *model_; }

private:
    void refresh();
    void showRows();

    ThreadEstimationModel* model_;
    QPushButton* import_ = nullptr;
    QWidget* empty_ = nullptr;
    QWidget* content_ = nullptr;
    QLabel* chartLine_ = nullptr;
    QWidget* scroll_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QWidget* allRecorded_ = nullptr;
    QLabel* colorNote_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* checkClose_ = nullptr;
    QPushButton* uncheck_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::vector<ThreadEstimation::Suggestion> shownSuggestions_;
    std::vector<QCheckBox*> checks_;
};

} // namespace qm
