/*
 * Shows the dialog for exporting one design as a machine file and adds its route to a SheetRouter.
 * The sheet creates its own MachineExportSheetModel; controls call that model, and its changed
 * signal leads to refresh(), which rewrites the controls, rebuilds the report through
 * refreshReport() and opens the transfer sheet when the model asks for it. The model is started on
 * the first show event and told to stop preparing when the dialog finishes.
 */
#include "App/Export/Views/MachineExportSheet.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "App/Editor/DesignEditorModel.h"
#include "App/Export/MachineExportSheetModel.h"
#include "App/Export/Views/ExportSheetWidgets.h"
#include "App/Export/Views/MachineTransferSheet.h"
#include "App/Kit/Views/SheetRouter.h"
#include "App/Sessions/EditorScreenModel.h"

namespace qm {

// The model receives `services` before the member moves from it, which relies on model_ being
// declared ahead of services_, as members are initialised in declaration order. refresh() comes
// last, once the widgets it writes to exist.
MachineExportSheet::MachineExportSheet(DesignEditorModel& editor, ExportServices services, QWidget* parent)
    : QDialog(parent), model_(new MachineExportSheetModel(editor, services, this)), services_(std::move(services))
{
    auto* column = setUpSheet(this, "machineExportSheet", "Export Machine File", "export", 16);
    setFixedWidth(540);
    fileName_ = captionLabel({}, this, false);
    column->addWidget(fileName_);
    profileNote_ = captionLabel({}, this);
    column->addWidget(profileNote_);

    auto* form = new QFormLayout;
    format_ = new QComboBox(this);
    format_->setObjectName("exportFormat");
    format_->setAccessibleName("Format");
    // Each entry pairs the format ID, kept as item data for the model, with the label the user
    // sees.
    for (const auto& [id, label] : model_->formatEntries())
        format_->addItem(QString::fromStdString(label), QString::fromStdString(id));
    form->addRow("Format", format_);
    pesVersion_ = pesVersionPicker(this);
    pesLabel_ = new QLabel("PES version", this);
    form->addRow(pesLabel_, pesVersion_);
    bernina_ = new QCheckBox("Bernina USB set", this);
    bernina_->setToolTip("Also write a .INF thread list and .BMP icon beside the EXP, as Bernina machines expect.");
    form->addRow(bernina_);
    hoop_ = new QComboBox(this);
    hoop_->setAccessibleName("Check hoop");
    // The choice number is stored with each label, so the order of the entries can change without
    // affecting what setHoopChoice() receives.
    for (const auto& [choice, label] : model_->hoopEntries())
        hoop_->addItem(QString::fromStdString(label), choice);
    form->addRow("Check hoop", hoop_);
    column->addLayout(form);

    auto* divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    column->addWidget(divider);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName("exportReport");
    scroll->setWidgetResizable(true);
    scroll->setMinimumHeight(170);
    scroll->setMaximumHeight(300);
    scroll->setFrameShape(QFrame::NoFrame);
    reportContent_ = new QWidget(scroll);
    reportLayout_ = new QVBoxLayout(reportContent_);
    reportLayout_->setSpacing(12);
    reportLayout_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(reportContent_);
    keepScrollContentFitted(scroll);
    reportScroll_ = scroll;
    column->addWidget(scroll);

    // The review check box stays below the scrolled report, beside the actions it unlocks, so
    // that it is in view however long the report grows.
    reviewed_ = new QCheckBox(this);
    reviewed_->setObjectName("exportReviewed");
    reviewed_->setVisible(false);
    column->addWidget(reviewed_);

    status_ = captionLabel({}, this);
    status_->setObjectName("exportStatus");
    column->addWidget(status_);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancel", this);
    cancel->setAutoDefault(false);
    send_ = new QPushButton("Send to Machine…", this);
    send_->setAutoDefault(false);
    export_ = new QPushButton("Export…", this);
    export_->setDefault(true);
    buttons->addWidget(cancel);
    buttons->addWidget(send_);
    buttons->addWidget(export_);
    column->addLayout(buttons);

    // The pickers use activated, which reports only choices made by the user. When refresh() sets
    // their index, nothing is sent back to the model.
    connect(format_, &QComboBox::activated, this,
            [this] { model_->setFormatID(format_->currentData().toString().toStdString()); });
    connect(pesVersion_, &QComboBox::activated, this, [this] { model_->setPESVersion(pesVersion_->currentData().toInt()); });
    connect(bernina_, &QCheckBox::toggled, this, [this](bool on) { model_->setBerninaUSBSet(on); });
    // The model is told on the next pass of the event loop, so any refresh this sets off begins
    // after the check box has finished its own signal. The queued call belongs to model_ and is
    // discarded if that is destroyed first. The value is captured at the time of the click.
    connect(reviewed_, &QCheckBox::toggled, model_, [this](bool on) {
        QMetaObject::invokeMethod(model_, [this, on] { model_->setAcknowledged(on); }, Qt::QueuedConnection);
    });
    connect(hoop_, &QComboBox::activated, this, [this] { model_->setHoopChoice(hoop_->currentData().toInt()); });
    // The button does not close the sheet itself. It only informs the model, and closing happens
    // when the model emits closeRequested, connected below.
    connect(cancel, &QPushButton::clicked, this, [this] { model_->cancel(); });
    connect(send_, &QPushButton::clicked, this, [this] { model_->sendToMachine(); });
    connect(export_, &QPushButton::clicked, this, [this] { model_->saveExport(); });
    connect(model_, &MachineExportSheetModel::changed, this, &MachineExportSheet::refresh);
    connect(model_, &MachineExportSheetModel::announced, this, [this](const QString& text) { announce(this, text); });
    connect(model_, &MachineExportSheetModel::closeRequested, this, &QDialog::reject);
    // finished is emitted however the dialog ends, so preparation is also stopped after Escape,
    // which does not pass through the Cancel button.
    connect(this, &QDialog::finished, model_, &MachineExportSheetModel::stopPreparation);
    refresh();
}

MachineExportSheet::~MachineExportSheet() = default;

// A dialog can receive several show events, for instance when it is hidden and shown again;
// started_ makes sure the model is started only for the first.
void MachineExportSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!started_) {
        started_ = true;
        model_->start();
    }
}

