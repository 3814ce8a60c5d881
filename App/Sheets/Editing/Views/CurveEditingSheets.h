#pragma once

#include <vector>

#include "App/Sheets/Kit/Views/SheetKit.h"
#include "Engine/Editing/GeometryNodes.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class CurveJoinModel;
class CurveRunPropertiesModel;
class DesignEditorModel;

// "Curve Run Properties": the name, one row per node with its X and Y and, on anchors, the
// Anchor menu, "Closed path" and the run's stitch settings.
class CurveRunPropertiesSheet final : public ModelSheet {
    Q_OBJECT
public:
    CurveRunPropertiesSheet(CurveRunPropertiesModel* model, QWidget* parent = nullptr);
    // The sheet of the editor's selected curve run, or nullptr when it is not one.
    static CurveRunPropertiesSheet* make(DesignEditorModel& editor, QWidget* parent);
    CurveRunPropertiesModel& model() { return *model_; }

private:
    void refresh();
    void rebuildNodes();

    CurveRunPropertiesModel* model_;
    QVBoxLayout* nodeColumn_ = nullptr;
    QWidget* nodes_ = nullptr;
    std::vector<GeometryNode::ID> shownNodes_;
    QCheckBox* closed_ = nullptr;
    QWidget* tieLength_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* apply_ = nullptr;
};

// "Join Curves": the other curve, the two endpoints, the connection and the gap.
class CurveJoinSheet final : public ModelSheet {
    Q_OBJECT
public:
    CurveJoinSheet(CurveJoinModel* model, QWidget* parent = nullptr);
    static CurveJoinSheet* make(DesignEditorModel& editor, QWidget* parent);
    CurveJoinModel& model() { return *model_; }

private:
    void refresh();

    CurveJoinModel* model_;
    QWidget* pickers_ = nullptr;
    QLabel* none_ = nullptr;
    QComboBox* other_ = nullptr;
    QLabel* gap_ = nullptr;
    QLabel* explanation_ = nullptr;
    QLabel* changed_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* join_ = nullptr;
};

} // namespace qm
