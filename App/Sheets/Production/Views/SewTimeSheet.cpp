/*
 * Shows an editable sewing speed profile and the time estimate that follows from it. Each edit
 * copies the model's current profile, changes one member and hands the whole profile back. The
 * model reports through its changed signal, and refresh rereads the profile list, the fields, the
 * save state and the estimate. Fixed tables in the constructor and in refresh tie captions to
 * values by position, so they have to be changed together.
 */
#include "App/Sheets/Production/Views/SewTimeSheet.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Help/HelpTopic.h"
#include "App/Kit/Views/PanelFonts.h"
#include "App/Sheets/Production/SewTimeSheetModel.h"

namespace qm {

SewTimeSheet::SewTimeSheet(SewTimeSheetModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("SewTimeSheet");
    auto* column = sheetKit::frame(this, SewTimeSheetModel::title, HelpTopic::export_, 550, 14);
    auto* m = model_;
    column->addWidget(sheetKit::note("Calibrate these assumptions against your machine's actual stitch-outs.", false));

    auto* pickRow = new QHBoxLayout;
    pickRow->addWidget(new QLabel("Starting profile"));
    picker_ = new QComboBox;
    picker_->setObjectName("Starting profile");
    picker_->setAccessibleName("Starting profile");
    pickRow->addWidget(picker_, 1);
    column->addLayout(pickRow);
    // The item data holds the profile's ID, so the choice does not depend on names being unique or
    // on the order of the list.
    connect(picker_, &QComboBox::activated, this,
            [this](int index) { model_->pick(picker_->itemData(index).toString().toStdString()); });

    name_ = new QLineEdit;
    name_->setObjectName("Profile name");
    name_->setPlaceholderText("Profile name");
    name_->setAccessibleName("Profile name");
    // textEdited fires for typing but not for setText, so the name written by refresh is not sent
    // back to the model as an edit.
    connect(name_, &QLineEdit::textEdited, this, [m](const QString& text) {
        auto profile = m->profile();
        profile.name = text.toStdString();
        m->setProfile(profile);
    });
    column->addWidget(name_);

    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(8);
    // Each caption is paired with a pointer to the profile member it edits. A further number of
    // type double needs only another line here, as the loop below builds its label, field, getter
    // and setter.
    const std::pair<const char*, double SewSpeedProfile::*> rows[] = {
        {"Nominal stitches/minute", &SewSpeedProfile::stitchesPerMinute},
        {"Sustained efficiency (0–1)", &SewSpeedProfile::efficiency},
        {"Jump travel (mm/second)", &SewSpeedProfile::travelMMPerSecond},
        {"Seconds per trim", &SewSpeedProfile::trimSeconds},
        {"Seconds per color change", &SewSpeedProfile::colorChangeSeconds},
        {"Seconds per stop", &SewSpeedProfile::stopSeconds}};
    int r = 0;
    for (const auto& [label, member] : rows) {
        grid->addWidget(new QLabel(label), r, 0);
        // The getter and setter go through the model each time, so an edit starts from the latest
        // profile and keeps changes made in other fields. Each lambda copies the member pointer,
        // because the table is local to the constructor.
        auto* field = sheetKit::numberField(
            label, [m, member = member] { return m->profile().*member; },
            [m, member = member](double value) {
                auto profile = m->profile();
                profile.*member = value;
                m->setProfile(profile);
            });
        field->setObjectName(label);
        field->setPlaceholderText(label);
        field->setFixedWidth(115);
        grid->addWidget(field, r, 1);
        ++r;
    }
    grid->setColumnStretch(2, 1);
    column->addLayout(grid);

    auto* saveRow = new QHBoxLayout;
    save_ = new QPushButton("Save Machine Profile");
    save_->setObjectName("saveMachineProfile");
    save_->setAutoDefault(false);
    connect(save_, &QPushButton::clicked, this, [m] { m->save(); });
    saveRow->addWidget(save_);
    saved_ = sheetKit::note("", true);
    saved_->setObjectName("savedMessage");
    saveRow->addWidget(saved_, 1);
    column->addLayout(saveRow);

    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    column->addWidget(line);

    progress_ = sheetKit::busyIndicator("Calculating…");
    column->addWidget(progress_);
    // Total, counts and parts share one container, so refresh can show or hide the whole result
    // with a single call.
    result_ = new QWidget;
    auto* resultColumn = new QVBoxLayout(result_);
    resultColumn->setContentsMargins(0, 0, 0, 0);
    resultColumn->setSpacing(14);
    total_ = new QLabel;
    total_->setObjectName("estimatedTotal");
    total_->setFont(scaledFont(total_->font(), 1.2, true));
    resultColumn->addWidget(total_);
    counts_ = new QLabel;
    counts_->setObjectName("estimateCounts");
    resultColumn->addWidget(counts_);
    auto* parts = new QGridLayout;
    parts->setHorizontalSpacing(28);
    parts->setVerticalSpacing(4);
    // The order must match the seconds array in refresh, which fills parts_ by index: 0 is sewing
    // and 4 is stops.
    const char* partNames[] = {"Sewing", "Jump travel", "Trims", "Color changes", "Stops"};
    const QFont digits = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    for (int i = 0; i < 5; ++i) {
        parts->addWidget(new QLabel(partNames[i]), i, 0);
        parts_[i] = new QLabel;
        parts_[i]->setObjectName(QString("part ") + partNames[i]);
        parts_[i]->setFont(digits);
        parts->addWidget(parts_[i], i, 1);
    }
    parts->setColumnStretch(2, 1);
    resultColumn->addLayout(parts);
    column->addWidget(result_);

    failure_ = sheetKit::failureLine();
    column->addWidget(failure_);
    column->addWidget(sheetKit::note("Includes programmed jumps, trims, stops and color changes. Excludes setup, "
                                     "hooping, bobbin replacement and unplanned interruptions. Stop time depends on "
                                     "the work performed while paused.",
                                     true));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    sheetKit::doneButton(this, buttons, true);
    column->addLayout(buttons);

    // Connected before the first refresh, which fills the still empty widgets from the model's
    // present state.
    connect(model_, &SewTimeSheetModel::changed, this, &SewTimeSheet::refresh);
    refresh();
}

SewTimeSheet* SewTimeSheet::make(DesignEditorModel& editor, SettingsStore* store, QWidget* parent)
{
    return new SewTimeSheet(new SewTimeSheetModel(&editor, store), parent);
}

void SewTimeSheet::refresh()
{
    const auto profiles = model_->profiles();
    {
        // Clearing and refilling the box moves its current index several times. The blocker keeps
        // the picker from announcing those steps, and the inner scope ends it as soon as the
        // selection is restored.
        const QSignalBlocker quiet(picker_);
        picker_->clear();
        for (const auto& profile : profiles)
            picker_->addItem(QString::fromStdString(profile.name), QString::fromStdString(profile.id));
        // An ID that is not in the list gives -1 and leaves the box without a selection.
        picker_->setCurrentIndex(picker_->findData(QString::fromStdString(model_->selectedID())));
    }
    // While the user is typing the name, the field keeps its own text, so the cursor is not
    // disturbed.
    if (!name_->hasFocus())
        name_->setText(QString::fromStdString(model_->profile().name));
    sheetKit::refreshFields(this);
    save_->setEnabled(model_->canSave());
    saved_->setText(QString::fromStdString(model_->savedMessage().value_or("")));
    saved_->setVisible(model_->savedMessage().has_value());

    const auto& estimate = model_->estimate();
    progress_->setVisible(model_->calculating());
    // An earlier estimate can still be present during a new calculation; it stays hidden until the
    // model has finished.
    result_->setVisible(!model_->calculating() && estimate.has_value());
    if (estimate) {
        total_->setText("Estimated total: " + SewTimeSheetModel::durationText(estimate->totalSeconds()));
        counts_->setText(SewTimeSheetModel::countsText(*estimate));
        // Same order as the captions in the constructor; needleSeconds belongs to "Sewing" and
        // travelSeconds to "Jump travel".
        const double seconds[] = {estimate->needleSeconds, estimate->travelSeconds, estimate->trimSeconds,
                                  estimate->colorChangeSeconds, estimate->stopSeconds};
        for (int i = 0; i < 5; ++i)
            parts_[i]->setText(SewTimeSheetModel::durationText(seconds[i]));
    }
    std::optional<QString> failure;
    if (model_->failure())
        failure = QString::fromStdString(*model_->failure());
    sheetKit::showFailure(failure_, failure);
    // Comes last, because the saved message, the progress line, the result and the failure may
    // each have appeared or vanished above and changed the size the sheet needs.
    sheetKit::fit(this);
}

} // namespace qm