// Writes the complete model state on each call, so it does not matter which setting changed.
// Optional texts such as the profile note hide their label when absent, so no empty line is left
// in the column.
void MachineExportSheet::refresh()
{
    const auto& model = *model_;
    fileName_->setText(QString::fromStdString(model.fileName()));
    const auto note = model.profileNote();
    profileNote_->setVisible(note.has_value());
    profileNote_->setText(QString::fromStdString(note.value_or("")));
    // An ID that is not in the list makes findData() return -1, which clears the selection.
    format_->setCurrentIndex(format_->findData(QString::fromStdString(model.formatID())));
    pesLabel_->setVisible(model.showsPESVersion());
    pesVersion_->setVisible(model.showsPESVersion());
    pesVersion_->setCurrentIndex(pesVersion_->findData(model.pesVersion()));
    bernina_->setVisible(model.showsBerninaToggle());
    {
        // setChecked() emits toggled when the state changes; blocked here, the update does not
        // return to setBerninaUSBSet() as though the user had clicked.
        const QSignalBlocker block(bernina_);
        bernina_->setChecked(model.berninaUSBSet());
    }
    hoop_->setCurrentIndex(hoop_->findData(model.hoopChoice()));
    const auto status = model.statusLine();
    status_->setVisible(status.has_value());
    status_->setText(QString::fromStdString(status.value_or("")));
    send_->setEnabled(model.canExport());
    export_->setEnabled(model.canExport());
    refreshReport();
    // This runs after every change, so transfer_ is tested to keep later signals from opening a
    // second sheet over the one already up.
    if (model.showTransfer() && !transfer_)
        presentTransfer();
}

// Rebuilds the report from the model's lines. An acknowledgement line does not become a widget in
// the scroll area but supplies the text and visibility of the check box below it: a title, a
// warning and an acknowledgement give two widgets and a visible check box.
void MachineExportSheet::refreshReport()
{
    clearLayout(reportLayout_);
    bool asksReview = false;
    for (const auto& line : model_->reportLines()) {
        if (line.kind == ReportLine::Kind::acknowledgement) {
            asksReview = true;
            reviewed_->setText(QString::fromStdString(line.text));
            // Guards against the same echo as for the Bernina box: restoring the stored state must
            // not count as a new review.
            const QSignalBlocker block(reviewed_);
            reviewed_->setChecked(model_->acknowledged());
        } else {
            auto* widget =
                reportLineWidget(line, reportContent_, [this](const QualityFix& fix) { model_->applyFix(fix); });
            reportLayout_->addWidget(widget);
            widget->show(); // counted by the layout at once, not after the queued show
        }
    }
    // clearLayout() removed the previous stretch along with the lines, so it is added again to
    // keep a short report at the top.
    reportLayout_->addStretch(1);
    reviewed_->setVisible(asksReview);
    fitScrollContent(reportScroll_);
}

// Opens nothing unless there is a finished export to hand over and a settings object, since both
// are dereferenced below.
void MachineExportSheet::presentTransfer()
{
    if (!model_->transferExport() || !services_.settings)
        return;
    const auto& editor = model_->editor();
    auto services = services_;
    // The inputs are gathered by value from the model and editor. The usage callback is optional,
    // so the lambda keeps its own copy and tests it before the call.
    MachineTransferSheetModel::Inputs inputs{*model_->transferExport(), model_->fileName(),
                                             editor.design().metadata.machineProfileID,
                                             [record = services_.recordUsage] {
                                                 if (record)
                                                     record("sentToMachine");
                                             }};
    auto* sheet = new MachineTransferSheet(std::move(inputs), MachineDestinationPreferences(*services_.settings),
                                           services, this);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    transfer_ = sheet;
    // Takes back the request once the transfer sheet closes, so that a later refresh does not ask
    // for it again.
    connect(sheet, &QDialog::finished, model_, [this] { model_->setShowTransfer(false); });
    // open() shows the sheet window-modally and returns at once, so the refresh() that led here
    // completes while the sheet is still up.
    sheet->open();
}

// Ties the sheet to the editor's exportMachineFile flag: the route counts as showing while the
// flag is set, and its last callback clears the flag.
void addMachineExportRoute(SheetRouter& router, DesignEditorModel& editor, ExportServices services)
{
    // The router keeps these callbacks and may call them after the editor model is destroyed. The
    // weak pointer turns to null then, so the sheet reads as not showing, clearing does nothing
    // and the factory returns no dialog.
    QPointer<DesignEditorModel> model = &editor;
    router.add(
        SheetRoute{"machineExportSheet",
                   [model] { return model && EditorScreenModel::of(*model).isShowing(EditorSheet::exportMachineFile); },
                   {},
                   [model] {
                       if (model)
                           EditorScreenModel::of(*model).setShowing(EditorSheet::exportMachineFile, false);
                   }},
        [model, services](QWidget* parent) -> QDialog* {
            if (!model)
                return nullptr;
            // A new sheet, with its own model and copy of the services, is made on each call, so
            // no state carries over from an earlier one.
            return new MachineExportSheet(*model, services, parent);
        });
}

} // namespace qm

#include "moc_MachineExportSheet.cpp"
