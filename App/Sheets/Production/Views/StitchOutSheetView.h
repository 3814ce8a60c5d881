#pragma once

#include <memory>
#include <optional>

#include <QBuffer>
#include <QByteArray>
#include <QSize>
#include <QString>
#include <QWidget>

#include "App/Sheets/Kit/Views/SheetKit.h"

class QLabel;
class QPrinter;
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
    // Prints the PDF on `printer` as printPDF does after its dialog; false, with the failure
    // shown on the sheet, when the printer could not take the pages.
    bool printTo(QPrinter& printer);

    static constexpr const char* printFailure =
        "The stitch-out sheet could not be printed. Check the printer and try again, or save it as a PDF.";
    // The largest resolution a page is drawn at, in dots per inch: enough for the design and
    // its table, and a bounded picture whatever the printer's resolution.
    static constexpr double printDotsPerInch = 300;
    // The picture size that a page of `points` is drawn at to fill `paperPixels` of a printer
    // of `printerDotsPerInch`.
    static QSize printedPagePixels(QSizeF points, QSizeF paperPixels, double printerDotsPerInch);

private:
    void refresh();

    StitchOutModel* model_;
    QStackedWidget* area_ = nullptr;
    StitchOutPDFPreview* preview_ = nullptr;
    QLabel* failure_ = nullptr;
    QPushButton* save_ = nullptr;
    QPushButton* print_ = nullptr;
    std::optional<QString> printFailure_;
};

} // namespace qm
