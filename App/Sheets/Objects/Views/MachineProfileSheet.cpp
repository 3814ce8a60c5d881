/*
 * Lets the user pick a machine profile, or none, for the design and offers a suggested one where
 * the model has it. The picker and the "Use Suggested" button both only change the model; its
 * changed signal runs refresh(), which swaps between the profile's details and the text for no
 * profile. The bottom button then calls apply().
 */
#include "App/Sheets/Objects/Views/MachineProfileSheet.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "App/Sheets/Objects/DesignSettingsSheets.h"
#include "App/Help/HelpTopic.h"
#include "App/Sheets/Kit/Views/SheetKit.h"

namespace qm {

namespace {

// Decodes as UTF-8, the form the model's and the profiles' text has to be in.
QString qs(const std::string& text)
{
    return QString::fromStdString(text);
}

} // namespace

MachineProfileSheet::MachineProfileSheet(MachineProfileModel* model, QWidget* parent)
    : ModelSheet(model, [model] { model->close(); }, parent), model_(model)
{
    setObjectName("MachineProfileSheet");
    auto* column = sheetKit::frame(this, MachineProfileModel::title, HelpTopic::export_, 480, 16);
    // The text and the button share this container so that refresh() hides both when there is no
    // suggestion.
    suggestion_ = new QWidget;
    auto* suggestionRow = new QHBoxLayout(suggestion_);
    suggestionRow->setContentsMargins(0, 0, 0, 0);
    suggestionText_ = new QLabel;
    suggestionText_->setWordWrap(true);
    suggestionRow->addWidget(suggestionText_, 1);
    auto* use = new QPushButton("Use Suggested");
    use->setObjectName("useSuggested");
    // Keeps Return from pressing this button, as a push button in a dialog is otherwise an
    // auto-default one.
    use->setAutoDefault(false);
    connect(use, &QPushButton::clicked, this, [this] { model_->useSuggested(); });
    suggestionRow->addWidget(use);
    column->addWidget(suggestion_);

    picker_ = new QComboBox;
    picker_->setObjectName("machinePicker");
    picker_->setAccessibleName("Machine");
    // "None" carries an invalid QVariant and has to stay the first row: the handler below
    // recognises it by the invalid data, and refresh() selects it by index 0.
    picker_->addItem("None", QVariant());
    for (const auto& profile : MachineProfile::all())
        picker_->addItem(qs(profile.name), qs(profile.id));
    connect(picker_, &QComboBox::activated, this, [this](int index) {
        const auto data = picker_->itemData(index);
        // Invalid data becomes nullopt, which the model receives as no profile; any other row
        // passes on its id.
        model_->select(data.isValid() ? std::optional<std::string>(data.toString().toStdString()) : std::nullopt);
    });
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel("Machine"));
    row->addWidget(picker_, 1);
    column->addLayout(row);
    explanation_ = new QLabel;
    explanation_->setWordWrap(true);
    column->addWidget(explanation_);
    hoops_ = sheetKit::note("", false);
    column->addWidget(hoops_);
    details_ = sheetKit::note("", false);
    details_->setObjectName("machineDetails");
    column->addWidget(details_);
    none_ = sheetKit::note(MachineProfileModel::noProfileText, false);
    column->addWidget(none_);
    column->addWidget(sheetKit::note(MachineProfileModel::disclaimer, false));
    sheetKit::buttonRow(this, column, "Apply to Design", "applyMachineProfile", [this] {
        model_->apply();
        return true; // closes whatever the edit path did
    });
    connect(model_, &MachineProfileModel::changed, this, &MachineProfileSheet::refresh);
    refresh();
}

MachineProfileSheet* MachineProfileSheet::make(DesignEditorModel& editor, QWidget* parent)
{
    return new MachineProfileSheet(new MachineProfileModel(&editor), parent);
}

void MachineProfileSheet::refresh()
{
    const auto suggestion = model_->suggestionText();
    // The container is hidden without a suggestion, and the label is emptied too, so no old
    // sentence remains in it.
    suggestion_->setVisible(suggestion.has_value());
    suggestionText_->setText(qs(suggestion.value_or("")));
    const auto& selected = model_->selectedID();
    // With an id the row is looked up by its data, and an unknown id leaves the picker blank;
    // without one, index 0 is "None".
    picker_->setCurrentIndex(selected ? picker_->findData(qs(*selected)) : 0);
    const auto profile = model_->profile();
    explanation_->setVisible(profile.has_value());
    hoops_->setVisible(profile.has_value());
    details_->setVisible(profile.has_value());
    // Shown exactly when the three profile labels are hidden, so one of the two views is up at any
    // time.
    none_->setVisible(!profile);
    // Without a profile the three labels keep their earlier text, which does no harm because they
    // have just been hidden.
    if (profile) {
        explanation_->setText(qs(profile->explanation));
        hoops_->setText(qs(model_->hoopLine().value_or("")));
        details_->setText(qs(model_->detailLine().value_or("")));
    }
    sheetKit::fit(this);
}

} // namespace qm

#include "moc_MachineProfileSheet.cpp"
