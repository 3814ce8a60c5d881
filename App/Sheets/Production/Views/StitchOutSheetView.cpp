/*
 * Shows the stitch-out worksheet as a PDF and sends it to a file or a printer. The bytes come from
 * the model: its changed signal runs refresh, which hands the current PDF to the preview or, when
 * there is none, switches to a busy or an unavailable page. The two number fields read and write
 * the model directly, and saving is left to the model as well. Printing loads the same bytes into
 * a document of its own, and a failed print is remembered in the sheet and shown by the next
 * refresh.
 */
#include "App/Sheets/Production/Views/StitchOutSheetView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Icons.h"
#include "App/Sheets/Production/StitchOutModel.h"

namespace qm {

namespace {

// The application's print settings, kept from one print to the next.
QPrinter& sharedPrinter()
{
    // HighResolution works in the printer's own resolution, which can be far finer than the
    // pictures drawn on it; printedPagePixels limits the picture, and printTo scales it back up.
    static QPrinter printer(QPrinter::HighResolution);
    return printer;
}

} // namespace

StitchOutPDFPreview::StitchOutPDFPreview(QWidget* parent)
    : QWidget(parent), document_(new QPdfDocument(this)), view_(new QPdfView(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    view_->setObjectName("stitchOutPreview");
    view_->setAccessibleName("Stitch-out sheet preview");
    view_->setPageMode(QPdfView::PageMode::MultiPage);
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
    view_->setDocument(document_);
    layout->addWidget(view_);
}

// Members are destroyed before ~QWidget deletes the child objects, so document_ outlives buffer_,
// the device it reads from. Closing it here ends that while the buffer still exists, and the view
// lets go of the document first.
StitchOutPDFPreview::~StitchOutPDFPreview()
{
    view_->setDocument(nullptr);
    document_->close();
}

// The order matters: the document lets go of the buffer, then the buffer is closed, because
// QBuffer::setData does nothing on an open one, and only then are the new bytes set and loaded.
// The buffer is a member because the document may read from it after load returns.
void StitchOutPDFPreview::show(const QByteArray& data)
{
    // data_ starts out empty, so without the loads_ test a first call with empty bytes would pass
    // as already shown.
    if (data == data_ && loads_ > 0)
        return;
    data_ = data;
    document_->close();
    buffer_.close();
    buffer_.setData(data_);
    buffer_.open(QIODevice::ReadOnly);
    document_->load(&buffer_);
    ++loads_;
    view_->setZoomMode(QPdfView::ZoomMode::FitToWidth);
}

StitchOutSheetView::StitchOutSheetView(StitchOutModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("StitchOutSheet");
    auto* column = sheetKit::frame(this, StitchOutModel::title, HelpTopic::export_, 700, 12);
    column->setContentsMargins(20, 20, 20, 20);
    setFixedHeight(650);
    auto* m = model_;

    auto* fields = new QHBoxLayout;
    // The name doubles as the object name, so rewording it also changes what a lookup by object
    // name has to ask for.
    const auto field = [](const char* name, std::function<double()> read, std::function<void(double)> write) {
        auto* edit = sheetKit::numberField(name, std::move(read), std::move(write));
        edit->setObjectName(name);
        edit->setFixedWidth(65);
        return edit;
    };
    fields->addWidget(new QLabel("Thread length multiplier"));
    auto* multiplier = field("Thread length multiplier", [m] { return m->multiplier(); },
                             [m](double value) { m->setMultiplier(value); });
    multiplier->setPlaceholderText("Thread length multiplier");
    fields->addWidget(multiplier);
    fields->addSpacing(12);
    fields->addWidget(new QLabel("Tail allowance (m)"));
    auto* tail = field("Tail allowance in meters", [m] { return m->tailMeters(); },
                       [m](double value) { m->setTailMeters(value); });
    tail->setPlaceholderText("Tail allowance (m)");
    fields->addWidget(tail);
    fields->addStretch(1);
    column->addLayout(fields);
    column->addWidget(sheetKit::note(
        "Planning estimates only. Brand codes come from the design; the preview is scaled to the page."));

    // refresh picks these pages by index, so they must be added in this order: 0 the preview, 1
    // the busy indicator, 2 the unavailable page.
    area_ = new QStackedWidget;
    area_->setMinimumHeight(440);
    preview_ = new StitchOutPDFPreview;
    area_->addWidget(preview_);
    area_->addWidget(sheetKit::busyIndicator("Preparing print preview…", true));
    auto* unavailable = new QWidget;
    auto* unavailableColumn = new QVBoxLayout(unavailable);
    unavailableColumn->addStretch(1);
    auto* icon = new QLabel;
    icon->setPixmap(symbolIcon("doc").pixmap(48, 48));
    unavailableColumn->addWidget(icon, 0, Qt::AlignHCenter);
    auto* unavailableTitle = new QLabel("Preview unavailable");
    QFont big = unavailableTitle->font();
    big.setPointSizeF(big.pointSizeF() * 1.3);
    big.setBold(true);
    unavailableTitle->setFont(big);
    unavailableColumn->addWidget(unavailableTitle, 0, Qt::AlignHCenter);
    unavailableColumn->addStretch(1);
    area_->addWidget(unavailable);
    column->addWidget(area_, 1);

    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* done = new QPushButton("Done");
    done->setObjectName("sheetDone");
    // A push button in a dialog is auto-default in Qt and takes over Enter when focused. Done and
    // Save PDF turn that off, so Enter stays with Print.
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::reject);
    buttons->addWidget(done);
    save_ = new QPushButton("Save PDF…");
    save_->setObjectName("savePDF");
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [m] { m->savePDF(); });
    buttons->addWidget(save_);
    print_ = new QPushButton("Print…");
    print_->setObjectName("printPDF");
    print_->setDefault(true);
    connect(print_, &QPushButton::clicked, this, &StitchOutSheetView::printPDF);
    buttons->addWidget(print_);
    column->addLayout(buttons);

