#pragma once

#include <memory>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QButtonGroup;
class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QSlider;
class QSpinBox;
class QVBoxLayout;
class QWidget;

namespace qm {

class DesignEditorModel;
class DialogService;
class RasterPreparationModel;

// "Prepare Raster Artwork": the source row, the mode picker, the preview column beside the
// settings, the error line and Cancel / Create Fills (Create Photo Stitches). Escape cancels,
// which drops the editor's pending raster; a successful create closes the sheet.
class RasterPreparationSheet final : public ModelSheet {
public:
    RasterPreparationSheet(RasterPreparationModel* model, std::shared_ptr<DialogService> dialogs, QWidget* parent);
    static RasterPreparationSheet* make(DesignEditorModel& editor, std::shared_ptr<DialogService> dialogs,
                                        QWidget* parent);
    RasterPreparationModel* model() const { return model_; }

    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* settingsPanel();
    void refresh();
    void showPalette();
    void chooseArtwork();

    RasterPreparationModel* model_;
    std::shared_ptr<DialogService> dialogs_;
    QLabel* name_ = nullptr;
    QProgressBar* spinner_ = nullptr;
    QButtonGroup* mode_ = nullptr;
    QLabel* modeHelp_ = nullptr;
    QWidget* previewColumn_ = nullptr;
    QLabel* previewImage_ = nullptr;
    QLabel* firstCaption_ = nullptr;
    QLabel* secondCaption_ = nullptr;
    QLabel* placeholderSymbol_ = nullptr;
    QLabel* placeholderTitle_ = nullptr;
    QLabel* placeholderText_ = nullptr;
    QProgressBar* working_ = nullptr;
    QLabel* workingText_ = nullptr;
    QLabel* widthRange_ = nullptr;
    QWidget* photoAngleRow_ = nullptr;
    QWidget* colorStitchGroup_ = nullptr;
    QLabel* modeHeading_ = nullptr;
    QWidget* colorGroup_ = nullptr;
    QWidget* photoGroup_ = nullptr;
    QWidget* colorAngleField_ = nullptr;
    QLabel* smoothingValue_ = nullptr;
    QSlider* smoothing_ = nullptr;
    QSpinBox* colorCount_ = nullptr;
    QCheckBox* merge_ = nullptr;
    QCheckBox* colorLock_ = nullptr;
    QCheckBox* photoLock_ = nullptr;
    QSpinBox* threads_ = nullptr;
    QSpinBox* toneSteps_ = nullptr;
    QCheckBox* satinTones_ = nullptr;
    QVBoxLayout* colorPalette_ = nullptr;
    QVBoxLayout* photoPalette_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* create_ = nullptr;
    QLabel* footer_ = nullptr;
};

// Registers the artwork sheets (raster preparation, assisted trace) with the editor screen's
// sheet catalog; unregister before `dialogs` goes.
void registerArtworkSheets(std::shared_ptr<DialogService> dialogs);
void unregisterArtworkSheets();

} // namespace qm
