#pragma once

#include <vector>

#include <QDialog>

#include "App/Sheets/Kit/Views/SheetKit.h"

#include "App/Sheets/Objects/ObjectTransformModel.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QVBoxLayout;

namespace qm {

class DesignEditorModel;

// "Transform Objects": the set of objects, the move, scale, skew and rotation fields, the mirror
// switches and Apply, over an ObjectTransformModel.
class ObjectTransformSheet final : public ModelSheet {
    Q_OBJECT
public:
    ObjectTransformSheet(ObjectTransformModel* model, QWidget* parent = nullptr);
    static ObjectTransformSheet* make(DesignEditorModel& editor, QWidget* parent);

    ObjectTransformModel& model() { return *model_; }

private:
    void refresh();
    void showRows(const std::vector<ObjectTransformModel::Row>& rows);

    ObjectTransformModel* model_;
    QLabel* count_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* size_ = nullptr;
    QLabel* warning_ = nullptr;
    QCheckBox* consent_ = nullptr;
    QLabel* authored_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::vector<ObjectTransformModel::Row> shownRows_;
};

} // namespace qm
