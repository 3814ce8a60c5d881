#pragma once

#include <vector>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QAbstractButton;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class DesignEditorModel;
class HoopSplitModel;
class ShellLibrary;

// "Split for Multi-Hoop": mode, hoop and the mode's settings, the planned sections, and
// "Open Sections as Tabs", which opens one new tab per section through the library.
class HoopSplitSheet final : public ModelSheet {
    Q_OBJECT
public:
    HoopSplitSheet(HoopSplitModel* model, QWidget* parent = nullptr);
    static HoopSplitSheet* make(DesignEditorModel& editor, ShellLibrary* library, QWidget* parent);
    HoopSplitModel& model() { return *model_; }

protected:
    // Placed against the right edge of its window, over the side panels, so that the section
    // frames it draws on the canvas stay in view beside it.
    void showEvent(QShowEvent* event) override;

private:
    void refresh();

    HoopSplitModel* model_;
    QWidget* controls_ = nullptr;
    std::vector<QAbstractButton*> modeButtons_;
    std::vector<QAbstractButton*> axisButtons_;
    QComboBox* hoop_ = nullptr;
    QWidget* splitAll_ = nullptr;
    QWidget* splitFills_ = nullptr;
    QLabel* fillsNote_ = nullptr;
    QWidget* automatic_ = nullptr;
    QWidget* manual_ = nullptr;
    QLabel* positionTitle_ = nullptr;
    QLabel* shapeNote_ = nullptr;
    QLabel* planFailure_ = nullptr;
    QWidget* list_ = nullptr;
    QVBoxLayout* rows_ = nullptr;
    QLabel* oversized_ = nullptr;
    QLabel* single_ = nullptr;
    QWidget* preparing_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* open_ = nullptr;
};

} // namespace qm
