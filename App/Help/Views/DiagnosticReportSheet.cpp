/*
 * Builds the review sheet once in the constructor and from then on treats the model as the source
 * of truth. User input goes into the model, the model's changed signal leads to refresh, and
 * refresh writes the model's state back into the controls. The flag refreshing_ breaks the loop
 * this would otherwise form, because writing to a control emits the same signals as typing or
 * ticking. The result line of an export is the one displayed state kept in the sheet instead of
 * the model, so it has its own setter that also refreshes. Import and send work is cancelled when
 * the sheet is closed or destroyed.
 */
#include "App/Help/Views/DiagnosticReportSheet.h"

#include <QCheckBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTextDocument>
#include <QVBoxLayout>

#include "App/Help/LearningCommands.h"

namespace qm {
namespace {

QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

QLabel* wrapped(const std::string& text, double scale, QWidget* parent, bool secondary = false)
{
    auto* label = new QLabel(qs(text), parent);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * scale);
    label->setFont(font);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

// The delivery provider in front of the diagnostics service, a setting of the build.
constexpr const char* deliveryProvider = "Cloudflare";

} // namespace

// The provider and the address are joined in from deliveryProvider and feedbackAddress, so a
// change to either reaches the notice without editing the sentence.
std::string diagnosticConsentNotice()
{
    return std::string("The report is sent to Quillmarsh through ") + deliveryProvider +
           ", the content-delivery provider in front of our diagnostics service. Reports expire after 30 days. The "
           "service sees your IP for delivery and abuse protection; it is not stored with the report. To request "
           "deletion, e-mail " +
           feedbackAddress + " with the report ID. Sending is optional, once per report.";
}

std::string diagnosticNotEnabledNotice()
{
    return std::string("Online submission is not enabled in this build. You can export the reviewed summary and "
                       "choose whether to share it with ") +
           feedbackAddress + ".";
}

// The parameter is moved into services_ first, so the body has to read services_ and not the
// emptied parameter.
DiagnosticReportSheet::DiagnosticReportSheet(DiagnosticSheetServices services, QWidget* parent)
    : QDialog(parent), services_(std::move(services))
{
    // The model has to exist before the widgets, because the layout below asks it whether
    // submission is enabled. A null executor is replaced by poolExecutor(), so a caller may leave
    // that field unset.
    model_ = std::make_unique<DiagnosticReportModel>(
        DiagnosticReportModel::manualReport(services_.appVersion, services_.build), services_.submissionEnabled,
        services_.submission, services_.executor ? services_.executor : poolExecutor());

    setObjectName("diagnosticReportSheet");
    setWindowTitle("Review a Diagnostic Report");
    setAccessibleName("Review a Diagnostic Report");
    setWindowModality(Qt::WindowModal);
    setFixedWidth(640);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(12);
    auto* title = new QLabel("Review a Diagnostic Report", this);
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.45);
    title->setFont(titleFont);
    column->addWidget(title);
    column->addWidget(wrapped("Describe a problem, or choose one of Quillmarsh's crash reports (the program keeps them "
                              "in its Crashes folder). Only the summary below is exported or sent; the original log "
                              "stays on your computer.",
                              0.95, this, true));

    auto* sources = new QHBoxLayout;
    choose_ = new QPushButton("Choose Crash Report…", this);
    choose_->setObjectName("chooseCrashReport");
    startManual_ = new QPushButton("Start Without a Crash File", this);
    startManual_->setObjectName("startWithoutCrashFile");
    sources->addWidget(choose_);
    sources->addWidget(startManual_);
    sources->addStretch(1);
    column->addLayout(sources);

    auto* headline = new QLabel("What happened? (optional, 2,000 characters maximum)", this);
    QFont bold = headline->font();
    bold.setBold(true);
    headline->setFont(bold);
    column->addWidget(headline);
    notes_ = new QPlainTextEdit(this);
    notes_->setObjectName("problemDescription");
    notes_->setAccessibleName("Problem description");
    notes_->setFixedHeight(75);
    notes_->setTabChangesFocus(true);
    column->addWidget(notes_);
    column->addWidget(wrapped("Check your description for personal details. The summary leaves out file paths, "
                              "account and hardware identifiers, artwork, raw logs and crash symbol text.",
                              0.85, this, true));

