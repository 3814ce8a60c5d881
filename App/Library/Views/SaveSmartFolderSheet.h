#pragma once

#include <functional>
#include <string>

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace qm {

// Asks for the name under which the current search and filters are saved as a smart folder.
// The window-modal sheet only collects the name; `save` receives it.
class SaveSmartFolderSheet : public QDialog {
    Q_OBJECT
public:
    SaveSmartFolderSheet(std::function<void(const std::string&)> save, QWidget* parent = nullptr);

    QLineEdit* nameField() const { return name_; }
    QPushButton* saveButton() const { return save_; }

private:
    void commit();

    std::function<void(const std::string&)> onSave_;
    QLineEdit* name_;
    QPushButton* save_;
    bool committed_ = false; // Return reaches both the field and the default button
};

} // namespace qm
