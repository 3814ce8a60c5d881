#pragma once

#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class ThreadShoppingListModel;

// The "Thread Shopping List" sheet: copies and allowances, one row per sewn colour with its
// metres and a "Have Enough" tick, the totals, and copying the plan. The thread palette sheet
// presents it.
class ThreadShoppingListSheet final : public ModelSheet {
public:
    ThreadShoppingListSheet(ThreadShoppingListModel* model, QWidget* parent);
    static ThreadShoppingListSheet* make(DesignEditorModel& editor, QWidget* parent);

    ThreadShoppingListModel* model() const { return model_; }

private:
    void refresh();
    void showRows();

    ThreadShoppingListModel* model_;
    QLineEdit* copies_ = nullptr;
    QStackedWidget* main_ = nullptr;
    QLabel* failure_ = nullptr;
    QVBoxLayout* list_ = nullptr;
    QLabel* entire_ = nullptr;
    QLabel* neededTitle_ = nullptr;
    QLabel* needed_ = nullptr;
    QLabel* allOwned_ = nullptr;
    QLabel* copied_ = nullptr;
    QPushButton* copyAll_ = nullptr;
    QPushButton* copyNeeded_ = nullptr;
    bool rowsShown_ = false;
};

} // namespace qm
