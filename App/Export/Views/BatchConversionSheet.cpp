/*
 * Shows the dialog for converting several designs and keeps it in step with a BatchConversionModel
 * that it points to but does not own. Choices of format, version or hoop go to the model's setters
 * and then through prepareIfChanged(), which starts a preparation when the model's preparation ID
 * differs from the last one used. The model reports back through its changed signal; refresh()
 * then writes the model's state into the controls and ends with refreshRows(), which extends or
 * rebuilds the result list. The sheet's own state is small: the last prepared ID and the number of
 * rows already shown.
 */
#include "App/Export/Views/BatchConversionSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Export/ExportTexts.h"
#include "App/Export/MachineTransferSheetModel.h"
#include "App/Export/Views/ExportSheetWidgets.h"
#include "App/Kit/DialogService.h"

namespace qm {

// Builds the widgets from top to bottom, then connects them, and calls refresh() last because it
// writes to widgets created throughout this constructor. The model has to outlive any use of
// model(), which dereferences the pointer without a test.
BatchConversionSheet::BatchConversionSheet(BatchConversionModel& model, ExportServices services, QWidget* parent)
    : QDialog(parent), model_(&model), services_(std::move(services))
{
    auto* column = setUpSheet(this, "batchConversionSheet", "Convert Selected Designs", "batch", 14);
    setFixedSize(680, 660);
    column->addWidget(captionLabel(QString::number(model.sources().size()) +
                                       " library files · originals stay unchanged. Unsaved editor changes are not "
                                       "included.",
                                   this, false));

    auto* form = new QFormLayout;
    format_ = new QComboBox(this);
    format_->setAccessibleName("Output format");
    // The label is for display only; the format ID in the item data is what goes to the model and
    // what refresh() searches for.
    for (const auto& format : writableMachineFormats())
        format_->addItem(QString::fromStdString(formatPickerLabel(format)), QString::fromStdString(format.id));
    form->addRow("Output format", format_);
    pesLabel_ = new QLabel("PES version", this);
    pesVersion_ = pesVersionPicker(this);
    form->addRow(pesLabel_, pesVersion_);
    hoop_ = new QComboBox(this);
    hoop_->setAccessibleName("Check hoop");
    hoop_->addItem("Document hoop, if present", 0);
    // Choice 0 is taken by the document's hoop, so choices run one ahead of the table: k = 2 shows
    // hoops()[1].name and stores 2. The table must hold at least three entries.
    for (int k = 1; k <= 3; ++k)
        hoop_->addItem(QString::fromStdString(BatchConversionModel::hoops()[k - 1].name), k);
    form->addRow("Check hoop", hoop_);
    column->addLayout(form);

    auto* folderRow = new QHBoxLayout;
    folder_ = new QLabel(this);
    folder_->setWordWrap(true);
    folder_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    chooseFolder_ = new QPushButton("Choose Output Folder…", this);
    chooseFolder_->setAutoDefault(false);
    folderRow->addWidget(folder_, 1);
    folderRow->addWidget(chooseFolder_);
    column->addLayout(folderRow);
    column->addWidget(captionLabel("Duplicate names receive numbered suffixes shown below. Existing files are never "
                                   "replaced; conflicting outputs fail individually. Choose an empty folder to export "
                                   "every successful conversion.",
                                   this, false));
    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    progress_ = new QProgressBar(this);
    progress_->setAccessibleName("Conversion progress");
    column->addWidget(progress_);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("batchRows");
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(180);
    rowsContent_ = new QWidget(scroll);
    rows_ = new QVBoxLayout(rowsContent_);
    rows_->setSpacing(16);
    // The stretch pushes a short list to the top. It has to remain the last item, since
    // refreshRows() inserts new entries directly before it.
    rows_->addStretch(1);
    scroll->setWidget(rowsContent_);
    keepScrollContentFitted(scroll);
    scroll_ = scroll;
    column->addWidget(scroll, 1);

    completed_ = new QLabel(this);
    QFont headline = completed_->font();
    headline.setBold(true);
    completed_->setFont(headline);
    column->addWidget(completed_);
    acknowledge_ = new QCheckBox("I reviewed the warnings and errors; export only successful items", this);
    column->addWidget(acknowledge_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    cancel_ = new QPushButton("Cancel", this);
    cancel_->setAutoDefault(false);
    export_ = new QPushButton("Export Reviewed Files", this);
    export_->setDefault(true);
    buttons->addWidget(cancel_);
    buttons->addWidget(export_);
    column->addLayout(buttons);

    // QComboBox emits activated for a choice by the user but not for setCurrentIndex(), so
    // refresh() can set the three pickers without calling their setters again. Picking the current
    // entry once more also emits it; prepareIfChanged() then does nothing as long as the ID is the
    // same.
    connect(format_, &QComboBox::activated, this, [this] {
        model_->setFormatID(format_->currentData().toString().toStdString());
        prepareIfChanged();
    });
    connect(pesVersion_, &QComboBox::activated, this, [this] {
        model_->setPESVersion(pesVersion_->currentData().toInt());
        prepareIfChanged();
    });
    connect(hoop_, &QComboBox::activated, this, [this] {
        model_->setHoopChoice(hoop_->currentData().toInt());
        prepareIfChanged();
    });
    // If the panel returns no folder, the model keeps its present one. Unlike the pickers, this
    // handler does not ask for a new preparation.
    connect(chooseFolder_, &QPushButton::clicked, this, [this] {
        if (!services_.dialogs)
            return;
        FolderPanelRequest panel;
        panel.title = "Choose Output Folder";
        panel.directory = model_->directory();
        panel.message = "Converted copies will be written here. Existing files will not be replaced.";
        if (auto folder = services_.dialogs->chooseFolder(panel))
            model_->setDirectory(*folder);
    });
    connect(acknowledge_, &QCheckBox::toggled, this, [this](bool on) { model_->setAcknowledged(on); });
    connect(cancel_, &QPushButton::clicked, this, &BatchConversionSheet::reject);
    connect(export_, &QPushButton::clicked, model_, &BatchConversionModel::exportReviewed);
    connect(model_, &BatchConversionModel::changed, this, &BatchConversionSheet::refresh);
    connect(model_, &BatchConversionModel::announced, this, [this](const QString& text) { announce(this, text); });
    refresh();
}

BatchConversionSheet::~BatchConversionSheet() = default;

// The first preparation waits until the sheet is shown. Later show events start another only if
// the preparation ID has changed in between.
void BatchConversionSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    prepareIfChanged();
}

// Compares the model's preparation ID with the one used last, so that repeated calls with
// unchanged settings cost nothing.
void BatchConversionSheet::prepareIfChanged()
{
    if (!model_ || preparedID_ == model_->preparationID())
        return;
    // Stored before the call, so that a nested call during prepareAll() with the same ID returns
    // early.
    preparedID_ = model_->preparationID();
    model_->prepareAll();
}

// Escape and the window's close button arrive here too, because QDialog routes them through this
// virtual method. While the model is busy the request is dropped and the sheet stays open, in line
// with the disabled Cancel button.
void BatchConversionSheet::reject()
{
    if (model_ && model_->busy())
        return; // not while converting or writing
    if (model_)
        model_->cancel();
    QDialog::reject();
}

// Copies the whole model state into the widgets each time instead of tracking what changed, so it
// can run after any change signal.
void BatchConversionSheet::refresh()
{
    if (!model_)
        return;
    const auto& model = *model_;
    // The choices stay locked after completion as well, so the controls go on showing the settings
    // behind the listed results.
    const bool locked = model.busy() || model.completed();
    for (auto* widget : std::initializer_list<QWidget*>{format_, pesVersion_, hoop_, chooseFolder_})
        widget->setEnabled(!locked);
    // findData() gives -1 for an unknown value, which leaves the picker without a selection. The
    // same holds for the version and hoop below.
    format_->setCurrentIndex(format_->findData(QString::fromStdString(model.formatID())));
    pesLabel_->setVisible(model.formatID() == "pes");
    pesVersion_->setVisible(model.formatID() == "pes");
    pesVersion_->setCurrentIndex(pesVersion_->findData(model.pesVersion()));
    hoop_->setCurrentIndex(hoop_->findData(model.hoopChoice()));
    folder_->setText(model.directory() ? QString::fromStdString(abbreviatedPath(*model.directory()))
                                       : QString("No output folder selected"));
    progress_->setVisible(model.busy());
    // QProgressBar treats a range of 0 to 0 as an endless busy animation, so an empty source list
    // still gets a maximum of 1.
    const auto total = std::max<std::int64_t>(1, static_cast<std::int64_t>(model.sources().size()));
    progress_->setRange(0, static_cast<int>(total));
    progress_->setValue(static_cast<int>(model.progress()));
    // "3 of 5": the bar's text, and its description for assistive technology (the toolkit reads
    // a progress bar's value as the bare number).
    const QString handled = QString::number(model.progress()) + " of " + QString::number(model.sources().size());
    progress_->setFormat(handled);
    progress_->setAccessibleDescription(handled);
    // Rows not marked as written count as not written, whatever the cause: five rows with three
    // written give "3 written · 2 not written".
    std::int64_t written = 0;
    for (const auto& row : model.rows())
        written += row.written ? 1 : 0;
    completed_->setVisible(model.completed());
    completed_->setText(QString::number(written) + " written · " +
                        QString::number(static_cast<std::int64_t>(model.rows().size()) - written) + " not written");
    acknowledge_->setVisible(!model.completed() && !model.busy() && model.needsAcknowledgement());
    {
        // toggled also fires for setChecked(), so without the blocker this update would be sent
        // back to the model as if the user had clicked.
        const QSignalBlocker block(acknowledge_);
        acknowledge_->setChecked(model.acknowledged());
    }
    cancel_->setText(model.completed() ? "Done" : "Cancel");
    cancel_->setEnabled(!model.busy());
    export_->setVisible(!model.completed());
    export_->setEnabled(model.canExport());
    refreshRows();
}

// Expects a live model, which refresh() has already tested for.
void BatchConversionSheet::refreshRows()
{
    // Rows only grow while a batch prepares; anything else (a reset, a write) rebuilds them.
    const auto& rows = model_->rows();
    // Appending is allowed only while progress equals the row count. With two rows shown, three in
    // the model and progress 3, only the third is added; if progress differs from the row count,
    // or the batch is completed, existing rows may have new contents and the list is rebuilt.
    const bool growing = model_->busy() && !model_->completed() && rows.size() >= shownRows_ && model_->progress() ==
                                                                                                  static_cast<std::int64_t>(rows.size());
    std::size_t from = shownRows_;
    if (!growing) {
        clearLayout(rows_);
        rows_->addStretch(1);
        from = 0;
    }
    for (std::size_t i = from; i < rows.size(); ++i) {
        const auto& row = rows[i];
        auto* entry = new QWidget(rowsContent_);
        entry->setAccessibleName(QString::fromStdString(row.name + ", converts to " + row.outputName));
        auto* column = new QVBoxLayout(entry);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(5);
        auto* title = new QLabel(QString::fromStdString(row.name + " → " + row.outputName), entry);
        QFont headline = title->font();
        headline.setBold(true);
        title->setFont(headline);
        column->addWidget(title);
        for (const auto& line : BatchConversionModel::rowLines(row))
            column->addWidget(reportLineWidget(line, entry));
        auto* divider = new QFrame(entry);
        divider->setFrameShape(QFrame::HLine);
        column->addWidget(divider);
        // count() - 1 is the position of the stretch: with two entries plus the stretch, count()
        // is 3, the new entry goes to index 2 and the stretch moves to 3.
        rows_->insertWidget(rows_->count() - 1, entry);
        entry->show(); // counted by the layout at once, not after the queued show
    }
    shownRows_ = rows.size();
    // Measured last, because the needed height depends on the entries now in the layout.
    fitScrollContent(scroll_);
}

} // namespace qm

#include "moc_BatchConversionSheet.cpp"
