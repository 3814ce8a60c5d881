#pragma once

#include <functional>
#include <memory>
#include <string>

#include <QDialog>

#include "App/Inspector/Views/LetteringFontSheets.h"
#include "App/Sheets/Lettering/LetteringPropertiesModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class DialogService;
struct EmbroideryFont;

// Fills letteringFontSheets() with the convert installed font sheet (saving through `dialogs`)
// and the font character sheet in draft mode, as the application presents them; clear it with
// `letteringFontSheets() = {}` before `dialogs` goes.
void registerLetteringFontSheets(std::shared_ptr<DialogService> dialogs);

// "Lettering": the form over a LetteringPropertiesModel, with its previews, checks and
// small-text suggestions, and Create Lettering / Apply.
class LetteringPropertiesSheet final : public ModelSheet {
    Q_OBJECT
public:
    LetteringPropertiesSheet(LetteringPropertiesModel* model, QWidget* parent = nullptr);
    // A new lettering (`lettering` none) or the saved one.
    static LetteringPropertiesSheet* make(DesignEditorModel& editor, std::optional<LetteringObject> lettering,
                                          QWidget* parent);

    LetteringPropertiesModel& model() { return *model_; }

private:
    void refresh();
    void refreshChoices();
    void refreshSmallText();
    void refreshPreview();
    void refreshChecks();
    QWidget* card(const QString& title, const LetteringDraftReview::StrategyPreview& preview,
                  const QString& buttonTitle, std::function<void()> action);
    void importFont();

    LetteringPropertiesModel* model_;
    QLabel* fontLabel_ = nullptr;
    QPushButton* convertFont_ = nullptr;
    QPlainTextEdit* text_ = nullptr;
    QPushButton* browse_ = nullptr;
    QWidget* threadRow_ = nullptr;
    QComboBox* thread_ = nullptr;
    QComboBox* character_ = nullptr;
    QComboBox* stitchChoice_ = nullptr;
    QWidget* widthRow_ = nullptr;
    QLabel* noOccurrence_ = nullptr;
    QPushButton* clearChoices_ = nullptr;
    QVBoxLayout* recommended_ = nullptr;
    QVBoxLayout* smallText_ = nullptr;
    QWidget* restoreSize_ = nullptr;
    QWidget* restoreLetters_ = nullptr;
    QWidget* satinWidthRows_ = nullptr;
    QWidget* coverRow_ = nullptr;
    QWidget* radiusRow_ = nullptr;
    QCheckBox* clockwise_ = nullptr;
    QComboBox* baseline_ = nullptr;
    QComboBox* alignment_ = nullptr;
    QWidget* transformRow_ = nullptr;
    QVBoxLayout* preview_ = nullptr;
    QVBoxLayout* checks_ = nullptr;
    QWidget* rights_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* confirm_ = nullptr;
    QPushButton* convert_ = nullptr;
    // What the rebuilt parts show now, so that they are rebuilt only when it changes.
    QString shownChoices_, shownSmallText_, shownPreview_, shownChecks_;
};

} // namespace qm
