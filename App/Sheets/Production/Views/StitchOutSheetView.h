#pragma once

#include <memory>

#include <QBuffer>
#include <QByteArray>
#include <QWidget>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;

namespace qm {

class DesignEditorModel;
class DialogService;
class SettingsStore;
class StitchOutModel;

// The worksheet preview: a PDF view scaled to its width, its pages in one continuous scroll.
// Showing the same bytes again keeps the document it shows.
class StitchOutPDFPreview final : public QWidget {
public:
    explicit StitchOutPDFPreview(QWidget* parent = nullptr);
    ~StitchOutPDFPreview() override;
    void show(const QByteArray& data);
    QPdfDocument* document() const { return document_; }
    QPdfView* view() const { return view_; }
    // How many times a new document was loaded.
    int loads() const { return loads_; }

private:
    QByteArray data_;
    QBuffer buffer_;
    QPdfDocument* document_;
    QPdfView* view_;
    int loads_ = 0;
};

// The "Stitch-Out Sheet" dialog (the worksheet's content is Render's StitchOutSheet): the two
// planning factors, the worksheet preview, and saving and printing the worksheet.
class StitchOutSheetView final : public ModelSheet {
public:
    StitchOutSheetView(StitchOutModel* model, QWidget* parent);
    static StitchOutSheetView* make(DesignEditorModel& editor, SettingsStore* store, std::shared_ptr<DialogService> dialogs,
                                QWidget* parent);

    StitchOutModel* model() const { return model_; }
    StitchOutPDFPreview* preview() const { return preview_; }
    // Prints the PDF through the print dialog, each page fitted to the paper and turned to
    // its orientation.
    void printPDF();

private:
    void refresh();

    StitchOutModel* model_;
    QStackedWidget* area_ = nullptr;
    StitchOutPDFPreview* preview_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
};

} // namespace qm
