#pragma once

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;
class QPushButton;
class QWidget;

namespace qm {

class DesignEditorModel;
class FillGeometryModel;

// "Fill Geometry": a typed straight knife cut, an offset of the boundary or a boolean with an
// adjacent fill.
class FillGeometrySheet final : public ModelSheet {
    Q_OBJECT
public:
    FillGeometrySheet(FillGeometryModel* model, QWidget* parent = nullptr);
    static FillGeometrySheet* make(DesignEditorModel& editor, QWidget* parent);
    FillGeometryModel& model() { return *model_; }

private:
    void refresh();

    FillGeometryModel* model_;
    QWidget* knife_ = nullptr;
    QWidget* boolean_ = nullptr;
    QWidget* offset_ = nullptr;
    QWidget* other_ = nullptr;
    QComboBox* operation_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
};

} // namespace qm
