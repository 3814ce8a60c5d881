#pragma once

#include <vector>

#include "App/Sheets/Production/ThreadPaletteModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"
#include "App/Sheets/Production/Views/ThreadSheets.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace qm {

// "Thread Palette" over a ThreadPaletteModel: the palette list, the edit column (colour well,
// hex, name, brand, code, Match Brand Thread…), the merge row and the buttons that open the
// shopping list and thread estimation sheets.
class ThreadPaletteSheet final : public ModelSheet {
    Q_OBJECT
public:
    ThreadPaletteSheet(ThreadPaletteModel* model, DesignEditorModel& editor, ThreadSheetServices services,
                       QWidget* parent = nullptr);
    static ThreadPaletteSheet* make(DesignEditorModel& editor, ThreadSheetServices services, QWidget* parent);

    ThreadPaletteModel& model() { return *model_; }

private:
    void refresh();
    void showRows();
    void pickColor();
    void openChartPicker();

    ThreadPaletteModel* model_;
    DesignEditorModel& editor_;
    ThreadSheetServices services_;
    QVBoxLayout* rows_ = nullptr;
    std::vector<QPushButton*> rowButtons_;
    QPushButton* well_ = nullptr;
    QLineEdit* hex_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* brand_ = nullptr;
    QLineEdit* code_ = nullptr;
    QPushButton* matchThread_ = nullptr;
    QPushButton* applyColor_ = nullptr;
    QPushButton* addColor_ = nullptr;
    QLabel* usage_ = nullptr;
    QPushButton* moveUp_ = nullptr;
    QPushButton* moveDown_ = nullptr;
    QPushButton* deleteUnused_ = nullptr;
    QComboBox* mergeTarget_ = nullptr;
    QPushButton* merge_ = nullptr;
    QLabel* failure_ = nullptr;
    std::vector<QString> shownRows_;
    std::int64_t shownSelection_ = -1;
    bool updating_ = false;
};

} // namespace qm