    // This comes last because refresh uses area_, failure_, save_ and print_, which are null until
    // they are built above.
    connect(model_, &StitchOutModel::changed, this, &StitchOutSheetView::refresh);
    refresh();
}

StitchOutSheetView* StitchOutSheetView::make(DesignEditorModel& editor, SettingsStore* store,
                                     std::shared_ptr<DialogService> dialogs, QWidget* parent)
{
    return new StitchOutSheetView(new StitchOutModel(&editor, store, std::move(dialogs)), parent);
}

void StitchOutSheetView::refresh()
{
    sheetKit::refreshFields(this);
    const auto pdf = model_->currentPDF();
    if (pdf) {
        preview_->show(*pdf);
        area_->setCurrentIndex(0);
    } else {
        area_->setCurrentIndex(model_->preparing() ? 1 : 2);
    }
    // A failure of the model hides a failed print. The print failure stays in printFailure_ and
    // shows again once the model has none, until another printTo starts.
    std::optional<QString> failure = printFailure_;
    if (model_->failure())
        failure = QString::fromStdString(*model_->failure());
    sheetKit::showFailure(failure_, failure);
    save_->setEnabled(pdf.has_value());
    print_->setEnabled(pdf.has_value());
}

// For example, a 612 × 792 point page on 4800 × 6300 pixels at 600 dots per inch: the smaller
// ratio is 4800 / 612 = 7.84, halved to 3.92 by 300 / 600, which gives 2400 × 3106. A 792 × 612
// page gives 3106 × 2400, since the result keeps the page's own orientation and printTo does the
// turning.
QSize StitchOutSheetView::printedPagePixels(QSizeF points, QSizeF paperPixels, double printerDotsPerInch)
{
    // An empty size would mean dividing by zero below; the caller gets an invalid QSize instead.
    if (points.isEmpty() || paperPixels.isEmpty())
        return {};
    // Pixels of the printer per point of the page, fitting the page whole on the paper in
    // either orientation, then no finer than the picture's resolution limit.
    const bool turn = (points.width() > points.height()) != (paperPixels.width() > paperPixels.height());
    const QSizeF placed = turn ? points.transposed() : points;
    double scale = std::min(paperPixels.width() / placed.width(), paperPixels.height() / placed.height());
    if (printerDotsPerInch > printDotsPerInch)
        scale *= printDotsPerInch / printerDotsPerInch;
    return (points * scale).toSize();
}

void StitchOutSheetView::printPDF()
{
    if (!model_->currentPDF())
        return;
    QPrinter& printer = sharedPrinter();
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The dialog runs its own event loop, in which the model can change, so printTo asks for the
    // PDF again rather than relying on the test above.
    printTo(printer);
}

bool StitchOutSheetView::printTo(QPrinter& printer)
{
    const auto pdf = model_->currentPDF();
    if (!pdf)
        return false;
    const auto fail = [this] {
        printFailure_ = QString::fromUtf8(printFailure);
        refresh();
        return false;
    };
    // Dropped before the attempt, so that the refresh after a successful print takes an older
    // message off the sheet.
    printFailure_.reset();
    // Declared before the document, so it is destroyed after the document that reads from it.
    QBuffer buffer;
    buffer.setData(*pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    if (document.status() != QPdfDocument::Status::Ready || document.pageCount() < 1)
        return fail();
    QPainter painter;
    if (!painter.begin(&printer))
        return fail();
    for (int page = 0; page < document.pageCount(); ++page) {
        // Beginning the painter already opens the first page, so a new one is asked for only from
        // the second page on.
        if (page > 0 && !printer.newPage())
            return fail();
        const QSizeF points = document.pagePointSize(page);
        const QRectF paper = printer.pageLayout().paintRectPixels(printer.resolution());
        const QSize pixels = printedPagePixels(points, paper.size(), printer.resolution());
        const QImage image = document.render(page, pixels);
        if (image.isNull())
            return fail();
        // Turn the page when its orientation differs from the paper's, then fit it whole: the
        // picture is drawn scaled up to the printer's pixels.
        const bool turn = (points.width() > points.height()) != (paper.width() > paper.height());
        const QSizeF placed = turn ? points.transposed() : points;
        const double scale = std::min(paper.width() / placed.width(), paper.height() / placed.height());
        const QSizeF target = points * scale;
        // Save and restore keep one page's shift and turn from adding to the next page's.
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // With the origin in the middle of the printable area, the turn keeps the page centred. A
        // 792 × 612 page on 4800 × 6300 pixels has a target of 6212 × 4800, which after the turn
        // covers 4800 across and 6212 down.
        painter.translate(paper.width() / 2, paper.height() / 2);
        if (turn)
            painter.rotate(90);
        painter.drawImage(QRectF(QPointF(-target.width() / 2, -target.height() / 2), target), image);
        painter.restore();
    }
    if (!painter.end())
        return fail();
    refresh();
    return true;
}

} // namespace qm
