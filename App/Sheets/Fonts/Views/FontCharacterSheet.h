#pragma once

#include "App/Sheets/Fonts/FontCharacterSheetModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QStackedWidget;

namespace qm {

class LetteringSourcePreview;

// "Font Characters": the characters of an embroidery font with geometry, searchable by
// character, Unicode name or code point, the selected one's source geometry, and "Add to End of
// Text", which appends it to the presenter's text through the binding.
//
// Presenters open it with `open(parent, font, text, appliesImmediately)` for a lettering object
// that carries its own font: the lettering sheet in draft mode (the binding reads and writes the
// draft's text), the object inspector in immediate mode (each write commits one step "Text").
class FontCharacterSheet final : public ModelSheet {
public:
    FontCharacterSheet(EmbroideryFont font, FontCharacterSheetModel::TextBinding text, bool appliesImmediately,
                       QWidget* parent);

    // Shows a new sheet window-modal over `parent`; it deletes itself when closed.
    static FontCharacterSheet* open(QWidget* parent, EmbroideryFont font, FontCharacterSheetModel::TextBinding text,
                                    bool appliesImmediately);

    FontCharacterSheetModel& model() { return *model_; }
    // Shows the text length and the refusal again after the presenter's text changed.
    void refresh();

private:
    FontCharacterSheetModel* model_;
    QLineEdit* search_ = nullptr;
    QLabel* count_ = nullptr;
    QStackedWidget* listStack_ = nullptr;
    QListWidget* list_ = nullptr;
    QLabel* detailName_ = nullptr;
    QLabel* detailCode_ = nullptr;
    LetteringSourcePreview* preview_ = nullptr;
    QLabel* detailNote_ = nullptr;
    QLabel* length_ = nullptr;
    QLabel* refusal_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* add_ = nullptr;
    std::vector<std::string> listed_;
    bool refreshing_ = false;
};

} // namespace qm
