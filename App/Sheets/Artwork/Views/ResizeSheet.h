/*
 * Declares a dialog whose widgets are created once and whose visible state is copied from the
 * model by refresh(). The widget pointers kept here are those that later updates must reach again;
 * they are plain pointers because Qt's parent-child tree owns the widgets. The two vectors at the
 * end hold what was last drawn, so that lists are rebuilt only on a difference.
 */
#pragma once

#include <vector>

#include "App/Sheets/Artwork/ResizeSheetModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QButtonGroup;
class QCheckBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;

// "Resize": the objects to resize, the size in percent or millimetres, imported block
// handling, cover spacing, lettering underlay and the review of the result, over a
// ResizeSheetModel.
class ResizeSheet final : public ModelSheet {
    Q_OBJECT
public:
    explicit ResizeSheet(ResizeSheetModel* model, QWidget* parent = nullptr);
    // Needed because the vectors below are destroyed before the base sheet and its children, while
    // refresh() still reads them.
    ~ResizeSheet() override;
    static ResizeSheet* make(DesignEditorModel& editor, std::shared_ptr<Executor> executor, QWidget* parent);

    ResizeSheetModel& model() { return *model_; }

private:
    void refresh();
    void showRows(const std::vector<ResizeSheetModel::Row>& rows);

    // Set in the constructor and used unchecked, so it must not be null.
    ResizeSheetModel* model_;
    QLabel* count_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* current_ = nullptr;
    QButtonGroup* unit_ = nullptr;
    QLabel* sizeLabel_ = nullptr;
    QWidget* percentFields_ = nullptr;
    QWidget* millimetreFields_ = nullptr;
    QLabel* newSize_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QWidget* modePicker_ = nullptr;
    QLabel* modeText_ = nullptr;
    QWidget* spacingRow_ = nullptr;
    QWidget* letteringRow_ = nullptr;
    QLabel* reviewing_ = nullptr;
    QLabel* warning_ = nullptr;
    QWidget* reportBox_ = nullptr;
    QLabel* records_ = nullptr;
    QVBoxLayout* advisories_ = nullptr;
    QCheckBox* underlay_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* resize_ = nullptr;
    std::vector<ResizeSheetModel::Row> shownRows_;
    std::vector<ResizeAdvisory> shownAdvisories_;
};

} // namespace qm