    preview_ = new QPlainTextEdit(this);
    preview_->setObjectName("reportPreview");
    preview_->setAccessibleName("Exact diagnostic report contents");
    preview_->setReadOnly(true);
    preview_->setTabChangesFocus(true);
    preview_->setFixedHeight(190 + 16);
    preview_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Without wrapping, a line on screen is a line of the report; long ones scroll sideways.
    preview_->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    mono.setPointSizeF(mono.pointSizeF() * 0.85);
    preview_->setFont(mono);
    preview_->document()->setDocumentMargin(8);
    QPalette previewPalette = preview_->palette();
    QColor fill = previewPalette.color(QPalette::Mid);
    fill.setAlphaF(0.4);
    previewPalette.setColor(QPalette::Base, fill);
    preview_->setPalette(previewPalette);
    column->addWidget(preview_);

    // consent_ and send_ are created only when submission is enabled and otherwise stay null,
    // which is why the connections below and refresh test them before use.
    if (model_->submissionEnabled()) {
        consent_ = new QCheckBox("I reviewed this report and agree to send it", this);
        consent_->setObjectName("consent");
        column->addWidget(consent_);
        column->addWidget(wrapped(diagnosticConsentNotice(), 0.85, this, true));
    } else {
        auto* notice = wrapped(diagnosticNotEnabledNotice(), 0.95, this, true);
        notice->setObjectName("notEnabledNotice");
        column->addWidget(notice);
    }

    auto* progressRow = new QHBoxLayout;
    progress_ = new QProgressBar(this);
    // An equal minimum and maximum of 0 puts the bar into Qt's busy mode, which shows movement
    // without a percentage.
    progress_->setRange(0, 0);
    progress_->setMaximumWidth(120);
    progressLabel_ = new QLabel("Preparing or sending report…", this);
    progressRow->addWidget(progress_);
    progressRow->addWidget(progressLabel_);
    progressRow->addStretch(1);
    column->addLayout(progressRow);
    failure_ = wrapped("", 1.0, this);
    failure_->setObjectName("failure");
    QPalette red = failure_->palette();
    red.setColor(QPalette::WindowText, QColor(0xd0, 0x30, 0x30));
    failure_->setPalette(red);
    column->addWidget(failure_);
    receipt_ = wrapped("", 1.0, this);
    receipt_->setObjectName("receipt");
    // Lets the user select and copy the report ID, which the consent notice asks for in a deletion
    // request.
    receipt_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(receipt_);
    exportLine_ = wrapped("", 0.85, this);
    exportLine_->setObjectName("exportResult");
    column->addWidget(exportLine_);

    auto* buttons = new QHBoxLayout;
    export_ = new QPushButton("Export Summary…", this);
    export_->setObjectName("exportSummary");
    buttons->addWidget(export_);
    buttons->addStretch(1);
    auto* close = new QPushButton("Close", this);
    close->setObjectName("close");
    buttons->addWidget(close);
    if (model_->submissionEnabled()) {
        send_ = new QPushButton("Send Reviewed Report", this);
        send_->setObjectName("sendReport");
        buttons->addWidget(send_);
    }
    column->addLayout(buttons);
    // Buttons in a QDialog are auto-default, so Return could trigger one by accident. The search
    // covers the children that exist at this moment, so a button added after this loop would keep
    // the default behaviour.
    for (auto* button : findChildren<QPushButton*>())
        button->setAutoDefault(false);

    connect(choose_, &QPushButton::clicked, this, &DiagnosticReportSheet::chooseCrashReport);
    // A new report makes the line about an earlier export out of date, so it is cleared here, as
    // it is when the notes are edited or a crash file is chosen.
    connect(startManual_, &QPushButton::clicked, this, [this] {
        model_->startWithoutCrashFile();
        setExportResult(std::nullopt);
    });
    // setPlainText in refresh also emits textChanged. Without the guard, that would send the
    // model's own text back to it and wipe the export line although the user typed nothing.
    connect(notes_, &QPlainTextEdit::textChanged, this, [this] {
        if (refreshing_)
            return;
        model_->updateNotes(notes_->toPlainText().toStdString());
        setExportResult(std::nullopt);
    });
    if (consent_)
        connect(consent_, &QCheckBox::toggled, this, [this](bool on) {
            if (!refreshing_)
                model_->setConsent(on);
        });
    connect(export_, &QPushButton::clicked, this, &DiagnosticReportSheet::exportSummary);
    // reject ends in done, so the Close button takes the same cancelling path as Escape.
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    if (send_)
        connect(send_, &QPushButton::clicked, this, [this] { model_->submit(); });
    // The first refresh is called by hand, since the controls have not yet received the model's
    // state and the result labels must be hidden while they are empty.
    connect(model_.get(), &DiagnosticReportModel::changed, this, &DiagnosticReportSheet::refresh);
    refresh();
}

