#pragma once

#include <memory>

#include "App/Kit/Executor.h"
#include "App/Sheets/Production/StitchRecoveryModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

// "Recover Editable Object" over a StitchRecoveryModel: the imported block picker, the summary
// or the piece list, the two previews at one scale, the review box and Accept Recovery or
// Restore Original.
class StitchRecoverySheet final : public ModelSheet {
    Q_OBJECT
public:
    StitchRecoverySheet(StitchRecoveryModel* model, QWidget* parent = nullptr);
    static StitchRecoverySheet* make(DesignEditorModel& editor, std::shared_ptr<Executor> executor, QWidget* parent);

    StitchRecoveryModel& model() { return *model_; }

private:
    void refresh();
    void showImage(QLabel* panel, const QImage& image);

    StitchRecoveryModel* model_;
    QWidget* pickerRow_ = nullptr;
    QComboBox* picker_ = nullptr;
    QWidget* review_ = nullptr;
    QLabel* message_ = nullptr;
    QLabel* headline_ = nullptr;
    QLabel* reason_ = nullptr;
    QLabel* fit_ = nullptr;
    QWidget* pieces_ = nullptr;
    QVBoxLayout* pieceRows_ = nullptr;
    QLabel* splitNote_ = nullptr;
    QLabel* originalTitle_ = nullptr;
    QLabel* recoveredTitle_ = nullptr;
    QLabel* originalImage_ = nullptr;
    QLabel* recoveredImage_ = nullptr;
    QCheckBox* acknowledge_ = nullptr;
    QLabel* actionError_ = nullptr;
    QPushButton* action_ = nullptr;
    bool updating_ = false;
};

} // namespace qm
