#pragma once

#include <memory>

#include "App/Sheets/Fonts/FontConversionSheetModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace qm {

class DialogService;
class LetteringSourcePreview;

// "Convert Installed Font": the installed fonts with samples drawn in each font, the
// conversion options, Convert (in the background; any change cancels it), the results panel,
// "Save as .qmfont…" and "Use Font", which hands the converted font to the presenter.
//
// Presenters (the lettering sheet, the monogram sheet, the object inspector) open it with
// `open(parent, use)`; `use` receives the font once the user presses Use Font, e.g. to set a
// lettering draft's embedded font and font id and clear its letter overrides.
class FontConversionSheet final : public ModelSheet {
public:
    FontConversionSheet(FontConversionSheetModel::Use use, std::shared_ptr<DialogService> dialogs, QWidget* parent);

    // Shows a new sheet window-modal over `parent`; it deletes itself when closed.
    static FontConversionSheet* open(QWidget* parent, FontConversionSheetModel::Use use,
                                     std::shared_ptr<DialogService> dialogs = {});

    FontConversionSheetModel& model() { return *model_; }

private:
    void refresh();
    void refreshList();
    void refreshResults();
    void writeOptions(const std::function<void(TrueTypeConversion::Options&)>& change);

    FontConversionSheetModel* model_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* listNote_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QDoubleSpinBox* weight_ = nullptr;
    QDoubleSpinBox* widest_ = nullptr;
    QCheckBox* kerning_ = nullptr;
    QPlainTextEdit* characters_ = nullptr;
    QPushButton* convert_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QScrollArea* results_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* use_ = nullptr;
    std::vector<std::string> listed_;
    // What the results panel shows: the revision of its output and the preview character.
    std::optional<Uuid> shownRevision_;
    std::string shownPreview_;
    bool refreshing_ = false;
};

} // namespace qm
