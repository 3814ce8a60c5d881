#pragma once

#include <memory>

#include <QDialog>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QComboBox;
class QLabel;
class QScrollArea;

namespace qm {

class DesignEditorModel;
class DialogService;
class ObjectPropertiesModel;
class UnderlayOverridesEditor;

// The object properties sheet: name, thread, the geometry as text, entry and exit points and the
// section of the object's kind, over an ObjectPropertiesModel; Apply commits the draft as one
// undo step, Cancel leaves the design as it is.
class ObjectPropertiesSheet final : public ModelSheet {
    Q_OBJECT
public:
    ObjectPropertiesSheet(ObjectPropertiesModel* model, std::shared_ptr<DialogService> dialogs,
                          QWidget* parent = nullptr);

    ObjectPropertiesModel& model() { return *model_; }

    // The sheet of the editor's selected object when this form edits it, else nullptr.
    static ObjectPropertiesSheet* make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                       QWidget* parent);

private:
    void build();
    void refresh();
    void refreshThreads();
    QWidget* motifSection();
    QWidget* runSection();
    QWidget* satinSection();
    QWidget* fillSection();
    QWidget* underlayBlock();

    ObjectPropertiesModel* model_;
    std::shared_ptr<DialogService> dialogs_;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QComboBox* thread_ = nullptr;
    QComboBox* motif_ = nullptr;
    UnderlayOverridesEditor* overrides_ = nullptr;
    QLabel* failure_ = nullptr;
};

} // namespace qm
