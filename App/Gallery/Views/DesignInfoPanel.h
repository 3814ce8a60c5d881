/*
 * Declares a scroll area that keeps pointers to the widgets it refills from its model; the widgets
 * and the model belong to the panel through Qt's parent links, so nothing here is deleted by hand.
 */
#pragma once

#include <QPointer>
#include <QScrollArea>

#include "App/Gallery/DesignInfoPanelModel.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QToolButton;

namespace qm {

class FlowLayout;

// The side panel beside the gallery: rating, colour label, tags and notes of the selected
// designs, over DesignInfoPanelModel.
class DesignInfoPanel : public QScrollArea {
    Q_OBJECT
public:
    explicit DesignInfoPanel(GalleryLibrary* library, QWidget* parent = nullptr);
    DesignInfoPanelModel* model() const { return model_; }
    QLineEdit* tagField() const { return tagField_; }
    QPlainTextEdit* notesEditor() const { return notes_; }

private:
    void refresh();
    void refreshNotes();
    void rebuildChips();

    DesignInfoPanelModel* model_;
    QWidget* empty_;
    QWidget* content_;
    QLabel* title_;
    QLabel* detail_;
    QLabel* path_;
    // Star n is at index n - 1.
    std::vector<QToolButton*> stars_;
    QLabel* mixed_;
    QWidget* ratingRow_;
    // In the order of ColorLabels::allCases(), without the "No label" button.
    std::vector<QToolButton*> swatches_;
    QLabel* tagsCaption_;
    QLabel* noTags_;
    QWidget* chips_;
    FlowLayout* chipsLayout_;
    QLineEdit* tagField_;
    QWidget* suggestions_;
    FlowLayout* suggestionsLayout_;
    QWidget* notesSection_;
    QPlainTextEdit* notes_;
    QLabel* notesFailure_;
    // True while refreshNotes() writes the draft into the editor, so that this change is not sent
    // to the model as typing.
    bool loadingNotes_ = false;
};

} // namespace qm
