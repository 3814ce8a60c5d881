#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QWidget>

#include "App/Sheets/Lettering/MonogramSheetModel.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

class QActionGroup;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace qm {

class DesignEditorModel;
class DialogService;
class SettingsStore;

// The picture of one gallery cell: the monogram's editable outlines fitted into the cell, the
// frame in orange at 1.5 points, the letters in the text colour at 1 point, on a rounded
// background. Hidden from accessibility; the cell carries the label and value.
class MonogramPreview final : public QWidget {
    Q_OBJECT
public:
    explicit MonogramPreview(QWidget* parent = nullptr);
    void setPaths(std::vector<MonogramPreparation::PreviewPath> paths);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<MonogramPreparation::PreviewPath> paths_;
};

// One style of the gallery: its preview (or why there is none) over the frame's name. The cell
// is checkable so that assistive technology announces the selected style; only display()
// checks it, a click selects through the sheet.
class MonogramCell final : public QAbstractButton {
    Q_OBJECT
public:
    MonogramCell(const Monogram::Style& style, QWidget* parent = nullptr);
    void display(const MonogramGalleryModel::Row* row, bool selected);
    const Monogram::Style& style() const { return style_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    QSize sizeHint() const override;
    void nextCheckState() override {}

private:
    Monogram::Style style_;
    MonogramPreview* preview_;
    QLabel* placeholder_;
    QLabel* caption_;
};

// "Add Monogram": font, arrangement, initials, the gallery of the arrangement's styles, size,
// status and Add Monogram, over a MonogramSheetModel.
class MonogramSheet final : public ModelSheet {
    Q_OBJECT
public:
    MonogramSheet(MonogramSheetModel* model, std::shared_ptr<DialogService> dialogs, QWidget* parent = nullptr);
    static MonogramSheet* make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                               SettingsStore* settings, QWidget* parent);

    MonogramSheetModel& model() { return *model_; }

    // Gallery columns are at least this wide, with this much space between them.
    static constexpr int galleryColumnWidth = 120;
    static constexpr int gallerySpacing = 10;
    // How many columns a gallery `width` points wide holds: as many as fit, at least one.
    static int galleryColumns(int width);
    int shownGalleryColumns() const { return columns_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void rebuildGallery();
    // Places the cells in as many columns as the gallery's width holds.
    void layOutGallery();
    void importFont();

    MonogramSheetModel* model_;
    std::shared_ptr<DialogService> dialogs_;
    QLabel* fontName_ = nullptr;
    QPushButton* chooseFont_ = nullptr;
    QActionGroup* fontChoices_ = nullptr;
    std::vector<QToolButton*> arrangements_;
    std::map<MonogramSheetModel::InitialField, std::pair<QWidget*, QLabel*>> groups_;
    std::map<MonogramSheetModel::InitialField, QLineEdit*> fields_;
    QLabel* summary_ = nullptr;
    QScrollArea* gallery_ = nullptr;
    QGridLayout* grid_ = nullptr;
    int columns_ = 0;
    std::vector<MonogramCell*> cells_;
    Monogram::Arrangement shownArrangement_ = Monogram::Arrangement::traditional;
    QComboBox* use_ = nullptr;
    QLabel* heightLabel_ = nullptr;
    QDoubleSpinBox* height_ = nullptr;
    QWidget* statusRow_ = nullptr;
    QLabel* statusIcon_ = nullptr;
    QLabel* statusText_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QPushButton* add_ = nullptr;
    bool started_ = false;
};

// Makes the Add Monogram sheet available to editor screens; the remembered font is kept in
// `settings`.
void registerMonogramSheet(std::shared_ptr<DialogService> dialogs, SettingsStore* settings);
void unregisterMonogramSheet();

} // namespace qm