// Covers a sheet that is destroyed without passing through done. Members are destroyed after this
// body, so the model is still there to be told to cancel.
DiagnosticReportSheet::~DiagnosticReportSheet()
{
    if (model_)
        model_->cancelWork();
}

void DiagnosticReportSheet::done(int result)
{
    // However the sheet goes away, a running import or send stops with it.
    model_->cancelWork();
    // The base call comes after the cancel because it hides the sheet and emits finished, and code
    // reacting to that signal should find the cancel already requested.
    QDialog::done(result);
}

// Setting the same text again changes nothing and skips the redraw. The model knows nothing of
// this text and emits no signal for it, so refresh is called directly.
void DiagnosticReportSheet::setExportResult(std::optional<std::string> text)
{
    if (exportResult_ == text)
        return;
    exportResult_ = std::move(text);
    refresh();
}

// Rewrites the state of the controls from the model, so it can run after a change of any kind
// without knowing what changed. refreshing_ must stay set until the last control is written.
void DiagnosticReportSheet::refresh()
{
    refreshing_ = true;
    const auto& model = *model_;
    const bool busy = model.isBusy();
    choose_->setEnabled(!busy);
    startManual_->setEnabled(!busy);
    const auto notes = qs(model.report().notes);
    // setPlainText moves the cursor to the start and clears the undo history, so it runs only when
    // the texts differ. While the model holds exactly what was typed, the field is left alone; if
    // the model holds something else, the field takes over the model's text.
    if (notes_->toPlainText() != notes)
        notes_->setPlainText(notes);
    notes_->setEnabled(!busy);
    const auto preview = qs(model.previewText());
    // The same comparison keeps the scroll position and selection of the preview when the report
    // has not changed.
    if (preview_->toPlainText() != preview)
        preview_->setPlainText(preview);
    if (consent_) {
        // setChecked emits toggled when the state changes; refreshing_ stops that from coming back
        // to the model as a decision by the user.
        consent_->setChecked(model.consent());
        consent_->setEnabled(!busy);
    }
    progress_->setVisible(busy);
    progressLabel_->setVisible(busy);
    failure_->setVisible(model.failure().has_value());
    failure_->setText(qs(model.failure().value_or("")));
    receipt_->setVisible(model.receipt().has_value());
    receipt_->setText(model.receipt() ? qs("Received. Report ID: " + model.receipt()->string()) : QString());
    exportLine_->setVisible(exportResult_.has_value());
    exportLine_->setText(qs(exportResult_.value_or("")));
    // Export is blocked here while work is running, whereas the condition for sending is left
    // entirely to canSend.
    export_->setEnabled(!busy && model.canExport());
    if (send_)
        send_->setEnabled(model.canSend());
    refreshing_ = false;
}

// Does nothing without a dialog service or while the model is busy. A cancelled file dialog
// returns no files and leaves the current report and the export line as they were.
void DiagnosticReportSheet::chooseCrashReport()
{
    if (!services_.dialogs || model_->isBusy())
        return;
    const auto files = services_.dialogs->openFiles({.title = "Choose a Quillmarsh Crash Report",
                                                     .filters = {{"Crash reports", {"ips"}}},
                                                     .multiple = false,
                                                     .directory = services_.crashFolder});
    if (files.empty())
        return;
    setExportResult(std::nullopt);
    // Earlier work is cancelled before the new import begins, so the order of these two calls
    // matters. The chooser allows a single file, so the first entry is the whole choice.
    model_->cancelWork();
    model_->importCrash(files.front());
}

// Repeats the conditions of the Export button because it is public and can be called without a
// click. Leaving the save dialog without a destination keeps the previous export line.
void DiagnosticReportSheet::exportSummary()
{
    if (!services_.dialogs || !model_->canExport() || model_->isBusy())
        return;
    const auto destination = services_.dialogs->saveFile(
        {.suggestedName = model_->proposedExportName(), .filters = {{"JSON", {"json"}}}});
    if (!destination)
        return;
    // Whatever text the model returns for the export becomes the line under the report.
    setExportResult(model_->exportSummary(*destination));
}

} // namespace qm

#include "moc_DiagnosticReportSheet.cpp"
