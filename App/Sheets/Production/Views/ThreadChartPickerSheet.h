#pragma once

#include <functional>
#include <memory>

#include "App/Sheets/Production/ThreadChartPickerModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QWidget;

namespace qm {

// "Choose Brand Thread" over a ThreadChartPickerModel: the chart line, the nearest entry with
// "Select Nearest", the search field, the list of matching threads and "Use Thread", which
// hands the selected entry to `choose` and closes.
class ThreadChartPickerSheet final : public ModelSheet {
    Q_OBJECT
public:
    using Choose = std::function<void(const ColorStop&)>;

    ThreadChartPickerSheet(ThreadChartPickerModel* model, Choose choose, QWidget* parent = nullptr);
    static ThreadChartPickerSheet* make(RGB target, SettingsStore* settings, std::shared_ptr<DialogService> dialogs,
                                        Choose choose, QWidget* parent);

    ThreadChartPickerModel& model() { return *model_; }

private:
    void refresh();
    void showList();

    ThreadChartPickerModel* model_;
    Choose choose_;
    QWidget* content_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* chartLine_ = nullptr;
    QWidget* nearestRow_ = nullptr;
    QLabel* nearest_ = nullptr;
    QLineEdit* search_ = nullptr;
    QLabel* count_ = nullptr;
    QWidget* noMatchRow_ = nullptr;
    QTreeWidget* list_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* use_ = nullptr;
    std::vector<std::int64_t> shownRows_;
    std::optional<ThreadChart> shownChart_;
    bool updating_ = false;
};

} // namespace qm
