#pragma once

// The parts every editor sheet is built from: the frame (a leading-aligned column padded 24 on
// every side, of fixed width, a bold title row with the context help button at its trailing
// end), the context help button itself, notes,
// the red failure line, busy indicators, number rows that show and read numbers in the user's
// locale, text editors for coordinates, and the trailing button row with Cancel (Escape) and the
// default button (Return). The generic footer of action controls is SheetActionBar.

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <QColor>
#include <QDialog>
#include <QString>

class QBoxLayout;
class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

enum class HelpTopic;

// A window-modal sheet over a display-free model: the model is the sheet's child, and however
// the sheet closes (its buttons, Escape, the window manager) `closed` runs first, so the model
// stops its work and lowers the editor's flag.
class ModelSheet : public QDialog {
public:
    ModelSheet(QObject* model, std::function<void()> closed, QWidget* parent);

protected:
    void done(int result) override;

private:
    std::function<void()> closed_;
};

} // namespace qm

namespace qm::sheetKit {

// Lays the sheet out: returns the column the content goes into, after the title row. The title
// row ends in the context help button of `helpTopic`.
QVBoxLayout* frame(QDialog* sheet, const QString& title, HelpTopic helpTopic, int width, int spacing);
// The context help button of a sheet or panel: the topic's summary as its tooltip, "Learn about "
// and the topic's title as its accessible name, and a click opens the help browser at the topic
// above the window it is in. "Learn More" beside the question mark, or the question mark alone
// when `compact`; `small` gives it the small control size.
QWidget* helpButton(HelpTopic topic, bool compact = false, bool small = false);
// A wrapping note in the secondary colour: caption size, or callout size.
QLabel* note(const QString& text, bool caption = true);
// The failure line: red, wrapping, hidden while empty; its accessible name starts "Error: ".
QLabel* failureLine();
void showFailure(QLabel* line, const std::optional<QString>& text);
// The orange of warnings and notices.
inline const QColor warningColour{230, 126, 0};
// The label drawn in a fixed colour (the orange warnings); returns the label.
QLabel* colouredLabel(QLabel* label, QColor color);
// A bold heading.
QLabel* heading(const QString& text);
// An orange wrapping notice (the design changed, a result that cannot be used).
QLabel* warningLine(const QString& text, const QString& objectName = QString());
// A row "title [box]"; the box is labelled by the title, and named by it unless it has a name.
QWidget* pickerRow(const QString& title, QComboBox* box);
// A busy bar with its label under it; centred in the space it is given when `centred`.
QWidget* busyIndicator(const QString& text, bool centred = false);

// A number field 100 wide showing `value` in the user's locale, rounded to two decimals as every
// number field.
QLineEdit* numberField(const QString& accessibleName, std::function<double()> read, std::function<void(double)> write);
// `field` after a short label of its own ("X", "Width"), the label's buddy, so that a pair of
// fields on one row says which is which once they hold numbers.
QWidget* captioned(const QString& caption, QWidget* field);
// Shows the number field's value again (after the model changed it).
void refreshNumber(QLineEdit* field);
// A row "label … [field]"; with a help topic, the topic's help button (small) before the field
// and the topic's summary below the row in caption size.
QWidget* numberRow(const QString& label, std::optional<HelpTopic> helpTopic, std::function<double()> read,
                   std::function<void(double)> write);
// A single-line text field with its title above it.
QWidget* textField(const QString& title, const QString& accessibleName, std::function<std::string()> read,
                   std::function<void(std::string)> write);
// A labelled monospaced text editor 100 high.
QWidget* coordinateEditor(const QString& label, std::function<std::string()> read,
                          std::function<void(std::string)> write);
QCheckBox* toggle(const QString& title, std::function<bool()> read, std::function<void(bool)> write);

// The trailing button row: Cancel rejects; the default button, named `confirmName`, runs
// `confirm` and accepts the sheet when it returns true. Returns the default button.
QPushButton* buttonRow(QDialog* sheet, QBoxLayout* column, const QString& confirmTitle, const QString& confirmName,
                       std::function<bool()> confirm);

// "Done" at the end of `row`: it accepts the sheet and, when `isDefault`, answers Return.
QPushButton* doneButton(QDialog* sheet, QBoxLayout* row, bool isDefault);

// A scrolling part of the sheet, added to `outer`: a leading-aligned column with `spacing`
// between rows, at most `maxHeight` high, its vertical scroll indicator always shown.
QVBoxLayout* scrollingColumn(QBoxLayout* outer, const QString& name, int maxHeight, int spacing);

// The object checklist of the sheets that work on a set of objects: a count line with "Select
// All Unlocked" beside it, over a scrolling list of one checkbox per object, `listHeight` high.
struct ObjectChecklist {
    QLabel* count = nullptr;
    QVBoxLayout* list = nullptr;
};
ObjectChecklist objectChecklist(QBoxLayout* column, const QString& countName, const QString& listName,
                                int listHeight, std::function<void()> selectAllUnlocked);
// One checkbox of the list; a disabled one (a locked object) is shown but cannot be changed.
struct ChecklistRow {
    std::string name;
    bool checked = false;
    bool enabled = true;
};
// Replaces the list's checkboxes; a toggle calls `toggled` with the row's index.
void showChecklist(QVBoxLayout* list, const std::vector<ChecklistRow>& rows,
                   std::function<void(std::size_t index, bool on)> toggled);

// Sets the sheet's height to what its rows need at its fixed width.
void fit(QDialog* sheet);

// Shows every refreshable field of the sheet again from its model.
void refreshFields(QWidget* root);

} // namespace qm::sheetKit
