#pragma once

#include <functional>
#include <map>
#include <string>

#include <QFrame>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace qm {

class LibraryModel;

// The Filters popup of the library window: hoop size, rating, colour and stitch bounds,
// formats and missing files, each written to the library's query at once; "Clear" keeps the
// search text, "Save as Smart Folder…" hands over to the save sheet.
class FilterPopover : public QFrame {
    Q_OBJECT
public:
    FilterPopover(LibraryModel& library, std::function<void()> onSave, QWidget* parent = nullptr);

    void refresh();
    QComboBox* hoop() const { return hoop_; }
    QComboBox* rating() const { return rating_; }
    QSpinBox* colors() const { return colors_; }
    QComboBox* stitches() const { return stitches_; }
    QToolButton* format(const std::string& id) const;
    QCheckBox* includeMissing() const { return missing_; }
    QPushButton* clearButton() const { return clear_; }
    QPushButton* saveButton() const { return save_; }

private:
    LibraryModel& library_;
    std::function<void()> onSave_;
    QComboBox* hoop_;
    QComboBox* rating_;
    QSpinBox* colors_;
    QComboBox* stitches_;
    std::map<std::string, QToolButton*> formats_;
    QCheckBox* missing_;
    QPushButton* clear_;
    QPushButton* save_;
    bool refreshing_ = false;
};

} // namespace qm
