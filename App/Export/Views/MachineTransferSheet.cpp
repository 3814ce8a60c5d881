/*
 * Lays out the transfer sheet once and then redraws it from the model. Input in the widgets goes
 * to MachineTransferSheetModel, the model emits changed(), and refresh() copies its state back
 * into the widgets, so the sheet keeps no transfer state of its own. The model's busy() flag
 * governs both what is enabled and whether the sheet may close. The constructor must make the
 * connections before it restores the remembered destination, and ends with a refresh() so the
 * first view matches the model.
 */
#include "App/Export/Views/MachineTransferSheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "App/Export/MachineVolumes.h"
#include "App/Export/Views/ExportSheetWidgets.h"

namespace qm {

MachineTransferSheet::MachineTransferSheet(MachineTransferSheetModel::Inputs inputs,
                                           MachineDestinationPreferences destinations, ExportServices services,
                                           QWidget* parent)
    : QDialog(parent), model_(new MachineTransferSheetModel(std::move(inputs), std::move(destinations),
                                                            std::move(services), this))
{
    auto* column = setUpSheet(this, "machineTransferSheet", "Send to Machine", "transfer", 14);
    setFixedWidth(570);
    column->addWidget(captionLabel(
        "Copy the reviewed machine file to a mounted USB drive, SD card, network share, or chosen folder.", this, false));

    volumes_ = new QToolButton(this);
    volumes_->setText("Detected volumes");
    volumes_->setPopupMode(QToolButton::InstantPopup);
    // The menu starts empty and stays attached to the button; refresh() clears and refills it.
    // With InstantPopup a press opens the menu at once, so the button needs no click handler.
    volumes_->setMenu(new QMenu(volumes_));
    noVolumes_ = new QLabel(MachineTransferSheetModel::noVolumes, this);
    noVolumes_->setWordWrap(true);
    column->addWidget(volumes_);
    column->addWidget(noVolumes_);

    auto* destinationRow = new QHBoxLayout;
    root_ = new QLabel(this);
    root_->setObjectName("transferRoot");
    root_->setWordWrap(true);
    root_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    choose_ = new QPushButton("Choose…", this);
    refresh_ = new QPushButton("Refresh", this);
    forget_ = new QPushButton("Forget", this);
    // Push buttons in a dialog are auto-default unless told otherwise, and would take over the
    // Return key when focused. Turning that off here and on done_ leaves Return to write_.
    for (auto* button : {choose_, refresh_, forget_})
        button->setAutoDefault(false);
    destinationRow->addWidget(root_, 1);
    destinationRow->addWidget(choose_);
    destinationRow->addWidget(refresh_);
    destinationRow->addWidget(forget_);
    column->addLayout(destinationRow);

    profile_ = new QLabel(this);
    QFont headline = profile_->font();
    headline.setBold(true);
    profile_->setFont(headline);
    column->addWidget(profile_);
    column->addWidget(captionLabel("The chosen location and folder are remembered only for this profile. Select the "
                                   "machine volume itself when using a relative folder.",
                                   this));
    folder_ = new QLineEdit(this);
    folder_->setObjectName("transferFolder");
    folder_->setPlaceholderText("Relative machine folder (blank = selected folder root)");
    column->addWidget(folder_);
    column->addWidget(captionLabel("For a machine that reads files from the volume root, select the volume itself and "
                                   "leave this blank. Otherwise enter the folder path specified by your machine manual.",
                                   this));
    filename_ = new QLineEdit(this);
    filename_->setObjectName("transferFilename");
    filename_->setPlaceholderText("Filename");
    column->addWidget(filename_);
    destination_ = captionLabel({}, this);
    destination_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(destination_);
    summary_ = new QLabel(this);
    summary_->setWordWrap(true);
    column->addWidget(summary_);
    progress_ = new QProgressBar(this);
    // A range of 0 to 0 turns the bar into a moving busy indicator, so no progress value has to be
    // supplied while writing.
    progress_->setRange(0, 0);
    progress_->setFormat("Writing and verifying…");
    progress_->setAccessibleName("Writing and verifying…");
    column->addWidget(progress_);
    // Only the text label is kept. refresh() reaches the whole line through the label's parent, so
    // the label must stay a direct child of the line widget for icon and text to appear and vanish
    // together.
    failure_ = reportLineWidget({ReportLine::Kind::failure, "", {}, ReportLine::Tone::error, "", {}}, this)
                   ->findChild<QLabel*>();
    failure_->parentWidget()->setObjectName("transferFailure");
    column->addWidget(failure_->parentWidget());
    failureNote_ = captionLabel({}, this);
    column->addWidget(failureNote_);
    // The success line: the check mark and the sentence in green, selectable.
    auto* successLine =
        reportLineWidget({ReportLine::Kind::counts, "", "checkmark.circle", ReportLine::Tone::success, "", {}}, this);
    successLine->setObjectName("transferSuccess");
    // The sentence is taken to be the last label in the line, after the check mark. back() needs a
    // non-empty list, so the line widget must create at least one label.
    success_ = successLine->findChildren<QLabel*>().back();
    success_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    column->addWidget(successLine);
    column->addWidget(captionLabel("Eject a drive in the file manager before unplugging it, or disconnect a network "
                                   "share when you're done. Verification checks file contents; machine compatibility "
                                   "still depends on format, hoop and machine settings.",
                                   this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    done_ = new QPushButton("Done", this);
    done_->setAutoDefault(false);
    write_ = new QPushButton("Write and Verify", this);
    write_->setDefault(true);
    buttons->addWidget(done_);
    buttons->addWidget(write_);
    column->addLayout(buttons);

    monitor_ = new MachineVolumeMonitor(this);
    // A change reported by the monitor and a press on Refresh run the same model slot, so both
    // lead to the same list.
    connect(monitor_, &MachineVolumeMonitor::changed, model_, &MachineTransferSheetModel::refreshVolumes);
    connect(choose_, &QPushButton::clicked, this, [this] { model_->chooseDestination(model_->root()); });
    connect(refresh_, &QPushButton::clicked, model_, &MachineTransferSheetModel::refreshVolumes);
    connect(forget_, &QPushButton::clicked, model_, &MachineTransferSheetModel::forgetDestination);
    // textEdited fires for the user's typing only, not for setText(). Using textChanged here would
    // send the text that refresh() writes straight back to the model.
    connect(folder_, &QLineEdit::textEdited, this, [this](const QString& text) { model_->setFolder(text.toStdString()); });
    connect(filename_, &QLineEdit::textEdited, this,
            [this](const QString& text) { model_->setFilename(text.toStdString()); });
    connect(done_, &QPushButton::clicked, this, &QDialog::accept);
    connect(write_, &QPushButton::clicked, model_, &MachineTransferSheetModel::checkDestination);
    connect(model_, &MachineTransferSheetModel::changed, this, &MachineTransferSheet::refresh);
    connect(model_, &MachineTransferSheetModel::announced, this, [this](const QString& text) { announce(this, text); });
    // Restoring comes after the connections so that a changed() it emits reaches the sheet. The
    // refresh() after it fills the widgets even when nothing was emitted.
    model_->restoreDestination();
    refresh();
}

// Nothing is deleted by hand: the model, the monitor and the widgets are children of this dialog,
// and Qt destroys them with it.
MachineTransferSheet::~MachineTransferSheet() = default;

// accept() and reject() both end here, so this one check covers every usual way to close the
// sheet. Returning without calling the base class leaves the dialog open.
void MachineTransferSheet::done(int result)
{
    // Escape, the window's close button and Done alike wait for the write: its outcome is
    // always shown, and what follows a verified write always runs.
    if (model_->busy())
        return;
    QDialog::done(result);
}

void MachineTransferSheet::refresh()
{
    const auto& model = *model_;
    // The order below matters: the loop first enables or disables every direct child alike, and
    // only then are forget_ and write_ narrowed by canForget() and canWrite(). Set before the
    // loop, their state would be overwritten.
    const bool busy = model.busy();
    // While it writes, the whole sheet is disabled but for the progress line.
    for (auto* widget : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (widget != progress_)
            widget->setEnabled(!busy);
    auto* menu = volumes_->menu();
    // Clearing also deletes the actions the menu owns, so repeated refreshes do not pile up old
    // entries.
    menu->clear();
    for (const auto& volume : model.volumes()) {
        // Copied so that the action holds its own url; the list behind the loop variable may have
        // been replaced by the time the entry is chosen.
        const auto url = volume.url;
        menu->addAction(QString::fromStdString(volume.title()), model_, [this, url] { model_->chooseDestination(url); });
    }
    volumes_->setVisible(!model.volumes().empty());
    noVolumes_->setVisible(model.volumes().empty());
    root_->setText(QString::fromStdString(model.rootText()));
    forget_->setEnabled(!busy && model.canForget());
    profile_->setText(QString::fromStdString(model.profileLine()));
    // Written only when it differs, because setText() moves the cursor to the end. While someone
    // types in the middle of the text, the model already holds the same string and the cursor
    // stays put. The filename field follows the same rule.
    if (folder_->text().toStdString() != model.folder())
        folder_->setText(QString::fromStdString(model.folder()));
    if (filename_->text().toStdString() != model.filename())
        filename_->setText(QString::fromStdString(model.filename()));
    // Without a value the line is hidden and its text emptied, so no earlier destination lingers
    // in the label. The failure, note and success lines below work the same way.
    const auto destination = model.destinationLine();
    destination_->setVisible(destination.has_value());
    destination_->setText(QString::fromStdString(destination.value_or("")));
    summary_->setText(QString::fromStdString(model.summary()));
    progress_->setVisible(busy);
    failure_->parentWidget()->setVisible(model.failure().has_value());
    failure_->setText(QString::fromStdString(model.failure().value_or("")));
    // The spoken name carries the word "Error", since the red tone alone says nothing to a screen
    // reader.
    failure_->setAccessibleName(QString::fromStdString("Error: " + model.failure().value_or("")));
    failureNote_->setVisible(model.failureNote().has_value());
    failureNote_->setText(QString::fromStdString(model.failureNote().value_or("")));
    success_->parentWidget()->setVisible(model.success().has_value());
    success_->setText(QString::fromStdString(model.success().value_or("")));
    write_->setEnabled(!busy && model.canWrite());
    // Wrapped lines appear and vanish: keep the fixed-width sheet as tall as they need.
    const int height = layout()->totalHeightForWidth(width());
    // The minimum is set before the resize because a widget cannot shrink below it. If an earlier
    // state needed 500 and this one needs 440, resizing first would stop at 500.
    setMinimumHeight(height);
    resize(width(), height);
}

} // namespace qm

#include "moc_MachineTransferSheet.cpp"
